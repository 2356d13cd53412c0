// src/platform/scene/world.h - owns every scene object and component; runs the lifecycle calls,
// deferred removal and delayed sequences. The frame order itself lives in Engine::frame.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/scene_object.h"

namespace platform {

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world game code runs in (one at a time; tests make their own).
    static World& current();
    static bool exists();

    // A new active object at the scene root (or under `parent`, keeping the local placement zero).
    SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
    // A component on `object`. If the object is active in the hierarchy, awake and onEnable run
    // before this returns.
    template <class T, class... Args> T& addComponent(SceneObject& object, Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& c = *owned;
        attach(object, std::move(owned), registeredName<T>());
        return c;
    }
    // For loaders: a component created by type name through the registry.
    Component& attachByFactory(SceneObject& object, std::unique_ptr<Component> c, std::string_view typeName);

    // Building objects without running any call yet (scene files, clones); finishConstruction then
    // activates the roots built, in order, running awake/onEnable depth-first.
    SceneObject& createUnconstructed(std::string name, SceneObject* parent);
    void finishConstruction(SceneObject& root);
    // Drops objects that were built but never constructed (a load that failed), running nothing.
    void discard(SceneObject& root);
    void discardUnconstructed();

    // Deep copy of `original` (inactive or not) with references inside the copy remapped to the
    // copy. Placed under `parent` keeping the original's local placement. Usable at once.
    SceneObject& clone(const SceneObject& original, SceneObject* parent);
    // A clone at a world position with identity rotation under `parent`.
    SceneObject& clone(const SceneObject& original, Vec3 position, SceneObject* parent);

    // Removal at the end of the frame in which game time reaches now + delay. Until then the object
    // is live in full. Destroying something removed or already due sooner does nothing.
    void destroy(SceneObject& object, float delay = 0);
    void destroy(Component& component);
    void keepAlive(SceneObject& object);   // its root survives scene loads

    // Frame steps (called in order by Engine::frame).
    void runStarts();
    void runFixedUpdates();
    void runUpdates();
    void resumeSequences();
    void removeDueObjects();
    // Scene replacement: every root not kept alive is disabled and removed now.
    void removeAllButKept();

    // Lookups.
    const std::vector<SceneObject*>& roots() const { return roots_; }
    template <class T> T* findFirst(bool includeInactive = false) const {
        for (auto& entry : components_)
            if (entry && !entry->removed_ && (includeInactive || entry->activeAndEnabled_))
                if (auto* t = dynamic_cast<T*>(entry)) return t;
        return nullptr;
    }
    template <class T> void findAll(std::vector<T*>& out, bool includeInactive = false) const {
        for (auto* entry : components_)
            if (entry && !entry->removed_ && (includeInactive || entry->activeAndEnabled_))
                if (auto* t = dynamic_cast<T*>(entry)) out.push_back(t);
    }
    SceneObject* findByPath(std::string_view path) const;   // "root/child/grandchild" by names
    std::string pathOf(const SceneObject& object) const;
    std::size_t objectCount() const { return objectCount_; }

    void startSequence(Behaviour& owner, Sequence sequence);

    // Name the registry gave a type (for typeName()); "" for unregistered types.
    template <class T> static std::string_view registeredName();

private:
    friend class SceneObject;
    friend class Component;
    struct Doomed { ObjectId id; double due; bool component; };
    struct Running { Sequence::Handle handle; Ref<Behaviour> owner; unsigned epoch; };

    void attach(SceneObject& object, std::unique_ptr<Component> c, std::string_view typeName);
    void refreshActivity(SceneObject& object, bool parentActive);   // runs the calls of a change
    void componentBecameActive(Component& c);
    void componentBecameInactive(Component& c, bool byDeactivation);
    void removeNow(SceneObject& object);
    void removeComponentNow(Component& c);
    void unlinkFromParent(SceneObject& object);
    void resume(Running& r);
    void compactLists();

    std::vector<std::unique_ptr<SceneObject>> owned_;   // indexed by nothing; erased on removal
    std::vector<SceneObject*> roots_;
    std::vector<Component*> components_;                 // creation order, all components
    std::vector<Component*> updaters_, fixedUpdaters_, pendingStarts_;
    std::vector<Doomed> doomed_;
    std::vector<Running> sequences_;
    std::size_t objectCount_ = 0;
    bool needsCompaction_ = false;
    World* previous_ = nullptr;
};

}  // namespace platform

#include "platform/scene/registry.h"

template <class T>
std::string_view platform::World::registeredName() {
    return Registry::nameOf<T>();
}
