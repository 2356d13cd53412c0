// src/platform/tween/tween.h - timed changes of an object's position, scale or orientation.
//
// Tweens run in the engine's frame after the delayed sequences (Tweens::advance). Each tween holds
// its target by a generation-checked handle: a target that has been removed drops the tween
// silently, without its completion action. One easing for all: ease-out quad.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/scene/scene_object.h"

namespace platform {

// The default easing: fast start, gentle arrival. t and the result in 0..1.
float easeOutQuad(float t);

namespace tween {

// A small handle to a running tween. Stale handles (the tween finished or was dropped) do nothing.
class Handle {
public:
    Handle() = default;
    explicit Handle(std::uint64_t id) : id_(id) {}
    // The action runs once, in the advance in which the tween reaches its end. Not run when the
    // tween is dropped (target removed) or killed.
    Handle& onComplete(std::function<void()> action);
    Handle& setDelay(float seconds);
    bool isActive() const;   // still running or paused
    void kill();   // stops it where it is, without the completion action
    std::uint64_t id() const { return id_; }

private:
    std::uint64_t id_ = 0;
};

// Moves the object's world position to `worldTarget` (no snapping).
Handle move(SceneObject& target, Vec3 worldTarget, float duration);
// Scales the object's local scale uniformly to `uniform`.
Handle scale(SceneObject& target, float uniform, float duration);
Handle scale(SceneObject& target, Vec3 to, float duration);
// Turns the object to face `point` (no axis locked, world up as the up direction).
Handle lookAt(SceneObject& target, Vec3 point, float duration);
// Turns the object's world rotation to `to`.
Handle rotate(SceneObject& target, Quat to, float duration);
// Shakes the local scale around its value at the start: `vibrato` random offsets over the
// duration, each of up to `strength` on every axis, successive directions turned by up to
// `randomness` degrees, shrinking to nothing toward the end when `fadeOut`. Ends on the start scale.
Handle shakeScale(SceneObject& target, float duration, float strength, int vibrato = 10, float randomness = 90,
                  bool fadeOut = true);
// Pauses every tween running on the object, where it stands. Returns how many were paused.
int pauseAll(SceneObject& target);
// Resumes every paused tween of the object.
int playAll(SceneObject& target);
// Stops every tween of the object without completion actions.
int killAll(SceneObject& target);

// Tweens set up in a scene (SceneTween components on the object), by id.
// Plays the tween with that id from where it stands (a paused or not yet started one starts).
bool playById(SceneObject& target, std::string_view id);
// Puts the object back to the tween's start value and plays it again from the beginning.
bool restartById(SceneObject& target, std::string_view id);

}   // namespace tween

// The running tweens. The engine owns one and advances it once a frame; the innermost live
// instance is current. Code that tweens with no instance made gets a process-wide one that only
// advances when someone calls advance on it.
class Tweens {
public:
    Tweens();
    ~Tweens();
    Tweens(const Tweens&) = delete;
    Tweens& operator=(const Tweens&) = delete;

    static Tweens& current();

    // Advances every running tween by dt seconds, in creation order; completion actions run once,
    // after the tween has set its final value. Tweens started inside an action wait for the next
    // advance.
    void advance(float dt);
    std::size_t activeCount() const;
    void clear();

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
    Tweens* previous_ = nullptr;
};

// A tween configured in a scene file. Autoplay ones start before their object's first frame; the
// others wait for tween::playById. The start value is the object's value when the tween first
// plays; restartById returns to it.
class SceneTween : public Component {
public:
    enum class Kind : int { move = 0, scale = 1, rotate = 2 };
    friend constexpr std::array<std::string_view, 3> enumNames(Kind) { return {"move", "scale", "rotate"}; }

    std::string tweenId;   // the scene file's "id"; the component's own id() is its handle id
    Kind kind = Kind::move;
    // move: a local position (or an offset from the start when `relative`); scale: a local
    // scale; rotate: local Euler angles in degrees (or added to the start when `relative`).
    Vec3 to{0};
    float duration = 1;
    float delay = 0;
    bool autoplay = true;
    bool relative = false;

    template <class V> void fields(V& v) {
        v("id", tweenId);
        v("kind", kind);
        v("to", to);
        v("duration", duration);
        v("delay", delay);
        v("autoplay", autoplay);
        v("relative", relative);
    }

    void start() override;
    bool play();   // plays from where it stands; false if it already finished
    void restart();   // back to the start value, then plays

private:
    void launch(bool fromStart);
    tween::Handle handle_;
    bool captured_ = false, finished_ = false;
    Vec3 startPosition_{0}, startScale_{1};
    Quat startRotation_ = identityQuat();
};

}   // namespace platform
