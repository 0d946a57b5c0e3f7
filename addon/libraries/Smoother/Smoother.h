// The mean of the last few readings of a noisy input, such as an analog pin.
#ifndef Smoother_h
#define Smoother_h

#if defined(ARDUINO) && ARDUINO >= 100
#include <Arduino.h>
#else
#include <WProgram.h>
#endif

#define SMOOTHER_MAX_SAMPLES 16

class Smoother {
public:
    // Averages over the last window readings, at most SMOOTHER_MAX_SAMPLES.
    Smoother(uint8_t window = 8);
    void add(int reading);
    // The rounded mean of the readings so far; 0 before the first.
    int value() const;
    uint8_t count() const { return filled; }
    void clear();

private:
    int samples[SMOOTHER_MAX_SAMPLES];
    long sum;
    uint8_t window, next, filled;
};

#endif
