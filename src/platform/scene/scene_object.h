// src/platform/scene/scene_object.h - an object of the scene graph: name, tag, active flag,
// transform (local position, rotation, scale; parent; ordered children) and its components.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/interned.h"
#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/scene/component_list.h"
#include "platform/scene/object_list.h"

namespace platform {

namespace detail {
// The one clock that placement and activity versions are taken from: a value is never repeated.
std::uint64_t nextTransformVersion();
}   // namespace detail

class SceneObject {
public:
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    ObjectId id() const { return id_; }
    const std::string& name() const { return *label().name; }
    void setName(std::string_view name) { label_ = labelOf(interned(name), *label().tag); }
    const std::string& tag() const { return *label().tag; }
    void setTag(std::string_view tag) { label_ = labelOf(*label().name, interned(tag)); }
    bool compareTag(std::string_view tag) const { return *label().tag == tag; }

    // Active flag. Takes effect at once for the whole subtree (created/enabled/disabled calls run
    // inside). Setting the state the object already has costs one comparison.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    // --- transform ---
    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p) { place(localPosition_, p); }
    Quat localRotation() const { return localRotation_; }
    void setLocalRotation(Quat q) { place(localRotation_, q); }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s) { place(localScale_, s); }

    // Change counters for caches of derived placements. transformVersion() changes whenever this
    // object's local position, rotation or scale changes its bits, and when it is re-parented;
    // descendantsVersion() whenever that happens to any object below it, an object joining or
    // leaving the subtree included. The values come from one clock and never repeat, so a cache
    // keyed on them never mistakes another object, or a pooled object's new life, for the old one.
    std::uint64_t transformVersion() const { return transformVersion_; }
    std::uint64_t descendantsVersion() const { return descendantsVersion_; }
    // Changes whenever a child's own active flag does (from the same clock): a parent of looks
    // can tell that none was switched since it last looked.

    Vec3 position() const;   // world
    void setPosition(Vec3 world);
    Quat rotation() const;   // world
    void setRotation(Quat world);
    Vec3 lossyScale() const;
    Mat4 localToWorld() const;
    Vec3 right() const { return rotation() * kRight; }
    Vec3 up() const { return rotation() * kUp; }
    Vec3 forward() const { return rotation() * kForward; }
    void translateLocal(Vec3 delta) { setPosition(position() + rotation() * delta); }   // along own axes
    void rotateAroundUp(float degrees);   // about the object's own up axis

    // --- hierarchy ---
    SceneObject* parent() const { return parent_; }
    SceneObject& root();
    int childCount() const { return static_cast<int>(children_.size()); }
    SceneObject& child(int index) const;   // checked: an index outside 0..childCount-1 is a fault
    const ObjectList& children() const { return children_; }
    // Re-parent (nullptr: to the scene root), keeping the world position (and rotation, if asked),
    // or keeping the local placement. Takes effect at once; the activity of the subtree follows.
    void setParent(SceneObject* parent, bool keepWorldPosition = true, bool keepWorldRotation = true);
    void detach() { setParent(nullptr); }
    int siblingIndex() const;
    bool isChildOf(const SceneObject& ancestor) const;

    // --- components ---
    template <class T> T* getComponent() const {
        for (Component* c : components_)
            if (!c->isRemoved() && typeMatches<T>(*c)) return static_cast<T*>(c);
        return nullptr;
    }
    template <class T> T* getComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->parent_)
            if (T* t = o->getComponent<T>()) return t;
        return nullptr;
    }
    template <class T> T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = getComponent<T>()) return t;
        for (SceneObject* c : children_)
            if (T* t = c->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T> void getComponents(std::vector<T*>& out) const {
        for (Component* c : components_)
            if (!c->isRemoved() && typeMatches<T>(*c)) out.push_back(static_cast<T*>(c));
    }
    const ComponentList& components() const { return components_; }
    World& world() const { return *world_; }
    bool constructedFlag() const { return constructed_; }
    bool keptAlive() const { return keepAlive_; }

private:
    friend class World;
    friend class Component;
    friend class KeptPlacement;
    SceneObject() = default;
    // Writes a local placement field; a write that changes no bit leaves the counters alone.
    template <class T> void place(T& field, const T& value) {
        if (sameBits(field, value)) return;
        field = value;
        transformChanged();
    }
    // Names and tags come from the scene and prefab files, a few hundred in all, while a scene
    // holds thousands of objects: each object holds the number of one shared pair of its name and tag.
    struct Label {
        const std::string* name;
        const std::string* tag;
    };
    static std::uint32_t labelOf(const std::string& name, const std::string& tag);   // of interned copies
    static Label labelAt(std::uint32_t index);
    Label label() const { return labelAt(label_); }
    static std::uint32_t unnamed() {
        static const std::uint32_t none = labelOf(interned(""), interned(""));
        return none;
    }
    void transformChanged();   // this object's placement or parent changed
    void descendantsChanged();   // something below this object changed
    template <class T> static bool typeMatches(const Component& c) {
        if constexpr (std::is_same_v<T, Component>)
            return true;
        else if constexpr (std::is_final_v<T>)   // nothing derives from it: its own class or not at all
            return c.isExactly<T>();
        else
            return dynamic_cast<const T*>(&c) != nullptr;
    }

    // Where it is, read by every position and rotation asked for, and its version: the first cache line. A
    // scene of many small characters holds several objects each, so the whole is kept to 120 bytes:
    // states one bit each.
    World* world_ = nullptr;
    SceneObject* parent_ = nullptr;
    std::uint64_t transformVersion_ = 0;   // beside the parent: a chain's check reads both
    Vec3 localPosition_{0};
    Quat localRotation_ = identityQuat();
    Vec3 localScale_{1};
    bool activeSelf_ : 1 = true;
    bool activeInHierarchy_ : 1 = false;
    bool constructed_ : 1 = false;   // false while a loader or a clone is still filling it in
    bool removed_ : 1 = false;
    bool scheduled_ : 1 = false;   // a removal is on its way: later destroy calls do nothing
    bool keepAlive_ : 1 = false;   // root kept across scene loads
    std::uint32_t label_ = unnamed();
    ObjectId id_{};
    std::uint64_t descendantsVersion_ = 0;
    ObjectList children_;
    ComponentList components_;
};

// The world placement of one object asked for every frame (a figure drawn), kept between frames
// in two parts: the object's placement in its grandparent, remade only when the object or its
// parent moved or was re-parented, and the grandparent's world placement, which the world keeps
// once for all the objects under it (a group's members ask one after another). A group that moves
// as one moves only the part its members share.
class KeptPlacement {
public:
    // The first three rows of `object`'s local-to-world matrix now (the last is 0 0 0 1), as a
    // GPU reads an instance's placement. Always the same object for one keeper.
    void place(const SceneObject& object, Vec4 (&rows)[3]);

private:
    void remake(const SceneObject& object, std::uint64_t below);
    // The newer of the object's and its parent's transformVersion() when the part was made: the
    // versions come from one clock and a move or re-parent takes a fresh one, so the newer of
    // the two changes whenever the part may have, and never matches a new object's.
    std::uint64_t below_ = ~std::uint64_t{0};   // nothing kept yet
    Vec4 inGrandparent_[3];   // the placement in the grandparent (the world, if there is none), as rows
};

}   // namespace platform
