// Makes an Arduino fixture folder for the shell tests of the command line.
// Usage: make_arduino_fixture <version> <folder> [a|b|wrong ...]: one word per jar class file.
#include <stdio.h>
#include <string.h>

#include "tests/support/arduino_fixture.h"

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: make_arduino_fixture <version> <folder> [a|b|wrong ...]\n");
        return 2;
    }
    std::vector<member_content> contents;
    for (int i = 3; i < argc; i++) {
        if (strcmp(argv[i], "a") == 0)
            contents.push_back(pair_a);
        else if (strcmp(argv[i], "b") == 0)
            contents.push_back(pair_b);
        else if (strcmp(argv[i], "wrong") == 0)
            contents.push_back(size_a_wrong_content);
        else {
            fprintf(stderr, "make_arduino_fixture: unknown class file make \"%s\"\n", argv[i]);
            return 2;
        }
    }
    std::string folder = argv[2];
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    if (make_arduino_folder(folder, argv[1], -1, contents) != 0) {
        fprintf(stderr, "make_arduino_fixture: cannot make a %s folder in \"%s\"\n", argv[1], argv[2]);
        return 1;
    }
    return 0;
}
