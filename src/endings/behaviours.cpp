// src/endings/behaviours.cpp
#include "endings/behaviours.h"

#include "endings/coin_moving_ui.h"
#include "endings/collectible.h"
#include "endings/danger_effect.h"
#include "endings/ending_diamond.h"
#include "endings/greens_counter.h"
#include "endings/level_progress_manager.h"
#include "endings/moves_ui_manager.h"
#include "endings/the_ending.h"
#include "endings/the_ending_stair.h"
#include "endings/white_house.h"
#include "endings/win_lose_condition.h"
#include "platform/engine.h"
#include "platform/scene/registry.h"

namespace endings {

// Binds the behaviour classes of the endings to text names in the platform's Registry, each name
// spelled like its class. The type is a template argument while the name is a separate string, so
// the compiler does not notice when a rename leaves the two apart. A further behaviour needs its
// header included above as well as its own line here.
void registerBehaviours() {
    using platform::Registry;
    Registry::registerType<CoinMovingUi>("CoinMovingUi");
    Registry::registerType<Collectible>("Collectible");
    Registry::registerType<DangerEffect>("DangerEffect");
    Registry::registerType<EndingDiamond>("EndingDiamond");
    Registry::registerType<GreensCounter>("GreensCounter");
    Registry::registerType<LevelProgressManager>("LevelProgressManager");
    Registry::registerType<MovesUiManager>("MovesUiManager");
    // Declared beside MovesUiManager in moves_ui_manager.h, so no include carries its name.
    Registry::registerType<MovesCountLabel>("MovesCountLabel");
    Registry::registerType<TheEnding>("TheEnding");
    Registry::registerType<TheEndingStair>("TheEndingStair");
    Registry::registerType<EndOfStair>("EndOfStair");
    Registry::registerType<WhiteHouse>("WhiteHouse");
    Registry::registerType<WhiteHouseDoor>("WhiteHouseDoor");
    Registry::registerType<WinLoseCondition>("WinLoseCondition");
}

}   // namespace endings
