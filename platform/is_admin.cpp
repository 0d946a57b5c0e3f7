// Whether the program runs with administrator rights: would Windows let this caller through a
// descriptor that grants access to the built-in Administrators group and nobody else?
#include "platform/is_admin.h"
#include "platform/security_api.h"

static const DWORD token_access = TOKEN_QUERY | TOKEN_DUPLICATE;

// The thread's token when it impersonates someone, else the process's; null on failure.
static HANDLE open_caller_token()
{
    HANDLE token = NULL;
    if (OpenThreadToken(GetCurrentThread(), token_access, TRUE, &token))
        return token;
    if (GetLastError() != ERROR_NO_TOKEN)
        return NULL;
    if (OpenProcessToken(GetCurrentProcess(), token_access, &token))
        return token;
    return NULL;
}

int is_admin()
{
    int result = 0;
    HANDLE token = open_caller_token();
    HANDLE impersonation = NULL;
    PSID administrators = NULL;
    PSECURITY_DESCRIPTOR descriptor = NULL;
    PACL access_list = NULL;
    SID_IDENTIFIER_AUTHORITY nt_authority = SECURITY_NT_AUTHORITY;
    GENERIC_MAPPING mapping = {1, 2, 0, 3};
    PRIVILEGE_SET privileges;
    DWORD privileges_length = sizeof privileges;
    DWORD granted_access = 0;
    BOOL granted = FALSE;

    if (token == NULL || !DuplicateToken(token, SecurityImpersonation, &impersonation))
        goto release;
    if (!AllocateAndInitializeSid(&nt_authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                                  0, 0, 0, 0, &administrators))
        goto release;
    // The minimum length is that of the descriptor's absolute form: 20 bytes for 32-bit
    // programs, more where pointers are wider.
    descriptor = (PSECURITY_DESCRIPTOR)LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH);
    if (descriptor == NULL || !InitializeSecurityDescriptor(descriptor, SECURITY_DESCRIPTOR_REVISION))
        goto release;
    access_list = (PACL)LocalAlloc(LPTR, GetLengthSid(administrators) + 16);
    if (access_list == NULL)
        goto release;
    if (!InitializeAcl(access_list, GetLengthSid(administrators) + 16, ACL_REVISION) ||
        !AddAccessAllowedAce(access_list, ACL_REVISION, 3, administrators) ||
        !SetSecurityDescriptorDacl(descriptor, TRUE, access_list, FALSE))
        goto release;
    SetSecurityDescriptorGroup(descriptor, administrators, FALSE);
    SetSecurityDescriptorOwner(descriptor, administrators, FALSE);
    if (!IsValidSecurityDescriptor(descriptor))
        goto release;
    if (AccessCheck(descriptor, impersonation, 1, &mapping, &privileges, &privileges_length, &granted_access,
                    &granted))
        result = granted ? 1 : 0;

release:
    if (access_list != NULL)
        LocalFree(access_list);
    if (descriptor != NULL)
        LocalFree(descriptor);
    if (administrators != NULL)
        FreeSid(administrators);
    if (impersonation != NULL)
        CloseHandle(impersonation);
    if (token != NULL)
        CloseHandle(token);
    return result;
}
