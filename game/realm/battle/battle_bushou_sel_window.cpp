/*
 * Lets the player fill officer slots, name a commander and, where enabled, a vice commander, and
 * share a pool of troops among them before confirming. The officers sit in one array shared with
 * the callers of BattleOfficerSlots, while the window's troops, maxTroops and baseTroops run
 * parallel to it under the same indexes. AssignSlotOfficer and ClearSlot change officers and roles
 * together, and CompleteRoles fills a role left open. OnUpdate works out the troops left from the
 * slots, and OnRight spends against that figure. SetBattleKind supplies the confirm row and pool
 * that the cursor, the drawing and the troop keys depend on.
 */
#include "game/realm/battle/battle_bushou_sel_window.h"

#include <algorithm>

#include "engine/core/format_text.h"
#include "game/app/frame.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/battle/battle_window_layout.h"
#include "game/realm/battle/scramble_ally_bushou_list.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/window_sheet.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_stat_scaling.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_command_routines.h"
#include "sound/managers/se_manager.h"

namespace {

// An empty slot is -1. The array lives outside the window, so two selection windows would work on
// the same officers.
int32_t g_battleOfficerSlots[kBattleOfficerSlotCount] = {-1, -1, -1, -1, -1, -1, -1, -1};

constexpr int32_t kCancelAlwaysKind = 6;
constexpr int32_t kCancelAlwaysCode = 51;
// A slot holds ten troops per point of the officer's scaled stat: a stat of 85 allows 850.
constexpr int32_t kMaxTroopsFactor = 10;

// The index is not checked, so callers pass a loop index or test the cursor with CursorOnSlot
// first.
bool SlotFilled(int32_t slot) { return IsOfficer(g_battleOfficerSlots[slot]); }

// The drawing.
constexpr int32_t kSelHeadTexts[4] = {2236, 729, 237, 730};
constexpr int32_t kSelEmptyRowText = 23;
constexpr int32_t kSelConfirmText = 420;
constexpr int32_t kSelSeparatorText = 237;
constexpr int32_t kSelColourCursor = 0;
constexpr int32_t kSelColourText = 4;
constexpr int32_t kSelColourIncomplete = 5;
constexpr float kSelGlyph = 24.0f;
constexpr float kSelRowPitch = 38.0f;
constexpr float kSelRowsTop = 52.0f;
constexpr float kSelRowWidth = 488.0f;
constexpr float kSelRowHeight = 34.0f;
constexpr float kSelHeadY = 12.0f;
constexpr float kSelHeadX[4] = {120.0f, 360.0f, 372.0f, 470.0f};
constexpr TEXT_ALIGN_ID kSelHeadAlign[4] = {TEXT_ALIGN_LEFT, TEXT_ALIGN_RIGHT, TEXT_ALIGN_LEFT, TEXT_ALIGN_RIGHT};
constexpr Point2D kSelIconAt{37.0f, 4.0f};
constexpr Point2D kSelNameAt{120.0f, 6.0f};
constexpr Point2D kSelTroopsAt{470.0f, 6.0f};

}  // namespace

// Gives out the live array. Writing through it changes neither the troop arrays nor the roles,
// which AssignSlotOfficer would keep in step.
int32_t* BattleOfficerSlots() { return g_battleOfficerSlots; }

void ClearBattleOfficerSlots() { std::fill(std::begin(g_battleOfficerSlots), std::end(g_battleOfficerSlots), -1); }

// The characters are plain command codes: 44, 45, 46, 53 and 54. Under them OnPrevCategory refuses
// to change the commander.
bool IsFixedBattleCommandCode(int32_t code) {
  return code == ',' || code == '-' || code == '.' || code == '5' || code == '6';
}

// ------------------------------------------------------------ the slots ---

void CDominyBattleBushouSelWindow::SetUp() {
  cursorRow = 0;
  troopsLeft = 0;
  ClearBattleOfficerSlots();
  // This writes the officer alone, without troops or a role; OnActivate assigns him fully unless
  // the window is read-only.
  g_battleOfficerSlots[0] = GetPlayerOfficerIndex();
  std::fill(std::begin(troops), std::end(troops), 0);
  std::fill(std::begin(maxTroops), std::end(maxTroops), 0);
  std::fill(std::begin(baseTroops), std::end(baseTroops), 0);
  // Reset here, so viceEnabled and commandCode have to be set after SetUp to take effect.
  viceEnabled = 0;
  commandCode = -1;
}

