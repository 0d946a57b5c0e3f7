// Temporary folders for tests: made fresh, removed with everything in them.
#pragma once
#include <string>

class temp_folder {
public:
    temp_folder();
    ~temp_folder();
    temp_folder(const temp_folder &) = delete;
    temp_folder &operator=(const temp_folder &) = delete;

    // The folder's path with "/" separators and a trailing "/", as the installer writes paths.
    const std::string &path() const { return folder; }

    // Writes a file below the folder, creating the directories on the way.
    void write(const std::string &relative, const std::string &bytes) const;
    void make_dir(const std::string &relative) const;

private:
    std::string folder;
};
