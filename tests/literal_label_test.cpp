// Labels that FLTK draws as they stand: every "@" doubled, cut before a character that does not
// fit whole.
#include <gtest/gtest.h>
#include <string>

#include "ui/ui.h"

TEST(literal_label, doubles_at_signs_and_cuts_only_between_whole_characters)
{
    struct Case {
        const char *text;
        int size;
        const char *label;
    };
    const Case cases[] = {
        {"me@work", 20, "me@@work"},
        {"me@work", 4, "me"},    // "@@" does not fit after "me": neither half is written
        {"me@work", 5, "me@@"},
        {"a\xC3\xA9", 3, "a"},   // the two bytes of the "é" need one more
        {"a\xC3\xA9", 4, "a\xC3\xA9"},
        {"\xE2\x82\xAC\xE2\x82\xAC", 6, "\xE2\x82\xAC"},
        {"\xF0\x9F\x98\x80x", 4, ""},
        {"\xF0\x9F\x98\x80x", 6, "\xF0\x9F\x98\x80x"},
        {"\xC3", 5, "\xC3"},     // a lead byte at the end of the text stays alone
        {"\x80x", 5, "\x80x"},   // so does a stray continuation byte
        {"abc", 1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.text << "\" in " << c.size << " bytes");
        char label[32];
        literal_label(label, c.size, c.text);
        EXPECT_EQ(std::string(c.label), label);
    }
}
