// tests/scene/scene_file_test.cpp - scene files: what they build, and one clear error for bad ones.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <unistd.h>

#include "crowd/opponent_range.h"
#include "crowd/the_leader.h"
#include "platform/core/json_input.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/scene/scene_file.h"
#include "platform/ui/widgets.h"
#include "support/test_types.h"
#include "support/test_world.h"

using namespace platform;

namespace {

// A test component with one field for each kind of value these tests load: whole number, float,
// text, vector, object reference and list of references. A scene that leaves a field out keeps the
// value given here, so the starting values matter as much as the names.
class Holder : public Behaviour {
public:
    int count = 0;
    float speed = 1;
    std::string label;
    Vec3 offset{0, 0, 0};
    Ref<SceneObject> target;
    std::vector<Ref<SceneObject>> list;
    // The visitor gets each field as a name and a reference to the member. The names here are the
    // keys the JSON below must use, spelled exactly: the "cuont" case relies on a near miss being
    // refused as unknown. A renamed key has to be changed in the scene texts and the expected
    // messages too.
    template <class V> void fields(V& v) {
        v("count", count);
        v("speed", speed);
        v("label", label);
        v("offset", offset);
        v("target", target);
        v("list", list);
    }
    // Lists by name what a button's onClick may call. It is static because it describes the calls
    // through a member pointer and needs no instance. The "bad action" and "call argument" cases
    // depend on add taking exactly one int.
    template <class V> static void operations(V& v) { v("add", &Holder::add); }
    void add(int n) { count += n; }
};
RUNNER_TEST_TYPE(Holder);

// Holds nothing until the scene names its partner: the component cannot run without one.
class NeedsPartner : public Behaviour {
public:
    Ref<SceneObject> partner;
    template <class V> void fields(V& v) { v("partner", partner); }
    // An empty text means the component can run. Anything else becomes the end of the load error,
    // after the object and component names, which is why the text starts with the field it is
    // about and has no file name in it.
    std::string sceneProblem() const { return partner ? "" : "field 'partner': must name the partner"; }
};
RUNNER_TEST_TYPE(NeedsPartner);

// Texts thousands of components hold alike, one copy each.
class Voice : public Behaviour {
public:
    // Read through get() and set by plain assignment. The sharing test compares the addresses
    // get() returns, so get() has to give a reference to the stored value.
    Shared<std::string> line;
    Shared<std::vector<std::string>> words;
    template <class V> void fields(V& v) {
        v("line", line);
        v("words", words);
    }
};
RUNNER_TEST_TYPE(Voice);

// Writes <name>.json and returns the folder, not the file, so the result can serve as prefabDir or
// have a file name appended. The process id in the folder name keeps test runs in parallel
// processes apart. Within one process the folder is shared: writing a name again replaces its
// text, so a test must write its prefab before it loads it. The stream is a temporary, closed at
// the end of its statement, so the file is complete on return.
std::filesystem::path writePrefab(const std::string& name, const std::string& json) {
    auto dir = std::filesystem::temp_directory_path() / ("runner_scene_file_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / (name + ".json")) << json;
    return dir;
}

}   // namespace

TEST(SceneFile, BuildsObjectsFieldsAndReferences) {
    TestWorld w;
    // References go by id ("b") while paths go by name ("A/B"), so the two are spelled differently
    // here. The target "b" is declared after the component that names it, and the list names its
    // own object "a". Both work only if references are resolved once the objects they name are
    // known.
    Json doc = Json::parse(R"({"objects": [
        {"id": "a", "name": "A", "tag": "Player", "position": [1, 2, 3],
         "components": [{"type": "Holder", "fields": {"count": 4, "label": "hi", "target": "b", "list": ["a", "b"]}}],
         "children": [{"id": "b", "name": "B", "active": false}]}]})");
    // No such file exists: the content comes from doc, and the name passed here is what error
    // messages start with.
    SceneLoadResult r = loadSceneJson(w.world, doc, "scene.json");
    ASSERT_TRUE(r.ok()) << r.error;
    SceneObject* a = w.world.findByPath("A");
    // B is inactive, so this also checks that a path finds objects that are switched off.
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

