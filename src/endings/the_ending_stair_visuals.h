// src/endings/the_ending_stair_visuals.h - what the stair shows: the text on a step, the colour of a reached one.
#pragma once
#include <string>
#include <string_view>

#include "platform/scene/scene_object.h"

namespace endings {

// Sets the world text carried by `label`, if it carries one.
void showWorldText(platform::SceneObject& label, const std::string& text);
// Gives the mesh renderer carried by `renderer` the named material (a colour name or "#rrggbb").
void showMaterial(platform::SceneObject& renderer, std::string_view material);

}   // namespace endings
