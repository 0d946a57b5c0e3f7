// The serial port on the chip's USART, wired to the Zorbel board's USB bridge.
#ifndef HardwareSerial_h
#define HardwareSerial_h

#include "Print.h"

class HardwareSerial : public Print {
public:
    void begin(unsigned long baud);
    void end(void);
    int available(void);
    int peek(void);
    int read(void);
    // Waits until every byte written has left the port.
    void flush(void);
    size_t write(uint8_t b);
    using Print::write;
};

extern HardwareSerial Serial;

#endif
