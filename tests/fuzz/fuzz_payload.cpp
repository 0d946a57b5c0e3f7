// The fuzz targets' payload and scratch files.
//
// The programs read their payload through const tables that the build generates. A fuzz target
// needs entries whose bytes change with every input, so its tables are defined here in writable
// memory under the same names; payload/payload.h is not included, as it declares them const.
// Nothing but fuzz_payload_set writes them.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/fuzz/fuzz_payload.h"

extern int PAYLOAD_COUNT;
extern const char *payload_name[FUZZ_PAYLOAD_ROOM];
extern uint32_t payload_size[FUZZ_PAYLOAD_ROOM];
extern const unsigned char *payload_data[FUZZ_PAYLOAD_ROOM];

int PAYLOAD_COUNT = 0;
const char *payload_name[FUZZ_PAYLOAD_ROOM];
uint32_t payload_size[FUZZ_PAYLOAD_ROOM];
const unsigned char *payload_data[FUZZ_PAYLOAD_ROOM];

void fuzz_payload_set(int index, const char *name, const unsigned char *bytes, size_t size)
{
    if (index < 0 || index >= FUZZ_PAYLOAD_ROOM || size > UINT32_MAX)
        abort();
    payload_name[index] = name;
    payload_data[index] = bytes;
    payload_size[index] = (uint32_t)size;
    if (PAYLOAD_COUNT <= index)
        PAYLOAD_COUNT = index + 1;
}

static std::string work_dir;

static void remove_work_dir()
{
    std::error_code ignored;
    std::filesystem::remove_all(work_dir, ignored);
}

std::string fuzz_work_dir()
{
    if (!work_dir.empty())
        return work_dir;
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp != NULL && tmp[0] != '\0' ? tmp : "/tmp") + "/vantorix-fuzz-XXXXXX";
    if (mkdtemp(&pattern[0]) == NULL) {
        perror(pattern.c_str());
        abort();
    }
    work_dir = pattern + "/";
    atexit(remove_work_dir);
    return work_dir;
}

void fuzz_make_dirs(const std::string &path)
{
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) {
        fprintf(stderr, "%s: %s\n", path.c_str(), error.message().c_str());
        abort();
    }
}

void fuzz_write_file(const std::string &path, const unsigned char *bytes, size_t size)
{
    FILE *file = fopen(path.c_str(), "wb");
    if (file == NULL || fwrite(bytes, 1, size, file) != size || fclose(file) != 0) {
        perror(path.c_str());
        abort();
    }
}

std::string fuzz_read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}
