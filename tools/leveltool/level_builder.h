// tools/leveltool/level_builder.h - a level written short (a level description) turned into the
// scene the game loads: a base scene, optional parts, settings, and items placed by distance along
// the road and offset across it.
//
//   { "kind": "meter", "name": "Level7", "scenery": "level07", "road": "level07",
//     "parts": ["grade"],
//     "set": { "runner/TraverseSpline": {"traversalSpeed": 7} },
//     "items": [ {"prefab": "pickup_good", "id": "pick0", "at": 20, "across": 1.5},
//                {"stair": {"at": 110, "steps": 5, "zones": [20, 40, 60, 80, 100]}} ] }
//
// docs/levels.md describes every key. The description lives in assets/levels/, the scene it
// builds in assets/scenes/ under the same file name.
#pragma once
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/result.h"

namespace leveltool {

struct BuiltLevel {
    nlohmann::ordered_json scene;   // the whole scene file
    std::filesystem::path sceneFile;   // where it belongs
};

// Reads the description and everything it names under `assets` (bases, parts, roads) and builds
// the scene. Faults are one line naming the file and, for an item, its id and place in "items";
// an item whose centre lies off its road is a fault.
platform::Result<BuiltLevel> buildLevel(const std::filesystem::path& description, const std::filesystem::path& assets);

// The number of level scenes in the build list (every scene after the loader at index 0).
platform::Result<int> countLevelScenes(const std::filesystem::path& buildList);

// The loader scene with its LevelLoader.totalLevels and LevelingSystem.totalLevel set to `count`.
platform::Result<nlohmann::ordered_json> loaderWithLevelCount(const std::filesystem::path& loaderScene, int count);

}   // namespace leveltool
