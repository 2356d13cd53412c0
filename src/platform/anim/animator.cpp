// src/platform/anim/animator.cpp
#include "platform/anim/animator.h"

#include <algorithm>
#include <map>

#include "platform/core/interned.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/scene/world.h"

namespace platform {

namespace {
std::vector<std::string>& statesWithClips() {
    static std::vector<std::string> states;   // named once by the game at start-up
    return states;
}
}   // namespace

// Replaces the whole list. It must come before the first animator parses its switches, because
// parse results, errors included, are cached and not checked again.
void Animator::setStatesWithClips(std::vector<std::string> states) { statesWithClips() = std::move(states); }

bool Animator::hasClip(std::string_view state) {
    const std::vector<std::string>& states = statesWithClips();
    // An empty list accepts every state, so nothing is reported until the game has named its
    // clips.
    return states.empty() || std::find(states.begin(), states.end(), state) != states.end();
}

// "Walking:Idle:Run" gives parameter Walking, Idle when false and Run when true.
bool Animator::parseSwitch(std::string_view s, BoolSwitch& out, std::string& error) {
    auto a = s.find(':');
    // A missing first colon is passed on as npos, since npos + 1 would wrap to 0 and search from
    // the start.
    auto b = a == std::string_view::npos ? a : s.find(':', a + 1);
    if (a == std::string_view::npos || b == std::string_view::npos || s.find(':', b + 1) != std::string_view::npos) {
        error = "switch '" + std::string(s) + "' is not of the form \"Parameter:WhenFalse:WhenTrue\"";
        return false;
    }
    out = {std::string(s.substr(0, a)), std::string(s.substr(a + 1, b - a - 1)), std::string(s.substr(b + 1))};
    if (out.parameter.empty()) {
        error = "switch '" + std::string(s) + "' names no parameter";
        return false;
    }
    for (const std::string* state : {&out.whenFalse, &out.whenTrue})
        if (!hasClip(*state)) {
            error = "switch '" + std::string(s) + "' names '" + *state + "', a state with no clip";
            return false;
        }
    return true;
}

namespace {
// The switches of every animator with the same list, parsed once: a group's thousands of
// animators share one. Kept for the process, like the interned names they hold.
struct ParsedSwitches {
    std::vector<Animator::Switch> switches;
    std::vector<std::string> errors;
};
const ParsedSwitches& parsedSwitchesOf(const std::vector<std::string>& texts) {
    // Map nodes stay put as entries are added and none is erased, so animators can keep pointers
    // into them.
    static std::map<std::vector<std::string>, ParsedSwitches, std::less<>> parsed;
    auto it = parsed.find(texts);
    if (it != parsed.end()) return it->second;
    ParsedSwitches made;
    for (const std::string& text : texts) {
        Animator::BoolSwitch sw;
        std::string error;
        if (Animator::parseSwitch(text, sw, error))
            made.switches.push_back({&interned(sw.parameter), &interned(sw.whenFalse), &interned(sw.whenTrue)});
        else
            made.errors.push_back(std::move(error));
    }
    return parsed.emplace(texts, std::move(made)).first->second;
}
}   // namespace

void Animator::parseSwitches() {
    // Both awake and setBool call this, so a setBool that comes before awake still finds its
    // switches.
    if (parsedSwitches_) return;
    const ParsedSwitches& parsed = parsedSwitchesOf(switches);
    for (const std::string& error : parsed.errors)
        log::error("animator on '" + object().world().pathOf(object()) + "': " + error + "; it is ignored");
    parsedSwitches_ = &parsed.switches;
}

void Animator::awake() {
    parseSwitches();
    // A state already set by an earlier play or setBool wins over the initial one.
    if (state_->empty() && !initialState.get().empty()) play(initialState);
}

void Animator::onEnable() {
    // Only the start mark moves to now; stateTime_ keeps what onDisable stored.
    since_ = Time::time;
    running_ = true;
}

void Animator::onDisable() {
    stateTime_ = stateTime();
    running_ = false;
}

void Animator::play(std::string state) {
    // Warns once per animator, and the unknown state is entered all the same.
    if (!warnedUnknown_ && !hasClip(state)) {
        warnedUnknown_ = true;
        log::warning("animator on '" + object().world().pathOf(object()) + "': no clip for the state '" + state + "'");
    }
    // States are held as interned pointers, which lets setBool compare them by address.
    state_ = &interned(state);
    stateTime_ = 0;
    since_ = Time::time;
}

void Animator::setBool(std::string_view parameter, bool value) {
    parseSwitches();
    if (!bools_) bools_ = std::make_unique<std::vector<std::pair<const std::string*, bool>>>();
    bool found = false;
    for (auto& [n, v] : *bools_)
        if (*n == parameter) {
            v = value;
            found = true;
        }
    if (!found) bools_->emplace_back(&interned(parameter), value);
    // With "Walking:Idle:Run", true moves Idle to Run but leaves a state such as Jump alone. The
    // old value is not consulted, so repeating true in Idle switches again. Switches run in list
    // order on the current state, so a later one can move on from the state an earlier one
    // entered.
    for (const Switch& s : *parsedSwitches_) {
        if (*s.parameter != parameter) continue;
        const std::string* from = value ? s.whenFalse : s.whenTrue;
        const std::string* to = value ? s.whenTrue : s.whenFalse;
        if (state_ == from || state_->empty()) play(*to);
    }
}

bool Animator::getBool(std::string_view parameter) const {
    if (bools_)
        for (auto& [name, v] : *bools_)
            if (*name == parameter) return v;
    // A parameter that was never set reads as false.
    return false;
}

}   // namespace platform
