// Sketches and libraries written for Arduino 0022 include this name.
#include "Arduino.h"
