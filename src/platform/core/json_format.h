// src/platform/core/json_format.h - the one layout of our JSON files (scenes, prefabs, tool output):
// two-space indent, one key or item a line, but a list of plain values (a vector, a rotation, a
// colour) kept on one line, wrapped only when long. Numbers print in the shortest form that reads
// back as the same double, and keys keep their order, so formatting never changes a value and
// formatting a formatted file changes nothing. `runner --format` and the tools write it.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/core/result.h"

namespace platform {

// The text of a file holding `value`, ending in a newline.
std::string formatJson(const nlohmann::ordered_json& value);

// `text` parsed and laid out; the error names `where` and the fault.
Result<std::string> formatJsonText(std::string_view text, const std::string& where);

// Brings a file into the layout. Returns whether it was out of it; with `rewrite` false the file
// is only compared. A file already in form is never written (its time stamp stays).
Result<bool> formatJsonFile(const std::filesystem::path& file, bool rewrite);

// Replaces the file's contents through a file beside it renamed over it, so a full disk or a
// failed write leaves the old file as it was.
Result<void> replaceFile(const std::filesystem::path& file, const std::string& text);

// The whole file, or an error naming it.
Result<std::string> readWholeFile(const std::filesystem::path& file);

}   // namespace platform
