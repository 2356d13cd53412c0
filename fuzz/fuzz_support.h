// fuzz/fuzz_support.h - what every fuzz target asks of an error: one line, of a sane length.
#pragma once
#include <string_view>

namespace fuzz {

inline void expectOneLine(std::string_view error) {
    if (error.find('\n') != std::string_view::npos || error.find('\r') != std::string_view::npos || error.size() > 4000)
        __builtin_trap();
}

}   // namespace fuzz