TEST(SceneFile, EnumFieldsReadByNameAndByTheNumberOlderFilesWrote) {
    TestWorld w;
    // The number is the value's place in the enum, from 0: Left, Center, Right. So 0 must read as
    // Left, just as "Right" reads as the value numbered 2.
    Json doc = Json::parse(R"({"objects": [
        {"name": "ByName", "components": [{"type": "Text", "fields": {"align": "Right"}}]},
        {"name": "ByNumber", "components": [{"type": "Text", "fields": {"align": 0}}]}]})");
    SceneLoadResult r = loadSceneJson(w.world, doc, "scene.json");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(w.world.findByPath("ByName")->getComponent<ui::Text>()->align, ui::Align::Right);
    EXPECT_EQ(w.world.findByPath("ByNumber")->getComponent<ui::Text>()->align, ui::Align::Left);
}

TEST(SceneFile, PrefabInstancesOverrideFieldsAndExposeScopedIds) {
    TestWorld w;
    SceneLoadOptions options;
    // The reference to "lid" is written inside the prefab and means the lid of the same instance.
    // Two instances therefore hold two objects with the id "lid", which must not count as the
    // duplicate id that a scene file is refused for.
    options.prefabDir = writePrefab("box", R"({"object": {"id": "root", "name": "Box",
        "components": [{"type": "Holder", "fields": {"count": 1, "target": "lid"}}],
        "children": [{"id": "lid", "name": "Lid"}]}})");
    // From outside, an inner object is reached as instance id, slash, inner id: "box2/lid". The
    // watcher has no "name", and the lookup below finds it by its id, which stands in for one.
    Json doc = Json::parse(R"({"objects": [
        {"prefab": "box", "id": "box1", "name": "First", "components": [{"type": "Holder", "fields": {"count": 7}}]},
        {"prefab": "box", "id": "box2"},
        {"id": "watcher", "components": [{"type": "Holder", "fields": {"target": "box2/lid"}}]}]})");
    SceneLoadResult r = loadSceneJson(w.world, doc, "scene.json", options);
    ASSERT_TRUE(r.ok()) << r.error;
    Holder* first = w.world.findByPath("First")->getComponent<Holder>();
    EXPECT_EQ(first->count, 7);
    EXPECT_EQ(first->target.get(), w.world.findByPath("First/Lid"));   // the prefab's own reference, per instance
    // Roots come back in file order, so roots[1] is the second box and its first child is that
    // box's own Lid.
    EXPECT_EQ(w.world.findByPath("watcher")->getComponent<Holder>()->target.get(), &r.roots[1]->child(0));
}

// A load reads each prefab once for all its instances; the next load reads the file again, and a
// prefab that could not be read is refused every time.
TEST(SceneFile, EachLoadReadsItsPrefabsAfresh) {
    const auto dir = writePrefab("crate", R"({"object": {"name": "Crate"}})");
    Json doc = Json::parse(R"({"objects": [{"prefab": "crate"}, {"prefab": "crate"}]})");
    // Each call loads the same doc into a new world with new options, so a changed result can come
    // only from the prefab file. The error and the root names go into one text: a good load gives
    // names with a space after each, a refused one gives its message.
    auto names = [&] {
        TestWorld w;
        SceneLoadOptions options;
        options.prefabDir = dir;
        SceneLoadResult r = loadSceneJson(w.world, doc, "scene.json", options);
        std::string all = r.error;
        for (SceneObject* root : r.roots) all += root->name() + " ";
        return all;
    };
    EXPECT_EQ(names(), "Crate Crate ");
    writePrefab("crate", R"({"object": {"name": "Box"}})");
    EXPECT_EQ(names(), "Box Box ");
    writePrefab("crate", R"({"object": {"name": )");
    // Loaded twice because a failed read that was remembered as an empty prefab would get past the
    // second load without an error.
    for (int load = 0; load < 2; ++load) EXPECT_NE(names().find("prefab 'crate': "), std::string::npos) << load;
}

