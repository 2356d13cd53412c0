// src/meter/wall_bump.cpp
#include "meter/wall_bump.h"

#include <cmath>

#include "movement/traverse_spline.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "platform/tween/tween.h"
#include "shell/audio_manager.h"

namespace meter {

using namespace platform;

void WallBump::start() { traverse_ = object().getComponent<movement::TraverseSpline>(); }

void WallBump::update() {
    const bool held = traverse_ && traverse_->isHeldByWall();
    sinceBump_ += Time::deltaTime;
    // The first frame at the wall bumps at once; a runner that stays there bumps again and again.
    if (held && (!wasHeld_ || sinceBump_ >= interval)) {
        shell::AudioManager::playEffect(wasHeld_ ? heldSound : touchSound);
        sinceBump_ = 0;
        ++bumps;
        // Only a look at rest: a shake ends on the scale it started from, and a look still popping
        // in after a change of band would keep that half-grown size.
        for (auto& look : looks)
            if (look && look->activeInHierarchy() && look->localScale() == Vec3(1))
                tween::shakeScale(*look, interval * 0.6f, strength, 6);
        if (dust) {
            dust->object().setActive(true);
            dust->play();
        }
    }
    showSteerHint(held);
    wasHeld_ = held;
}

int WallBump::freeSide() const {
    Rigidbody* body = traverse_ ? traverse_->playerCharacter.get() : nullptr;
    if (!body) return 1;
    const Vec3 right = traverse_->transform().right();
    const Vec3 here = body->position();
    // The wall's middle to the right sends the runner left, and the other way round; a wall dead
    // ahead sends it toward the wider part of the road, away from the runner's own offset.
    if (auto hit = body->sweepTest(traverse_->transform().forward(), 5); hit && hit->collider) {
        const float wallSide = glm::dot(hit->collider->object().position() - here, right);
        if (std::abs(wallSide) > 0.2f) return wallSide > 0 ? -1 : 1;
    }
    return glm::dot(here - traverse_->transform().position(), right) > 0 ? -1 : 1;
}

void WallBump::showSteerHint(bool held) {
    if (!steerHint) return;
    sinceHeld_ = held ? 0 : sinceHeld_ + Time::deltaTime;
    const bool show = sinceHeld_ < hintLinger;
    if (held && !wasHeld_) steerSide_ = freeSide();   // decided as the runner meets the wall
    if (!show) steerSide_ = 0;
    if (steerSide_ != 0) steerHint->setText(steerSide_ < 0 ? kSteerLeft : kSteerRight);
    if (steerHint->object().activeSelf() != show) steerHint->object().setActive(show);
}

}   // namespace meter
