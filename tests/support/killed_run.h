// Kill tests: a program killed with SIGKILL as it begins a change to files or directories, which
// is every state a kill can leave.
#pragma once
#include <string>
#include <vector>

struct traced_run {
    std::string failure;  // why the program could not be traced; empty when it was
    int changes = 0;      // the file-changing calls it began
    bool killed = false;
    long call = -1;   // the system call it was killed at
    int status = -1;  // the exit status when it ended by itself
};

// Runs the program (words[0], with its arguments) under ptrace, its output to /dev/null, and
// kills it as it enters its kill_at-th file-changing call; never when kill_at is 0.
traced_run run_killed_at(std::vector<std::string> words, int kill_at);
