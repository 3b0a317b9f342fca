#pragma once
// The info menu's process-wide state beside its window, and the small
// operations the menu's pieces share over it: the reset at the battle's
// teardown, the start-battle test, the callback of the menu's frame
// message, the battle officers of the two players and the screen-guide
// entry of the running battle.
//
// Sections: the shared state, the menu's reset and tests, the battle's
// officers, the screen-guide entry.

#include <cstdint>

class CInfoMenuWin;
struct OfficerRecord;

// ------------------------------------------------------------ the shared state ---

// The pad bit that leaves the menu from any of its windows.
inline constexpr uint32_t kInfoMenuLeaveButton = 0x8;
inline constexpr int32_t kInfoMenuStateWords = 159;
inline constexpr int32_t kInfoMenuStateIds = 3;

struct InfoMenuState {
  // The menu's open byte (cleared once its frame message has closed) and
  // the flag byte beside it.
  uint8_t open = 0;
  uint8_t flag = 0;
  // The player (0 or 1) whose officer the command windows show.
  int32_t player = 0;
  int32_t words[kInfoMenuStateWords] = {};
  int32_t ids[kInfoMenuStateIds] = {-1, -1, -1};
  int32_t word = 0;
  uint8_t byte = 0;
};

// The one state, main thread only.
InfoMenuState& GetInfoMenuState();

// ------------------------------------------------------- the menu's reset and tests ---

// With a menu: its open byte cleared, its top menu activated again, its
// online sub-command word cleared, the officer command's set-up released,
// its detail panel emptied and its pending word cleared, the state beside it back to a battle's start
// (ResetInfoMenuBattleState). Then, menu or not, the shared state: flags,
// player, words and the byte 0, the three ids -1.
void ResetInfoMenu(CInfoMenuWin* menu);
// True for a one-pad menu, or when both pads have chosen to start the
// battle; false for a null menu.
bool InfoMenuAllPlayersDone(const CInfoMenuWin* menu);
// The callback of the menu's frame message (system text 1015): once the
// current screen's message wait state reads 2, the shared open byte is
// cleared and the answer is 0; otherwise (also without a current screen)
// 1. `object` is not read.
int32_t InfoMenuMessageDone(void* object);

// ------------------------------------------------------------- the battle's officers ---

// Player `index`'s officer id in the battle request, unchecked (the request
// is built on first use). An index outside 0..1 gives -1.
int32_t GetBattleOfficerId(int32_t index);
// The realm officer record of player `index`'s battle officer. An index
// outside 0..1 takes the shared state's player; an officer id outside
// 0..2102 falls back to player 0's, and when that is outside too to
// officer 0. Null only without an officer table.
OfficerRecord* GetBattleOfficerRecord(int32_t index);

// ------------------------------------------------------------ the screen-guide entry ---

// The screen-guide entry of the running battle, from the battle set-up's
// kind (t), its land word (a) and its stage word (s): kinds 0, 4 and 6 give
// 286 + a for a 0..23 and 321 + a for 140..149; kind 10 gives 400 + a for
// 0..23; kinds 11 and 12 the guide word of stage s's information record
// (0 for s outside 0..255, no record or the word 999); every other kind up
// to 12 gives 256 + a for 0..23 and 311 + a for 140..149. 0 for anything
// else and without a set-up.
int32_t GetInfoMenuEntryId();
