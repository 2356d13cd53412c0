// src/endings/greens_counter.h - the greens label: how many greens were taken, against the goal.
#pragma once
#include <string>

#include "platform/scene/fields.h"
#include "platform/scene/scene_object.h"

namespace endings {

// On an object carrying a text label: "count/goal".
class GreensCounter : public platform::Behaviour {
public:
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void UpdateTracker();

private:
    void show(const std::string& text);
    int greenToken_ = 0;
};

}   // namespace endings
