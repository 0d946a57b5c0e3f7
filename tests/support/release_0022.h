// The Arduino 0022 folder that the hostile folder tests damage, and the checks their tables share.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

// The payload's class for the editor's jar, and its board list.
extern const char base_class[];
extern const char board_list[];

// The members of the release's jar, as the fixture holds them.
std::map<std::string, std::string> release_members();

// The fixture folder of Arduino 0022 below folder, its jar zipped from pde_0022/, recognised.
void make_release_folder(const std::string &folder);

// Puts a regular file where path was, whatever path was.
void replace_with_file(const std::string &path, const std::string &bytes);

// A jar made bad from the release's, and what patching it gives.
struct jar_defect {
    const char *defect;
    std::function<void(const std::string &jar)> make;
    int result;
    std::string message;
    std::map<std::string, std::string> members;  // after a patch that succeeds
};

// Each defect keeps a folder from being recognised; in a folder recognised before the jar went
// bad, patching gives the case's result and message, and a failure changes nothing.
void expect_jar_defects(const std::vector<jar_defect> &cases);

// Something in a file's place that is not that file: a directory, a FIFO, a link elsewhere.
struct file_stand_in {
    const char *what;
    std::function<void(const std::string &path)> make;
};

// Each stand-in is refused with message, and stays as it was with the rest of the folder.
void expect_board_lists_refused(const std::vector<file_stand_in> &cases, const std::string &message);

// Each stand-in for arduino.exe, which a "file:" line of the release names, keeps the
// folder from being recognised, and the folder stays as it was.
void expect_recognition_files_refused(const std::vector<file_stand_in> &cases);
