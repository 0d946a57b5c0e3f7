// Time of recognising a folder against the floor: reading and checksumming the two class files.
// Usage: vantorix_recognition_bench <folder ending in "/"> [rounds]
#include <algorithm>
#include <string>
#include <chrono>
#include <stdio.h>
#include <stdlib.h>
#include <vector>
#include <zip.h>

#include "platform/time_zone.h"
#include "recognize/recognize.h"

static const char *const members[] = {"processing/app/Base.class", "processing/app/Editor.class"};

// The least any recognition must do: open the jar once, read both members whole, checksum them.
static int read_and_checksum(const char *jar, uint32_t sums[2])
{
    static unsigned char buffer[1 << 20];
    zip_t *archive = zip_open(jar, ZIP_RDONLY, NULL);
    if (archive == NULL)
        return -1;
    for (int m = 0; m < 2; m++) {
        zip_file_t *file = zip_fopen(archive, members[m], 0);
        if (file == NULL) {
            zip_discard(archive);
            return -1;
        }
        zip_int64_t count = zip_fread(file, buffer, sizeof buffer);
        zip_fclose(file);
        if (count < 0) {
            zip_discard(archive);
            return -1;
        }
        sums[m] = cksum_final(cksum_add(0, buffer, (size_t)count), (uint32_t)count);
    }
    zip_discard(archive);
    return 0;
}

static double median(std::vector<double> &times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

template <typename F> static double median_ms(int rounds, F work)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; i++) {
        auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return median(times);
}

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: vantorix_recognition_bench <folder ending in \"/\"> [rounds]\n");
        return 2;
    }
    // As the programs do at their start.
    settle_time_zone();
    const char *folder = argv[1];
    int rounds = argc == 3 ? atoi(argv[2]) : 500;
    if (rounds < 1)
        rounds = 1;
    if (!detect_version(folder)) {
        fprintf(stderr, "%s is not a supported Arduino folder\n", folder);
        return 1;
    }
    const char *jar_key = location_value("ARDUINO_JAR_FILE");
    std::string jar = std::string(folder) + (jar_key ? jar_key : "lib/pde.jar");
    uint32_t sums[2];
    if (read_and_checksum(jar.c_str(), sums) != 0) {
        fprintf(stderr, "cannot read the class files of %s\n", jar.c_str());
        return 1;
    }

    int recognised = 1;
    double recognition = median_ms(rounds, [&] { recognised &= detect_version(folder); });
    double floor = median_ms(rounds, [&] { read_and_checksum(jar.c_str(), sums); });
    if (!recognised) {
        fprintf(stderr, "recognition failed during the rounds\n");
        return 1;
    }
    printf("recognition of %s as %s: %.3f ms a call (median of %d)\n", folder, version_prefix, recognition, rounds);
    printf("floor, one read of %s and %s with their cksums: %.3f ms (median of %d)\n", members[0], members[1], floor,
           rounds);
    printf("ratio %.2f\n", recognition / floor);
    return 0;
}
