// src/platform/scene/world.h - owns every scene object and component; runs the lifecycle calls,
// deferred removal and delayed sequences. The frame order itself lives in Engine::frame.
#pragma once
#include <cstddef>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/slot_pool.h"
#include "platform/scene/scene_object.h"

namespace platform {

// A call that brings a scene file to life (awake, onEnable, or the first start) met something it
// cannot run with: a reference that names nothing, mesh data that cannot be drawn. Raised only while
// a World::SceneCreation lives; the loader ends that load with it, naming file and place.
struct SceneCreationError : std::runtime_error {
    SceneCreationError(const std::string& what, Ref<Component> component, const char* call)
        : std::runtime_error(what), component(component), call(call) {}
    Ref<Component> component;   // whose call met it; none when no component's call was running
    const char* call;   // "awake", "onEnable", "start" or ""
};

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
    SceneObject& createObject(std::string_view name, SceneObject* parent = nullptr);
    // A component on `object`. If the object is active in the hierarchy, awake and onEnable run
    // before this returns.
    template <class T, class... Args> T& addComponent(SceneObject& object, Args&&... args) {
        auto owned = makeComponent<T>(std::forward<Args>(args)...);
        T& c = *owned;
        attach(object, std::move(owned));
        return c;
    }
    // For loaders: a component created by type name through the registry.
    Component& attachByFactory(SceneObject& object, std::unique_ptr<Component> c);

    // Building objects without running any call yet (scene files, clones); finishConstruction then
    // activates the roots built, in order, running awake/onEnable depth-first.
    SceneObject& createUnconstructed(std::string_view name, SceneObject* parent);
    // The copy of a subtree, fields and inner references included, before any lifecycle call.
    SceneObject& copyUnconstructed(const SceneObject& original, SceneObject* parent);
    void finishConstruction(SceneObject& root);
    // Drops objects that were built but never constructed (a load that failed), running nothing.
    void discard(SceneObject& root);
    void discardUnconstructed();

    // While one lives, the lifecycle calls run create a scene from a file: a reference to nothing
    // met in them raises SceneCreationError instead of stopping the program. Outside, it stays a
    // checked fatal fault.
    class SceneCreation {
    public:
        explicit SceneCreation(World& world);
        ~SceneCreation();
        SceneCreation(const SceneCreation&) = delete;
        SceneCreation& operator=(const SceneCreation&) = delete;

    private:
        World& world_;
        std::size_t activityComponents_, activityChildren_;
    };
    static bool creatingScene();
    // Removes at once what a failed creation built and brought to life (disable calls run).
    void abandon(SceneObject& root);
    // "object 'a/b', component 'T', in its awake": the place a SceneCreationError was met.
    std::string placeOf(const SceneCreationError& error) const;

    // Deep copy of `original` (inactive or not) with references inside the copy remapped to the
    // copy. Placed under `parent` keeping the original's local placement. Usable at once.
    SceneObject& clone(const SceneObject& original, SceneObject* parent);
    // A clone at a world position with identity rotation under `parent`.
    SceneObject& clone(const SceneObject& original, Vec3 position, SceneObject* parent);

    // Removal at the end of the frame in which game time reaches now + delay. Until then the object
    // is live in full. Destroying something already removed or already scheduled does nothing:
    // the first call sets the time.
    void destroy(SceneObject& object, float delay = 0);
    void destroy(Component& component);
    void keepAlive(SceneObject& object);   // its root survives scene loads

    // Frame steps (called in order by Engine::frame).
    void runStarts();
    void runFixedUpdates();
    void runUpdates();
    void resumeSequences();
    void removeDueObjects();
    // Scene replacement: every root not kept alive is disabled and removed now (but a scene built
    // and not yet constructed, which is the one taking their place).
    void removeAllButKept();

