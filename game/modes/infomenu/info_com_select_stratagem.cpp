/*
 * Runs the page on which one pad's stratagem slots are viewed, filled or emptied. SetUp chains the
 * child windows and registers the two static handlers, and Open then hands the page to one pad and
 * loads marks and gauge. From there the windows' events drive it: deciding on a slot moves the
 * focus to the list, and deciding or cancelling there moves it back. The choosing flag, the list's
 * marks and the slot window's cursor and pad are shared by all these steps.
 */
#include "game/modes/infomenu/info_com_select_stratagem.h"

#include "game/app/frame.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_reduced_step.h"
#include "game/data/state/growth_rules.h"
#include "game/data/state/officer_record.h"
#include "game/modes/infomenu/info_menu_win.h"
#include "game/modes/infomenu/list_cursor_looks.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_state.h"

namespace {

constexpr uint32_t kModeRealmScreen = 0x1000;
constexpr int32_t kEventDecide = 1;
constexpr int32_t kEventCancel = 2;
constexpr int32_t kEventClearSlot = 3;

constexpr int32_t kGuideChangeable = 239;
constexpr int32_t kGuideViewOnly = 238;
constexpr int32_t kHelpChangeable = 321;
constexpr int32_t kHelpViewOnly = 14;
constexpr int32_t kHelpChoosing = 17;
// Inclusive upper bound: index 2102 is still accepted, 2103 is not.
constexpr int32_t kLastPlayerOfficer = 2102;
constexpr int32_t kDetailPictureA = 9;
constexpr int32_t kDetailPictureB = 10;

// The cast relies on SetUp having registered the command itself as the event target of both
// windows.
CInfoComSelectStratagem* Command(void* object) { return static_cast<CInfoComSelectStratagem*>(object); }

// The empty value -1 fails this test, so a caller that accepts an empty slot has to allow it
// separately.
bool IsStratagem(int32_t id) { return id >= 0 && id < kStratagemIds; }

// The slot page: the slot window has the focus, the gauge and detail A
// are shown.
void ShowSlotPage(CInfoComSelectStratagem* self) {
  // With the flag down, OnStratagemListEvent ignores whatever the list still sends.
  self->choosing = 0;
  self->listWin.SetFocusWindow(false);
  self->listWin.Deactivate(kTransitionFadeOut);
  self->detailB.active = 0;
  self->arrowWin.active = 0;
  self->slotWin.cursorLook = kListLookIdle;
  self->slotWin.cursorLookFlags = kListLookIdleFlags;
  self->slotWin.cursorShown = 1;
  self->slotWin.SetFocusWindow(true);
  self->gaugeWin.active = 1;
}

}  // namespace

void CInfoComSelectStratagem::SetUp() {
  // A busy application leaves the chain, handlers and window states untouched.
  if (TestAppBusyState()) return;
  next = &slotWin;
  slotWin.next = &listWin;
  listWin.next = &gaugeWin;
  gaugeWin.next = &detailA;
  detailA.next = &detailB;
  detailB.next = &arrowWin;
  arrowWin.next = nullptr;
  slotWin.SetUp();
  PlaceDominyWindow(&slotWin, 97.0f, 136.0f);
  slotWin.eventTarget = this;
  slotWin.eventHandler = OnStratagemSlotEvent;
  listWin.SetUp();
  listWin.ClearMarks();
  listWin.eventTarget = this;
  listWin.eventHandler = OnStratagemListEvent;
  gaugeWin.value = 0;
  gaugeWin.active = 0;
  gaugeWin.x = 94.0f;
  gaugeWin.y = 413.0f;
  for (CStratagemInfoWin* detail : {&detailA, &detailB}) {
    detail->stratagem = kStratagemNone;
    detail->flag = 0;
    detail->active = 0;
  }
  detailA.pictureSlot = kDetailPictureA;
  detailA.x = 571.0f;
  detailA.y = 136.0f;
  detailB.pictureSlot = kDetailPictureB;
  detailB.x = 571.0f;
  detailB.y = 394.0f;
  arrowWin.cycle = 0;
  arrowWin.active = 0;
  arrowWin.x = 849.0f;
  arrowWin.y = 355.0f;
  choosing = 0;
}

void CInfoComSelectStratagem::Open(int32_t open, int32_t, int32_t) {
  if (open == 0) {
    // Closing works only from the open state and opening only from the closed one, so a repeated
    // request changes nothing.
    if (menuState != kSubMenuOpen) return;
    menuState = kSubMenuClosed;
    gaugeWin.active = 0;
    detailA.active = 0;
    detailB.active = 0;
    return;
  }
  if (menuState != kSubMenuClosed) return;
  menuState = kSubMenuOpen;
  closeAll = 0;
  const bool changeable = CanChangeStratagemSlots();
  const CInfoMenuWin* menu = GetInfoMenuWin();
  // The guide is tied to a pad only when the menu serves two pads; otherwise -1 is passed.
  const int32_t guidePad = menu != nullptr && menu->twoPads != 0 ? pad : -1;
  SetScreenGuide(changeable ? kGuideChangeable : kGuideViewOnly, 0, guidePad);
  SetCurFrameMessageOwner(changeable ? kHelpChangeable : kHelpViewOnly, false);
  // Only the controlling pad drives the page.
  const int32_t owner = pad == 1 ? 1 : 0;
  slotWin.padEnabled[0] = owner == 0 ? 1 : 0;
  slotWin.padEnabled[1] = owner == 1 ? 1 : 0;
  slotWin.pad = owner;
  listWin.padEnabled[0] = slotWin.padEnabled[0];
  listWin.padEnabled[1] = slotWin.padEnabled[1];
  listWin.pad = owner;
  slotWin.Activate(4);
  gaugeWin.active = 1;
  slotWin.SetFocusWindow(true);
  detailA.active = 1;
  // Must follow the pad assignment above, because the marks and the gauge are read for
  // slotWin.pad.
  FillMarks();
}

