// tests/services/sdl_input_test.cpp - the window's SDL events as the game sees them: small finger
// ids, made-up events ignored, the left button and first key presses only.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/services/input.h"

using namespace platform;

namespace {

SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID device = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}
SDL_Event mouseButton(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}
SDL_Event key(SDL_Keycode sym, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat;
    return e;
}

std::vector<std::pair<int, TouchPhase>> touchesOf(const InputState& s) {
    std::vector<std::pair<int, TouchPhase>> out;
    for (const Touch& t : s.touches) out.emplace_back(t.fingerId, t.phase);
    return out;
}

TEST(SdlInput, FingersGetTheLowestFreeSmallIdWhileTheyAreDown) {
    auto input = makeSdlInput(500, 1000);
    InputState s;
    auto send = [&](SDL_Event e) { input->handleEvent(&e); };
    using P = TouchPhase;

    send(finger(SDL_FINGERDOWN, 7000000001, 0.5f, 0.25f));
    send(finger(SDL_FINGERDOWN, 42, 0.1f, 0.1f));
    send(finger(SDL_FINGERDOWN, 5, 0.2f, 0.2f, SDL_MOUSE_TOUCHID));   // made up from the mouse
    input->sample(1, s);
    EXPECT_EQ(touchesOf(s), (std::vector<std::pair<int, P>>{{0, P::Began}, {1, P::Began}}));
    EXPECT_EQ(s.touches[0].position, Vec2(250, 250));   // normalised, scaled to the window
    EXPECT_TRUE(s.pointerPressed);

    send(finger(SDL_FINGERUP, 7000000001, 0.5f, 0.3f));
    send(finger(SDL_FINGERDOWN, 99, 0.9f, 0.9f));   // takes the id the first finger left
    send(finger(SDL_FINGERMOTION, 42, 0.2f, 0.1f));
    input->sample(2, s);
    EXPECT_EQ(touchesOf(s), (std::vector<std::pair<int, P>>{{0, P::Ended}, {1, P::Moved}, {0, P::Began}}));
    EXPECT_TRUE(s.pointerReleased);
    EXPECT_EQ(s.pointer, Vec2(250, 300));

    send(finger(SDL_FINGERMOTION, 123456, 0.4f, 0.4f));   // never went down: nothing
    input->sample(3, s);
    EXPECT_EQ(touchesOf(s), (std::vector<std::pair<int, P>>{{1, P::Stationary}, {0, P::Stationary}}));
}

TEST(SdlInput, TheLeftButtonIsThePointerAndKeysCountOnceAPress) {
    auto input = makeSdlInput(500, 1000);
    InputState s;
    auto send = [&](SDL_Event e) { input->handleEvent(&e); };

    send(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20, SDL_TOUCH_MOUSEID));   // made up from a touch
    send(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 20));
    send(key('n', true));   // a held key repeating
    input->sample(1, s);
    EXPECT_FALSE(s.pointerPressed || s.pointerHeld);
    EXPECT_TRUE(s.keysDown.empty());
    EXPECT_TRUE(s.mouseIsFinger);   // a desktop window

    send(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 30, 40));
    send(key('n'));
    send(key(SDLK_F1));   // no character: the game asks for none
    input->sample(2, s);
    EXPECT_TRUE(s.pointerPressed && s.pointerHeld);
    EXPECT_EQ(s.pointer, Vec2(30, 40));
    EXPECT_EQ(s.keysDown, std::vector<int>{'N'});

    send(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 35, 45));
    input->sample(3, s);
    EXPECT_TRUE(s.pointerReleased && !s.pointerHeld);
    EXPECT_EQ(s.pointer, Vec2(35, 45));
}

// A click within one frame starts the group and hides the start screen as a touch tap does: the
// press is held for its frame and the release comes with the next.
TEST(SdlInput, AClickWithinOneFrameIsATap) {
    auto input = makeSdlInput(500, 1000);
    InputState s;
    auto send = [&](SDL_Event e) { input->handleEvent(&e); };

    send(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 30, 40));
    send(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 31, 41));
    input->sample(1, s);
    EXPECT_TRUE(s.pointerPressed && s.pointerHeld);
    EXPECT_FALSE(s.pointerReleased);
    EXPECT_EQ(s.pointer, Vec2(30, 40));
    input->sample(2, s);
    EXPECT_TRUE(s.pointerReleased && !s.pointerHeld && !s.pointerPressed);
    EXPECT_EQ(s.pointer, Vec2(31, 41));
    input->sample(3, s);
    EXPECT_FALSE(s.pointerPressed || s.pointerHeld || s.pointerReleased);

    // Two clicks in one frame: the first ends before the second begins, nothing is lost.
    send(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1));
    send(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 1));
    send(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2, 2));
    send(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 2, 2));
    input->sample(4, s);
    EXPECT_TRUE(s.pointerPressed && s.pointerHeld);
    input->sample(5, s);
    EXPECT_TRUE(s.pointerReleased && !s.pointerHeld);
}

}   // namespace
