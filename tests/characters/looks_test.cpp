// tests/render/game_looks_test.cpp - the looks, palette and meshes the game gives the engine as files:
// how skins are picked, and one clear error naming the file and the place for a bad file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "characters/character.h"
#include "platform/render/components.h"
#include "platform/render/mesh.h"
#include "platform/scene/scene_file.h"

using namespace platform;
using namespace platform::render;
using namespace characters;

namespace {

// Writes a test input under the temp directory and returns its path. The stream is a temporary
// that closes at the end of its statement, so the text is on disk before a loader opens it. A
// second call with the same name replaces the contents.
std::filesystem::path writeFile(const std::string& name, const std::string& text) {
    std::filesystem::path file = std::filesystem::temp_directory_path() / ("runner_game_looks_" + name);
    std::ofstream(file) << text;
    return file;
}

}   // namespace

TEST(GameLooks, SkinsWrapOrClampAsTheLookSays) {
    ASSERT_TRUE(loadLooks(assetDir() / "looks" / "characters.json"));
    EXPECT_EQ(lookSkinCount("leader"), 6);
    EXPECT_EQ(lookSkinCount("meter"), 3);
    // Six skins that wrap: 7 lands on 1, and -1 on 5, the last.
    EXPECT_EQ(lookSkin("leader", 7).shirt, lookSkin("leader", 1).shirt);
    EXPECT_EQ(lookSkin("leader", -1).shirt, lookSkin("leader", 5).shirt);
    // Three skins that clamp: 9 stays on index 2 and -4 on index 0. Wrapping would have turned 9
    // into 0.
    EXPECT_EQ(lookSkin("meter", 9).hat, HatKind::Crown) << "the meter runner stays on its best look";
    EXPECT_EQ(lookSkin("meter", -4).glasses, true);
    EXPECT_EQ(lookSkin("no-such-look", 2).shirt, lookSkin("leader", 2).shirt) << "the fallback look";
    EXPECT_NE(lookSkin("fan", 0).shirt, lookSkin("crowd", 0).shirt);
    // The overlay is laid over a skin already picked: the hat changes, the shirt stays. An unknown
    // overlay name gives the look back with its cap still on.
    CharacterLook guard = withOverlay(lookSkin("leader", 3), "soldierCap");
    EXPECT_EQ(guard.hat, HatKind::SoldierCap);
    EXPECT_EQ(guard.shirt, lookSkin("leader", 3).shirt) << "an overlay keeps what it does not name";
    EXPECT_EQ(withOverlay(guard, "no-such-overlay").hat, HatKind::SoldierCap);
}

// The loaded looks are shared by the whole process, so a failed load is visible through
// lookSkinCount and lookSkin, whatever an earlier test had loaded.
TEST(GameLooks, ABadLookFileNamesTheFileAndThePlace) {
    const auto file = writeFile("looks.json", R"({"looks": {"leader": {"skins": [{"hat": "helmet"}]}}})");
    Result<void> r = loadLooks(file);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find(file.string()), std::string::npos) << r.error();
    EXPECT_NE(r.error().find("looks.leader.skins[0].hat"), std::string::npos) << r.error();
    EXPECT_EQ(lookSkinCount("leader"), 0) << "a bad file gives no looks";
    EXPECT_EQ(lookSkin("leader", 2).shirt, CharacterLook{}.shirt) << "characters draw plain";
    // Three more ways to fail: a fallback naming a look the file lacks, JSON that breaks off, and
    // a path that was never written.
    EXPECT_FALSE(loadLooks(writeFile("looks2.json", R"({"looks": {"a": {"skins": [{}]}}, "fallback": "b"})")));
    EXPECT_FALSE(loadLooks(writeFile("looks3.json", "{\"looks\": ")));
    EXPECT_FALSE(loadLooks(std::filesystem::temp_directory_path() / "runner_game_looks_missing.json"));
    // Puts the game's own looks back, since the failed loads above left none for later tests in
    // this process.
    ASSERT_TRUE(loadLooks(assetDir() / "looks" / "characters.json"));
}

TEST(GameLooks, ABadPaletteNamesTheFileAndTheMaterial) {
    // The three-digit colour is refused, and the error points at the material by its key.
    const auto file = writeFile("materials.json", R"({"materials": {"white": {"color": "#fff"}}})");
    Result<void> r = loadMaterials(file);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find(file.string()), std::string::npos) << r.error();
    EXPECT_NE(r.error().find("materials.white"), std::string::npos) << r.error();
    EXPECT_EQ(findMaterial("white"), nullptr);
    ASSERT_TRUE(loadMaterials(assetDir() / "looks" / "materials.json"));
    ASSERT_NE(findMaterial("step_collected"), nullptr);
    EXPECT_TRUE(findMaterial("glow")->unlit);
}

TEST(GameLooks, MeshFilesAreBuiltFromPrimitives) {
    // Mesh id 0 means no mesh, so a name that can't be resolved is told apart from a real one by
    // its id alone.
    const MeshId podium = MeshLibrary::named("podium");
    ASSERT_NE(podium, 0u);
    EXPECT_EQ(MeshLibrary::named("podium"), podium) << "read once";
    EXPECT_EQ(MeshLibrary::find(podium)->submeshCount(), 2);
    EXPECT_TRUE(MeshLibrary::find(podium)->closed);
    EXPECT_EQ(MeshLibrary::named("box"), MeshLibrary::builtin(BuiltinMesh::Box));
    EXPECT_EQ(MeshLibrary::named("no-such-mesh"), 0u);
    // A relative path to the looks file gives no mesh either.
    EXPECT_EQ(MeshLibrary::named("../looks/characters"), 0u);

    // Two segments enclose no area, so the cylinder is refused. The place in the error holds both
    // indices: the submesh, then the primitive within it.
    const auto file = writeFile("mesh.json", R"({"submeshes": [[{"shape": "cylinder", "segments": 2}]]})");
    Result<MeshData> bad = loadMeshFile(file);
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().find(file.string()), std::string::npos) << bad.error();
    EXPECT_NE(bad.error().find("submeshes[0][0].segments"), std::string::npos) << bad.error();
    EXPECT_FALSE(loadMeshFile(writeFile("mesh2.json", R"({"submeshes": [[{"shape": "torus"}]]})")));
    EXPECT_FALSE(loadMeshFile(writeFile("mesh3.json", R"({"submeshes": []})")));
}
