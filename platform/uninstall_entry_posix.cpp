// Linux keeps no list of installed programs: the uninstall program runs where it is.
#include <errno.h>

#include "platform/uninstall_entry.h"

bool has_uninstall_list()
{
    return false;
}

bool writes_machine_list()
{
    return false;
}

int program_files_folder(char *)
{
    errno = ENOENT;
    return -1;
}

int write_uninstall_entry(const char *, const char *, const char *, unsigned long, bool)
{
    return 0;
}

int delete_uninstall_entry(const char *)
{
    return 0;
}

int run_from_temporary_copy(int *, char ***)
{
    return -1;
}

void release_starter(int)
{
}
