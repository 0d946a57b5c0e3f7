// The folder an install takes when it names none: the one supported Arduino folder in the places
// where the Arduino software is usually installed, as the folder page looks for it.
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "install/install.h"
#include "platform/arduino_locations.h"
#include "platform/path_encoding.h"
#include "recognize/recognize.h"

int found_arduino_folder(char folder[PATH_SIZE])
{
    // A folder whose install would be refused is named with the reason, never taken.
    std::vector<std::string> found, refused;
    for (const std::string &place : arduino_locations()) {
        char engine[PATH_SIZE];
        if (path_for_engine(place.c_str(), engine, sizeof engine) != 0 || !detect_version(engine))
            continue;
        if (check_install_allowed(engine) == 0)
            found.push_back(engine);
        else
            refused.push_back(std::string(engine) + ": " + error_text);
    }
    if (found.size() == 1) {
        memcpy(folder, found[0].c_str(), found[0].size() + 1);
        return 0;
    }
    if (found.empty() && !refused.empty())
        fprintf(stderr, "no supported Arduino folder where the Arduino software is usually installed can take the "
                        "add-on now: name the folder, vantorix_cli install <folder>\n");
    else if (found.empty())
        fprintf(stderr, "no supported Arduino folder where the Arduino software is usually installed: name the "
                        "folder, vantorix_cli install <folder>\n");
    else
        fprintf(stderr, "%d supported Arduino folders where the Arduino software is usually installed: name the "
                        "one to install into, vantorix_cli install <folder>\n",
                (int)found.size());
    for (const std::string &place : found)
        fprintf(stderr, "%s\n", place.c_str());
    for (const std::string &place : refused)
        fprintf(stderr, "%s\n", place.c_str());
    return -1;
}
