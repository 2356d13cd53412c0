// src/platform/scene/component.h - the base of everything attached to a scene object, and
// Behaviour, the base of all game code, with its lifecycle calls.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>

#include "platform/scene/ref.h"
#include "platform/scene/sequence.h"

namespace platform {

class SceneObject;
class World;
class Collider;
struct Collision;
using Transform = SceneObject;   // an object is its own transform: position, rotation, parent, children

inline constexpr std::size_t kComponentAlignment = 8;

namespace detail {
// A number for each component class, given on its first use. An exact type test is then one
// comparison, where RTTI walks the class tree (and in the page's build compares names).
std::uint16_t nextComponentTypeNumber();
template <class T> std::uint16_t componentTypeNumber() {
    static const std::uint16_t number = nextComponentTypeNumber();
    return number;
}
// Memory from the pools components come from (by size, no heap header each), for the short lists
// a scene keeps by the thousand: an object's components and its children.
void* takePooled(std::size_t bytes);
void givePooled(void* block, std::size_t bytes) noexcept;
}   // namespace detail

class Component {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;
    // Components come from pools by size (component.cpp): a group's thousands of behaviours,
    // renderers and colliders lie together by type, without a heap header each.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    SceneObject& object() const { return *object_; }
    Transform& transform() const { return *object_; }
    ObjectId id() const { return id_; }
    // The name the registry gave this component's type; "" for a type it does not know.
    std::string_view typeName() const;
    // True when this component is a T itself, not of a class derived from T.
    template <class T> bool isExactly() const { return typeNumber_ == detail::componentTypeNumber<T>(); }

    bool enabled() const { return enabled_; }
    // Enabling runs onEnable (and awake/start as due) if the object is active in the hierarchy;
    // disabling runs onDisable. Setting the state it already has does nothing.
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const { return activeAndEnabled_; }
    // Removed from the world. A destroy still due (at the end of this frame or after its delay)
    // leaves this false: until then the component is live and keeps running.
    bool isRemoved() const { return removed_; }

    // Lifecycle calls, made by the world only, each while the component is enabled and its object
    // active in the hierarchy (awake: the first time the object is active, even if disabled).
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() { wantsUpdate_ = false; }   // not overridden: dropped from the pass
    virtual void fixedUpdate() { wantsFixedUpdate_ = false; }
    virtual void onTriggerEnter(Collider& other) {}
    virtual void onCollisionEnter(Collision& collision) {}
    virtual void onDisable() {}

    // Behaviours that return true run their per-frame and fixed-step calls before all others (in
    // creation order among themselves): the input readers, so every other behaviour sees this
    // frame's input already digested.
    virtual bool runsFirst() const { return false; }

private:
    friend class World;
    template <class T, class... Args> friend std::unique_ptr<T> makeComponent(Args&&... args);
    // A group holds tens of thousands of components: the base is kept to 40 bytes, its states one
    // bit each (the type's name is looked up from the type, where it is asked for).
    SceneObject* object_ = nullptr;
    ObjectId id_{};
    std::uint64_t creation_ = 0;   // creation number in its world: the order of the passes
    unsigned sequenceEpoch_ = 0;   // bumped on deactivation: older sequences of this component end
    std::uint16_t typeNumber_ = 0;   // its class's (makeComponent sets it)
    bool enabled_ : 1 = true;
    bool activeAndEnabled_ : 1 = false;
    bool awoken_ : 1 = false;
    bool started_ : 1 = false;
    bool removed_ : 1 = false;   // removal done; a destroy still due has only set scheduled_
    bool scheduled_ : 1 = false;   // a removal is on its way: later destroy calls do nothing
    bool wantsUpdate_ : 1 = true, wantsFixedUpdate_ : 1 = true;
};

// A new component of type T. One whose type does not override update or fixedUpdate never joins
// that pass (rather than being called once to find out): a group's thousand colliders, renderers
// and reaches cost the passes nothing, not even on the frame they start.
template <class T, class... Args> std::unique_ptr<T> makeComponent(Args&&... args) {
    static_assert(alignof(T) <= kComponentAlignment, "the component pools align components to 8 bytes");
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    c->typeNumber_ = detail::componentTypeNumber<T>();
    c->wantsUpdate_ = !std::is_same_v<decltype(&T::update), decltype(&Component::update)>;
    c->wantsFixedUpdate_ = !std::is_same_v<decltype(&T::fixedUpdate), decltype(&Component::fixedUpdate)>;
    return c;
}

// Game code derives from Behaviour. Delayed sequences started here belong to this behaviour.
class Behaviour : public Component {
public:
    // Runs the sequence at once up to its first wait; the world resumes it from then on.
    void startSequence(Sequence sequence);
};

}   // namespace platform
