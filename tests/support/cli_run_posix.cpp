// Running vantorix_cli from the build tree with no shell between, so that no path needs quoting.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/cli_run.h"
#include "tests/support/file_tree.h"

static const char cli_program[] = VANTORIX_BIN_DIR "/vantorix_cli";

program_run run_cli(const std::vector<std::string> &arguments, const std::string &scratch)
{
    std::vector<std::string> words = {cli_program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(&word[0]);
    argv.push_back(NULL);
    std::string out = scratch + "cli.out", err = scratch + "cli.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    int spawned = posix_spawn(&pid, cli_program, &actions, NULL, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    program_run run = {-1, "", ""};
    int status;
    if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    run.out = read_file(out);
    run.err = read_file(err);
    return run;
}
