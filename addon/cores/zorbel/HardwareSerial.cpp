// USART 0 of the ATmega168 and ATmega328P: received bytes wait in a small ring, sent bytes go
// out one at a time.
#include "Arduino.h"

#define RX_SIZE 32

static volatile uint8_t rx_bytes[RX_SIZE];
static volatile uint8_t rx_head, rx_tail;
// The time one 8N1 frame takes on the line, in microseconds.
static unsigned long frame_us;

HardwareSerial Serial;

ISR(USART_RX_vect)
{
    uint8_t b = UDR0;
    uint8_t next = (uint8_t)((rx_head + 1) % RX_SIZE);
    // A full ring drops the new byte: the sketch has not read in time.
    if (next != rx_tail) {
        rx_bytes[rx_head] = b;
        rx_head = next;
    }
}

void HardwareSerial::begin(unsigned long baud)
{
    // Double speed mode: the divisor is F_CPU / 8 / baud, rounded.
    uint16_t divisor = (uint16_t)((F_CPU + baud * 4UL) / (baud * 8UL) - 1);
    UBRR0H = (uint8_t)(divisor >> 8);
    UBRR0L = (uint8_t)divisor;
    UCSR0A = _BV(U2X0);
    UCSR0C = _BV(UCSZ01) | _BV(UCSZ00);
    UCSR0B = _BV(RXEN0) | _BV(TXEN0) | _BV(RXCIE0);
    rx_head = rx_tail = 0;
    frame_us = (10000000UL + baud - 1) / baud;
}

void HardwareSerial::end(void)
{
    flush();
    UCSR0B = 0;
}

int HardwareSerial::available(void)
{
    return (uint8_t)(rx_head + RX_SIZE - rx_tail) % RX_SIZE;
}

int HardwareSerial::peek(void)
{
    if (rx_head == rx_tail)
        return -1;
    return rx_bytes[rx_tail];
}

int HardwareSerial::read(void)
{
    if (rx_head == rx_tail)
        return -1;
    uint8_t b = rx_bytes[rx_tail];
    rx_tail = (uint8_t)((rx_tail + 1) % RX_SIZE);
    return b;
}

// Once the last byte has left the data register only its own frame is still on the line. The
// transmit-complete flag would say when it ends, but clearing it takes a write to UCSR0A, and
// simulators take that write as clearing the data-register-empty flag as well.
void HardwareSerial::flush(void)
{
    if (!(UCSR0B & _BV(TXEN0)))
        return;
    while (!(UCSR0A & _BV(UDRE0)))
        ;
    unsigned long us = frame_us;
    for (; us > 1000; us -= 1000)
        delayMicroseconds(1000);
    delayMicroseconds((unsigned int)us);
}

size_t HardwareSerial::write(uint8_t b)
{
    if (!(UCSR0B & _BV(TXEN0)))
        return 0;
    while (!(UCSR0A & _BV(UDRE0)))
        ;
    UDR0 = b;
    return 1;
}
