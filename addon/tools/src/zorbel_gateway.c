/* Stand-in for zorbel_gateway.exe: the bridge between the board's USB serial port and the serial monitor. */
#include "stand_in.h"

int main(int argc, char **argv)
{
    return stand_in("zorbel_gateway", "the bridge between the board's USB serial port and the serial monitor", argc, argv);
}
