// A program run under ptrace and stopped at each of its file-changing system calls: killed there,
// failed there with an error of the system's, or held there while the test acts.
#include <algorithm>
#include <errno.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <stddef.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/killed_run.h"

// Where a call names what it changes: the argument that holds a directory's descriptor and the one
// that holds a path below it, for up to two paths. NO_ARGUMENT as the directory means the
// program's working directory; as the path, the descriptor's own file.
enum { NO_ARGUMENT = -1 };
struct call_shape {
    long number;
    call_kind kind;
    int directory[2], path[2];
};

// The calls that change files or directories: every state a kill can leave is the state at the
// entry to one of them. Then the flushes, which change nothing a kill can see.
static const call_shape traced_calls[] = {
    {SYS_openat, CALL_OPEN, {0, NO_ARGUMENT}, {1, NO_ARGUMENT}},
    {SYS_write, CALL_OTHER, {0, NO_ARGUMENT}, {NO_ARGUMENT, NO_ARGUMENT}},
    {SYS_pwrite64, CALL_OTHER, {0, NO_ARGUMENT}, {NO_ARGUMENT, NO_ARGUMENT}},
    {SYS_writev, CALL_OTHER, {0, NO_ARGUMENT}, {NO_ARGUMENT, NO_ARGUMENT}},
    {SYS_renameat, CALL_RENAME, {0, 2}, {1, 3}},
    {SYS_renameat2, CALL_RENAME, {0, 2}, {1, 3}},
    {SYS_mkdirat, CALL_MKDIR, {0, NO_ARGUMENT}, {1, NO_ARGUMENT}},
    {SYS_unlinkat, CALL_UNLINK, {0, NO_ARGUMENT}, {1, NO_ARGUMENT}},
    {SYS_fchmod, CALL_OTHER, {0, NO_ARGUMENT}, {NO_ARGUMENT, NO_ARGUMENT}},
    {SYS_fchmodat, CALL_OTHER, {0, NO_ARGUMENT}, {1, NO_ARGUMENT}},
    {SYS_truncate, CALL_OTHER, {NO_ARGUMENT, NO_ARGUMENT}, {0, NO_ARGUMENT}},
    {SYS_ftruncate, CALL_OTHER, {0, NO_ARGUMENT}, {NO_ARGUMENT, NO_ARGUMENT}},
    {SYS_fallocate, CALL_OTHER, {0, NO_ARGUMENT}, {NO_ARGUMENT, NO_ARGUMENT}},
    {SYS_linkat, CALL_OTHER, {0, 2}, {1, 3}},
    {SYS_symlinkat, CALL_OTHER, {1, NO_ARGUMENT}, {2, NO_ARGUMENT}},
#ifdef SYS_rename
    // The older forms that some systems keep beside the "at" ones.
    {SYS_open, CALL_OPEN, {NO_ARGUMENT, NO_ARGUMENT}, {0, NO_ARGUMENT}},
    {SYS_creat, CALL_OPEN, {NO_ARGUMENT, NO_ARGUMENT}, {0, NO_ARGUMENT}},
    {SYS_rename, CALL_RENAME, {NO_ARGUMENT, NO_ARGUMENT}, {0, 1}},
    {SYS_mkdir, CALL_MKDIR, {NO_ARGUMENT, NO_ARGUMENT}, {0, NO_ARGUMENT}},
    {SYS_unlink, CALL_UNLINK, {NO_ARGUMENT, NO_ARGUMENT}, {0, NO_ARGUMENT}},
    {SYS_rmdir, CALL_RMDIR, {NO_ARGUMENT, NO_ARGUMENT}, {0, NO_ARGUMENT}},
    {SYS_chmod, CALL_OTHER, {NO_ARGUMENT, NO_ARGUMENT}, {0, NO_ARGUMENT}},
    {SYS_link, CALL_OTHER, {NO_ARGUMENT, NO_ARGUMENT}, {0, 1}},
    {SYS_symlink, CALL_OTHER, {NO_ARGUMENT, NO_ARGUMENT}, {1, NO_ARGUMENT}},
#endif
    {SYS_fsync, CALL_FLUSH, {0, NO_ARGUMENT}, {NO_ARGUMENT, NO_ARGUMENT}},
    {SYS_fdatasync, CALL_FLUSH, {0, NO_ARGUMENT}, {NO_ARGUMENT, NO_ARGUMENT}},
    {SYS_syncfs, CALL_FLUSH, {0, NO_ARGUMENT}, {NO_ARGUMENT, NO_ARGUMENT}},
};

