// Installing the add-on's board list into the release's, keeping every line of other boards.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "install/install.h"
#include "install/placement.h"
#include "install/safe_write.h"
#include "payload/payload.h"

// The length of the line at text, its ending included: CR LF, else LF, else CR, else none.
size_t board_line_length(const unsigned char *text, size_t size)
{
    for (size_t i = 0; i < size; i++) {
        if (text[i] == '\n')
            return i + 1;
        if (text[i] == '\r')
            return i + 1 < size && text[i + 1] == '\n' ? i + 2 : i + 1;
    }
    return size;
}

// The add-on's own lines, commented out or not; lines shorter than the key are never its.
bool addon_board_line(const unsigned char *line, size_t length)
{
    return (length >= 6 && memcmp(line, "zorbel", 6) == 0) || (length >= 7 && memcmp(line, "#zorbel", 7) == 0);
}

// Appends the lines of old that are not the add-on's; returns the new end of merged.
static unsigned char *keep_other_lines(unsigned char *merged, const unsigned char *old, size_t size)
{
    for (size_t at = 0; at < size;) {
        size_t length = board_line_length(old + at, size - at);
        if (!addon_board_line(old + at, length)) {
            memcpy(merged, old + at, length);
            merged += length;
        }
        at += length;
    }
    return merged;
}

// Reads the whole board list into old (size bytes). Returns 0, or -1 with a message.
static int read_board_list(const char *path, const char *subdir, unsigned char *old, size_t size)
{
    FILE *file = fopen(path, "rb");
    if (file == NULL) {
        return report_unreadable(0, subdir, "boards.txt");
    }
    size_t count = fread(old, 1, size, file);
    fclose(file);
    if (count != size) {
        set_error("Error while reading \"%sboards.txt\".", subdir);
        return -1;
    }
    return 0;
}

// The board list's messages name it by its folder and then "boards.txt".
static const replace_messages board_list_messages = {
    "Unable to write \"%s%s\".", "Error while writing \"%s%s\".", "Error after writing \"%s%s\".",
    "Error closing file \"%s%s\"."};

static int write_board_list(const char *path, const char *subdir, const unsigned char *merged, size_t size)
{
    int failed = replace_file_contents(path, merged, size);
    return failed == 0 ? 0 : report_replace_failure(failed, errno, board_list_messages, subdir, "boards.txt");
}

// Writes into merged the board list that the add-on's list at index makes of old; returns its
// size. merged has room for old_size + 1 + the entry's size.
static size_t merge_into(unsigned char *merged, const unsigned char *old, size_t old_size, int index)
{
    unsigned char *end = keep_other_lines(merged, old, old_size);
    // A last kept line without its ending would run into the add-on's first line.
    if (end > merged && end[-1] != '\n' && end[-1] != '\r')
        *end++ = '\n';
    memcpy(end, payload_data[index], payload_size[index]);
    return (size_t)(end - merged) + payload_size[index];
}

std::string merged_board_list(const std::string &old, int index)
{
    std::string merged(old.size() + 1 + payload_size[index], '\0');
    merged.resize(merge_into((unsigned char *)&merged[0], (const unsigned char *)old.data(), old.size(), index));
    return merged;
}

int merge_board_list(const char *arduino_dir, int index)
{
    const char *subdir = required_location("BOARDS_SUBDIR");
    if (subdir == NULL)
        return -1;
    char path[PATH_SIZE];
    if (join_file_path(path, arduino_dir, subdir, "boards.txt") != 0)
        return -1;
    struct stat status;
    if (stat(path, &status) != 0)
        return write_entry(arduino_dir, subdir, "boards.txt", index);
    // Only a regular file's size is the length of its text; opening a FIFO would wait for a
    // writer for good.
    if (!S_ISREG(status.st_mode)) {
        return report_unreadable(0, subdir, "boards.txt");
    }

    size_t old_size = (size_t)status.st_size, entry_size = payload_size[index];
    // malloc(0) may answer null; an empty board list is no failure.
    unsigned char *old = (unsigned char *)malloc(old_size + 1);
    if (old == NULL) {
        set_error("Unable to allocate memory, %d bytes", (int)old_size);
        return -1;
    }
    // Room for one line ending between the kept text and the add-on's list.
    unsigned char *merged = (unsigned char *)malloc(old_size + 1 + entry_size);
    if (merged == NULL) {
        set_error("Unable to allocate memory, %d bytes", (int)(old_size + entry_size));
        free(old);
        return -1;
    }
    int result = read_board_list(path, subdir, old, old_size);
    if (result == 0)
        result = write_board_list(path, subdir, merged, merge_into(merged, old, old_size, index));
    free(merged);
    free(old);
    return result;
}
