// Which reparse points below the Arduino folder a run follows on Windows: whose they may be, and
// which DACLs let others change a directory on the way, decided on real SIDs and ACLs. Wine makes
// no junctions, so the walk through one is not run here; the confined directory check is, on
// plain levels.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/confined_levels_win32.h"
#include "platform/file_system.h"
#include "tests/support/temp_folder.h"

namespace {

enum account {
    NOBODY,
    ADMINISTRATORS,
    LOCAL_SYSTEM,
    TRUSTED_INSTALLER,
    RUN_USER,
    OTHER_USER,
    USERS,
    EVERYONE,
    AUTHENTICATED_USERS,
    CREATOR_OWNER,
    OWNER_RIGHTS,
};

// The account's SID as bytes; none for NOBODY.
std::vector<BYTE> sid_of(account who)
{
    SID_IDENTIFIER_AUTHORITY nt_authority = SECURITY_NT_AUTHORITY, creator = SECURITY_CREATOR_SID_AUTHORITY;
    PSID made = NULL;
    switch (who) {
    case TRUSTED_INSTALLER:
        AllocateAndInitializeSid(&nt_authority, 6, 80, 956008885, 3418522649u, 1831038044, 1853292631, 2271478464u, 0,
                                 0, &made);
        break;
    case RUN_USER:
    case OTHER_USER:
        AllocateAndInitializeSid(&nt_authority, 5, 21, 1111, 2222, 3333, who == RUN_USER ? 1001 : 1002, 0, 0, 0,
                                 &made);
        break;
    case OWNER_RIGHTS:
        AllocateAndInitializeSid(&creator, 1, 4, 0, 0, 0, 0, 0, 0, 0, &made);
        break;
    default:
        break;
    }
    if (made != NULL) {
        std::vector<BYTE> bytes((BYTE *)made, (BYTE *)made + GetLengthSid(made));
        FreeSid(made);
        return bytes;
    }
    WELL_KNOWN_SID_TYPE type = who == ADMINISTRATORS        ? WinBuiltinAdministratorsSid
                               : who == LOCAL_SYSTEM        ? WinLocalSystemSid
                               : who == USERS               ? WinBuiltinUsersSid
                               : who == EVERYONE            ? WinWorldSid
                               : who == AUTHENTICATED_USERS ? WinAuthenticatedUserSid
                                                            : WinCreatorOwnerSid;
    if (who == NOBODY)
        return {};
    std::vector<BYTE> bytes(SECURITY_MAX_SID_SIZE);
    DWORD size = (DWORD)bytes.size();
    EXPECT_TRUE(CreateWellKnownSid(type, NULL, bytes.data(), &size)) << "account " << who;
    bytes.resize(size);
    return bytes;
}

PSID sid_pointer(std::vector<BYTE> &bytes)
{
    return bytes.empty() ? NULL : (PSID)bytes.data();
}

struct owner_case {
    const char *what;
    bool admin_run;
    account owner;
    bool trusted;
};

TEST(link_trust, a_link_is_followed_only_when_its_owner_is_the_system_or_a_user_run_s_own)
{
    const owner_case cases[] = {
        {"an administrator's run, Administrators' link", true, ADMINISTRATORS, true},
        {"an administrator's run, SYSTEM's link", true, LOCAL_SYSTEM, true},
        {"an administrator's run, TrustedInstaller's link", true, TRUSTED_INSTALLER, true},
        {"an administrator's run, its own user's link", true, RUN_USER, false},
        {"an administrator's run, another user's link", true, OTHER_USER, false},
        {"a user's run, its own link", false, RUN_USER, true},
        {"a user's run, Administrators' link", false, ADMINISTRATORS, true},
        {"a user's run, TrustedInstaller's link", false, TRUSTED_INSTALLER, true},
        {"a user's run, another user's link", false, OTHER_USER, false},
        {"a user's run, a link of Users", false, USERS, false},
        {"a user's run, a link of Everyone", false, EVERYONE, false},
        {"a user's run, a link of CREATOR OWNER", false, CREATOR_OWNER, false},
        {"a user's run, a link without an owner", false, NOBODY, false},
    };
    std::vector<BYTE> run_user = sid_of(RUN_USER);
    for (const owner_case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> owner = sid_of(c.owner);
        EXPECT_EQ(c.trusted, trusted_owner(sid_pointer(owner), sid_pointer(run_user), c.admin_run));
    }
}

enum { ALLOW, DENY };
struct access_entry {
    int kind;
    account who;
    ACCESS_MASK rights;
    BYTE flags;
};

// An ACL of entries, in their order, as InitializeAcl and AddAccess*AceEx make it.
std::vector<BYTE> acl_of(const std::vector<access_entry> &entries)
{
    std::vector<BYTE> acl(4096);
    EXPECT_TRUE(InitializeAcl((PACL)acl.data(), (DWORD)acl.size(), ACL_REVISION));
    for (const access_entry &entry : entries) {
        std::vector<BYTE> sid = sid_of(entry.who);
        BOOL added = entry.kind == ALLOW
                         ? AddAccessAllowedAceEx((PACL)acl.data(), ACL_REVISION, entry.flags, entry.rights, sid.data())
                         : AddAccessDeniedAceEx((PACL)acl.data(), ACL_REVISION, entry.flags, entry.rights, sid.data());
        EXPECT_TRUE(added) << GetLastError();
    }
    return acl;
}

const BYTE inherited_by_all = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
const BYTE inherit_only = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE | INHERIT_ONLY_ACE;

struct dacl_case {
    const char *what;
    bool admin_run;
    bool no_dacl;
    std::vector<access_entry> entries;
    bool others_may_change;
};

TEST(link_trust, a_directory_on_the_way_is_open_when_its_dacl_lets_others_add_remove_or_reassign)
{
    // Program Files as Windows lays it: the system's accounts in full, Users to read, and what
    // is made inside its maker's.
    const std::vector<access_entry> program_files = {
        {ALLOW, TRUSTED_INSTALLER, FILE_ALL_ACCESS, CONTAINER_INHERIT_ACE},
        {ALLOW, LOCAL_SYSTEM, FILE_ALL_ACCESS, inherited_by_all},
        {ALLOW, ADMINISTRATORS, FILE_ALL_ACCESS, inherited_by_all},
        {ALLOW, USERS, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE, inherited_by_all},
        {ALLOW, CREATOR_OWNER, GENERIC_ALL, inherit_only},
    };
    const dacl_case cases[] = {
        {"no DACL: everyone may do everything", false, true, {}, true},
        {"an empty DACL: the owner alone", false, false, {}, false},
        {"Program Files, for an administrator", true, false, program_files, false},
        {"Program Files, for a user", false, false, program_files, false},
        {"Everyone may read and list", false, false, {{ALLOW, EVERYONE, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE, 0}},
         false},
        {"Users may make folders, as on a drive's root", false, false, {{ALLOW, USERS, FILE_ADD_SUBDIRECTORY, 0}},
         false},
        {"Users may make folders and remove entries", false, false,
         {{ALLOW, USERS, FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD, 0}}, true},
        {"Authenticated Users may make files", false, false, {{ALLOW, AUTHENTICATED_USERS, FILE_ADD_FILE, 0}}, true},
        {"Users may remove entries", false, false, {{ALLOW, USERS, FILE_DELETE_CHILD, 0}}, true},
        {"Users may make it a reparse point", false, false, {{ALLOW, USERS, FILE_WRITE_ATTRIBUTES, 0}}, true},
        {"Everyone may change the DACL", false, false, {{ALLOW, EVERYONE, WRITE_DAC, 0}}, true},
        {"Everyone may take it over", false, false, {{ALLOW, EVERYONE, WRITE_OWNER, 0}}, true},
        {"Users may write, as a generic right", false, false, {{ALLOW, USERS, GENERIC_WRITE, 0}}, true},
        {"Everyone may do all, as a generic right", false, false, {{ALLOW, EVERYONE, GENERIC_ALL, 0}}, true},
        {"Users may delete it alone, which lays nothing", false, false, {{ALLOW, USERS, DELETE, 0}}, false},
        {"Users' write only for what is made inside", false, false, {{ALLOW, USERS, FILE_GENERIC_WRITE, inherit_only}},
         false},
        {"Users' write here and for what is made inside", false, false,
         {{ALLOW, USERS, FILE_GENERIC_WRITE, inherited_by_all}}, true},
        {"CREATOR OWNER in full here, which names no one", false, false, {{ALLOW, CREATOR_OWNER, FILE_ALL_ACCESS, 0}},
         false},
        {"OWNER RIGHTS in full: the owner's", false, false, {{ALLOW, OWNER_RIGHTS, FILE_ALL_ACCESS, 0}}, false},
        {"a user's run, its own user in full", false, false, {{ALLOW, RUN_USER, FILE_ALL_ACCESS, 0}}, false},
        {"an administrator's run, its own user in full", true, false, {{ALLOW, RUN_USER, FILE_ALL_ACCESS, 0}}, true},
        {"another user in full", false, false, {{ALLOW, OTHER_USER, FILE_ALL_ACCESS, 0}}, true},
        {"a denial for Everyone first, then Users may write", false, false,
         {{DENY, EVERYONE, FILE_GENERIC_WRITE, 0}, {ALLOW, USERS, FILE_GENERIC_WRITE, 0}}, true},
        {"a denial alone", false, false, {{DENY, USERS, FILE_ALL_ACCESS, 0}}, false},
    };
    std::vector<BYTE> run_user = sid_of(RUN_USER);
    for (const dacl_case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> acl = acl_of(c.entries);
        EXPECT_EQ(c.others_may_change,
                  others_may_change(c.no_dacl ? NULL : (PACL)acl.data(), sid_pointer(run_user), c.admin_run));
    }
}

struct reachable_case {
    const char *what;
    const char *path;  // below the Arduino folder
    bool directory;
};

// With no link among them, the levels reach what is there, the folder itself included.
TEST(link_trust, a_confined_directory_is_reachable_as_plain_levels_reach_it)
{
    temp_folder run;
    std::string a = run.path() + "arduino/";
    run.write("arduino/lib/keywords.txt", "the release's keywords\n");
    run.make_dir("arduino/lib/sub");
    const reachable_case cases[] = {
        {"the folder itself", "", true},
        {"a directory", "lib/", true},
        {"a directory without its slash", "lib", true},
        {"a directory two levels down", "lib/sub/", true},
        {"through a \".\" level", "lib/./sub", true},
        {"a file", "lib/keywords.txt", false},
        {"a file with a slash", "lib/keywords.txt/", false},
        {"below a file", "lib/keywords.txt/sub/", false},
        {"a missing one", "libraries/", false},
        {"through a \"..\" level", "lib/../lib/", false},
    };
    ASSERT_EQ(0, confine_file_work(a.c_str()));
    for (const reachable_case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.directory, reachable_directory((a + c.path).c_str()));
    }
    EXPECT_TRUE(reachable_directory(run.path().c_str())) << "outside the folder, as plain_directory";
    end_confinement();
}

}
