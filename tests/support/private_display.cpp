// Starting Xvfb with -displayfd: the server picks a free display and says which once it is ready.
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/private_display.h"

static pid_t server_pid;
static pid_t owner_pid;

// Death tests fork and exit: only the process that started the server stops it.
static void stop_private_display()
{
    if (server_pid > 0 && getpid() == owner_pid) {
        kill(server_pid, SIGTERM);
        waitpid(server_pid, NULL, 0);
        server_pid = 0;
    }
}

int start_private_display()
{
    int ready[2];
    if (pipe(ready) != 0) {
        perror("pipe");
        return -1;
    }
    pid_t parent = getpid();
    owner_pid = parent;
    server_pid = fork();
    if (server_pid < 0) {
        perror("fork");
        return -1;
    }
    if (server_pid == 0) {
        // A test that dies must not leave its server behind.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(1);
        close(ready[0]);
        // Xvfb reports every display number it finds taken; only its failure matters here.
        int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0)
            dup2(quiet, 2);
        char fd[16];
        snprintf(fd, sizeof fd, "%d", ready[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd, "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               "-noreset", (char *)NULL);
        _exit(127);
    }
    close(ready[1]);
    char number[32] = "";
    ssize_t length = 0, got;
    while (length < (ssize_t)sizeof number - 1 &&
           (got = read(ready[0], number + length, sizeof number - 1 - length)) > 0) {
        length += got;
        if (memchr(number, '\n', length) != NULL)
            break;
    }
    close(ready[0]);
    number[length] = '\0';
    if (length == 0 || number[0] < '0' || number[0] > '9') {
        fprintf(stderr, "Xvfb did not start\n");
        stop_private_display();
        return -1;
    }
    number[strcspn(number, "\n")] = '\0';
    char display[40];
    snprintf(display, sizeof display, ":%s", number);
    setenv("DISPLAY", display, 1);
    atexit(stop_private_display);
    return 0;
}
