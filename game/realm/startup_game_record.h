#pragma once
// StartupGameRecord: the game record the start-up screens share with the
// realm turn. Its mode byte says how the realm game runs: 0 is normal
// play; the start-up screens set another mode for the games that must not
// take in forces received from other players.
//
// Threads: the main thread.

#include <cstdint>

inline constexpr uint8_t kStartupModeNormalPlay = 0;

struct StartupGameRecord {
  uint8_t mode = kStartupModeNormalPlay;
};

// The process-wide record; never null.
StartupGameRecord* GetStartupGameRecord();
