// src/platform/scene/world.cpp - the world's side: creating and cloning objects, lifecycle calls, removal,
// the frame's passes, sequences and lookups. What an object does to itself is scene_object.cpp.
#include "platform/scene/world.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <glm/gtc/matrix_transform.hpp>
#include <unordered_map>

#include "platform/core/json_input.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/scene/registry.h"

namespace platform {

// ---- slots ------------------------------------------------------------------------------
ObjectId detail::Slots::allocate() {
    if (!freeList.empty()) {
        std::uint32_t index = freeList.back();
        freeList.pop_back();
        return {index, generations[index]};
    }
    generations.push_back(1);
    return {static_cast<std::uint32_t>(generations.size() - 1), 1};
}

void detail::Slots::release(ObjectId id) {
    std::uint32_t& g = generations[id.index];
    if (g != id.generation) return;
    g = g + 1 == 0 ? 1 : g + 1;   // skip 0, which means none
    freeList.push_back(id.index);
}

namespace {
World* gCurrent = nullptr;
int gScenesBeingCreated = 0;

// `what` is a type's mangled name or a plain word; a designer reading this wants the class.
std::string readableType(const char* what) {
    int status = 1;
    char* readable = abi::__cxa_demangle(what, nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? readable : what;
    std::free(readable);
    return name;
}

[[noreturn]] void fatalNone(const char* what) {
    std::fprintf(stderr, "fatal: a reference to a removed or missing %s was used\n", readableType(what).c_str());
    std::abort();
}
}   // namespace

void detail::noneDereferenced(const char* what) {
    if (gScenesBeingCreated == 0 || !gCurrent) fatalNone(what);
    // Which field held it is not known here; the loader names the file, object and component.
    const World::Calling& calling = gCurrent->calling_;
    throw SceneCreationError("a reference to a removed or missing " + readableType(what) +
                                 " was used (a reference field names nothing, or an object without it)",
                             calling.component, calling.call);
}

// Game time accumulates float frame steps; a wait that is due within this much counts as due.
constexpr double kTimeEpsilon = 1e-5;

double detail::gameTime() { return Time::time; }
long detail::frameNumber() { return Time::frameCount; }

World::World() : previous_(gCurrent) { gCurrent = this; }

World::~World() {
    for (auto& r : sequences_)
        if (r.handle) r.handle.destroy();
    sequences_.clear();
    // Release every slot so refs into this world read as none, then free the objects (and with
    // them their components).
    std::vector<SceneObject*> all(removedObjects_.begin(), removedObjects_.end());
    forEachObject([&](SceneObject& o) { all.push_back(&o); });
    for (SceneObject* o : all) {
        for (auto& c : o->components_) detail::Slots::release(c->id_);
        detail::Slots::release(o->id_);
    }
    gCurrent = previous_;
    for (SceneObject* o : all) freeObject(o);
}

template <class F> void World::forEachObject(F&& visit) const {
    std::vector<SceneObject*> stack;
    for (std::size_t i = roots_.size(); i-- > 0;) stack.push_back(roots_[i]);
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        visit(*o);
        for (std::size_t i = o->children_.size(); i-- > 0;) stack.push_back(o->children_[i]);
    }
}

World& World::current() {
    if (!gCurrent) fatalNone("world");
    return *gCurrent;
}
bool World::exists() { return gCurrent != nullptr; }

// ---- objects ----------------------------------------------------------------------------
void World::freeObject(SceneObject* o) {
    o->~SceneObject();
    pool_.give(o);
}

SceneObject& World::createUnconstructed(std::string_view name, SceneObject* parent) {
    SceneObject& o = *new (pool_.take()) SceneObject();
    o.world_ = this;
    o.id_ = detail::Slots::allocate();
    // A new version even for an object never placed: one that takes a freed object's memory is
    // never taken for it by a cache of placements.
    o.transformVersion_ = detail::nextTransformVersion();
    o.setName(name);
    ++objectCount_;
    if (parent) {
        o.parent_ = parent;
        parent->children_.push_back(&o);
        parent->descendantsChanged();
    } else {
        roots_.push_back(&o);
    }
    return o;
}

void World::finishConstruction(SceneObject& root) {
    // Mark the subtree constructed, then bring it to life parent first, depth-first.
    std::vector<SceneObject*> stack{&root};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        o->constructed_ = true;
        for (SceneObject* c : o->children_) stack.push_back(c);
    }
    bool parentActive = root.parent_ ? root.parent_->activeInHierarchy_ : true;
    refreshActivity(root, parentActive);
}

