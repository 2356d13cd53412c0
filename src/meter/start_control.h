// src/meter/start_control.h - the meter level's start screen: a full-screen button whose click
// starts the run (bound to PlayerState.onStartingPlaying in the scene) and calls startTheRun here,
// which takes the shell's start screen and this control away.
#pragma once
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"

namespace meter {

class StartControl : public platform::Behaviour {
public:
    template <class V> static void operations(V& v) { v("startTheRun", &StartControl::startTheRun); }
    void startTheRun();
};

}   // namespace meter
