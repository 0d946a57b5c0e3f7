/* Stand-in for zorbel_restart.exe: the tool that restarts a Zorbel board into the uploaded sketch. */
#include "stand_in.h"

int main(int argc, char **argv)
{
    return stand_in("zorbel_restart", "the tool that restarts a Zorbel board into the uploaded sketch", argc, argv);
}