void CDominyBattleBushouSelWindow::OnActivate() {
  // The cursor goes to the first slot before anything else, because AssignSlotOfficer writes to
  // the slot under it.
  cursorRow = 0;
  // A read-only window keeps the officers, roles and troops it was given. Otherwise the selection
  // starts over with the player alone, and the troop figures of the emptied slots may stay behind,
  // since the totals skip unfilled slots.
  if (readOnly == 0) {
    ClearBattleOfficerSlots();
    commanderSlot = -1;
    viceSlot = -1;
    const int32_t player = GetPlayerOfficerIndex();
    AssignSlotOfficer(player);
    for (int32_t i = 0; i < kBattleOfficerSlotCount; ++i) {
      if (IsOfficer(player) && g_battleOfficerSlots[i] == player) {
        commanderSlot = i;
        baseTroops[i] = GetOfficerStrengthScore(player);
      }
    }
  }
  SetCurFrameMessageOwner(alternativeHelp != 0 ? kBattleSelectAltHelp : kBattleSelectHelp, false);
}

void CDominyBattleBushouSelWindow::OnDeactivate() { SetCurFrameMessageOwner(kBattleSelectIdleHelpOwner, false); }

void CDominyBattleBushouSelWindow::OnUpdate() {
  // The officers' own strength is not charged to the pool. With a pool of 1000 and one officer
  // raised from 300 to 500, 800 are left.
  if (readOnly == 0) troopsLeft = troopPool - AddedTroops();
}

int32_t CDominyBattleBushouSelWindow::ConfirmRowColour() const {
  // Mirrors the refusal in OnDecide, so the row already looks incomplete before the player presses
  // it.
  if (commanderSlot == -1 || (viceEnabled != 0 && viceSlot == -1)) return kSelColourIncomplete;
  return cursorRow == confirmRow ? kSelColourCursor : kSelColourText;
}

void CDominyBattleBushouSelWindow::DrawContents() {
  BattleSelectionPrims& p = prims;
  SetupSheetSprite152(&p.titleFrame, Point2D{x, y}, Point2D{kSelRowWidth, kSelRowHeight + kSelHeadY});
  for (int32_t i = 0; i < 4; ++i) {
    (void)LayOutWindowText(&p.heads[i], Point2D{x + kSelHeadX[i], y + kSelHeadY}, kSelGlyph, kSelColourText, kSelHeadAlign[i],
                           GetSystemText(kSelHeadTexts[i]));
  }
  // The rows above the confirm row are the usable slots, capped at the size of the arrays.
  const int32_t rows = std::min<int32_t>(confirmRow, kBattleOfficerSlotCount);
  // The loop visits the unused slots too: the whole block of primitives is pushed at the end, so
  // theirs must be hidden explicitly.
  for (int32_t i = 0; i < kBattleOfficerSlotCount; ++i) {
    const float rowY = y + kSelRowsTop + kSelRowPitch * static_cast<float>(i);
    CPrimFont& name = p.rowTexts[2 * i];
    CPrimFont& amount = p.rowTexts[2 * i + 1];
    // No sheet record of the commander and vice markers is known: the
    // rows show none rather than a wrong picture.
    p.markers[i].SetHidden(true);
    if (i >= rows) {
      p.rowFrames[i].SetHidden(true);
      p.positionIcons[i].SetHidden(true);
      name.SetHidden(true);
      amount.SetHidden(true);
      continue;
    }
    SetupSheetSprite141(&p.rowFrames[i], Point2D{x, rowY}, Point2D{kSelRowWidth, kSelRowHeight});
    const int32_t officer = g_battleOfficerSlots[i];
    const int32_t colour = i == cursorRow ? kSelColourCursor : kSelColourText;
    if (!IsOfficer(officer)) {
      p.positionIcons[i].SetHidden(true);
      (void)LayOutWindowText(&name, Point2D{x + kSelNameAt.x, rowY + kSelNameAt.y}, kSelGlyph, kSelColourText,
                             TEXT_ALIGN_LEFT, GetSystemText(kSelEmptyRowText));
      amount.SetHidden(true);
      continue;
    }
    PlaceOfficerPositionIcon(&p.positionIcons[i], officer, Point2D{x + kSelIconAt.x, rowY + kSelIconAt.y});
    (void)LayOutWindowText(&name, Point2D{x + kSelNameAt.x, rowY + kSelNameAt.y}, kSelGlyph, colour,
                           TEXT_ALIGN_LEFT, GetOfficerNameAlt(officer));
    const char* separator = GetSystemText(kSelSeparatorText);
    char text[48];
    FormatText(text, sizeof text, "%d%s%d", troops[i], separator != nullptr ? separator : "", maxTroops[i]);
    (void)LayOutWindowText(&amount, Point2D{x + kSelTroopsAt.x, rowY + kSelTroopsAt.y}, kSelGlyph, colour,
                           TEXT_ALIGN_RIGHT, text);
  }
  // The confirm line directly follows the last slot row: with 3 rows it starts at 52 + 3 * 38 =
  // 166 below the window's top.
  const float confirmY = y + kSelRowsTop + kSelRowPitch * static_cast<float>(rows);
  (void)LayOutWindowText(&p.confirm, Point2D{x + kSelNameAt.x, confirmY + kSelNameAt.y}, kSelGlyph,
                         ConfirmRowColour(), TEXT_ALIGN_LEFT, GetSystemText(kSelConfirmText));
  // The range runs from titleFrame to the end of the structure, so its members are drawn as one
  // continuous run and their order is the drawing order.
  if (!Is2DDrawListFull()) PushDrawEntry(&p.titleFrame, &p + 1, kDrawLayerAll);
}

