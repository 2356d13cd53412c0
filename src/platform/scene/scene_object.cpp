// src/platform/scene/scene_object.cpp - what an object does to itself: its active flag, where it is
// (placements through the parent chain, cached by change counters) and its place in the hierarchy.
// The world's side (creation, lifecycle calls, removal, sequences) is world.cpp.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <utility>

#include "platform/scene/world.h"

namespace platform {

namespace {
std::uint64_t gTransformClock = 0;   // main thread only, like the scene itself; versions never repeat
}   // namespace

// The clock is raised before it is read, so the first version given out is 1 and a counter still
// at 0 has never been stamped.
std::uint64_t detail::nextTransformVersion() { return ++gTransformClock; }

namespace {
// Every pair of name and tag in use, by number: entries stay put.
using NameAndTag = std::pair<const std::string*, const std::string*>;
std::deque<NameAndTag>& labels() {
    static std::deque<NameAndTag> all;
    return all;
}
}   // namespace

std::uint32_t SceneObject::labelOf(const std::string& name, const std::string& tag) {
    static std::map<NameAndTag, std::uint32_t> numbers;
    auto [it, added] = numbers.try_emplace({&name, &tag}, std::uint32_t(labels().size()));
    if (added) labels().emplace_back(&name, &tag);
    return it->second;
}

SceneObject::Label SceneObject::labelAt(std::uint32_t index) {
    const NameAndTag& l = labels()[index];
    return {l.first, l.second};
}

// ---- activity ---------------------------------------------------------------------------
void SceneObject::setActive(bool active) {
    if (active == activeSelf_) return;
    activeSelf_ = active;
    // While a loader or clone is still filling the object in, only the flag is stored;
    // finishConstruction later works out the activity and makes the lifecycle calls.
    if (!constructed_) return;
    world_->refreshActivity(*this, parent_ ? parent_->activeInHierarchy_ : true);
}

// ---- transform --------------------------------------------------------------------------
namespace {

// An object's placement as an affine map: linear part and translation. Composing these costs a
// third of full 4x4 products, and a group's members sit three levels deep, asked for every frame.
struct Affine {
    glm::mat3 linear;
    Vec3 translation;
    Vec3 apply(Vec3 p) const { return (linear[0] * p.x + linear[1] * p.y) + (linear[2] * p.z + translation); }
};

inline Affine localAffine(Vec3 position, Quat rotation, Vec3 scale) {
    glm::mat3 r = glm::mat3_cast(rotation);
    return {glm::mat3(r[0] * scale.x, r[1] * scale.y, r[2] * scale.z), position};
}

}   // namespace

static Affine worldAffine(const SceneObject& o) {
    Affine local = localAffine(o.localPosition(), o.localRotation(), o.localScale());
    if (!o.parent()) return local;
    Affine p = worldAffine(*o.parent());
    // A parent at (10, 0, 0) with scale 2 and no rotation puts a child with local position (1, 0,
    // 0) at (12, 0, 0).
    return {p.linear * local.linear, p.apply(local.translation)};
}

Mat4 SceneObject::localToWorld() const {
    Affine a = worldAffine(*this);
    return Mat4(Vec4(a.linear[0], 0), Vec4(a.linear[1], 0), Vec4(a.linear[2], 0), Vec4(a.translation, 1));
}

const World::Placement& World::placementOf(const SceneObject& object, PlacementCache& cache) const {
    // Nothing anywhere was placed, re-parented or created since the chain was checked: it holds.
    if (cache.clock == gTransformClock && cache.depth > 0 && cache.chain[0] == &object) return cache.placement;
    cache.clock = gTransformClock;
    int depth = 0;
    bool same = cache.depth > 0;
    for (const SceneObject* o = &object; o; o = o->parent_, ++depth) {
        if (depth == PlacementCache::kDepth) {
            same = false;
            depth = -1;
            break;
        }
        if (!same) continue;
        same = cache.chain[depth] == o && cache.versions[depth] == o->transformVersion_;
    }
    if (same && depth == cache.depth) return cache.placement;
    const Affine a = worldAffine(object);
    cache.placement = {a.linear, a.translation};
    cache.inverseKnown = cache.rowsKnown = false;
    cache.depth = depth;   // too deep to remember (-1): never matches
    if (depth < 0) return cache.placement;
    int k = 0;
    for (const SceneObject* o = &object; o; o = o->parent_, ++k) {
        cache.chain[k] = o;
        cache.versions[k] = o->transformVersion_;
    }
    return cache.placement;
}

const Mat4& World::inverseOfPlacement(const SceneObject& object) const {
    // The members of one group are placed one after another: its inverse is made once.
    const Placement& p = placementOf(object);
    // placementOf has to run first, since it clears inverseKnown when it recomputes the placement.
    PlacementCache& cache = placementCache_;
    if (!cache.inverseKnown || cache.depth < 0) {
        cache.inverse = glm::inverse(
            Mat4(Vec4(p.linear[0], 0), Vec4(p.linear[1], 0), Vec4(p.linear[2], 0), Vec4(p.translation, 1)));
        cache.inverseKnown = true;
    }
    return cache.inverse;
}

namespace {
// The first three rows of an affine placement, the last row being 0 0 0 1.
[[gnu::always_inline]] inline void rowsOf(const Affine& a, Vec4 (&rows)[3]) {
    for (int i = 0; i < 3; ++i) rows[i] = Vec4(a.linear[0][i], a.linear[1][i], a.linear[2][i], a.translation[i]);
}
}   // namespace

// The object's placement in its grandparent, kept as of `below`.
void KeptPlacement::remake(const SceneObject& object, std::uint64_t below) {
    Affine a = localAffine(object.localPosition_, object.localRotation_, object.localScale_);
    if (const SceneObject* parent = object.parent_) {
        const Affine p = localAffine(parent->localPosition_, parent->localRotation_, parent->localScale_);
        a = {p.linear * a.linear, p.apply(a.translation)};
    }
    below_ = below;
    rowsOf(a, inGrandparent_);
}

void KeptPlacement::place(const SceneObject& object, Vec4 (&rows)[3]) {
    const SceneObject* parent = object.parent_;
    const std::uint64_t below =
        parent ? std::max(object.transformVersion_, parent->transformVersion_) : object.transformVersion_;
    if (below != below_) remake(object, below);
    const Vec4 r0 = inGrandparent_[0], r1 = inGrandparent_[1], r2 = inGrandparent_[2];
    const SceneObject* anchor = parent ? parent->parent_ : nullptr;
    if (!anchor) {
        rows[0] = r0, rows[1] = r1, rows[2] = r2;
        return;
    }
    World::PlacementCache& cache = object.world_->anchorCache_;
    const World::Placement& w = object.world_->placementOf(*anchor, cache);
    if (!cache.rowsKnown) {
        rowsOf({w.linear, w.translation}, cache.rows);
        for (int i = 0; i < 3; ++i) cache.offsets[i] = Vec4(0, 0, 0, w.translation[i]);
        cache.rowsKnown = true;
    }
    // Row i of the grandparent's placement times the part, four floats at a time, each sum in the
    // order of worldAffine.
    const Vec4* a = cache.rows;
    const Vec4* t = cache.offsets;
    rows[0] = (a[0].x * r0 + a[0].y * r1) + (a[0].z * r2 + t[0]);
    rows[1] = (a[1].x * r0 + a[1].y * r1) + (a[1].z * r2 + t[1]);
    rows[2] = (a[2].x * r0 + a[2].y * r1) + (a[2].z * r2 + t[2]);
}

Vec3 SceneObject::position() const {
    if (!parent_) return localPosition_;
    // Asking for the parent's placement rather than this object's own lets siblings read in a row
    // share the cached entry.
    const World::Placement& p = world_->placementOf(*parent_);
    return (p.linear[0] * localPosition_.x + p.linear[1] * localPosition_.y) +
           (p.linear[2] * localPosition_.z + p.translation);
}

void SceneObject::setPosition(Vec3 world) {
    if (!parent_) {
        place(localPosition_, world);
        return;
    }
    place(localPosition_, Vec3(world_->inverseOfPlacement(*parent_) * Vec4(world, 1)));
}

Quat SceneObject::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }

