// tests/app/registration_test.cpp - the explicit lists: every type a scene can name is there with
// its fields' types; class-wide values start anew with every engine.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/engine.h"
#include "platform/scene/event.h"
#include "platform/scene/registry.h"
#include "platform/services/sound_source.h"

using platform::Registry;

TEST(Registration, TheEnginesOwnTypesAreListed) {
    for (const char* name : {"Rigidbody", "BoxCollider", "MeshRenderer", "Camera", "Animator", "FollowCamera",
                             "SceneTween", "Canvas", "Text", "Slider", "Button", "SoundSource"})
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

// Class-wide values of the test's own: what a new engine does with them is what it does with every
// slot, notification and counter the game declares.
struct Tallies {
    static inline platform::ClassWide<int> wins{3};
    static inline platform::ClassWide<platform::Event<>> OnWin;
    static inline platform::ClassSlot<platform::Component> instance;
};

TEST(Registration, ANewEngineStartsFromTheDeclaredClassWideState) {
    auto first = std::make_unique<platform::Engine>(platform::EngineServices{});
    Tallies::wins += 2;
    ++Tallies::wins;
    Tallies::OnWin.subscribe(nullptr, [] {});
    platform::World& world = first->world();
    Tallies::instance = &world.addComponent<platform::SoundSource>(world.createObject("holder"));
    ASSERT_EQ(Tallies::wins, 6);
    ASSERT_TRUE(Tallies::instance);
    {
        // An engine made while another runs (a tool's) shares the state it finds.
        platform::Engine inner(platform::EngineServices{});
        EXPECT_EQ(Tallies::wins, 6);
    }
    first.reset();
    platform::Engine second(platform::EngineServices{});
    EXPECT_EQ(Tallies::wins, 3);
    EXPECT_EQ(Tallies::OnWin.subscriberCount(), 0u);
    EXPECT_EQ(Tallies::instance.id(), platform::ObjectId{});
}
