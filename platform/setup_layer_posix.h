// What the files of our setup layer share: the store's place, whole-file reads and replacing
// writes, the INF check, and installing an INF into the store.
#pragma once
#include <sys/stat.h>

#include <string>

#include "platform/setup_api.h"

#define ERROR_READ_FAULT 30

// The store directory, ending in "/": $VANTORIX_SETUP_STORE when set, else
// vantorix/setup-store/ in the user's XDG data directory. Empty when the user has no home.
std::string setup_store_dir();

// The Windows code for a failed file operation's errno.
DWORD code_of_errno(int error);

// Reads the regular file at path whole, and into status (when not null) what it was before the
// read. Returns 0 or the code of the failure.
DWORD read_whole_file(const std::string &path, std::string &bytes, struct stat *status = NULL);

// Replaces the file at path with bytes through a temporary file beside it and a rename, so that
// the old file stays whole until the new one is. Returns 0 or the code of the failure.
DWORD replace_whole_file(const std::string &path, const std::string &bytes);

// Opens an INF from its bytes, which it takes, as SetupOpenInfFileA does with INF_STYLE_WIN4.
// Returns 0 with the handle in inf, else the code the open fails with.
DWORD open_inf_bytes(std::string &bytes, HINF &inf);

// 0 when the bytes are an INF that opens with INF_STYLE_WIN4, else the code the open fails with.
DWORD check_win4_inf(const std::string &bytes);

// The INF that the last listing read from path, while the file is as it was then; the caller
// then owns it. Else INVALID_HANDLE_VALUE.
HINF take_listed_inf(const std::string &path);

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
