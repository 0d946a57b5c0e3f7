// Running vantorix_cli.exe, which lies beside the test program, with each argument quoted as the
// C runtime splits a command line, so that no path needs quoting by the caller.
#include <windows.h>

#include "tests/support/cli_run.h"
#include "tests/support/file_tree.h"

// The program's own folder, where the build puts every program.
static std::string cli_program()
{
    char own[MAX_PATH];
    DWORD length = GetModuleFileNameA(NULL, own, sizeof own);
    std::string path(own, length < sizeof own ? length : 0);
    return path.substr(0, path.find_last_of("\\/") + 1) + "vantorix_cli.exe";
}

// word in double quotes; a backslash is doubled only before a quote, which the runtime reads as
// an escape there.
static std::string quoted(const std::string &word)
{
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : word) {
        if (c == '\\') {
            backslashes++;
            continue;
        }
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

static HANDLE output_file(const std::string &path)
{
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, NULL, TRUE};
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, NULL);
}

// The program writes text: its CR LF line ends are read as the LF of the other systems.
static std::string output_text(const std::string &path)
{
    std::string text;
    for (char c : read_file(path))
        if (c != '\r')
            text += c;
    return text;
}

program_run run_cli(const std::vector<std::string> &arguments, const std::string &scratch)
{
    std::string program = cli_program(), command = quoted(program);
    for (const std::string &argument : arguments)
        command += " " + quoted(argument);
    std::string out = scratch + "cli.out", err = scratch + "cli.err";
    STARTUPINFOA start = {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = output_file(out);
    start.hStdError = output_file(err);
    PROCESS_INFORMATION process;
    program_run run = {-1, "", ""};
    if (start.hStdOutput != INVALID_HANDLE_VALUE && start.hStdError != INVALID_HANDLE_VALUE &&
        CreateProcessA(program.c_str(), &command[0], NULL, NULL, TRUE, 0, NULL, NULL, &start, &process)) {
        DWORD status;
        if (WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
            GetExitCodeProcess(process.hProcess, &status))
            run.status = (int)status;
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    if (start.hStdOutput != INVALID_HANDLE_VALUE)
        CloseHandle(start.hStdOutput);
    if (start.hStdError != INVALID_HANDLE_VALUE)
        CloseHandle(start.hStdError);
    run.out = output_text(out);
    run.err = output_text(err);
    return run;
}