void SceneObject::setRotation(Quat world) {
    // The world rotation is parent times local, so the parent's inverse goes on the left: about
    // one axis, a parent at 90 degrees and a wanted 120 leave 30 local.
    place(localRotation_, parent_ ? normalizedRotation(glm::inverse(parent_->rotation()) * world) : world);
}

// Multiplies per axis and ignores rotations, so (2, 1, 1) over (3, 1, 1) gives (6, 1, 1).
Vec3 SceneObject::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

void SceneObject::rotateAroundUp(float degrees) {
    place(localRotation_, glm::normalize(localRotation_ * angleAxis(glm::radians(degrees), kUp)));
}

// ---- hierarchy ------------------------------------------------------------------------
SceneObject& SceneObject::root() {
    SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return *o;
}

SceneObject& SceneObject::child(int index) const {
    if (index < 0 || index >= childCount()) {
        std::fprintf(stderr, "fatal: child %d of '%s' asked for, it has %d\n", index, label().name->c_str(),
                     childCount());
        std::abort();
    }
    return *children_[static_cast<std::size_t>(index)];
}

// A removed object is in neither list, so the result is then the number of roots.
int SceneObject::siblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : world_->roots_;
    return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

// The search starts at the parent, so an object does not count as its own child.
bool SceneObject::isChildOf(const SceneObject& ancestor) const {
    for (const SceneObject* o = parent_; o; o = o->parent_)
        if (o == &ancestor) return true;
    return false;
}

// Children keep their own versions when an ancestor moves, so a cache of world placements must
// check the whole parent chain, as placementOf does.
void SceneObject::transformChanged() {
    transformVersion_ = detail::nextTransformVersion();
    if (parent_) parent_->descendantsChanged();
}

void SceneObject::descendantsChanged() {
    const std::uint64_t now = detail::nextTransformVersion();
    for (SceneObject* o = this; o; o = o->parent_) o->descendantsVersion_ = now;
}

void SceneObject::setParent(SceneObject* newParent, bool keepWorldPosition, bool keepWorldRotation) {
    if (newParent == parent_) return;
    if (newParent && (newParent == this || newParent->isChildOf(*this))) return;   // no cycles
    Vec3 worldPos = position();
    Quat worldRot = rotation();
    Vec3 worldScale = lossyScale();
    world_->unlinkFromParent(*this);
    ++world_->structureVersion_;
    parent_ = newParent;
    (newParent ? newParent->children_ : world_->roots_).push_back(this);
    transformChanged();   // the new ancestors gain it
    if (newParent) keepAlive_ = false;
    if (keepWorldPosition) {
        setPosition(worldPos);
        if (keepWorldRotation) setRotation(worldRot);
        Vec3 ps = newParent ? newParent->lossyScale() : Vec3(1);
        place(localScale_,
              Vec3(ps.x ? worldScale.x / ps.x : 0, ps.y ? worldScale.y / ps.y : 0, ps.z ? worldScale.z / ps.z : 0));
    }
    if (constructed_) world_->refreshActivity(*this, newParent ? newParent->activeInHierarchy_ : true);
}

}   // namespace platform
