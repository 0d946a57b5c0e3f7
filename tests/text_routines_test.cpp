// The bounded copy that recognition and the engine build names with.
#include <gtest/gtest.h>
#include <string.h>

#include "recognize/recognize.h"

// The buffer starts full of '#', so a byte that still holds it was not written to.
TEST(copy_limited, copies_what_fits_and_terminates)
{
    struct Case {
        unsigned size;
        const char *source;
        const char *written;  // NULL: nothing written
    };
    const Case cases[] = {
        {0, "abc", NULL}, {1, "abc", ""}, {3, "abc", "ab"}, {4, "abc", "abc"}, {10, "abc", "abc"}, {5, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " \"" << c.source << "\"");
        char buffer[16];
        memset(buffer, '#', sizeof buffer);
        char *end = copy_limited(buffer, c.size, c.source);
        // Size 0 has no room even for the terminator.
        if (c.written == NULL) {
            EXPECT_EQ(buffer, end);
            EXPECT_EQ('#', buffer[0]);
            continue;
        }
        size_t length = strlen(c.written);
        EXPECT_STREQ(c.written, buffer);
        EXPECT_EQ(buffer + length, end);
        // Nothing past the terminator is touched: size 10 with "abc" ends at index 3 and leaves
        // index 4 as '#', so the rest is not zero-filled.
        EXPECT_EQ('#', buffer[length + 1]);
    }
}
