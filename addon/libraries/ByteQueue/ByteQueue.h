// A first-in first-out queue of up to 64 bytes, for handing data from one part of a sketch to
// another, for example from an interrupt to loop().
#ifndef ByteQueue_h
#define ByteQueue_h

#if defined(ARDUINO) && ARDUINO >= 100
#include <Arduino.h>
#else
#include <WProgram.h>
#endif

#define BYTEQUEUE_CAPACITY 64

class ByteQueue {
public:
    ByteQueue() : head(0), count(0) {}
    // False when the queue is full; the byte is then not queued.
    bool push(uint8_t b);
    // -1 when the queue is empty.
    int pop();
    int peek() const;
    uint8_t size() const { return count; }
    bool empty() const { return count == 0; }
    bool full() const { return count == BYTEQUEUE_CAPACITY; }
    void clear();

private:
    volatile uint8_t bytes[BYTEQUEUE_CAPACITY];
    volatile uint8_t head, count;
};

#endif
