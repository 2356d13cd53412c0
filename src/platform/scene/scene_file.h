// src/platform/scene/scene_file.h - scene and prefab files (JSON): objects, components, field values
// and references between objects.
//
//   { "objects": [ { "id": "hud", "name": "hud", "active": true, "tag": "",
//                    "position": [0, 0, 0], "rotation": {"euler": [0, 90, 0]}, "scale": [1, 1, 1],
//                    "components": [ {"type": "Spinner", "fields": {"speed": 90, "target": "pickup1"}}
//                    ], "children": [ ... ] },
//                  { "prefab": "pickup", "id": "pickup1", "position": [1, 0, 0],
//                    "components": [ {"type": "Pickup", "fields": {"value": 5}} ] } ] }
//
// Limits: a file nests lists and objects at most 100 deep (kMaxJsonNesting), and objects nest at
// most 40 deep counting children and prefab instances; past either the load is one error. Error
// lines show names escaped and shortened. A prefab is named by a file name in the prefab folder.
//
// A prefab file is { "object": { ...one object... } } in assets/prefabs/<name>.json. Ids are unique
// in their file; a prefab instance's inner ids are reachable from the scene as "instanceId/innerId".
// Components listed on a prefab instance override the fields of the prefab root's component of
// that type, or are added when the root has none.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace platform {

struct SceneLoadOptions {
    SceneObject* parent = nullptr;   // roots go under this object, or the scene root
    bool construct = true;   // false: build only, run no lifecycle call (validation)
    const AssetResolver* assets = nullptr;   // sound clips, sprites, materials by name
    std::filesystem::path prefabDir;   // default: <asset dir>/prefabs
    // Called once every object of the file is built and found sound, before any of them runs a
    // call: a scene load removes the scene it replaces here, so a file refused leaves it playing.
    std::function<void()> beforeConstruct;
};

struct SceneLoadResult {
    std::vector<SceneObject*> roots;
    std::string error;   // one line naming file, object, component and field
    bool ok() const { return error.empty(); }
};

// Loads every object of the file into `world`. On any error nothing is added to the world.
SceneLoadResult loadSceneFile(World& world, const std::filesystem::path& file, const SceneLoadOptions& options = {});
SceneLoadResult loadSceneJson(World& world, const Json& document, const std::string& fileName,
                              const SceneLoadOptions& options = {});

// Parses and builds the file in a scratch world, running nothing: "" when it is sound, else the error.
std::string checkSceneFile(const std::filesystem::path& file, const AssetResolver* assets = nullptr);
std::string checkSceneJson(const Json& document, const std::string& fileName, const AssetResolver* assets = nullptr);

std::filesystem::path assetDir();   // RUNNER_ASSET_DIR, or $RUNNER_ASSETS when set

}   // namespace platform
