// src/shell/level_look.cpp
#include "shell/level_look.h"

#include "platform/core/log.h"
#include "platform/scene/world.h"
#include "platform/ui/widgets.h"
#include "shell/scenery.h"

namespace shell {

using namespace platform;

// Applies a scenery file to the level once, on awake: first the palette on the scene's
// environment, then tints and fade-ins on objects found by path, and last the props, handed to a
// PropField on this object. A file that fails to load ends the work before anything is changed,
// while a name that matches nothing only logs a warning.
void LevelLook::awake() {
    auto file = loadScenery(scenery);
    if (!file) {
        // The level still plays, in the scene's own colours.
        log::error(file.error());
        return;
    }
    World& world = World::current();
    auto* env = world.findFirst<render::SceneEnvironment>();
    // A scene without an environment gets one here, so the palette has something to act on.
    if (!env) env = &world.addComponent<render::SceneEnvironment>(object());
    applyPalette(file.value(), env->env);

    for (const auto& [name, colours] : file.value().tints) {
        SceneObject* target = world.findByPath(name);
        if (auto* mesh = target ? target->getComponent<render::MeshRenderer>() : nullptr) {
            // Colour i goes to material slot i; a slider or image below takes just the first
            // colour.
            for (std::size_t i = 0; i < colours.size(); ++i) mesh->material(static_cast<int>(i)).color = colours[i];
        } else if (auto* slider = target ? target->getComponent<ui::Slider>() : nullptr) {
            slider->trackColor = colours.front();
        } else if (auto* image = target ? target->getComponent<ui::Image>() : nullptr) {
            image->color = colours.front();
        } else {
            log::warning("scenery " + scenery + ": tint: no object \"" + name + "\" with a mesh, slider or image");
        }
    }
    for (const std::string& name : file.value().fadeIns) {
        SceneObject* target = world.findByPath(name);
        if (auto* image = target ? target->getComponent<ui::Image>() : nullptr)
            image->fillFades = true;
        else
            log::warning("scenery " + scenery + ": fadeIns: no object \"" + name + "\" with an image");
    }

    // The file's path is copied, not moved, and this must happen before the file itself is moved
    // into the prop field.
    std::vector<Vec3> centre;
    if (road)
        for (const road::SplinePoint& p : road->splinePoints) centre.push_back(p.position);
    else
        centre = file.value().path;
    world.addComponent<PropField>(object()).layOutWhenDrawn(std::move(file.value()), std::move(centre), clearance);
}

}   // namespace shell
