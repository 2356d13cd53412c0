// src/platform/core/json_input.h - reading JSON that comes from outside the program (scenes, prefabs,
// the build list, tool inputs, input scripts) and echoing parts of it in error lines.
//
// Nesting limit: a document may nest objects and lists at most kMaxJsonNesting deep. Our deepest
// files nest 13; a deeper one is refused with one error before anything walks it, so no reader,
// copy or dump of the value can recurse without a bound.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/result.h"

namespace platform {

inline constexpr int kMaxJsonNesting = 100;

struct JsonParseOptions {
    bool allowComments = false;
};

// Input files are regular files of at most this size: a pipe, a device (/dev/zero) or a folder is
// refused at once, never read until memory runs out. Two million input events take 125 MB.
inline constexpr std::uintmax_t kMaxInputFileBytes = std::uintmax_t(256) << 20;

// The whole of an input file, or one error line that names it ("FILE: cannot be read (...)",
// "FILE: not a regular file but a pipe", "FILE: 300 MB, more than the 256 MB an input file may have").
Result<std::string> readInputFile(const std::filesystem::path& file, std::uintmax_t limit = kMaxInputFileBytes);

// The parsed document, or nullopt with `error` set to one line without the file name
// ("not valid JSON: ..." or "nested deeper than 100 levels").
std::optional<nlohmann::json> parseJsonInput(std::string_view text, std::string& error, JsonParseOptions options = {});
// The same for a whole file; the error then starts with the file's name ("FILE: cannot be read").
std::optional<nlohmann::json> readJsonFile(const std::string& file, std::string& error, JsonParseOptions options = {});

// A piece of outside text fit for one error line: control characters and bytes that are not UTF-8
// escaped (\n, \x01), and cut to about `limit` bytes with "..." (the cut never splits a character).
std::string shownText(std::string_view text, std::size_t limit = 80);
// A whole error line: the same escaping, capped at `limit` bytes.
std::string oneLine(std::string_view line, std::size_t limit = 1000);
// A JSON value for an error line: short, one line, and never a walk of a deep value.
std::string shownValue(const nlohmann::json& value, std::size_t limit = 40);
// Whether `text` is valid UTF-8.
bool isUtf8(std::string_view text);

}   // namespace platform
