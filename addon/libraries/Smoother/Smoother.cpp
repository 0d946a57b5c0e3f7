/*
 * Keeps a ring of readings with their running sum, so the mean needs no loop.
 */
#include "Smoother.h"

Smoother::Smoother(uint8_t size)
    : sum(0), window(size < 1 ? 1 : (size > SMOOTHER_MAX_SAMPLES ? SMOOTHER_MAX_SAMPLES : size)), next(0), filled(0)
{
}

void Smoother::add(int reading)
{
    // Once full, next indexes the oldest reading.
    if (filled == window)
        sum -= samples[next];
    else
        filled++;
    samples[next] = reading;
    sum += reading;
    next = (uint8_t)((next + 1) % window);
}

int Smoother::value() const
{
    if (filled == 0)
        return 0;
    // Division truncates toward zero, so half takes the sum's sign: -7 over 4 gives -9 / 4 = -2.
    long half = sum < 0 ? -(long)(filled / 2) : (long)(filled / 2);
    return (int)((sum + half) / filled);
}

void Smoother::clear()
{
    sum = 0;
    next = filled = 0;
}
