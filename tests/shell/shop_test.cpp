// tests/shell/shop_test.cpp - the shop for the diamonds: its catalogue, its purchases (one store
// transaction, whatever kills the game or fills the disk), and the script that opens it from the
// start screen and buys the cheapest look, worn then by the leaders and by the meter runner.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "characters/character.h"
#include "crowd/the_leader.h"
#include "meter/player_state.h"
#include "platform/render/components.h"
#include "platform/scene/world.h"
#include "platform/services/input.h"
#include "shell/progress_keys.h"
#include "shell/shop.h"
#include "support/faulty_disk.h"
#include "support/test_engine.h"

using namespace platform;
using shell::ShopItem;
using shell::ShopKind;
namespace shop = shell::shop;
namespace keys = shell::keys;
namespace fs = std::filesystem;

namespace {

const fs::path kSource = RUNNER_SOURCE_DIR;

std::string readFile(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path writeFile(const std::string& name, const std::string& text) {
    const fs::path file = fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << text;
    return file;
}

struct ScratchDir {
    fs::path path = fs::temp_directory_path() / ("runner_shop_" + std::to_string(::getpid()));
    ScratchDir() {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ScratchDir() { fs::remove_all(path); }
};

// The diamonds and the owned items agree when the diamonds plus the prices of what is owned make
// the sum the player started with.
int wealth(const ProgressStore& store) {
    int total = store.getInt(keys::kDiamonds);
    for (const ShopItem& item : shell::shopCatalogue().items)
        if (shop::owns(store, item.id)) total += item.price;
    return total;
}

bool changesTheLook(const std::string& overlay) {
    const characters::CharacterLook plain = characters::lookSkin("leader", 0);
    const characters::CharacterLook worn = characters::withOverlay(plain, overlay);
    return worn.hat != plain.hat || worn.hatColor != plain.hatColor || worn.shirt != plain.shirt ||
           worn.sleeves != plain.sleeves || worn.pants != plain.pants || worn.shoes != plain.shoes;
}

}   // namespace

TEST(ShopCatalogue, TheGamesCatalogueIsGoodAndItsLooksExist) {
    auto catalogue = shell::loadShopCatalogue(kSource / "assets/looks/shop.json");
    ASSERT_TRUE(catalogue) << catalogue.error();
    ASSERT_FALSE(catalogue.value().items.empty());
    for (const ShopItem& item : catalogue.value().items) {
        SCOPED_TRACE(item.name);
        // An overlay nobody knows would draw the plain skin: every one named must change the look.
        for (const std::string& overlay : {item.leaders, item.runner})
            if (!overlay.empty()) {
                EXPECT_TRUE(changesTheLook(overlay)) << overlay;
            }
        if (item.kind != ShopKind::Trail) {
            EXPECT_FALSE(item.leaders.empty());
        }
    }
    // Cheap enough for the first stair won high (level 2 pays 30 diamonds), dearer ones to save for.
    EXPECT_LE(catalogue.value().cheapest()->price, 30);
    int dearest = 0;
    for (const ShopItem& item : catalogue.value().items) dearest = std::max(dearest, item.price);
    EXPECT_GE(dearest, 500);
}

TEST(ShopCatalogue, ABadOrMissingFileIsRefusedNamingTheFileItemAndField) {
    struct Case {
        const char* text;
        const char* names;
    };
    const Case kCases[] = {
        {R"({"items": [{"id": 1, "name": "A", "kind": "hat", "price": 0}]})", "items[0].price"},
        {R"({"items": [{"id": 1, "name": "A", "kind": "shoes", "price": 5}]})", "items[0].kind"},
        {R"({"items": [{"id": 1, "name": "A", "kind": "hat", "price": 5},
                       {"id": 1, "name": "B", "kind": "hat", "price": 5}]})",
         "items[1].id"},
        {R"({"items": [{"id": 1, "name": "A", "kind": "hat", "price": 5, "colour": [1, 0, 0]}]})", "items[0].colour"},
        {R"({"items": [{"name": "A", "kind": "hat", "price": 5}]})", "items[0]"},
        {R"({"items": )", "not valid JSON"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const fs::path file = writeFile("runner_shop_bad", c.text);
        auto catalogue = shell::loadShopCatalogue(file);
        ASSERT_FALSE(catalogue);
        EXPECT_NE(catalogue.error().find(file.string()), std::string::npos) << catalogue.error();
        EXPECT_NE(catalogue.error().find(c.names), std::string::npos) << catalogue.error();
        fs::remove(file);
    }
    const fs::path missing = fs::temp_directory_path() / "runner_shop_missing.json";
    auto none = shell::loadShopCatalogue(missing);
    ASSERT_FALSE(none);
    EXPECT_NE(none.error().find(missing.string()), std::string::npos) << none.error();
}

