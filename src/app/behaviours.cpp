// src/app/behaviours.cpp
#include "app/behaviours.h"

#include "characters/behaviours.h"
#include "crowd/behaviours.h"
#include "endings/behaviours.h"
#include "meter/behaviours.h"
#include "movement/behaviours.h"
#include "platform/engine.h"
#include "road/behaviours.h"
#include "shell/behaviours.h"

namespace app {

// A static flag, set before the first registration rather than after the last, makes repeat calls
// return at once, even one made from inside a folder's registration. It is a plain bool, so calls
// belong on one thread.
void registerGameBehaviours() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    platform::registerEngineComponents();
    road::registerBehaviours();
    characters::registerBehaviours();
    shell::registerBehaviours();
    movement::registerBehaviours();
    crowd::registerBehaviours();
    meter::registerBehaviours();
    endings::registerBehaviours();
}

}   // namespace app