// A prefab's inner objects take changes by path, so a level need not copy a prefab to change a child.
TEST(SceneFile, PrefabInstancesOverrideAnyChildByPath) {
    TestWorld w;
    SceneLoadOptions options;
    options.prefabDir = writePrefab("crate", R"({"object": {"name": "Crate",
        "children": [{"id": "lid", "name": "Lid", "children": [{"name": "Knob",
            "components": [{"type": "Holder", "fields": {"count": 1, "label": "knob"}}]}]}]}})");
    // Knob has no id, so overrides find their object by names, from below the prefab's root. The
    // Holder entry changes the component the Knob already has, while Text, which it lacks, is
    // added, giving two components. The target "other" is an id of the scene, not of the prefab.
    Json doc = Json::parse(R"({"objects": [
        {"id": "other", "name": "Other"},
        {"prefab": "crate", "id": "c1", "name": "Changed", "overrides": [
            {"path": "Lid/Knob", "position": [0, 2, 0],
             "components": [{"type": "Holder", "fields": {"count": 5, "target": "other"}}, {"type": "Text"}]},
            {"path": "Lid", "active": false}]},
        {"prefab": "crate", "name": "AsMade"}]})");
    SceneLoadResult r = loadSceneJson(w.world, doc, "scene.json", options);
    ASSERT_TRUE(r.ok()) << r.error;
    SceneObject* knob = w.world.findByPath("Changed/Lid/Knob");
    ASSERT_TRUE(knob);
    Holder* changed = knob->getComponent<Holder>();
    EXPECT_EQ(changed->count, 5);
    EXPECT_EQ(changed->label, "knob");   // fields the override leaves alone keep the prefab's
    EXPECT_EQ(changed->target.get(), w.world.findByPath("Other"));
    EXPECT_EQ(knob->components().size(), 2u);
    EXPECT_EQ(knob->localPosition(), Vec3(0, 2, 0));
    EXPECT_FALSE(w.world.findByPath("Changed/Lid")->activeSelf());
    // The instance without overrides still counts 1: the changes went to one instance and not into
    // the prefab data both are built from.
    EXPECT_EQ(w.world.findByPath("AsMade/Lid/Knob")->getComponent<Holder>()->count, 1);

    struct Bad {
        const char* overrides;
        const char* message;
    };
    // The number in each message is the entry's place in the list, from 0. The last case passes an
    // object where a list belongs, so there is no entry to number.
    const Bad bad[] = {{R"([{"path": "Lid/Handle"}])", "override 0: no object 'Lid/Handle' in the prefab"},
                       {R"([{"active": false}])", "override 0: needs a \"path\""},
                       {R"([{"path": "Lid", "colour": 1}])", "override 0: unknown key 'colour'"},
                       {R"({"path": "Lid"})", "\"overrides\" must be a list"}};
    for (const Bad& b : bad) {
        TestWorld fresh;
        // The case's text is spliced in unquoted, as raw JSON, which lets the last case put in
        // something that is not a list. The closing text ends the instance, the objects list and
        // the document.
        Json broken =
            Json::parse(std::string(R"({"objects": [{"prefab": "crate", "overrides": )") + b.overrides + "}]}");
        SceneLoadResult failed = loadSceneJson(fresh.world, broken, "scene.json", options);
        EXPECT_NE(failed.error.find(b.message), std::string::npos) << failed.error;
        EXPECT_TRUE(failed.roots.empty());
    }
}

TEST(SceneFile, ABadFileIsRefusedWithOneMessageAndAddsNothing) {
    struct Case {
        const char* name;
        const char* json;
        const char* message;
    };
    // Messages lead from the outside in: file, object path, component, field. The "wrong type"
    // case needs a nested object to show the full path 'A/B'. The last case has no usable name, so
    // the object is called by its place in the list, 'object0'. Some entries hold just the part of
    // the message that matters, since the check looks for a substring.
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
        // An object that was there before the load: exactly one root afterwards shows that the
        // refused file added nothing and also removed nothing.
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
    // Used here to write a scene, not a prefab; the file name is appended because the helper
    // returns the folder. 1e999 is well-formed JSON but beyond a double, whose largest value is
    // about 1.8e308, so the parser fails on it with another kind of error than for bad syntax.
    const std::filesystem::path file =
        writePrefab("overflow", R"({"objects": [{"name": "A", "position": [1e999, 0, 0]}]})") / "overflow.json";
    const std::string error = checkSceneFile(file);
    EXPECT_NE(error.find("overflow.json: not valid JSON"), std::string::npos) << error;
    EXPECT_NE(error.find("1e999"), std::string::npos) << error;
}

