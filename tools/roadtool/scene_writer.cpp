// tools/roadtool/scene_writer.cpp - finding the road's component in a scene file and rewriting it.
#include "scene_writer.h"

#include "platform/core/json_format.h"

namespace roadtool {

using OrderedJson = nlohmann::ordered_json;

namespace {

constexpr const char* kComponentType = "MeshDataHolder";

// Depth-first search, parent before children, so if two objects share an id the first in file
// order wins. An object with no string id cannot match, but its children are still searched. The
// result points into the caller's tree and is good only while that tree keeps its structure.
OrderedJson* findObject(OrderedJson& objects, const std::string& id) {
    if (!objects.is_array()) return nullptr;
    for (OrderedJson& object : objects) {
        if (!object.is_object()) continue;
        auto it = object.find("id");
        if (it != object.end() && it->is_string() && it->get<std::string>() == id) return &object;
        if (auto children = object.find("children"); children != object.end())
            if (OrderedJson* found = findObject(*children, id)) return found;
    }
    return nullptr;
}

}   // namespace

platform::Result<bool> writeRoadIntoScene(const std::string& sceneFile, const std::string& objectId,
                                          const road::StoredRoad& road, bool rewrite) {
    auto text = platform::readWholeFile(sceneFile);
    if (!text) return platform::fail(text.error());
    // The ordered type keeps keys in file order; plain nlohmann::json would sort them on output.
    OrderedJson scene;
    try {
        scene = OrderedJson::parse(text.value());
    } catch (const OrderedJson::exception& e) {
        return platform::fail(sceneFile + ": not valid JSON: " + e.what());
    }
    // Checked first because operator[] on a missing key would insert a null "objects" into the
    // scene.
    if (!scene.is_object() || !scene.contains("objects"))
        return platform::fail(sceneFile + ": not a scene file (no \"objects\" list)");
    OrderedJson* object = findObject(scene["objects"], objectId);
    if (!object) return platform::fail(sceneFile + ": no object with id \"" + objectId + "\"");

    OrderedJson* component = nullptr;
    if (auto components = object->find("components"); components != object->end() && components->is_array())
        for (OrderedJson& c : *components)
            if (c.is_object() && c.value("type", std::string()) == kComponentType) {
                // The loop runs on after a match so that a second holder is an error rather than a
                // silent choice of the first.
                if (component)
                    return platform::fail(sceneFile + ": object \"" + objectId + "\" has more than one " +
                                          kComponentType);
                component = &c;
            }
    if (!component)
        return platform::fail(sceneFile + ": object \"" + objectId + "\" has no " + kComponentType + " component");
    // A reference into `scene`, so edits here reach the formatted output. A missing "fields" is
    // created as null, then becomes an empty object.
    OrderedJson& fields = (*component)["fields"];
    if (fields.is_null()) fields = OrderedJson::object();
    if (!fields.is_object())
        return platform::fail(sceneFile + ": object \"" + objectId + "\": " + kComponentType +
                              " \"fields\" is not an object");
    road::writeStoredRoad(fields, road);

    std::string formatted = platform::formatJson(scene);
    // Whole texts are compared, so a difference in layout alone counts as a change even when the
    // road values are equal.
    if (formatted == text.value()) return false;
    if (rewrite)
        if (auto written = platform::replaceFile(sceneFile, formatted); !written)
            return platform::fail(written.error());
    // Also reached with `rewrite` false: true then means the file is out of date, not that it was
    // written.
    return true;
}

}   // namespace roadtool
