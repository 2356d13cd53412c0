// src/crowd/group_count_labels.h - the size of every group shown above it: the player's group and
// each rival group, so a fight can be read before it starts. It only reads the holders.
#pragma once
#include <vector>

#include "platform/render/components.h"
#include "platform/scene/fields.h"

namespace crowd {

class GroupCountLabels : public platform::Behaviour {
public:
    float height = 1.1f;   // world height of the number
    float lift = 2.7f;   // above the group's feet
    platform::Color playerColor{1, 1, 1, 1};
    platform::Color rivalColor{1.0f, 0.45f, 0.42f, 1};
    template <class V> void fields(V& v) {
        v("height", height);
        v("lift", lift);
        v("playerColor", playerColor);
        v("rivalColor", rivalColor);
    }
    void start() override;
    void update() override;

    // Leaders of `holder` still standing: a falling leader has already left its holder, and one
    // marked killed no longer counts.
    static int standingLeaders(const platform::SceneObject& holder, platform::Vec3* centre = nullptr);

private:
    struct Label {
        platform::Ref<platform::SceneObject> holder;
        platform::Ref<platform::render::WorldText> text;
        int shown = -1;
    };
    std::vector<Label> labels_;
};

}   // namespace crowd
