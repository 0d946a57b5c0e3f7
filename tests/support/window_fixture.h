// The program-wide window of the GUI tests: built once per test process, as CTest runs each case
// in a process of its own.
#pragma once
#include <string>

// Makes home the home folder that the documents folder is looked up in, with no setting of the
// person running the tests in the way.
void use_home(const std::string &home);

// An empty home folder of the process's own, removed when it ends.
const std::string &empty_home();

// Builds the window once, with home as the home folder: the folder page looks at the documents
// folder while the window is built. False when it is built already.
bool build_window_once(const std::string &home);
