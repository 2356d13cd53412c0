// tests/scene/json_input_test.cpp - reading outside JSON text, and echoing outside text in a
// message: escaped, and cut without splitting a character or an escape.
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

// The parser reads a laid-out file as fast as a compact one: that must never change a value, make
// a broken text parse, or move the line and column an error names.
TEST(JsonInput, LayoutBetweenTokensChangesNothingButTheTime) {
    const std::string laidOut = "{\n  \"a\" : [ 1 , -2.5e3 ,\ttrue , null ],\r\n  \"b\" : \"x \\\" y\\\\\" ,\n"
                                "  \"c\" : { \"d\" : \"  \\u0041  \" }\n}\n";
    std::string error;
    const auto parsed = parseJsonInput(laidOut, error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(parsed->dump(), R"({"a":[1,-2500.0,true,null],"b":"x \" y\\","c":{"d":"  A  "}})");
    EXPECT_TRUE((*parsed)["a"][0].is_number_unsigned());
    EXPECT_TRUE((*parsed)["a"][1].is_number_float());

    struct Broken {
        std::string text;
        std::string error;
    };
    const Broken broken[] = {
        {"[1 2]", "line 1, column 4"},   // two numbers are never one
        {"[true\n  false]", "line 2, column 7"},
        {"{\n  \"a\": 1,\n  \"b\": [1, 2,, 3]\n}", "line 3, column 14"},
        {"[\"open\n", "line 2, column 0"},
    };
    for (const Broken& b : broken) {
        SCOPED_TRACE(b.text);
        EXPECT_FALSE(parseJsonInput(b.text, error));
        EXPECT_NE(error.find(b.error), std::string::npos) << error;
    }
    // Comments, where allowed, are read as ever.
    const auto commented = parseJsonInput("{\n  // the count\n  \"n\": 1 /* one */\n}", error, {.allowComments = true});
    ASSERT_TRUE(commented) << error;
    EXPECT_EQ(commented->dump(), R"({"n":1})");
}

}   // namespace
}   // namespace platform
