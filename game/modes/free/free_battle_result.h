#pragma once
// The free battle's result pages: the award of privilege points for the
// battle, then the realm mode's result windows (the purposes, or the
// request information for a request battle, then the points), after which
// the result screen saves the system data.
//
// Pages: 0 the award (no window), 1 the purposes, 2 the request
// information, 13 the privilege points, 12 the end.
//
// Threads: the thread that steps the result screen.

#include <cstdint>

#include "game/realm/battle/battle_result_windows.h"
#include "game/ui/window.h"

inline constexpr int32_t kFreeResultPageAward = 0;
inline constexpr int32_t kFreeResultPagePurpose = 1;
inline constexpr int32_t kFreeResultPageRequest = 2;
inline constexpr int32_t kFreeResultPageEnd = 12;
inline constexpr int32_t kFreeResultPagePoints = 13;
inline constexpr int32_t kFreeResultPageLast = 14;

// The privilege point balance's cap.
inline constexpr int32_t kFreePointBalanceMax = 999999;

// What the award is computed from.
struct FreeBattleAward {
  int32_t outcome = 255;        // the set-up's outcome byte; 0 and 2 earn points
  int32_t battleKind = 0;       // the set-up's battle kind; 12 a request battle
  int32_t setupDifficulty = 0;  // the set-up's difficulty byte, 0..4
  int32_t requestDifficulty = 0;  // the battle request's difficulty, 0..4
  int32_t requestRank = 0;      // the request record's rank byte
  int32_t playerScore = 0;      // the score word of the first player's slot
  bool freeFlag = false;        // game-mode flag 0x200
  bool haveSettings = false;    // the free mode's settings record exists
  int32_t allyLevelValue = 0;   // the level values of the settings' choices
  int32_t enemyLevelValue = 0;
  int32_t forceBalance = 0;     // the settings' balance choice, 0..4
};

// The points the battle earns (truncated towards zero, never negative); 0
// unless the outcome is 0 or 2. A difficulty or balance outside its table
// counts as its nearest end.
int32_t ComputeFreeBattlePoints(const FreeBattleAward& award);

// The award's values as the finished battle left them: the set-up, the
// battle request, the game-mode flags and the free mode's settings (whose
// level choices are turned into level values; the random choice draws a
// new one). `requestRank` is the request record's rank byte for a request
// battle.
FreeBattleAward ReadFreeBattleAward(int32_t requestRank);

class CFreeBattleResultCtrl : public CCtrlWindow {
 public:
  // Slot 14: the page windows set up, attached, wired to the page events
  // (the detail panel to its close) and placed.
  void SetUp() override;
  void TearDown() override {}
  // Slot 17: the page change, or on page 0 the award once the fade is
  // done.
  void OnUpdate() override;
  void OnDraw() override {}
  void OnDrawLate() override {}

  int32_t currentPage = -1;
  int32_t nextPage = -1;
  CDominyBattleResultPurposeWindow purposeWindow;
  CDominyBattleResultPurposeStateWindow purposeDetail;
  CDominyBattleResultRequestInfo requestInfo;
  CDominyBattleResultPrivikegePointWindow pointWindow;
  int32_t earnedPoints = 0;
  int32_t pointBalance = 0;
  // The rank byte of the request record of a request battle. Nothing sets
  // it yet: it stays 0 (every request battle scored as rank 0) until the
  // realm's request records exist to read it from.
  int32_t requestRank = 0;
};

// Awards the battle's points: the live progress data's balance grows by
// them up to 999,999, its lifetime total up to 4,294,967,295; the control
// shows the points and the new balance. Without progress data nothing is
// stored and the balance reads 0.
void AwardFreeBattlePoints(CFreeBattleResultCtrl* ctrl, const FreeBattleAward& award);

// The page windows' listener and the detail panel's.
void OnResultPageEvent(void* ctrl, int32_t event);
void OnResultDetailClosed(void* ctrl, int32_t event);

// Focus on the control, page 0 next, a fade-in of a quarter second while
// the screen is black, screen guide 247.
void StartFreeResultCtrl(CFreeBattleResultCtrl* ctrl);

// The page driver: state 0 starts the control, 1 waits for the end page,
// 2 and 3 last a frame each, 4 ends (-1). True once it has ended.
bool RunFreeResultPages(int32_t* state, CFreeBattleResultCtrl* ctrl);
