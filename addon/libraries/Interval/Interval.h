// Something to do every so many milliseconds, without delay(): due() says when.
#ifndef Interval_h
#define Interval_h

#if defined(ARDUINO) && ARDUINO >= 100
#include <Arduino.h>
#else
#include <WProgram.h>
#endif

class Interval {
public:
    Interval(unsigned long ms);
    // True once per period. A late call does not shift the later periods.
    bool due();
    void restart();
    void set_period(unsigned long ms) { period = ms; }
    unsigned long period_ms() const { return period; }

private:
    unsigned long period;
    unsigned long start;
};

#endif
