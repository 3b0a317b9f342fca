#pragma once
// The battle's words of the game-mode state: filled from the battle
// request when a battle begins, read as the HUD's clock and as the
// battle's result kind, and the HUD result banner the end sequence shows.
//
// The frame counter itself advances in AdvanceBattleTimerOfState
// (game_mode_state.h), once per battle step from the scene's world step;
// the time-up handler it calls is GameModeServices::battleTimeUp.

#include <cstdint>

#include "game/battle/mode/game_mode_state.h"

// Game-mode flags this file writes (first word unless named B).
inline constexpr uint32_t kModeTwoPlayerBattle = 0x1u;
inline constexpr uint32_t kModeSecondScene = 0x2u;
inline constexpr uint32_t kModeRequestKindOther = 0x200u;
inline constexpr uint32_t kModeRequestKind0 = 0x800u;
inline constexpr uint32_t kModeRequestKind1 = 0x1000u;
inline constexpr uint32_t kModeBattleFilled = 0x8000u;
inline constexpr uint32_t kModeResumedBattle = 0x20000u;
inline constexpr uint32_t kModeContinuedBattle = 0x800000u;
inline constexpr uint32_t kModeBEditTestBattle = 0x400u;
inline constexpr uint32_t kModeBBattleRunning = 0x2000u;
// The battle id of the edit mode's test battle.
inline constexpr int32_t kEditTestBattleId = 82;
// The result kind that reads as the players' victory.
inline constexpr int32_t kBattleResultVictory = 2;

// Fills the battle words of `state` from the battle request
// (GetBattleRequest):
// - resume: the saved image (when given) is read back, the previous words
//   take the restored flags, then in the first flag word 0x60 and 0x10000
//   are cleared and 0x20000 and 0x8000 set; nothing else changes.
// - otherwise the flag and request words are cleared; the outcome 8, the
//   outcome flag and situation 0, frameMark -1, the side cues idle; the
//   time limit the request's seconds x 60 (none for a negative request);
//   stageId the request's stage (0 for stages 90..109), battleId its
//   battle. The request kind sets 0x800 (kind 0), 0x1000 (kind 1) or 0x200
//   (others); every kind but 1 also takes the level words (modeNumber and
//   effectiveMode the level, modeLevel the level basis, effectiveMode 5 for
//   the strongest ranges, extraIdA and extraIdB -1). Then 0x800000 for a
//   continued battle (the request's held second player), 0x1 for more
//   than one player, 0x2 with `second`, B 0x400 for the edit test battle,
//   B 0x2000 and 0x8000.
// The frame counter is left as it is: the flows reset the record
// (InitGameModeStateRecord) before they fill a request. Nothing without a
// state.
void InitBattleModeState(GameModeState* state, bool resume, bool second,
                         const uint32_t savedImage[kGameModeSavedWords] = nullptr);

// Marks a battle that was restarted; it lasts until the battle scene
// clears it after the restart.
inline constexpr uint32_t kModeRestartedBattle = 0x40000u;

// A battle started again from its request (the battle restart): the frame
// counter 0, the eight flag, request and previous words and the marks 0,
// the outcome 8; the request kind sets 0x800 (kind 0), 0x1000 (kind 1) or
// 0x200 (others) and for every kind the level words are taken again
// (modeNumber, modeLevel, effectiveMode); then 0x800000 for a continued
// battle, else 0x1 for more than one player; then 0x40000 and 0x8000 and
// the time limit from the request. The ids, the side cues and the outcome
// flag are left as they are; a time-up runs again for the new limit.
// Nothing without a state. The caller keeps 0x200 and posts the clear
// requests around it.
void RestartBattleGameMode(GameModeState* state);

// The HUD's clock in frames: the elapsed counter for mode 1, and for modes
// above 2 while the outcome flag is 1; otherwise the frames left,
// max(0, limit - counter) (0 without a limit as well as at the end).
uint32_t GetBattleTimeValue(int32_t mode);

// True when the battle's result kind (the outcome word) is the victory.
bool IsBattleResultKind2();

// The HUD's result banner: shown byte, the value it shows and its timer.
struct ResultBannerRecord {
  uint8_t shown = 0;
  int32_t value = 0;
  int32_t timer = 0;
};
// Unless game-mode flag 2 is set: shown 1, value `value`, timer 0.
// Nothing without a record.
void ShowResultBanner(ResultBannerRecord* banner, int32_t value);
