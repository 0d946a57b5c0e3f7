// Fuzzes the board list merge: an old board list against the add-on's list, both from the input.
// The merged file is compared with a plain rewrite of the merge rule, and must be whole.
#include <dirent.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fuzzer/FuzzedDataProvider.h>
#include <string>

#include "install/install.h"
#include "install/placement.h"
#include "install/safe_write.h"
#include "recognize/recognize.h"
#include "tests/fuzz/fuzz_payload.h"

static const char locations[] = "BOARDS_SUBDIR \"hardware/zorbel/\"\n";

static bool is_addon_line(const std::string &line)
{
    return line.compare(0, 6, "zorbel") == 0 || line.compare(0, 7, "#zorbel") == 0;
}

// Lines end at CR LF, LF or a lone CR; the endings stay with their lines.
static std::string expected_merge(std::string old, const std::string &list)
{
    // An earlier merge's result: the list it ends with goes whole, its lines that name no board too.
    if (old.size() >= list.size() && old.compare(old.size() - list.size(), list.size(), list) == 0)
        old.resize(old.size() - list.size());
    std::string kept;
    for (size_t at = 0; at < old.size();) {
        size_t end = old.find_first_of("\r\n", at);
        end = end == std::string::npos ? old.size() : end + 1;
        if (end < old.size() && old[end - 1] == '\r' && old[end] == '\n')
            end++;
        std::string line = old.substr(at, end - at);
        if (!is_addon_line(line))
            kept += line;
        at = end;
    }
    if (!kept.empty() && kept.back() != '\n' && kept.back() != '\r')
        kept += '\n';
    return kept + list;
}

static int file_count(const std::string &dir)
{
    DIR *listing = opendir(dir.c_str());
    if (listing == NULL)
        abort();
    int count = 0;
    while (struct dirent *entry = readdir(listing))
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            count++;
    closedir(listing);
    return count;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string folder = fuzz_work_dir() + "arduino/";
    static const std::string boards_dir = folder + "hardware/zorbel/";
    static const std::string boards = boards_dir + "boards.txt";
    static bool ready = false;
    if (!ready) {
        fuzz_payload_set(0, "fz/WINDOWS/directory_criteria.txt", NULL, 0);
        fuzz_payload_set(1, "fz/WINDOWS/locations.txt", (const unsigned char *)locations, strlen(locations));
        fuzz_make_dirs(boards_dir);
        if (!detect_version(folder.c_str()))
            abort();
        ready = true;
    }

    FuzzedDataProvider input(data, size);
    bool old_exists = input.ConsumeBool();
    std::string old = input.ConsumeRandomLengthString();
    std::string list = input.ConsumeRemainingBytesAsString();
    unlink(boards.c_str());
    if (old_exists)
        fuzz_write_file(boards, (const unsigned char *)old.data(), old.size());
    fuzz_payload_set(2, "fz/boards.txt", (const unsigned char *)list.data(), list.size());

    if (merge_board_list(folder.c_str(), "hardware/zorbel/boards.txt", 2) != 0) {
        fprintf(stderr, "merge failed: %s\n", error_text);
        abort();
    }
    if (fuzz_read_file(boards) != (old_exists ? expected_merge(old, list) : list)) {
        fprintf(stderr, "merged board list differs from the rule\n");
        abort();
    }
    if (file_count(boards_dir) != 1) {
        fprintf(stderr, "a temporary file was left beside the board list\n");
        abort();
    }
    return 0;
}
