// Before an uninstall's first write: whether every file it puts back or removes can be changed now.
#include <errno.h>
#include <sys/stat.h>

#include "install/install.h"

int uninstall_failure;

// A file that was changed since the install stays, and one the system refuses to remove is kept
// and named: only a file another program holds would leave the folder half restored.
static int check_removable(const char *arduino_dir, const std::string &path)
{
    struct stat status;
    if (stat((arduino_dir + path).c_str(), &status) != 0 || check_changeable(arduino_dir, path) == 0)
        return 0;
    return errno == EBUSY ? -1 : 0;
}

int check_before_uninstall(const char *arduino_dir, const std::string &record)
{
    for (const std::string &value : record_values(record, "original")) {
        std::string path = record_path_of(value, 1);
        struct stat status;
        if (stat((arduino_dir + path).c_str(), &status) == 0 && check_changeable(arduino_dir, path) != 0) {
            uninstall_failure = errno == EBUSY ? UNINSTALL_HELD_FILE : UNINSTALL_REFUSED_FILE;
            return -1;
        }
    }
    for (const std::string &value : record_values(record, "file"))
        if (check_removable(arduino_dir, record_path_of(value, 2)) != 0) {
            uninstall_failure = UNINSTALL_HELD_FILE;
            return -1;
        }
    return 0;
}
