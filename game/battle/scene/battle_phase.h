#pragma once
// The battle scene's phases and the game-mode flag latch that decides,
// once per frame step, which phase the scene asks for next.

#include <cstdint>

enum class BattlePhase : int32_t {
  StageLoad = 0,     // waiting for the stage load job
  LoadStart = 1,     // the pre-battle info menu is open
  ResourceLoad = 2,  // waiting for the resource load job
  Preparation = 3,   // waiting for the preparation job
  Start = 4,         // one frame: opens the battle
  Running = 5,       // stepped on the "FrameStepLoop" worker
  Menu = 6,          // the in-battle info menu
  Event = 7,         // an event scene plays over the battle
  Held = 8,          // left only by a new request
  StageSwitch = 9,   // waiting for the stage switch job
  MenuExit = 10,     // leaving the menu
};

// The phase as the scene's phase words hold it.
constexpr int32_t PhaseWord(BattlePhase phase) { return static_cast<int32_t>(phase); }

// Game-mode flags (word A) the battle scene reads.
inline constexpr uint32_t kModeTwoPlayers = 0x1;
inline constexpr uint32_t kModeDemoBattle = 0x2;
inline constexpr uint32_t kModeBattleEnded = 0x4;
inline constexpr uint32_t kModeBattleEndSequence = 0x8;
inline constexpr uint32_t kModeMenuRequest = 0x60;
inline constexpr uint32_t kModeLoading = 0x80;
inline constexpr uint32_t kModeScenePrepared = 0x100;
inline constexpr uint32_t kModeOneViewKeep = 0x8000;
inline constexpr uint32_t kModeResume = 0x20000;
inline constexpr uint32_t kModeStageSwitch = 0x40000;
inline constexpr uint32_t kModeEventScene = 0x80000;
inline constexpr uint32_t kModeOnlineTwoPlayers = 0x800000;
inline constexpr uint32_t kModeMenuExitHold = 0x80000000u;
// Word B.
inline constexpr uint32_t kModeBEventPlays = 0x800;

// The phase the scene asks for after the flag words were latched, from the
// current phase, the stored request and the latched words.
// `demoEventType7` answers whether the running demo event is of type 7.
int32_t DecideBattlePhase(int32_t phase, int32_t requested, uint32_t flagsA, uint32_t flagsB,
                          bool (*demoEventType7)());

// The latch: the pending set and clear words folded into the current
// flags (CommitGameModeRequests: previous words kept, a pause dropped in
// the modes that allow none), then DecideBattlePhase on the result.
int32_t LatchBattleModeFlags(int32_t phase, int32_t requested, bool (*demoEventType7)());