// The flags of an open that writes or creates.
static const unsigned long open_writes = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC;

// A filter that stops the program for its tracer at each of those calls of the kinds asked for,
// and lets every other run: the tracer sees only the calls it counts. An open stops only when it
// writes or creates: the confinement opens every level of every path to read it.
static std::vector<sock_filter> stop_at_file_changes(unsigned kinds)
{
    std::vector<sock_filter> program = {BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
    for (const call_shape &call : traced_calls) {
        // unlinkat removes directories too.
        bool removal = call.kind == CALL_UNLINK && (kinds & CALL_RMDIR) != 0;
        if ((call.kind & kinds) == 0 && !removal)
            continue;
        bool always = call.kind != CALL_OPEN;
#ifdef SYS_creat
        always = always || call.number == SYS_creat;
#endif
        if (always) {
            program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, (uint32_t)call.number, 0, 1));
            program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE));
            continue;
        }
        // The flags follow the path; their low word is enough.
        uint32_t flags = (uint32_t)(offsetof(seccomp_data, args) + sizeof(uint64_t) * (size_t)(call.path[0] + 1));
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, (uint32_t)call.number, 0, 4));
        program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, flags));
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, (uint32_t)open_writes, 0, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    return program;
}

static const call_shape *shape_of(long number)
{
    for (const call_shape &call : traced_calls)
        if (call.number == number)
            return &call;
    return NULL;
}

// The call's kind; 0 for an open that only reads, which changes nothing. The sanitizers' runtime
// opens with the older call.
static unsigned kind_of(const __ptrace_syscall_info &call, const call_shape &shape)
{
    if (call.entry.nr == SYS_openat)
        return (call.entry.args[2] & open_writes) != 0 ? CALL_OPEN : 0;
#ifdef SYS_open
    if (call.entry.nr == SYS_open)
        return (call.entry.args[1] & open_writes) != 0 ? CALL_OPEN : 0;
#endif
    if (call.entry.nr == SYS_unlinkat && (call.entry.args[2] & AT_REMOVEDIR) != 0)
        return CALL_RMDIR;
    return shape.kind;
}

// The text at address in the program's memory, read a page at most at a time, up to its end.
static std::string text_in(pid_t pid, unsigned long address)
{
    std::string text;
    const unsigned long page = (unsigned long)sysconf(_SC_PAGESIZE);
    while (text.size() < 65536) {
        char piece[4096];
        size_t size = (size_t)std::min<unsigned long>(sizeof piece, page - address % page);
        iovec local = {piece, size}, remote = {(void *)address, size};
        ssize_t got = process_vm_readv(pid, &local, 1, &remote, 1, 0);
        if (got <= 0)
            break;
        size_t end = strnlen(piece, (size_t)got);
        text.append(piece, end);
        if (end < (size_t)got)
            break;
        address += (unsigned long)got;
    }
    return text;
}

// What the program's descriptor, or its working directory for AT_FDCWD, names.
static std::string path_of_descriptor(pid_t pid, long descriptor)
{
    std::string link = "/proc/" + std::to_string(pid) +
                       ((int)descriptor == AT_FDCWD ? std::string("/cwd") : "/fd/" + std::to_string((int)descriptor));
    char target[4096];
    ssize_t length = readlink(link.c_str(), target, sizeof target);
    return length < 0 ? "" : std::string(target, (size_t)length);
}

static std::vector<std::string> paths_of(pid_t pid, const __ptrace_syscall_info &call, const call_shape &shape)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 2; i++) {
        int directory = shape.directory[i], path = shape.path[i];
        if (directory == NO_ARGUMENT && path == NO_ARGUMENT)
            continue;
        if (path == NO_ARGUMENT) {
            paths.push_back(path_of_descriptor(pid, (long)call.entry.args[directory]));
            continue;
        }
        std::string name = text_in(pid, (unsigned long)call.entry.args[path]);
        if (name.empty() || name[0] != '/')
            name = path_of_descriptor(pid, directory == NO_ARGUMENT ? AT_FDCWD : (long)call.entry.args[directory]) +
                   "/" + name;
        paths.push_back(name);
    }
    return paths;
}

