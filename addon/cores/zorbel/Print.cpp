// Number formatting for Print: no printf, which would not fit beside a sketch in a small chip.
#include <math.h>
#include <string.h>

#include "Print.h"

size_t Print::write(const char *text)
{
    // A null text sends nothing and counts as 0 bytes.
    return text != NULL ? write((const uint8_t *)text, strlen(text)) : 0;
}

size_t Print::write(const uint8_t *bytes, size_t count)
{
    size_t written = 0;
    while (count-- > 0)
        written += write(*bytes++);
    return written;
}

size_t Print::print(const char *text) { return write(text); }
size_t Print::print(char c) { return write((uint8_t)c); }
// An unsigned char prints as a number, a char as a character: byte 65 comes out as "65", while 'A'
// comes out as "A".
size_t Print::print(unsigned char n, int base) { return print((unsigned long)n, base); }
// The value is widened to long with its sign, so print(-1, HEX) gives FFFFFFFF, not FFFF.
size_t Print::print(int n, int base) { return print((long)n, base); }
size_t Print::print(unsigned int n, int base) { return print((unsigned long)n, base); }

size_t Print::print(long n, int base)
{
    // BYTE is tested first because it is 0, which print_digits would turn into base ten.
    if (base == BYTE)
        return write((uint8_t)n);
    // Negating as unsigned also works for the lowest long: -2147483648 becomes 2147483648, which a
    // long cannot hold. Other bases show the two's complement bits without a sign.
    if (base == DEC && n < 0)
        return write((uint8_t)'-') + print_digits(0UL - (unsigned long)n, DEC);
    return print_digits((unsigned long)n, base);
}

size_t Print::print(unsigned long n, int base)
{
    if (base == BYTE)
        return write((uint8_t)n);
    return print_digits(n, base);
}

size_t Print::print(double x, int digits)
{
    if (isnan(x))
        return print("nan");
    if (isinf(x))
        return print(x < 0 ? "-inf" : "inf");
    // This is the largest 32-bit float below 2^32; beyond it the whole part would not fit an
    // unsigned long.
    if (x > 4294967040.0 || x < -4294967040.0)
        return print("ovf");
    size_t written = 0;
    if (x < 0) {
        written += write((uint8_t)'-');
        x = -x;
    }
    // Half a unit of the last digit is added before the number is split, so that a carry reaches
    // the whole part: 1.999 with two digits becomes 2.004 and prints as 2.00.
    double rounding = 0.5;
    for (int i = 0; i < digits; i++)
        rounding /= 10.0;
    x += rounding;
    unsigned long whole = (unsigned long)x;
    written += print_digits(whole, DEC);
    if (digits > 0)
        written += write((uint8_t)'.');
    double rest = x - (double)whole;
    for (int i = 0; i < digits; i++) {
        rest *= 10.0;
        unsigned int digit = (unsigned int)rest;
        written += write((uint8_t)('0' + digit));
        rest -= digit;
    }
    return written;
}

size_t Print::println(void) { return write("\r\n"); }
size_t Print::println(const char *text) { return print(text) + println(); }
size_t Print::println(char c) { return print(c) + println(); }
size_t Print::println(unsigned char n, int base) { return print(n, base) + println(); }
size_t Print::println(int n, int base) { return print(n, base) + println(); }
size_t Print::println(unsigned int n, int base) { return print(n, base) + println(); }
size_t Print::println(long n, int base) { return print(n, base) + println(); }
size_t Print::println(unsigned long n, int base) { return print(n, base) + println(); }
size_t Print::println(double x, int digits) { return print(x, digits) + println(); }

size_t Print::print_digits(unsigned long n, int base)
{
    // Base 2 needs the most room: one character per bit, plus the terminator.
    char text[8 * sizeof(n) + 1];
    char *c = &text[sizeof(text) - 1];
    // Base 0 would divide by zero and base 1 would never bring n down to 0, so bases outside 2 to
    // 16 print as decimal.
    if (base < 2 || base > 16)
        base = DEC;
    *c = '\0';
    // Digits come out lowest first, so the text is filled from its end: 26 in base 16 stores 'A',
    // then '1' before it. Testing n last lets 0 print as "0".
    do {
        unsigned long digit = n % (unsigned long)base;
        *--c = (char)(digit < 10 ? '0' + digit : 'A' + digit - 10);
        n /= (unsigned long)base;
    } while (n > 0);
    return write(c);
}