World::SceneCreation::SceneCreation(World& world)
    : world_(world), activityComponents_(world.activityComponents_.size()),
      activityChildren_(world.activityChildren_.size()) {
    ++gScenesBeingCreated;
}

World::SceneCreation::~SceneCreation() {
    --gScenesBeingCreated;
    // A call that raised left the activity walks it was in unfinished: drop their snapshots.
    if (world_.activityComponents_.size() > activityComponents_) world_.activityComponents_.resize(activityComponents_);
    if (world_.activityChildren_.size() > activityChildren_) world_.activityChildren_.resize(activityChildren_);
}

bool World::creatingScene() { return gScenesBeingCreated > 0; }

void World::abandon(SceneObject& root) {
    if (root.removed_) return;
    removeNow(root);
    compactLists();
}

std::string World::placeOf(const SceneCreationError& error) const {
    Component* c = error.component.get();
    if (!c) return "";
    std::string type = c->typeName().empty() ? readableType(typeid(*c).name()) : std::string(c->typeName());
    return "object '" + shownText(pathOf(c->object()), 200) + "', component '" + type + "', in its " + error.call;
}

void World::discard(SceneObject& root) {
    if (root.constructed_ || root.removed_) return;
    removeNow(root);
    compactLists();
}

void World::discardUnconstructed() {
    const std::vector<SceneObject*> roots(roots_.begin(), roots_.end());
    for (SceneObject* r : roots)
        if (!r->constructed_) removeNow(*r);
    // Unconstructed children of constructed parents (a load under a parent).
    std::vector<SceneObject*> built;
    forEachObject([&](SceneObject& o) {
        if (!o.constructed_ && o.parent_ && o.parent_->constructed_) built.push_back(&o);
    });
    for (SceneObject* o : built) removeNow(*o);
    compactLists();
}

SceneObject& World::createObject(std::string_view name, SceneObject* parent) {
    SceneObject& o = createUnconstructed(name, parent);
    finishConstruction(o);
    return o;
}

Component& World::attachByFactory(SceneObject& object, std::unique_ptr<Component> c) {
    Component& ref = *c;
    attach(object, std::move(c));
    return ref;
}

void World::attach(SceneObject& object, std::unique_ptr<Component> c) {
    c->object_ = &object;
    c->id_ = detail::Slots::allocate();
    c->creation_ = nextCreation_++;
    Component* raw = c.get();
    ++structureVersion_;
    object.components_.push_back(std::move(c));
    for (TypeIndex& index : typeIndexes_)
        if (index.matches(*raw)) index.members.push_back(raw);
    if (object.constructed_ && object.activeInHierarchy_) componentBecameActive(*raw);
}

// ---- activity ---------------------------------------------------------------------------
void World::refreshActivity(SceneObject& o, bool parentActive) {
    if (o.removed_) return;
    bool now = parentActive && o.activeSelf_;
    if (now == o.activeInHierarchy_) return;
    o.activeInHierarchy_ = now;
    // Calls may restructure the scene: walk snapshots, and stop early if the object changed again.
    // The snapshots share two stacks that calls made inside push onto and pop again, so a look
    // switched on and off costs no allocation.
    const std::size_t componentsFrom = activityComponents_.size();
    for (Component* c : o.components_) activityComponents_.push_back(c);
    const std::size_t componentsTo = activityComponents_.size();
    for (std::size_t i = componentsFrom; i < componentsTo; ++i) {
        Component* c = activityComponents_[i];
        if (o.activeInHierarchy_ != now) break;
        if (c->removed_) continue;
        if (now)
            componentBecameActive(*c);
        else
            componentBecameInactive(*c, true);
    }
    activityComponents_.resize(componentsFrom);
    if (o.activeInHierarchy_ != now) return;
    const std::size_t childrenFrom = activityChildren_.size();
    activityChildren_.insert(activityChildren_.end(), o.children_.begin(), o.children_.end());
    const std::size_t childrenTo = activityChildren_.size();
    for (std::size_t i = childrenFrom; i < childrenTo; ++i) {
        SceneObject* k = activityChildren_[i];
        if (k->parent_ == &o) refreshActivity(*k, o.activeInHierarchy_);
    }
    activityChildren_.resize(childrenFrom);
}

