// Access times below a folder, read and set without following links.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/access_times.h"

namespace fs = std::filesystem;
std::map<std::string, long> read_times(const std::string &folder)
{
    std::map<std::string, long> times;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder)) {
        struct stat status;
        if (lstat(entry.path().c_str(), &status) == 0)
            times[entry.path().string()] = (long)status.st_atim.tv_sec;
    }
    return times;
}

void set_long_past(const std::string &folder)
{
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder)) {
        struct timespec times[2] = {{946684800, 0}, {0, UTIME_OMIT}};
        utimensat(AT_FDCWD, entry.path().c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
}