// Puts an officer into the slot under the cursor, or empties that slot for an invalid id. On the
// confirm row it does nothing.
void CDominyBattleBushouSelWindow::AssignSlotOfficer(int32_t officer) {
  if (!CursorOnSlot()) return;
  const int32_t cursor = cursorRow;
  if (!IsOfficer(officer)) {
    // No officer: the slot is empty, and a role left on it would let the
    // selection be confirmed with a commander who is nobody.
    ClearSlot(cursor);
    maxTroops[cursor] = 0;
    CompleteRoles();
    return;
  }
  // An officer may hold one slot only, so any other slot with him is emptied first.
  for (int32_t i = 0; i < kBattleOfficerSlotCount && IsOfficer(officer); ++i) {
    if (i == cursor || g_battleOfficerSlots[i] != officer) continue;
    g_battleOfficerSlots[i] = -1;
    troops[i] = 0;
    baseTroops[i] = 0;
    // His role moves with him unless the cursor's slot already has one. A commander moved from
    // slot 2 to a plain slot 4 makes 4 the commander; if 4 was the vice, it stays so and the
    // commander's role opens for CompleteRoles. The test is stored first because the next two
    // lines change the roles it reads.
    const bool cursorHasRole = cursor == commanderSlot || cursor == viceSlot;
    if (commanderSlot == i) commanderSlot = cursorHasRole ? -1 : cursor;
    if (viceSlot == i) viceSlot = cursorHasRole ? -1 : cursor;
  }
  g_battleOfficerSlots[cursor] = officer;
  maxTroops[cursor] = IsOfficer(officer) ? kMaxTroopsFactor * GetOfficerScaledStat(officer) : 0;
  baseTroops[cursor] = GetOfficerStrengthScore(officer);
  // Troops start at the officer's own strength, so a fresh assignment takes nothing from the pool.
  troops[cursor] = baseTroops[cursor];
  CompleteRoles();
}

// Opens the roles the slot held but does not refill them; that is left to a following
// CompleteRoles. maxTroops is not touched here either.
void CDominyBattleBushouSelWindow::ClearSlot(int32_t slot) {
  if (slot < 0 || slot >= kBattleOfficerSlotCount) return;
  g_battleOfficerSlots[slot] = -1;
  troops[slot] = 0;
  baseTroops[slot] = 0;
  if (commanderSlot == slot) commanderSlot = -1;
  if (viceSlot == slot) viceSlot = -1;
}

