// src/meter/wall_bump.cpp
#include "meter/wall_bump.h"

#include "movement/traverse_spline.h"
#include "platform/core/time.h"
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
    wasHeld_ = held;
}

}   // namespace meter
