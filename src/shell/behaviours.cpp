// src/shell/behaviours.cpp
#include "shell/behaviours.h"

#include "platform/engine.h"
#include "platform/scene/registry.h"
#include "shell/audio_manager.h"
#include "shell/core_loop_ui.h"
#include "shell/diamond_reward_system.h"
#include "shell/diamond_wallet_label.h"
#include "shell/first_time_hint.h"
#include "shell/haptic_manager.h"
#include "shell/level_loader.h"
#include "shell/level_look.h"
#include "shell/leveling_system.h"
#include "shell/scenery.h"
#include "shell/shop.h"

namespace shell {

// Ties each type name used in scene files to the C++ class that implements it. The string is the
// stored side of the pair: a class can be renamed while its string stays, but changing a string
// breaks the match with scenes that still use the old one. A new behaviour of this folder needs
// its own entry here.
void registerBehaviours() {
    using platform::Registry;
    // The fields of the audio behaviours refer to platform types, not to one another, so their
    // relative order is free.
    Registry::registerType<AudioManager>("AudioManager");
    Registry::registerType<PropField>("PropField");
    Registry::registerType<PlayAudioClip>("PlayAudioClip");
    Registry::registerType<AudioEventPlay>("AudioEventPlay");
    Registry::registerType<MusicCue>("MusicCue");
    Registry::registerType<CoreLoopUi>("CoreLoopUi");
    Registry::registerType<StartTheGame>("StartTheGame");
    Registry::registerType<PlayFromAnyScene>("PlayFromAnyScene");
    Registry::registerType<DiamondRewardSystem>("DiamondRewardSystem");
    Registry::registerType<DiamondWalletLabel>("DiamondWalletLabel");
    Registry::registerType<FirstTimeHint>("FirstTimeHint");
    Registry::registerType<HapticManager>("HapticManager");
    Registry::registerType<LevelLoader>("LevelLoader");
    Registry::registerType<LevelLook>("LevelLook");
    Registry::registerType<LevelingSystem>("LevelingSystem");
    Registry::registerType<ShopPanel>("ShopPanel");
    Registry::registerType<ShopItemCard>("ShopItemCard");
}

}   // namespace shell
