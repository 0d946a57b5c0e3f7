// What the files of our setup layer share: the store's place, whole-file reads and replacing
// writes, the INF check, and installing an INF into the store.
#pragma once
#include <string>

#include "platform/setup_api.h"

#define ERROR_READ_FAULT 30

// The store directory, ending in "/": $VANTORIX_SETUP_STORE when set, else
// vantorix/setup-store/ in the user's XDG data directory. Empty when the user has no home.
std::string setup_store_dir();

// The Windows code for a failed file operation's errno.
DWORD code_of_errno(int error);

// Reads the regular file at path whole. Returns 0 or the code of the failure.
DWORD read_whole_file(const std::string &path, std::string &bytes);

// Replaces the file at path with bytes through a temporary file beside it and a rename, so that
// the old file stays whole until the new one is. Returns 0 or the code of the failure.
DWORD replace_whole_file(const std::string &path, const std::string &bytes);

// 0 when the bytes are an INF that opens with INF_STYLE_WIN4, else the code the open fails with.
DWORD check_win4_inf(const std::string &bytes);

// Installs an INF's bytes into the store as the next free "oemN.inf", or finds an identical
// file already there; its name in name. Returns 0 or the code of the failure.
DWORD install_into_store(const std::string &bytes, std::string &name);

// Whether a device of the device list has its driver from the store's INF of that name.
// Returns 0 or the code of the failure.
DWORD inf_in_use(const std::string &inf_name, bool &in_use);

// Administrator rights as the security layer grants them: effective user id 0.
bool caller_is_administrator();

// Byte comparison with ASCII letters folded, as Windows compares ids and names.
bool equal_ignoring_case(const std::string &a, const std::string &b);
