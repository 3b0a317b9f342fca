#pragma once
// CUiFreeGameSettingEventWin: the settings sheet shared by event battles
// and request battles, whose scenario fixes the armies. Rows: 0
// difficulty, 1 ally level, 2 enemy level, 3 stage, 4 officer, 5 start.
// The player picks the values, the officer to play and, when the scenario
// leaves it open, the stage; the start writes the scenario's armies into
// the battle set-up and the values into FreeBattleSettings.
//
// Results go to the owner (userData, callback): -1 back, 3 choose the
// land, 4 choose the officer, 5 start.
//
// Threads: the thread that steps the free menu.

#include <cstdint>

#include "game/modes/free/free_sheet_draw.h"
#include "game/modes/free/free_battle_select.h"
#include "game/ui/dominy_window.h"

struct BattleMemberRecord;

enum FREE_EVENT_RESULT_ID : int32_t {
  kFreeEventBack = -1,
  kFreeEventLand = 3,
  kFreeEventOfficer = 4,
  kFreeEventStart = 5,
};

// Help owners of the rows that differ from the value rows.
inline constexpr int32_t kFreeHelpFixedStage = 14;
inline constexpr int32_t kFreeHelpStart = 17;

class CUiFreeGameSettingEventWin : public CDominyWindowBase {
 public:
  CUiFreeGameSettingEventWin();

  void SetUp() override;  // slot 14: the defaults and an empty set-up
  void DrawContents() override;
  bool OnDecide() override;
  bool OnCancel() override;
  bool OnUp(bool wrap) override;
  bool OnDown(bool wrap) override;
  bool OnLeft(bool wrap) override;
  bool OnRight(bool wrap) override;
  bool OnPadBit23(bool fresh) override;  // slot 36: the random choice of the row
  bool OnPadBit3() override;             // slot 38: straight to the start row

  // Slot 9: opens (activates, resets the result, shows the row's help) or
  // closes the sheet.
  void Open(int32_t open, int32_t, int32_t) override;

  int32_t cursorRow = 0;
  int32_t result = kFreeEventBack;
  int32_t difficulty = 2;
  int32_t allyLevel = 3;
  int32_t enemyLevel = 3;
  int32_t stageId = 0;
  int32_t officer = -1;
  int32_t scenarioId = -1;
  uint8_t landSelectable = 0;
  // What DrawContents fills and queues.
  FreeSheetPrims sheetPrims;

 private:
  void ResetValues();
  bool MoveCursor(bool up, bool wrap);
  void ShowRowHelp() const;
  void Report(int32_t code);
};

// Prepares the sheet for scenario `id` (ids outside 0..255 are ignored):
// an event battle takes its scenario's stage, or asks for a land when that
// has none; a request battle reads its land set.
void InitFreeEventSettings(CUiFreeGameSettingEventWin* window, int32_t id);
// The stage of a request battle from its land set (bits 0..23 the lands,
// bits 28 and 29 the two fixed stages): more than two lands ask for a land,
// exactly one is the stage, otherwise bit 28 gives stage 28, else bit 29
// stage 29, else the stage stays.
void ChooseFreeRequestStage(CUiFreeGameSettingEventWin* window, uint32_t landSet);
// Whether the sheet can start: a stage 0..179 and an officer 0..2102.
bool CanStartEventBattle(const CUiFreeGameSettingEventWin* window);
// The start: ApplyFreeEventBattle for event ids, ApplyFreeRequestBattle for
// request ids.
void ApplyFreeEventSettings(CUiFreeGameSettingEventWin* window);
void ApplyFreeEventBattle(CUiFreeGameSettingEventWin* window);
void ApplyFreeRequestBattle(CUiFreeGameSettingEventWin* window);
// The player's record (the chosen officer in slot 0) and the enemy's, each
// with the event's built-in roster; the roster also names each side's
// commander and its two side attributes in the set-up.
void BuildEventBattleMembers(const CUiFreeGameSettingEventWin* window, BattleMemberRecord* player,
                             BattleMemberRecord* enemy);
// The troops of every officer of a record, with the level choice of its side
// (drawn anew for each officer when it is the random choice).
void EventMemberTroops(BattleMemberRecord* record, int32_t levelChoice);
