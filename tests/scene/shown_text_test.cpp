// tests/scene/shown_text_test.cpp - outside text echoed in a message: escaped, and cut without
// splitting a character or an escape.
#include <gtest/gtest.h>

#include "platform/core/json_input.h"

namespace platform {
namespace {

TEST(ShownText, EscapesAndCutsAtTheLimit) {
    struct Case {
        std::string text;
        std::size_t limit;
        std::string shown;
    };
    const Case cases[] = {
        {"Crowd/Leader 3", 80, "Crowd/Leader 3"},
        {"abcdef", 6, "abcdef"},   // exactly the limit: not cut
        {"abcdefg", 6, "abcdef..."},   // one over
        {"ab\ncd\te\r", 80, "ab\\ncd\\te\\r"},
        {std::string("a\0b\x1f\x7f", 5), 80, "a\\x00b\\x1f\\x7f"},
        {"caf\xc3\xa9 \xe2\x82\xac", 80, "caf\xc3\xa9 \xe2\x82\xac"},   // UTF-8 kept as it is
        {"a\xff\xc3", 80, "a\\xff\\xc3"},   // bytes that are not UTF-8, and a cut-off one
        {"abc\xe2\x82\xac", 5, "abc..."},   // the euro sign does not fit whole
        {"abcd\nx", 5, "abcd..."},   // nor the escape
        {"", 0, ""},
        {"a", 0, "..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(shownText(c.text, c.limit), c.shown);
    }
}

}   // namespace
}   // namespace platform
