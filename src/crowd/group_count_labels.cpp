// src/crowd/group_count_labels.cpp
#include "crowd/group_count_labels.h"

#include <algorithm>
#include <string>

#include "crowd/opponent_range.h"
#include "crowd/the_leader.h"
#include "movement/player_movement.h"
#include "platform/scene/world.h"

namespace crowd {

using namespace platform;

// Keeps a floating number above the player's group and the rival groups. start makes a label per
// group, and update then counts the leaders under its holder, adds player leaders that left it to
// fight, and places the number. standingLeaders gives both count and place: for five leaders with
// two chasing, it returns 5 and the middle of the other three. The list of fighters and the sum of
// started ranges carry over between frames.
int GroupCountLabels::standingLeaders(const SceneObject& holder, Vec3* centre) {
    int count = 0, still = 0;
    Vec3 all{0, 0, 0}, stillSum{0, 0, 0};
    for (const SceneObject* child : holder.children()) {
        const TheLeader* leader = child->getComponent<TheLeader>();
        if (!leader || leader->hasKilled || !child->activeInHierarchy()) continue;
        ++count;
        all += child->position();
        if (leader->canChase) continue;   // running at the other side: followed only when all run
        ++still;
        stillSum += child->position();
    }
    if (centre) *centre = still > 0 ? stillSum / float(still) : count > 0 ? all / float(count) : holder.position();
    return count;
}

void GroupCountLabels::start() {
    World& world = World::current();
    auto add = [&](SceneObject& holder, Color color, const char* name, bool isPlayer) {
        SceneObject& label = world.createObject(name, &object());
        auto& text = world.addComponent<render::WorldText>(label);
        text.height = height;
        text.color = color;
        text.outline = 0.16f;
        text.billboard = true;
        // The -1 can match no count, so the first visible update writes the text.
        labels_.push_back({&holder, &text, -1, isPlayer});
    };
    // The player's label goes in first because update needs its position before it places the
    // rivals.
    if (movement::PlayerMovement::instance && movement::PlayerMovement::instance->allCharacters)
        add(*movement::PlayerMovement::instance->allCharacters, playerColor, "PlayerCount", true);
    std::vector<OpponentRange*> ranges;
    world.findAll(ranges);
    for (OpponentRange* range : ranges)
        if (range->allCharacters) add(*range->allCharacters, rivalColor, "RivalCount", false);
    update();
}

// A fight starts when the group enters a rival's range: the player's leaders paired there leave
// the holder to run at their opponents. They are looked for once per range that starts.
void GroupCountLabels::collectPlayerFighters() {
    std::vector<OpponentRange*> ranges;
    World::current().findAll(ranges);
    int spent = 0;
    for (const OpponentRange* range : ranges) spent += range->checkIfStartedChasing();
    // PlayerFightSystem marks a range and pairs its leaders within one call, so once the sum
    // changes the new fighters already have canChase set. An unchanged sum skips the search
    // through the leaders.
    if (spent == spentRanges_) return;
    spentRanges_ = spent;
    std::vector<TheLeader*> leaders;
    World::current().findAll(leaders);
    for (TheLeader* leader : leaders) {
        // A leader listed twice would be counted twice, and earlier fighters may still be chasing
        // when a later range starts.
        const bool known = std::any_of(playerFighters_.begin(), playerFighters_.end(),
                                       [&](const Ref<TheLeader>& f) { return f.get() == leader; });
        if (!leader->isOpponent && leader->canChase && !leader->hasKilled && !known)
            playerFighters_.emplace_back(leader);
    }
}

void GroupCountLabels::update() {
    collectPlayerFighters();
    // Runs before the counting: a killed leader's object lives on for a second, but its group's
    // number drops at once.
    std::erase_if(playerFighters_, [](const Ref<TheLeader>& f) { return !f || f->hasKilled; });
    Vec3 playerAt{0, 0, 0};
    bool playerShown = false;
    for (Label& label : labels_) {
        if (!label.text) continue;
        Vec3 centre;
        int count = label.holder ? standingLeaders(*label.holder, &centre) : 0;
        if (label.isPlayer) {
            // Fighters still up count until they fall; a group whose every leader fights has its
            // number over the fighters.
            const int inGroup = count;
            Vec3 fighters{0, 0, 0};
            // A fighter still under the holder was already counted by standingLeaders, so it is
            // not added again.
            for (const Ref<TheLeader>& f : playerFighters_)
                if (f->object().parent() != label.holder.get()) {
                    ++count;
                    fighters += f->object().position();
                }
            // With no one left in the group, count equals the number of fighters summed: three
            // fighters give their sum divided by 3.
            if (inGroup == 0 && count > 0) centre = fighters / float(count);
        }
        // A spent group shows nothing rather than a zero.
        label.text->object().setActive(count > 0);
        if (count == 0) continue;
        Vec3 at = centre + Vec3{0, lift, 0};
        if (label.isPlayer) {
            playerAt = at;
            playerShown = true;
        } else if (playerShown) {
            const Vec2 apart{at.x - playerAt.x, at.z - playerAt.z};
            // With the default sizes, a player's number at height 2.7 pushes a near rival's up to
            // at least 2.7 + 1.1 * 1.4 = 4.24. The max leaves a number that is already higher
            // where it is.
            if (glm::length(apart) < clearance) at.y = std::max(at.y, playerAt.y + height * 1.4f);
        }
        label.text->object().setPosition(at);
        if (count != label.shown) {
            label.text->setText(std::to_string(count));
            label.shown = count;
        }
    }
}

GroupCountLabels::Shown GroupCountLabels::shown(int index) const {
    if (index < 0 || index >= int(labels_.size()) || !labels_[index].text) return {};
    const render::WorldText& text = *labels_[index].text;
    if (!text.object().activeSelf()) return {"", text.object().position()};
    return {text.text, text.object().position()};
}

}   // namespace crowd
