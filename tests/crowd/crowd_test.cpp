// tests/crowd/crowd_test.cpp - leaders, fights and the skin choice on small hand-built groups.
#include <gtest/gtest.h>

#include "characters/character_renderer.h"
#include "crowd/player_fight_system.h"
#include "crowd/skin_choice.h"
#include "crowd/the_leader.h"
#include "shell/haptic_manager.h"
#include "support/test_engine.h"

using namespace platform;
using crowd::OpponentRange;
using crowd::PlayerFightSystem;
using crowd::TheLeader;

namespace {

struct Crowds : TestEngine {
    World& world = engine->world();
    Crowds() { world.addComponent<shell::HapticManager>(world.createObject("haptics")); }

    // A leader under `parent`, wearing the leader character (six skins).
    TheLeader& leader(SceneObject& parent, bool opponent, const char* name = "leader") {
        SceneObject& o = world.createUnconstructed(name, &parent);
        SceneObject& holder = world.createUnconstructed("skins", &o);
        SceneObject& skin = world.createUnconstructed("skin", &holder);
        world.finishConstruction(o);
        world.addComponent<characters::CharacterRenderer>(skin);
        Animator& anim = world.addComponent<Animator>(o);
        TheLeader* l = nullptr;
        // Fields first, then life: the leader sets itself up when it comes to life.
        o.setActive(false);
        l = &world.addComponent<TheLeader>(o);
        l->isOpponent = opponent;
        l->allSkins = &holder;
        l->myAnimator = &anim;
        o.setActive(true);
        return *l;
    }
};

}   // namespace

