// The record that install runs keep in the add-on's own folder of the Arduino folder. One line
// per item, "<kind> <value>", after a first line that names the format:
//     vantorix record 1
//     tag .Ab3x          the temporary-file tag of a run that may have left temporary files
// A line of another kind is kept as it is.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "install/install.h"

const char record_folder[] = "vantorix-record/";
static const char record_name[] = "record.txt";
static const char record_heading[] = "vantorix record 1\n";

int record_path(char path[PATH_SIZE], const char *arduino_dir, const char *name)
{
    return join_file_path(path, arduino_dir, record_folder, name);
}

int read_record(const char *arduino_dir, std::string &text)
{
    text.clear();
    char path[PATH_SIZE];
    if (record_path(path, arduino_dir, record_name) != 0)
        return -1;
    struct stat status;
    if (stat(path, &status) != 0 && errno == ENOENT)
        return 0;
    FILE *file = S_ISREG(status.st_mode) ? fopen(path, "rb") : NULL;
    if (file == NULL) {
        set_system_error(errno, "Unable to read \"%s%s\".", record_folder, record_name);
        return -1;
    }
    char buffer[4096];
    size_t count;
    while ((count = fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, count);
    bool failed = ferror(file) != 0;
    fclose(file);
    if (failed || text.compare(0, sizeof record_heading - 1, record_heading) != 0) {
        set_error("Unable to read \"%s%s\".", record_folder, record_name);
        return -1;
    }
    text.erase(0, sizeof record_heading - 1);
    return 0;
}

int write_record(const char *arduino_dir, const std::string &text)
{
    char path[PATH_SIZE];
    if (record_path(path, arduino_dir, record_name) != 0)
        return -1;
    std::string whole = record_heading + text;
    int failed = replace_file_contents(path, whole.data(), whole.size());
    return failed == 0 ? 0 : report_replace_failure(failed, errno, payload_file_messages, record_folder, record_name);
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
