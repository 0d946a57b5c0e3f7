// On Linux the Arduino software starts from its folder's launcher, or for Debian's package from
// the arduino command, which always starts /usr/share/arduino, never a copy of it.
#include <sys/stat.h>
#include <unistd.h>

#include "platform/arduino_start.h"

static bool same_folder(const std::string &a, const char *b)
{
    struct stat first, second;
    return stat(a.c_str(), &first) == 0 && stat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

static bool is_launcher(const std::string &path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The path as a shell takes it: in single quotes when it holds anything but plain characters.
static std::string shell_word(const std::string &path)
{
    if (path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._+-:") ==
        std::string::npos)
        return path;
    std::string quoted = "'";
    for (char c : path)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string arduino_start_text(const char *folder)
{
    if (same_folder(folder, "/usr/share/arduino") && is_launcher("/usr/bin/arduino"))
        return "Start the Arduino software with the arduino command";
    std::string launcher = std::string(folder) + "arduino";
    if (is_launcher(launcher))
        return "Start the Arduino software with " + shell_word(launcher);
    std::string name = folder;
    if (name.size() > 1 && name.back() == '/')
        name.pop_back();
    return "Start the Arduino software of " + name;
}