namespace {
// Marks the lifecycle call running for the length of the call; calls nest.
struct CallingScope {
    template <class Calling> CallingScope(Calling& slot, Component& c, const char* call)
        : component(slot.component), name(slot.call), savedComponent(slot.component), savedName(slot.call) {
        component = &c;
        name = call;
    }
    ~CallingScope() {
        component = savedComponent;
        name = savedName;
    }
    Component*& component;
    const char*& name;
    Component* savedComponent;
    const char* savedName;
};
}   // namespace

void World::componentBecameActive(Component& c) {
    if (!c.awoken_) {
        c.awoken_ = true;
        CallingScope calling(calling_, c, "awake");
        c.awake();
        if (c.removed_ || !c.object_->activeInHierarchy_) return;
    }
    if (c.enabled_ && !c.activeAndEnabled_) {
        c.activeAndEnabled_ = true;
        if (!c.started_) pendingStarts_.push_back(&c);
        CallingScope calling(calling_, c, "onEnable");
        c.onEnable();
    }
}

void World::componentBecameInactive(Component& c, bool byDeactivation) {
    if (byDeactivation) ++c.sequenceEpoch_;
    if (!c.activeAndEnabled_) return;
    c.activeAndEnabled_ = false;
    c.onDisable();
}

void Component::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (!object_ || !object_->constructed_ || !object_->activeInHierarchy_ || removed_) return;
    if (enabled)
        object_->world_->componentBecameActive(*this);
    else
        object_->world_->componentBecameInactive(*this, false);
}

// ---- hierarchy --------------------------------------------------------------------------
void World::unlinkFromParent(SceneObject& o) {
    auto& list = o.parent_ ? o.parent_->children_ : roots_;
    list.remove(&o);
    o.transformChanged();   // the old ancestors lose it
    o.parent_ = nullptr;
}

void World::keepAlive(SceneObject& object) { object.root().keepAlive_ = true; }

// ---- clones -----------------------------------------------------------------------------
SceneObject& World::clone(const SceneObject& original, SceneObject* parent) {
    SceneObject& copy = copyUnconstructed(original, parent);
    finishConstruction(copy);
    return copy;
}

SceneObject& World::clone(const SceneObject& original, Vec3 position, SceneObject* parent) {
    // Placed before construction, so its created and enabled calls see where it stands.
    SceneObject& copy = copyUnconstructed(original, parent);
    copy.setPosition(position);
    copy.setRotation(identityQuat());
    finishConstruction(copy);
    return copy;
}

