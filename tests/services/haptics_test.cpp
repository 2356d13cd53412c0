// tests/services/haptics_test.cpp - haptic impulses: every backend traces each one, the recorder
// keeps the arguments, and SDL without a haptic device stays quiet.
#include <gtest/gtest.h>

#include "platform/services/haptics.h"
#include "services/services_support.h"

using namespace platform;

namespace {

// Plays impulses through each haptics backend and reads them back from the trace or from the
// recorder's own call list. A new TraceRecorder for each backend keeps one backend's events out of
// the next one's comparison, which also checks their order.
TEST(Haptics, EveryBackendTracesEachImpulseWithItsStrength) {
    struct Backend {
        const char* name;
        // A lambda converts to this pointer only if its return type matches exactly, so the
        // recording entry converts its result to the base type itself.
        std::unique_ptr<Haptics> (*make)();
    };
    const Backend backends[] = {
        {"sdl", [] { return makeSdlHaptics(); }},   // these machines have no haptic device
        {"null", [] { return makeNullHaptics(); }},
        {"recording", [] { return std::unique_ptr<Haptics>(makeRecordingHaptics()); }},
    };
    for (const Backend& backend : backends) {
        SCOPED_TRACE(backend.name);
        TraceRecorder trace;
        auto haptics = backend.make();
        haptics->play(HapticKind::Light);
        haptics->play(HapticKind::Soft);
        haptics->play(HapticKind::Heavy);
        std::vector<std::string> strengths;
        for (const auto& e : trace.events) {
            EXPECT_EQ(e["kind"], "haptic");
            strengths.push_back(e["strength"]);
        }
        EXPECT_EQ(strengths, (std::vector<std::string>{"light", "soft", "heavy"}));
    }
}

TEST(Haptics, RecorderKeepsTheArgumentsOfEachCall) {
    auto haptics = makeRecordingHaptics();
    haptics->play(HapticKind::Soft);
    haptics->play(HapticKind::Heavy, true, true, 3);
    // The first entry shows the defaults a call with only a kind is recorded with: false, false
    // and -1.
    EXPECT_EQ(haptics->calls(),
              (std::vector<HapticCall>{{HapticKind::Soft, false, false, -1}, {HapticKind::Heavy, true, true, 3}}));
}

}   // namespace
