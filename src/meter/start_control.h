// src/meter/start_control.h - the meter level's start screen: a full-screen button that clicks as
// the finger lands, starting the run (bound to PlayerState.onStartingPlaying in the scene) and
// calling startTheRun here, which takes this control away. The run goes on by itself, so the shell's
// hold-to-run hint of the crowd levels never shows here: the control's own hint is the only text.
#pragma once
#include "platform/scene/fields.h"
#include "platform/scene/scene_object.h"

namespace meter {

class StartControl : public platform::Behaviour {
public:
    template <class V> static void operations(V& v) { v("startTheRun", &StartControl::startTheRun); }
    void start() override;
    void startTheRun();
};

}   // namespace meter
