// A run's file work kept inside its Arduino folder, and the words for what stops it there.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "install/install.h"
#include "install/safe_write.h"
#include "platform/file_system.h"
#include "platform/is_admin.h"
#include "platform/rights_advice.h"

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

// The link the last refusal named, and whether it stood where no link is followed, for the advice.
static std::string refused_link;
static bool refused_anywhere;

static void say_link_at(const char *level)
{
    set_error("The Arduino folder holds a link at \"%s\": the installer follows no link in it.", level);
    refused_link = level;
    refused_anywhere = true;
    refusal_kind = REFUSED_LINK;
}

// The level below the folder that the last refusal names, or null when it names none there.
static const char *refused_level_below()
{
    size_t length = strlen(confined_dir);
    const char *level = confinement_refusal();
    return length != 0 && strncmp(level, confined_dir, length) == 0 ? level + length : NULL;
}

int describe_link_refusal()
{
    const char *level = refused_level_below();
    if (level == NULL)
        return -1;
    const link_refusal &why = confinement_refusal_reason();
    if (why.link_owner.empty() || why.reason == LINK_NEVER_FOLLOWED) {
        say_link_at(level);
        return 0;
    }
    refused_link = level;
    refused_anywhere = false;
    refusal_kind = REFUSED_LINK;
    const char *owner = why.link_owner.c_str();
    switch (why.reason) {
    case LINK_OWNED_BY_OTHER:
        set_error("The Arduino folder holds a link at \"%s\", which belongs to %s: the installer follows a link only "
                  "when it belongs to the system or to the user running it.",
                  level, owner);
        break;
    case LINK_IN_OTHERS_FOLDER:
        set_error("The Arduino folder holds a link at \"%s\", which belongs to %s, and the folder \"%s\" on its way or "
                  "where it leads belongs to %s: the installer follows no link that another user could have changed.",
                  level, owner, why.directory.c_str(), why.owner.c_str());
        break;
    case LINK_IN_OPEN_FOLDER:
        set_error("The Arduino folder holds a link at \"%s\", which belongs to %s, and other users may change the "
                  "folder \"%s\" on its way or where it leads: the installer follows no link that another user could "
                  "have changed.",
                  level, owner, why.directory.c_str());
        break;
    default:
        set_error("The Arduino folder holds a link at \"%s\", which belongs to %s, that leads nowhere.", level, owner);
    }
    return 0;
}

const char *link_refusal_advice()
{
    static char advice[1024];
    const link_refusal &why = confinement_refusal_reason();
    const char *level = refused_link.c_str();
    if (refused_anywhere)
        snprintf(advice, sizeof advice, "Replace the link \"%s\" with a real folder or file.", level);
    else if (why.reason == LINK_IN_OPEN_FOLDER)
        snprintf(advice, sizeof advice,
                 "Let no one but its owner change the folder \"%s\", or replace the link \"%s\" with a real folder "
                 "holding what it leads to.",
                 why.directory.c_str(), level);
    else if (why.reason == LINK_LEADS_NOWHERE)
        snprintf(advice, sizeof advice, "%s", dangling_link_advice);
    else if (is_admin())
        snprintf(advice, sizeof advice,
                 "Run the installer as %s, or replace the link \"%s\" with a real folder holding what it leads to.",
                 why.owner.c_str(), level);
    else
        snprintf(advice, sizeof advice,
                 "Ask %s to run the installer, or replace the link \"%s\" with a real folder holding what it leads to.",
                 why.owner.c_str(), level);
    return advice;
}

const char *link_refusal_summary()
{
    static char summary[512];
    const link_refusal &why = confinement_refusal_reason();
    const char *level = refused_link.c_str(), *owner = why.owner.c_str();
    if (refused_anywhere)
        snprintf(summary, sizeof summary, "Its link \"%s\" is not followed: make it a real folder.", level);
    else if (why.reason == LINK_IN_OPEN_FOLDER)
        snprintf(summary, sizeof summary, "Its link \"%s\" passes a folder others may change: make it a real folder.",
                 level);
    else if (why.reason == LINK_LEADS_NOWHERE)
        snprintf(summary, sizeof summary, "Its link \"%s\" leads nowhere: %s.", level, dangling_link_remedy);
    else if (is_admin())
        snprintf(summary, sizeof summary, "Its link \"%s\" is %s's: install as %s, or make it a real folder.", level,
                 owner, owner);
    else
        snprintf(summary, sizeof summary, "Its link \"%s\" is %s's: ask %s to install, or make it a real folder.",
                 level, owner, owner);
    return summary;
}

// Whether relative, below arduino_dir, is a link itself; level is relative without its closing
// "/", path the whole of it: without that "/" the status is the link's own.
static bool is_link_at(const char *arduino_dir, const char *relative, std::string &level, char path[PATH_SIZE])
{
    level = relative;
    while (!level.empty() && level.back() == '/')
        level.pop_back();
    struct stat status;
    return join_path(path, arduino_dir, level.c_str(), "") == 0 && file_status(path, &status) == 0 &&
           link_status(status);
}

int refuse_link_at(const char *arduino_dir, const char *relative)
{
    std::string level;
    char path[PATH_SIZE];
    if (!is_link_at(arduino_dir, relative, level, path))
        return 0;
    say_link_at(level.c_str());
    return -1;
}

int refuse_unfollowed_link(const char *arduino_dir, const char *relative)
{
    std::string level;
    char path[PATH_SIZE];
    if (!is_link_at(arduino_dir, relative, level, path) || reachable_directory(path))
        return 0;
    const char *refused = refused_level_below();
    if (refused == NULL || level != refused || describe_link_refusal() != 0)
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
