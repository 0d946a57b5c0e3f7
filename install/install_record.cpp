// The record that install runs keep in the add-on's own folder of the Arduino folder. One line
// per item, "<kind> <value>", after a first line that names the format:
//     vantorix record 1
//     tag .Ab3x          the temporary-file tag of a run that may have left temporary files
// A line of another kind is kept as it is.
#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "install/install.h"

const char record_folder[] = "vantorix-record/";
const char record_file_name[] = "record.txt";
const char record_lock_name[] = "lock";
static const char record_heading[] = "vantorix record 1\n";

int record_path(char path[PATH_SIZE], const char *arduino_dir, const char *name)
{
    return join_file_path(path, arduino_dir, record_folder, name);
}

// A path below the Arduino folder, in the form the add-on's own paths have: printable ASCII, "/"
// separators, no empty, "." or ".." level, nothing a system reads as a root, a drive or a
// device. A directory's ends with "/", a file's does not.
static bool sound_path(const std::string &path, bool directory)
{
    if (path.empty() || path[0] == '/' || (path.back() == '/') != directory)
        return false;
    for (unsigned char c : path)
        if (c < 0x20 || c > 0x7e || c == '\\' || c == ':')
            return false;
    for (size_t at = 0; at < path.size();) {
        size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        std::string level = path.substr(at, end - at);
        if (level.empty() || level == "." || level == "..")
            return false;
        at = end + 1;
    }
    return true;
}

// True when text is digits of that base, at least one.
static bool number_of_base(const std::string &text, int base)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c >= '0' + base)
            return false;
    return true;
}

// Where the path of a value with count fields begins, or npos when it has fewer fields.
static size_t path_start(const std::string &value, size_t count)
{
    size_t at = 0;
    for (size_t i = 0; i < count; i++) {
        size_t space = value.find(' ', at);
        if (space == std::string::npos)
            return std::string::npos;
        at = space + 1;
    }
    return at;
}

std::string record_fields(const std::string &value, size_t count)
{
    size_t at = path_start(value, count);
    return at == std::string::npos || at == 0 ? std::string() : value.substr(0, at - 1);
}

std::string record_path_of(const std::string &value, size_t count)
{
    size_t at = path_start(value, count);
    return at == std::string::npos ? std::string() : value.substr(at);
}

// Whether the value's first count fields are numbers of that base.
static bool fields_are_numbers(const std::string &value, size_t count, int base)
{
    for (size_t i = 0; i < count; i++)
        if (!number_of_base(record_fields(record_path_of(value, i), 1), base))
            return false;
    return true;
}

// Whether each line of a kind that names a path or a tag has the form that the add-on writes.
static bool sound_line(const std::string &line)
{
    size_t space = line.find(' ');
    std::string kind = line.substr(0, space), value = space == std::string::npos ? "" : line.substr(space + 1);
    if (kind == "tag") {
        if (value.size() != TEMPORARY_TAG_SIZE - 1 || value[0] != '.')
            return false;
        for (size_t i = 1; i < value.size(); i++)
            if (!isalnum((unsigned char)value[i]))
                return false;
        return true;
    }
    if (kind == "directory")
        return sound_path(value, true);
    if (kind == "copying")
        return sound_path(value, false);
    if (kind == "file")
        return fields_are_numbers(value, 2, 10) && sound_path(record_path_of(value, 2), false);
    if (kind == "original" || kind == "restored")
        return fields_are_numbers(value, 1, 8) && sound_path(record_path_of(value, 1), false);
    // A line of another kind is kept as it is, and nothing acts on it.
    return true;
}

static bool record_lines_sound(const std::string &text)
{
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        if (!sound_line(text.substr(at, end - at)))
            return false;
        at = end + 1;
    }
    return true;
}

int read_record(const char *arduino_dir, std::string &text)
{
    text.clear();
    char path[PATH_SIZE];
    if (record_path(path, arduino_dir, record_file_name) != 0)
        return -1;
    if (read_whole_file(path, text) != 0) {
        if (errno == ENOENT)
            return 0;
        set_system_error(errno, "Unable to read \"%s%s\".", record_folder, record_file_name);
        return -1;
    }
    if (text.compare(0, sizeof record_heading - 1, record_heading) != 0) {
        set_error("Unable to read \"%s%s\".", record_folder, record_file_name);
        return -1;
    }
    text.erase(0, sizeof record_heading - 1);
    // Anyone who may write into the Arduino folder may write the record: a path in it that led
    // out of the folder would have an uninstall, run as an administrator, change files anywhere.
    if (!record_lines_sound(text)) {
        text.clear();
        set_error("Unable to read \"%s%s\".", record_folder, record_file_name);
        return -1;
    }
    return 0;
}

int write_record(const char *arduino_dir, const std::string &text)
{
    char path[PATH_SIZE];
    if (record_path(path, arduino_dir, record_file_name) != 0)
        return -1;
    std::string whole = record_heading + text;
    int failed = replace_file_contents(path, whole.data(), whole.size());
    return failed == 0 ? 0 : report_replace_failure(failed, errno, payload_file_messages, record_folder, record_file_name);
}

// Calls line for each line of text, without its line feed.
template <typename Line> static void each_line(const std::string &text, Line line)
{
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        line(text.substr(at, end - at));
        at = end + 1;
    }
}

// The value of a line of that kind, or null for a line of another kind.
static const char *value_of(const std::string &line, const char *kind)
{
    size_t length = strlen(kind);
    return line.size() > length && line.compare(0, length, kind) == 0 && line[length] == ' ' ? line.c_str() + length + 1
                                                                                              : NULL;
}

std::vector<std::string> record_values(const std::string &text, const char *kind)
{
    std::vector<std::string> values;
    each_line(text, [&](const std::string &line) {
        if (const char *value = value_of(line, kind))
            values.push_back(value);
    });
    return values;
}

std::string without_record_kind(const std::string &text, const char *kind)
{
    std::string kept;
    each_line(text, [&](const std::string &line) {
        if (value_of(line, kind) == NULL)
            kept += line + "\n";
    });
    return kept;
}
