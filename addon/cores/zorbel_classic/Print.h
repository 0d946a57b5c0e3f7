// Text output for the core's serial ports: strings, characters, and numbers in bases 2 to 16.
#ifndef Print_h
#define Print_h

#include <stddef.h>
#include <stdint.h>

#define DEC 10
#define HEX 16
#define OCT 8
// The ATtiny85's register header names a bit of ADCSRB BIN; here it is a number base.
#undef BIN
#define BIN 2
// print(x, BYTE) sends x as one byte, as sketches written for Arduino 0022 expect.
#define BYTE 0

class Print {
public:
    virtual size_t write(uint8_t b) = 0;
    size_t write(const char *text);
    size_t write(const uint8_t *bytes, size_t count);

    size_t print(const char *text);
    size_t print(char c);
    size_t print(unsigned char n, int base = DEC);
    size_t print(int n, int base = DEC);
    size_t print(unsigned int n, int base = DEC);
    size_t print(long n, int base = DEC);
    size_t print(unsigned long n, int base = DEC);
    size_t print(double x, int digits = 2);

    size_t println(void);
    size_t println(const char *text);
    size_t println(char c);
    size_t println(unsigned char n, int base = DEC);
    size_t println(int n, int base = DEC);
    size_t println(unsigned int n, int base = DEC);
    size_t println(long n, int base = DEC);
    size_t println(unsigned long n, int base = DEC);
    size_t println(double x, int digits = 2);

private:
    size_t print_digits(unsigned long n, int base);
};

#endif
