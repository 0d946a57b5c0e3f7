// hold_file <path>: keeps the file open for itself alone, as a running Arduino software or a
// virus scanner does, until its standard input ends. Prints "held" once it holds the file.
#include <stdio.h>
#include <windows.h>

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: hold_file <path>\n");
        return 2;
    }
    HANDLE held = CreateFileA(argv[1], GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (held == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "cannot open %s: error %lu\n", argv[1], GetLastError());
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
