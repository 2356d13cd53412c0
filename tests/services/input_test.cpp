// tests/services/input_test.cpp - the input script: its errors, and the frame rules of pointer,
// touches, keys and clicks as the game sees them frame by frame.
#include <gtest/gtest.h>

#include "platform/services/input.h"

using namespace platform;

namespace {

// Test helper that turns a refused script into a recorded failure carrying the parser's own
// message, then returns null. It uses EXPECT_TRUE because gtest's ASSERT macros return without a
// value and so don't compile in a function that returns one. The resolver defaults to empty, which
// suits scripts without "click" events.
std::unique_ptr<InputSource> script(std::string_view text, ClickResolver resolver = {}) {
    auto made = makeScriptedInput(text, std::move(resolver));
    EXPECT_TRUE(made) << made.error();
    return made ? std::move(made.value()) : nullptr;
}

// Frames 1..count, as the engine samples them.
std::vector<InputState> play(InputSource& input, int count) {
    // Every frame gets its own default-constructed state, so whatever lasts across frames, such as
    // a held pointer or its position, has to come from the source and not from a state filled
    // earlier. Frames count from 1 and the vector from 0: frame 1 lands in frames[0].
    std::vector<InputState> frames(count);
    for (int f = 1; f <= count; ++f) input.sample(f, frames[f - 1]);
    return frames;
}

// Each script is refused when the source is made, before any frame is sampled. The expected text
// is searched for inside the message, so an entry may leave out its start or its end.
TEST(InputScript, AMalformedScriptIsRefusedNamingTheEventAndTheField) {
    struct Case {
        const char* script;
        const char* error;
    };
    // Event numbers in the messages count from 0 in list order: the stray 7 after one good event
    // is reported as [1]. Size is refused at two levels: 1e999 overflows a double, so the JSON
    // parse itself fails, while 1e39 parses as a double but exceeds the largest float (about
    // 3.4e38), so the complaint names the field "x".
    const Case cases[] = {
        {R"([{"frame": 1, "key": "N"})", "input script: not valid JSON"},
        {R"([{"frame": 1e999, "key": "N"}])", "input script: not valid JSON (number overflow"},
        {R"({"frame": 1, "key": "N"})", "input script: expected a list of events"},
        {R"([{"frame": 1, "key": "N"}, 7])", "input script event [1]: expected an object"},
        {R"([{"key": "N"}])", "input script event [0]: \"frame\" is missing"},
        {R"([{"frame": -1, "key": "N"}])", "event [0]: \"frame\": expected a frame number"},
        {R"([{"frame": 2.5, "key": "N"}])", "event [0]: \"frame\": expected a frame number"},
        {R"([{"frame": "2", "key": "N"}])", "event [0]: \"frame\": expected a frame number"},
        {R"([{"frame": 2}])", "event [0]: expected one of \"pointer\", \"touch\", \"key\" or \"click\""},
        {R"([{"frame": 2, "key": "N", "click": "A/B"}])", "event [0]: both \"key\" and \"click\""},
        {R"([{"frame": 2, "pointer": "press", "x": 1, "y": 2}])",
         "event [0]: \"pointer\": expected \"down\", \"move\" or \"up\""},
        {R"([{"frame": 2, "pointer": "down", "y": 2}])", "event [0]: \"x\" is missing"},
        {R"([{"frame": 2, "pointer": "move", "x": 1, "y": "2"}])", "event [0]: \"y\": expected a number"},
        {R"([{"frame": 2, "pointer": "up", "x": 1}])", "event [0]: \"y\" is missing"},
        {R"([{"frame": 2, "touch": "down", "x": 1, "y": 2}])", "event [0]: \"finger\" is missing"},
        {R"([{"frame": 2, "touch": "down", "finger": 1.5, "x": 1, "y": 2}])",
         "event [0]: \"finger\": expected a finger id"},
        {R"([{"frame": 2, "key": "NN"}])", "event [0]: \"key\": expected one letter"},
        {R"([{"frame": 2, "key": " "}])", "event [0]: \"key\": expected one letter"},
        {R"([{"frame": 2, "click": ""}])", "event [0]: \"click\": expected the path of a widget"},
        {R"([{"frame": 2, "key": "N", "fram": 3}])", "event [0]: unknown field \"fram\""},
        {R"([{"frame": 2, "key": "N", "x": 3}])", "event [0]: unknown field \"x\""},
        {R"([{"frame": 2, "pointer": "down", "x": 1e39, "y": 2}])", "event [0]: \"x\": expected a number within"},
        {R"([{"frame": 2, "touch": "move", "finger": 0, "x": 1, "y": -1e300}])", "event [0]: \"y\": expected a number"},
    };
    for (const Case& c : cases) {
        // Called directly and not through script(), which would record a failure for the very
        // refusal wanted here.
        auto made = makeScriptedInput(c.script);
        // Fatal, because error() below may only be read from a refused result.
        ASSERT_FALSE(made) << c.script;
        EXPECT_NE(made.error().find(c.error), std::string::npos) << c.script << "\n  gave: " << made.error();
    }
    // The brackets balance, so this is well-formed JSON and only its depth, 20001 lists, can get
    // it refused. The message is compared whole, which pins the limit of 100 as well.
    const std::string deep = "[" + std::string(20000, '[') + std::string(20000, ']') + "]";
    EXPECT_EQ(makeScriptedInput(deep).error(),
              "input script: nested deeper than 100 levels of lists and objects (the limit)");
    // An empty list is a valid script in which nothing happens.
    EXPECT_TRUE(makeScriptedInput("[]"));
}

TEST(InputScript, PointerIsHeldFromThePressFrameToTheFrameBeforeTheRelease) {
    // Listed out of order on purpose: events run by frame, and in list order within a frame.
    auto input = script(R"([
        {"frame": 7, "pointer": "down", "x": 30, "y": 40},
        {"frame": 7, "pointer": "up", "x": 31, "y": 41},
        {"frame": 2, "pointer": "down", "x": 10, "y": 20},
        {"frame": 3, "pointer": "move", "x": 15, "y": 25},
        {"frame": 5, "pointer": "up"}
    ])");
    struct Expected {
        bool pressed, held, released;
        float x;
    };
    // Row i is frame i + 1. Held is already false in the frame that reports the release. The "up"
    // of frame 5 gives no position, so x stays at 15 from the move in frame 3, and it stays there
    // while nothing is pressed. In frame 7 the position is still that of the press, 30; the 31 of
    // the "up" shows only together with the release in frame 8.
    const Expected expected[] = {
        {false, false, false, 0},   // 1
        {true, true, false, 10},   // 2 press
        {false, true, false, 15},   // 3 move
        {false, true, false, 15},   // 4
        {false, false, true, 15},   // 5 release where it was
        {false, false, false, 15},   // 6
        {true, true, false, 30},   // 7 press and release in one frame: a tap, held in its frame ...
        {false, false, true, 31},   // 8 ... and released where it ended in the next
        {false, false, false, 31},   // 9
    };
    std::vector<InputState> frames = play(*input, 9);
    for (size_t f = 0; f < frames.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f + 1));
        EXPECT_EQ(frames[f].pointerPressed, expected[f].pressed);
        EXPECT_EQ(frames[f].pointerHeld, expected[f].held);
        EXPECT_EQ(frames[f].pointerReleased, expected[f].released);
        EXPECT_EQ(frames[f].pointer.x, expected[f].x);
        // Events of the "pointer" kind move the pointer alone and produce no touch.
        EXPECT_TRUE(frames[f].touches.empty());
    }
}

