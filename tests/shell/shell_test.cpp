// tests/shell/shell_test.cpp - the shell played through the real loader scene: first start, the
// level loop, wins and losses, the restart and the reward payout, the development key.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <climits>

#include "crowd/hazards.h"
#include "endings/coin_moving_ui.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/world.h"
#include "shell/audio_manager.h"
#include "shell/core_loop_ui.h"
#include "shell/diamond_reward_system.h"
#include "shell/level_loader.h"
#include "shell/leveling_system.h"
#include "support/test_engine.h"
#include "support/test_types.h"

using namespace platform;
using shell::CoreLoopUi;
using shell::DiamondRewardSystem;
using shell::LevelLoader;

namespace {

// The tests' own build list. Index 0 is the loader scene and the indices from 1 up are levels,
// which is why the checks below ask for an active index above 0 once a level is running.
const std::filesystem::path kBuild = std::filesystem::path(RUNNER_SOURCE_DIR) / "tests/shell/scenes/build.json";

// Stands in for a level's gameplay: ends the level on cue, with a diamond account.
class LevelScript : public Behaviour {
public:
    // Static, so a test can raise a cue without finding the component, whose instance goes away
    // with each level scene. update() clears a flag as it reads it, so one cue ends the level
    // once. A cue raised while no LevelScript is updating stays set until one does.
    static inline bool winNow = false, loseNow = false;
    void update() override {
        if (std::exchange(winNow, false)) CoreLoopUi::instance->onWinningGame();
        if (std::exchange(loseNow, false)) CoreLoopUi::instance->onLoosingGame();
    }
};
RUNNER_TEST_TYPE(LevelScript);

struct Shell : TestEngine {
    // playedLevel: the build index a run of --level N plays (0: the stored one).
    explicit Shell(std::unique_ptr<ProgressStore> s = nullptr, int totalLevels = 3, int playedLevel = 0)
        : TestEngine(std::move(s)) {
        start(kBuild);
        LevelLoader::instance->totalLevels = totalLevels;
        LevelLoader::playedLevel = playedLevel;
        toLevel();
    }
    // Runs until the loader has loaded a level scene and reported its start.
    void toLevel() {
        const std::size_t before = startedCount();
        ASSERT_TRUE(runUntil([&] { return startedCount() > before; }, 5));
        EXPECT_GT(activeBuildIndex(), 0);
        EXPECT_FALSE(findActive("commonLevel/LoadingScreen"));
    }
    std::size_t startedCount() const {
        std::size_t n = 0;
        for (const AnalyticsEvent& e : analytics->events()) n += e.event == "started";
        return n;
    }
    SceneObject* findActive(std::string_view path) const {
        SceneObject* o = World::current().findByPath(path);
        return o && o->activeInHierarchy() ? o : nullptr;
    }
    void win() {
        LevelScript::winNow = true;
        frame();
    }
    void lose() {
        LevelScript::loseNow = true;
        frame();
    }
    std::vector<AnalyticsEvent> events() const { return analytics->events(); }
    // `diamonds` taken on the road, a stair reached at `multiplier`, and the win panel's flying
    // diamonds at `flightSpeed` (slow ones are still in the air when the test acts).
    void takeDiamonds(int diamonds, int multiplier, float flightSpeed) {
        auto& reward = *DiamondRewardSystem::instance;
        reward.setTheMultiplierFactor(multiplier);
        for (int i = 0; i < diamonds; ++i) reward.setTheDiamondsAmount(1);
        World::current()
            .findByPath("commonLevel/WinPanel/FlyingDiamond")
            ->getComponent<endings::CoinMovingUi>()
            ->speed = flightSpeed;
    }
};

}   // namespace
namespace platform {
// googletest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// AnalyticsEvent; that is why the unnamed namespace is closed and opened again around it.
void PrintTo(const AnalyticsEvent& e, std::ostream* os) {
    *os << e.event << " " << e.level << (e.event == "finished" ? (e.completed ? " won" : " lost") : "");
}
}   // namespace platform
namespace {

AnalyticsEvent started(const char* level) { return {"started", level, false, 0}; }
// A win is reported under the level it leads to, since the counter has advanced by then: winning
// level 1 gives finished(true, "Level2"). A loss advances nothing and gives finished(false,
// "Level1").
AnalyticsEvent finished(bool completed, const char* level) { return {"finished", level, completed, 0}; }

}   // namespace

