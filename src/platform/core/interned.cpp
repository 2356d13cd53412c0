// src/platform/core/interned.cpp
#include "platform/core/interned.h"

#include <unordered_set>

#include "platform/core/text_hash.h"

namespace platform {

// Searches by view without building a string, and copies the text only when it is new; the
// returned reference points into the set.
const std::string& interned(std::string_view text) {
    static std::unordered_set<std::string, TextHash, std::equal_to<>> texts;   // never shrinks: entries stay put
    auto it = texts.find(text);
    if (it == texts.end()) it = texts.emplace(text).first;
    return *it;
}

}   // namespace platform
