// src/platform/anim/animator.cpp
#include "platform/anim/animator.h"

#include "platform/core/time.h"

namespace platform {

RUNNER_COMPONENT(Animator);

void Animator::awake() {
    parsedSwitches_.clear();
    for (const std::string& s : switches) {
        auto a = s.find(':'), b = s.find(':', a == std::string::npos ? a : a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        parsedSwitches_.push_back({s.substr(0, a), s.substr(a + 1, b - a - 1), s.substr(b + 1)});
    }
    if (state_.empty() && !initialState.empty()) play(initialState);
}

void Animator::update() { stateTime_ += Time::deltaTime * speed; }

void Animator::play(std::string_view state) {
    state_ = std::string(state);
    stateTime_ = 0;
}

void Animator::setBool(std::string_view parameter, bool value) {
    bool found = false;
    for (auto& [name, v] : bools_)
        if (name == parameter) { v = value; found = true; }
    if (!found) bools_.emplace_back(std::string(parameter), value);
    for (const BoolSwitch& s : parsedSwitches_) {
        if (s.parameter != parameter) continue;
        const std::string& from = value ? s.whenFalse : s.whenTrue;
        const std::string& to = value ? s.whenTrue : s.whenFalse;
        if (state_ == from || state_.empty()) play(to);
    }
}

bool Animator::getBool(std::string_view parameter) const {
    for (auto& [name, v] : bools_)
        if (name == parameter) return v;
    return false;
}

}  // namespace platform
