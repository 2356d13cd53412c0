// src/shell/progress_keys.h - every key of the progress store, and the level names reported.
#pragma once
#include <string>

namespace shell::keys {

inline constexpr const char* kStart = "start";
inline constexpr const char* kCurrentLevel = "CURRENTLEVEL";
inline constexpr const char* kNextLevel = "NEXTLEVEL";
inline constexpr const char* kDiamonds = "DIAMONDS";
inline constexpr const char* kColor = "COLOR";
inline constexpr const char* kSound = "SOUND";
inline constexpr const char* kVibration = "VIBRATION";
inline constexpr const char* kBest = "BEST";
inline constexpr const char* kSceneIndex = "SCENEX";
inline constexpr const char* kLeader = "LEADER";
// Beside these, the shop keeps what is owned and worn (shell/shop.h: "OWNED<id>", "WORNOUTFIT",
// "WORNHAT", "WORNTRAIL") and each hint seen once (shell/first_time_hint.h: "HINT<mechanic>").

}   // namespace shell::keys

namespace shell {

// "Level" and the number, no space, no leading zeros: Level7, Level12.
inline std::string levelName(int number) { return "Level" + std::to_string(number); }

}   // namespace shell
