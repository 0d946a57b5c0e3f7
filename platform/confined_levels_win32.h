// Between the file calls and the confinement on Windows: the levels of a path held open.
#pragma once
#include <stddef.h>
#include <windows.h>

#include <vector>

// The handles of a path's levels, closed with it.
struct held_levels {
    std::vector<HANDLE> handles;
    ~held_levels();
};

// Inside the confined root, holds each level of path but its last, refusing a reparse point
// (ELOOP, named by confinement_refusal) or ".."; outside it holds nothing. Returns 0 or -1.
int hold_levels(const char *path, held_levels &held);

// Whether path lies in the confined root.
bool inside_confinement(const char *path);

// Refuses path's level ending at end: ELOOP, named by confinement_refusal. Returns -1.
int refuse_level(const char *path, size_t end);

// A handle to what is at path itself, never through a reparse point there, or
// INVALID_HANDLE_VALUE.
HANDLE open_level(const char *path, DWORD access);

// errno for the last failed Windows call.
void set_errno_from_last_error();
