// Time of recognising a folder against the floor: libzip's open of the jar with its consistency
// check and a read of the two class files the recognition file names.
// Usage: vantorix_recognition_bench <folder ending in "/"> [rounds [recognition|floor]]
// With a third argument only that work is done, rounds times, for timing the whole process.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include <zip.h>

#include "bench/median_ms.h"
#include "platform/time_zone.h"
#include "recognize/recognize.h"

static const char *const members[] = {"processing/app/Base.class", "processing/app/Editor.class"};

// The least any recognition must do: open the jar once with the check, read both members whole.
static int open_and_read(const char *jar)
{
    static unsigned char buffer[1 << 20];
    zip_t *archive = zip_open(jar, ZIP_CHECKCONS | ZIP_RDONLY, NULL);
    if (archive == NULL)
        return -1;
    for (int m = 0; m < 2; m++) {
        zip_file_t *file = zip_fopen(archive, members[m], 0);
        zip_int64_t count = file != NULL ? zip_fread(file, buffer, sizeof buffer) : -1;
        if (file != NULL)
            zip_fclose(file);
        if (count < 0) {
            zip_discard(archive);
            return -1;
        }
    }
    zip_discard(archive);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 4) {
        fprintf(stderr, "usage: vantorix_recognition_bench <folder ending in \"/\"> [rounds [recognition|floor]]\n");
        return 2;
    }
    // As the programs do at their start.
    settle_time_zone();
    const char *folder = argv[1];
    int rounds = argc >= 3 ? atoi(argv[2]) : 500;
    if (rounds < 1)
        rounds = 1;
    if (!detect_version(folder)) {
        fprintf(stderr, "%s is not a supported Arduino folder\n", folder);
        return 1;
    }
    const char *jar_key = location_value("ARDUINO_JAR_FILE");
    std::string jar = std::string(folder) + (jar_key ? jar_key : "lib/pde.jar");
    if (open_and_read(jar.c_str()) != 0) {
        fprintf(stderr, "cannot read the class files of %s\n", jar.c_str());
        return 1;
    }
    int recognised = 1;
    if (argc == 4) {
        bool floor = strcmp(argv[3], "floor") == 0;
        for (int i = 0; i < rounds; i++)
            recognised &= floor ? open_and_read(jar.c_str()) == 0 : detect_version(folder);
        return recognised ? 0 : 1;
    }
    double recognition = median_ms(rounds, [&] { recognised &= detect_version(folder); });
    double floor = median_ms(rounds, [&] { open_and_read(jar.c_str()); });
    if (!recognised) {
        fprintf(stderr, "recognition failed during the rounds\n");
        return 1;
    }
    printf("recognition of %s as %s: %.3f ms a call (median of %d)\n", folder, version_prefix, recognition, rounds);
    printf("floor, the jar opened with the consistency check and %s and %s read: %.3f ms (median of %d)\n",
           members[0], members[1], floor, rounds);
    printf("ratio %.2f\n", recognition / floor);
    return 0;
}
