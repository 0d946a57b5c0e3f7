// Running vantorix_cli from the build tree with no shell between, so that no path needs quoting.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/cli_run.h"
#include "tests/support/file_tree.h"

static const char cli_program[] = VANTORIX_BIN_DIR "/vantorix_cli";

// The program's argv for the arguments, pointing into words.
static std::vector<char *> argv_of(std::vector<std::string> &words)
{
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(&word[0]);
    argv.push_back(NULL);
    return argv;
}

// The run's end: its status, once it exited by itself, and what it wrote.
static program_run finished(pid_t pid, const std::string &scratch)
{
    program_run run = {-1, "", ""};
    int status;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    run.out = read_file(scratch + "cli.out");
    run.err = read_file(scratch + "cli.err");
    return run;
}

program_run run_cli(const std::vector<std::string> &arguments, const std::string &scratch)
{
    std::vector<std::string> words = {cli_program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv = argv_of(words);
    std::string out = scratch + "cli.out", err = scratch + "cli.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    int spawned = posix_spawn(&pid, cli_program, &actions, NULL, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return finished(spawned == 0 ? pid : -1, scratch);
}

program_run run_program_as(const struct passwd &user, const std::string &program,
                           const std::vector<std::string> &arguments, const std::string &scratch)
{
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv = argv_of(words);
    std::string out = scratch + "cli.out", err = scratch + "cli.err";
    pid_t child = fork();
    if (child == 0) {
        int out_file = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err_file = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out_file < 0 || err_file < 0 || dup2(out_file, STDOUT_FILENO) < 0 || dup2(err_file, STDERR_FILENO) < 0 ||
            setgroups(0, NULL) != 0 || setgid(user.pw_gid) != 0 || setuid(user.pw_uid) != 0)
            _exit(99);
        execv(argv[0], argv.data());
        _exit(98);
    }
    return finished(child, scratch);
}
