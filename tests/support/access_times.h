// Access times below a folder, to tell whether a run read anything there (POSIX only).
#pragma once
#include <map>
#include <string>

// The access time of each path below folder (links not followed), by its whole path; after
// set_long_past, which sets them all to the year 2000, a read brings one up to now.
std::map<std::string, long> read_times(const std::string &folder);
void set_long_past(const std::string &folder);
