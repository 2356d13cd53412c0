// src/platform/core/interned.cpp
#include "platform/core/interned.h"

#include <unordered_set>

namespace platform {

namespace {
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
}  // namespace

const std::string& interned(std::string_view text) {
    static std::unordered_set<std::string, TextHash, std::equal_to<>> texts;   // never shrinks: entries stay put
    auto it = texts.find(text);
    if (it == texts.end()) it = texts.emplace(text).first;
    return *it;
}

}  // namespace platform
