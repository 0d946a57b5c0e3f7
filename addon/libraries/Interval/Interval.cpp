#include "Interval.h"

Interval::Interval(unsigned long ms) : period(ms), start(0)
{
}

bool Interval::due()
{
    unsigned long now = millis();
    if (now - start < period)
        return false;
    start += period;
    // More than one period behind: start again from now rather than firing in a burst.
    if (now - start >= period)
        start = now;
    return true;
}

void Interval::restart()
{
    start = millis();
}