SceneObject& World::copyUnconstructed(const SceneObject& original, SceneObject* parent) {
    FieldContext ctx;
    std::vector<std::pair<const Component*, Component*>> pairs;
    // Pass 1: the copied hierarchy and its components, with no calls yet.
    std::function<SceneObject&(const SceneObject&, SceneObject*)> build = [&](const SceneObject& from,
                                                                              SceneObject* under) -> SceneObject& {
        SceneObject& to = createUnconstructed("", under);
        to.label_ = from.label_;
        to.activeSelf_ = from.activeSelf_;
        to.place(to.localPosition_, from.localPosition_);
        to.place(to.localRotation_, from.localRotation_);
        to.place(to.localScale_, from.localScale_);
        ctx.objectCopies[(std::uint64_t(from.id_.index) << 32) | from.id_.generation] = &to;
        to.components_.reserve(from.components_.size());
        for (auto& c : from.components_) {
            if (c->removed_) continue;
            const ComponentType* type = Registry::typeOf(*c);
            if (!type) continue;   // internal components are not copied
            Component& copy = attachByFactory(to, type->create());
            copy.enabled_ = c->enabled_;
            ctx.componentCopies[(std::uint64_t(c->id_.index) << 32) | c->id_.generation] = &copy;
            pairs.emplace_back(c, &copy);
        }
        for (SceneObject* k : from.children_)
            if (!k->removed_) build(*k, &to);
        return to;
    };
    SceneObject& root = build(original, parent);
    // Pass 2: field values, references into the original subtree remapped to the copy.
    for (auto& [from, to] : pairs) Registry::typeOf(*from)->copy(*from, *to, ctx);
    return root;
}

// ---- removal ----------------------------------------------------------------------------
void World::destroy(SceneObject& object, float delay) {
    if (object.removed_ || object.scheduled_) return;
    object.scheduled_ = true;
    doomed_.push_back({object.id_, Time::time + std::max(0.0f, delay), false, &object});
}

void World::destroy(Component& component) {
    if (component.removed_ || component.scheduled_) return;
    component.scheduled_ = true;
    doomed_.push_back({component.id_, Time::time, true, &component});
}

void World::removeDueObjects() {
    if (doomed_.empty()) return;
    // Removal calls (onDisable) may schedule more: index loop over a growing list.
    for (std::size_t i = 0; i < doomed_.size(); ++i) {
        Doomed d = doomed_[i];
        if (d.due > Time::time + kTimeEpsilon) continue;
        if (!detail::Slots::alive(d.id)) continue;   // gone already
        if (d.component)
            removeComponentNow(*static_cast<Component*>(d.target));
        else
            removeNow(*static_cast<SceneObject*>(d.target));
    }
    std::erase_if(doomed_,
                  [](const Doomed& d) { return d.due <= Time::time + kTimeEpsilon || !detail::Slots::alive(d.id); });
    compactLists();
}

void World::removeComponentNow(Component& c) {
    if (c.removed_) return;
    componentBecameInactive(c, true);
    c.removed_ = true;
    ++structureVersion_;
    detail::Slots::release(c.id_);
    needsCompaction_ = true;
}

void World::removeNow(SceneObject& object) {
    if (object.removed_) return;
    ++structureVersion_;
    // Disable first, children with it; then the whole subtree reads as none.
    if (object.activeInHierarchy_ && object.activeSelf_) {
        object.activeSelf_ = false;
        refreshActivity(object, object.parent_ ? object.parent_->activeInHierarchy_ : true);
    } else if (object.activeInHierarchy_) {
        refreshActivity(object, false);
    }
    unlinkFromParent(object);
    std::vector<SceneObject*> stack{&object};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if (o->activeInHierarchy_) {
            o->activeInHierarchy_ = false;
            for (auto& c : o->components_) componentBecameInactive(*c, true);
        }
        o->removed_ = true;
        removedObjects_.push_back(o);
        for (auto& c : o->components_) {
            c->removed_ = true;
            detail::Slots::release(c->id_);
        }
        detail::Slots::release(o->id_);
        for (SceneObject* k : o->children_) stack.push_back(k);
    }
    needsCompaction_ = true;
}

void World::removeAllButKept() {
    const std::vector<SceneObject*> roots(roots_.begin(), roots_.end());
    // A scene built and not yet brought to life is the one replacing these.
    for (SceneObject* r : roots)
        if (!r->keepAlive_ && !r->removed_ && r->constructed_) removeNow(*r);
    // Removals pending for objects that are now gone are dropped with them.
    std::erase_if(doomed_, [](const Doomed& d) { return !detail::Slots::alive(d.id); });
    compactLists();
}

