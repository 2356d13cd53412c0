// src/crowd/group_count_labels.cpp
#include "crowd/group_count_labels.h"

#include <string>

#include "crowd/opponent_range.h"
#include "crowd/the_leader.h"
#include "movement/player_movement.h"
#include "platform/scene/world.h"

namespace crowd {

using namespace platform;

int GroupCountLabels::standingLeaders(const SceneObject& holder, Vec3* centre) {
    int count = 0;
    Vec3 sum{0, 0, 0};
    for (const SceneObject* child : holder.children()) {
        const TheLeader* leader = child->getComponent<TheLeader>();
        // Children without TheLeader, killed leaders and inactive ones add neither to the count
        // nor to the centre. With five children, one killed and one inactive, the result is 3 and
        // the centre is the mean of those three.
        if (!leader || leader->hasKilled || !child->activeInHierarchy()) continue;
        ++count;
        sum += child->position();
    }
    // With nobody standing the holder's own position is used, which avoids a division by zero.
    if (centre) *centre = count > 0 ? sum / float(count) : holder.position();
    return count;
}

void GroupCountLabels::start() {
    World& world = World::current();
    auto add = [&](SceneObject& holder, Color color, const char* name) {
        SceneObject& label = world.createObject(name, &object());
        auto& text = world.addComponent<render::WorldText>(label);
        text.height = height;
        text.color = color;
        text.outline = 0.16f;
        text.billboard = true;
        // The holder is kept beside its text so that update() can recount the group later; `shown`
        // starts at -1, a value no count can equal.
        labels_.push_back({&holder, &text});
    };
    if (movement::PlayerMovement::instance && movement::PlayerMovement::instance->allCharacters)
        add(*movement::PlayerMovement::instance->allCharacters, playerColor, "PlayerCount");
    std::vector<OpponentRange*> ranges;
    world.findAll(ranges);
    for (OpponentRange* range : ranges)
        if (range->allCharacters) add(*range->allCharacters, rivalColor, "RivalCount");
    // Gives the new labels their text, place and visibility at once instead of leaving them blank
    // until the next update.
    update();
}

void GroupCountLabels::update() {
    for (Label& label : labels_) {
        if (!label.text) continue;
        Vec3 centre;
        // A holder that is gone counts as 0, so its label is hidden just like that of an emptied
        // group.
        const int count = label.holder ? standingLeaders(*label.holder, &centre) : 0;
        // A spent group shows nothing rather than a zero.
        label.text->object().setActive(count > 0);
        if (count == 0) continue;
        label.text->object().setPosition(centre + Vec3{0, lift, 0});
        // The text is rebuilt when the number changes, while the position follows the group on
        // every update.
        if (count != label.shown) {
            label.text->setText(std::to_string(count));
            label.shown = count;
        }
    }
}

}   // namespace crowd