TEST(FirstStart, FillsTheStoreAndLoadsTheFirstLevel) {
    Shell s;
    // The list is compared in order as well as in content. It is sorted by key in byte order, so
    // the lower-case "start" comes after all the upper-case keys.
    const std::vector<std::pair<std::string, int>> expected = {
        {"BEST", 0},      {"COLOR", 0},  {"CURRENTLEVEL", 1}, {"DIAMONDS", 0},  {"LEADER", 0},
        {"NEXTLEVEL", 2}, {"SCENEX", 1}, {"SOUND", 1},        {"VIBRATION", 1}, {"start", 1}};
    EXPECT_EQ(s.store->entries(), expected);
    EXPECT_EQ(s.activeBuildIndex(), 1);
    EXPECT_EQ(s.events(), std::vector{started("Level1")});
    EXPECT_EQ(World::current().findByPath("commonLevel/Hud/LevelBadge/LevelLabel")->getComponent<ui::Text>()->text,
              "1");
}

TEST(FirstStart, AFilledStoreIsNeverRedefaulted) {
    auto store = ProgressStore::inMemory();
    // "start" alone marks a store as filled. DIAMONDS is left out on purpose: if defaults were
    // written key by key, it would turn up here. The values also show that the scene comes from
    // SCENEX (2) and the reported level from CURRENTLEVEL (12).
    store->setMany({{"start", 1}, {"CURRENTLEVEL", 12}, {"SCENEX", 2}});
    Shell s(std::move(store));
    EXPECT_EQ(s.activeBuildIndex(), 2);
    EXPECT_EQ(s.events(), std::vector{started("Level12")});
    EXPECT_FALSE(s.store->hasKey("DIAMONDS"));
}