namespace {
// A group spawned at once leaves lists sized for all of it at its start; most of its members drop
// out of a pass after their first call. Gives the spare room back once it is most of the list.
template <class T> void releaseSpare(std::vector<T>& list) {
    constexpr std::size_t kKeep = 1024;
    if (list.capacity() > kKeep && list.size() < list.capacity() / 4) list.shrink_to_fit();
}
}   // namespace

void World::compactLists() {
    if (!needsCompaction_) return;
    needsCompaction_ = false;
    auto dead = [](Component* c) { return c == nullptr || c->removed_; };
    for (TypeIndex& index : typeIndexes_) std::erase_if(index.members, dead);
    std::erase_if(updaters_, [&](const PassEntry& e) { return dead(e.component) || !e.component->wantsUpdate_; });
    std::erase_if(fixedUpdaters_,
                  [&](const PassEntry& e) { return dead(e.component) || !e.component->wantsFixedUpdate_; });
    std::erase_if(pendingStarts_, dead);
    std::erase_if(joining_, [&](const PassEntry& e) { return dead(e.component); });   // a start pass cut short
    releaseSpare(updaters_);
    releaseSpare(fixedUpdaters_);
    releaseSpare(pendingStarts_);
    for (auto& s : sequences_)
        if (s.handle && !s.owner) {
            s.handle.destroy();
            s.handle = {};
        }
    std::erase_if(sequences_, [](const Running& r) { return !r.handle; });
    for (SceneObject* o : removedObjects_) freeObject(o);
    objectCount_ -= removedObjects_.size();
    removedObjects_.clear();
}

// ---- frame steps ------------------------------------------------------------------------
// The passes visit thousands of components spread over the heap: ask for each a few calls ahead.
constexpr std::size_t kPassLookahead = 4;

std::uint64_t World::passKey(Component& c) {
    constexpr std::uint64_t kOrdinary = std::uint64_t(1) << 63;
    return (c.runsFirst() ? 0 : kOrdinary) | c.creation_;
}

void World::runStarts() {
    // Starts may create more behaviours: those start in this pass too, before any update.
    for (std::size_t i = 0; i < pendingStarts_.size(); ++i) {
        Component* c = pendingStarts_[i];
        if (c->removed_ || c->started_ || !c->activeAndEnabled_) continue;
        c->started_ = true;
        if (c->wantsUpdate_ || c->wantsFixedUpdate_) joining_.push_back({passKey(*c), c});
        CallingScope calling(calling_, *c, "start");
        c->start();
    }
    // One disabled before its start (a character's unused reach) waits outside the list: enabling
    // it queues it again.
    std::erase_if(pendingStarts_, [](Component* c) { return c->removed_ || c->started_ || !c->activeAndEnabled_; });
    releaseSpare(pendingStarts_);
    joinPasses();
}

void World::joinPasses() {
    // A started component joins the passes whose call its type overrides (one made some other way
    // joins both, and drops out after its first call). No pass is running here, so merging never
    // disturbs an iteration.
    if (joining_.empty()) return;
    auto byKey = [](const PassEntry& a, const PassEntry& b) { return a.key < b.key; };
    std::erase_if(joining_, [](const PassEntry& e) { return e.component->removed_; });
    std::sort(joining_.begin(), joining_.end(), byKey);
    for (const bool fixed : {false, true}) {
        std::vector<PassEntry>& pass = fixed ? fixedUpdaters_ : updaters_;
        auto wants = [fixed](const PassEntry& e) {
            return fixed ? e.component->wantsFixedUpdate_ : e.component->wantsUpdate_;
        };
        const auto count = std::count_if(joining_.begin(), joining_.end(), wants);
        if (count == 0) continue;
        merged_.clear();
        merged_.reserve(pass.size() + std::size_t(count));
        auto joined = joining_.begin();
        for (const PassEntry& e : pass) {
            for (; joined != joining_.end() && byKey(*joined, e); ++joined)
                if (wants(*joined)) merged_.push_back(*joined);
            merged_.push_back(e);
        }
        for (; joined != joining_.end(); ++joined)
            if (wants(*joined)) merged_.push_back(*joined);
        std::swap(pass, merged_);
    }
    joining_.clear();
    releaseSpare(joining_);
    merged_.clear();   // the lists as they were before the join: nothing worth keeping
    releaseSpare(merged_);
}