#if defined(__x86_64__)
// The call the program is stopped at is skipped; at its exit stop, its result is -cause.
static int fail_call(pid_t pid, int cause)
{
    user_regs_struct registers;
    if (ptrace(PTRACE_GETREGS, pid, NULL, &registers) != 0)
        return -1;
    registers.orig_rax = (unsigned long long)-1;
    int status;
    if (ptrace(PTRACE_SETREGS, pid, NULL, &registers) != 0 || ptrace(PTRACE_SYSCALL, pid, NULL, NULL) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status) || WSTOPSIG(status) != (SIGTRAP | 0x80) ||
        ptrace(PTRACE_GETREGS, pid, NULL, &registers) != 0)
        return -1;
    registers.rax = (unsigned long long)-(long long)cause;
    return ptrace(PTRACE_SETREGS, pid, NULL, &registers) == 0 ? 0 : -1;
}
#else
static int fail_call(pid_t, int)
{
    errno = ENOSYS;
    return -1;
}
#endif

traced_run run_traced(std::vector<std::string> words, const trace_plan &plan)
{
    traced_run run;
#if !defined(__x86_64__)
    if (plan.fault_at > 0) {
        run.failure = "faults are injected through x86_64's registers only";
        return run;
    }
#endif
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
    bool watched = plan.log || plan.at_call;
    // A fault alone needs only the stops of its kinds; a kill counts every change.
    const unsigned changes = CALL_OPEN | CALL_MKDIR | CALL_UNLINK | CALL_RMDIR | CALL_RENAME | CALL_OTHER;
    unsigned stops_at = plan.fault_kinds;
    if (plan.fault_at == 0 || plan.kill_at > 0 || watched)
        stops_at |= changes;
    if (watched)
        stops_at |= CALL_FLUSH;
    std::vector<sock_filter> filter = stop_at_file_changes(stops_at);
    sock_fprog stops = {(unsigned short)filter.size(), filter.data()};
    std::string out = plan.output.empty() ? "/dev/null" : plan.output + ".out";
    std::string err = plan.output.empty() ? "/dev/null" : plan.output + ".err";

    pid_t pid = fork();
    if (pid == 0) {
        int out_file = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err_file = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out_file, STDOUT_FILENO);
        dup2(err_file, STDERR_FILENO);
        // Stopped until the tracer has asked for the filter's stops.
        if (ptrace(PTRACE_TRACEME, 0, NULL, NULL) == 0 && raise(SIGSTOP) == 0 &&
            prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
            syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &stops) == 0)
            execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    int status;
    long options = PTRACE_O_TRACESECCOMP | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL | PTRACE_O_TRACESYSGOOD;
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
        __ptrace_syscall_info info;
        if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, (void *)sizeof info, &info) <= 0) {
            run.failure = std::string("the kernel tells no system call: ") + strerror(errno);
            break;
        }
        const call_shape *shape = shape_of((long)info.entry.nr);
        unsigned kind = shape == NULL ? 0 : kind_of(info, *shape);
        if (kind == 0)
            continue;
        if (kind != CALL_FLUSH && ++run.changes == plan.kill_at) {
            run.killed = kill(pid, SIGKILL) == 0;
            run.call = (long)info.entry.nr;
            break;
        }
        traced_call call = {(call_kind)kind, (long)info.entry.nr, {}, 0};
        if (watched)
            call.paths = paths_of(pid, info, *shape);
        if (plan.at_call)
            plan.at_call(call);
        if ((kind & plan.fault_kinds) != 0 && ++run.counted == plan.fault_at) {
            if (fail_call(pid, plan.fault_errno) != 0) {
                run.failure = std::string("the call cannot be failed: ") + strerror(errno);
                break;
            }
            run.faulted = true;
            call.fault = plan.fault_errno;
        }
        if (plan.log)
            run.calls.push_back(call);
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

traced_run run_killed_at(std::vector<std::string> words, int kill_at)
{
    trace_plan plan;
    plan.kill_at = kill_at;
    return run_traced(words, plan);
}