// A purchase is one write of three keys; what cannot be paid writes nothing; owned items are worn
// and taken off, one of a kind at a time; a worn key naming an item not owned wears nothing.
TEST(Shop, APurchaseIsOneWriteAndOnlyOwnedItemsAreWorn) {
    TestEngine t;
    const ShopItem& hat = *shell::shopCatalogue().cheapest();
    ASSERT_EQ(hat.kind, ShopKind::Hat);
    const ShopItem* otherHat = nullptr;
    for (const ShopItem& i : shell::shopCatalogue().items)
        if (i.kind == ShopKind::Hat && i.id != hat.id) otherHat = &i;
    ASSERT_TRUE(otherHat);
    ProgressStore& store = *t.store;
    store.setInt(keys::kDiamonds, hat.price - 1);
    std::uint64_t revision = store.revision();
    EXPECT_EQ(shop::buy(store, hat), shop::Purchase::TooFewDiamonds);
    EXPECT_EQ(store.revision(), revision);

    store.setInt(keys::kDiamonds, hat.price + otherHat->price + 3);
    revision = store.revision();
    EXPECT_EQ(shop::buy(store, hat), shop::Purchase::Bought);
    EXPECT_EQ(store.revision(), revision + 1);
    EXPECT_EQ(store.getInt(keys::kDiamonds), otherHat->price + 3);
    EXPECT_TRUE(shop::owns(store, hat.id));
    EXPECT_EQ(shop::wornId(store, ShopKind::Hat), hat.id);
    EXPECT_EQ(shop::wornOverlays(shop::Wearer::Leaders), std::vector<std::string>{hat.leaders});
    EXPECT_EQ(shop::buy(store, hat), shop::Purchase::AlreadyOwned);
    EXPECT_EQ(store.getInt(keys::kDiamonds), otherHat->price + 3);

    EXPECT_EQ(shop::buy(store, *otherHat), shop::Purchase::Bought);
    EXPECT_EQ(shop::wornId(store, ShopKind::Hat), otherHat->id);   // the new hat replaces the old
    shop::toggleWorn(store, *otherHat);
    EXPECT_EQ(shop::wornId(store, ShopKind::Hat), 0);
    EXPECT_TRUE(shop::wornOverlays(shop::Wearer::Leaders).empty());
    shop::toggleWorn(store, hat);
    EXPECT_EQ(shop::wornId(store, ShopKind::Hat), hat.id);
    EXPECT_EQ(store.getInt(keys::kDiamonds), 3);

    // Hand-edited or damaged: a worn id not owned, or of another kind, wears nothing.
    const ShopItem* outfit = nullptr;
    for (const ShopItem& i : shell::shopCatalogue().items)
        if (i.kind == ShopKind::Outfit) outfit = &i;
    ASSERT_TRUE(outfit);
    store.setMany({{shop::wornKey(ShopKind::Outfit), outfit->id}, {shop::wornKey(ShopKind::Trail), hat.id}});
    EXPECT_EQ(shop::wornId(store, ShopKind::Outfit), 0);
    EXPECT_EQ(shop::wornId(store, ShopKind::Trail), 0);
    EXPECT_FALSE(shop::wornTrail());
    shop::toggleWorn(store, *outfit);   // not owned: nothing to wear
    EXPECT_FALSE(shop::owns(store, outfit->id));
}

// A disk that refuses the purchase's write: the game plays on with the item bought (memory), and
// the file holds either the old state (the game ends before the disk mends) or the new one.
TEST(Shop, APurchaseOnAFullDiskIsStoredWholeOrNotAtAll) {
    for (bool mends : {false, true}) {
        SCOPED_TRACE(mends ? "the disk mends" : "the game ends on a full disk");
        ScratchDir dir;
        const fs::path file = dir.path / "progress.db";
        TestEngine t;   // the catalogue and the worn looks read the engine's store
        const ShopItem& item = *shell::shopCatalogue().cheapest();
        FaultyDisk disk;
        auto store = ProgressStore::openFile(file);
        ASSERT_TRUE(store->setInt(keys::kDiamonds, 100));
        disk.set(FaultyDisk::Fault::Full);
        testing::internal::CaptureStderr();
        EXPECT_EQ(shop::buy(*store, item), shop::Purchase::Bought);
        if (mends) {
            disk.set(FaultyDisk::Fault::None);
            store.reset();   // the store's last write goes to the file as it closes
        } else {
            store.reset();
            disk.set(FaultyDisk::Fault::None);
        }
        testing::internal::GetCapturedStderr();
        auto reopened = ProgressStore::openFile(file);
        EXPECT_EQ(wealth(*reopened), 100);
        EXPECT_EQ(shop::owns(*reopened, item.id), mends);
        EXPECT_EQ(reopened->getInt(keys::kDiamonds), mends ? 100 - item.price : 100);
    }
}