TEST(Fight, PairsHolderOrderWithRivalsFromTheLastBackward) {
    struct Case {
        const char* name;
        int players, opponents, lostBeforeFight;
        std::vector<int> rivalIndices;
        int staying;
    };
    const Case cases[] = {
        {"5 against 3", 5, 3, 0, {2, 1, 0}, 2},
        {"2 against 4", 2, 4, 0, {3, 2}, 0},
        {"empty group spends the range", 0, 3, 0, {}, 0},
        {"rivals lost to hazards before the fight", 3, 4, 2, {1, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Crowds t;
        SceneObject& group = t.world.createObject("group");
        SceneObject& holder = t.world.createObject("holder", &group);
        SceneObject& rivals = t.world.createObject("rivals");
        std::vector<TheLeader*> players, opponents;
        for (int i = 0; i < c.players; ++i) players.push_back(&t.leader(holder, false));
        for (int i = 0; i < c.opponents; ++i) opponents.push_back(&t.leader(rivals, true));
        auto& fight = t.world.addComponent<PlayerFightSystem>(group);
        fight.allCharacters = &holder;
        auto& range = t.world.addComponent<OpponentRange>(t.world.createObject("range"));
        range.allCharacters = &rivals;
        t.frame();   // the range counts its rivals before its first frame
        for (int i = 0; i < c.lostBeforeFight; ++i) opponents[std::size_t(c.opponents - 1 - i)]->killedByOpponent();

        fight.sendWaveToCompete(range);

        for (std::size_t k = 0; k < c.rivalIndices.size(); ++k) {
            SCOPED_TRACE(k);
            TheLeader& p = *players[k];
            TheLeader& o = *opponents[std::size_t(c.rivalIndices[k])];
            EXPECT_EQ(p.opponentToAttack.get(), &o.object());
            EXPECT_EQ(o.playerToAttack.get(), &p.object());
            EXPECT_TRUE(p.checkIsChasing() && o.checkIsChasing());
            EXPECT_EQ(p.object().parent(), nullptr);
            EXPECT_EQ(p.myAnimator->currentStateName(), "Running");
        }
        EXPECT_EQ(holder.childCount(), c.staying);
    }
}

TEST(Leader, ShowsSkinZeroForAStoredChoiceItHasNoSkinFor) {
    struct Case {
        int stored;
        int shown;
    };
    for (const Case c : {Case{2, 2}, Case{5, 5}, Case{6, 0}, Case{-1, 0}}) {
        SCOPED_TRACE(c.stored);
        Crowds t;
        t.store->setInt("LEADER", c.stored);
        SceneObject& holder = t.world.createObject("holder");
        TheLeader& player = t.leader(holder, false);
        t.frame();
        EXPECT_EQ(player.skinnedMeshRenderer->skin, c.shown);
        EXPECT_EQ(t.key("LEADER"), c.stored);   // nothing written back
        // A new choice shows from the next frame on, however long the old one was kept.
        t.frame();
        t.store->setInt("LEADER", 1);
        t.frame();
        EXPECT_EQ(player.skinnedMeshRenderer->skin, 1);
    }
}

// The worn skin is the character's skin index: one set from outside is put right in the next
// frame, a rival never wears the player's choice, and a guard keeps its cap.
TEST(Leader, WearsItsSkinOnItsOneCharacter) {
    Crowds t;
    t.store->setInt("LEADER", 1);
    SceneObject& holder = t.world.createObject("holder");
    TheLeader& player = t.leader(holder, false);
    SceneObject& rivals = t.world.createObject("rivals");
    TheLeader& rival = t.leader(rivals, true);
    rival.skinID = 1;
    rival.isGaurd = true;
    t.frames(3);
    characters::CharacterRenderer& skin = *player.skinnedMeshRenderer;
    EXPECT_EQ(skin.skin, 1);
    skin.setSkin(4);
    t.frame();
    EXPECT_EQ(skin.skin, 1);
    t.store->setInt("LEADER", 3);
    t.frame();
    EXPECT_EQ(skin.skin, 3);
    const characters::CharacterRenderer& rivalSkin = *rival.skinnedMeshRenderer;
    EXPECT_NE(rivalSkin.skin, 3);
    EXPECT_EQ(rivalSkin.skin, rival.skinID);
    EXPECT_TRUE(rivalSkin.soldierCap);
    EXPECT_FALSE(skin.soldierCap);
}

TEST(Leader, DiesOnceWhateverKillsItAndCountsForItsLastSecond) {
    Crowds t;
    SceneObject& holder = t.world.createObject("holder");
    TheLeader& a = t.leader(holder, false);
    Ref<SceneObject> obj = &a.object();
    a.killedByOpponent();
    a.killedByOpponent();
    a.killSelfNow();
    EXPECT_EQ(holder.childCount(), 0);   // left its holder at once
    EXPECT_EQ(t.haptics->calls().size(), 1u);
    EXPECT_EQ(a.myAnimator->currentStateName(), "Death");
    t.runFor(0.9f);
    EXPECT_TRUE(obj);
    t.runFor(0.2f);
    EXPECT_FALSE(obj);
}

// A chasing leader starts a 0.2 s turn toward its rival every frame, each from where the ones
// still running have turned it: a quarter turn is mostly done within four frames.
TEST(Leader, ChasingTurnsOverlapAndSwingRoundQuickly) {
    Crowds t;
    SceneObject& group = t.world.createObject("group");
    TheLeader& chaser = t.leader(group, false);
    SceneObject& rival = t.world.createObject("rival");
    rival.setPosition({10, 0, 0});   // a quarter turn to the right of the chaser's forward (+z)
    t.frame();
    chaser.chaseSpeed = 0;   // turning on the spot keeps the bearing exact
    chaser.opponentToAttack = &rival;
    chaser.canChase = true;
    t.frames(4);
    const Vec3 facing = chaser.object().forward();
    const float turned = glm::degrees(std::atan2(facing.x, facing.z));
    EXPECT_GT(turned, 55.0f);   // one turn at a time would have reached about 45
    EXPECT_LT(turned, 90.0f);
}

// A leader's turns land where overlapping 0.2 s lookAt tweens started every frame would (the way a
// general engine would run the chase), also after the chase stops and the last turn runs out; and
// a leader standing on its slot writes nothing until the slot moves, then follows it.
TEST(Leader, TurnsAsOverlappingLookAtsAndStandsStillOnItsSlot) {
    Crowds t;
    SceneObject& group = t.world.createObject("group");
    group.setRotation(glm::angleAxis(glm::radians(20.0f), kUp));
    TheLeader& chaser = t.leader(group, false);
    SceneObject& slot = t.world.createObject("slot", &group);
    slot.setLocalPosition({3, 0, 1});
    SceneObject& looker = t.world.createObject("looker", &group);
    t.frame();
    chaser.chaseSpeed = 6;   // there in about 32 frames
    chaser.opponentToAttack = &slot;
    chaser.canChase = true;
    Tweens turns;   // the looker's, advanced here as the engine advances its own
    for (int f = 0; f < 60; ++f) {
        if (f == 40) chaser.canChase = false;
        t.frame();
        if (f < 40) {   // the looker moves as the chaser did, and starts its turn as the chase did
            looker.setPosition(chaser.object().position());
            const Vec3 at = slot.position();
            tween::lookAt(looker, {at.x, looker.position().y, at.z}, TheLeader::kTurnSeconds);
        }
        turns.advance(t.dt);
        EXPECT_NEAR(std::abs(glm::dot(chaser.object().rotation(), looker.rotation())), 1, 1e-5f) << f;
    }
    // Standing: no write, however many frames.
    EXPECT_TRUE(sameBits(chaser.object().localPosition(), slot.localPosition()));
    chaser.canChase = true;
    t.frames(2);
    const std::uint64_t version = chaser.object().transformVersion();
    t.frames(30);
    EXPECT_EQ(chaser.object().transformVersion(), version);
    slot.setLocalPosition({3, 0, 1.01f});
    t.frames(2);
    EXPECT_TRUE(sameBits(chaser.object().localPosition(), slot.localPosition()));
}
