/* Stand-in for zorbel.exe: the Zorbel loader, which sends a compiled sketch to the board. */
#include "stand_in.h"

int main(int argc, char **argv)
{
    return stand_in("zorbel", "the Zorbel loader, which sends a compiled sketch to the board", argc, argv);
}