// A store that lost its "start" row (damaged, and dropped when the store opened) still holds the
// player's progress: the first start fills only the keys that are missing.
TEST(FirstStart, ALostStartRowCostsNoOtherKey) {
    const auto dir = std::filesystem::temp_directory_path() / ("runner-first-start-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto file = dir / "progress.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE progress(key TEXT PRIMARY KEY, value INTEGER); INSERT INTO progress VALUES "
                           "('start', 'damaged'), ('DIAMONDS', 500), ('CURRENTLEVEL', 5), ('SCENEX', 2), "
                           "('LEADER', 3)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    testing::internal::CaptureStderr();   // the store names the row it dropped
    auto store = ProgressStore::openFile(file);
    testing::internal::GetCapturedStderr();
    ASSERT_FALSE(store->hasKey("start"));
    {
        Shell s(std::move(store));
        const std::vector<std::pair<std::string, int>> expected = {
            {"BEST", 0},      {"COLOR", 0},  {"CURRENTLEVEL", 5}, {"DIAMONDS", 500}, {"LEADER", 3},
            {"NEXTLEVEL", 2}, {"SCENEX", 2}, {"SOUND", 1},        {"VIBRATION", 1},  {"start", 1}};
        EXPECT_EQ(s.store->entries(), expected);
        EXPECT_EQ(s.activeBuildIndex(), 2);
        EXPECT_EQ(s.events(), std::vector{started("Level5")});
    }
    EXPECT_EQ(ProgressStore::openFile(file)->getInt("DIAMONDS"), 500);   // kept in the file too
    std::filesystem::remove_all(dir);
}

TEST(LevelLoader, AStoredIndexThatNamesNoLevelLoadsTheFirst) {
    // With three levels the valid indices are 1 to 3, so 0 and 4 are the nearest bad values on
    // either side.
    for (int stored : {0, -4, 4, 99}) {
        SCOPED_TRACE(stored);
        auto store = ProgressStore::inMemory();
        store->setMany({{"start", 1}, {"CURRENTLEVEL", 5}, {"SCENEX", stored}});
        Shell s(std::move(store));
        EXPECT_EQ(s.activeBuildIndex(), 1);
        EXPECT_EQ(s.key("SCENEX"), stored);   // left for the next win's wrap to mend
    }
}

// --level N plays N whatever the store says: the label and the reports name it, RETRY replays it,
// a win moves on to the next level, and the stored level counters never move.
TEST(LevelLoader, APlayedLevelIsShownReportedRetriedAndMovedOnByAWin) {
    auto store = ProgressStore::inMemory();
    store->setMany({{"start", 1}, {"CURRENTLEVEL", 5}, {"NEXTLEVEL", 6}, {"SCENEX", 1}, {"COLOR", 4}});
    Shell s(std::move(store), 3, 2);
    const auto before = s.store->entries();
    auto label = [] {
        return World::current().findByPath("commonLevel/Hud/LevelBadge/LevelLabel")->getComponent<ui::Text>()->text;
    };
    EXPECT_EQ(s.activeBuildIndex(), 2);
    EXPECT_EQ(label(), "2");

    s.lose();
    s.runFor(0.6f);
    ASSERT_TRUE(s.click("commonLevel/DeathPanel/RetryButton"));
    s.toLevel();
    EXPECT_EQ(s.activeBuildIndex(), 2);
    EXPECT_EQ(label(), "2");

    s.win();
    s.runFor(2.1f);
    ASSERT_TRUE(s.click("commonLevel/WinPanel/NextButton"));
    s.toLevel();
    EXPECT_EQ(s.activeBuildIndex(), 3);
    EXPECT_EQ(label(), "3");
    EXPECT_EQ(s.events(), (std::vector{started("Level2"), finished(false, "Level2"), started("Level2"),
                                       finished(true, "Level3"), started("Level3")}));
    EXPECT_EQ(s.store->entries(), before);

    // The last level wraps to the first, as the stored progress does, and its number counts on
    // as "CURRENTLEVEL" would: the win names the number shown next, the campaign's way.
    s.win();
    s.runFor(2.1f);
    ASSERT_TRUE(s.click("commonLevel/WinPanel/NextButton"));
    s.toLevel();
    EXPECT_EQ(s.activeBuildIndex(), 1);
    EXPECT_EQ(label(), "4");
    EXPECT_EQ(s.events().back(), started("Level4"));
    EXPECT_EQ(s.events()[s.events().size() - 2], finished(true, "Level4"));
    s.lose();   // a retry keeps the number
    s.runFor(0.6f);
    ASSERT_TRUE(s.click("commonLevel/DeathPanel/RetryButton"));
    s.toLevel();
    EXPECT_EQ(label(), "4");
    EXPECT_EQ(s.events().back(), started("Level4"));
    EXPECT_EQ(s.store->entries(), before);
}

TEST(CoreLoop, AWinAdvancesTheProgressOnceAndTheButtonLoadsTheNextLevel) {
    Shell s;
    // Ten calls with no frame between them. Only the first may count: CURRENTLEVEL ends at 2, not
    // 11, with one report and one haptic call.
    for (int i = 0; i < 10; ++i) CoreLoopUi::instance->onWinningGame();
    // 1.9 s and then 0.2 s more bracket the win panel's delay: still closed before 2 s, open by
    // 2.1 s. The 2.1 s waits in the other tests rest on this.
    s.runFor(1.9f);
    EXPECT_FALSE(s.findActive("commonLevel/WinPanel"));
    s.runFor(0.2f);
    ASSERT_TRUE(s.findActive("commonLevel/WinPanel"));
    EXPECT_FALSE(s.findActive("commonLevel/Hud"));
    EXPECT_EQ(s.key("CURRENTLEVEL"), 2);
    EXPECT_EQ(s.key("NEXTLEVEL"), 3);
    EXPECT_EQ(s.key("COLOR"), 1);
    EXPECT_EQ(s.key("SCENEX"), 2);
    EXPECT_EQ(s.events(), (std::vector{started("Level1"), finished(true, "Level2")}));
    EXPECT_EQ(s.haptics->calls().size(), 1u);

    ASSERT_TRUE(s.click("commonLevel/WinPanel/NextButton"));   // nothing to pay: restart in 0.01 s
    s.toLevel();
    EXPECT_EQ(s.activeBuildIndex(), 2);
    EXPECT_EQ(s.events().back(), started("Level2"));
    // The instance must be the new level's. A hasWon carried over from the old one would make the
    // next win look like a repeat.
    EXPECT_TRUE(CoreLoopUi::instance && !CoreLoopUi::instance->hasWon);
    EXPECT_EQ(s.haptics->calls(), (std::vector<HapticCall>(2, {HapticKind::Soft, false, false, -1})));
}

// The finger that ran the level may still be down when the win panel shows: another finger
// presses NEXT all the same, and a tap within one frame is a tap.
TEST(CoreLoop, ASecondFingerPressesNextWhileTheFirstIsStillDown) {
    for (bool withinOneFrame : {false, true}) {
        SCOPED_TRACE(withinOneFrame ? "a tap within one frame" : "a press and a lift a frame later");
        Shell s;
        s.input->next.touchDown(0, {270, 900});
        s.frames(3);
        s.win();
        s.runFor(2.1f);
        auto next = ui::EventSystem::widgetCentre("commonLevel/WinPanel/NextButton");
        ASSERT_TRUE(next);
        s.input->next.touchDown(1, *next);
        if (!withinOneFrame) s.frame();
        s.input->next.touchUp(1, *next);
        s.frames(2);
        ASSERT_TRUE(s.engine->input().pointerHeld);   // the first finger is still down
        s.toLevel();
        EXPECT_EQ(s.activeBuildIndex(), 2);
    }
}

TEST(CoreLoop, TheSceneIndexWrapsAtTotalLevelsAndTheLevelNumberDoesNot) {
    struct Case {
        int totalLevels, scene, expectedScene;
    };
    // An index outside 1..totalLevels (a damaged or hand-edited store) is mended to 1.
    for (Case c : {Case{3, 2, 3}, Case{3, 3, 1}, Case{0, 1, 1}, Case{1, 1, 1}, Case{3, 0, 1}, Case{3, -3, 1},
                   Case{3, INT_MIN, 1}, Case{3, INT_MAX, 1}}) {
        SCOPED_TRACE(testing::Message() << "total " << c.totalLevels << " scene " << c.scene);
        auto store = ProgressStore::inMemory();
        store->setMany({{"start", 1}, {"CURRENTLEVEL", 9}, {"NEXTLEVEL", 10}, {"COLOR", 8}, {"SCENEX", c.scene}});
        Shell s(std::move(store), c.totalLevels);
        // Called directly, so each row tests the arithmetic alone, without panels or a restart.
        // The level number goes from 9 to 10 in every row, also where the scene index wraps, as
        // with 3 of 3 going back to 1.
        shell::LevelingSystem::instance->UpdatePlayerProgress();
        EXPECT_EQ(s.key("SCENEX"), c.expectedScene);
        EXPECT_EQ(s.key("CURRENTLEVEL"), 10);
    }
}

TEST(CoreLoop, CountersAtTheMostAStoreHoldsStayThere) {
    auto store = ProgressStore::inMemory();
    // COLOR starts one below the limit and may still take its last step; CURRENTLEVEL and
    // NEXTLEVEL are already there and must neither wrap to a negative number nor change.
    store->setMany({{"start", 1},
                    {"CURRENTLEVEL", INT_MAX},
                    {"NEXTLEVEL", INT_MAX},
                    {"COLOR", INT_MAX - 1},
                    {"SCENEX", 1},
                    {"DIAMONDS", INT_MAX - 5}});
    Shell s(std::move(store));
    auto& reward = *DiamondRewardSystem::instance;
    reward.setTheMultiplierFactor(5);
    for (int i = 0; i < 26; ++i) reward.setTheDiamondsAmount(1);   // 130: 80 paid at once, 50 flying
    s.win();
    s.runFor(2.1f);
    EXPECT_EQ(s.key("CURRENTLEVEL"), INT_MAX);
    EXPECT_EQ(s.key("NEXTLEVEL"), INT_MAX);
    EXPECT_EQ(s.key("COLOR"), INT_MAX);
    EXPECT_EQ(s.key("SCENEX"), 2);
    ASSERT_TRUE(s.click("commonLevel/WinPanel/NextButton"));
    // Only 5 more diamonds fit, so the 80 paid at once already hit the limit. The 50 settled by
    // the restart must then leave it there, which the check after toLevel() covers.
    EXPECT_EQ(s.key("DIAMONDS"), INT_MAX);
    s.toLevel();
    EXPECT_EQ(s.key("DIAMONDS"), INT_MAX);
}

TEST(CoreLoop, ALossShowsItsPanelAndLeavesTheStoreAsItWas) {
    Shell s;
    const auto before = s.store->entries();
    // The second loss must leave no trace: a single finished event is expected below.
    s.lose();
    s.lose();
    // Together with the next 0.1 s this brackets the loss panel's delay of about half a second.
    s.runFor(0.45f);
    EXPECT_FALSE(s.findActive("commonLevel/DeathPanel"));
    s.runFor(0.1f);
    EXPECT_TRUE(s.findActive("commonLevel/DeathPanel"));
    EXPECT_EQ(s.events(), (std::vector{started("Level1"), finished(false, "Level1")}));
    ASSERT_TRUE(s.click("commonLevel/DeathPanel/RetryButton"));
    s.toLevel();
    EXPECT_EQ(s.activeBuildIndex(), 1);
    EXPECT_EQ(s.store->entries(), before);
    EXPECT_EQ(s.events().back(), started("Level1"));
}

// The first end of a level is final, whichever comes second and however late: one panel, one
// report, and the store advanced only by a win that came first.
TEST(CoreLoop, TheFirstEndIsTheOnlyEnd) {
    struct Case {
        bool winFirst;
        float gap;   // seconds between the two ends
    };
    for (Case c : {Case{true, 0}, Case{true, 1}, Case{true, 3}, Case{false, 0}, Case{false, 0.3f}, Case{false, 3}}) {
        SCOPED_TRACE(std::string(c.winFirst ? "win" : "loss") + " first, then after " + std::to_string(c.gap));
        Shell s;
        const auto before = s.store->entries();
        c.winFirst ? s.win() : s.lose();
        s.runFor(c.gap);
        c.winFirst ? s.lose() : s.win();
        s.runFor(4);
        EXPECT_EQ(bool(s.findActive("commonLevel/WinPanel")), c.winFirst);
        EXPECT_EQ(bool(s.findActive("commonLevel/DeathPanel")), !c.winFirst);
        EXPECT_EQ(s.events(),
                  (std::vector{started("Level1"), c.winFirst ? finished(true, "Level2") : finished(false, "Level1")}));
        if (!c.winFirst) {
            EXPECT_EQ(s.store->entries(), before);
        }
        EXPECT_EQ(s.key("CURRENTLEVEL"), c.winFirst ? 2 : 1);
    }
}
TEST(Reward, ThePaidRewardReachesTheStoreInFullAtAnySpeed) {
    struct Case {
        int diamonds, multiplier;
        float speed;
        int flying, paidAtOnce;
    };
    const Case kCases[] = {{6, 5, 900, 30, 0},
                           {6, 5, 1, 30, 0},   // slow diamonds are settled at the restart
                           {10, 5, 900, 50, 0},
                           {17, 3, 900, 50, 1},
                           {26, 5, 20000, 50, 80}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.diamonds << " x " << c.multiplier << " at speed " << c.speed);
        Shell s;
        s.takeDiamonds(c.diamonds, c.multiplier, c.speed);
        EXPECT_EQ(
            World::current().findByPath("commonLevel/WinPanel/RewardPanel/RewardLabel")->getComponent<ui::Text>()->text,
            "+" + std::to_string(c.diamonds * c.multiplier));
        s.win();
        s.runFor(2.1f);
        ASSERT_TRUE(s.click("commonLevel/WinPanel/NextButton"));
        ASSERT_TRUE(s.click("commonLevel/WinPanel/NextButton") == false);   // hidden by the payout
        std::vector<endings::CoinMovingUi*> coins;
        World::current().findAll(coins);
        EXPECT_EQ(int(coins.size()), c.flying);
        EXPECT_EQ(s.key("DIAMONDS"), c.paidAtOnce);
        s.toLevel();
        EXPECT_EQ(s.key("DIAMONDS"), c.diamonds * c.multiplier);
        EXPECT_EQ(s.activeBuildIndex(), 2);
    }
}