    // Lookups.
    const ObjectList& roots() const { return roots_; }
    // Both in creation order. A query walks only the components of its type (see TypeIndex).
    template <class T> T* findFirst(bool includeInactive = false) const {
        for (Component* entry : indexOf<T>())
            if (!entry->removed_ && (includeInactive || entry->activeAndEnabled_)) return static_cast<T*>(entry);
        return nullptr;
    }
    template <class T> void findAll(std::vector<T*>& out, bool includeInactive = false) const {
        for (Component* entry : indexOf<T>())
            if (!entry->removed_ && (includeInactive || entry->activeAndEnabled_))
                out.push_back(static_cast<T*>(entry));
    }
    // `visit(T&)` on each that findAll would list, in the same order, without listing them: a
    // frame's thousands of draws are walked where they stand. One attached meanwhile is visited too.
    template <class T, class F> void forEachFound(F&& visit, bool includeInactive = false) const {
        const std::vector<Component*>& members = indexOf<T>();
        const std::size_t n = members.size();
        for (std::size_t i = 0; i < n; ++i) {
            // Thousands of components far apart in memory, each visited once a frame, and what
            // they read of their objects: fetched ahead in stages, as each stage names the next.
            if (i + 12 < n) prefetchLines(members[i + 12], visitBytes<T>());
            if (i + 6 < n) prefetchLines(members[i + 6]->object_, sizeof(SceneObject));
            if (i + 3 < n)
                if (const SceneObject* parent = members[i + 3]->object_->parent_)
                    prefetchLines(parent, sizeof(SceneObject));
            if (Component* entry = members[i]; !entry->removed_ && (includeInactive || entry->activeAndEnabled_))
                visit(*static_cast<T*>(entry));
        }
    }
    SceneObject* findByPath(std::string_view path) const;   // "root/child/grandchild" by names
    std::string pathOf(const SceneObject& object) const;
    std::size_t objectCount() const { return objectCount_; }
    // Changes whenever a component is attached or removed, an object removed or re-parented: what a
    // component found by walking the hierarchy (getComponentInParent) holds while it stays the same.
    std::uint64_t structureVersion() const { return structureVersion_; }

    void startSequence(Behaviour& owner, Sequence sequence);

private:
    // The bytes a walk reads of each T: a class that reads past its own base (a class of many
    // kinds whose members are larger) says so in kVisitBytes.
    template <class T> static constexpr std::size_t visitBytes() {
        if constexpr (requires { T::kVisitBytes; })
            return T::kVisitBytes;
        else
            return sizeof(T);
    }
    static void prefetchLines(const void* at, std::size_t bytes) {
        for (std::size_t line = 0; line < bytes; line += 64) __builtin_prefetch(static_cast<const char*>(at) + line);
    }
    friend class SceneObject;
    friend class Component;
    friend class KeptPlacement;
    // The components of one queried type (derived types included), in creation order. Built from
    // every component on the first query for the type, then kept up to date as components are
    // attached and compacted away, so counting the members of a group scans the group, not the scene.
    struct TypeIndex {
        const void* key;
        bool (*matches)(Component&);
        std::vector<Component*> members;
    };
    template <class T> static inline const char typeKey_ = 0;
    template <class T> const std::vector<Component*>& indexOf() const {
        for (const TypeIndex& index : typeIndexes_)
            if (index.key == &typeKey_<T>) return index.members;
        return buildIndex(&typeKey_<T>, [](Component& c) { return SceneObject::typeMatches<T>(c); });
    }
    const std::vector<Component*>& buildIndex(const void* key, bool (*matches)(Component&)) const;
    // A world placement: rotation and scale as one matrix, then the translation.
    struct Placement {
        glm::mat3 linear{1};
        Vec3 translation{0};
    };
    // The world placement of the last object whose children asked for theirs, with what it was
    // made from: the object and its ancestors (kDepth at most) with their local placements. The
    // children of one parent asked in a row share one computation; any change to the chain is seen
    // in the comparison. An object with more ancestors than that is computed every time.
    struct PlacementCache {
        static constexpr int kDepth = 4;
        // Each object of the chain and its transformVersion() then: a version changes with every
        // bit of its placement and with its parent, so equal versions give the same placement.
        const SceneObject* chain[kDepth] = {};
        std::uint64_t versions[kDepth] = {};
        int depth = 0;   // 0: nothing cached; -1: too deep to cache
        std::uint64_t clock = 0;   // the transform clock when the chain was last checked
        Placement placement;
        bool inverseKnown = false;   // the placement's inverse, made when first asked for
        bool rowsKnown = false;   // the placement's first three rows, the same
        Mat4 inverse{1};
        Vec4 rows[3], offsets[3];   // offsets: each row's translation alone, (0, 0, 0, t)
    };
    const Placement& placementOf(const SceneObject& object) const { return placementOf(object, placementCache_); }
    const Placement& placementOf(const SceneObject& object, PlacementCache& cache) const;   // valid until the next call
    const Mat4& inverseOfPlacement(const SceneObject& object) const;   // the same, world to object
    struct Doomed {
        ObjectId id;
        double due;
        bool component;
        // The object or component; only read while `id` is alive, which means it has not been
        // removed (and so not freed) yet.
        void* target;
    };
    struct Running {
        Sequence::Handle handle;
        Ref<Behaviour> owner;
        unsigned epoch;
    };

