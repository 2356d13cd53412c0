// src/platform/anim/animator.h - animation controllers: named states entered at once, bool
// parameters that switch between states, the name of the state playing and its clip time, and a
// two-bone reach that a renderer below it poses while it is on. The clips themselves are the
// game's: it names the states that have one.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/interned.h"
#include "platform/core/time.h"
#include "platform/scene/fields.h"

namespace platform {

class Animator : public Behaviour {
public:
    // A bool parameter's effect: while it is true, `whenTrue` plays in place of `whenFalse`
    // ("Walking": "Idle" <-> "Walking"). Only switches away from one of the two states it names.
    struct BoolSwitch {
        std::string parameter, whenFalse, whenTrue;
    };
    // The switch `text` ("Walking:Idle:Walking" = parameter:whenFalse:whenTrue) describes; false with
    // `error` set when it is malformed or names a state that has no clip.
    static bool parseSwitch(std::string_view text, BoolSwitch& out, std::string& error);

    Shared<std::string> initialState;   // "" plays nothing until a state is entered
    Shared<std::vector<std::string>> switches;   // "Walking:Idle:Walking" = parameter:whenFalse:whenTrue
    float speed = 1;   // clip seconds per game second
    template <class V> void fields(V& v) {
        v("initialState", initialState);
        v("switches", switches);
        v("speed", speed);
    }
    template <class V> static void operations(V& v) { v("play", &Animator::play); }

    void awake() override;
    void onEnable() override;
    void onDisable() override;

    // The states that have a clip, as the game names them: a switch naming another is refused and
    // playing one warns once. Until a game names any, every state counts as having one.
    static void setStatesWithClips(std::vector<std::string> states);
    static bool hasClip(std::string_view state);

    // Enters the state at once, with no blend; its clip starts from the beginning, also when it was
    // already playing. A name without a clip still becomes the current state (the game poses it
    // as it poses unknown states), with one warning per animator.
    void play(std::string state);
    void setBool(std::string_view parameter, bool value);
    bool getBool(std::string_view parameter) const;
    // The state playing on the first layer; "" when nothing plays.
    const std::string& currentStateName() const { return *state_; }
    // Clip seconds in the current state: read from the game clock, so that a group's thousands of
    // animators cost the frame nothing. Time stands still while the animator is not enabled.
    float stateTime() const {
        return running_ ? stateTime_ + static_cast<float>(Time::time - since_) * speed : stateTime_;
    }

    // A parsed switch. Parameter and state names are shared copies: a group's animators all use
    // the same few.
    struct Switch {
        const std::string *parameter, *whenFalse, *whenTrue;
    };

private:
    void parseSwitches();
    float stateTime_ = 0;   // up to since_ (beside speed: an animator is 104 bytes)
    const std::vector<Switch>* parsedSwitches_ = nullptr;   // shared by every animator with these switches
    // The parameters set so far, made on the first: most animators of a large scene never set one.
    std::unique_ptr<std::vector<std::pair<const std::string*, bool>>> bools_;
    const std::string* state_ = &interned("");
    double since_ = 0;   // game time when stateTime_ was last brought up to date
    bool running_ = false;   // enabled and active: its clip time moves on with the game clock
    bool warnedUnknown_ = false;
};

// A two-bone reach of the hands toward a target. Code only enables and disables it; a renderer on
// this object or below poses the reach while it is on.
class IkReach : public Behaviour {
public:
    Ref<SceneObject> target;   // what the hands hold, if the scene has it as an object; informative
    template <class V> void fields(V& v) { v("target", target); }
    bool reaching() const { return isActiveAndEnabled(); }
};

}   // namespace platform
