// Our layer's Windows version: the one written in the store, so that tests can choose it.
#include <stdlib.h>

#include <string>

#include "platform/setup_layer_posix.h"
#include "platform/windows_version.h"

/*
 * "windows-version.txt" in the store: one line, the major and minor version joined by "." (for
 * example "10.0"), then, for a 32-bit program on 64-bit Windows, a space and "wow64"; a line
 * ending ("\n" or "\r\n") may follow. Without the file the system is Windows 7 (6.1), 32-bit;
 * a file of another form, or one that cannot be read, tells nothing: 0.0.
 */
static bool parse_version(std::string text, windows_version &version)
{
    if (text.size() >= 1 && text.back() == '\n')
        text.pop_back();
    if (text.size() >= 1 && text.back() == '\r')
        text.pop_back();
    const std::string wow64_word = " wow64";
    if (text.size() > wow64_word.size() && text.compare(text.size() - wow64_word.size(), wow64_word.size(), wow64_word) == 0) {
        version.wow64 = true;
        text.erase(text.size() - wow64_word.size());
    }
    size_t dot = text.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == text.size() || dot > 4 || text.size() - dot - 1 > 4 ||
        text.find_first_not_of("0123456789.") != std::string::npos || text.find('.', dot + 1) != std::string::npos)
        return false;
    version.major = (unsigned)strtoul(text.substr(0, dot).c_str(), NULL, 10);
    version.minor = (unsigned)strtoul(text.substr(dot + 1).c_str(), NULL, 10);
    return true;
}

windows_version running_windows_version()
{
    windows_version unknown = {0, 0, false}, windows_7 = {6, 1, false};
    std::string store = setup_store_dir();
    if (store.empty())
        return windows_7;
    std::string bytes;
    DWORD code = read_whole_file(store + "windows-version.txt", bytes);
    if (code == ERROR_FILE_NOT_FOUND)
        return windows_7;
    windows_version version = unknown;
    if (code != 0 || !parse_version(bytes, version))
        return unknown;
    return version;
}