    void attach(SceneObject& object, std::unique_ptr<Component> c);
    void refreshActivity(SceneObject& object, bool parentActive);   // runs the calls of a change
    void componentBecameActive(Component& c);
    void componentBecameInactive(Component& c, bool byDeactivation);
    void removeNow(SceneObject& object);
    void removeComponentNow(Component& c);
    void unlinkFromParent(SceneObject& object);
    void resume(Running& r);
    void compactLists();

    // Scene objects live in slabs, so the objects built together (a character, its looks, its
    // effect) sit side by side in memory and a frame that visits them reads them in order. The
    // world reaches the live ones through its roots, and frees the removed ones when it compacts.
    SlotPool pool_{sizeof(SceneObject), 256};
    std::vector<SceneObject*> removedObjects_;   // removed, freed at the next compaction
    void freeObject(SceneObject* o);
    // Calls `visit` on every live object, each before its children, in the order of the hierarchy.
    template <class F> void forEachObject(F&& visit) const;
    ObjectList roots_;
    mutable std::deque<TypeIndex> typeIndexes_;   // a deque: indexes never move once built
    mutable PlacementCache placementCache_;   // placementOf's one remembered chain
    mutable PlacementCache anchorCache_;   // the same for KeptPlacement's grandparents
    // The per-frame and fixed-step passes hold started components only, ordered by their key:
    // the input readers first, then creation order. A component that never comes to life (the
    // inactive looks and effects of every character) costs the passes nothing.
    struct PassEntry {
        std::uint64_t key;
        Component* component;
    };
    std::uint64_t passKey(Component& c);
    void joinPasses();
    std::vector<PassEntry> updaters_, fixedUpdaters_, joining_, merged_;
    std::vector<Component*> activityComponents_;   // refreshActivity's snapshots, a stack
    std::vector<SceneObject*> activityChildren_;
    std::vector<Component*> pendingStarts_;
    struct Calling {   // the lifecycle call running now, for SceneCreationError
        Component* component = nullptr;
        const char* call = "";
    };
    Calling calling_;
    friend void detail::noneDereferenced(const char*);
    std::uint64_t nextCreation_ = 0;
    std::vector<Doomed> doomed_;
    std::vector<Running> sequences_;
    std::size_t objectCount_ = 0;
    std::uint64_t structureVersion_ = 1;
    bool needsCompaction_ = false;
    World* previous_ = nullptr;
};

}   // namespace platform

#include "platform/scene/fields.h"
