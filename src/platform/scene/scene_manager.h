// src/platform/scene/scene_manager.h - the build order of scenes and loading them by build index.
//
// assets/scenes/build.json lists the scene files in build order: {"scenes": ["loader.json", ...]};
// index 0 is the loader scene. Both loads replace every object that is not kept alive and are
// applied at the end of the frame that asked for them, after that frame's removals.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/result.h"
#include "platform/scene/fields.h"

namespace platform {

class World;

// The done flag of an asynchronous load: set once the new scene has been created.
struct AsyncSceneLoad {
    int buildIndex = -1;
    bool isDone = false;
};

class SceneManager {
public:
    SceneManager();
    ~SceneManager();
    static SceneManager& current();

    // Reads the build order. Every listed file must exist; their contents are checked at load time.
    Result<void> readBuild(const std::filesystem::path& buildFile);
    int sceneCount() const { return int(scenes_.size()); }
    const std::filesystem::path& scenePath(int buildIndex) const { return scenes_.at(std::size_t(buildIndex)); }
    int activeBuildIndex() const { return active_; }

    // Immediate load: queued, applied at the end of this frame. An index outside the build is an
    // error in the log and loads nothing.
    void loadScene(int buildIndex);
    // Asynchronous single-scene load: the same replacement, with a done flag to poll.
    std::shared_ptr<AsyncSceneLoad> loadSceneAsync(int buildIndex);
    bool hasPendingLoad() const { return pending_ >= 0; }

    // End of frame: applies the last requested load. A scene file that cannot be loaded leaves the
    // current scene as it is and returns the error (file, object, component, field).
    Result<void> applyPendingLoad(World& world, const AssetResolver* assets);
    // Loads `buildIndex` now (start-up, tests), replacing what is not kept alive.
    Result<void> loadNow(World& world, int buildIndex, const AssetResolver* assets);
    // The file of the scene loaded since the last starts ran, once ("" when none): its starts
    // still create it, so the engine runs them as part of that load.
    std::string takeSceneToStart() { return std::exchange(starting_, {}); }

private:
    std::vector<std::filesystem::path> scenes_;
    int active_ = -1;
    int pending_ = -1;
    std::string starting_;
    std::vector<std::shared_ptr<AsyncSceneLoad>> waiting_;
    SceneManager* previous_ = nullptr;
};

}   // namespace platform