TEST(InputScript, TouchesKeepTheirFingerIdsAndTheFirstFingerDrivesThePointer) {
    auto input = script(R"([
        {"frame": 1, "touch": "down", "finger": 4, "x": 100, "y": 200},
        {"frame": 2, "touch": "down", "finger": 9, "x": 300, "y": 210},
        {"frame": 3, "touch": "move", "finger": 9, "x": 320, "y": 210},
        {"frame": 3, "touch": "up", "finger": 4},
        {"frame": 4, "touch": "up", "finger": 9, "x": 330, "y": 210},
        {"frame": 5, "touch": "down", "finger": 2, "x": 50, "y": 60},
        {"frame": 5, "touch": "up", "finger": 2}
    ])");
    using P = TouchPhase;
    struct Expected {
        // Finger id and phase in the order the frame lists them; the order counts in the
        // comparison.
        std::vector<std::pair<int, TouchPhase>> touches;
        bool pressed, held, released;
        float x;
    };
    // A finger is listed in every frame from its press on, Stationary when no event names it, and
    // once more as Ended before it disappears. Finger 4 owns the pointer, so x stays at 100 after
    // its release in frame 3, although finger 9 moves on to 320 and 330. Finger 2 lands when no
    // other finger is down and therefore becomes the pointer.
    const Expected expected[] = {
        {{{4, P::Began}}, true, true, false, 100},
        {{{4, P::Stationary}, {9, P::Began}}, false, true, false, 100},   // a second finger is no pointer
        {{{4, P::Ended}, {9, P::Moved}}, false, false, true, 100},
        {{{9, P::Ended}}, false, false, false, 100},   // nor does it take the pointer over
        {{{2, P::Began}}, true, true, false, 50},   // a tap within one frame: held in its frame ...
        {{{2, P::Ended}}, false, false, true, 50},   // ... ending, and released, one frame later
        {{}, false, false, false, 50},
    };
    std::vector<InputState> frames = play(*input, 7);
    for (size_t f = 0; f < frames.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f + 1));
        std::vector<std::pair<int, TouchPhase>> touches;
        for (const Touch& t : frames[f].touches) touches.emplace_back(t.fingerId, t.phase);
        EXPECT_EQ(touches, expected[f].touches);
        EXPECT_EQ(frames[f].pointerPressed, expected[f].pressed);
        EXPECT_EQ(frames[f].pointerHeld, expected[f].held);
        EXPECT_EQ(frames[f].pointerReleased, expected[f].released);
        EXPECT_EQ(frames[f].pointer.x, expected[f].x);
    }
    // Finger 9 in frame 3, listed second after finger 4.
    EXPECT_EQ(frames[2].touches[1].position, Vec2(320, 210));
    // An "up" that carries coordinates moves the touch there in the same frame that ends it.
    EXPECT_EQ(frames[3].touches[0].position, Vec2(330, 210));
}

