// The round trip: the tables of the linked payload against the list and the files it names.
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "payload/payload.h"
#include "tests/payload_contents.h"

// Parses a list file into name and source pairs and holds the linked payload's parallel tables
// against them, index by index. The list goes through the same whole-file reader as the sources it
// names, in binary mode, so no byte is translated on the way.
std::string file_bytes(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

std::vector<listed_entry> listed_entries(const std::string &list_path)
{
    std::string folder = list_path.substr(0, list_path.rfind('/'));
    std::istringstream lines(file_bytes(list_path));
    std::vector<listed_entry> entries;
    std::string line;
    while (std::getline(lines, line)) {
        size_t tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos)
            continue;
        std::string source = line.substr(tab + 1);
        // A relative source is taken from the list's own folder: "/p/demo.list" with source
        // "b.bin" gives "/p/b.bin". One that starts with "/" stays as it is.
        entries.push_back({line.substr(0, tab), source[0] == '/' ? source : folder + "/" + source});
    }
    return entries;
}

void expect_payload_matches_list(const std::string &list_path)
{
    std::vector<listed_entry> entries = listed_entries(list_path);
    // Fatal, because the loop below indexes the entries by the payload's count.
    ASSERT_EQ((int)entries.size(), PAYLOAD_COUNT);
    for (int i = 0; i < PAYLOAD_COUNT; i++) {
        SCOPED_TRACE(entries[i].name);
        EXPECT_EQ(payload_name[i], entries[i].name);
        std::string expected = file_bytes(entries[i].source);
        ASSERT_EQ(payload_size[i], expected.size());
        // An empty entry has nothing to compare, so its data pointer is left alone.
        if (payload_size[i] > 0) {
            EXPECT_EQ(0, memcmp(payload_data[i], expected.data(), expected.size()));
        }
    }
}