TEST(SceneFile, TheGamesOwnScenesAreSound) {
    // Goes through the folder itself, so a new scene is checked without being listed here.
    // build.json is skipped because it holds the list of scenes, not objects.
    for (auto& entry : std::filesystem::directory_iterator(assetDir() / "scenes")) {
        if (entry.path().extension() != ".json" || entry.path().filename() == "build.json") continue;
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(checkSceneFile(entry.path()), "");
    }
}

// Files made to break the loader: each is refused with one short line naming the file and the
// place, and none recurses, wraps a number or lets a name run on.
TEST(SceneFile, HostileFilesGetOneShortLine) {
    // Each step of depth adds an object and a list, so two levels of JSON. With the outer object
    // and list and the leaf, nested(45) is 2 + 90 + 1 = 93 levels deep: under the 100 the parser
    // allows, so it reaches the separate limit of 40 levels of children. nested(12000) is stopped
    // by the first limit.
    auto nested = [](int depth) {
        std::string text = R"({"objects": [)";
        for (int i = 0; i < depth; ++i) text += R"({"name": "c", "children": [)";
        text += R"({"name": "leaf"})";
        for (int i = 0; i < depth; ++i) text += "]}";
        return text + "]}";
    };
    // Takes the whole fields object, braces included, so a case can put any JSON value in a field
    // of a Holder.
    auto holder = [](const std::string& fields) {
        return R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Holder", "fields": )" + fields +
               "}]}]}";
    };
    struct Case {
        const char* name;
        std::string json;
        std::string message;
    };
    // The numbers sit just past a limit or where a careless conversion would hide them: 2147483648
    // is one more than the largest int, -4294967296 would wrap to 0 in 32 bits, and 1e39 fits a
    // double but not a float, which ends near 3.4e38. In the long name, \n stands in a raw string,
    // so it is a JSON escape that decodes to a real newline; the message must show it escaped
    // again and cut the 100,000 letters short.
    const Case cases[] = {
        {"12,000 nested children", nested(12000), "nested deeper than 100 levels"},
        {"45 nested children", nested(45), "nests deeper than 40 levels of children and prefabs"},
        {"a value in 20,000 lists", holder(R"({"count": )" + std::string(20000, '[') + std::string(20000, ']') + "}"),
         "nested deeper than 100 levels"},
        {"a long name with a newline",
         R"({"objects": [{"name": "a\nb)" + std::string(100000, 'x') + R"(", "bogus": 1}]})", "object 'a\\nbxxx"},
        {"a byte that is not UTF-8", "{\"objects\": [{\"name\": \"a\xff\"}]}", "not valid JSON"},
        {"an int field past int", holder(R"({"count": 2147483648})"), "field 'count': expected a whole number from"},
        {"an int field far past int", holder(R"({"count": -4294967296})"),
         "field 'count': expected a whole number from"},
        {"a float field past float", holder(R"({"speed": 1e39})"), "field 'speed': expected a number within the range"},
        {"a position past float", R"({"objects": [{"name": "A", "position": [0, 1e39, 0]}]})",
         "object 'A': expected [x, y, z] within"},
        {"a uniform scale past float", R"({"objects": [{"name": "A", "scale": -1e39}]})",
         "object 'A': expected a number within"},
        {"a prefab named by a path", R"({"objects": [{"prefab": "../scenes/level01"}]})",
         "prefab '../scenes/level01' must be the name of a file in the prefab folder"},
        {"a prefab name longer than a file name", R"({"objects": [{"prefab": ")" + std::string(300, 'p') + R"("}]})",
         "a name of 300 bytes, longer than a file name may be"},
        {"a prefab file with a key it does not know", R"({"object": {"name": "A"}, "objects2": []})",
         "unknown key 'objects2' (a prefab file holds \"object\")"},
        {"a call argument of the wrong type",
         R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Holder"}, {"type": "Button", "fields": {"onClick": [{"target": "a", "component": "Holder", "call": "add", "args": [10000000000]}]}}]}]})",
         "call 0: add: argument 0: expected a whole number from"},
        {"an enum field past its values",
         R"({"objects": [{"name": "A", "components": [{"type": "SceneTween", "fields": {"kind": 3}}]}]})",
         "component 'SceneTween', field 'kind': expected one of \"move\", \"scale\", \"rotate\" (or its number, 0 "
         "to 2), got 3"},
        {"an enum field that names no value",
         R"({"objects": [{"name": "A", "components": [{"type": "Text", "fields": {"align": "Middle"}}]}]})",
         "field 'align': expected one of \"Left\", \"Center\", \"Right\", got \"Middle\""},
        {"an enum field below its values",
         R"({"objects": [{"name": "A", "components": [{"type": "Text", "fields": {"align": -1}}]}]})",
         "field 'align': expected one of \"Left\", \"Center\", \"Right\" (or its number, 0 to 2), got -1"},
        {"a component without what it needs",
         R"({"objects": [{"name": "A", "components": [{"type": "NeedsPartner"}]}]})",
         "object 'A', component 'NeedsPartner', field 'partner': must name the partner"},
    };
    // Called for the folder it creates and returns; the prefab itself plays no part.
    const auto dir = writePrefab("unused", "{}");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir / "hostile.json";
        // One file is reused for the cases, so it is truncated first, or the end of a longer case
        // would follow a shorter one. Binary mode writes the odd bytes exactly as given.
        std::ofstream(file, std::ios::trunc | std::ios::binary) << c.json;
        const std::string error = checkSceneFile(file);
        // The failure output is cut to 300 characters because an error that ran on could carry the
        // whole oversized input.
        EXPECT_NE(error.find("hostile.json: "), std::string::npos) << error.substr(0, 300);
        EXPECT_NE(error.find(c.message), std::string::npos) << error.substr(0, 300);
        EXPECT_EQ(error.find('\n'), std::string::npos);
        EXPECT_LE(error.size(), 1000u);
        // The message repeats text from the file, so a bad byte must have been escaped on the way.
        EXPECT_TRUE(isUtf8(error));
    }
}

