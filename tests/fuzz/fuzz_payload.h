// A payload that each fuzz input fills: the engine reads these entries through its own tables.
#pragma once
#include <stddef.h>
#include <string>

enum { FUZZ_PAYLOAD_ROOM = 8 };

// Sets entry index (below FUZZ_PAYLOAD_ROOM) to the name and bytes, which must outlive its use;
// the payload then has index + 1 entries unless it already had more.
void fuzz_payload_set(int index, const char *name, const unsigned char *bytes, size_t size);

// A fresh directory for one fuzz target, ending in "/"; removed at exit.
std::string fuzz_work_dir();

// Makes the directory and its parents; aborts when it cannot.
void fuzz_make_dirs(const std::string &path);

// Writes bytes to path whole; aborts when it cannot, since the run would test nothing.
void fuzz_write_file(const std::string &path, const unsigned char *bytes, size_t size);
std::string fuzz_read_file(const std::string &path);
