// tests/scene/scene_file_test.cpp - scene files: what they build, and one clear error for bad ones.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/scene/scene_file.h"
#include "support/test_world.h"

using namespace platform;

namespace {

class Holder : public Behaviour {
public:
    int count = 0;
    float speed = 1;
    std::string label;
    Vec3 offset{0, 0, 0};
    Ref<SceneObject> target;
    std::vector<Ref<SceneObject>> list;
    template <class V> void fields(V& v) {
        v("count", count);
        v("speed", speed);
        v("label", label);
        v("offset", offset);
        v("target", target);
        v("list", list);
    }
    template <class V> static void operations(V& v) { v("add", &Holder::add); }
    void add(int n) { count += n; }
};
RUNNER_COMPONENT(Holder);

std::filesystem::path writePrefab(const std::string& name, const std::string& json) {
    auto dir = std::filesystem::temp_directory_path() / ("runner_scene_file_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / (name + ".json")) << json;
    return dir;
}

}   // namespace

TEST(SceneFile, BuildsObjectsFieldsAndReferences) {
    TestWorld w;
    Json doc = Json::parse(R"({"objects": [
        {"id": "a", "name": "A", "tag": "Player", "position": [1, 2, 3],
         "components": [{"type": "Holder", "fields": {"count": 4, "label": "hi", "target": "b", "list": ["a", "b"]}}],
         "children": [{"id": "b", "name": "B", "active": false}]}]})");
    SceneLoadResult r = loadSceneJson(w.world, doc, "scene.json");
    ASSERT_TRUE(r.ok()) << r.error;
    SceneObject* a = w.world.findByPath("A");
    SceneObject* b = w.world.findByPath("A/B");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->tag(), "Player");
    EXPECT_EQ(a->position(), Vec3(1, 2, 3));
    EXPECT_FALSE(b->activeSelf());
    Holder* h = a->getComponent<Holder>();
    EXPECT_EQ(h->count, 4);
    EXPECT_EQ(h->target.get(), b);
    ASSERT_EQ(h->list.size(), 2u);
    EXPECT_EQ(h->list[0].get(), a);
}

TEST(SceneFile, PrefabInstancesOverrideFieldsAndExposeScopedIds) {
    TestWorld w;
    SceneLoadOptions options;
    options.prefabDir = writePrefab("box", R"({"object": {"id": "root", "name": "Box",
        "components": [{"type": "Holder", "fields": {"count": 1, "target": "lid"}}],
        "children": [{"id": "lid", "name": "Lid"}]}})");
    Json doc = Json::parse(R"({"objects": [
        {"prefab": "box", "id": "box1", "name": "First", "components": [{"type": "Holder", "fields": {"count": 7}}]},
        {"prefab": "box", "id": "box2"},
        {"id": "watcher", "components": [{"type": "Holder", "fields": {"target": "box2/lid"}}]}]})");
    SceneLoadResult r = loadSceneJson(w.world, doc, "scene.json", options);
    ASSERT_TRUE(r.ok()) << r.error;
    Holder* first = w.world.findByPath("First")->getComponent<Holder>();
    EXPECT_EQ(first->count, 7);
    EXPECT_EQ(first->target.get(), w.world.findByPath("First/Lid"));   // the prefab's own reference, per instance
    EXPECT_EQ(w.world.findByPath("watcher")->getComponent<Holder>()->target.get(), &r.roots[1]->child(0));
}

TEST(SceneFile, ABadFileIsRefusedWithOneMessageAndAddsNothing) {
    struct Case {
        const char* name;
        const char* json;
        const char* message;
    };
    const Case kCases[] = {
        {"no objects list", R"({"things": []})", "scene.json: expected {\"objects\": [...]}"},
        {"unknown type", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
         "scene.json: object 'A', component 'Nope': unknown component type"},
        {"unknown field", R"({"objects": [{"name": "A", "components": [{"type": "Holder", "fields": {"cuont": 1}}]}]})",
         "scene.json: object 'A', component 'Holder', unknown field 'cuont'"},
        {"wrong type",
         R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Holder", "fields": {"count": "four"}}]}]}]})",
         "scene.json: object 'A/B', component 'Holder', field 'count': expected a whole number, got \"four\""},
        {"dangling reference",
         R"({"objects": [{"name": "A", "components": [{"type": "Holder", "fields": {"target": "ghost"}}]}]})",
         "scene.json: object 'A', component 'Holder', field 'target'"},
        {"bad vector", R"({"objects": [{"name": "A", "position": [1, 2]}]})", "scene.json: object 'A'"},
        {"duplicate id", R"({"objects": [{"id": "x"}, {"id": "x"}]})", "id 'x' is used twice"},
        {"bad list item",
         R"({"objects": [{"id": "a", "components": [{"type": "Holder", "fields": {"list": ["a", 3]}}]}]})",
         "field 'list': item 1"},
        {"bad action",
         R"({"objects": [{"name": "A", "components": [{"type": "Button", "fields": {"onClick": [{"target": "A", "component": "Holder", "call": "add", "args": []}]}}]}]})",
         "add takes 1 argument(s)"},
        {"missing prefab", R"({"objects": [{"prefab": "no_such_prefab"}]})", "no_such_prefab"},
        {"name not a string", R"({"objects": [{"name": 5}]})",
         "scene.json: object 'object0': \"name\" must be a string"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        w.world.createObject("existing");
        SceneLoadResult r = loadSceneJson(w.world, Json::parse(c.json), "scene.json");
        EXPECT_FALSE(r.ok());
        EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
        EXPECT_EQ(w.world.roots().size(), 1u);
    }
}

// JSON that parses as far as a number too large for any type is refused like a syntax error.
TEST(SceneFile, ANumberBeyondRangeIsRefusedNotThrown) {
    const std::filesystem::path file =
        writePrefab("overflow", R"({"objects": [{"name": "A", "position": [1e999, 0, 0]}]})") / "overflow.json";
    const std::string error = checkSceneFile(file);
    EXPECT_NE(error.find("overflow.json: not valid JSON"), std::string::npos) << error;
    EXPECT_NE(error.find("1e999"), std::string::npos) << error;
}

TEST(SceneFile, TheGamesOwnScenesAreSound) {
    for (auto& entry : std::filesystem::directory_iterator(assetDir() / "scenes")) {
        if (entry.path().extension() != ".json" || entry.path().filename() == "build.json") continue;
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(checkSceneFile(entry.path()), "");
    }
}