TEST(InputScript, KeysAreDownOnlyInTheirFrameAndClicksTapTheWidgetCentre) {
    // Declared before the input source, whose resolver writes to it by reference, so that it
    // outlives the source.
    std::vector<std::string> asked;
    auto input = script(R"([
        {"frame": 2, "key": "n"},
        {"frame": 3, "key": "N"}, {"frame": 3, "key": "n"},
        {"frame": 4, "click": "Canvas/WinPanel/NextButton"},
        {"frame": 5, "click": "Canvas/Gone"}
    ])",
                        [&](std::string_view path) -> std::optional<Vec2> {
                            asked.emplace_back(path);
                            if (path == "Canvas/WinPanel/NextButton") return Vec2(270, 800);
                            return std::nullopt;
                        });
    std::vector<InputState> frames(6);
    // Sampled by hand and not with play(), so that stderr is captured around frame 5 alone, the
    // frame whose click finds no widget.
    for (int f = 1; f <= 6; ++f) {
        if (f == 5) testing::internal::CaptureStderr();
        input->sample(f, frames[f - 1]);
        if (f == 5) {
            const std::string stderrText = testing::internal::GetCapturedStderr();
            EXPECT_NE(stderrText.find("\"Canvas/Gone\""), std::string::npos) << stderrText;
        }
    }
    EXPECT_FALSE(frames[0].keyDown('N'));
    EXPECT_TRUE(frames[1].keyDown('N'));
    EXPECT_TRUE(frames[1].keyDown('n'));
    // Frame 3 names the key in both cases; it is stored once, as the capital letter.
    EXPECT_EQ(frames[2].keysDown, std::vector<int>{'N'});   // one key, however often it is named
    EXPECT_FALSE(frames[3].keyDown('N'));

    EXPECT_TRUE(frames[3].pointerPressed && frames[3].pointerHeld && !frames[3].pointerReleased);   // a tap
    EXPECT_EQ(frames[3].pointer, Vec2(270, 800));
    // Frame 5 also holds the click that resolves to nothing, and that click doesn't disturb the
    // release still due from the tap of frame 4.
    EXPECT_TRUE(frames[4].pointerReleased && !frames[4].pointerPressed);   // ... released in the next frame
    EXPECT_FALSE(frames[5].pointerPressed || frames[5].pointerReleased);   // no widget: no click
    // Two entries for two clicks: the release in frame 5 doesn't look up the button's path a
    // second time.
    EXPECT_EQ(asked, (std::vector<std::string>{"Canvas/WinPanel/NextButton", "Canvas/Gone"}));   // in their frame
}

}   // namespace
