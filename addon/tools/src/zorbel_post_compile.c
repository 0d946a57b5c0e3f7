/* Stand-in for zorbel_post_compile.exe: the step after compiling, which hands the sketch's HEX file to the loader. */
#include "stand_in.h"

int main(int argc, char **argv)
{
    return stand_in("zorbel_post_compile", "the step after compiling, which hands the sketch's HEX file to the loader", argc, argv);
}
