// For the driver tests: the staged list cleared between tests, and the temporary directory and
// INF store each test points the driver at.
#pragma once
#include <functional>
#include <string>

// Empties the staged INF list, as at the start of a run.
void reset_staged_infs();

// Makes folder (with "/" separators) the temporary directory that GetTempPathA gives:
// TMPDIR here, TMP and TEMP on Windows.
void use_temp_dir(const std::string &folder);

// Makes folder our layer's INF store (VANTORIX_SETUP_STORE); nothing on Windows.
void use_setup_store(const std::string &folder);

// The temporary directory's text as GetTempPathA gives it, which staged paths begin with.
std::string temp_path_text();

// The path as the setup services take it: with "\\" separators on Windows, which reads a name
// without one as a file of its own INF store.
std::string native_path(std::string path);

// The bytes of the payload entry of that name; "" when there is none.
std::string payload_entry(const char *name);

#ifndef _WIN32
// Points the temporary directory back at the one the test program started in, where each
// test's own folders are made: for test programs that run several tests.
void use_first_temp_dir();

// Waits until a change to the file at path would show in its change time, past the clock tick
// it last changed in: our layer's listing keeps what it reads of such files only.
void wait_until_settled(const std::string &path);

// A user id that no account has and whose private temporary directory (/tmp/vantorix-<id>)
// does not exist: for children that run as a user of their own.
unsigned unused_user_id();

// Runs work in a child that has become the user nobody for good; returns the child's exit
// status, which is work's result, or 3 when it could not become nobody; -1 when there is no such
// user or the child did not exit.
int exit_status_as_nobody(const std::function<int()> &work);
#endif
