// Fuzzes recognition against a folder whose editor jar comes from the input: opening it with
// the consistency check, finding, sizing and checksumming its members. An input is either the
// jar's bytes, or a jar made from the input's members and then damaged at the input's offsets:
// libzip is not instrumented, so raw bytes alone seldom get as far as a member's checksum.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zip.h>

#include <fuzzer/FuzzedDataProvider.h>
#include <string>

#include "recognize/recognize.h"
#include "tests/fuzz/fuzz_payload.h"

// The seed jars hold these members: "hello\n" and "class bytes\n", stored or deflated.
static const char criteria[] =
    "dir:lib\n"
    "file:lib/pde.jar\n"
    "zipcksum:lib/pde.jar 3015617425 6 1 1 hello.txt\n"
    "zipcksum:lib/pde.jar 2 2 1466206629 12 processing/app/Base.class\n";
static const char loose_criteria[] = "zipfile:lib/pde.jar\nzipcksum:lib/pde.jar 3015617425 6 3015617425 6 hello.txt\n";

static bool opens_consistent(const std::string &path)
{
    int error;
    zip_t *archive = zip_open(path.c_str(), ZIP_CHECKCONS | ZIP_RDONLY, &error);
    if (archive == NULL)
        return false;
    zip_discard(archive);
    return true;
}

static const char *const member_names[] = {"hello.txt", "processing/app/Base.class", "processing/app/Base.class/",
                                           "HELLO.TXT", "processing/app/"};
static const char *const member_texts[] = {"hello\n", "class bytes\n", "hello\n\n", ""};

// A jar of up to four members, each written stored or deflated, then damaged.
static void write_made_jar(const std::string &path, FuzzedDataProvider &input)
{
    int error;
    zip_t *archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == NULL)
        abort();
    std::string texts[4];
    int members = input.ConsumeIntegralInRange(0, 4);
    for (int m = 0; m < members; m++) {
        const char *name = input.PickValueInArray(member_names);
        texts[m] = input.ConsumeBool() ? input.PickValueInArray(member_texts) : input.ConsumeRandomLengthString(64);
        zip_source_t *source = zip_source_buffer(archive, texts[m].data(), texts[m].size(), 0);
        zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            continue;
        }
        zip_set_file_compression(archive, (zip_uint64_t)index, input.ConsumeBool() ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        fuzz_write_file(path, NULL, 0);
        return;
    }
    std::string bytes = fuzz_read_file(path);
    if (!bytes.empty()) {
        int damages = input.ConsumeIntegralInRange(0, 4);
        for (int d = 0; d < damages; d++)
            bytes[input.ConsumeIntegralInRange<size_t>(0, bytes.size() - 1)] = (char)input.ConsumeIntegral<uint8_t>();
        if (input.ConsumeBool())
            bytes.resize(input.ConsumeIntegralInRange<size_t>(0, bytes.size()));
    }
    fuzz_write_file(path, (const unsigned char *)bytes.data(), bytes.size());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string folder = fuzz_work_dir() + "arduino/";
    static const std::string jar = folder + "lib/pde.jar";
    static bool ready = false;
    if (!ready) {
        fuzz_payload_set(0, "fz/WINDOWS/directory_criteria.txt", (const unsigned char *)criteria, strlen(criteria));
        fuzz_payload_set(1, "fy/WINDOWS/directory_criteria.txt", (const unsigned char *)loose_criteria,
                         strlen(loose_criteria));
        fuzz_make_dirs(folder + "lib");
        ready = true;
    }
    if (size > 0 && data[0] == 'M') {
        FuzzedDataProvider input(data + 1, size - 1);
        write_made_jar(jar, input);
    } else {
        fuzz_write_file(jar, data, size);
    }
    if (detect_version(folder.c_str()) && !opens_consistent(jar)) {
        fprintf(stderr, "recognised %s by a jar that does not open\n", version_prefix);
        abort();
    }
    return 0;
}
