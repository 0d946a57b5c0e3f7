/*
 * Keeps the bytes in a ring given by the oldest byte's index and a count, which tells a full ring
 * from an empty one.
 */
#include "ByteQueue.h"

#include <avr/interrupt.h>

// Each change runs with interrupts off, so an interrupt handler may push while loop() pops.
bool ByteQueue::push(uint8_t b)
{
    uint8_t sreg = SREG;
    cli();
    bool queued = count < BYTEQUEUE_CAPACITY;
    if (queued) {
        // The index wraps: with head 62 and count 3 the byte goes into slot 1.
        bytes[(head + count) % BYTEQUEUE_CAPACITY] = b;
        count++;
    }
    SREG = sreg;
    return queued;
}

int ByteQueue::pop()
{
    uint8_t sreg = SREG;
    cli();
    // An int result keeps -1 apart from a stored 0xFF, which returns as 255.
    int b = -1;
    if (count > 0) {
        b = bytes[head];
        head = (uint8_t)((head + 1) % BYTEQUEUE_CAPACITY);
        count--;
    }
    SREG = sreg;
    return b;
}

int ByteQueue::peek() const
{
    uint8_t sreg = SREG;
    cli();
    int b = count > 0 ? bytes[head] : -1;
    SREG = sreg;
    return b;
}

void ByteQueue::clear()
{
    uint8_t sreg = SREG;
    cli();
    head = count = 0;
    SREG = sreg;
}