void CInfoComSelectStratagem::FillMarks() {
  // The realm screen keeps what is marked and adds the officer's slots.
  const bool realm = TestGameModeFlags(kModeRealmScreen, 0);
  if (!realm) listWin.ClearMarks();
  gaugeWin.value = ReadStratagemGaugeValue(slotWin.pad, realm);
  int32_t ids[kStratagemSlots];
  // The gauge is already set here, so unreadable slots cost only the new marks.
  if (!ReadPlayerStratagemSlots(slotWin.pad, ids)) return;
  for (int32_t n = 0; n < kStratagemSlots; ++n) {
    if (ids[n] != kStratagemNone) listWin.Mark(ids[n], true);
  }
}

int32_t ReadStratagemGaugeValue(int32_t pad, bool realm) {
  if (realm) {
    const int32_t officer = GetPlayerSlotEntry(pad);
    // Without a valid player officer the gauge reads 0.
    if (officer < 0 || officer > kLastPlayerOfficer) return 0;
    return GetOfficerLevelC(GetOfficerStateBlock(GetOfficerRecord(GetOfficerTable(), officer)));
  }
  // The battle bound the officer's level to the player's record when it
  // made the player.
  const BattlePlayerRecord* player = GetTakingPartPlayerRecord(pad);
  return player != nullptr ? player->levels[0] : 0;
}

void CInfoComSelectStratagem::Update() {
  // Both ids are copied on each update, so cursor moves need no event of their own; B's is kept
  // current even while B is hidden.
  detailA.stratagem = slotWin.CurrentSlot();
  detailB.stratagem = listWin.CurrentStratagem();
  if (arrowWin.active != 0) arrowWin.Step(GetStepTicks());
}

void CInfoComSelectStratagem::WriteStratagemSlot(int32_t slot, int32_t stratagem) {
  if (!TestGameModeFlags(kModeRealmScreen, 0)) {
    SetArmyStratagemSlot(GetTakingPartPlayerRecord(slotWin.pad), slot, stratagem);
  }
  // Reached in both modes: outside the realm screen the officer's record is written in addition to
  // the army entry.
  const int32_t officerIndex = GetPlayerSlotEntry(slotWin.pad);
  if (officerIndex < 0 || officerIndex > kLastPlayerOfficer) return;
  // With six slots, 0 to 5 pass and 6 is refused; a stratagem must be a valid id or the empty
  // value.
  if (slot < 0 || slot >= kStratagemSlots || (stratagem != kStratagemNone && !IsStratagem(stratagem))) return;
  OfficerRecord* officer = GetOfficerRecord(GetOfficerTable(), officerIndex);
  // The value comes before the index here: stratagem is what is stored, slot picks the entry
  // within the group.
  if (officer != nullptr) SetOfficerStateField(&officer->live, OFFICER_STATE_BYTE_GROUP, stratagem, slot);
}

void CInfoComSelectStratagem::OnStratagemSlotEvent(void* object, int32_t event) {
  CInfoComSelectStratagem* self = Command(object);
  CSelectStratagemWin& slots = self->slotWin;
  switch (event) {
    case kEventDecide:
      // In view-only mode the decision ends here, before focus, marks or help text change.
      if (!CanChangeStratagemSlots()) return;
      SetCurFrameMessageOwner(kHelpChoosing, false);
      slots.cursorLook = kListLookChosen;
      slots.cursorLookFlags = kListLookChosenFlags;
      slots.cursorShown = 0;
      // The slot's stratagem may be chosen again for it.
      self->listWin.Mark(slots.CurrentSlot(), false);
      self->choosing = 1;
      self->listWin.SetFocusWindow(true);
      self->listWin.Activate(kTransitionFadeIn);
      self->gaugeWin.active = 0;
      self->detailB.active = 1;
      self->arrowWin.active = 1;
      return;
    case kEventCancel:
      CallWindowCallback(self);
      return;
    case kEventClearSlot: {
      // Read before the slot is emptied, since the mark to remove is found through the slot's old
      // content.
      const int32_t stratagem = slots.CurrentSlot();
      // An already empty slot has nothing to unmark or write.
      if (!CanChangeStratagemSlots() || !IsStratagem(stratagem)) return;
      self->listWin.Mark(stratagem, false);
      slots.SetCurrentSlot(kStratagemNone);
      self->WriteStratagemSlot(slots.cursor, kStratagemNone);
      return;
    }
    default:
      return;
  }
}

void CInfoComSelectStratagem::OnStratagemListEvent(void* object, int32_t event) {
  CInfoComSelectStratagem* self = Command(object);
  if (self->choosing == 0) return;
  if (event == kEventDecide) {
    // A stratagem in another slot, or no stratagem, cannot be decided.
    if (!self->listWin.AcceptDecide()) return;
    SetCurFrameMessageOwner(kHelpChangeable, false);
    // Taken before ShowSlotPage deactivates the list.
    const int32_t stratagem = self->listWin.CurrentStratagem();
    ShowSlotPage(self);
    self->slotWin.SetCurrentSlot(stratagem);
    // The slot window's cursor still names the slot being filled, as the handlers here never move
    // it.
    self->WriteStratagemSlot(self->slotWin.cursor, stratagem);
  } else if (event == kEventCancel) {
    SetCurFrameMessageOwner(kHelpChangeable, false);
    // The slot keeps its stratagem, so it is in use again.
    self->listWin.Mark(self->slotWin.CurrentSlot(), true);
    ShowSlotPage(self);
  }
}
