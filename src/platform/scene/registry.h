// src/platform/scene/registry.h - the component types a scene file can name, with their scene-set
// fields and the operations buttons and scene events can call: the loader's side, which reads
// fields from JSON. A behaviour's header needs only platform/scene/fields.h; the file that
// registers it includes this one.
//
// A type lists its fields once:
//     template <class V> void fields(V& v) { v("speed", speed); v("target", target); }
// and, optionally, its bindable operations:
//     template <class V> static void operations(V& v) { v("restart", &Spinner::restart); }
// and, optionally, what its fields must satisfy for it to run, checked once the whole file is built:
//     std::string sceneProblem() const { return bgImage ? "" : "field 'bgImage': ..."; }
// The same lists load scene files, clone objects, validate files and print the schema.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/json_input.h"
#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/scene/fields.h"
#include "platform/scene/scene_object.h"

namespace platform {

using Json = nlohmann::json;

// One bound call of an Action: an operation of a component on a target object, with constant
// arguments.
struct BoundCall {
    Ref<SceneObject> target;
    std::string component, operation;
    Json args = Json::array();
};

// Maps objects and components of a copied subtree to their copies (for clones) and file ids to
// objects (for loading).
struct FieldContext {
    std::function<SceneObject*(std::string_view id)> objectById;   // loading
    std::unordered_map<std::uint64_t, SceneObject*> objectCopies;   // clone: original id -> copy
    std::unordered_map<std::uint64_t, Component*> componentCopies;
    const AssetResolver* assets = nullptr;
};

struct ComponentType {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;
    void (*load)(Component&, const Json& fields, FieldContext&) = nullptr;
    void (*copy)(const Component& from, Component& to, FieldContext&) = nullptr;
    std::vector<std::pair<std::string, std::string>> schema;   // field name, type name
    std::map<std::string, std::function<void(Component&, const Json& args)>, std::less<>> operations;
    std::map<std::string, std::vector<std::string>, std::less<>> operationArgs;   // for the schema
    // Converts an argument list as the call will, so a bad constant is an error when the file loads.
    std::map<std::string, std::function<void(const Json& args)>, std::less<>> operationArgCheck;
    std::string (*sceneProblem)(const Component&) = nullptr;   // "" when the loaded fields can run
    std::string description;   // the type's kDescription, for --list-behaviours ("" without one)
};

// ---- converting one field value ------------------------------------------------------------
namespace fieldio {

[[noreturn]] void fail(const std::string& expected, const Json& got);

inline void read(const Json& j, bool& v, FieldContext&) {
    if (!j.is_boolean()) fail("true or false", j);
    v = j.get<bool>();
}
// Numbers must fit their field: a whole number outside int or a number beyond float's range is an
// error, never a wrapped value or an infinity.
void read(const Json& j, int& v, FieldContext&);
void read(const Json& j, float& v, FieldContext&);
inline void read(const Json& j, std::string& v, FieldContext&) {
    if (!j.is_string()) fail("a text", j);
    v = j.get<std::string>();
}
void read(const Json& j, Vec2& v, FieldContext&);
void read(const Json& j, Vec3& v, FieldContext&);
void read(const Json& j, Quat& v, FieldContext&);   // [x, y, z, w], or {"euler": [x, y, z]}
void read(const Json& j, Color& v, FieldContext&);   // [r, g, b, a] or "#rrggbb" / "#rrggbbaa"
void read(const Json& j, Action& v, FieldContext& ctx);
SceneObject* readObject(const Json& j, FieldContext& ctx);   // an object id, or null
// An enum a scene sets is written by the name of one of its values ("Right"); a number 0 to
// count - 1, as older files wrote it, is still read. The enum states its names beside it, in
// order, found by argument lookup:
//     constexpr std::array<std::string_view, 3> enumNames(Align) { return {"Left", "Center", "Right"}; }
int readEnumValue(const Json& j, const std::string_view* names, int count);
template <class E>
requires std::is_enum_v<E>
void read(const Json& j, E& v, FieldContext&) {
    static_assert(
        requires { enumNames(E{}); }, "an enum read from scenes needs enumNames(E) beside it");
    constexpr auto names = enumNames(E{});
    v = static_cast<E>(readEnumValue(j, names.data(), int(names.size())));
}
template <class Tag> void read(const Json& j, AssetRef<Tag>& v, FieldContext& ctx) {
    if (j.is_null()) {
        v = {};
        return;
    }
    if (!j.is_string()) fail("an asset name", j);
    v.name = j.get<std::string>();
    v.data = ctx.assets && *ctx.assets ? (*ctx.assets)(Tag::kind, v.name) : nullptr;
    if (ctx.assets && *ctx.assets && !v.data)
        throw SceneError(std::string("no ") + Tag::kind + " named '" + shownText(v.name) + "'");
}
template <class T> void read(const Json& j, Ref<T>& v, FieldContext& ctx) {
    SceneObject* o = readObject(j, ctx);
    if (!o) {
        v = nullptr;
        return;
    }
    if constexpr (std::is_same_v<T, SceneObject>)
        v = o;
    else {
        T* c = o->template getComponent<T>();
        if (!c)
            throw SceneError("object '" + shownText(j.get<std::string>()) + "' has no " +
                             std::string(Registry::nameOf<T>()));
        v = c;
    }
}
template <class T> void read(const Json& j, std::vector<T>& v, FieldContext& ctx) {
    if (!j.is_array()) fail("a list", j);
    v.clear();
    v.resize(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
        try {
            read(j[i], v[i], ctx);
        } catch (const SceneError& e) {
            throw SceneError("item " + std::to_string(i) + ": " + e.what());
        }
    }
}

template <class T> void read(const Json& j, Shared<T>& v, FieldContext& ctx) {
    T value{};
    read(j, value, ctx);
    v = std::move(value);
}

// Copying: references into the copied subtree point at the copy; everything else is copied as is.
template <class T> void copy(const T& from, T& to, FieldContext&) { to = from; }
template <class T> void copy(const Ref<T>& from, Ref<T>& to, FieldContext& ctx) {
    to = from;
    T* target = from.get();
    if (!target) return;
    auto key = (std::uint64_t(target->id().index) << 32) | target->id().generation;
    if constexpr (std::is_same_v<T, SceneObject>) {
        if (auto it = ctx.objectCopies.find(key); it != ctx.objectCopies.end()) to = it->second;
    } else {
        if (auto it = ctx.componentCopies.find(key); it != ctx.componentCopies.end()) to = static_cast<T*>(it->second);
    }
}
template <class T> void copy(const std::vector<T>& from, std::vector<T>& to, FieldContext& ctx) {
    to.resize(from.size());
    for (std::size_t i = 0; i < from.size(); ++i) copy(from[i], to[i], ctx);
}
void copy(const Action& from, Action& to, FieldContext& ctx);

template <class T> struct TypeName {
    static std::string get() { return "value"; }
};
template <> struct TypeName<bool> {
    static std::string get() { return "bool"; }
};
template <> struct TypeName<int> {
    static std::string get() { return "int"; }
};
template <> struct TypeName<float> {
    static std::string get() { return "float"; }
};
template <> struct TypeName<std::string> {
    static std::string get() { return "text"; }
};
template <> struct TypeName<Vec2> {
    static std::string get() { return "vec2"; }
};
template <> struct TypeName<Vec3> {
    static std::string get() { return "vec3"; }
};
template <> struct TypeName<Quat> {
    static std::string get() { return "rotation"; }
};
template <> struct TypeName<Color> {
    static std::string get() { return "colour"; }
};
template <> struct TypeName<Action> {
    static std::string get() { return "action"; }
};
template <class T> struct TypeName<Ref<T>> {
    static std::string get() {
        if constexpr (std::is_same_v<T, SceneObject>)
            return "object";
        else
            return "ref " + std::string(Registry::nameOf<T>());
    }
};
template <class T> struct TypeName<Shared<T>> {
    static std::string get() { return TypeName<T>::get(); }
};
template <class T> struct TypeName<std::vector<T>> {
    static std::string get() { return "list of " + TypeName<T>::get(); }
};
template <class E>
requires std::is_enum_v<E>
struct TypeName<E> {
    static std::string get() {
        std::string out = "one of";
        for (std::string_view n : enumNames(E{})) out += std::string(out.size() > 6 ? ", " : " ") + std::string(n);
        return out;
    }
};
template <class Tag> struct TypeName<AssetRef<Tag>> {
    static std::string get() { return std::string(Tag::kind); }
};

// Operation arguments come from the scene file as JSON constants.
template <class T> T argument(const Json& j, FieldContext& ctx) {
    std::decay_t<T> v{};
    read(j, v, ctx);
    return v;
}

}   // namespace fieldio

// ---- visitors over a type's field list ------------------------------------------------------
struct FieldLoader {
    const Json& fields;
    FieldContext& ctx;
    std::vector<std::string_view> seen;
    template <class T> void operator()(std::string_view name, T& member) {
        seen.push_back(name);
        auto it = fields.find(name);
        if (it == fields.end()) return;
        try {
            fieldio::read(*it, member, ctx);
        } catch (const SceneError& e) {
            throw SceneError("field '" + std::string(name) + "': " + e.what());
        }
    }
};
struct FieldAddressCollector {
    std::vector<const void*> addresses;
    template <class T> void operator()(std::string_view, const T& member) { addresses.push_back(&member); }
};
struct FieldCopier {
    const std::vector<const void*>& from;
    FieldContext& ctx;
    std::size_t next = 0;
    template <class T> void operator()(std::string_view, T& member) {
        fieldio::copy(*static_cast<const T*>(from[next++]), member, ctx);
    }
};
struct FieldSchema {
    std::vector<std::pair<std::string, std::string>>& out;
    template <class T> void operator()(std::string_view name, T&) {
        out.emplace_back(std::string(name), fieldio::TypeName<T>::get());
    }
};
template <class T> struct OperationCollector {
    ComponentType& type;
    template <class R, class... Args> void operator()(std::string_view name, R (T::*fn)(Args...)) {
        type.operations[std::string(name)] = [fn](Component& c, const Json& args) {
            if (!args.is_array() || args.size() != sizeof...(Args))
                throw SceneError("expected " + std::to_string(sizeof...(Args)) + " argument(s)");
            FieldContext ctx;
            invoke(static_cast<T&>(c), fn, args, ctx, std::index_sequence_for<Args...>{});
        };
        type.operationArgs[std::string(name)] = {fieldio::TypeName<std::decay_t<Args>>::get()...};
        type.operationArgCheck[std::string(name)] = [](const Json& args) {
            FieldContext ctx;
            checkArguments<Args...>(args, ctx, std::index_sequence_for<Args...>{});
        };
    }
    template <class... Args, std::size_t... I>
    static void checkArguments(const Json& args, FieldContext& ctx, std::index_sequence<I...>) {
        (checkArgument<Args>(args[I], I, ctx), ...);
    }
    template <class A> static void checkArgument(const Json& arg, std::size_t index, FieldContext& ctx) {
        try {
            fieldio::argument<A>(arg, ctx);
        } catch (const SceneError& e) {
            throw SceneError("argument " + std::to_string(index) + ": " + e.what());
        }
    }
    template <class R, class... Args, std::size_t... I>
    static void invoke(T& self, R (T::*fn)(Args...), const Json& args, FieldContext& ctx, std::index_sequence<I...>) {
        (self.*fn)(fieldio::argument<Args>(args[I], ctx)...);
    }
};

template <class T>
concept HasFields = requires(T& t, FieldLoader& v) {
    t.fields(v);
};
template <class T>
concept HasOperations = requires(OperationCollector<T>& v) {
    T::operations(v);
};
template <class T>
concept HasSceneProblem = requires(const T& t) {
    { t.sceneProblem() } -> std::convertible_to<std::string>;
};

namespace detail {
// Two types under one name would make scene files ambiguous: a build fault, stopped at start-up.
[[noreturn]] void duplicateComponentName(const char* name);
}   // namespace detail

template <class T> bool Registry::registerType(const char* name) {
    ComponentType type;
    type.name = name;
    type.create = []() -> std::unique_ptr<Component> { return makeComponent<T>(); };
    if constexpr (HasFields<T>) {
        type.load = [](Component& c, const Json& fields, FieldContext& ctx) {
            FieldLoader loader{fields, ctx, {}};
            static_cast<T&>(c).fields(loader);
            for (auto it = fields.begin(); it != fields.end(); ++it) {
                bool known = false;
                for (auto s : loader.seen) known = known || s == it.key();
                if (!known) throw SceneError("unknown field '" + shownText(it.key()) + "'");
            }
        };
        type.copy = [](const Component& from, Component& to, FieldContext& ctx) {
            FieldAddressCollector collector;
            const_cast<T&>(static_cast<const T&>(from)).fields(collector);
            FieldCopier copier{collector.addresses, ctx};
            static_cast<T&>(to).fields(copier);
        };
        T probe;
        FieldSchema schema{type.schema};
        probe.fields(schema);
    } else {
        type.load = [](Component&, const Json& fields, FieldContext&) {
            if (!fields.empty()) throw SceneError("unknown field '" + shownText(fields.begin().key()) + "'");
        };
        type.copy = [](const Component&, Component&, FieldContext&) {};
    }
    if constexpr (HasOperations<T>) {
        OperationCollector<T> collector{type};
        T::operations(collector);
    }
    if constexpr (requires { T::kDescription; }) type.description = T::kDescription;
    if constexpr (HasSceneProblem<T>)
        type.sceneProblem = [](const Component& c) -> std::string { return static_cast<const T&>(c).sceneProblem(); };
    if (types().count(name)) detail::duplicateComponentName(name);
    names()[std::type_index(typeid(T))] = name;
    types()[name] = std::move(type);
    return true;
}

}   // namespace platform
