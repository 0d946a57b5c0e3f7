// Our layer for the security calls: tokens from the process's real credentials, SIDs, lists and
// descriptors as bytes laid out the way the caller sizes them, and an access check over them.
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <vector>

#include "platform/security_api.h"

namespace {

struct token : layer_handle {
    uid_t effective_user;
    bool impersonation;
};

struct ace_header {
    BYTE type;
    BYTE flags;
    uint16_t size;
};

const BYTE access_allowed_ace = 0;
const HANDLE current_thread = (HANDLE)(intptr_t)-2;
const HANDLE current_process = (HANDLE)(intptr_t)-1;

}

static void close_token(layer_handle *handle)
{
    delete (token *)handle;
}

HANDLE GetCurrentThread(void)
{
    return current_thread;
}

HANDLE GetCurrentProcess(void)
{
    return current_process;
}

BOOL OpenThreadToken(HANDLE thread, DWORD, BOOL, PHANDLE)
{
    return fail_with(thread == current_thread ? ERROR_NO_TOKEN : ERROR_INVALID_HANDLE);
}

BOOL OpenProcessToken(HANDLE process, DWORD, PHANDLE result)
{
    if (process != current_process || result == NULL)
        return fail_with(ERROR_INVALID_HANDLE);
    token *made = new token;
    made->close = close_token;
    made->effective_user = geteuid();
    made->impersonation = false;
    *result = made;
    return TRUE;
}

BOOL DuplicateToken(HANDLE original, SECURITY_IMPERSONATION_LEVEL level, PHANDLE result)
{
    if (original == NULL || result == NULL || ((token *)original)->close != close_token)
        return fail_with(ERROR_INVALID_HANDLE);
    if (level < SecurityAnonymous || level > SecurityDelegation)
        return fail_with(ERROR_INVALID_PARAMETER);
    token *made = new token(*(token *)original);
    made->impersonation = true;
    *result = made;
    return TRUE;
}

/*
 * A SID as bytes: revision (1), the count of sub-authorities, the six bytes of the identifier
 * authority, then each sub-authority as a 32-bit value.
 */
static DWORD sid_length(const BYTE *sid)
{
    return 8 + 4 * (DWORD)sid[1];
}

BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD sub0, DWORD sub1,
                              DWORD sub2, DWORD sub3, DWORD sub4, DWORD sub5, DWORD sub6, DWORD sub7,
                              PSID *result)
{
    if (authority == NULL || result == NULL || count == 0 || count > 8)
        return fail_with(ERROR_INVALID_PARAMETER);
    BYTE *sid = (BYTE *)malloc(8 + 4 * count);
    if (sid == NULL)
        return fail_with(ERROR_NOT_ENOUGH_MEMORY);
    sid[0] = 1;
    sid[1] = count;
    memcpy(sid + 2, authority->Value, 6);
    const DWORD subs[8] = {sub0, sub1, sub2, sub3, sub4, sub5, sub6, sub7};
    memcpy(sid + 8, subs, 4 * count);
    *result = sid;
    return TRUE;
}

PVOID FreeSid(PSID sid)
{
    free(sid);
    return NULL;
}

DWORD GetLengthSid(PSID sid)
{
    return sid_length((const BYTE *)sid);
}

BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision)
{
    if (revision != SECURITY_DESCRIPTOR_REVISION)
        return fail_with(ERROR_UNKNOWN_REVISION);
    memset(descriptor, 0, sizeof(SECURITY_DESCRIPTOR));
    ((SECURITY_DESCRIPTOR *)descriptor)->Revision = (BYTE)revision;
    return TRUE;
}

BOOL InitializeAcl(PACL acl, DWORD length, DWORD revision)
{
    if (revision != ACL_REVISION)
        return fail_with(ERROR_UNKNOWN_REVISION);
    if (length < sizeof(ACL) || length > 0xFFFF)
        return fail_with(ERROR_INSUFFICIENT_BUFFER);
    memset(acl, 0, sizeof(ACL));
    acl->AclRevision = (BYTE)revision;
    acl->AclSize = (uint16_t)length;
    return TRUE;
}

// Where the next entry of the list would start, or null when the list is damaged.
static BYTE *end_of_entries(PACL acl)
{
    BYTE *at = (BYTE *)acl + sizeof(ACL);
    BYTE *end = (BYTE *)acl + acl->AclSize;
    for (int i = 0; i < acl->AceCount; i++) {
        ace_header header;
        if (at + sizeof header > end)
            return NULL;
        memcpy(&header, at, sizeof header);
        if (header.size < sizeof header || at + header.size > end)
            return NULL;
        at += header.size;
    }
    return at;
}

