// The names a test lays in the installer's way.
#include <sys/stat.h>
#ifdef __linux__
#include <unistd.h>
#endif

#include "tests/support/file_tree.h"
#include "tests/support/planted_names.h"

// Builds one table of ways to occupy a path and returns the same table at each call. A test picks
// a row and calls its plant with the path to block and an outside folder. That folder's name is
// joined to the victim's without a separator, so it must end in a slash.
const std::vector<planted_name> &planted_names()
{
    static const std::vector<planted_name> names = {
        {"a directory", [](const std::string &path, const std::string &) { return make_tree(path + "/", {""}), 0; }},
        {"a file", [](const std::string &path, const std::string &) { return make_tree(path, {"=planted\n"}), 0; }},
#ifdef __linux__
        {"a link to a file outside",
         [](const std::string &path, const std::string &outside) {
             return symlink((outside + "victim").c_str(), path.c_str());
         }},
        {"a hard link to a file outside",
         [](const std::string &path, const std::string &outside) {
             // Unlike the symbolic links, this needs the victim to exist already, on the same file
             // system as path; otherwise link gives -1.
             return link((outside + "victim").c_str(), path.c_str());
         }},
        {"a link to nothing",
         [](const std::string &path, const std::string &outside) {
             return symlink((outside + "missing").c_str(), path.c_str());
         }},
        {"a FIFO", [](const std::string &path, const std::string &) { return mkfifo(path.c_str(), 0666); }},
#endif
    };
    return names;
}
