/* Shared body of the demo add-on's stand-in tool programs: the vendor ships the real ones. */
#ifndef STAND_IN_H
#define STAND_IN_H

#include <stdio.h>

/* Says which program this stands in for and what it was asked to do, then succeeds, so an
   editor that runs it carries on as it would with the real program. */
static int stand_in(const char *program, const char *role, int argc, char **argv)
{
    int i;
    printf("%s: demo stand-in for %s.\n", program, role);
    printf("%s: the Zorbel vendor's real program replaces this file.\n", program);
    for (i = 1; i < argc; i++)
        printf("%s: argument %d: %s\n", program, i, argv[i]);
    fflush(stdout);
    return 0;
}

#endif
