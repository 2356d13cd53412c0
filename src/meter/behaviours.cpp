// src/meter/behaviours.cpp
#include "meter/behaviours.h"

#include "meter/acadmic_grades.h"
#include "meter/collectable_item.h"
#include "meter/gameplay_ui_feedback.h"
#include "meter/player_state.h"
#include "meter/runner_trigger_event.h"
#include "meter/start_control.h"
#include "meter/wall_bump.h"
#include "platform/engine.h"
#include "platform/scene/registry.h"

namespace meter {

// The strings are tied to the types only here: renaming a class leaves its registered name as it
// was, and a mistyped name still compiles.
void registerBehaviours() {
    using platform::Registry;
    Registry::registerType<AcadmicGrades>("AcadmicGrades");
    Registry::registerType<CollectableItem>("CollectableItem");
    // WaterTile is declared in collectable_item.h beside CollectableItem, so it has no include of
    // its own.
    Registry::registerType<WaterTile>("WaterTile");
    Registry::registerType<GameplayUiFeedback>("GameplayUiFeedback");
    Registry::registerType<PlayerState>("PlayerState");
    Registry::registerType<RunnerTriggerEvent>("RunnerTriggerEvent");
    Registry::registerType<StartControl>("StartControl");
    Registry::registerType<WallBump>("WallBump");
}

}   // namespace meter
