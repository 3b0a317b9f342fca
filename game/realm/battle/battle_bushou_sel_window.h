#pragma once
// CDominyBattleBushouSelWindow: the eight officer slots of a realm battle
// the player leads or joins, the troops each officer takes along, the
// commander and (when allowed) the vice commander. The same window shows,
// read-only, the members of a battle the realm prepared itself.
//
// The slots' officers live in BattleOfficerSlots, shared with the
// controllers, the candidate lines and the command that reads the result.
// While not read-only, for every filled slot i: baseTroops[i] <= troops[i]
// <= maxTroops[i]; troopsLeft = troopPool - the troops added above the
// officers' own; commanderSlot and viceSlot are filled and differ.
//
// Not built yet: the commander and vice markers' pictures (no sheet record
// of them is known, so they stay hidden) and the tutorial tip the per-frame
// update may raise (it comes with the tip service).
//
// Threads: the thread that steps the residence screens.

#include <cstdint>

#include "game/ui/dominy_window.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"

inline constexpr int32_t kBattleOfficerSlotCount = 8;
// The confirm row below the slots: row 8, or row 3 for battle kind 10.
inline constexpr uint8_t kBattleConfirmRow = 8;
inline constexpr uint8_t kBattleConfirmRowKind10 = 3;
inline constexpr int32_t kBattleKindThreeSlots = 10;
// Troops one left or right press moves.
inline constexpr int32_t kBattleTroopStep = 1000;
// Key-help messages of the activated window.
inline constexpr int32_t kBattleSelectHelp = 287;
inline constexpr int32_t kBattleSelectAltHelp = 401;
// The deactivated window's key-help owner.
inline constexpr int32_t kBattleSelectIdleHelpOwner = 17;

// The eight officer slots (0..2102, -1 empty); slot 0 holds the player's
// officer after set-up.
int32_t* BattleOfficerSlots();
void ClearBattleOfficerSlots();

// The five command codes of battles the player cannot rearrange.
bool IsFixedBattleCommandCode(int32_t code);

// What the window draws: the title frame over the column heads, the eight
// rows (a frame, a marker, the name and the troops of each) and the
// confirm row.
struct BattleSelectionPrims {
  CPrimStretch9 titleFrame;
  CPrimFont heads[4];
  CPrimStretch9 rowFrames[kBattleOfficerSlotCount];
  CPrimSprt markers[kBattleOfficerSlotCount];
  CPrimSprt positionIcons[kBattleOfficerSlotCount];
  CPrimFont rowTexts[2 * kBattleOfficerSlotCount];
  CPrimFont confirm;
};

class CDominyBattleBushouSelWindow : public CDominyWindowBase {
 public:
  CDominyBattleBushouSelWindow() : CDominyWindowBase(false) {}

  // Slot 14: cursor on row 0, no troops, slot 0 the player's officer and
  // the other slots empty, no vice, no command code.
  void SetUp() override;
  // Slot 16: unless read-only the slots restart with only the player's
  // officer, under the cursor, as commander; key help 287 (401 with the
  // battle request's alternative help).
  void OnActivate() override;
  void OnDeactivate() override;
  // Slot 18: troopsLeft follows the troops handed out.
  void OnUpdate() override;
  // Slot 19: a filled row shows the officer's position icon, name and
  // "troops / maximum"; an empty row system text 23; the rows up to the
  // confirm row.
  void DrawContents() override;
  // The confirm row's colour: 5 while the roles are not complete, else 0
  // under the cursor and 4 otherwise.
  int32_t ConfirmRowColour() const;

  bool IsDecideRefused() override;
  bool OnDecide() override;
  bool OnCancel() override;
  bool OnUp(bool fresh) override;
  bool OnDown(bool fresh) override;
  bool OnLeft(bool fresh) override;
  bool OnRight(bool fresh) override;
  // Bit 18: the cursor slot becomes the commander (swapping with the vice).
  bool OnPrevCategory(bool fresh) override;
  // Bit 19, while the vice is on: the cursor slot becomes the vice.
  bool OnNextCategory(bool fresh) override;
  // Bit 23: the troop pool spread over the slots in order.
  bool OnPadBit23(bool fresh) override;
  // Bit 20: accepted on a filled slot but the player's; the controller
  // empties it.
  bool OnPadBit20(bool fresh) override;
  void GetDecideRefusedSound(int32_t* sound) override { *sound = -1; }

  // The officer put into the cursor slot; the same officer leaves any
  // other slot, handing it his roles unless the cursor slot has one. An id
  // outside 0..2102 empties the cursor slot (its role dropped) instead.
  void AssignSlotOfficer(int32_t officer);
  void ClearSlot(int32_t slot);
  // A commander when there is none (the first filled slot but the vice);
  // else, with the vice on and none chosen, the first filled slot but the
  // commander.
  void CompleteRoles();
  int32_t SlotOfficerAtCursor() const;
  int32_t TotalTroops() const;
  bool AnyOfficerWithoutTroops() const;
  // Troops left over that some officer could still take.
  bool TroopsUnassigned() const;
  // The player's share of the influence's troops for a battle of `kind`;
  // the confirm row moves up to row 3 for kind 10.
  void SetBattleKind(int32_t kind);
  // The troops handed out above the officers' own.
  int32_t AddedTroops() const;

  int32_t troops[kBattleOfficerSlotCount] = {};
  int32_t maxTroops[kBattleOfficerSlotCount] = {};
  int32_t baseTroops[kBattleOfficerSlotCount] = {};
  int32_t troopPool = 0;
  int32_t troopsLeft = 0;
  int32_t commanderSlot = -1;
  int32_t viceSlot = -1;
  int32_t cursorRow = 0;
  uint8_t readOnly = 0;
  uint8_t confirmRow = kBattleConfirmRow;
  uint8_t viceEnabled = 0;
  int32_t battleKind = 0;
  int32_t commandCode = -1;
  // The battle request's alternative-help flag, as the opener gives it.
  uint8_t alternativeHelp = 0;
  BattleSelectionPrims prims;

 private:
  bool CursorOnSlot() const { return cursorRow >= 0 && cursorRow < kBattleOfficerSlotCount && cursorRow != confirmRow; }
  bool CursorSlotFilled() const;
  // The shared gate of the slot keys: refused on the confirm row, (with
  // `writes`) while read-only, and with the refusal sound on an empty slot.
  bool SlotKeyAllowed(bool writes) const;
  bool MoveCursor(int32_t step, bool fresh);
};
