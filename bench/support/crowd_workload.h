// bench/support/crowd_workload.h - the reference crowd workload, shared by the native benchmark
// (bench/crowd_frame.cpp, CrowdWorkload/N) and the page's build of it run by node (web/crowd_bench.cpp):
// N rival-leader prefabs chasing their slots in a walking group through 200 trigger boxes. See
// bench/crowd_frame.cpp for the whole description.
#pragma once
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "crowd/the_leader.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene_file.h"

namespace crowd_workload {

struct Result {
    std::string error;   // "" when it ran
    double medianSeconds = 0;
    double entriesPerFrame = 0, stepsPerFrame = 0, allocationsPerFrame = 0;
    int skinChanges = 0, dissolving = 0;
    float groupZ = 0;
};

inline double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

inline platform::EngineServices quietServices() {
    using namespace platform;
    EngineServices s;
    s.store = ProgressStore::inMemory();
    s.analytics = makeRecordingAnalytics();
    s.haptics = makeRecordingHaptics();
    s.audio = makeNullAudio();
    return s;
}

// The group: its fixed step walks it along +z.
struct WalkingGroup : platform::Behaviour {
    platform::Rigidbody* body = nullptr;
    long steps = 0;
    void fixedUpdate() override {
        ++steps;
        body->setPosition(object().position() + platform::Vec3(0, 0, 10 * platform::Time::fixedDeltaTime));
    }
};

// A trigger box of the workload: an entering leader takes this box's skin and dissolve.
struct WorkloadBox : platform::Behaviour {
    int index = 0;
    long* entries = nullptr;
    void onTriggerEnter(platform::Collider& other) override {
        crowd::TheLeader* leader = other.object().getComponent<crowd::TheLeader>();
        if (!leader) return;
        ++*entries;
        leader->skinID = index % 3;
        leader->canDissolve = index % 2 == 1;
    }
};

// Builds and runs the workload with `leaders` leaders over `measured` frames after the warm-up;
// `allocations` reads the process's count of heap allocations (none: not counted).
inline Result run(int leaders, const std::function<std::size_t()>& allocations = {}, int measured = 2000) {
    using namespace platform;
    using Clock = std::chrono::steady_clock;
    using crowd::TheLeader;
    constexpr int kWarmUp = 50, kBoxes = 200;
    const int kMeasured = std::max(1, measured);
    // The boxes lie along the road the group walks in the whole run, as in the general engine's twin.
    const float road = 10.0f * float(kWarmUp + kMeasured) / 50;
    Result result;
    Engine::resetClassWideState();
    Random::seed(1);
    Time::time = 0;
    Time::frameCount = 0;
    Time::fixedDeltaTime = 0.02f;
    Engine engine(quietServices());
    engine.store().setInt("LEADER", 5);   // outside 0..2: every leader keeps the skin it is given
    World& world = engine.world();

    SceneObject& group = world.createObject("group");
    Rigidbody& body = world.addComponent<Rigidbody>(group);
    body.isKinematic = true;
    body.useGravity = false;
    WalkingGroup& walker = world.addComponent<WalkingGroup>(group);
    walker.body = &body;

    const Json prefab = Json::parse(R"({"objects": [{"prefab": "rival_leader", "active": false}]})");
    SceneLoadOptions options;
    options.assets = &engine.assets();
    SceneLoadResult loaded = loadSceneJson(world, prefab, "workload", options);
    if (!loaded.ok()) {
        result.error = loaded.error;
        return result;
    }
    SceneObject& original = *loaded.roots.front();
    original.getComponent<TheLeader>()->chaseSpeed = 4;
    original.getComponent<SphereCollider>()->radius = 0.2f;

    // The grid as the engine's twin lays it: the first row on the group, the others behind it, and
    // each leader starting 0.3 m to the side of its slot and 0.3 m behind it.
    const int columns = int(std::ceil(std::sqrt(double(leaders))));
    const float width = columns * 0.5f;
    std::vector<TheLeader*> all;
    for (int i = 0; i < leaders; ++i) {
        const Vec3 slotAt{float(i % columns) * 0.5f - width * 0.5f, 0, -float(i / columns) * 0.5f};
        SceneObject& slot = world.createObject("slot", &group);
        slot.setLocalPosition(slotAt);
        SceneObject& leader = world.clone(original, slotAt + Vec3(0.3f, 0, -0.3f), &group);
        leader.setActive(true);
        TheLeader& l = *leader.getComponent<TheLeader>();
        l.setPlayerToAttack(slot);
        l.startChasing();
        all.push_back(&l);
    }
    long entries = 0;
    for (int j = 0; j < kBoxes; ++j) {
        SceneObject& box = world.createObject("box");
        box.setPosition({((float((j * 37) % 11) / 10) - 0.5f) * width, 0.5f, 5 + (j + 0.5f) * road / kBoxes});
        BoxCollider& collider = world.addComponent<BoxCollider>(box);
        collider.size = {3, 2, 1};
        collider.isTrigger = true;
        WorkloadBox& b = world.addComponent<WorkloadBox>(box);
        b.index = j;
        b.entries = &entries;
    }

    for (int f = 0; f < kWarmUp; ++f) engine.frame(0.02f);
    std::vector<double> times;
    times.reserve(kMeasured);
    const long stepsBefore = walker.steps;
    const std::size_t allocationsBefore = allocations ? allocations() : 0;
    for (int f = 0; f < kMeasured; ++f) {
        const auto t0 = Clock::now();
        engine.frame(0.02f);
        times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    const std::size_t allocated = (allocations ? allocations() : 0) - allocationsBefore;
    result.medianSeconds = median(times);
    // Over the whole run, warm-up included, as the engine's twin counts them.
    result.entriesPerFrame = double(entries) / (kWarmUp + kMeasured);
    result.stepsPerFrame = double(walker.steps - stepsBefore) / kMeasured;
    result.allocationsPerFrame = double(allocated) / kMeasured;
    for (TheLeader* l : all) {
        result.skinChanges += l->skinID != 3;
        result.dissolving += l->canDissolve;
    }
    result.groupZ = group.position().z;
    return result;
}

}   // namespace crowd_workload
