// tests/scene/json_format_test.cpp - the layout of our JSON files: what it looks like, that it never
// changes a value, and that formatting a formatted file changes nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/json_format.h"

namespace platform {
namespace {

using OrderedJson = nlohmann::ordered_json;

// The input mixes the shapes the layout has to tell apart: a list of numbers broken over two
// lines, empty braces and brackets, a list of strings, and lists that hold objects. Lists of plain
// values close up on one line, while a list holding an object opens with one item below the other.
TEST(JsonFormat, KeepsVectorsOnOneLineAndObjectsOneKeyALine) {
    const char* messy = R"({"objects": [{"id": "pickup", "position": [ 1.5,
        0, -2.0 ], "rotation": {"euler": [0, 90, 0]}, "fields": {}, "tags": [],
        "components": [{"type": "MeshRenderer", "fields": {"materials": ["road", "white"]}}]}]})";
    auto formatted = formatJsonText(messy, "scene.json");
    ASSERT_TRUE(formatted.ok()) << formatted.error();
    EXPECT_EQ(formatted.value(), R"({
  "objects": [
    {
      "id": "pickup",
      "position": [1.5, 0, -2.0],
      "rotation": {
        "euler": [0, 90, 0]
      },
      "fields": {},
      "tags": [],
      "components": [
        {
          "type": "MeshRenderer",
          "fields": {
            "materials": ["road", "white"]
          }
        }
      ]
    }
  ]
}
)");
    // The layout must be a fixed point: if its own output came out different, a file already in
    // form would be rewritten at each run.
    EXPECT_EQ(formatJsonText(formatted.value(), "scene.json").value(), formatted.value());
}

TEST(JsonFormat, NeverChangesAValue) {
    // Each as written, and as the layout prints it.
    const std::pair<const char*, const char*> cases[] = {
        {"0", "0"},
        {"0.0", "0.0"},   // a float stays a float
        {"-0.0", "-0.0"},
        {"0.99997807", "0.99997807"},   // a float's shortest form, as roadtool stores it
        {"0.1", "0.1"},
        {"1e-7", "1e-07"},
        {"6.02e23", "6.02e+23"},
        {"1.7976931348623157e308", "1.7976931348623157e+308"},
        {"18446744073709551615", "18446744073709551615"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"\"caf\\u00e9 \\\"quoted\\\"\\n\"", "\"caf\xc3\xa9 \\\"quoted\\\"\\n\""},
        {"true", "true"},
        {"null", "null"},
    };
    for (const auto& [written, printed] : cases) {
        SCOPED_TRACE(written);
        // Each value sits in a one-item list, so the expected text around it is the same for each
        // case and a difference points at the value itself.
        std::string text = std::string("{\"v\": [") + written + "]}";
        auto formatted = formatJsonText(text, "f.json");
        ASSERT_TRUE(formatted.ok()) << formatted.error();
        EXPECT_EQ(formatted.value(), std::string("{\n  \"v\": [") + printed + "]\n}\n");
        OrderedJson before = OrderedJson::parse(text), after = OrderedJson::parse(formatted.value());
        EXPECT_EQ(after, before);
        // Equality alone is not enough, as nlohmann compares numbers across types: 0 and 0.0 are
        // equal. The type check catches a float printed without its decimal point.
        EXPECT_EQ(after["v"][0].type(), before["v"][0].type());
    }
}

TEST(JsonFormat, WrapsALongListInRows) {
    OrderedJson triangles = OrderedJson::array();
    for (int i = 0; i < 200; ++i) triangles.push_back(i);
    std::string text = formatJson(OrderedJson{{"triangles", triangles}});
    int rows = 0;
    // Each pass takes the text up to the next newline, so `end - start` is the row's length
    // without the newline, and `rows` counts newlines.
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1, ++rows)
        EXPECT_LE(end - start, 120u) << text.substr(start, end - start);
    // The bound is 2 + 800 / 100 = 10. The numbers and their separators take 888 characters, at
    // least eight rows of 120, and the braces add more; an unwrapped list would give three rows.
    EXPECT_GE(rows, 2 + 200 * 4 / 100) << text;
    EXPECT_EQ(OrderedJson::parse(text)["triangles"], triangles);
}

TEST(JsonFormat, AFileIsRewrittenOnlyWhenOutOfFormAndKeptWhenBroken) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder, which
    // the file count below relies on.
    fs::path dir = fs::temp_directory_path() / ("json_format_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    auto read = [](const fs::path& f) { return readWholeFile(f).value(); };
    fs::path messy = dir / "messy.json", broken = dir / "broken.json";
    std::ofstream(messy) << R"({"a": [1,2,3]})";
    std::ofstream(broken) << R"({"a": [1,2,)";

    // With false the call reports and leaves the file alone; a true value means the file is out of
    // form.
    auto checked = formatJsonFile(messy, false);
    ASSERT_TRUE(checked.ok()) << checked.error();
    EXPECT_TRUE(checked.value());
    EXPECT_EQ(read(messy), R"({"a": [1,2,3]})") << "a check writes nothing";

    ASSERT_TRUE(formatJsonFile(messy, true).value());
    EXPECT_EQ(read(messy), "{\n  \"a\": [1, 2, 3]\n}\n");
    auto stamp = fs::last_write_time(messy);
    EXPECT_FALSE(formatJsonFile(messy, true).value());
    // An unchanged time stamp shows that a file already in form is not even written again with the
    // same bytes.
    EXPECT_EQ(fs::last_write_time(messy), stamp);

    auto failed = formatJsonFile(broken, true);
    ASSERT_FALSE(failed.ok());
    EXPECT_NE(failed.error().find(broken.string() + ": not valid JSON"), std::string::npos) << failed.error();
    EXPECT_EQ(read(broken), R"({"a": [1,2,)");
    EXPECT_NE(formatJsonFile(dir / "missing.json", true).error().find("missing.json: cannot be read"),
              std::string::npos);
    // The two are messy.json and broken.json. A temporary file left by a rewrite, or a
    // missing.json created by the failed call, would make three.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2) << "no file left behind";
    fs::remove_all(dir);
}

}   // namespace
}   // namespace platform
