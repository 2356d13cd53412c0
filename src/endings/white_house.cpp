// src/endings/white_house.cpp
#include "endings/white_house.h"

#include <vector>

#include "crowd/the_leader.h"
#include "movement/player_movement.h"
#include "platform/camera/follow_camera.h"
#include "platform/engine.h"
#include "platform/render/components.h"
#include "platform/tween/tween.h"
#include "shell/audio_manager.h"
#include "shell/core_loop_ui.h"
#include "shell/haptic_manager.h"

namespace endings {

using namespace platform;
using crowd::TheLeader;
using movement::PlayerMovement;

namespace {

// The contact's leader if it is a player leader, else null.
TheLeader* playerLeaderOf(Collider& other) {
    TheLeader* leader = other.object().getComponent<TheLeader>();
    return leader && !leader->checkIsOpponent() ? leader : nullptr;
}

// The leader sent to the door is out of its fight: it stops chasing, and the rival sent at it stops
// and stands, so that it cannot catch the leader on the way in and lose a level already being won.
void leaveTheFight(TheLeader& leader) {
    leader.canChase = false;
    std::vector<TheLeader*> all;
    World::current().findAll(all);
    for (TheLeader* rival : all) {
        if (!rival->isOpponent || rival->playerToAttack.get() != &leader.object()) continue;
        rival->canChase = false;
        rival->playerToAttack = nullptr;
        if (!rival->hasKilled) rival->playAnimation("Idle");
    }
}

}   // namespace

void WhiteHouse::onTriggerEnter(Collider& other) {
    TheLeader* touching = playerLeaderOf(other);
    if (!touching || playerReachedTheEntrance) return;
    playerReachedTheEntrance = true;
    PlayerMovement::instance->onReachingFinishLine();
    lastLeader = PlayerMovement::instance->giveMeOneLeader();
    // The holder can be empty when the leader at the entrance is one that left the group for a
    // fight: that leader goes in then, or the level could never be won.
    if (!lastLeader) lastLeader = &touching->object();
    lastLeader->detach();
    TheLeader& goingIn = *lastLeader->getComponent<TheLeader>();
    leaveTheFight(goingIn);
    goingIn.playAnimation("Running");
    const Vec3 door = doorPosition->position();
    tween::move(*lastLeader, door, doorEnterspeed);
    tween::lookAt(*lastLeader, {door.x, lastLeader->position().y, door.z}, doorLookSpeed);
    shell::HapticManager::instance->playTheSoftHaptics();
    shell::AudioManager::playEffect(entranceSound);
}

void WhiteHouse::goToOffice(Transform& chairPos, Transform& chairParent) {
    // The leader that went in may be gone (it died on the way while another one opened the door),
    // or there may be none (the door fired first): the office and the win happen all the same.
    if (!lastLeader) return;
    tween::pauseAll(*lastLeader);
    lastLeader->setPosition(chairPos.position());
    lastLeader->setParent(&chairParent, true, true);
    lastLeader->getComponent<TheLeader>()->sitOnChair();
}

void WhiteHouseDoor::onTriggerEnter(Collider& other) {
    TheLeader* touching = playerLeaderOf(other);
    if (!touching || playerReachedTheEntrance) return;
    playerReachedTheEntrance = true;
    tween::playById(*doorHinge, "Open");
    const Vec3 at = touching->object().position();
    doorBreakFx->setPosition({at.x, doorBreakFx->position().y, at.z});
    doorBreakFx->detach();
    doorBreakFx->setActive(true);
    World::current().destroy(*doorBreakFx, 2);
    // The camera rig stops following the group, is freed from its box and glides into the doorway.
    World& world = World::current();
    camera::CameraConfiner& confiner = *world.findFirst<camera::CameraConfiner>();
    SceneObject& rig = confiner.object();
    if (auto* follow = rig.getComponent<camera::FollowCamera>()) follow->clearFollowTarget();
    world.destroy(confiner);
    Ref<WhiteHouseDoor> self = this;
    tween::move(rig, cameraDarkPos->position(), 1).onComplete([self] {
        if (self) self->onCameraEnteringDoor();
    });
}

void WhiteHouseDoor::onCameraEnteringDoor() {
    World& world = World::current();
    if (auto* follow = world.findFirst<camera::FollowCamera>()) follow->object().setActive(false);
    if (render::Camera* main = render::Camera::main()) main->object().setActive(false);
    office->setActive(true);
    whiteHouse->goToOffice(*chairPosition, *chairParent);
    shell::CoreLoopUi::instance->onWinningGame();
    shell::HapticManager::instance->playTheSoftHaptics();
}

}   // namespace endings
