// src/platform/services/scripted_input.cpp - input from a JSON timeline, for headless runs and tests.
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "platform/core/json_input.h"
#include "platform/core/log.h"
#include "platform/services/input.h"
#include "platform/services/input_builder.h"

namespace platform {

namespace {

using Json = nlohmann::json;

// Parses a JSON list of timed events up front, then replays them into an InputBuilder frame by
// frame. makeScriptedInput hands each element to an EventReader, and the first bad one fails the
// whole script, so nothing is replayed from a half-valid list. The events are then sorted by
// frame, which ScriptedInput relies on: its cursor moves only forward as sample is called. A click
// stays a widget path until its frame comes and is turned into a position then.
struct ScriptEvent {
    // readPointer and readTouch add a phase of 0, 1 or 2 to PointerDown or TouchDown, so each trio
    // must stay together in the order down, move, up.
    enum class Kind { PointerDown, PointerMove, PointerUp, TouchDown, TouchMove, TouchUp, Key, Click };
    long frame = 0;
    Kind kind = Kind::Key;
    // Set for each down and move, because readPosition demands it there. An up may leave it empty,
    // so apply dereferences it only for the other two phases.
    std::optional<Vec2> position;
    int finger = 0;
    int key = 0;
    std::string path;   // click only
};

// Reads one event; every complaint names the event's index and the field.
class EventReader {
public:
    EventReader(const Json& event, size_t index)
        : event_(event), where_("input script event [" + std::to_string(index) + "]") {}

    // The field readers add the names they know to allowed_ as they go, so the check for unknown
    // fields has to come last. {"frame": 3, "key": "N", "x": 5} gets through readKey but fails
    // there, since only "frame" and "key" were allowed.
    Result<ScriptEvent> read() {
        if (!event_.is_object())
            return fail(where_ + ": expected an object such as {\"frame\": 12, \"pointer\": \"down\", ...}");
        ScriptEvent out;
        if (Result<void> r = readFrame(out); !r) return Failure{r.error()};

        const char* const kinds[] = {"pointer", "touch", "key", "click"};
        std::string kind;
        // Goes through all four names instead of stopping at the first hit, so an event with both
        // "key" and "click" is refused rather than half ignored.
        for (const char* k : kinds) {
            if (!event_.contains(k)) continue;
            if (!kind.empty())
                return fail(where_ + ": both \"" + kind + "\" and \"" + k + "\"; one event does one thing");
            kind = k;
        }
        if (kind.empty()) return fail(where_ + ": expected one of \"pointer\", \"touch\", \"key\" or \"click\"");

        Result<void> r = kind == "pointer" ? readPointer(out)
                         : kind == "touch" ? readTouch(out)
                         : kind == "key"   ? readKey(out)
                                           : readClick(out);
        if (!r) return Failure{r.error()};
        for (auto it = event_.begin(); it != event_.end(); ++it)
            if (!allowed_.contains(it.key())) return fail(where_ + ": unknown field \"" + shownText(it.key()) + "\"");
        return out;
    }

private:
    Failure wrong(const std::string& field, const std::string& expected) const {
        return fail(where_ + ": \"" + field + "\": expected " + expected);
    }

    // The value must be written as an integer: 12 passes, 12.0 is a floating-point number to the
    // JSON library and is refused.
    Result<void> readFrame(ScriptEvent& out) {
        allowed_.insert("frame");
        if (!event_.contains("frame")) return fail(where_ + ": \"frame\" is missing");
        // operator[] on a const JSON object requires the key to exist, hence the contains test
        // before it.
        const Json& frame = event_["frame"];
        if (!frame.is_number_integer() || frame.get<long long>() < 0 || frame.get<long long>() > (1LL << 40))
            return wrong("frame", "a frame number (a whole number, 0 or more)");
        out.frame = frame.get<long>();
        return {};
    }

