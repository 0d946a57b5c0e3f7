// Undoing what an install did to a file it replaced while the record was lost, where the copy it
// kept may be the add-on's own: the add-on's classes out of the jar, its lines out of the board
// list, and a copy put back only when it is not the add-on's.
#include <errno.h>
#include <map>
#include <set>
#include <string.h>
#include <zip.h>

#include "install/install.h"
#include "install/install_record.h"
#include "install/placement.h"
#include "install/safe_write.h"
#include "payload/payload.h"
#include "platform/file_system.h"

// The directory part of a jar member's name, "processing/app/" of "processing/app/Base.class".
static std::string package_of(const std::string &member)
{
    return member.substr(0, member.rfind('/') + 1);
}

// Takes out of the jar each of the add-on's classes in a package where the jar holds nothing but
// the add-on's classes: there the release had none of that name. A class of the add-on's bytes
// in a package of the release's may have replaced the release's own: then left is set. Returns 0,
// or -1 with a message; the jar is then as it was.
static int take_classes_out(const char *arduino_dir, const std::string &jar, const std::vector<placement> &plan,
                            bool &left)
{
    std::map<std::string, int> classes;
    for (const placement &place : plan)
        if (place.action == PLACE_PATCH_JAR && place.path == jar)
            classes[place.member] = place.entry;
    int error;
    zip_t *archive = open_archive_for_change((arduino_dir + jar).c_str(), &error);
    if (archive == NULL) {
        set_error("Unable to open file \"%s\".", jar.c_str());
        return -1;
    }
    std::set<std::string> release_packages;
    std::vector<zip_uint64_t> addon_members;
    zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; i++) {
        const char *name = zip_get_name(archive, (zip_uint64_t)i, 0);
        if (name == NULL || name[0] == '\0' || name[strlen(name) - 1] == '/')
            continue;
        if (classes.count(name) == 0)
            release_packages.insert(package_of(name));
        else
            addon_members.push_back((zip_uint64_t)i);
    }
    bool changed = false;
    for (zip_uint64_t i : addon_members) {
        std::string name = zip_get_name(archive, i, 0);
        if (release_packages.count(package_of(name)) == 0) {
            changed = zip_delete(archive, i) == 0 || changed;
            continue;
        }
        // A class of the release's package that is not the add-on's now is not the add-on's doing.
        std::string bytes;
        left = left || !read_jar_member(archive, name.c_str(), bytes) || holds_entry(bytes, classes[name]);
    }
    if (!changed) {
        zip_discard(archive);
        return 0;
    }
    if (close_changed_archive(archive) != 0) {
        set_system_error(errno, "Unable to write \"%s\".", jar.c_str());
        return -1;
    }
    return 0;
}

// The lines of list that are not the add-on's ("zorbel...", "#zorbel...").
static std::string other_board_lines(const std::string &list)
{
    std::string kept;
    const unsigned char *text = (const unsigned char *)list.data();
    for (size_t at = 0; at < list.size();) {
        size_t length = board_line_length(text + at, list.size() - at);
        if (!addon_board_line(text + at, length))
            kept.append(list, at, length);
        at += length;
    }
    return kept;
}