// A child process buys the whole shop over and over (a refund in one write puts each item back),
// and is killed at random moments: every reopening finds the diamonds and the owned items agreeing.
TEST(Shop, AKillAtAnyMomentNeverLosesDiamondsWithoutTheItem) {
    ScratchDir dir;
    const fs::path file = dir.path / "progress.db";
    TestEngine t;
    constexpr int kWealth = 100000;
    ProgressStore::openFile(file)->setInt(keys::kDiamonds, kWealth);
    std::mt19937 random(20270102);
    std::uniform_int_distribution<int> killAfterMs(2, 40);
    int purchasesSeen = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto store = ProgressStore::openFile(file);
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (std::chrono::steady_clock::now() < giveUp)
                for (const ShopItem& item : shell::shopCatalogue().items) {
                    if (!shop::owns(*store, item.id)) {
                        shop::buy(*store, item);
                        continue;
                    }
                    const std::string owned = shop::ownedKey(item.id);
                    store->setMany({{keys::kDiamonds, store->getInt(keys::kDiamonds) + item.price}, {owned, 0}});
                }
            _exit(0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        auto store = ProgressStore::openFile(file);
        EXPECT_EQ(wealth(*store), kWealth);
        purchasesSeen += kWealth - store->getInt(keys::kDiamonds) > 0;
    }
    EXPECT_GT(purchasesSeen, 0);   // the kills did land with items bought
}

// tests/levels/shop.buy.json opens the shop from the start screen, buys its cheapest look and
// closes it: a leader of a crowd level and the runner of a meter level wear it at once, and the
// shop's button stays until the level begins.
TEST(ShopScript, OpensFromTheStartScreenAndBuysTheCheapestLook) {
    const ShopItem& cheapest = *shell::shopCatalogue().cheapest();
    for (int level : {1, 2}) {
        SCOPED_TRACE("level " + std::to_string(level));
        TestEngine t;
        t.store->setMany({{keys::kStart, 1},
                          {keys::kCurrentLevel, level},
                          {keys::kSceneIndex, level},
                          {keys::kDiamonds, cheapest.price + 4}});
        auto made = makeScriptedInput(readFile(kSource / "tests/levels/shop.buy.json"),
                                      [](std::string_view path) { return ui::EventSystem::widgetCentre(path); });
        ASSERT_TRUE(made) << made.error();
        t.engine->setInput(std::move(made.value()));
        t.input = nullptr;
        t.start(kSource / "assets/scenes/build.json");
        ASSERT_TRUE(t.runUntil([&] { return shop::owns(*t.store, cheapest.id); }, 5));
        EXPECT_EQ(t.key(keys::kDiamonds), 4);
        EXPECT_EQ(shop::wornId(*t.store, cheapest.kind), cheapest.id);
        t.runFor(1);
        World& world = World::current();
        EXPECT_FALSE(world.findByPath("commonLevel/Shop/ShopPanel")->activeSelf());   // closed again
        EXPECT_TRUE(world.findByPath("commonLevel/ShopButton")->activeSelf());
        if (level == 1) {
            std::vector<crowd::TheLeader*> leaders;
            world.findAll(leaders);
            ASSERT_FALSE(leaders.empty());
            for (auto* leader : leaders)
                if (!leader->isOpponent) {
                    EXPECT_EQ(leader->skinnedMeshRenderer->overlays, std::vector<std::string>{cheapest.leaders});
                }
        } else {
            ASSERT_TRUE(meter::PlayerState::instance);
            for (auto& look : meter::PlayerState::instance->allCharacters)
                EXPECT_EQ(look->getComponentInChildren<characters::CharacterRenderer>(true)->overlays,
                          std::vector<std::string>{cheapest.runner});
        }
    }
}
