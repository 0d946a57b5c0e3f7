// Before a run's first entry: the record of what it will create, and a copy of what it will
// replace or delete, so that an uninstall can put the folder back.
#include <errno.h>
#include <map>
#include <set>
#include <vector>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "install/install.h"
#include "payload/payload.h"
#include "recognize/recognize.h"

const char originals_folder[] = "originals/";

// Paths already in the record, the forms of the files the runs created ("<size> <cksum>" by
// path), and the lines this run adds.
struct record_changes_state {
    const char *arduino_dir;
    std::set<std::string> recorded;
    std::map<std::string, std::set<std::string>> forms;
    std::string lines;
    std::vector<std::string> copies;
};

static std::string form_of(const std::string &bytes)
{
    return record_form(bytes.data(), bytes.size());
}

// A board list an earlier run created and a user left as it was is merged anew: what the merge
// makes of it is one more of its forms.
static void note_merged_form(record_changes_state &state, const std::string &path, int index)
{
    std::string now;
    if (read_whole_file((state.arduino_dir + path).c_str(), now) != 0 || state.forms[path].count(form_of(now)) == 0)
        return;
    std::string form = form_of(merged_board_list(now, index));
    if (state.forms[path].insert(form).second)
        state.lines += "file " + form + " " + path + "\n";
}

// Copies the file at path (relative) into the originals folder. Returns 0, or -1 with a message.
static int keep_original(const char *arduino_dir, const std::string &path)
{
    char from[PATH_SIZE], copy[PATH_SIZE];
    std::string below = std::string(record_folder) + originals_folder;
    if (join_path(from, arduino_dir, path.c_str(), "") != 0 ||
        join_file_path(copy, arduino_dir, below.c_str(), path.c_str()) != 0)
        return -1;
    std::string bytes;
    if (read_whole_file(from, bytes) != 0) {
        set_system_error(errno, "Unable to read \"%s\".", path.c_str());
        return -1;
    }
    std::string directory(copy, strrchr(copy, '/') + 1);
    if (ensure_dir_within(directory.c_str(), arduino_dir) != 0)
        return -1;
    int failed = replace_file_contents(copy, bytes.data(), bytes.size());
    return failed == 0 ? 0 : report_replace_failure(failed, errno, payload_file_messages, below.c_str(), path.c_str());
}

// Notes the directories of path (relative) that do not exist yet, top down.
static void note_new_directories(record_changes_state &state, const std::string &path)
{
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        std::string level = path.substr(0, slash + 1);
        if (state.recorded.count(level) != 0 || dir_exists((state.arduino_dir + level).c_str()))
            continue;
        state.recorded.insert(level);
        state.lines += "directory " + level + "\n";
    }
}

// Records the file at path (relative) that the run writes as form ("<size> <cksum>"), or
// replaces or deletes when it exists; a file the run only replaces or deletes has no form.
static void note_file(record_changes_state &state, const std::string &path, const std::string &form)
{
    if (state.recorded.count(path) != 0)
        return;
    state.recorded.insert(path);
    struct stat status;
    if (stat((state.arduino_dir + path).c_str(), &status) == 0) {
        state.copies.push_back(path);
        char mode[16];
        snprintf(mode, sizeof mode, "%o", (unsigned)(status.st_mode & 07777));
        state.lines += std::string("original ") + mode + " " + path + "\n";
        return;
    }
    if (form.empty())
        return;
    note_new_directories(state, path);
    state.forms[path].insert(form);
    state.lines += "file " + form + " " + path + "\n";
}

int record_changes(const char *arduino_dir)
{
    std::string record;
    if (read_record(arduino_dir, record) != 0)
        return -1;
    // Copies a killed run began are made again.
    record = without_record_kind(record, "copying");
    record_changes_state state;
    state.arduino_dir = arduino_dir;
    for (const std::string &value : record_values(record, "file")) {
        state.recorded.insert(record_path_of(value, 2));
        state.forms[record_path_of(value, 2)].insert(record_fields(value, 2));
    }
    for (const std::string &value : record_values(record, "original"))
        state.recorded.insert(record_path_of(value, 1));
    for (const std::string &level : record_values(record, "directory"))
        state.recorded.insert(level);

    for (int i = 0; i < PAYLOAD_COUNT; i++) {
        entry_plan plan;
        // An entry that cannot be placed fails the run there, with its own message.
        if (plan_entry(i, &plan) != 0 || plan.action == PLAN_SKIP)
            continue;
        std::string path = std::string(plan.subdir) + plan.relative;
        if (plan.action == PLAN_MERGE_BOARD_LIST && state.forms.count(path) != 0)
            note_merged_form(state, path, i);
        if (plan.action == PLAN_WRITE || plan.action == PLAN_MERGE_BOARD_LIST)
            note_file(state, path, record_form(payload_data[i], payload_size[i]));
        else if (plan.action == PLAN_PATCH_JAR)
            note_file(state, plan.subdir, "");
        else if (plan.action == PLAN_DELETE)
            note_file(state, path, "");
    }
    if (state.lines.empty())
        return 0;
    // The copies are named first: a run killed while it makes them leaves none that an uninstall
    // would not know of.
    if (!state.copies.empty()) {
        std::string copying;
        for (const std::string &path : state.copies)
            copying += "copying " + path + "\n";
        if (write_record(arduino_dir, record + copying) != 0)
            return -1;
    }
    for (const std::string &path : state.copies)
        if (keep_original(arduino_dir, path) != 0)
            return -1;
    return write_record(arduino_dir, record + state.lines);
}
