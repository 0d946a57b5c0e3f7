// What the install engine's tests expect of it: payload entries by name, and its messages.
#pragma once
#include <string>

// The payload index of an entry; fails the test when there is none.
int entry(const char *name);
// An entry's bytes; "" when there is none.
std::string entry_bytes(const char *name);

// "@" in an expected message stands for folder.
std::string at(const std::string &text, const std::string &folder);

// Put into error_text before a call, to tell whether the call left a message of its own.
extern const char earlier_message[];
// The message a call left: error_text, or "" when it left the earlier one alone.
std::string new_message();

// Places payload entry index for the chosen libraries and puts it there, alone, outside an
// install run; as install_entry does within one.
int install_alone(const char *arduino_dir, int index);
