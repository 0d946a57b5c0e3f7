// The real command-line program run from a test, with its exit status and its output.
#pragma once
#include <string>
#include <vector>

struct program_run {
    int status;  // the exit status; -1 when the program did not exit by itself
    std::string out, err;
};

// Runs vantorix_cli with the arguments, each one word; its output goes through files below scratch,
// its lines ending in LF on every system.
program_run run_cli(const std::vector<std::string> &arguments, const std::string &scratch);

#ifndef _WIN32
// Runs program as user (their user and group ids, no other groups), as run_cli runs vantorix_cli.
struct passwd;
program_run run_program_as(const struct passwd &user, const std::string &program,
                           const std::vector<std::string> &arguments, const std::string &scratch);
#endif
