// A folder's files with their modes and owners.
#include <sys/stat.h>

#include "tests/support/owned_tree.h"

file_tree owned_tree(const std::string &folder)
{
    file_tree state = read_tree(folder);
    for (auto &item : state) {
        struct stat status;
        lstat((folder + item.first).c_str(), &status);
        item.second = std::to_string(status.st_mode) + " " + std::to_string(status.st_uid) + ":" +
                      std::to_string(status.st_gid) + " " + item.second;
    }
    return state;
}
