// The ATtiny85 has no USART: Serial sends 8N1 bytes on SERIAL_TX_PIN by timing each bit, and
// receives nothing.
#ifndef TinySerial_h
#define TinySerial_h

#include "Print.h"

class TinySerial : public Print {
public:
    void begin(unsigned long baud);
    void end(void);
    int available(void) { return 0; }
    int peek(void) { return -1; }
    int read(void) { return -1; }
    void flush(void) {}
    size_t write(uint8_t b);
    using Print::write;
};

extern TinySerial Serial;

#endif
