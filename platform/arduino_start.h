// How the user starts the Arduino software of the folder the add-on was just installed into.
#pragma once
#include <string>

// For the finished page, how to start the Arduino software of folder (as the engine spells it,
// ending in "/"), as a sentence's start without its end: "Start the Arduino software with the
// arduino command". Empty where starting it needs no telling.
std::string arduino_start_text(const char *folder);
