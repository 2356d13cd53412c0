// tests/scene/scene_manager_test.cpp - asynchronous loads: a done flag turns true only once the
// scene it asked for has been created.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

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

}   // namespace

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
