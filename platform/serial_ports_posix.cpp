// On Linux the kernel's cdc_acm serves the boards as /dev/ttyACM*, which the group owning the
// nodes may open (on Debian "dialout").
#include <fcntl.h>
#include <glob.h>
#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/serial_ports.h"

// Decides from the process's effective ids whether it may use the boards' ports. Root passes at
// once; otherwise the nodes that match are tested for read and write access, and only when none
// match does membership of dialout predict the answer. The user's name is filled in before either
// test, the group's after.
bool system_includes_usb_serial()
{
    return getenv("VANTORIX_SETUP_STORE") == NULL;
}

static bool in_group(gid_t group)
{
    // Tested apart, since getgroups need not list the effective group.
    if (getegid() == group)
        return true;
    int count = getgroups(0, NULL);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups((size_t)count);
    count = getgroups(count, groups.data());
    for (int i = 0; i < count; i++)
        if (groups[(size_t)i] == group)
            return true;
    return false;
}

static std::string group_name(gid_t group)
{
    struct group *entry = getgrgid(group);
    return entry != NULL ? entry->gr_name : std::to_string(group);
}

bool may_open_serial_ports(std::string &group, std::string &user)
{
    if (geteuid() == 0)
        return true;
    struct passwd *account = getpwuid(geteuid());
    user = account != NULL ? account->pw_name : std::to_string(geteuid());
    const char *devices = getenv("VANTORIX_SERIAL_DEVICES");
    std::string pattern = std::string(devices != NULL ? devices : "/dev") + "/ttyACM*";
    glob_t found;
    bool any = glob(pattern.c_str(), 0, NULL, &found) == 0;
    bool may = false;
    gid_t owner = 0;
    // One node that opens is enough; when none does, owner is left from the last node stat could
    // read.
    for (size_t i = 0; any && i < found.gl_pathc && !may; i++) {
        struct stat status;
        if (stat(found.gl_pathv[i], &status) != 0)
            continue;
        owner = status.st_gid;
        // AT_EACCESS checks the effective ids, as an open would, not the real ones.
        may = faccessat(AT_FDCWD, found.gl_pathv[i], R_OK | W_OK, AT_EACCESS) == 0;
    }
    globfree(&found);
    if (any) {
        group = group_name(owner);
        return may;
    }
    // No board is plugged in: the group its node will have.
    struct group *dialout = getgrnam("dialout");
    // Without a dialout group there is none to name, so group stays as passed in.
    if (dialout == NULL)
        return true;
    group = dialout->gr_name;
    return in_group(dialout->gr_gid);
}