// A fight pairs the children of its holder as leaders: a holder of anything else is refused when
// the file is checked, not met as a missing leader in the middle of a level.
TEST(SceneFile, AFightsHolderMustHoldLeaders) {
    const char* scene = R"({"objects": [
        {"id": "fans", "name": "Fans", "children": [{"name": "Fan"}]},
        {"id": "leaders", "name": "Leaders", "children": [{"name": "L", "components": [{"type": "TheLeader"}]}]},
        {"name": "Range", "components": [{"type": "OpponentRange", "fields": {"allCharacters": "HOLDER"}}]}]})";
    auto check = [&](const std::string& holder) {
        std::string text = scene;
        // The 8 characters replaced are HOLDER and its two quotes. With the quotes gone as well, a
        // case can put in a bare null as easily as a quoted id.
        text.replace(text.find("\"HOLDER\""), 8, holder);
        TestWorld w;
        SceneLoadOptions options;
        // With construction off, the load still has to report a holder without leaders, so the
        // rule must be decided from the file's data and not from live objects.
        options.construct = false;
        return loadSceneJson(w.world, Json::parse(text), "fight.json", options).error;
    };
    EXPECT_EQ(check("\"leaders\""), "");
    EXPECT_EQ(check("\"fans\""),
              "fight.json: object 'Range', component 'OpponentRange', field 'allCharacters': 'Fans' holds "
              "'Fan', which is not a leader (no TheLeader)");
    // An empty reference gets a message of its own, apart from the one for a holder with the wrong
    // children.
    EXPECT_NE(check("null").find("field 'allCharacters': must name the holder"), std::string::npos);
}

