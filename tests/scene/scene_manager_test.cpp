// tests/scene/scene_manager_test.cpp - asynchronous loads: a done flag turns true only once the
// scene it asked for has been created.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "platform/scene/scene_file.h"
#include "platform/scene/scene_manager.h"
#include "support/test_engine.h"
#include "support/test_types.h"

using namespace platform;

namespace {

// Asks for a load while its scene is being created.
class AsksForLoad : public Behaviour {
public:
    int buildIndex = -1;
    static inline std::shared_ptr<AsyncSceneLoad> asked;
    template <class V> void fields(V& v) { v("buildIndex", buildIndex); }
    void awake() override {
        if (!asked) asked = Engine::current().scenes().loadSceneAsync(buildIndex);
    }
};
RUNNER_TEST_TYPE(AsksForLoad);

std::filesystem::path writeBuild(int askedFromSceneOne) {
    const auto dir = std::filesystem::temp_directory_path() / ("runner_scene_manager_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "zero.json") << R"({"objects": [{"name": "zero"}]})";
    std::ofstream(dir / "one.json")
        << R"({"objects": [{"name": "one", "components": [{"type": "AsksForLoad", "fields": {"buildIndex": )"
        << askedFromSceneOne << "}}]}]}";
    std::ofstream(dir / "two.json") << R"({"objects": [{"name": "two"}]})";
    std::ofstream(dir / "build.json") << R"({"scenes": ["zero.json", "one.json", "two.json"]})";
    return dir / "build.json";
}

// Uses its partner in the call `useIn` names: a scene that leaves `partner` unset passes the check
// yet cannot come to life.
class UsesPartner : public Behaviour {
public:
    Ref<SceneObject> partner;
    std::string useIn = "awake";
    template <class V> void fields(V& v) {
        v("partner", partner);
        v("useIn", useIn);
    }
    void awake() override { use("awake"); }
    void onEnable() override { use("onEnable"); }
    void start() override { use("start"); }
    void use(const char* call) {
        if (useIn == call) usedName = partner->name();
    }
    std::string usedName;
};
RUNNER_TEST_TYPE(UsesPartner);

// Counted while enabled: what a failed load brought to life must be ended with it.
class CountedWhileEnabled : public Behaviour {
public:
    static inline int enabled = 0;
    void onEnable() override { ++enabled; }
    void onDisable() override { --enabled; }
};
RUNNER_TEST_TYPE(CountedWhileEnabled);

std::filesystem::path writeBrokenBuild(const std::string& useIn) {
    const auto dir = std::filesystem::temp_directory_path() / ("runner_scene_manager_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "zero.json")
        << R"({"objects": [{"name": "zero", "components": [{"type": "CountedWhileEnabled"}]}]})";
    std::ofstream(dir / "broken.json", std::ios::trunc)
        << R"({"objects": [{"name": "Counter", "components": [{"type": "CountedWhileEnabled"}], "children": [
             {"name": "User", "components": [{"type": "UsesPartner", "fields": {"useIn": ")"
        << useIn << R"("}}]}]}, {"name": "Late", "components": [{"type": "CountedWhileEnabled"}]}]})";
    std::ofstream(dir / "build.json", std::ios::trunc) << R"({"scenes": ["zero.json", "broken.json"]})";
    return dir / "build.json";
}

}   // namespace

// A reference to nothing met while a loaded scene comes to life ends that load: one error naming
// the file, the object, the component and the call, the half-made scene removed with its enabled
// calls undone, and the game still stepping until the app stops it.
TEST(FailedLoad, AReferenceToNothingMetWhileASceneIsCreatedEndsItsLoad) {
    for (const char* call : {"awake", "onEnable", "start"}) {
        SCOPED_TRACE(call);
        CountedWhileEnabled::enabled = 0;
        TestEngine t;
        const auto build = writeBrokenBuild(call);
        ASSERT_EQ(checkSceneFile(build.parent_path() / "broken.json"), "") << "the check cannot see it";
        t.start(build);
        t.frame();
        ASSERT_EQ(CountedWhileEnabled::enabled, 1);
        t.engine->scenes().loadScene(1);
        t.engine->frame(t.dt);   // loaded at its end; the starts run in the next
        t.engine->frame(t.dt);
        EXPECT_EQ(t.engine->fatalError(),
                  (build.parent_path() / "broken.json").string() +
                      ": object 'Counter/User', component 'UsesPartner', in its " + std::string(call) +
                      ": a reference to a removed or missing platform::SceneObject was used (a reference field "
                      "names nothing, or an object without it)")
            << t.engine->fatalError();
        EXPECT_TRUE(t.engine->world().roots().empty());
        EXPECT_EQ(CountedWhileEnabled::enabled, 0);
        t.engine->frame(t.dt);
        EXPECT_TRUE(t.engine->world().roots().empty());
    }
}

// A file refused part-way through (its first objects built, a later one broken) is built beside the
// running scene, which plays on untouched: none of its objects disabled, none of the new file's left.
TEST(FailedLoad, ARefusedFileLeavesTheRunningSceneAsItWas) {
    CountedWhileEnabled::enabled = 0;
    TestEngine t;
    const auto build = writeBrokenBuild("awake");
    std::ofstream(build.parent_path() / "broken.json", std::ios::trunc)
        << R"({"objects": [{"name": "Fine", "components": [{"type": "CountedWhileEnabled"}]},
                           {"name": "Bad", "components": [{"type": "NoSuchBehaviour"}]}]})";
    t.start(build);
    t.frame();
    ASSERT_EQ(CountedWhileEnabled::enabled, 1);
    t.engine->scenes().loadScene(1);
    t.engine->frame(t.dt);
    EXPECT_NE(t.engine->fatalError().find("broken.json: object 'Bad', component 'NoSuchBehaviour'"), std::string::npos)
        << t.engine->fatalError();
    EXPECT_EQ(t.engine->scenes().activeBuildIndex(), 0);
    ASSERT_EQ(t.engine->world().roots().size(), 1u);
    EXPECT_EQ(t.engine->world().roots()[0]->name(), "zero");
    EXPECT_EQ(CountedWhileEnabled::enabled, 1);
}

// Outside a load the same use is a program fault, stopped at once.
TEST(FailedLoadDeathTest, AReferenceToNothingOutsideALoadStaysFatal) {
    TestEngine t;
    SceneObject& o = t.engine->world().createObject("User");
    EXPECT_DEATH(t.engine->world().addComponent<UsesPartner>(o),
                 "fatal: a reference to a removed or missing platform::SceneObject was used");
}

TEST(AsyncLoad, ALoadAskedForDuringAnotherWaitsForItsOwnScene) {
    for (int asked : {1, 2}) {
        SCOPED_TRACE("scene 1 asks for scene " + std::to_string(asked));
        AsksForLoad::asked = nullptr;
        TestEngine t;
        t.start(writeBuild(asked));
        auto first = t.engine->scenes().loadSceneAsync(1);
        t.frame();
        ASSERT_EQ(t.engine->scenes().activeBuildIndex(), 1);
        EXPECT_TRUE(first->isDone);
        ASSERT_TRUE(AsksForLoad::asked);
        EXPECT_FALSE(AsksForLoad::asked->isDone);   // its load has not happened yet
        t.frame();
        EXPECT_EQ(t.engine->scenes().activeBuildIndex(), asked);
        EXPECT_TRUE(AsksForLoad::asked->isDone);
        AsksForLoad::asked = nullptr;
    }
}