// Fills at most one role per call, the commander's before the vice's, with the lowest filled slot
// that does not hold the other role. If no slot qualifies, the role stays open at -1.
void CDominyBattleBushouSelWindow::CompleteRoles() {
  if (commanderSlot == -1) {
    for (int32_t i = 0; i < kBattleOfficerSlotCount; ++i) {
      if (SlotFilled(i) && i != viceSlot) {
        commanderSlot = i;
        return;
      }
    }
    return;
  }
  if (viceEnabled == 0 || viceSlot != -1) return;
  for (int32_t i = 0; i < kBattleOfficerSlotCount; ++i) {
    if (SlotFilled(i) && i != commanderSlot) {
      viceSlot = i;
      return;
    }
  }
}

int32_t CDominyBattleBushouSelWindow::SlotOfficerAtCursor() const {
  return cursorRow >= 0 && cursorRow < kBattleOfficerSlotCount ? g_battleOfficerSlots[cursorRow] : -1;
}

int32_t CDominyBattleBushouSelWindow::TotalTroops() const {
  int32_t total = 0;
  for (int32_t i = 0; i < kBattleOfficerSlotCount; ++i) total += SlotFilled(i) ? troops[i] : 0;
  return total;
}

// Counts only what came from the pool: 500 troops over a base of 300 add 200.
int32_t CDominyBattleBushouSelWindow::AddedTroops() const {
  int32_t added = 0;
  for (int32_t i = 0; i < kBattleOfficerSlotCount; ++i) added += SlotFilled(i) ? troops[i] - baseTroops[i] : 0;
  return added;
}

bool CDominyBattleBushouSelWindow::AnyOfficerWithoutTroops() const {
  for (int32_t i = 0; i < kBattleOfficerSlotCount; ++i) {
    if (SlotFilled(i) && troops[i] == 0) return true;
  }
  return false;
}

// True while pool troops remain and some filled slot has room for them. Once the filled slots are
// at their maximum it is false, even with troops left over.
bool CDominyBattleBushouSelWindow::TroopsUnassigned() const {
  if (AddedTroops() == troopPool) return false;
  for (int32_t i = 0; i < kBattleOfficerSlotCount; ++i) {
    if (SlotFilled(i) && troops[i] < maxTroops[i]) return true;
  }
  return false;
}

// confirmRow bounds the cursor and the number of slot rows drawn, so the kind has to be known
// before either is used.
void CDominyBattleBushouSelWindow::SetBattleKind(int32_t kind) {
  battleKind = kind;
  confirmRow = kind == kBattleKindThreeSlots ? kBattleConfirmRowKind10 : kBattleConfirmRow;
  troopPool = ComputeBattleFundsShare(nullptr, kind);
}

// ----------------------------------------------------------- the input ---

bool CDominyBattleBushouSelWindow::CursorSlotFilled() const { return CursorOnSlot() && SlotFilled(cursorRow); }

// Common gate of the slot keys. `writes` marks the keys barred in a read-only window; the two role
// keys pass false and still work there. The refusal sound is kept for an empty slot.
bool CDominyBattleBushouSelWindow::SlotKeyAllowed(bool writes) const {
  if (!CursorOnSlot()) return false;
  if (writes && readOnly != 0) return false;
  if (!SlotFilled(cursorRow)) {
    (void)PlayUiSe7();
    return false;
  }
  return true;
}

bool CDominyBattleBushouSelWindow::IsDecideRefused() { return readOnly != 0 && cursorRow != confirmRow; }

bool CDominyBattleBushouSelWindow::OnDecide() {
  if (cursorRow == confirmRow) {
    // A vice left over from an earlier setting is dropped, so that a confirmed selection carries
    // none when the role is disabled.
    if (viceEnabled == 0) viceSlot = -1;
    if (commanderSlot == -1 || (viceEnabled != 0 && viceSlot == -1)) {
      (void)PlayUiSe7();
      return false;
    }
    return true;
  }
  const int32_t officer = SlotOfficerAtCursor();
  // The player's own officer cannot be exchanged, so deciding on his slot is turned down.
  if (IsOfficer(officer) && officer == GetPlayerOfficerIndex()) return false;
  return readOnly == 0;
}