    // "down" / "move" / "up"; the index into the three kinds that follow `first`.
    Result<int> readPhase(const std::string& field) {
        allowed_.insert(field);
        // The field is known to exist, because read chose the kind by finding it. A value that is
        // not a string simply compares unequal, so {"pointer": 1} ends in the complaint below.
        const Json& phase = event_[field];
        if (phase == "down") return 0;
        if (phase == "move") return 1;
        if (phase == "up") return 2;
        return wrong(field, "\"down\", \"move\" or \"up\"");
    }

    // x and y go together: if one is given the other is demanded, even when the position is
    // optional. With neither given and required false, out.position stays empty.
    Result<void> readPosition(ScriptEvent& out, bool required) {
        allowed_.insert("x");
        allowed_.insert("y");
        const bool hasX = event_.contains("x"), hasY = event_.contains("y");
        if (!hasX && !hasY && !required) return {};
        for (const char* axis : {"x", "y"}) {
            if (!event_.contains(axis)) return fail(where_ + ": \"" + axis + "\" is missing");
            const Json& value = event_[axis];
            // 1e300 is finite as a double but lies beyond a float, so the narrowed value is tested
            // as well.
            if (!value.is_number() || !std::isfinite(value.get<double>()) ||
                !std::isfinite(static_cast<float>(value.get<double>())))
                return wrong(axis, "a number within the range of a float");
        }
        out.position =
            Vec2(static_cast<float>(event_["x"].get<double>()), static_cast<float>(event_["y"].get<double>()));
        return {};
    }

    Result<void> readPointer(ScriptEvent& out) {
        Result<int> phase = readPhase("pointer");
        if (!phase) return Failure{phase.error()};
        out.kind = static_cast<ScriptEvent::Kind>(static_cast<int>(ScriptEvent::Kind::PointerDown) + phase.value());
        // Only an up, phase 2, may leave out its position.
        return readPosition(out, phase.value() != 2);
    }

    Result<void> readTouch(ScriptEvent& out) {
        Result<int> phase = readPhase("touch");
        if (!phase) return Failure{phase.error()};
        // For "up" the phase is 2, and TouchDown + 2 is TouchUp.
        out.kind = static_cast<ScriptEvent::Kind>(static_cast<int>(ScriptEvent::Kind::TouchDown) + phase.value());
        allowed_.insert("finger");
        if (!event_.contains("finger")) return fail(where_ + ": \"finger\" is missing");
        const Json& finger = event_["finger"];
        if (!finger.is_number_integer() || finger.get<long long>() < 0 || finger.get<long long>() > 1000000)
            return wrong("finger", "a finger id (a whole number, 0 or more)");
        out.finger = finger.get<int>();
        return readPosition(out, phase.value() != 2);
    }

    Result<void> readKey(ScriptEvent& out) {
        allowed_.insert("key");
        const Json& key = event_["key"];
        // Type and length are tested first, because get_ref throws on a non-string and [0] needs a
        // character to read. The cast to unsigned keeps bytes above 0x7f from turning negative
        // where char is signed. A space, 0x20, falls just below the range.
        if (!key.is_string() || key.get_ref<const std::string&>().size() != 1 ||
            static_cast<unsigned char>(key.get_ref<const std::string&>()[0]) < 0x21 ||
            static_cast<unsigned char>(key.get_ref<const std::string&>()[0]) > 0x7e)
            return wrong("key", "one letter, digit or sign, such as \"N\"");
        out.kind = ScriptEvent::Kind::Key;
        out.key = key.get_ref<const std::string&>()[0];
        return {};
    }

    // Checks only the form of the path. Whether such a widget can be found is settled when the
    // click is played.
    Result<void> readClick(ScriptEvent& out) {
        allowed_.insert("click");
        const Json& path = event_["click"];
        if (!path.is_string() || path.get_ref<const std::string&>().empty())
            return wrong("click", "the path of a widget, such as \"Canvas/WinPanel/NextButton\"");
        out.kind = ScriptEvent::Kind::Click;
        out.path = path.get<std::string>();
        return {};
    }

