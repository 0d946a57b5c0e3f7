// A program run under ptrace and killed as it enters one of its file-changing system calls.
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <stddef.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/killed_run.h"

// The calls that change files or directories: every state a kill can leave is the state at the
// entry to one of them.
static const long file_changing_calls[] = {
    SYS_openat,   SYS_write,     SYS_pwrite64, SYS_writev,  SYS_renameat, SYS_renameat2, SYS_mkdirat,
    SYS_unlinkat, SYS_fchmod,    SYS_fchmodat, SYS_truncate, SYS_ftruncate, SYS_fallocate, SYS_linkat,
    SYS_symlinkat,
#ifdef SYS_rename
    // The older forms that some systems keep beside the "at" ones.
    SYS_open,     SYS_creat,     SYS_rename,   SYS_mkdir,   SYS_unlink,   SYS_rmdir,     SYS_chmod,
    SYS_link,     SYS_symlink,
#endif
};

// A filter that stops the program for its tracer at each of those calls and lets every other run:
// the tracer sees only the calls it counts.
static std::vector<sock_filter> stop_at_file_changes()
{
    std::vector<sock_filter> program = {BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
    for (long call : file_changing_calls) {
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, (uint32_t)call, 0, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    return program;
}

// An open that only reads changes nothing. The sanitizers' runtime opens with the older call.
static bool changes_files(const __ptrace_syscall_info &call)
{
    const unsigned long writes = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC;
    if (call.entry.nr == SYS_openat)
        return (call.entry.args[2] & writes) != 0;
#ifdef SYS_open
    if (call.entry.nr == SYS_open)
        return (call.entry.args[1] & writes) != 0;
#endif
    return true;
}

traced_run run_killed_at(std::vector<std::string> words, int kill_at)
{
    std::vector<std::string> environment;
    // LeakSanitizer checks at exit by tracing the program itself, which a traced program cannot.
    std::string sanitizer = "ASAN_OPTIONS=detect_leaks=0";
    for (char **variable = environ; *variable != NULL; variable++)
        if (strncmp(*variable, "ASAN_OPTIONS=", 13) == 0)
            sanitizer = *variable + std::string(":detect_leaks=0");
        else
            environment.push_back(*variable);
    environment.push_back(sanitizer);
    std::vector<char *> argv, envp;
    for (std::string &word : words)
        argv.push_back(&word[0]);
    for (std::string &variable : environment)
        envp.push_back(&variable[0]);
    argv.push_back(NULL);
    envp.push_back(NULL);
    std::vector<sock_filter> filter = stop_at_file_changes();
    sock_fprog stops = {(unsigned short)filter.size(), filter.data()};

    traced_run run;
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        // Stopped until the tracer has asked for the filter's stops.
        if (ptrace(PTRACE_TRACEME, 0, NULL, NULL) == 0 && raise(SIGSTOP) == 0 &&
            prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
            syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &stops) == 0)
            execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    int status;
    long options = PTRACE_O_TRACESECCOMP | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status) ||
        ptrace(PTRACE_SETOPTIONS, pid, NULL, (void *)options) != 0)
        run.failure = std::string("the program cannot be traced: ") + strerror(errno);
    int pass_on = 0;
    while (run.failure.empty() && ptrace(PTRACE_CONT, pid, NULL, (void *)(long)pass_on) == 0 &&
           waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
        // A signal of its own goes on to the program; the stops of tracing do not.
        pass_on = status >> 16 == 0 ? WSTOPSIG(status) : 0;
        if (status >> 8 != (SIGTRAP | PTRACE_EVENT_SECCOMP << 8))
            continue;
        __ptrace_syscall_info call;
        if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, (void *)sizeof call, &call) <= 0) {
            run.failure = std::string("the kernel tells no system call: ") + strerror(errno);
        } else if (changes_files(call) && ++run.changes == kill_at) {
            run.killed = kill(pid, SIGKILL) == 0;
            run.call = (long)call.entry.nr;
            break;
        }
    }
    if (pid > 0 && !WIFEXITED(status) && !WIFSIGNALED(status)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    run.killed = run.killed && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    if (WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    // The child's own code for a kernel that refused it tracing or the filter.
    if (run.failure.empty() && run.status == 127 && run.changes == 0)
        run.failure = "the kernel refused the child its trace or its system call filter";
    return run;
}

