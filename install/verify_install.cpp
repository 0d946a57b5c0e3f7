// Comparing what an install placed in an Arduino folder with the payload.
#include <string.h>
#include <zip.h>

#include "install/install.h"
#include "payload/payload.h"
#include "platform/archive_open.h"
#include "recognize/recognize.h"

static std::string entry_bytes(int index)
{
    return std::string((const char *)payload_data[index], payload_size[index]);
}

// The member's bytes, or false when the jar or the member cannot be read.
static bool read_member(const std::string &jar, const char *member, std::string &bytes)
{
    int error;
    zip_t *archive = open_archive(jar.c_str(), ZIP_RDONLY, &error);
    if (archive == NULL)
        return false;
    zip_stat_t status;
    zip_file_t *file = zip_stat(archive, member, 0, &status) == 0 ? zip_fopen(archive, member, 0) : NULL;
    bool read = file != NULL;
    if (read) {
        bytes.resize((size_t)status.size);
        read = zip_fread(file, &bytes[0], status.size) == (zip_int64_t)status.size;
        zip_fclose(file);
    }
    zip_discard(archive);
    return read;
}

// Whether the board list ends with the add-on's list and no other line of the add-on's stands
// before it.
static bool board_list_holds(const std::string &list, const std::string &addon)
{
    if (list.size() < addon.size() || list.compare(list.size() - addon.size(), addon.size(), addon) != 0)
        return false;
    std::string before = list.substr(0, list.size() - addon.size());
    for (size_t at = 0; at < before.size();) {
        size_t end = before.find_first_of("\r\n", at);
        std::string line = before.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.compare(0, 6, "zorbel") == 0 || line.compare(0, 7, "#zorbel") == 0)
            return false;
        at = end == std::string::npos ? before.size() : end + 1;
    }
    return true;
}

int verify_install(const char *arduino_dir, std::vector<std::string> &differences)
{
    for (int i = 0; i < PAYLOAD_COUNT; i++) {
        entry_plan plan;
        if (plan_entry(i, &plan) != 0)
            return -1;
        std::string path = std::string(plan.subdir) + plan.relative, bytes;
        bool present = read_whole_file((arduino_dir + path).c_str(), bytes) == 0;
        switch (plan.action) {
        case PLAN_WRITE:
            if (!present)
                differences.push_back("missing: " + path);
            else if (bytes.size() != payload_size[i] || bytes_cksum(bytes) != bytes_cksum(entry_bytes(i)))
                differences.push_back("different: " + path);
            break;
        case PLAN_MERGE_BOARD_LIST:
            if (!present)
                differences.push_back("missing: " + path);
            else if (!board_list_holds(bytes, entry_bytes(i)))
                differences.push_back("without the add-on's boards: " + path);
            break;
        case PLAN_PATCH_JAR:
            path = std::string(plan.subdir) + "!" + plan.relative;
            if (!read_member(arduino_dir + std::string(plan.subdir), plan.relative, bytes))
                differences.push_back("missing: " + path);
            else if (bytes.size() != payload_size[i] || bytes_cksum(bytes) != bytes_cksum(entry_bytes(i)))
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