// Takes the add-on's list at payload index out of the board list at path: the list at its end,
// and before it each run's lines of it that the merge keeps ("menu..." and empty lines). A board
// list left with nothing is removed; one with other lines was there before the add-on, and may
// have held lines of an earlier add-on that the merge dropped: then left is set. Returns 0, or -1
// with a message.
static int take_boards_out(const char *arduino_dir, const std::string &path, int index, bool &left)
{
    std::string list, target = arduino_dir + path;
    if (read_plain_file(target.c_str(), list) != 0)
        return errno == ENOENT ? 0 : report_unreadable(errno, path.c_str(), "");
    std::string ours((const char *)payload_data[index], payload_size[index]), kept_of_ours = other_board_lines(ours);
    std::string rest = other_board_lines(list);
    if (list.size() >= ours.size() && list.compare(list.size() - ours.size(), ours.size(), ours) == 0)
        rest = other_board_lines(list.substr(0, list.size() - ours.size()));
    while (!kept_of_ours.empty() && rest.size() >= kept_of_ours.size() &&
           rest.compare(rest.size() - kept_of_ours.size(), kept_of_ours.size(), kept_of_ours) == 0)
        rest.erase(rest.size() - kept_of_ours.size());
    left = !rest.empty();
    if (rest == list)
        return 0;
    if (rest.empty()) {
        if (remove_file(target.c_str()) == 0 || errno == ENOENT)
            return 0;
        set_system_error(errno, "Unable to delete \"%s\".", path.c_str());
        return -1;
    }
    int failed = replace_file_contents(target.c_str(), rest.data(), rest.size());
    return failed == 0 ? 0 : report_replace_failure(failed, errno, payload_file_messages, "", path.c_str());
}

// Whether the copy kept of the jar at path holds none of the add-on's classes: then it is the
// release's own, as an earlier record kept it before the record was lost.
static bool copy_is_release_jar(const char *arduino_dir, const std::string &path, const std::vector<placement> &plan)
{
    std::string copy = original_copy(path);
    int error;
    zip_t *archive = trust_record_entry(arduino_dir, copy.c_str()) == 0
                         ? open_jar_for_reading((arduino_dir + copy).c_str(), ZIP_CHECKCONS, &error)
                         : NULL;
    if (archive == NULL)
        return false;
    bool ours = false;
    for (size_t i = 0; i < plan.size() && !ours; i++) {
        std::string bytes;
        if (plan[i].action != PLACE_PATCH_JAR || plan[i].path != path ||
            zip_name_locate(archive, plan[i].member.c_str(), 0) < 0)
            continue;
        // A member that cannot be read may be the add-on's.
        ours = !read_jar_member(archive, plan[i].member.c_str(), bytes) || holds_entry(bytes, plan[i].entry);
    }
    zip_discard(archive);
    return !ours;
}

// Whether the copy kept of the board list at path has no line of the add-on's.
static bool copy_is_release_board_list(const char *arduino_dir, const std::string &path)
{
    std::string copy = original_copy(path), list;
    return trust_record_entry(arduino_dir, copy.c_str()) == 0 &&
           read_plain_file((arduino_dir + copy).c_str(), list) == 0 && other_board_lines(list) == list;
}

int undo_unknown_original(const char *arduino_dir, const std::string &path, const std::vector<placement> &plan, int &undone)
{
    undone = UNKNOWN_LEFT;
    for (const placement &place : plan) {
        if (place.path != path)
            continue;
        if (place.action == PLACE_PATCH_JAR && copy_is_release_jar(arduino_dir, path, plan)) {
            undone = UNKNOWN_RESTORE_COPY;
            return 0;
        }
        if (place.action == PLACE_MERGE_BOARD_LIST && copy_is_release_board_list(arduino_dir, path)) {
            undone = UNKNOWN_RESTORE_COPY;
            return 0;
        }
        if (place.action == PLACE_PATCH_JAR) {
            bool left = false;
            if (take_classes_out(arduino_dir, path, plan, left) != 0)
                return -1;
            undone = left ? UNKNOWN_LEFT : UNKNOWN_UNDONE;
            return 0;
        }
        if (place.action == PLACE_MERGE_BOARD_LIST) {
            bool left = false;
            if (take_boards_out(arduino_dir, path, place.entry, left) != 0)
                return -1;
            undone = left ? UNKNOWN_LEFT : UNKNOWN_UNDONE;
            return 0;
        }
        // What the install kept is what the folder held before it, unless it is the add-on's.
        std::string copy = original_copy(path), bytes;
        if (trust_record_entry(arduino_dir, copy.c_str()) == 0 &&
            read_plain_file((arduino_dir + copy).c_str(), bytes) == 0 && !holds_entry(bytes, place.entry))
            undone = UNKNOWN_RESTORE_COPY;
        return 0;
    }
    return 0;
}
