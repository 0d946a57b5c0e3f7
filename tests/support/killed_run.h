// Kill and fault tests: a program stopped by its tracer as it begins a change to files or
// directories, and there killed, failed with an error of the system's, or held while the test
// changes the folder under it; every state a kill or a fault can leave.
#pragma once
#include <functional>
#include <string>
#include <vector>

// The kinds of calls a tracer tells apart; a plan names a set of them, or-ed.
enum call_kind {
    CALL_OPEN = 1,     // an open that writes or creates
    CALL_MKDIR = 2,
    CALL_UNLINK = 4,   // of a file or link
    CALL_RMDIR = 8,    // unlinkat with AT_REMOVEDIR too
    CALL_RENAME = 16,
    CALL_FLUSH = 32,   // fsync, fdatasync, syncfs
    CALL_OTHER = 64,   // writes, mode changes, links and the like
};

// One call the program began, with the paths it names, absolute (an fd's path for a flush).
struct traced_call {
    call_kind kind;
    long number;
    std::vector<std::string> paths;
    int fault = 0;  // the errno it was failed with; 0 when it ran
};

struct trace_plan {
    int kill_at = 0;  // kills the program as it enters its kill_at-th file-changing call; never at 0
    unsigned fault_kinds = 0;  // the calls counted for fault_at
    int fault_at = 0;          // the fault_at-th of them fails with fault_errno without running
    int fault_errno = 0;
    bool log = false;  // keeps every call of every kind in the run's calls
    // Called at each call, paths read, while the program waits: a test may change the folder then.
    std::function<void(const traced_call &)> at_call;
    std::string output;  // the program's stdout and stderr go to output + ".out" and ".err"; else nowhere
};

struct traced_run {
    std::string failure;  // why the program could not be traced; empty when it was
    int changes = 0;  // the file-changing calls it began, flushes aside; with a fault alone, of its kinds
    bool killed = false;
    long call = -1;   // the system call it was killed at
    int status = -1;  // the exit status when it ended by itself
    int counted = 0;  // the calls of the plan's fault_kinds it began
    bool faulted = false;
    std::vector<traced_call> calls;  // with the plan's log
};

// Runs the program (words[0], with its arguments) under ptrace as the plan says. Faults are
// injected on x86_64 only: elsewhere failure says so.
traced_run run_traced(std::vector<std::string> words, const trace_plan &plan);

// Runs it with its output to /dev/null and kills it as it enters its kill_at-th file-changing
// call; never when kill_at is 0.
traced_run run_killed_at(std::vector<std::string> words, int kill_at);
