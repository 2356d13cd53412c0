// tests/levels/looks_test.cpp - what the player reads on screen: the counts over the groups through a
// whole fight, the diamond wallet counting up, and every level's scenery file loading and keeping
// its props off the road.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "crowd/group_count_labels.h"
#include "crowd/opponent_range.h"
#include "crowd/the_leader.h"
#include "endings/white_house.h"
#include "movement/player_movement.h"
#include "platform/core/random.h"
#include "platform/ui/widgets.h"
#include "shell/core_loop_ui.h"
#include "shell/level_loader.h"
#include "shell/scenery.h"
#include "support/files.h"
#include "support/level_play.h"

using namespace platform;

namespace {

// Checks what the screen tells the player against the state behind it. CrowdLevel seeds the store,
// starts a crowd level and waits until the player's group exists; the label tests then compare
// displayed text with the leaders in the holders or the diamonds in the store, frame by frame. The
// scenery tests need no running game: they load or parse scenery data directly, lay the props out
// in a bare World and measure their distance from the road, or check the wording of the error.
const std::filesystem::path kLevels = std::filesystem::path(RUNNER_SOURCE_DIR) / "tests/levels";

struct CrowdLevel : LevelPlay {
    CrowdLevel(int sceneIndex, const std::string& script, int diamonds = 0)
        : LevelPlay(LevelStart(sceneIndex)
                        .script(script.empty() ? "" : readFile(kLevels / script))
                        .build(kCrowdBuild)
                        .wallet(diamonds)
                        .levels(3)) {
        runUntil([] { return movement::PlayerMovement::instance.get() != nullptr; }, 2);
        frame();
    }
    // The text a count label shows, "" while it is hidden.
    static std::string shown(const char* name, int which = 0) {
        std::vector<render::WorldText*> texts;
        World::current().findAll(texts, true);
        for (render::WorldText* t : texts)
            if (t->object().name() == name && which-- == 0) return t->object().activeInHierarchy() ? t->text : "";
        return "missing";
    }
};

}   // namespace

// Through the whole third crowd level (one rival group of four): each count says how many of its
// group stand, the fighters running at the other side included, so it changes only when a leader
// joins or a leader of that group actually falls; and the two numbers never overlap.
TEST(CountLabels, ReadTheGroupsBeforeDuringAndAfterTheFight) {
    CrowdLevel play(2, "level03.win.json");
    auto& group = *movement::PlayerMovement::instance->allCharacters;
    auto& rivals = *World::current().findFirst<crowd::OpponentRange>()->allCharacters;
    auto* labels = World::current().findFirst<crowd::GroupCountLabels>();
    ASSERT_NE(labels, nullptr);
    EXPECT_EQ(labels->shown(0).text, "1");
    EXPECT_EQ(labels->shown(1).text, "4");

    std::set<ObjectId> fallen;   // leaders seen falling, by object
    int shownMine = 1, shownTheirs = 4, most = 0, pairsFell = 0, closest = 1000;
    bool fightSeen = false;
    ASSERT_TRUE(play.runUntil(
        [&] {
            // Who stands, as the player sees it: in the group, or sent from it to a fight.
            std::vector<crowd::TheLeader*> leaders;
            World::current().findAll(leaders);
            int mine = 0, theirs = 0, fellMine = 0, fellTheirs = 0;
            for (crowd::TheLeader* l : leaders) {
                if (l->hasKilled) {
                    if (fallen.insert(l->object().id()).second) ++(l->isOpponent ? fellTheirs : fellMine);
                    continue;
                }
                if (!l->object().activeInHierarchy()) continue;
                if (l->isOpponent && l->object().parent() == &rivals) ++theirs;
                if (!l->isOpponent && (l->object().parent() == &group || l->canChase)) ++mine;
            }
            fightSeen = fightSeen || std::any_of(leaders.begin(), leaders.end(), [&](auto* l) {
                            return !l->isOpponent && l->canChase && l->object().parent() != &group;
                        });
            const auto me = labels->shown(0), them = labels->shown(1);
            EXPECT_EQ(me.text, mine > 0 ? std::to_string(mine) : "");
            EXPECT_EQ(them.text, theirs > 0 ? std::to_string(theirs) : "");
            // A number goes down only in a frame where a leader of its group fell (or, at the
            // White House, as the one leader walks in).
            const int nowMine = mine, nowTheirs = theirs;
            const bool atTheHouse =
                endings::WhiteHouse::instance && endings::WhiteHouse::instance->playerReachedTheEntrance;
            if (nowMine < shownMine && !atTheHouse) {
                EXPECT_GE(fellMine, shownMine - nowMine) << "frame " << Time::frameCount;
            }
            if (nowTheirs < shownTheirs) {
                EXPECT_GE(fellTheirs, shownTheirs - nowTheirs);
            }
            pairsFell += std::min(fellMine, fellTheirs);
            shownMine = nowMine;
            shownTheirs = nowTheirs;
            most = std::max(most, mine);
            if (!me.text.empty() && !them.text.empty()) {
                const Vec3 d = them.position - me.position;
                const bool apart =
                    glm::length(Vec2{d.x, d.z}) >= labels->clearance || std::abs(d.y) >= labels->height * 1.2f;
                EXPECT_TRUE(apart) << "the counts overlap: " << me.text << " and " << them.text;
                closest = std::min(closest, int(glm::length(Vec2{d.x, d.z})));
            }
            return shell::CoreLoopUi::instance->WinPanel->activeSelf() || ::testing::Test::HasFailure();
        },
        60));
    EXPECT_GT(most, 4);
    EXPECT_TRUE(fightSeen);
    EXPECT_EQ(pairsFell, 4);   // the four rivals each took one of ours with them
    EXPECT_LT(closest, 3);   // the groups did meet: the overlap rule was put to work
    EXPECT_EQ(labels->shown(1).text, "");   // a spent group shows no zero
}

