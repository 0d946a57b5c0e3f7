// Fuzzes our layer's INF reader with the input as an INF file: the driver's [Version] text, and
// every line of the sections the driver and the store read, through the calls the driver makes.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/setup_api.h"
#include "tests/fuzz/fuzz_payload.h"

static const char *const sections[] = {"Version", "DeviceList", "Strings", "Manufacturer"};

static void fail(const char *what, const char *section)
{
    fprintf(stderr, "[%s]: %s\n", section, what);
    abort();
}

// Each line's text fits exactly the size asked for, and a byte less changes nothing.
static void read_section(HINF inf, const char *section)
{
    INFCONTEXT line;
    if (!SetupFindFirstLineA(inf, section, NULL, &line))
        return;
    do {
        DWORD needed = 0;
        if (!SetupGetLineTextA(&line, inf, section, NULL, NULL, 0, &needed) || needed == 0)
            fail("no size for a line", section);
        std::vector<char> text(needed + 1, '\x7f');
        DWORD given = 0;
        if (!SetupGetLineTextA(&line, inf, section, NULL, text.data(), needed, &given) || given != needed ||
            strlen(text.data()) + 1 != needed || text[needed] != '\x7f')
            fail("a line's text does not fit the size asked for", section);
        std::vector<char> short_text(needed, '\x7f');
        if (SetupGetLineTextA(&line, inf, section, NULL, short_text.data(), needed - 1, NULL) ||
            GetLastError() != ERROR_INSUFFICIENT_BUFFER || short_text[0] != '\x7f')
            fail("a line's text was cut or written to a short buffer", section);
    } while (SetupFindNextLine(&line, &line));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = fuzz_work_dir() + "fuzz.inf";
    fuzz_write_file(path, data, size);

    char version[8192];
    int length = inf_version_text(path.c_str(), version, sizeof version);
    if (length < 0 || length >= (int)sizeof version || (size_t)length != strlen(version))
        fail("version text of the wrong length", "Version");

    HINF inf = SetupOpenInfFileA(path.c_str(), NULL, INF_STYLE_WIN4, NULL);
    if (inf == INVALID_HANDLE_VALUE)
        return 0;
    for (const char *section : sections)
        read_section(inf, section);
    SetupCloseInfFile(inf);
    return 0;
}
