// src/platform/scene/fields.h - what a behaviour's header needs for its scene-set fields: the
// types a field can have beyond plain values (asset names, bound calls, references from ref.h) and
// the names the registry gives component types. Reading them from JSON is the loader's side
// (registry.h), so a behaviour's header never sees the JSON library.
#pragma once
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/scene/component.h"

namespace platform {

// Bad data in a scene or prefab file. Thrown inside the loader only; callers get the message.
struct SceneError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A named asset a field or an operation argument refers to (a sound clip, a sprite, a material).
// The resolver is installed by the engine; a name it does not know is a scene error.
struct Asset {
    std::string kind, name;
    const void* data = nullptr;
};
template <class Tag> struct AssetRef {
    std::string name;
    const void* data = nullptr;
    explicit operator bool() const { return !name.empty(); }
    friend bool operator==(const AssetRef&, const AssetRef&) = default;
};
using AssetResolver = std::function<const void*(std::string_view kind, std::string_view name)>;

// A value from the game's files that thousands of components hold alike (an animator's first
// state, its list of switches): one shared copy of each distinct value, kept for the process,
// and a pointer to it in each holder. Set from a plain value, read as one.
template <class T> class Shared {
public:
    Shared() : value_(&empty()) {}
    Shared(T value) : value_(&of(std::move(value))) {}
    Shared& operator=(T value) {
        value_ = &of(std::move(value));
        return *this;
    }
    const T& get() const { return *value_; }
    operator const T&() const { return *value_; }
    friend bool operator==(const Shared& a, const Shared& b) { return a.value_ == b.value_; }   // one copy a value
    friend bool operator==(const Shared& a, const T& b) { return *a.value_ == b; }

private:
    static const T& empty() {
        static const T& none = of(T{});
        return none;
    }
    static const T& of(T value) {
        static std::set<T, std::less<>> values;   // main thread only, like the scene
        return *values.insert(std::move(value)).first;
    }
    const T* value_;
};

// The calls of a button or scene event, each an operation of a component on a target object with
// constant arguments (BoundCall, in registry.h: its arguments are JSON). Invoking finds each
// component when called, so a removed target is skipped.
struct BoundCall;
struct Action {
    Action();
    Action(const Action&);
    Action(Action&&) noexcept;
    Action& operator=(const Action&);
    Action& operator=(Action&&) noexcept;
    ~Action();
    std::vector<BoundCall> calls;
    void invoke() const;
    bool empty() const;
};

// The visitor that reads a type's fields from a scene file (registry.h). A type whose fields need
// more than one key each (a stored curve, say) recognises it in its field list.
struct FieldLoader;

struct ComponentType;

// Component types by scene-file name. Registering a type (registerType, in registry.h) reads its
// field list; the explicit lists of the engine and of each game folder do it once at start-up.
class Registry {
public:
    template <class T> static bool registerType(const char* name);
    static const ComponentType* find(std::string_view name);
    static const std::vector<const ComponentType*>& all();
    template <class T> static std::string_view nameOf() { return nameOf(typeid(T)); }
    static std::string_view nameOf(const std::type_info& type);   // "" for a type not registered
    static const ComponentType* typeOf(const Component& c);

private:
    static std::map<std::string, ComponentType, std::less<>>& types();
    static std::unordered_map<std::type_index, std::string>& names();
};

}   // namespace platform
