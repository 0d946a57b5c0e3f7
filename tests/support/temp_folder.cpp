// Temporary folders under the system's temporary directory, with "/" separators on every platform.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

temp_folder::temp_folder()
{
    // Static, so the folders of one process take their names from a single sequence, seeded once.
    static std::mt19937_64 names((unsigned long long)std::chrono::steady_clock::now().time_since_epoch().count());
    fs::path base = fs::temp_directory_path();
    fs::path made;
    // create_directory returns false for a directory that already exists, so a taken name leads to
    // another draw; other failures throw.
    do
        made = base / ("vantorix_test_" + std::to_string(names() % 1000000000000ull));
    while (!fs::create_directory(made));
    folder = made.generic_string();
    // write and make_dir append their relative path straight to this slash.
    if (folder.back() != '/')
        folder += '/';
}

temp_folder::~temp_folder()
{
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    fs::remove_all(fs::path(folder), ignored);
}

void temp_folder::write(const std::string &relative, const std::string &bytes) const
{
    fs::path file = fs::path(folder + relative);
    fs::create_directories(file.parent_path());
    // Binary mode keeps "\n" as given; an existing file is truncated.
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), (std::streamsize)bytes.size());
}

void temp_folder::make_dir(const std::string &relative) const
{
    fs::create_directories(fs::path(folder + relative));
}