// Log lines reach the trace as JSON whatever bytes they carry, and stay one line on the console.
TEST(SceneFile, LogLinesWithAnyBytesReachTheTrace) {
    std::vector<std::string> lines;
    // details is taken by value, so the kind can be added to it before the whole is written out as
    // one line.
    trace::setSink([&](std::string_view kind, nlohmann::json details) {
        details["kind"] = std::string(kind);
        lines.push_back(details.dump());   // throws on a text that is not UTF-8
    });
    log::error("scene.json: name 'a\xff\xfe\nb' \xe2\x82");
    // Both byte runs look like UTF-8 but are not valid: c0 af is an overlong form of a slash, and
    // ed a0 80 encodes a surrogate. The second sits in a list inside an object, so the escaping
    // has to reach nested values too.
    trace::emit("analytics", {{"event", "level\xc0\xaf"}, {"nested", {{"list", {"ok", "\xed\xa0\x80"}}}}});
    // The sink holds a reference to the local lines, so it must be taken out before the test
    // returns.
    trace::setSink({});
    ASSERT_EQ(lines.size(), 2u);
    // The doubled backslashes show the order of the steps: the bytes and the newline first become
    // visible text such as \xff and \n, then JSON escapes each backslash. A newline left as it was
    // would appear here with a single backslash.
    EXPECT_NE(lines[0].find(R"(a\\xff\\xfe\\nb' \\xe2\\x82)"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(R"(level\\xc0\\xaf)"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find(R"(\\xed\\xa0\\x80)"), std::string::npos) << lines[1];
}

// A shared field reads and checks as its plain value does; equal values, loaded or cloned, are one
// copy, and setting one holder's value leaves the others' as they were.
TEST(SceneFile, SharedFieldsHoldOneCopyOfEachValue) {
    TestWorld w;
    Json doc = Json::parse(R"({"objects": [
        {"name": "a", "components": [{"type": "Voice", "fields": {"line": "hi", "words": ["x", "y"]}}]},
        {"name": "b", "components": [{"type": "Voice", "fields": {"line": "hi", "words": ["x", "y"]}}]},
        {"name": "c", "components": [{"type": "Voice", "fields": {"line": "ho"}}]}]})");
    SceneLoadResult r = loadSceneJson(w.world, doc, "scene.json");
    ASSERT_TRUE(r.ok()) << r.error;
    Voice& a = *w.world.findByPath("a")->getComponent<Voice>();
    Voice& b = *w.world.findByPath("b")->getComponent<Voice>();
    Voice& c = *w.world.findByPath("c")->getComponent<Voice>();
    Voice& copy = *w.world.clone(a.object(), nullptr).getComponent<Voice>();
    EXPECT_EQ(a.line.get(), "hi");
    EXPECT_EQ(a.words.get(), (std::vector<std::string>{"x", "y"}));
    // Compares addresses, since equal texts alone would not show that there is one copy. Here the
    // two holders were loaded separately; the next line checks the same for a clone.
    EXPECT_EQ(&a.line.get(), &b.line.get());
    EXPECT_EQ(&a.words.get(), &copy.words.get());
    EXPECT_EQ(c.line.get(), "ho");
    EXPECT_TRUE(c.words.get().empty());
    // Assigning must give b a value of its own. Writing into the shared text would change a and
    // the clone along with it.
    b.line = "changed";
    EXPECT_EQ(a.line.get(), "hi");
    EXPECT_EQ(copy.line.get(), "hi");

    const ComponentType* type = Registry::find("Voice");
    ASSERT_NE(type, nullptr);
    // The schema describes the plain types, with nothing about sharing, in the order fields()
    // visits them.
    EXPECT_EQ(type->schema,
              (std::vector<std::pair<std::string, std::string>>{{"line", "text"}, {"words", "list of text"}}));
    Json bad =
        Json::parse(R"({"objects": [{"name": "d", "components": [{"type": "Voice", "fields": {"words": [1]}}]}]})");
    // Loaded into the world already in use: the bad item is named by its place in the list, from
    // 0, and the lookup below shows that object d was not left behind.
    SceneLoadResult refused = loadSceneJson(w.world, bad, "bad.json");
    EXPECT_NE(refused.error.find("field 'words': item 0: expected a text"), std::string::npos) << refused.error;
    EXPECT_EQ(w.world.findByPath("d"), nullptr);
}
