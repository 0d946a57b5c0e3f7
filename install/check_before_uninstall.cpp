// Before an uninstall's first write: whether every file it puts back or removes can be changed
// now, and every copy it puts back is the one the install left.
#include <errno.h>
#include <sys/stat.h>

#include "install/install.h"
#include "install/install_record.h"
#include "install/placement.h"
#include "install/safe_write.h"
#include "platform/file_system.h"

int uninstall_failure;

// The way to a recorded file or directory holds no link the run does not follow: one changed
// since the install stops the uninstall before it changes anything. Returns 0, or -1 with a message.
static int check_way(const char *arduino_dir, const std::string &path)
{
    struct stat status;
    if (file_status((arduino_dir + path).c_str(), &status) == 0 || errno != ELOOP)
        return 0;
    set_system_error(errno, "Unable to remove \"%s\".", path.c_str());
    return -1;
}

// A file that was changed since the install stays, and one the system refuses to remove is kept
// and named: only a file another program holds would leave the folder half restored.
static int check_removable(const char *arduino_dir, const std::string &path)
{
    struct stat status;
    if (file_status((arduino_dir + path).c_str(), &status) != 0 || check_changeable(arduino_dir, path) == 0)
        return 0;
    return errno == EBUSY ? -1 : 0;
}

// The copy of an original as the install left it: a plain file, or a link for a kept link, in
// trusted folders. Returns 0, or -1 with a message.
static int trust_copy(const char *arduino_dir, const recorded_original &original)
{
    std::string copy = original_copy(original.path);
    if (!original.link)
        return trust_record_entry(arduino_dir, copy.c_str());
    struct stat status;
    if (trust_record_entry(arduino_dir, copy.substr(0, copy.rfind('/') + 1).c_str()) != 0)
        return -1;
    if (file_status((arduino_dir + copy).c_str(), &status) != 0)
        return report_unreadable(errno, copy.c_str(), "");
    return link_status(status) ? 0 : report_unreadable(EINVAL, copy.c_str(), "");
}

// An original's place, reached without a link, that can be written now. Returns 0, or -1 with a
// message.
static int check_original_place(const char *arduino_dir, const std::string &path)
{
    struct stat status;
    if (file_status((arduino_dir + path).c_str(), &status) == 0)
        return check_changeable(arduino_dir, path);
    if (errno != ELOOP)
        return 0;
    set_system_error(errno, "Unable to write \"%s\".", path.c_str());
    return -1;
}

int check_before_uninstall(const char *arduino_dir, const install_record &record)
{
    // The copy of an original recorded as unknown is read only when it is put back.
    for (const recorded_original &original : record.originals) {
        if (original.restored)
            continue;
        if (!original.unknown && trust_copy(arduino_dir, original) != 0) {
            uninstall_failure = UNINSTALL_DAMAGED_RECORD;
            return -1;
        }
        if (check_original_place(arduino_dir, original.path) != 0) {
            uninstall_failure = errno == EBUSY ? UNINSTALL_HELD_FILE : UNINSTALL_REFUSED_FILE;
            return -1;
        }
    }
    for (const recorded_file &file : record.files) {
        if (check_way(arduino_dir, file.path) != 0) {
            uninstall_failure = UNINSTALL_REFUSED_FILE;
            return -1;
        }
        if (check_removable(arduino_dir, file.path) != 0) {
            uninstall_failure = UNINSTALL_HELD_FILE;
            return -1;
        }
    }
    for (const std::string &directory : record.directories)
        if (check_way(arduino_dir, directory) != 0) {
            uninstall_failure = UNINSTALL_REFUSED_FILE;
            return -1;
        }
    return 0;
}
