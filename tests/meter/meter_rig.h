// tests/meter/meter_rig.h - a meter runner on a road, built in code inside a live shell (the real
// loader scene), for the tests of the runner's movement, its meter and its ending.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "meter/player_state.h"
#include "movement/side_mover.h"
#include "movement/swerve_input_system.h"
#include "movement/traverse_spline.h"
#include "platform/anim/animator.h"
#include "platform/physics/physics.h"
#include "platform/ui/widgets.h"
#include "road/mesh_data_holder.h"
#include "shell/core_loop_ui.h"
#include "support/test_engine.h"

// Builds the smallest meter level that tests can drive, on top of scenes started by the engine.
// The constructor waits for the level scene, then adds a road, an input object, the meter's
// widgets and a runner made of nested objects, and wires the components to each other through
// their fields. Travel along the road belongs to the outer object and sideways moves to its child,
// so the two can be checked apart. Tests then feed the pointer through drag, place walls or
// triggers, step frames and read the public pointers, which are set only once the constructor has
// run.
struct MeterRig : TestEngine {
    static constexpr float kRunSpeed = 6;   // the traversal's speed, units a second along the road
    platform::World* world = nullptr;
    road::MeshDataHolder* road = nullptr;
    platform::SceneObject* runner = nullptr;   // the traversal object
    // Its local x is the runner's sideways offset; the parent carries the travel along the road.
    platform::SceneObject* mover = nullptr;
    platform::SceneObject* character = nullptr;
    movement::TraverseSpline* traverse = nullptr;
    movement::SideMover* side = nullptr;
    movement::SwerveInputSystem* swerve = nullptr;
    // Stays null when the rig is built with withPlayerState false.
    meter::PlayerState* state = nullptr;
    platform::ui::Slider* slider = nullptr;
    platform::ui::Text* label = nullptr;
    platform::ui::Image* fill = nullptr;
    // Filled in the same loop as animators, so index i means the same look in both.
    std::vector<platform::SceneObject*> looks;
    std::vector<platform::Animator*> animators;

    // A straight road along +z from z 0 to `length`, one point every `step` units.
    static std::vector<road::SplinePoint> straightRoad(float length, float step) {
        std::vector<road::SplinePoint> points;
        // The small tolerance keeps the last point when repeated float additions land just above
        // `length`. With length 20 and step 2 this gives 11 points, z 0 to 20. `step` must be
        // above zero or the loop does not end.
        for (float z = 0; z <= length + 1e-4f; z += step)
            points.emplace_back(platform::Vec3(0, 0, z), platform::kForward);
        return points;
    }

    explicit MeterRig(std::vector<road::SplinePoint> points = straightRoad(20, 2), bool withPlayerState = true) {
        using namespace platform;
        start(std::filesystem::path(RUNNER_SOURCE_DIR) / "tests/meter/scenes/build.json");
        // The level scene has to be active before the world is taken below, since the rig's
        // objects are created in that world.
        EXPECT_TRUE(runUntil([] { return Engine::current().scenes().activeBuildIndex() == 1; }, 3));
        world = &engine->world();

        SceneObject& roadObject = world->createObject("Road");
        road = &world->addComponent<road::MeshDataHolder>(roadObject);
        road->splinePoints = std::move(points);
        // Half of 6 less the margin of 0.5 set below puts the sideways limit at 2.5 on either
        // side.
        road->meshWidth = 6;

        SceneObject& inputObject = world->createObject("Input");
        swerve = &world->addComponent<movement::SwerveInputSystem>(inputObject);

        SceneObject& ui = world->createObject("MeterUi");
        slider = &world->addComponent<ui::Slider>(ui);
        slider->maxValue = 100;
        // The meter's starting value: tests reckon their targets from 10.
        slider->setValue(10);
        label = &world->addComponent<ui::Text>(world->createObject("Label", &ui));
        fill = &world->addComponent<ui::Image>(world->createObject("Fill", &ui));

        runner = &world->createObject("Runner");
        mover = &world->createObject("Mover", runner);
        character = &world->createObject("Character", mover);
        character->setTag("Player");
        auto& body = world->addComponent<Rigidbody>(*character);
        // Kinematic and without gravity, the body is not pushed by forces and does not fall,
        // though the rig gives its road no collider.
        body.isKinematic = true;
        body.useGravity = false;
        auto& capsule = world->addComponent<CapsuleCollider>(*character);
        capsule.radius = 0.4f;
        capsule.height = 1.8f;
        // Half the height, so the capsule's foot is at the object's origin instead of below it.
        capsule.center = {0, 0.9f, 0};
        for (int i = 0; i < 3; ++i) {
            SceneObject& look = world->createObject("Look" + std::to_string(i), character);
            animators.push_back(&world->addComponent<Animator>(look));
            looks.push_back(&look);
        }

        // No frame runs between here and the end of the constructor, so a component's first frame
        // finds its fields already set.
        traverse = &world->addComponent<movement::TraverseSpline>(*runner);
        traverse->road = road;
        traverse->traversalSpeed = kRunSpeed;
        traverse->sweepDist = 1;
        side = &world->addComponent<movement::SideMover>(*mover);
        side->swerveInputSystem = swerve;
        // Units per pixel of finger travel: 50 pixels move the runner 1 unit.
        side->lateralSpeed = 0.02f;
        side->roadEdgeMargin = 0.5f;
        side->sweepDist = 0.5f;
        if (withPlayerState) {
            state = &world->addComponent<meter::PlayerState>(*mover);
            state->slider = slider;
            state->typeOfPhone = label;
            state->fillImage = fill;
            state->rb = &body;
            for (auto* a : animators) state->allAnimators.emplace_back(a);
            for (auto* l : looks) state->allCharacters.emplace_back(l);
        }
    }

    // A solid box tagged "walls" at `position`.
    platform::SceneObject& wall(platform::Vec3 position, platform::Vec3 size = {2, 2, 0.5f}) {
        platform::SceneObject& o = world->createObject("Wall");
        o.setTag("walls");
        o.setPosition(position);
        world->addComponent<platform::BoxCollider>(o).size = size;
        // Returned so that a test can change the tag and see how an untagged prop differs.
        return o;
    }
    // A trigger box at `position` carrying behaviour T.
    template <class T> T& triggerWith(platform::Vec3 position, platform::Vec3 size = {1, 2, 1}) {
        platform::SceneObject& o = world->createObject("Trigger");
        o.setPosition(position);
        auto& box = world->addComponent<platform::BoxCollider>(o);
        box.size = size;
        box.isTrigger = true;
        // Sits on the same object as the trigger box; the caller can set its fields before the
        // next frame.
        return world->addComponent<T>(o);
    }
    void drag(float fromX, float toX, int frames) {
        // The press gets a frame of its own, so the travel is counted from fromX.
        input->next.pointerDown({fromX, 800});
        frame();
        for (int i = 1; i <= frames; ++i) {
            // Equal steps that end exactly on toX: from 270 to 320 in 5 frames gives 280, 290,
            // 300, 310, 320.
            input->next.pointerMove({fromX + (toX - fromX) * i / frames, 800});
            frame();
        }
        // Released where the last move ended, so letting go adds no travel.
        input->next.pointerUp(platform::Vec2(toX, 800));
        frame();
    }
    shell::CoreLoopUi& loop() const { return *shell::CoreLoopUi::instance; }
};
