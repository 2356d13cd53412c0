// src/crowd/group_count_labels.h - the size of every group shown above it: the player's group and
// each rival group, so a fight can be read before it starts and while it lasts. It only reads the
// groups: a leader sent to fight still counts for its group until it actually falls, each number
// stays over the part of its group that stands (not over the fighters running at the other side),
// and a rival's number near the player's is lifted clear of it.
#pragma once
#include <vector>

#include "platform/render/components.h"
#include "platform/scene/fields.h"

namespace crowd {

class TheLeader;

class GroupCountLabels : public platform::Behaviour {
public:
    float height = 1.1f;   // world height of the number
    float lift = 2.7f;   // above the group's feet
    float clearance = 3;   // a rival's number nearer the player's than this (along the ground) goes up
    platform::Color playerColor{1, 1, 1, 1};
    platform::Color rivalColor{1.0f, 0.45f, 0.42f, 1};
    template <class V> void fields(V& v) {
        v("height", height);
        v("lift", lift);
        v("clearance", clearance);
        v("playerColor", playerColor);
        v("rivalColor", rivalColor);
    }
    void start() override;
    void update() override;

    // Leaders of `holder` still standing: a falling leader has already left its holder, and one
    // marked killed no longer counts. `centre`: the middle of those not running to a fight (of
    // all of them when every one runs; the holder's own place when none is left).
    static int standingLeaders(const platform::SceneObject& holder, platform::Vec3* centre = nullptr);

    // What a label shows now (tests): its number ("" when hidden) and where it stands.
    struct Shown {
        std::string text;
        platform::Vec3 position;
    };
    Shown shown(int index) const;   // 0: the player's group; then the rival groups

private:
    struct Label {
        platform::Ref<platform::SceneObject> holder;
        platform::Ref<platform::render::WorldText> text;
        int shown = -1;
        bool isPlayer = false;
    };
    void collectPlayerFighters();
    std::vector<Label> labels_;
    // The player's leaders sent to a fight: they left the holder but count for it until they fall.
    std::vector<platform::Ref<TheLeader>> playerFighters_;
    int spentRanges_ = 0;
};

}   // namespace crowd
