// src/endings/the_ending_stair_visuals.cpp
#include "endings/the_ending_stair_visuals.h"

#include "platform/render/components.h"

namespace endings {

using namespace platform;

// Looks up the text or mesh component on a given object and changes it, doing nothing when the
// component is absent.
void showWorldText(SceneObject& label, const std::string& text) {
    if (auto* worldText = label.getComponent<render::WorldText>()) worldText->setText(text);
}

void showMaterial(SceneObject& renderer, std::string_view material) {
    auto* mesh = renderer.getComponent<render::MeshRenderer>();
    if (!mesh || material.empty()) return;
    // A name that finds no material leaves the mesh with the one it has.
    if (const render::Material* shared = render::findMaterial(material)) mesh->setMaterial(*shared);
}

}   // namespace endings
