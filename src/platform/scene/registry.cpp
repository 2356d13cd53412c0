// src/platform/scene/registry.cpp - component types by name, and field value conversion.
#include "platform/scene/registry.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/core/log.h"
#include "platform/scene/scene_object.h"

namespace platform {

// The map is made on the first call, so a type may be registered from another file's static
// initialisation, whatever the order. Its entries stay where they are as more are added, which
// keeps the pointers given out by find, all and typeOf good. std::less<> lets a string_view be
// looked up without building a string.
std::map<std::string, ComponentType, std::less<>>& Registry::types() {
    static std::map<std::string, ComponentType, std::less<>> t;
    return t;
}
// The way back, from C++ type to registered name. nameOf returns views into these strings; a
// rehash does not move them, so a view lasts as long as its entry.
std::unordered_map<std::type_index, std::string>& Registry::names() {
    static std::unordered_map<std::type_index, std::string> n;
    return n;
}

const ComponentType* Registry::find(std::string_view name) {
    auto it = types().find(name);
    return it == types().end() ? nullptr : &it->second;
}

// Refilled on every call, in name order, so types registered since the last call appear. All
// callers share the one list: a further call inside a loop over it invalidates that loop's
// iterators.
const std::vector<const ComponentType*>& Registry::all() {
    static std::vector<const ComponentType*> list;
    list.clear();
    for (auto& [name, type] : types()) list.push_back(&type);
    return list;
}

std::string_view Registry::nameOf(const std::type_info& type) {
    auto it = names().find(std::type_index(type));
    return it == names().end() ? std::string_view{} : std::string_view(it->second);
}

// typeid of *this is the object's actual class, not Component. A class derived from a registered
// one but not registered itself therefore gives "", not its base's name.
std::string_view Component::typeName() const { return Registry::nameOf(typeid(*this)); }

const ComponentType* Registry::typeOf(const Component& c) {
    auto it = names().find(std::type_index(typeid(c)));
    return it == names().end() ? nullptr : find(it->second);
}

void detail::duplicateComponentName(const char* name) {
    std::fprintf(stderr, "fatal: two component types are registered as '%s'\n", name);
    std::abort();
}

Action::Action() = default;
Action::Action(const Action&) = default;
Action::Action(Action&&) noexcept = default;
Action& Action::operator=(const Action&) = default;
Action& Action::operator=(Action&&) noexcept = default;
Action::~Action() = default;

bool Action::empty() const { return calls.empty(); }

// Each call is resolved from scratch by names and handle. A step that finds nothing skips that
// call only, and the rest still run.
void Action::invoke() const {
    // Snapshot: a call may change the scene, even this action's owner.
    std::vector<BoundCall> snapshot = calls;
    for (const BoundCall& call : snapshot) {
        // Asked just before each call, so a target removed by an earlier call in the same list is
        // skipped.
        SceneObject* target = call.target.get();
        if (!target) continue;
        const ComponentType* type = Registry::find(call.component);
        if (!type) continue;
        Component* component = nullptr;
        // The first enabled component of that exact type is taken: with two of them and the first
        // disabled, the second gets the call.
        for (auto& c : target->components())
            if (c->typeName() == call.component && c->enabled() && !c->isRemoved()) {
                component = c;
                break;
            }
        if (!component) continue;
        auto op = type->operations.find(call.operation);
        if (op == type->operations.end()) continue;
        // The search loop is over by now, so an operation may add or remove components of the
        // target without upsetting an iteration.
        op->second(*component, call.args);
    }
}

namespace fieldio {

// Never returns. The readers below rely on that: they use the value right after a failed test
// without an else.
void fail(const std::string& expected, const Json& got) {
    throw SceneError("expected " + expected + ", got " + shownValue(got));
}

void read(const Json& j, int& v, FieldContext&) {
    if (!j.is_number_integer()) fail("a whole number", j);
    constexpr auto low = std::numeric_limits<int>::min(), high = std::numeric_limits<int>::max();
    // The range is tested in the 64-bit type the number is held in, before narrowing. 3000000000
    // is unsigned and above 2147483647, so it fails here instead of wrapping to a negative int.
    if (j.is_number_unsigned() ? j.get<std::uint64_t>() > std::uint64_t(high)
                               : j.get<std::int64_t>() < low || j.get<std::int64_t>() > high)
        fail("a whole number from " + std::to_string(low) + " to " + std::to_string(high), j);
    v = j.get<int>();
}

// Takes either the exact, case-sensitive name or its index. With three names, 2 is accepted and 3
// fails with "0 to 2".
int readEnumValue(const Json& j, const std::string_view* names, int count) {
    std::string expected = "one of";
    for (int i = 0; i < count; ++i) expected += std::string(i ? ", " : " ") + "\"" + std::string(names[i]) + "\"";
    if (j.is_string()) {
        const std::string& name = j.get_ref<const std::string&>();
        for (int i = 0; i < count; ++i)
            if (names[i] == name) return i;
        fail(expected, j);
    }
    FieldContext ctx;
    int i = 0;
    // Anything but a string goes through the int reader, so 1.5, true or null is refused there,
    // with its whole-number message.
    read(j, i, ctx);
    if (i < 0 || i >= count) fail(expected + " (or its number, 0 to " + std::to_string(count - 1) + ")", j);
    return i;
}

// A float that is finite; `whole` is the value shown when it is not.
static float finiteFloat(const Json& j, const std::string& expected, const Json& whole) {
    if (!j.is_number()) fail(expected, whole);
    const double d = j.get<double>();
    const float f = static_cast<float>(d);
    // Both are tested because narrowing can overflow: 1e39 is finite as a double but infinite as a
    // float.
    if (!std::isfinite(d) || !std::isfinite(f)) fail(expected + " within the range of a float", whole);
    return f;
}

void read(const Json& j, float& v, FieldContext&) { v = finiteFloat(j, "a number", j); }

// `whole` is the complete array, so an error in one element shows the author the entire value.
static float number(const Json& j, const char* expected, const Json& whole) { return finiteFloat(j, expected, whole); }

void read(const Json& j, Vec2& v, FieldContext&) {
    if (!j.is_array() || j.size() != 2) fail("[x, y]", j);
    v = Vec2(number(j[0], "[x, y]", j), number(j[1], "[x, y]", j));
}

void read(const Json& j, Vec3& v, FieldContext&) {
    if (!j.is_array() || j.size() != 3) fail("[x, y, z]", j);
    v = Vec3(number(j[0], "[x, y, z]", j), number(j[1], "[x, y, z]", j), number(j[2], "[x, y, z]", j));
}

void read(const Json& j, Quat& v, FieldContext& ctx) {
    // The "euler" form is tried first; other keys beside it are ignored.
    if (j.is_object() && j.contains("euler")) {
        Vec3 e;
        read(j["euler"], e, ctx);
        v = fromEulerDegrees(e);
        return;
    }
    if (!j.is_array() || j.size() != 4) fail("[x, y, z, w] or {\"euler\": [x, y, z]}", j);
    const char* ex = "[x, y, z, w]";
    // The file has w last, the constructor takes it first.
    Quat q(number(j[3], ex, j), number(j[0], ex, j), number(j[1], ex, j), number(j[2], ex, j));
    // A length near zero has no direction to normalise, and dividing by it would give NaN or
    // noise. Other lengths are accepted: [0, 0, 0, 2] is stored as [0, 0, 0, 1].
    if (glm::length(q) < 1e-6f) fail("a non-zero rotation", j);
    v = glm::normalize(q);
}

void read(const Json& j, Color& v, FieldContext&) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        // Reads the two digits at `at` without a bounds check, so the length test below must come
        // before its first use. For "#ff8000", hex(1) is 255/255 = 1 and hex(3) is 128/255, about
        // 0.5.
        auto hex = [&](std::size_t at) {
            unsigned value = 0;
            for (std::size_t i = at; i < at + 2; ++i) {
                char ch = s[i];
                int d = ch >= '0' && ch <= '9'   ? ch - '0'
                        : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                        : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                                 : -1;
                if (d < 0) fail("a colour \"#rrggbb\"", j);
                value = value * 16 + static_cast<unsigned>(d);
            }
            return static_cast<float>(value) / 255.0f;
        };
        if (s.size() != 7 && s.size() != 9) fail("a colour \"#rrggbb\"", j);
        if (s[0] != '#') fail("a colour \"#rrggbb\"", j);
        v = {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
        return;
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) fail("[r, g, b, a] or \"#rrggbb\"", j);
    const char* ex = "[r, g, b, a]";
    // Array values are taken as they stand, neither divided by 255 nor clamped. A missing alpha is
    // 1, as in the text form.
    v = {number(j[0], ex, j), number(j[1], ex, j), number(j[2], ex, j), j.size() == 4 ? number(j[3], ex, j) : 1.0f};
}

SceneObject* readObject(const Json& j, FieldContext& ctx) {
    if (j.is_null()) return nullptr;
    if (!j.is_string()) fail("an object id", j);
    // Without a lookup, any id reads as no object and is no error; callers that need a target test
    // ctx.objectById themselves.
    if (!ctx.objectById) return nullptr;
    SceneObject* o = ctx.objectById(j.get<std::string>());
    if (!o) throw SceneError("no object with id '" + shownText(j.get<std::string>()) + "'");
    return o;
}

void read(const Json& j, Action& v, FieldContext& ctx) {
    // [{"target": "objectId", "component": "Spinner", "call": "restart", "args": [true]}]
    if (!j.is_array()) fail("a list of calls", j);
    // Calls are appended as they pass, so when call 2 throws, v holds calls 0 and 1 and its former
    // ones are gone.
    v.calls.clear();
    for (std::size_t i = 0; i < j.size(); ++i) {
        const Json& c = j[i];
        std::string at = "call " + std::to_string(i) + ": ";
        if (!c.is_object()) throw SceneError(at + "expected {\"target\", \"component\", \"call\", \"args\"}");
        // A misspelt key such as "arg" is refused here; otherwise it would pass for a call without
        // arguments.
        for (auto it = c.begin(); it != c.end(); ++it)
            if (it.key() != "target" && it.key() != "component" && it.key() != "call" && it.key() != "args")
                throw SceneError(at + "unknown key '" + shownText(it.key()) + "'");
        if (!c.contains("component") || !c["component"].is_string())
            throw SceneError(at + "\"component\" must name a component type");
        if (!c.contains("call") || !c["call"].is_string()) throw SceneError(at + "\"call\" must name an operation");
        BoundCall call;
        call.component = c["component"].get<std::string>();
        call.operation = c["call"].get<std::string>();
        // Left out, "args" is an empty list, which suits an operation that takes none.
        call.args = c.value("args", Json::array());
        const ComponentType* type = Registry::find(call.component);
        if (!type) throw SceneError(at + "unknown component type '" + shownText(call.component) + "'");
        auto op = type->operationArgs.find(call.operation);
        if (op == type->operationArgs.end())
            throw SceneError(at + call.component + " has no operation '" + shownText(call.operation) + "'");
        if (!call.args.is_array() || call.args.size() != op->second.size())
            throw SceneError(at + call.operation + " takes " + std::to_string(op->second.size()) + " argument(s)");
        try {
            // Arguments are tested while loading, so a bad one is reported with its call's
            // position and not first met in invoke.
            type->operationArgCheck.at(call.operation)(call.args);
        } catch (const SceneError& e) {
            throw SceneError(at + call.operation + ": " + e.what());
        }
        try {
            SceneObject* target = readObject(c.value("target", Json()), ctx);
            // A missing target is an error only when ids can be looked up. Otherwise the call is
            // kept with no target, and invoke skips it.
            if (!target && ctx.objectById) throw SceneError("\"target\" must name an object");
            call.target = target;
            if (target) {
                bool has = false;
                // The component must already be attached when this runs. A disabled one counts
                // here, though invoke passes over it.
                for (auto& comp : target->components()) has = has || comp->typeName() == call.component;
                if (!has)
                    throw SceneError("object '" + shownText(c["target"].get<std::string>()) + "' has no " +
                                     call.component);
            }
        } catch (const SceneError& e) {
            throw SceneError(at + e.what());
        }
        v.calls.push_back(std::move(call));
    }
}

void copy(const Action& from, Action& to, FieldContext& ctx) {
    to = from;
    // The assignment above left the targets of `from` in place; each now goes through the copy for
    // its own type, which is given ctx. Names and arguments do not depend on ctx.
    for (std::size_t i = 0; i < from.calls.size(); ++i) copy(from.calls[i].target, to.calls[i].target, ctx);
}

}   // namespace fieldio
}   // namespace platform