TEST(Wallet, ShowsTheStoredTotalAndPopsAsEachDiamondArrives) {
    CrowdLevel play(1, "", 41);
    auto* label = World::current().findByPath("commonLevel/Hud/Wallet/WalletLabel")->getComponent<ui::Text>();
    const float size = label->fontSize;
    EXPECT_EQ(label->text, "41");
    EXPECT_FLOAT_EQ(label->fontSize, size);   // the first number shown is no arrival

    for (int total = 42; total <= 44; ++total) {   // what a flying diamond does when it arrives
        play.store->setInt("DIAMONDS", total);
        // A single frame must be enough for both the new number and the larger font. How much
        // larger is left open.
        play.frame();
        EXPECT_EQ(label->text, std::to_string(total));
        EXPECT_GT(label->fontSize, size);
        play.frames(3);
    }
    // Half a second after the last arrival the pop must be over and the font back at exactly its
    // starting size.
    play.runFor(0.5f);
    EXPECT_FLOAT_EQ(label->fontSize, size);
}

TEST(Scenery, EveryLevelsFileLoadsAndKeepsItsPropsOffTheRoad) {
    const int levels = static_cast<int>(
        nlohmann::json::parse(std::ifstream(std::filesystem::path(RUNNER_ASSET_DIR) / "scenes/build.json"))["scenes"]
            .size() -
        1);
    for (int n = 1; n <= levels; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "level%02d", n);
        auto file = shell::loadScenery(name);
        ASSERT_TRUE(file) << file.error();
        // The crowd levels' straight road, or a bent stand-in for a meter road.
        std::vector<Vec3> centre = file.value().path;
        if (centre.empty())
            for (int i = 0; i <= 60; ++i) centre.push_back({12 * std::sin(i * 0.1f), 0, i * 3.0f});
        World world;
        auto& field = world.addComponent<shell::PropField>(world.createObject("looks"));
        Random::seed(7);
        const auto before = Random::rangeInt(1000000);
        Random::seed(7);
        shell::layOutScenery(file.value(), centre, 4.6f, field);
        EXPECT_EQ(Random::rangeInt(1000000), before) << name << ": the layout must not use the game's random numbers";
        EXPECT_GT(field.props.size(), 40u) << name;
        for (const auto& p : field.props) {
            float nearest = 1e9f;
            for (std::size_t i = 0; i + 1 < centre.size(); ++i)
                for (float t = 0; t <= 1; t += 0.05f)
                    nearest = std::min(nearest, glm::distance(Vec3{p.foot.x, 0, p.foot.z},
                                                              centre[i] + (centre[i + 1] - centre[i]) * t));
            EXPECT_GE(nearest, 4.5f) << name;
        }
    }
}

TEST(Scenery, RefusesABadFileWithOneLineNamingWhereAndWhat) {
    struct Case {
        const char* text;
        const char* says;
    } cases[] = {
        {"{\"sky\": \"blue\"}", "x.json: sky: expected a colour"},
        {"{\"skye\": \"#ffffff\"}", "x.json: skye: unknown field"},
        {"{\"rows\": [{\"kind\": \"castle\"}]}", "x.json: rows[0].kind: expected one of"},
        {"{\"rows\": [{\"kind\": \"tree\", \"spacing\": 0}]}", "x.json: rows[0].spacing: at least 0.5"},
        {"{\"rows\": [{\"scale\": [2, 1]}]}", "x.json: rows[0].scale: expected 0 < min <= max"},
        {"{\"path\": [[0, 0, 0]]}", "x.json: path: expected 2 to 4096 points"},
        {"{\"tint\": {\"Road\": [\"#12345\"]}}", "x.json: tint.Road[0]: expected a colour"},
        {"{\"fogEnd\": 1e999}", "x.json: not valid JSON"},
        {"[1, 2", "x.json: not valid JSON"},
    };
    for (const Case& c : cases) {
        auto r = shell::parseScenery(c.text, "x.json");
        ASSERT_FALSE(r) << c.text;
        EXPECT_EQ(r.error().rfind(c.says, 0), 0u) << r.error();
        EXPECT_EQ(r.error().find('\n'), std::string::npos);
    }
    // A name, never a path out of the scenery folder.
    for (const char* name : {"../scenes/level01", "/etc/passwd", ""}) EXPECT_FALSE(shell::loadScenery(name)) << name;
    EXPECT_NE(shell::loadScenery("nosuchlevel").error().find("nosuchlevel.json: cannot be read"), std::string::npos);
}
