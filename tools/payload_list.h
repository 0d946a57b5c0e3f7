// Reading, checking and embedding a payload list: the build-time side of the payload.
#pragma once
#include <string>
#include <vector>

struct payload_entry {
    std::string name;
    std::string source_path;  // as the build reads it: relative to the list file, made absolute
    std::vector<unsigned char> bytes;
    int line;
};

// Reads the list file and every source file it names, and checks the payload's conventions.
// Returns the entries in list order; every problem found is added to errors as "list:line: text".
std::vector<payload_entry> read_payload_list(const std::string &list_path, std::vector<std::string> &errors);

// Writes the tables source, the assembler file that embeds the bytes, and a make depfile.
// for_windows picks the object format's read-only section. Returns 0, or -1 with errors filled.
int write_payload_sources(const std::string &list_path, const std::vector<payload_entry> &entries,
                          const std::string &output_dir, bool for_windows, std::vector<std::string> &errors);
