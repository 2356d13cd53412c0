// src/movement/behaviours.cpp
#include "movement/behaviours.h"

#include "movement/calculate_crowd_position.h"
#include "movement/camera_manager.h"
#include "movement/camera_target.h"
#include "movement/fake_gravity.h"
#include "movement/input_tracker.h"
#include "movement/match_width.h"
#include "movement/player_movement.h"
#include "movement/side_mover.h"
#include "movement/swerve_input_system.h"
#include "movement/traverse_spline.h"
#include "platform/engine.h"
#include "platform/scene/registry.h"

namespace movement {

// Ties each behaviour class to the name the registry knows it by. The names are plain strings:
// renaming a class leaves its string as it was, and changing a string changes the registered name
// even though the code still compiles. The behaviours' own headers register nothing, so a new
// behaviour in this namespace needs its include and its line here.
void registerBehaviours() {
    using platform::Registry;
    Registry::registerType<CalculateCrowdPosition>("CalculateCrowdPosition");
    Registry::registerType<CameraManager>("CameraManager");
    Registry::registerType<CameraTarget>("CameraTarget");
    Registry::registerType<FakeGravity>("FakeGravity");
    Registry::registerType<InputTracker>("InputTracker");
    Registry::registerType<MatchWidth>("MatchWidth");
    Registry::registerType<PlayerMovement>("PlayerMovement");
    Registry::registerType<SwerveInputSystem>("SwerveInputSystem");
    Registry::registerType<SideMover>("SideMover");
    Registry::registerType<TraverseSpline>("TraverseSpline");
}

}   // namespace movement
