// The Windows security calls the administrator check makes: tokens, SIDs, descriptors, access check.
// On Windows these are the system's own; elsewhere our layer gives the same calls, answering
// from the process's real credentials.
#pragma once

#include "platform/kernel_api.h"

#ifndef _WIN32
typedef PVOID PSID;
typedef PVOID PSECURITY_DESCRIPTOR;

#define TOKEN_DUPLICATE 0x0002
#define TOKEN_QUERY 0x0008
#define ACL_REVISION 2
#define SECURITY_DESCRIPTOR_REVISION 1
#define SECURITY_BUILTIN_DOMAIN_RID 32
#define DOMAIN_ALIAS_RID_ADMINS 544
#define SECURITY_NT_AUTHORITY {0, 0, 0, 0, 0, 5}

#define ERROR_NO_TOKEN 1008
#define ERROR_UNKNOWN_REVISION 1305
#define ERROR_NO_IMPERSONATION_TOKEN 1309
#define ERROR_INVALID_ACL 1336
#define ERROR_INVALID_SID 1337
#define ERROR_INVALID_SECURITY_DESCR 1338
#define ERROR_ALLOTTED_SPACE_EXCEEDED 1344

typedef struct {
    BYTE Value[6];
} SID_IDENTIFIER_AUTHORITY, *PSID_IDENTIFIER_AUTHORITY;

typedef struct {
    BYTE AclRevision;
    BYTE Sbz1;
    uint16_t AclSize;
    uint16_t AceCount;
    uint16_t Sbz2;
} ACL, *PACL;

// Our descriptor: the absolute form, with pointers to the owner, group and lists.
typedef struct {
    BYTE Revision;
    BYTE Sbz1;
    uint16_t Control;
    PSID Owner;
    PSID Group;
    PACL Sacl;
    PACL Dacl;
} SECURITY_DESCRIPTOR;
#define SECURITY_DESCRIPTOR_MIN_LENGTH (sizeof(SECURITY_DESCRIPTOR))

typedef struct {
    DWORD GenericRead;
    DWORD GenericWrite;
    DWORD GenericExecute;
    DWORD GenericAll;
} GENERIC_MAPPING, *PGENERIC_MAPPING;

typedef struct {
    DWORD LowPart;
    int32_t HighPart;
} LUID;

typedef struct {
    LUID Luid;
    DWORD Attributes;
} LUID_AND_ATTRIBUTES;

typedef struct {
    DWORD PrivilegeCount;
    DWORD Control;
    LUID_AND_ATTRIBUTES Privilege[1];
} PRIVILEGE_SET, *PPRIVILEGE_SET;

typedef enum { SecurityAnonymous, SecurityIdentification, SecurityImpersonation, SecurityDelegation }
    SECURITY_IMPERSONATION_LEVEL;

HANDLE GetCurrentThread(void);
HANDLE GetCurrentProcess(void);

// This layer's threads never impersonate: opening a thread's token fails with ERROR_NO_TOKEN.
BOOL OpenThreadToken(HANDLE thread, DWORD access, BOOL open_as_self, PHANDLE token);
// The process token carries the effective user and group ids and the supplementary groups.
BOOL OpenProcessToken(HANDLE process, DWORD access, PHANDLE token);
BOOL DuplicateToken(HANDLE token, SECURITY_IMPERSONATION_LEVEL level, PHANDLE duplicate);

BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD sub0, DWORD sub1,
                              DWORD sub2, DWORD sub3, DWORD sub4, DWORD sub5, DWORD sub6, DWORD sub7,
                              PSID *sid);
PVOID FreeSid(PSID sid);
DWORD GetLengthSid(PSID sid);

BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision);
BOOL InitializeAcl(PACL acl, DWORD length, DWORD revision);
BOOL AddAccessAllowedAce(PACL acl, DWORD revision, DWORD mask, PSID sid);
BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL dacl, BOOL defaulted);
BOOL SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR descriptor, PSID group, BOOL defaulted);
BOOL SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR descriptor, PSID owner, BOOL defaulted);
BOOL IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor);
// Grants what the descriptor's access-allowed entries give the token's groups. The built-in
// Administrators group (S-1-5-32-544) is held by a token whose effective user id is 0.
BOOL AccessCheck(PSECURITY_DESCRIPTOR descriptor, HANDLE token, DWORD desired, PGENERIC_MAPPING mapping,
                 PPRIVILEGE_SET privileges, PDWORD privileges_length, PDWORD granted, BOOL *status);
#endif
