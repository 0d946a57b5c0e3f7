// Before an uninstall's first write: whether every file it puts back or removes can be changed now.
#include <errno.h>
#include <sys/stat.h>

#include "install/folder_access.h"
#include "install/install.h"
#include "install/install_record.h"
#include "install/placement.h"

int uninstall_failure;

// A file that was changed since the install stays, and one the system refuses to remove is kept
// and named: only a file another program holds would leave the folder half restored.
static int check_removable(const char *arduino_dir, const std::string &path)
{
    struct stat status;
    if (path_status((arduino_dir + path).c_str(), &status) != 0 || check_changeable(arduino_dir, path) == 0)
        return 0;
    return errno == EBUSY ? -1 : 0;
}

int check_before_uninstall(const char *arduino_dir, const install_record &record)
{
    // An original the record lost stays as it is: the uninstall only names it.
    for (const recorded_original &original : record.originals) {
        struct stat status;
        if (!original.restored && !original.unknown && path_status((arduino_dir + original.path).c_str(), &status) == 0 &&
            check_changeable(arduino_dir, original.path) != 0) {
            uninstall_failure = errno == EBUSY ? UNINSTALL_HELD_FILE : UNINSTALL_REFUSED_FILE;
            return -1;
        }
    }
    for (const recorded_file &file : record.files)
        if (check_removable(arduino_dir, file.path) != 0) {
            uninstall_failure = UNINSTALL_HELD_FILE;
            return -1;
        }
    return 0;
}
