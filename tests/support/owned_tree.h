// A folder's files with their modes and owners, to tell that a run changed none of them (POSIX only).
#pragma once
#include <string>

#include "tests/support/file_tree.h"

// Every path below folder with its bytes (links not followed), mode and owner.
file_tree owned_tree(const std::string &folder);
