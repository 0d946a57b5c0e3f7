// On Windows the window's paths are UTF-8 and the engine's are in the ANSI code page. Where
// the manifest's UTF-8 code page is honoured (Windows 10 1903 and later) the two are one.
#include <windows.h>
#include <string.h>
#include <vector>

#include "platform/path_encoding.h"

static std::vector<wchar_t> wide_text(UINT code_page, const char *text)
{
    int length = MultiByteToWideChar(code_page, 0, text, -1, NULL, 0);
    std::vector<wchar_t> wide(length > 0 ? length : 1, L'\0');
    if (length > 0)
        MultiByteToWideChar(code_page, 0, text, -1, wide.data(), length);
    return wide;
}

// Writes the ANSI form of wide, or returns -1 when a character of it has none. No best fit:
// it would spell "ł" as "l", which may name another folder.
static int ansi_form(const wchar_t *wide, char *buffer, int size)
{
    bool utf8 = GetACP() == CP_UTF8;
    BOOL lossy = FALSE;
    int written = WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, wide, -1, buffer, size, NULL,
                                      utf8 ? NULL : &lossy);
    return written > 0 && !lossy ? 0 : -1;
}

static void replace_separators(wchar_t *wide, wchar_t from, wchar_t to)
{
    for (; *wide != L'\0'; wide++)
        if (*wide == from)
            *wide = to;
}

int path_for_engine(const char *path, char *buffer, int size)
{
    if (size <= 0)
        return -1;
    std::vector<wchar_t> wide = wide_text(CP_UTF8, path);
    if (ansi_form(wide.data(), buffer, size) == 0)
        return 0;
    // The separators are swapped in wide form: in a double-byte code page the second byte of
    // a character may be a backslash.
    replace_separators(wide.data(), L'/', L'\\');
    DWORD length = GetShortPathNameW(wide.data(), NULL, 0);
    if (length == 0)
        return -1;
    std::vector<wchar_t> short_path(length + 1, L'\0');
    DWORD written = GetShortPathNameW(wide.data(), short_path.data(), length + 1);
    if (written == 0 || written > length)
        return -1;
    replace_separators(short_path.data(), L'\\', L'/');
    return ansi_form(short_path.data(), buffer, size);
}

std::string utf8_of_engine_text(const char *text)
{
    std::vector<wchar_t> wide = wide_text(CP_ACP, text);
    int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), -1, NULL, 0, NULL, NULL);
    std::vector<char> utf8(length > 0 ? length : 1, '\0');
    if (length > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), -1, utf8.data(), length, NULL, NULL);
    return utf8.data();
}
