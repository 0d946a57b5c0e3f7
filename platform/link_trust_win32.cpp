// Which accounts a confined run on Windows trusts with the links below its folder, and which
// access lists let others change a directory on the way: the rule's decision, apart from the walk.
#include <string.h>
#include <windows.h>

#include "platform/confined_levels_win32.h"

// NT SERVICE\TrustedInstaller, the owner of Windows' own files: S-1-5-80-956008885-3418522649-
// 1831038044-1853292631-2271478464 on every system.
static bool is_trusted_installer(PSID sid)
{
    static const DWORD service_rids[] = {SECURITY_SERVICE_ID_BASE_RID, 956008885u, 3418522649u,
                                         1831038044u,                  1853292631u, 2271478464u};
    SID_IDENTIFIER_AUTHORITY nt_authority = SECURITY_NT_AUTHORITY;
    if (*GetSidSubAuthorityCount(sid) != 6 ||
        memcmp(GetSidIdentifierAuthority(sid), &nt_authority, sizeof nt_authority) != 0)
        return false;
    for (DWORD index = 0; index < 6; index++)
        if (*GetSidSubAuthority(sid, index) != service_rids[index])
            return false;
    return true;
}

// The system's accounts, and in a run without administrator rights the user's own: nobody with
// fewer rights than the run acts as them. An administrator's run trusts not even its own user,
// whose other programs run without those rights.
bool trusted_owner(PSID owner, PSID run_user, bool run_is_admin)
{
    if (owner == NULL || !IsValidSid(owner))
        return false;
    if (IsWellKnownSid(owner, WinBuiltinAdministratorsSid) || IsWellKnownSid(owner, WinLocalSystemSid) ||
        is_trusted_installer(owner))
        return true;
    return !run_is_admin && run_user != NULL && IsValidSid(run_user) && EqualSid(owner, run_user);
}

// Entries that give this directory's rights to no one but its owner: CREATOR OWNER and CREATOR
// GROUP match no one here (in what is made inside they become its maker, whose entries are
// weighed there), and OWNER RIGHTS is the owner, weighed on its own.
static bool names_no_one_else(PSID sid)
{
    return IsWellKnownSid(sid, WinCreatorOwnerSid) || IsWellKnownSid(sid, WinCreatorGroupSid) ||
           IsWellKnownSid(sid, WinCreatorOwnerRightsSid);
}

// The rights by which someone could lay a link in a directory or change where one leads: remove
// or rename an entry there, make the directory itself a reparse point (write data or
// attributes), or give themselves those rights. Making a new folder alone is not among them, as
// the sticky bit allows it on POSIX: a drive's root lets every user make one, yet none of them
// can take the place of what is there.
static const ACCESS_MASK change_rights =
    FILE_ADD_FILE | FILE_DELETE_CHILD | FILE_WRITE_ATTRIBUTES | WRITE_DAC | WRITE_OWNER;

// Only grants are weighed: which accounts a denial keeps out depends on their groups, which the
// DACL does not tell, so a denial never makes up for a grant. Inherit-only entries give their
// rights to what is made inside, which the rule weighs on its own.
bool others_may_change(PACL dacl, PSID run_user, bool run_is_admin)
{
    if (dacl == NULL)
        return true;
    GENERIC_MAPPING file_mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    for (DWORD index = 0; index < dacl->AceCount; index++) {
        ACE_HEADER *header;
        if (!GetAce(dacl, index, (void **)&header))
            return true;
        if ((header->AceFlags & INHERIT_ONLY_ACE) != 0)
            continue;
        ACCESS_MASK mask;
        PSID trustee = NULL;
        switch (header->AceType) {
        case ACCESS_ALLOWED_ACE_TYPE:
        case ACCESS_ALLOWED_CALLBACK_ACE_TYPE:
            mask = ((ACCESS_ALLOWED_ACE *)header)->Mask;
            trustee = &((ACCESS_ALLOWED_ACE *)header)->SidStart;
            break;
        case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
        case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
            // Its trustee's place varies; files have no such entries, and one counts as anyone's.
            mask = ((ACCESS_ALLOWED_OBJECT_ACE *)header)->Mask;
            break;
        default:
            continue;
        }
        MapGenericMask(&mask, &file_mapping);
        if ((mask & change_rights) == 0)
            continue;
        if (trustee != NULL && (trusted_owner(trustee, run_user, run_is_admin) || names_no_one_else(trustee)))
            continue;
        return true;
    }
    return false;
}
