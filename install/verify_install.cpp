// Comparing what an install placed in an Arduino folder with the payload.
#include <string.h>
#include <zip.h>

#include "install/install.h"
#include "payload/payload.h"
#include "platform/archive_open.h"
#include "recognize/recognize.h"

// The jar whose members verify reads, opened at the first of them and kept open for the rest.
struct open_jar {
    std::string path;
    zip_t *archive = NULL;
    bool tried = false;
    ~open_jar()
    {
        if (archive != NULL)
            zip_discard(archive);
    }
};

// The member's bytes, or false when the jar at path or the member cannot be read.
static bool read_member(open_jar &jar, const std::string &path, const char *member, std::string &bytes)
{
    if (!jar.tried || jar.path != path) {
        if (jar.archive != NULL)
            zip_discard(jar.archive);
        int error;
        jar.archive = open_archive(path.c_str(), ZIP_RDONLY, &error);
        jar.path = path;
        jar.tried = true;
    }
    if (jar.archive == NULL)
        return false;
    zip_stat_t status;
    zip_file_t *file = zip_stat(jar.archive, member, 0, &status) == 0 ? zip_fopen(jar.archive, member, 0) : NULL;
    if (file == NULL)
        return false;
    bytes.resize((size_t)status.size);
    bool read = zip_fread(file, &bytes[0], status.size) == (zip_int64_t)status.size;
    zip_fclose(file);
    return read;
}

// Whether bytes are the payload entry's, by size and cksum. Equal bytes need no sums.
static bool holds_entry(const std::string &bytes, int index)
{
    if (bytes.size() != payload_size[index])
        return false;
    if (memcmp(bytes.data(), payload_data[index], bytes.size()) == 0)
        return true;
    return record_form(bytes.data(), bytes.size()) == record_form(payload_data[index], payload_size[index]);
}

// Whether the board list ends with the add-on's list at payload index, and no other line of the
// add-on's stands before it.
static bool board_list_holds(const std::string &list, int index)
{
    size_t size = payload_size[index];
    if (list.size() < size || memcmp(list.data() + list.size() - size, payload_data[index], size) != 0)
        return false;
    const unsigned char *text = (const unsigned char *)list.data();
    for (size_t at = 0, end = list.size() - size; at < end;) {
        size_t length = board_line_length(text + at, end - at);
        if (addon_board_line(text + at, length))
            return false;
        at += length;
    }
    return true;
}

int verify_install(const char *arduino_dir, std::vector<std::string> &differences)
{
    open_jar jar;
    for (int i = 0; i < PAYLOAD_COUNT; i++) {
        entry_plan plan;
        if (plan_entry(i, &plan) != 0)
            return -1;
        std::string path = std::string(plan.subdir) + plan.relative, bytes;
        // A skipped entry has no file, and a class's path is the jar's and the member's.
        bool file = plan.action != PLAN_SKIP && plan.action != PLAN_PATCH_JAR;
        bool present = file && read_whole_file((arduino_dir + path).c_str(), bytes) == 0;
        switch (plan.action) {
        case PLAN_WRITE:
            if (!present)
                differences.push_back("missing: " + path);
            else if (!holds_entry(bytes, i))
                differences.push_back("different: " + path);
            break;
        case PLAN_MERGE_BOARD_LIST:
            if (!present)
                differences.push_back("missing: " + path);
            else if (!board_list_holds(bytes, i))
                differences.push_back("without the add-on's boards: " + path);
            break;
        case PLAN_PATCH_JAR:
            path = std::string(plan.subdir) + "!" + plan.relative;
            if (!read_member(jar, arduino_dir + std::string(plan.subdir), plan.relative, bytes))
                differences.push_back("missing: " + path);
            else if (!holds_entry(bytes, i))
                differences.push_back("different: " + path);
            break;
        case PLAN_DELETE:
            if (present)
                differences.push_back("not deleted: " + path);
            break;
        }
    }
    return 0;
}
