// src/platform/scene/scene_manager.cpp
#include "platform/scene/scene_manager.h"

#include <cstdio>
#include <fstream>

#include "platform/core/json_input.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/world.h"

namespace platform {

namespace {
// Head of a chain of live managers: each one keeps the manager it displaced in previous_, so a
// nested manager takes over current() until it is destroyed.
SceneManager* gCurrent = nullptr;
}

// Managers must be destroyed in reverse order of creation, since the destructor puts back whatever
// previous_ holds without checking that this manager is still the current one.
SceneManager::SceneManager() : previous_(gCurrent) { gCurrent = this; }
SceneManager::~SceneManager() { gCurrent = previous_; }

SceneManager& SceneManager::current() {
    if (!gCurrent) {
        std::fprintf(stderr, "fatal: no scene manager\n");
        std::abort();
    }
    return *gCurrent;
}

// Entries are checked into a local list and scenes_ is replaced only after the last one passes, so
// a failed read keeps the earlier build order.
Result<void> SceneManager::readBuild(const std::filesystem::path& buildFile) {
    std::string error;
    std::optional<Json> parsed = readJsonFile(buildFile.string(), error);
    if (!parsed) return fail(error);
    const Json& doc = *parsed;
    const std::string shownFile = shownText(buildFile.string(), 300);
    if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array() || doc["scenes"].empty())
        return fail(shownFile + ": expected {\"scenes\": [\"loader.json\", ...]} with at least the loader scene");
    std::vector<std::filesystem::path> scenes;
    for (std::size_t i = 0; i < doc["scenes"].size(); ++i) {
        const Json& entry = doc["scenes"][i];
        if (!entry.is_string()) return fail(shownFile + ": scenes[" + std::to_string(i) + "]: expected a file name");
        // Entries are relative to the folder of the build file, not to the working directory.
        std::filesystem::path file = buildFile.parent_path() / entry.get<std::string>();
        if (!std::filesystem::is_regular_file(file))
            return fail(shownFile + ": scenes[" + std::to_string(i) + "]: no scene file " +
                        shownText(file.string(), 300));
        scenes.push_back(file);
    }
    scenes_ = std::move(scenes);
    return {};
}

void SceneManager::loadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= sceneCount()) {
        log::error("scene load: build index " + std::to_string(buildIndex) + " names no scene of the build (0.." +
                   std::to_string(sceneCount() - 1) + ")");
        return;
    }
    // There is one slot, so a later valid request in the same frame replaces an earlier one, while
    // a refused index leaves the earlier one pending.
    pending_ = buildIndex;
}

std::shared_ptr<AsyncSceneLoad> SceneManager::loadSceneAsync(int buildIndex) {
    auto handle = std::make_shared<AsyncSceneLoad>();
    handle->buildIndex = buildIndex;
    loadScene(buildIndex);
    // With scene 2 pending, a refused index 7 leaves pending_ at 2, so its handle is not queued
    // and its isDone stays false.
    if (pending_ == buildIndex) waiting_.push_back(handle);
    return handle;
}

Result<void> SceneManager::applyPendingLoad(World& world, const AssetResolver* assets) {
    if (pending_ < 0) return {};
    // The slot is emptied before loading, so a loadScene made by the new scene's own calls stays
    // queued for the next apply instead of being wiped.
    int index = std::exchange(pending_, -1);
    // The handles asked for before this load; the new scene's created calls may ask for more,
    // which wait for the load they asked for.
    std::vector<std::shared_ptr<AsyncSceneLoad>> served = std::exchange(waiting_, {});
    Result<void> r = loadNow(world, index, assets);
    // If scene 1 and then scene 2 were requested, index is 2: both handles leave the queue, but
    // only the one for 2 is marked done.
    for (auto& h : served)
        if (h->buildIndex == index && r.ok()) h->isDone = true;
    return r;
}

Result<void> SceneManager::loadNow(World& world, int buildIndex, const AssetResolver* assets) {
    if (buildIndex < 0 || buildIndex >= sceneCount())
        return fail("build index " + std::to_string(buildIndex) + " names no scene");
    const std::filesystem::path& file = scenePath(buildIndex);
    // Read and built once, beside the running scene, which goes only once the new one is built
    // and sound: a bad file leaves it untouched.
    std::string error;
    std::optional<Json> document = readJsonFile(file.string(), error, {.allowComments = true});
    if (!document) return fail(error);
    const std::string shownName = shownText(file.string(), 300);
    bool replaced = false;
    SceneLoadOptions options;
    options.assets = assets;
    // active_ changes here, before the new objects run any call, so those calls already see the
    // new index; replaced records that the old scene is gone.
    options.beforeConstruct = [&] {
        world.removeAllButKept();
        active_ = buildIndex;
        replaced = true;
    };
    SceneLoadResult loaded = loadSceneJson(world, *document, shownName, options);
    if (!loaded.ok()) {
        // Built but could not come to life: what its calls made goes with it.
        if (replaced) world.removeAllButKept();
        return fail(loaded.error);
    }
    // Set only on success, and held until takeSceneToStart hands it out and clears it.
    starting_ = shownText(file.string(), 300);
    trace::emit("scene", {{"buildIndex", buildIndex}, {"file", file.filename().string()}});
    return {};
}

}   // namespace platform
