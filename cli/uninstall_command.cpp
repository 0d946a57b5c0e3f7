// "uninstall <folder>": the folder back as it was before the add-on's first install.
#include <errno.h>
#include <stdio.h>

#include "cli/cli.h"
#include "install/install.h"
#include "payload/payload.h"
#include "platform/uninstall_entry.h"

const char kept_changed_line[] = "kept, changed since the install: %s\n";
const char folder_restored_text[] = "The Arduino folder is as it was before the add-on.";
static const char gone_folder_text[] = "The folder is gone: its entry in the system's list of programs is removed.";

static void add_lines(std::string &text, const char *format, const std::vector<std::string> &paths)
{
    char line[PATH_SIZE + 200];
    for (const std::string &path : paths) {
        snprintf(line, sizeof line, format, path.c_str());
        text += line;
    }
}

std::string uninstall_outcome_lines(const uninstall_outcome &outcome)
{
    std::string text;
    add_lines(text, kept_changed_line, outcome.changed);
    add_lines(text, "kept, made after the install: %s\n", outcome.made);
    add_lines(text, "not removed: %s\n", outcome.left);
    add_lines(text, "not restored: %s\n", outcome.unrestored);
    return text;
}

std::string uninstall_result_text(const uninstall_outcome &outcome)
{
    size_t kept = outcome.changed.size() + outcome.made.size();
    if (kept == 0)
        return folder_restored_text;
    char text[200];
    snprintf(text, sizeof text, "The add-on is removed; the %d %s kept because you changed or made %s.", (int)kept,
             kept == 1 ? "file named above is" : "files named above are", kept == 1 ? "it" : "them");
    return text;
}

int confined_uninstall(const char *folder, uninstall_outcome &outcome)
{
    if (confine_run(folder) != 0) {
        uninstall_failure = error_cause == ENOENT ? UNINSTALL_NO_RECORD : UNINSTALL_REFUSED_FILE;
        return -1;
    }
    int undone = uninstall_addon(folder, outcome);
    end_run_confinement();
    return undone;
}

int confined_unregister(const char *folder)
{
    if (!has_uninstall_list())
        return 0;
    if (confine_run(folder) != 0) {
        // A folder the user deleted leaves only its entry, which Uninstall could never get past.
        if (error_cause != ENOENT || unregister_outside_folder(folder) != 0)
            return -1;
        printf("%s\n", gone_folder_text);
        return fflush(stdout) == 0 ? 0 : -1;
    }
    int unregistered = unregister_uninstall_entry(folder);
    end_run_confinement();
    return unregistered;
}

int uninstall_and_report(const char *folder)
{
    uninstall_outcome outcome;
    int undone = confined_uninstall(folder, outcome);
    fputs(uninstall_outcome_lines(outcome).c_str(), stdout);
    fflush(stdout);
    if (undone != 0) {
        print_failure();
        return -1;
    }
    printf("%s\n", uninstall_result_text(outcome).c_str());
    return fflush(stdout) == 0 ? 0 : -1;
}

int uninstall_command(int argc, char **argv)
{
    if (argc != 1 || skip_prefix(argv[0], "--") != NULL)
        return usage();
    char folder[PATH_SIZE];
    if (folder_argument(argv[0], folder) != 0)
        return 1;
    // Files left unrestored end the record too, and with no record (an uninstall killed at its
    // end) nothing is left to undo: the entry that would run it goes with it.
    int reported = uninstall_and_report(folder);
    int status = reported == 0 ? 0 : 1;
    bool ended = reported == 0 || uninstall_failure == UNINSTALL_NOT_RESTORED || uninstall_failure == UNINSTALL_NO_RECORD;
    if (ended && confined_unregister(folder) != 0) {
        print_failure();
        status = 1;
    }
    return status;
}
