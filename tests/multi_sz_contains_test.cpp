// Finding a hardware id in a device's id list: whole strings, ASCII letter case ignored.
#include <gtest/gtest.h>

#include <string>

#include "driver/driver.h"

namespace {

struct contains_case {
    std::string list;  // the strings, each with its NUL, before the closing NUL
    const char *text;
    bool found;
};

const contains_case cases[] = {
    {std::string("", 0), "USB\\Class_02", false},
    {std::string("USB\\Class_02\0", 13), "USB\\Class_02", true},
    {std::string("USB\\VID_2341&PID_0043\0USB\\Class_02\0", 35), "USB\\Class_02", true},
    {std::string("USB\\VID_2341&PID_0043\0USB\\Class_02\0", 35), "usb\\vid_2341&PID_0043", true},
    {std::string("USB\\Class_02&SubClass_02\0", 25), "USB\\Class_02", false},
    {std::string("USB\\Class_02\0", 13), "USB\\Class_02&SubClass_02", false},
    {std::string("USB\\Class_02\0", 13), "", false},
    // Only A to Z fold: bytes beyond ASCII compare as they are.
    {std::string("USB\\\xC9\0", 6), "usb\\\xE9", false},
    {std::string("USB\\\xC9\0", 6), "usb\\\xC9", true},
    {std::string("[\0", 2), "{", false},
};

TEST(multi_sz_contains, matches_whole_strings_with_ascii_case_ignored)
{
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        SCOPED_TRACE(testing::Message() << "row " << i << ": " << cases[i].text);
        std::string list = cases[i].list + '\0';
        EXPECT_EQ(cases[i].found, multi_sz_contains(list.c_str(), cases[i].text));
    }
}

}
