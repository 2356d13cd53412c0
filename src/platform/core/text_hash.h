// src/platform/core/text_hash.h - a string hash that also takes string_views, so a lookup by a
// view needs no temporary string (std::unordered_map<std::string, V, TextHash, std::equal_to<>>).
#pragma once
#include <cstddef>
#include <functional>
#include <string_view>

namespace platform {

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

}   // namespace platform