// A read-only selection can be cancelled only for battle kind 6 or command code 51.
bool CDominyBattleBushouSelWindow::OnCancel() {
  return readOnly == 0 || battleKind == kCancelAlwaysKind || commandCode == kCancelAlwaysCode;
}

// Stepping past an end wraps only on a fresh press, so a held key stops there. With the confirm
// row at 3, a fresh press down from 3 leads to 0.
bool CDominyBattleBushouSelWindow::MoveCursor(int32_t step, bool fresh) {
  const int32_t next = cursorRow + step;
  if (next < 0 || next > confirmRow) {
    if (!fresh) return false;
    cursorRow = next < 0 ? confirmRow : 0;
    return true;
  }
  cursorRow = next;
  return true;
}

bool CDominyBattleBushouSelWindow::OnUp(bool fresh) { return MoveCursor(-1, fresh); }
bool CDominyBattleBushouSelWindow::OnDown(bool fresh) { return MoveCursor(1, fresh); }

bool CDominyBattleBushouSelWindow::OnLeft(bool) {
  if (!SlotKeyAllowed(true)) return false;
  const int32_t slot = cursorRow;
  // Troops fall by one step but not below the officer's own strength. The maximum is applied last
  // and wins: a base of 300 under a maximum of 250 gives 250.
  troops[slot] = std::min(maxTroops[slot], std::max(troops[slot] - kBattleTroopStep, baseTroops[slot]));
  return true;
}

bool CDominyBattleBushouSelWindow::OnRight(bool) {
  if (!SlotKeyAllowed(true)) return false;
  const int32_t slot = cursorRow;
  if (troopsLeft > 0) {
    // The step is cut to the slot's free room and to the troops left: room for 40 with 25 left
    // adds at most 25. The lower bound of 0 keeps a slot already above its maximum from losing
    // troops. OnUpdate then lowers troopsLeft.
    const int32_t step = std::clamp(std::min(maxTroops[slot] - troops[slot], troopsLeft), 0, kBattleTroopStep);
    troops[slot] += step;
  }
  return true;
}

bool CDominyBattleBushouSelWindow::OnPrevCategory(bool) {
  if (!SlotKeyAllowed(false)) return false;
  if (IsFixedBattleCommandCode(commandCode)) return false;
  // Choosing the vice as commander swaps the two roles. Any other slot simply takes the role, and
  // the former commander keeps none.
  if (cursorRow == viceSlot) {
    viceSlot = commanderSlot;
    commanderSlot = cursorRow;
  } else {
    commanderSlot = cursorRow;
  }
  return true;
}

bool CDominyBattleBushouSelWindow::OnNextCategory(bool) {
  if (viceEnabled == 0 || !SlotKeyAllowed(false)) return false;
  // On the commander's slot the roles swap: commander 0 and vice 2 become commander 2 and vice 0.
  if (cursorRow == commanderSlot) commanderSlot = viceSlot;
  viceSlot = cursorRow;
  return true;
}

// Deals the whole pool out afresh in slot order, filling one slot before the next. A pool of 500
// over slots with room for 300 and 400 gives them 300 and 200.
bool CDominyBattleBushouSelWindow::OnPadBit23(bool fresh) {
  if (!fresh || !SlotKeyAllowed(true)) return false;
  for (int32_t i = 0; i < kBattleOfficerSlotCount; ++i) troops[i] = baseTroops[i];
  troopsLeft = 0;
  // Only filled slots take troops: an emptied slot keeps its old maximum,
  // and troops handed to it would vanish from the pool's account.
  int32_t left = troopPool;
  for (int32_t i = 0; i < kBattleOfficerSlotCount && left > 0; ++i) {
    if (!SlotFilled(i)) continue;
    // A base above the maximum would make the room negative and hand troops back to the pool, so
    // it counts as 0.
    const int32_t take = std::max(0, std::min(maxTroops[i] - baseTroops[i], left));
    troops[i] += take;
    left -= take;
  }
  return true;
}

bool CDominyBattleBushouSelWindow::OnPadBit20(bool fresh) {
  if (!fresh || !SlotKeyAllowed(true)) return false;
  const int32_t officer = SlotOfficerAtCursor();
  // Accepts the key for a filled slot that is not the player's own; nothing is changed here.
  return !(IsOfficer(officer) && officer == GetPlayerOfficerIndex());
}
