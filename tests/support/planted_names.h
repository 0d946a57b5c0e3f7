// What someone who may write into a folder lays beforehand at a name the installer will write:
// each plant is made at path, the links and the hard link leading to outside + "victim".
#pragma once
#include <functional>
#include <string>
#include <vector>

struct planted_name {
    const char *what;
    std::function<int(const std::string &path, const std::string &outside)> plant;  // 0 when laid
};

// A directory and a file everywhere; on POSIX systems also a link to the victim, a hard link to
// it, a link to nothing and a FIFO.
const std::vector<planted_name> &planted_names();
