// src/shell/first_time_hint.h - what to do, said once: the first level that brings a mechanic
// (moves and gates, walls, water, fights, skins, the shop) shows a short text or a hand for a few
// seconds, and the store remembers it ("HINT" and the mechanic's name, 1 once shown), so no later
// level shows it again.
//
// Scene data, on an object of the level's canvas:
//   "FirstTimeHint": {"mechanic": "walls", "shown": "<the hint's object, inactive>",
//                     "hand": "<an image under it, optional>", "handSwipe": [120, 0]}
// `shown` holds the text and the hand, laid out as any widget; it shows `delay` seconds after the
// level starts and stays until `seconds` after the player's first press (so it is read on the
// start screen and fades once the run is under way). A hand slides to and fro by `handSwipe`
// reference pixels (a drag), or taps in place when that is [0, 0]. With `onCall` the hint waits
// for its operation showTheHint (a trigger zone, a scene event) instead of the level's start.
// With `minimumDiamonds` it waits for a level where the wallet holds that many (the shop's hint).
#pragma once
#include <string>

#include "platform/core/math.h"
#include "platform/scene/fields.h"

namespace shell {

class FirstTimeHint : public platform::Behaviour {
public:
    enum class Phase { Idle, Waiting, Showing, Done };
    static constexpr const char* kDescription =
        "a hint shown once: the first level with a mechanic shows `shown` (a text, a hand) from `delay` s "
        "after its start until `seconds` after the first press; the store keeps HINT<mechanic> = 1";
    std::string mechanic;   // the store remembers "HINT" + mechanic
    platform::Ref<platform::SceneObject> shown;   // the text and/or hand, inactive until shown
    platform::Ref<platform::SceneObject> hand;   // optional: drags or taps while shown
    platform::Vec2 handSwipe{0, 0};   // reference pixels to and fro; [0, 0] taps in place
    float delay = 0.3f;   // seconds after the level starts (or after showTheHint)
    float seconds = 3.5f;   // shown for this long after the first press
    int minimumDiamonds = 0;   // shown only when "DIAMONDS" holds at least this many
    bool onCall = false;   // shown by showTheHint, not at the level's start
    template <class V> void fields(V& v) {
        v("mechanic", mechanic);
        v("shown", shown);
        v("hand", hand);
        v("handSwipe", handSwipe);
        v("delay", delay);
        v("seconds", seconds);
        v("minimumDiamonds", minimumDiamonds);
        v("onCall", onCall);
    }
    template <class V> static void operations(V& v) { v("showTheHint", &FirstTimeHint::showTheHint); }
    std::string sceneProblem() const;

    static std::string storeKey(std::string_view mechanic) { return "HINT" + std::string(mechanic); }
    bool isShowing() const { return phase_ == Phase::Showing; }

    void showTheHint();   // starts the wait of `delay` seconds; once per level, once per store
    void start() override;
    void update() override;

private:
    void hide();
    Phase phase_ = Phase::Idle;
    float clock_ = 0;   // seconds in the phase
    float sincePress_ = -1;   // seconds since the first press while shown; -1 before it
    platform::Vec3 handHome_{0};
};

}   // namespace shell
