// A run's file work kept inside its Arduino folder, and the words for what stops it there.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "install/install.h"
#include "install/safe_write.h"
#include "platform/file_system.h"

static char confined_dir[PATH_SIZE];

int confine_run(const char *arduino_dir)
{
    if (strlen(arduino_dir) >= sizeof confined_dir)
        errno = ENAMETOOLONG;
    if (strlen(arduino_dir) >= sizeof confined_dir || confine_file_work(arduino_dir) != 0) {
        set_system_error(errno, "Unable to open the Arduino folder \"%s\".", arduino_dir);
        return -1;
    }
    snprintf(confined_dir, sizeof confined_dir, "%s", arduino_dir);
    return 0;
}

void end_run_confinement()
{
    end_confinement();
    confined_dir[0] = '\0';
}

static void say_link_at(const char *level)
{
    set_error("The Arduino folder holds a link at \"%s\": the installer follows no link in it.", level);
}

void describe_link_refusal()
{
    size_t length = strlen(confined_dir);
    const char *level = confinement_refusal();
    if (length != 0 && strncmp(level, confined_dir, length) == 0)
        say_link_at(level + length);
}

int refuse_link_at(const char *arduino_dir, const char *relative)
{
    char path[PATH_SIZE];
    struct stat status;
    if (join_path(path, arduino_dir, relative, "") != 0 || file_status(path, &status) != 0 || !link_status(status))
        return 0;
    std::string level(relative);
    while (!level.empty() && level.back() == '/')
        level.pop_back();
    say_link_at(level.c_str());
    return -1;
}

int trust_record_entry(const char *arduino_dir, const char *relative)
{
    // Outside a confined run (the engine's own tests) there is no owner to compare.
    if (confined_dir[0] == '\0')
        return 0;
    char path[PATH_SIZE];
    if (join_path(path, arduino_dir, relative, "") != 0)
        return -1;
    if (trusted_entry(path) == 0)
        return 0;
    if (errno == EPERM)
        set_error("\"%s\" belongs to another user: run the installer as that user.", relative);
    else
        report_unreadable(errno, relative, "");
    return -1;
}