void World::runFixedUpdates() {
    const std::size_t n = fixedUpdaters_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kPassLookahead < n) __builtin_prefetch(fixedUpdaters_[i + kPassLookahead].component);
        Component* c = fixedUpdaters_[i].component;
        if (c->activeAndEnabled_ && c->started_ && !c->removed_ && c->wantsFixedUpdate_) {
            c->fixedUpdate();
            if (!c->wantsFixedUpdate_) needsCompaction_ = true;
        }
    }
}

void World::runUpdates() {
    // Behaviours created during this pass get their first update next frame, after their start.
    const std::size_t n = updaters_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kPassLookahead < n) __builtin_prefetch(updaters_[i + kPassLookahead].component);
        Component* c = updaters_[i].component;
        if (c->activeAndEnabled_ && c->started_ && !c->removed_ && c->wantsUpdate_) {
            c->update();
            if (!c->wantsUpdate_) needsCompaction_ = true;
        }
    }
    compactLists();
}

void Behaviour::startSequence(Sequence sequence) { object().world().startSequence(*this, std::move(sequence)); }

void World::startSequence(Behaviour& owner, Sequence sequence) {
    Sequence::Handle h = sequence.release();
    if (!h) return;
    h.resume();   // runs up to its first wait
    if (h.done()) {
        h.destroy();
        return;
    }
    sequences_.push_back({h, Ref<Behaviour>(&owner), owner.sequenceEpoch_});
}

void World::resumeSequences() {
    const std::size_t n = sequences_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Running& r = sequences_[i];
        if (!r.handle) continue;
        Behaviour* owner = r.owner.get();
        if (!owner || owner->sequenceEpoch_ != r.epoch || !owner->object().activeInHierarchy()) {
            r.handle.destroy();   // its behaviour is gone or its object was deactivated
            r.handle = {};
            continue;
        }
        auto& p = r.handle.promise();
        if (p.wakeFrame >= Time::frameCount || Time::time + kTimeEpsilon < p.wakeTime) continue;
        Sequence::Handle h = r.handle;
        h.resume();   // may start sequences (appended past n) and restructure the scene
        if (h.done()) {
            h.destroy();
            sequences_[i].handle = {};
        }
    }
    std::erase_if(sequences_, [](const Running& r) { return !r.handle; });
}

// ---- lookups ----------------------------------------------------------------------------
const std::vector<Component*>& World::buildIndex(const void* key, bool (*matches)(Component&)) const {
    // Built once a type, from the objects: the world keeps no list of every component, which a
    // scene of many small objects would pay 8 bytes a component for.
    TypeIndex& index = typeIndexes_.emplace_back(TypeIndex{key, matches, {}});
    forEachObject([&](const SceneObject& o) {
        for (Component* c : o.components_)
            if (!c->removed_ && matches(*c)) index.members.push_back(c);
    });
    std::sort(index.members.begin(), index.members.end(),
              [](const Component* a, const Component* b) { return a->creation_ < b->creation_; });
    return index.members;
}

SceneObject* World::findByPath(std::string_view path) const {
    const ObjectList* level = &roots_;
    SceneObject* found = nullptr;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        found = nullptr;
        for (SceneObject* o : *level)
            if (!o->removed_ && *o->label().name == name) {
                found = o;
                break;
            }
        if (!found) return nullptr;
        level = &found->children_;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return found;
}

std::string World::pathOf(const SceneObject& object) const {
    // Names gathered leaf to root, then written root first into one string: prepending each
    // parent would copy the path once per level.
    std::vector<const std::string*> names;
    std::size_t size = 0;
    for (const SceneObject* o = &object; o; o = o->parent_) {
        names.push_back(o->label().name);
        size += o->label().name->size() + 1;
    }
    std::string p;
    p.reserve(size);
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (it != names.rbegin()) p += '/';
        p += **it;
    }
    return p;
}

}   // namespace platform