    // Borrowed from the parsed document, which must outlive the reader.
    const Json& event_;
    std::string where_;
    std::set<std::string, std::less<>> allowed_;
};

class ScriptedInput final : public InputSource {
public:
    ScriptedInput(std::vector<ScriptEvent> events, ClickResolver resolveClick)
        : events_(std::move(events)), resolveClick_(std::move(resolveClick)) {}

    // Applies what is due by this frame, including events of frames that were skipped, before the
    // builder closes the frame into out. With events at frames 3, 3 and 7, sample(5) applies the
    // first two and leaves next_ at 2.
    void sample(long frame, InputState& out) override {
        for (; next_ < events_.size() && events_[next_].frame <= frame; ++next_) apply(events_[next_]);
        builder_.finishFrame(out);
    }

private:
    void apply(const ScriptEvent& e) {
        using Kind = ScriptEvent::Kind;
        switch (e.kind) {
            case Kind::PointerDown:
                builder_.pointerDown(*e.position);
                break;
            case Kind::PointerMove:
                builder_.pointerMove(*e.position);
                break;
            case Kind::PointerUp:
                // Passed on as an optional, since an up may come without a position.
                builder_.pointerUp(e.position);
                break;
            case Kind::TouchDown:
                builder_.touchDown(e.finger, *e.position);
                break;
            case Kind::TouchMove:
                builder_.touchMove(e.finger, *e.position);
                break;
            case Kind::TouchUp:
                builder_.touchUp(e.finger, e.position);
                break;
            case Kind::Key:
                builder_.keyDown(e.key);
                break;
            case Kind::Click:
                click(e);
                break;
        }
    }

    // A press and a release at the widget's centre in the same frame, as a quick tap.
    void click(const ScriptEvent& e) {
        // Without a resolver the click is treated like a widget that was not found: a warning, and
        // the script goes on.
        std::optional<Vec2> centre = resolveClick_ ? resolveClick_(e.path) : std::nullopt;
        if (!centre) {
            log::warning("input script: frame " + std::to_string(e.frame) + ": no visible widget \"" +
                         shownText(e.path) + "\" to click; the click is skipped");
            return;
        }
        builder_.pointerDown(*centre);
        builder_.pointerUp(*centre);
    }

    std::vector<ScriptEvent> events_;
    // Index of the first event not yet applied.
    size_t next_ = 0;
    ClickResolver resolveClick_;
    InputBuilder builder_;
};

}   // namespace

// An empty list is accepted and gives a source without events.
Result<std::unique_ptr<InputSource>> makeScriptedInput(std::string_view scriptText, ClickResolver resolveClick) {
    std::string error;
    std::optional<Json> parsed = parseJsonInput(scriptText, error);
    if (!parsed) {
        // Turns "not valid JSON: X" into "not valid JSON (X)", so the prefix added below does not
        // lead to a chain of colons. Other errors pass through unchanged.
        if (constexpr std::string_view invalid = "not valid JSON: "; error.starts_with(invalid))
            error = "not valid JSON (" + error.substr(invalid.size()) + ")";
        return fail("input script: " + error);
    }
    const Json& script = *parsed;
    if (!script.is_array())
        return fail("input script: expected a list of events, such as [{\"frame\": 12, \"key\": \"N\"}]");

    std::vector<ScriptEvent> events;
    events.reserve(script.size());
    for (size_t i = 0; i < script.size(); ++i) {
        // The index in a complaint is the place in the list as written, because sorting comes
        // later.
        Result<ScriptEvent> event = EventReader(script[i], i).read();
        if (!event) return Failure{event.error()};
        events.push_back(std::move(event.value()));
    }
    // Frame order; events of one frame keep their order in the list.
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return std::unique_ptr<InputSource>(std::make_unique<ScriptedInput>(std::move(events), std::move(resolveClick)));
}

}   // namespace platform
