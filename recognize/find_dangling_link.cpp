// A link in a folder that leads nowhere, as a copy that left the places its relative links lead
// to behind holds them.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "recognize/recognize.h"

// Deep enough for a release's own links (hardware/tools/avr/bin), never into what they lead to.
static const int levels_looked_at = 4;

static bool find_in(const std::string &folder, const std::string &below, int depth, std::string &link)
{
    std::vector<std::string> names;
    if (list_directory((folder + below).c_str(), names) != 0)
        return false;
    for (const std::string &name : names) {
        std::string path = folder + below + name;
        struct stat status, target;
        if (file_status(path.c_str(), &status) != 0)
            continue;
        if (link_status(status)) {
            if (stat(path.c_str(), &target) != 0) {
                link = below + name;
                return true;
            }
        } else if (S_ISDIR(status.st_mode) && depth + 1 < levels_looked_at &&
                   find_in(folder, below + name + "/", depth + 1, link)) {
            return true;
        }
    }
    return false;
}

bool find_dangling_link(const char *folder, std::string &link)
{
    return find_in(folder, "", 0, link);
}
