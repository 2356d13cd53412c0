// src/endings/white_house.h - the end of a crowd level: the entrance stops the group and sends one
// leader to the door; the door breaks, the camera glides in, the leader sits down in the office and
// the level is won.
#pragma once
#include "platform/physics/physics.h"
#include "platform/scene/fields.h"
#include "platform/scene/world.h"
#include "platform/services/sound_source.h"

namespace endings {

class WhiteHouse : public platform::Behaviour {
public:
    static inline platform::ClassSlot<WhiteHouse> instance;

    platform::Ref<platform::Transform> doorPosition;   // the point in the doorway the leader walks to
    float doorEnterspeed = 1.5f;   // seconds of the walk to the door
    float doorLookSpeed = 0.3f;   // seconds of the turn toward the door
    platform::SoundClipRef entranceSound{"entrance"};   // a leader reaching the entrance
    template <class V> void fields(V& v) {
        v("doorPosition", doorPosition);
        v("doorEnterspeed", doorEnterspeed);
        v("doorLookSpeed", doorLookSpeed);
        v("entranceSound", entranceSound);
    }

    // Seats the leader that went in on the chair, as a child of `chairParent`.
    void goToOffice(platform::Transform& chairPos, platform::Transform& chairParent);

    bool playerReachedTheEntrance = false;
    platform::Ref<platform::Transform> lastLeader;

    void awake() override { instance = this; }
    void onTriggerEnter(platform::Collider& other) override;
};

class WhiteHouseDoor : public platform::Behaviour {
public:
    static inline platform::ClassSlot<WhiteHouseDoor> instance;

    platform::Ref<platform::SceneObject> doorBreakFx;
    platform::Ref<platform::Transform> doorHinge;   // carries the scene tween "Open"
    platform::Ref<platform::Transform> cameraDarkPos;   // where the camera's glide ends
    platform::Ref<platform::Transform> chairPosition;
    platform::Ref<platform::Transform> chairParent;
    platform::Ref<WhiteHouse> whiteHouse;
    platform::Ref<platform::SceneObject> office;   // hidden until the end; brings its own camera
    template <class V> void fields(V& v) {
        v("doorBreakFx", doorBreakFx);
        v("doorHinge", doorHinge);
        v("cameraDarkPos", cameraDarkPos);
        v("chairPosition", chairPosition);
        v("chairParent", chairParent);
        v("whiteHouse", whiteHouse);
        v("office", office);
    }

    // The cut to the office and the win; run when the camera's glide completes.
    void onCameraEnteringDoor();

    bool playerReachedTheEntrance = false;

    void awake() override { instance = this; }
    void start() override { office->setActive(false); }
    void onTriggerEnter(platform::Collider& other) override;
};

}   // namespace endings
