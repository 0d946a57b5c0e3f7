/* Stand-in for volcraft.exe: the tool that reads and sets a Zorbel board's fuses and boot loader. */
#include "stand_in.h"

int main(int argc, char **argv)
{
    return stand_in("volcraft", "the tool that reads and sets a Zorbel board's fuses and boot loader", argc, argv);
}
