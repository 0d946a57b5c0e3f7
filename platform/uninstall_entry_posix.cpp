// Linux keeps no list of installed programs: the uninstall program runs where it is.
#include "platform/uninstall_entry.h"

bool has_uninstall_list()
{
    return false;
}

int write_uninstall_entry(const char *, const char *, const char *, unsigned long)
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