BOOL AddAccessAllowedAce(PACL acl, DWORD revision, DWORD mask, PSID sid)
{
    if (acl == NULL || sid == NULL)
        return fail_with(ERROR_INVALID_PARAMETER);
    if (revision != ACL_REVISION || acl->AclRevision != ACL_REVISION)
        return fail_with(ERROR_UNKNOWN_REVISION);
    BYTE *at = end_of_entries(acl);
    if (at == NULL)
        return fail_with(ERROR_INVALID_ACL);
    DWORD length = GetLengthSid(sid);
    ace_header header = {access_allowed_ace, 0, (uint16_t)(sizeof header + 4 + length)};
    if (at + header.size > (BYTE *)acl + acl->AclSize)
        return fail_with(ERROR_ALLOTTED_SPACE_EXCEEDED);
    memcpy(at, &header, sizeof header);
    memcpy(at + sizeof header, &mask, 4);
    memcpy(at + sizeof header + 4, sid, length);
    acl->AceCount++;
    return TRUE;
}

BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL dacl, BOOL)
{
    SECURITY_DESCRIPTOR *sd = (SECURITY_DESCRIPTOR *)descriptor;
    if (sd->Revision != SECURITY_DESCRIPTOR_REVISION)
        return fail_with(ERROR_UNKNOWN_REVISION);
    sd->Dacl = present ? dacl : NULL;
    return TRUE;
}

BOOL SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR descriptor, PSID group, BOOL)
{
    SECURITY_DESCRIPTOR *sd = (SECURITY_DESCRIPTOR *)descriptor;
    if (sd->Revision != SECURITY_DESCRIPTOR_REVISION)
        return fail_with(ERROR_UNKNOWN_REVISION);
    sd->Group = group;
    return TRUE;
}

BOOL SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR descriptor, PSID owner, BOOL)
{
    SECURITY_DESCRIPTOR *sd = (SECURITY_DESCRIPTOR *)descriptor;
    if (sd->Revision != SECURITY_DESCRIPTOR_REVISION)
        return fail_with(ERROR_UNKNOWN_REVISION);
    sd->Owner = owner;
    return TRUE;
}

BOOL IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor)
{
    SECURITY_DESCRIPTOR *sd = (SECURITY_DESCRIPTOR *)descriptor;
    if (sd == NULL || sd->Revision != SECURITY_DESCRIPTOR_REVISION)
        return fail_with(ERROR_INVALID_SECURITY_DESCR);
    if (sd->Dacl != NULL && (sd->Dacl->AclRevision != ACL_REVISION || end_of_entries(sd->Dacl) == NULL))
        return fail_with(ERROR_INVALID_SECURITY_DESCR);
    return TRUE;
}

// The groups a token stands for: everyone, the users, and the administrators for user id 0.
static std::vector<std::vector<BYTE>> token_groups(const token *holder)
{
    std::vector<std::vector<BYTE>> groups = {
        {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0},                      // S-1-1-0
        {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x21, 0x02, 0, 0},  // S-1-5-32-545
    };
    if (holder->effective_user == 0)
        groups.push_back({1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 0x02, 0, 0});  // S-1-5-32-544
    return groups;
}

BOOL AccessCheck(PSECURITY_DESCRIPTOR descriptor, HANDLE client, DWORD desired, PGENERIC_MAPPING mapping,
                 PPRIVILEGE_SET privileges, PDWORD privileges_length, PDWORD granted, BOOL *status)
{
    token *holder = (token *)client;
    if (holder == NULL || holder->close != close_token)
        return fail_with(ERROR_INVALID_HANDLE);
    if (!holder->impersonation)
        return fail_with(ERROR_NO_IMPERSONATION_TOKEN);
    if (mapping == NULL || privileges_length == NULL || granted == NULL || status == NULL)
        return fail_with(ERROR_INVALID_PARAMETER);
    if (!IsValidSecurityDescriptor(descriptor))
        return FALSE;
    SECURITY_DESCRIPTOR *sd = (SECURITY_DESCRIPTOR *)descriptor;
    // The platform refuses a descriptor without owner or group.
    if (sd->Owner == NULL || sd->Group == NULL)
        return fail_with(ERROR_INVALID_SECURITY_DESCR);
    if (*privileges_length < sizeof(PRIVILEGE_SET)) {
        *privileges_length = sizeof(PRIVILEGE_SET);
        return fail_with(ERROR_INSUFFICIENT_BUFFER);
    }
    privileges->PrivilegeCount = 0;

    DWORD allowed = 0xFFFFFFFF;
    if (sd->Dacl != NULL) {
        allowed = 0;
        std::vector<std::vector<BYTE>> groups = token_groups(holder);
        BYTE *at = (BYTE *)sd->Dacl + sizeof(ACL);
        for (int i = 0; i < sd->Dacl->AceCount; i++) {
            ace_header header;
            memcpy(&header, at, sizeof header);
            const BYTE *sid = at + sizeof header + 4;
            DWORD length = header.size - (DWORD)(sizeof header + 4);
            for (const std::vector<BYTE> &group : groups)
                if (header.type == access_allowed_ace && group.size() == length && memcmp(group.data(), sid, length) == 0) {
                    DWORD mask;
                    memcpy(&mask, at + sizeof header, 4);
                    allowed |= mask;
                }
            at += header.size;
        }
    }
    *status = desired != 0 && (desired & allowed) == desired;
    *granted = *status ? desired : 0;
    return TRUE;
}
