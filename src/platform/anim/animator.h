// src/platform/anim/animator.h - an animation controller: named states entered at once, bool
// parameters that switch between states, and the name of the state playing.
#pragma once
#include <string>
#include <vector>

#include "platform/scene/registry.h"

namespace platform {

class Animator : public Behaviour {
public:
    // A bool parameter's effect: while it is true, `whenTrue` plays in place of `whenFalse`
    // ("Walking": "Idle" <-> "Walking"). Only switches away from one of the two states it names.
    struct BoolSwitch {
        std::string parameter, whenFalse, whenTrue;
    };

    std::string initialState;                 // "" plays nothing until a state is entered
    std::vector<std::string> switches;        // "Walking:Idle:Walking" = parameter:whenFalse:whenTrue
    float speed = 1;
    template <class V> void fields(V& v) { v("initialState", initialState); v("switches", switches); v("speed", speed); }

    void awake() override;
    void update() override;

    // Enters the state at once, with no blend; its clip starts from the beginning.
    void play(std::string_view state);
    void setBool(std::string_view parameter, bool value);
    bool getBool(std::string_view parameter) const;
    // The state playing on the first layer; "" when nothing plays.
    const std::string& currentStateName() const { return state_; }
    float stateTime() const { return stateTime_; }   // seconds in the current state

private:
    std::vector<BoolSwitch> parsedSwitches_;
    std::vector<std::pair<std::string, bool>> bools_;
    std::string state_;
    float stateTime_ = 0;
};

}  // namespace platform
