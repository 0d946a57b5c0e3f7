// hold_file <path>: keeps the file open, as a running Arduino software or a virus scanner does,
// sharing it for reading only, until its standard input ends. Prints "held" once it holds it.
#include <stdio.h>
#include <windows.h>
#include <shellapi.h>

int main()
{
    // The path in the system's own wide form: a folder named beyond the ANSI code page.
    int count = 0;
    wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == NULL || count != 2) {
        fprintf(stderr, "usage: hold_file <path>\n");
        return 2;
    }
    HANDLE held = CreateFileW(arguments[1], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    LocalFree(arguments);
    if (held == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "cannot open the file: error %lu\n", GetLastError());
        return 1;
    }
    printf("held\n");
    fflush(stdout);
    char byte;
    while (fread(&byte, 1, 1, stdin) == 1) {
    }
    CloseHandle(held);
    return 0;
}
