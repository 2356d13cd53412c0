// tests/support/test_types.h - component types a test file defines for itself. They are registered
// by the test programs' main(), after the engine's and the game's own types, so their schemas can
// name those and nothing depends on the order of static initialisers.
#pragma once
#include <vector>

#include "platform/scene/registry.h"

namespace test_types {

inline std::vector<void (*)()>& pending() {
    static std::vector<void (*)()> registrations;
    return registrations;
}

// main() calls this once, before the first test.
inline void registerAll() {
    for (auto registration : pending()) registration();
    pending().clear();
}

}   // namespace test_types

// Puts a type on the list main() registers under its own name; put it in the test file.
#define RUNNER_TEST_TYPE(Type)                                                                                         \
    [[maybe_unused]] static const bool runnerTestType_##Type =                                                         \
        (::test_types::pending().push_back([] { ::platform::Registry::registerType<Type>(#Type); }), true)
