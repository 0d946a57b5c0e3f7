/* Stand-in for zorbel_reboot.exe: the tool that puts a Zorbel board into its boot loader. */
#include "stand_in.h"

int main(int argc, char **argv)
{
    return stand_in("zorbel_reboot", "the tool that puts a Zorbel board into its boot loader", argc, argv);
}
