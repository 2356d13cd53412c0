// tools/roadtool/json_format.h - JSON laid out as people write level files: one key or item a line,
// but a list of plain values (a vector, a rotation) kept on one line, wrapped only when long.
#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace roadtool {

std::string formatJson(const nlohmann::ordered_json& value);

}   // namespace roadtool
