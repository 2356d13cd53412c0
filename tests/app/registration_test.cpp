// tests/app/registration_test.cpp - the explicit lists: every type a scene can name is there with
// its fields' types, and the fresh-run reset reaches the class-wide values of every folder.
#include <gtest/gtest.h>

#include <string>

#include "endings/win_lose_condition.h"
#include "movement/input_tracker.h"
#include "platform/engine.h"
#include "platform/scene/registry.h"
#include "shell/level_loader.h"

using platform::Registry;

// Checks the type registry and the fresh-run reset. The first two tests look types up by name and
// walk every type's schema of field names and type texts; the last dirties class-wide values in
// three folders and lets one engine call put them back.
TEST(Registration, TheEnginesOwnTypesAreListed) {
    for (const char* name : {"Rigidbody", "BoxCollider", "MeshRenderer", "Camera", "PropField", "Animator",
                             "FollowCamera", "SceneTween", "Canvas", "Text", "Slider", "Button", "SoundSource"})
        EXPECT_NE(Registry::find(name), nullptr) << name;
}

TEST(Registration, EveryReferenceFieldNamesItsType) {
    for (const platform::ComponentType* type : Registry::all())
        for (const auto& [field, typeName] : type->schema) {
            const std::string::size_type at = typeName.find("ref");
            if (at == std::string::npos) continue;
            EXPECT_NE(typeName.back(), ' ') << type->name << "." << field << ": " << typeName;
            // "ref" and its space take four characters, so "ref Slider" has a name after them and
            // a bare "ref " fails.
            EXPECT_GT(typeName.size(), at + 4) << type->name << "." << field << ": " << typeName;
        }
}

TEST(Registration, TheFreshRunResetReachesEveryFolder) {
    movement::InputTracker::normalisedDrag = 0.5f;
    endings::WinLoseCondition::greensCollected = 3;
    endings::WinLoseCondition::greensGoal = 7;
    shell::LevelLoader::playedLevel = 2;
    platform::Engine::resetForFreshRun();
    EXPECT_EQ(movement::InputTracker::normalisedDrag, 0);
    EXPECT_EQ(endings::WinLoseCondition::greensCollected, 0);
    // The goal returns to its default of 35, not to zero, so a reset that merely cleared
    // everything would fail.
    EXPECT_EQ(endings::WinLoseCondition::greensGoal, 35);
    EXPECT_EQ(shell::LevelLoader::playedLevel, 0);
}
