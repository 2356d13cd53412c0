// src/platform/engine_components.cpp - the engine's own component types, registered by one list.
#include "platform/anim/animator.h"
#include "platform/camera/follow_camera.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/components.h"
#include "platform/scene/registry.h"
#include "platform/services/sound_source.h"
#include "platform/tween/tween.h"
#include "platform/ui/widgets.h"

namespace platform {

// Fills the registry with the engine's built-in components, pairing each C++ type with a text name
// that carries no namespace, so render::Camera is entered as plain "Camera". It is one ordered
// list behind a run-once flag: the order of the calls matters, and a new engine type needs its own
// line here.
void registerEngineComponents() {
    // The flag belongs to the process, not to an Engine, so a second engine made later finds the
    // types already registered.
    static bool registered = false;
    if (registered) return;
    // Set before the list runs, so a call made while it is still running returns at once as well.
    registered = true;
    // A type that a field of another refers to comes first, so the schema can name it.
    Registry::registerType<Rigidbody>("Rigidbody");
    // The base class Collider has no entry: its constructor is protected, so only the concrete
    // shapes can be created.
    Registry::registerType<BoxCollider>("BoxCollider");
    Registry::registerType<SphereCollider>("SphereCollider");
    Registry::registerType<CapsuleCollider>("CapsuleCollider");
    Registry::registerType<render::MeshRenderer>("MeshRenderer");
    Registry::registerType<render::SpriteRenderer>("SpriteRenderer");
    Registry::registerType<render::ParticleEffectPlayer>("ParticleEffectPlayer");
    Registry::registerType<render::WorldText>("WorldText");
    Registry::registerType<render::Camera>("Camera");
    Registry::registerType<render::SceneEnvironment>("SceneEnvironment");
    Registry::registerType<Animator>("Animator");
    Registry::registerType<IkReach>("IkReach");
    Registry::registerType<camera::CameraConfiner>("CameraConfiner");
    Registry::registerType<camera::FollowCamera>("FollowCamera");
    Registry::registerType<SceneTween>("SceneTween");
    Registry::registerType<ui::Canvas>("Canvas");
    Registry::registerType<ui::Widget>("Widget");
    Registry::registerType<ui::Text>("Text");
    Registry::registerType<ui::Image>("Image");
    Registry::registerType<ui::Slider>("Slider");
    Registry::registerType<ui::Button>("Button");
    Registry::registerType<SoundSource>("SoundSource");
}

}   // namespace platform
