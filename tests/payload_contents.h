// Reading a payload list the simple way, to hold the compiled-in tables against it.
#pragma once
#include <string>
#include <vector>

struct listed_entry {
    std::string name;
    std::string source;
};

std::vector<listed_entry> listed_entries(const std::string &list_path);
std::string file_bytes(const std::string &path);

// Every compiled-in entry, in order, has the name and the exact bytes the list gives it.
void expect_payload_matches_list(const std::string &list_path);
