// tests/levels/two_worlds_test.cpp - nothing of one world reaches the next: a level played after
// another, in the same process and with no reset by hand, plays exactly as it does alone.
#include <gtest/gtest.h>

#include <sstream>

#include "shell/level_loader.h"
#include "support/level_play.h"

namespace {

// What a player and the store see of a play: reports, sounds, impulses and every stored key.
// `asLevelOption`: the level is chosen as `--level` chooses it, for this run only.
std::string playRecorded(int buildIndex, const char* script, bool asLevelOption = false) {
    LevelPlay play(buildIndex, readFile(kLevelScripts / script));
    if (asLevelOption) shell::LevelLoader::playedLevel = buildIndex;
    play.runFor(60);   // the script, the reward's flight and the next level's start
    std::ostringstream record;
    for (const auto& e : play.analytics->events()) record << e.event << " " << e.level << " " << e.completed << "\n";
    for (const auto& [frame, clip] : play.audio->plays) record << frame << " " << clip << "\n";
    record << play.haptics->calls().size() << " impulses\n";
    for (const auto& [key, value] : play.store->entries()) record << key << "=" << value << "\n";
    return record.str();
}

}   // namespace

TEST(TwoWorlds, ALevelAfterAnotherPlaysAsItDoesAlone) {
    struct Pair {
        int first;
        const char* firstScript;
        int second;
        const char* secondScript;
        bool asLevelOption = false;
    };
    // Each first level leaves class-wide state the second reads: the greens tally and goal, the move
    // budget, the stair's and the ending's slots, the crowd's skin slot, the drag of a held finger,
    // the level a `--level` run plays.
    const Pair pairs[] = {{14, "level14.win.json", 3, "level03.win.json"},
                          {5, "level05.lose.json", 14, "level14.win.json"},
                          {3, "level03.win.json", 2, "level02.win.json"},
                          {4, "level04.win.json", 1, "level01.win.json", true}};
    for (const Pair& p : pairs) {
        SCOPED_TRACE(std::string(p.firstScript) + " then " + p.secondScript);
        const std::string alone = playRecorded(p.second, p.secondScript);
        playRecorded(p.first, p.firstScript, p.asLevelOption);
        EXPECT_EQ(playRecorded(p.second, p.secondScript), alone);
        EXPECT_NE(alone.find("finished Level" + std::to_string(p.second + 1) + " 1"), std::string::npos) << alone;
    }
}