// The restart credits the diamonds still in the air all together: one store write, each diamond once.
TEST(Reward, DiamondsStillFlyingAreSettledInOneStoreWrite) {
    Shell s;
    s.takeDiamonds(6, 5, 1);
    s.win();
    s.runFor(2.1f);
    ASSERT_TRUE(s.click("commonLevel/WinPanel/NextButton"));
    s.frame();
    ASSERT_EQ(s.key("DIAMONDS"), 0);   // all 30 are slow: none has arrived
    const std::uint64_t before = s.store->revision();
    EXPECT_EQ(DiamondRewardSystem::settleFlyingDiamonds(), 30);
    EXPECT_EQ(s.store->revision(), before + 1);   // exactly one write
    EXPECT_EQ(s.key("DIAMONDS"), 30);
    EXPECT_EQ(DiamondRewardSystem::settleFlyingDiamonds(), 0);   // settled ones are not paid again
    EXPECT_EQ(s.store->revision(), before + 1);
    s.toLevel();
    EXPECT_EQ(s.key("DIAMONDS"), 30);
}

// A quit at any moment of a won level settles it as NEXT and the restart would, in one store write:
// the progress (if the panel had not come yet), the reward (if NEXT was not pressed), the diamonds
// still flying (if it was). If the game goes on afterwards (a page shown again), nothing is paid
// or advanced twice.
TEST(Quit, SettlesTheWonLevelOnceInOneWrite) {
    enum class At { Playing, BeforeThePanel, AtThePanel, DiamondsFlying, AfterALoss };
    struct Case {
        const char* name;
        At at;
        int diamonds, multiplier;
        int writes;   // store writes the quit makes
        int paidByTheQuit;
    };
    const Case kCases[] = {
        {"while playing", At::Playing, 6, 5, 0, 0},
        {"in the two seconds before the panel", At::BeforeThePanel, 6, 5, 1, 30},
        {"at the panel", At::AtThePanel, 6, 5, 1, 30},
        {"at the panel, a reward over 50", At::AtThePanel, 40, 2, 1, 80},
        {"at the panel, no reward", At::AtThePanel, 6, 0, 0, 0},
        {"with the diamonds flying", At::DiamondsFlying, 6, 5, 1, 30},
        {"with 50 flying and 30 paid at once", At::DiamondsFlying, 40, 2, 1, 50},
        {"after a loss", At::AfterALoss, 6, 5, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Shell s;
        s.takeDiamonds(c.diamonds, c.multiplier, 1);   // none arrives before the quit
        const bool won = c.at != At::Playing && c.at != At::AfterALoss;
        if (won) s.win();
        if (c.at == At::AfterALoss) s.lose();
        s.runFor(c.at == At::BeforeThePanel ? 1.0f : 2.1f);
        if (c.at == At::DiamondsFlying) {
            ASSERT_TRUE(s.click("commonLevel/WinPanel/NextButton"));
        }
        const int paidBefore = s.key("DIAMONDS");
        const std::uint64_t revision = s.store->revision();

        CoreLoopUi::settleOnQuit();
        EXPECT_EQ(s.store->revision() - revision, std::uint64_t(c.writes));
        EXPECT_EQ(s.key("DIAMONDS") - paidBefore, c.paidByTheQuit);
        EXPECT_EQ(s.key("CURRENTLEVEL"), won ? 2 : 1);
        EXPECT_EQ(s.key("SCENEX"), won ? 2 : 1);
        CoreLoopUi::settleOnQuit();   // a second quit (pagehide after the page was hidden) pays nothing
        EXPECT_EQ(s.store->revision() - revision, std::uint64_t(c.writes));

        // The game goes on: the panel, NEXT and the next level pay and advance nothing more.
        if (!won) continue;
        s.runFor(1.2f);
        if (c.at != At::DiamondsFlying) {
            ASSERT_TRUE(s.click("commonLevel/WinPanel/NextButton"));
        }
        s.toLevel();
        EXPECT_EQ(s.key("DIAMONDS"), c.diamonds * c.multiplier);
        EXPECT_EQ(s.key("CURRENTLEVEL"), 2);
        EXPECT_EQ(s.activeBuildIndex(), 2);
        EXPECT_EQ(s.events(), (std::vector{started("Level1"), finished(true, "Level2"), started("Level2")}));
    }
}

TEST(Reward, NothingIsPaidWithoutAStairStepOrOnTheLossButton) {
    for (bool winButton : {true, false}) {
        Shell s;
        // 7 x 0 = 0, so the label reads "+0" and neither button has anything to pay.
        DiamondRewardSystem::instance->setTheDiamondsAmount(7);   // multiplier still 0
        EXPECT_EQ(
            World::current().findByPath("commonLevel/WinPanel/RewardPanel/RewardLabel")->getComponent<ui::Text>()->text,
            "+0");
        CoreLoopUi::instance->restartTheLevel(winButton);
        s.frame();
        s.toLevel();
        EXPECT_EQ(s.key("DIAMONDS"), 0);
    }
}

TEST(Reward, ASecondPressNeitherPaysAgainNorBreaksTheNextLevel) {
    Shell s;
    DiamondRewardSystem::instance->setTheMultiplierFactor(2);
    // 40 x 2 = 80, of which 50 fly and 30 are paid at the press.
    for (int i = 0; i < 40; ++i) DiamondRewardSystem::instance->setTheDiamondsAmount(1);   // 80: 30 at once
    s.win();
    s.runFor(2.1f);
    // Called directly because the button is hidden after the first press, and with no frame in
    // between, so all three fall before the restart. A second payout would show as 60 here, or as
    // more than 80 after the restart.
    CoreLoopUi::instance->restartTheLevel(true);
    CoreLoopUi::instance->restartTheLevel(true);
    CoreLoopUi::instance->restartTheLevel(false);
    EXPECT_EQ(s.key("DIAMONDS"), 30);
    s.toLevel();
    EXPECT_EQ(s.key("DIAMONDS"), 80);
    // The new shell holds every slot, so the next level can end normally.
    ASSERT_TRUE(CoreLoopUi::instance && shell::LevelingSystem::instance && DiamondRewardSystem::instance);
    s.lose();
    s.runFor(0.6f);
    EXPECT_TRUE(s.findActive("commonLevel/DeathPanel"));
}

// A murderer zone replays the level that is playing, at once: no loss, no loader, no store change.
TEST(Restart, TheRunnerInAMurdererZoneReplaysTheLevelAtOnce) {
    Shell s;
    const auto before = s.store->entries();
    World& world = World::current();
    // The objects are built by hand in the running level and the trigger is called directly, so
    // the test needs no physics contact.
    auto& murderer = world.addComponent<crowd::Murderer>(world.createObject("murderer"));
    SceneObject& passer = world.createObject("passer");
    auto& passerCollider = world.addComponent<BoxCollider>(passer);
    SceneObject& runner = world.createObject("runner");
    runner.setTag("Player");
    auto& runnerCollider = world.addComponent<BoxCollider>(runner);
    // The build index is 1 before and after the replay, so it can't show that the scene was
    // replaced. This reference can: it turns empty when the object is destroyed. `murderer` itself
    // must not be touched after that frame.
    const Ref<SceneObject> zone = &murderer.object();
    murderer.onTriggerEnter(passerCollider);   // only the player's touch counts
    s.frame();
    ASSERT_TRUE(zone);
    murderer.onTriggerEnter(runnerCollider);
    s.frame();
    EXPECT_FALSE(zone);   // the level scene was replaced by its own build index
    EXPECT_EQ(s.activeBuildIndex(), 1);
    EXPECT_TRUE(CoreLoopUi::instance);
    // Still the single report from the first start: a pass through the loader would have added a
    // second one.
    EXPECT_EQ(s.events(), (std::vector{started("Level1")}));
    EXPECT_EQ(s.store->entries(), before);
}

TEST(DevelopmentKey, NAdvancesLikeAWinAndLeadsToTheNextLevelQuietly) {
    Shell s;
    // Off unless asked for: the game the player starts does nothing with it.
    shell::LevelingSystem::developmentKeys = false;
    s.input->next.keyDown('N');
    s.frame();
    s.frame();
    EXPECT_EQ(s.key("CURRENTLEVEL"), 1);

    shell::LevelingSystem::developmentKeys = true;
    s.input->next.keyDown('N');
    s.frame();
    s.toLevel();
    shell::LevelingSystem::developmentKeys = false;
    EXPECT_EQ(s.activeBuildIndex(), 2);
    EXPECT_EQ(s.key("CURRENTLEVEL"), 2);
    EXPECT_EQ(s.key("SCENEX"), 2);
    EXPECT_EQ(s.events(), (std::vector{started("Level1"), started("Level2")}));
    EXPECT_TRUE(s.haptics->calls().empty());
}

TEST(Shell, ALevelOpenedAloneGoesThroughTheLoader) {
    TestEngine e;
    // Uses TestEngine because Shell would start at the loader scene and wait for its level.
    e.start(kBuild, 2);
    EXPECT_EQ(e.activeBuildIndex(), 2);
    e.frame();
    EXPECT_EQ(e.activeBuildIndex(), 0);
    ASSERT_TRUE(e.runUntil([&] { return e.analytics->events().size() == 1; }, 2));
    // The loader goes by the store, which is fresh here, so level 1 is played and not the scene 2
    // that was opened.
    EXPECT_EQ(e.activeBuildIndex(), 1);
}

TEST(Shell, ASecondShellRemovesItselfAndOneAudioManagerLives) {
    Shell s;
    // A Ref, not a plain pointer, so the comparison below also fails if the first manager was
    // destroyed and replaced.
    Ref<shell::AudioManager> first = shell::AudioManager::instance;
    s.engine->scenes().loadScene(0);   // loader scene again while the first shell lives
    s.frames(30);
    EXPECT_EQ(shell::AudioManager::instance, first);
    std::vector<shell::AudioManager*> managers;
    World::current().findAll(managers);
    EXPECT_EQ(managers.size(), 1u);
    std::vector<LevelLoader*> loaders;
    World::current().findAll(loaders);
    EXPECT_EQ(loaders.size(), 1u);
    // The second loader must go without starting a level: one more report here would mean that it
    // had run.
    EXPECT_EQ(s.events().size(), 1u);
}

TEST(Feedback, ClipsPlayAfterTheirDelayOncePerCreation) {
    TestEngine e;
    e.start(std::filesystem::path(RUNNER_SOURCE_DIR) / "tests/shell/scenes/build.json");
    e.runUntil([&] { return e.activeBuildIndex() == 1; }, 2);
    // Drops whatever the level itself played, so the counts below belong to the sounds scene
    // alone.
    e.audio->plays.clear();
    SceneLoadOptions options;
    options.assets = &e.engine->assets();
    ASSERT_TRUE(loadSceneFile(World::current(),
                              std::filesystem::path(RUNNER_SOURCE_DIR) / "tests/shell/scenes/sounds.json", options)
                    .ok());
    // 0.45 s and then 0.1 s bracket the delay of about half a second.
    e.runFor(0.45f);
    EXPECT_TRUE(e.audio->plays.empty());   // the empty clip stays silent
    e.runFor(0.1f);
    ASSERT_EQ(e.audio->plays.size(), 2u);
    // `first` is the frame number: both clips must start in the same frame.
    EXPECT_EQ(e.audio->plays[0].first, e.audio->plays[1].first);
    // While inactive it played nothing in the 0.55 s above; one frame after its activation it adds
    // exactly one play.
    World::current().findByPath("Later")->setActive(true);   // created at its first activation
    e.frame();
    ASSERT_EQ(e.audio->plays.size(), 3u);
    EXPECT_EQ(e.audio->plays[2].second, "win");
}

// The music follows the active cue of the highest priority: the start screen over the level, a
// screen over it over both; with no cue left the music goes on as it was.
TEST(Feedback, TheMusicIsTheLoopOfTheCueThatHoldsIt) {
    TestEngine e;
    e.start(std::filesystem::path(RUNNER_SOURCE_DIR) / "tests/shell/scenes/build.json");
    e.runUntil([&] { return e.activeBuildIndex() == 1; }, 2);
    SceneLoadOptions options;
    options.assets = &e.engine->assets();
    ASSERT_TRUE(loadSceneFile(World::current(),
                              std::filesystem::path(RUNNER_SOURCE_DIR) / "tests/shell/scenes/music.json", options)
                    .ok());
    e.frame();
    EXPECT_EQ(e.audio->music, (std::vector<std::string>{"music_menu"}));   // the start screen holds it
    CoreLoopUi::instance->object().getComponent<shell::StartTheGame>()->hideUiOnFirstClick();
    e.frame();
    SceneObject& shop = *World::current().findByPath("Shop");
    shop.setActive(true);
    e.frame();
    shop.setActive(false);
    e.frame();
    World::current().destroy(*World::current().findByPath("Level"));
    World::current().destroy(shop);
    e.frames(2);
    EXPECT_EQ(e.audio->music, (std::vector<std::string>{"music_menu", "music_crowd", "music_meter", "music_crowd"}));
}
