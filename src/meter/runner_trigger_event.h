// src/meter/runner_trigger_event.h - a scene event on the meter road: the first time the runner
// enters this trigger, the bound calls run (a gate that costs a move, a pad that grants moves).
#pragma once
#include "platform/physics/physics.h"
#include "platform/scene/fields.h"
#include "platform/scene/scene_object.h"
#include "platform/services/sound_source.h"

namespace meter {

class RunnerTriggerEvent : public platform::Behaviour {
public:
    platform::Action onRunnerEnter;
    platform::SoundClipRef sound;   // sounds as it fires (a gate passed); may be left empty
    bool hasFired = false;
    template <class V> void fields(V& v) {
        v("onRunnerEnter", onRunnerEnter);
        v("sound", sound);
    }
    void onTriggerEnter(platform::Collider& other) override;
};

}   // namespace meter
