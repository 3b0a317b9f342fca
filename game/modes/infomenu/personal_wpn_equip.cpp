/*
 * Runs the weapon page as two cooperating values: page says which child has the player's
 * attention, menuState says which transition or input phase the page is in. Children report
 * decide, cancel and leave through the static listeners, which move page on, hand the officer,
 * type and slot to the next child and shift the focus. Each frame Update lets PageWork refill the
 * panels from the officer record, steps the children and then advances the timer, while Draw
 * follows the same two values. SetUp comes first, then PrepareOpening, then Open, because SetUp
 * clears the mode bytes PrepareOpening sets. Closing ends in the window callback to the owner,
 * except through CloseAtOnce, which is silent.
 */
#include "game/modes/infomenu/personal_wpn_equip.h"

// Sections: the officer and his weapons, set-up and opening, the frame,
// input, the children's listeners.

#include <cstdio>

#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/data/state/growth_rules.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/weapon_record.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/infomenu/info_menu_state.h"
#include "game/modes/infomenu/info_menu_win.h"
#include "game/modes/infomenu/list_cursor_looks.h"
#include "game/modes/infomenu/weapon_draw.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_state.h"
#include "game/ui/window_sheet.h"

namespace {

// Codes the slot menu passes to OnWeaponSlotMenuEvent.
constexpr int32_t kEventDecide = 1;
constexpr int32_t kEventCancel = 2;
constexpr int32_t kEventLeaveMenu = 11;
constexpr uint32_t kSkillViewButton = 0x100000;
// Modes in which the slot menu offers the skill view: the preparation, the
// realm screen and 0x800.
constexpr uint32_t kSkillViewModes = kModePreparation | kGameModeRealmScreen | 0x800;
constexpr int32_t kSlotCount = 2;
// Indexed by weapon slot, so slot 0 is labelled with system text 249 and slot 1 with 250.
constexpr int32_t kSlotLabelText[kSlotCount] = {249, 250};
constexpr int32_t kCandidateLabelText = 251;
// Slot menu looks: covered by a list (plain code 14), and the panels'.
constexpr int32_t kSlotMenuCoveredLook = 14;
constexpr int32_t kPanelOpenLook = 6;
constexpr int32_t kPanelCloseLook = 19;
constexpr int32_t kPanelResourceA = 6;
constexpr int32_t kPanelResourceB = 7;
constexpr float kPanelWidth = 580.0f;
constexpr float kPanelHeight = 244.0f;
// Panel A covers y 117 to 361 (117 + 244) and panel B starts at 373, so they stack with a gap of
// 12. Both run from x 605 to 1185. Changing the height means moving panel B and the marker as
// well.
constexpr Point2D kPanelAAt{605.0f, 117.0f};
constexpr Point2D kPanelBAt{605.0f, 373.0f};
constexpr Point2D kExplainAt{693.0f, 151.0f};
constexpr Point2D kMarkerAt{896.0f, 377.0f};
constexpr int32_t kSheet = WINDOW_SHEET_COMMON;

// The cast from void* is unchecked, so a listener has to be registered with the page itself as its
// object, as SetUp does with this.
CPersonalWpnEquip* Page(void* object) { return static_cast<CPersonalWpnEquip*>(object); }

bool OnRealmScreen() { return TestGameModeFlags(kGameModeRealmScreen, 0); }

bool IsWeaponId(int32_t weapon) { return weapon >= 0 && weapon < kWeaponCount; }

// Gives -1 when the weapon has no record, which lets the caller pass an empty slot's -1 straight
// through to the type list.
int32_t WeaponTypeOf(int32_t weapon) {
  const WeaponRecord* record = GetWeaponRecord(GetWeaponTable(), weapon);
  return record != nullptr ? GetWeaponType(record) : -1;
}

// The record the weapon words are read from and written to.
OfficerRecord* EquipOfficerRecord(int32_t pad) {
  // On the realm screen the officer id comes from the realm player, otherwise from the battle
  // record of the pad. Reading and writing both go through here, so a weapon is stored in the same
  // record it is shown from. Null when a battle has no taking-part player for the pad.
  if (OnRealmScreen()) return GetOfficerRecord(GetOfficerTable(), GetEquipOfficer(pad));
  const BattlePlayerRecord* player = GetTakingPartPlayerRecord(pad);
  return player != nullptr ? GetOfficerRecord(GetOfficerTable(), player->officer) : nullptr;
}

// A closed panel stays closed; otherwise setting the closing state would replay the closing motion
// of something not on screen.
void StartExplainClosing(CWeaponTypeExplain* explain) {
  if (explain->state == kExplainClosed) return;
  explain->state = kExplainClosing;
  explain->timer = 0;
}

}  // namespace

// ============================================== the officer and his weapons

int32_t GetEquipOfficer(int32_t pad) {
  if (OnRealmScreen()) {
    const RealmPlayerRecord* player = GetRealmPlayerRecord();
    return player != nullptr ? player->playerOfficer : -1;
  }
  return GetBattleOfficerId(pad);
}

// Folds every failure into -1: a slot other than 0 or 1, no officer record, or a stored word
// outside 0 to kWeaponCount - 1. Callers therefore need just one test, weapon >= 0.
int32_t GetEquippedWeapon(int32_t pad, int32_t slot) {
  if (slot < 0 || slot >= kSlotCount) return -1;
  const OfficerRecord* record = EquipOfficerRecord(pad);
  if (record == nullptr) return -1;
  const int32_t weapon = record->live.weapons[slot];
  return IsWeaponId(weapon) ? weapon : -1;
}

int32_t GetEquipPad(int32_t pad) { return OnRealmScreen() ? 0 : pad; }

// The result can be used as a slot index without a check: a missing record or a stored slot of 2
// or more becomes 0.
int32_t GetHeldWeaponSlot(int32_t pad) {
  const BattlePlayerRecord* player = GetTakingPartPlayerRecord(OnRealmScreen() ? 0 : pad);
  if (player == nullptr || player->heldWeaponSlot >= kSlotCount) return 0;
  return player->heldWeaponSlot;
}

// =================================================== set-up and opening

CPersonalWpnEquip::CPersonalWpnEquip() { marker.SetHidden(true); }

void CPersonalWpnEquip::SetUp() {
  // Uses the pad left from the last SetPadAndBase; Open reads the held slot again once the new pad
  // is known.
  chosenSlot = GetHeldWeaponSlot(pad);
  skillWeapon = -1;
  markerPhase = 0;
  hold = 0;
  // The mode bytes go back to view mode outside the preparation, so PrepareOpening has to run
  // after SetUp and not before it.
  equipMode = 0;
  preparation = 0;
  menuState = kSubMenuClosed;
  page = kWpnPageSlots;
  returnPage = kWpnPageSlots;

  slotMenu.SetUp();
  // The slot menu reports through an event code, while the lists and the skill view use a plain
  // callback and leave their outcome in their own fields for the listener to read.
  slotMenu.eventTarget = this;
  slotMenu.eventHandler = &OnWeaponSlotMenuEvent;
  typeList.SetUp();
  SetWindowCallback(&typeList, this, &OnWeaponTypeListReturn);
  ownList.SetUp();
  SetWindowCallback(&ownList, this, &OnOwnWeaponDecided);
  ownList.skillView = WindowHandler{this, &OnOwnWeaponSkillView};
  // Links the children behind the page in one chain: slot menu, type list, owned list, skill view.
  // The final null ends it, so a link left from an earlier set-up cannot survive.
  next = &slotMenu;
  slotMenu.next = &typeList;
  typeList.next = &ownList;
  ownList.next = &skillView;
  skillView.next = nullptr;
  typeList.baseWord = baseWord;
  ownList.baseWord = baseWord;

  // Resets the skill view from its idle state alone; in another state it keeps what it has and
  // just gets its callback bound again.
  if (skillView.IsIdle()) {
    skillView.ResetForOpen();
    skillView.OnOpen();
  }
  SetWindowCallback(&skillView, this, &OnWeaponSkillWinReturn);

  const Point2D places[kSlotCount] = {kPanelAAt, kPanelBAt};
  const int32_t slots[kSlotCount] = {kPanelResourceA, kPanelResourceB};
  CWeaponDetail* panels[kSlotCount] = {&panelA, &panelB};
  for (int32_t i = 0; i < kSlotCount; ++i) {
    CWeaponDetail* panel = panels[i];
    panel->Reset();
    panel->x = places[i].x;
    panel->y = places[i].y;
    panel->width = kPanelWidth;
    panel->height = kPanelHeight;
    // The pivots repeat the panel's own rectangle, so both parts have to be updated whenever a
    // panel is moved or resized.
    panel->showPart.pivotX = panel->freezePart.pivotX = panel->x;
    panel->showPart.pivotY = panel->freezePart.pivotY = panel->y;
    panel->showPart.pivotWidth = panel->freezePart.pivotWidth = kPanelWidth;
    panel->showPart.pivotHeight = panel->freezePart.pivotHeight = kPanelHeight;
    panel->resourceSlot = slots[i];
  }
  explain.x = kExplainAt.x;
  explain.y = kExplainAt.y;
  ResetWeaponTypeExplain(&explain);
  marker.SetHidden(true);
}

void CPersonalWpnEquip::OpenPage(int32_t controllingPad, bool equip, bool inPreparation, int32_t base,
                                 bool immediate) {
  PrepareOpening(controllingPad, equip, inPreparation, base);
  timer = 0;
  Open(1, immediate ? 1 : 0, 1);
}

// The lists keep their own copies of the mode bytes, so a change of mode has to pass through here
// to reach them. Nothing is opened yet; menuState stays as it was.
void CPersonalWpnEquip::PrepareOpening(int32_t controllingPad, bool equip, bool inPreparation, int32_t base) {
  equipMode = equip ? 1 : 0;
  preparation = inPreparation ? 1 : 0;
  typeList.preparation = preparation;
  ownList.preparation = preparation;
  ownList.equipMode = equipMode;
  SetPadAndBase(controllingPad, base);
  skillView.pad = controllingPad;
}

void CPersonalWpnEquip::SetPadAndBase(int32_t controllingPad, int32_t base) {
  pad = controllingPad;
  baseWord = base;
  typeList.baseWord = base;
  ownList.baseWord = base;
}

void CPersonalWpnEquip::Open(int32_t open, int32_t immediate, int32_t focus) {
  // Runs before the state checks below, so even a repeated open, which changes nothing else,
  // refreshes the help line.
  if (focus != 0) UpdateHelp(open != 0, true);
  if (open != 0) {
    // A repeated open leaves the running page alone.
    if (menuState != kSubMenuClosed) return;
    // chosenSlot starts on the weapon in hand and is replaced when the player decides a slot.
    chosenSlot = GetHeldWeaponSlot(pad);
    menuState = immediate != 0 ? kSubMenuOpen : kSubMenuOpening;
    SetFocusWindow(true);
    // Enables exactly one pad on the three windows that take a cursor: pad 1 gives padEnabled {0,
    // 1}. With another pad value the flags stay as they were.
    if (pad == 0 || pad == 1) {
      CDominyWindowBase* inputs[] = {&slotMenu, &typeList.list, &ownList.list};
      for (CDominyWindowBase* window : inputs) {
        window->padEnabled[0] = pad == 0 ? 1 : 0;
        window->padEnabled[1] = pad == 1 ? 1 : 0;
      }
    }
    slotMenu.Activate(GetMenuCursorKind(true));
    slotMenu.SetCursorLook(true);
    CountWeaponsByType();
    closeAll = 0;
    timer = 0;
    const CInfoMenuWin* menu = GetInfoMenuWin();
    // The guide is tied to a pad when the info menu serves two pads; otherwise -1 is passed.
    SetScreenGuide(equipMode != 0 ? kWpnGuideEquip : kWpnGuideView, immediate,
                   menu != nullptr && menu->twoPads != 0 ? pad : -1);
    page = kWpnPageSlots;
    return;
  }
  // A close is accepted only from the open slot menu. While opening, or while a type or weapon is
  // being chosen, the request has no effect; the listeners handle those ways out.
  if (menuState != kSubMenuOpen) return;
  menuState = immediate != 0 ? kSubMenuClosed : kSubMenuClosing;
  slotMenu.Deactivate(kSlotMenuCoveredLook);
  slotMenu.SetCursorLook(false);
  // The panels close with the page, so nothing is left over the officer
  // command.
  for (CWeaponDetail* panel : {&panelA, &panelB}) {
    if (panel->active != 0) HidePanel(panel, immediate != 0);
  }
  page = kWpnPageClosing;
  timer = 0;
}

// Picks the line from the weapon under the cursor. A weapon with a skill gives 55 in equip mode
// and 94 in view mode; one without gives 17 and 14. An empty slot or no valid item gives 17 in
// both modes.
void CPersonalWpnEquip::UpdateHelp(bool show, bool immediate) {
  if (!show) {
    ReleaseCurFrameMessage(immediate);
    return;
  }
  const int32_t item = slotMenu.ItemAt(pad);
  const int32_t weapon = item >= 0 && item < kSlotCount ? GetEquippedWeapon(pad, item) : -1;
  int32_t owner = kWpnHelpPlain;
  if (weapon >= 0) {
    if (OwnWeaponHasSkill(weapon)) {
      owner = equipMode != 0 ? kWpnHelpSkillsEquip : kWpnHelpSkillsView;
    } else {
      owner = equipMode != 0 ? kWpnHelpPlain : kWpnHelpView;
    }
  }
  SetCurFrameMessageOwner(owner, immediate);
}

void CPersonalWpnEquip::SetDim(bool dim, bool immediate) {
  if (dim) {
    explain.dimState = immediate ? kExplainDimmed : kExplainDimming;
  } else {
    explain.dimState = immediate ? kExplainDimNone : kExplainUndimming;
  }
  // Restarting the timer makes a dimming or undimming motion run from its beginning, even if the
  // opposite one was under way.
  explain.dimTimer = 0;
}

// Skips the closing state and does not call the owner back, so the caller must already know that
// the page is going away. Lists and skill view are not closed here; with menuState closed, Update
// and Draw no longer reach them.
void CPersonalWpnEquip::CloseAtOnce(bool unfocus) {
  slotMenu.Deactivate(kSlotMenuCoveredLook);
  slotMenu.SetCursorLook(false);
  HidePanel(&panelA, true);
  HidePanel(&panelB, true);
  explain.state = kExplainClosed;
  explain.timer = 0;
  if (unfocus) {
    typeList.SetFocusWindow(false);
    ownList.SetFocusWindow(false);
  }
  // The frame message may belong to another window by now, so it is released only while this page
  // owns it.
  if (IsCurFrameMessageOwned()) ReleaseCurFrameMessage(true);
  menuState = kSubMenuClosed;
}

// Opening and activating go together, as closing and deactivating do in HidePanel; the looks are
// the panel's open and close transitions.
void CPersonalWpnEquip::ShowPanel(CWeaponDetail* panel) {
  panel->Open(1, 0, 0);
  panel->Activate(kPanelOpenLook);
}

void CPersonalWpnEquip::HidePanel(CWeaponDetail* panel, bool immediate) {
  panel->Open(0, immediate ? 1 : 0, 0);
  panel->Deactivate(immediate ? kTransitionCloseAtOnce : kPanelCloseLook);
}

// ============================================================== the frame

void CPersonalWpnEquip::PageWork() {
  // Read again every frame, as are the weapons below, so a newly equipped weapon appears in its
  // panel without any notice being sent.
  const int32_t officer = GetEquipOfficer(pad);
  switch (page) {
    case kWpnPageSlots: {
      CWeaponDetail* panels[kSlotCount] = {&panelA, &panelB};
      for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        panels[slot]->SetWeapon(officer, GetEquippedWeapon(pad, slot), GetSystemText(kSlotLabelText[slot]), true);
        // The active test keeps the opening motion from being restarted each frame.
        if (panels[slot]->active == 0) ShowPanel(panels[slot]);
      }
      UpdateHelp(true, true);
      return;
    }
    case kWpnPageTypes:
      // Follows the list cursor, so the explanation changes while the player moves, before
      // anything is decided.
      explain.type = static_cast<int32_t>(typeList.list.GetCurrentItem());
      // Opens from the closed state alone. If the player comes back while the panel is still
      // closing, it finishes that motion first and opens on a later frame.
      if (explain.state == kExplainClosed) {
        explain.state = kExplainOpening;
        explain.timer = 0;
      }
      return;
    case kWpnPageWeapons: {
      char label[kWeaponDetailLabelChars + 1];
      // The upper panel shows the weapon to be replaced and the lower one the candidate under the
      // cursor. Any chosenSlot other than 1 counts as slot 0, the same rule EquipWeapon uses, so
      // the slot shown is the slot written.
      const int32_t slot = chosenSlot == 1 ? 1 : 0;
      // The copy is bounded and terminated by snprintf; a longer text is cut at
      // kWeaponDetailLabelChars.
      std::snprintf(label, sizeof(label), "%s", GetSystemText(kSlotLabelText[slot]));
      panelA.SetWeapon(officer, GetEquippedWeapon(pad, slot), label, false);
      if (panelA.active == 0) ShowPanel(&panelA);
      const int32_t candidate = static_cast<int32_t>(ownList.list.GetCurrentItem());
      // Without a valid weapon under the cursor there is nothing to compare, so the lower panel
      // closes instead of keeping the last candidate.
      if (IsWeaponId(candidate)) {
        panelB.SetWeapon(officer, candidate, GetSystemText(kCandidateLabelText), false);
        if (panelB.active == 0) ShowPanel(&panelB);
      } else if (panelB.active != 0) {
        HidePanel(&panelB, false);
      }
      return;
    }
    case kWpnPageLeaving:
      // Waits until the skill view has finished closing before reporting to the owner. closeAll is
      // set before the callback so that the owner can read there that the whole menu should go.
      if (skillView.state == kWindowClosed || skillView.state == kWindowIdle) {
        menuState = kSubMenuClosed;
        closeAll = 1;
        CallWindowCallback(this);
      }
      return;
    default:
      return;
  }
}

void CPersonalWpnEquip::StepState() {
  timer += GetStepTicks();
  switch (menuState) {
    case kSubMenuOpening:
      if (timer >= kWindowOpenTicks) menuState = kSubMenuOpen;
      break;
    case kSubMenuClosing:
      if (timer >= kWindowCloseTicks) {
        // The timer is held at the full closing time so that it does not run past the end of the
        // motion.
        timer = kWindowCloseTicks;
        menuState = kSubMenuClosed;
        CallWindowCallback(this);
      }
      break;
    case kWpnStateToTypes:
      // Input is refused in the passing state, so the type list takes over only after the slot
      // menu's closing time has run out.
      if (timer >= kWindowCloseTicks) menuState = kWpnStateChoosing;
      break;
    default:
      break;
  }
  // The marker pulses only over the owned weapons and stands still while the skill view covers
  // them. The remainder keeps the phase in 0 to 59: phase 58 with a step of 3 ticks becomes 61 %
  // 60 = 1.
  if ((menuState == kSubMenuOpen || menuState == kWpnStateChoosing) && page == kWpnPageWeapons && hold == 0) {
    markerPhase = (markerPhase + GetStepTicks()) % kWpnMarkerCycle;
  }
}

void CPersonalWpnEquip::Update() {
  if (menuState == kSubMenuClosed) return;
  PageWork();
  // PageWork may have closed the page and called the owner in its leaving case, so the state is
  // tested again before the children are stepped.
  if (menuState == kSubMenuClosed) return;
  slotMenu.Update();
  typeList.Update();
  ownList.Update();
  skillView.Update();
  panelA.Update();
  panelB.Update();
  explain.Update();
  // Copied after the children have been updated, so a change of hold made during their updates
  // governs their next one.
  skillView.panel.hold = hold;
  panelA.hold = hold;
  panelB.hold = hold;
  StepState();
}

void CPersonalWpnEquip::Draw() {
  if (menuState == kSubMenuClosed) return;
  // Brings the slot menu in line with the state word. EquipWeapon relies on this: it sets the
  // opening state without activating the menu itself.
  if (menuState == kSubMenuOpening && !slotMenu.IsShown()) {
    slotMenu.Activate(GetMenuCursorKind(true));
  } else if ((menuState == kSubMenuClosing || menuState == kWpnStateToTypes) && slotMenu.IsShown()) {
    slotMenu.Deactivate(kSlotMenuCoveredLook);
  }
  slotMenu.Draw();
  typeList.Draw();
  ownList.Draw();
  // The panels are left out on the type page even if their closing motion is still running, since
  // the explanation is shown there.
  const bool panels = page != kWpnPageTypes;
  if (panels) {
    panelA.Draw();
    panelB.Draw();
  }
  explain.Draw();
  // The marker belongs to the comparison of old and new weapon, which has a meaning only when
  // equipping. Elsewhere it is hidden, so pushing its entry below shows nothing.
  if (page == kWpnPageWeapons && equipMode != 0) {
    DrawPulsingSprite(kSheet, &marker, kMarkerAt, markerPhase);
  } else {
    marker.SetHidden(true);
  }
  if (panels) {
    panelA.DrawLate();
    panelB.DrawLate();
  }
  skillView.Draw();
  PushDrawEntry(&marker, &marker + 1, kDrawLayerAll);
}

// ================================================================== input

bool CPersonalWpnEquip::Input() {
  // Refusing input during the opening, closing and passing states keeps a press from acting on a
  // window that is still in motion.
  if (menuState != kSubMenuOpen && menuState != 4 && menuState != kWpnStateChoosing) return false;
  const PadStateBlock* pads = GetPadStateBlock();
  const uint32_t trigger = pads != nullptr ? GetPressed(pads, pad == 1 ? 1 : 0) : 0;
  if (page == kWpnPageSlots) {
    const bool took = slotMenu.Input();
    // The slot menu may have moved the page on.
    if (page != kWpnPageSlots || (trigger & kSkillViewButton) == 0 || !TestGameModeFlags(kSkillViewModes, 0)) {
      return took;
    }
    const int32_t item = slotMenu.ItemAt(pad);
    const int32_t weapon = item >= 0 && item < kSlotCount ? GetEquippedWeapon(pad, item) : -1;
    // An empty slot has no skills to show and stays silent, while a weapon without a skill answers
    // with the refusal sound.
    if (weapon < 0) return took;
    if (OwnWeaponHasSkill(weapon)) {
      PlayUiSe(kUiSeDecide);
      OpenWeaponSkillView(weapon, kWpnPageSlots);
    } else {
      PlayUiSe(kUiSeRefused);
    }
    return true;
  }
  // On the later pages the leave button drops the whole menu at once, without closing motions.
  // During the preparation it is ignored.
  if ((trigger & kInfoMenuLeaveButton) == 0 || preparation != 0) return false;
  PlayUiSe(kUiSeCancel);
  menuState = kSubMenuClosed;
  closeAll = 1;
  CallWindowCallback(this);
  return true;
}

// ================================================= the children's listeners

void CPersonalWpnEquip::OnWeaponSlotMenuEvent(void* object, int32_t code) {
  CPersonalWpnEquip* self = Page(object);
  switch (code) {
    case kEventDecide: {
      // In view mode the slots can be looked at but not changed, so a decide is dropped without a
      // sound.
      if (self->equipMode == 0) return;
      PlayUiSe(kUiSeDecide);
      const int32_t candidate = self->slotMenu.ItemAt(self->pad);
      const int32_t officer = GetEquipOfficer(self->pad);
      // Checked before any state is touched, so a failure leaves the player on the slot menu.
      if (!IsOfficer(officer) || candidate < 0 || candidate >= kSlotCount) return;
      self->page = kWpnPageTypes;
      self->slotMenu.Deactivate(kSlotMenuCoveredLook);
      self->slotMenu.SetCursorLook(false);
      self->typeList.officer = officer;
      // Puts the list on the type of the weapon now in the slot, so the player starts from what he
      // carries.
      self->typeList.RefreshAndSelect(WeaponTypeOf(GetEquippedWeapon(self->pad, candidate)));
      self->typeList.OpenWeaponTypeList();
      self->typeList.SetFocusWindow(true);
      self->HidePanel(&self->panelA, false);
      self->HidePanel(&self->panelB, false);
      // Remembered for the rest of the exchange: the owned list, the upper panel and EquipWeapon
      // all work on this slot.
      self->chosenSlot = candidate;
      self->menuState = kWpnStateToTypes;
      self->timer = 0;
      return;
    }
    case kEventCancel:
      // The focus argument is 0, so the help line is left alone while the page closes.
      self->Open(0, 0, 0);
      return;
    case kEventLeaveMenu:
      if (self->preparation != 0) return;
      self->closeAll = 1;
      CallWindowCallback(self);
      return;
    default:
      return;
  }
}

// Goes through the opening state, so Input stays shut until StepState has counted
// kWindowOpenTicks.
void CPersonalWpnEquip::ReturnToSlots() {
  menuState = kSubMenuOpening;
  timer = 0;
  slotMenu.Activate(GetMenuCursorKind(true));
  slotMenu.SetCursorLook(true);
  SetFocusWindow(true);
  page = kWpnPageSlots;
}

void CPersonalWpnEquip::OnWeaponTypeListReturn(void* object) {
  CPersonalWpnEquip* self = Page(object);
  CInfoWeaponTypeListWin& types = self->typeList;
  // The list's fields tell three outcomes apart, tested in this order: leave the whole menu,
  // cancel (a negative type) or a decided type. closeAll comes first because no decided type
  // matters once everything is closing.
  if (types.closeAll != 0) {
    types.CloseWeaponTypeList();
    StartExplainClosing(&self->explain);
    self->page = kWpnPageLeaving;
    self->UpdateHelp(false, false);
    return;
  }
  const int32_t type = types.DecidedType();
  if (type < 0) {
    types.CloseWeaponTypeList();
    StartExplainClosing(&self->explain);
    self->ReturnToSlots();
    self->UpdateHelp(true, false);
    return;
  }
  // The type list stays open under the owned list, held and drawn as chosen. OnOwnWeaponDecided
  // can then return to it by lifting the hold, without building it again.
  types.look = kListLookChosen;
  types.lookFlags = kListLookChosenFlags;
  types.hold = 1;
  CInfoOwnWeaponListWin& own = self->ownList;
  own.officer = types.officer;
  own.type = type;
  // Officer and type must be in place before this call. The weapon in the chosen slot is passed so
  // that the list can take account of it.
  own.SetUpOwnWeaponList(GetEquippedWeapon(self->pad, self->chosenSlot));
  own.OpenOwnWeaponList();
  own.SetFocusWindow(true);
  StartExplainClosing(&self->explain);
  self->page = kWpnPageWeapons;
}

void CPersonalWpnEquip::OnOwnWeaponDecided(void* object) {
  CPersonalWpnEquip* self = Page(object);
  CInfoOwnWeaponListWin& own = self->ownList;
  if (own.closeAll != 0) {
    // Both lists are closed because the type list has been waiting, held, under the owned one.
    self->typeList.CloseWeaponTypeList();
    own.CloseOwnWeaponList();
    self->HidePanel(&self->panelA, false);
    if (self->panelB.active != 0) self->HidePanel(&self->panelB, false);
    self->page = kWpnPageLeaving;
    self->UpdateHelp(false, false);
    return;
  }
  const int32_t weapon = own.DecidedWeapon();
  // Cancel goes one step back. The type list is released from its hold and gets the focus again,
  // and PageWork reopens the explanation on the next frame.
  if (weapon < 0) {
    own.CloseOwnWeaponList();
    self->typeList.look = kListLookIdle;
    self->typeList.lookFlags = kListLookIdleFlags;
    self->typeList.hold = 0;
    self->typeList.SetFocusWindow(true);
    if (self->panelB.active != 0) self->HidePanel(&self->panelB, false);
    self->HidePanel(&self->panelA, false);
    self->page = kWpnPageTypes;
    SetCurFrameMessageOwner(kWpnHelpPlain, false);
    return;
  }
  self->EquipWeapon(weapon);
}

// Writes the decided weapon into the chosen slot of the officer record. With slots {12, 30} and
// slot 0 chosen, 12 and 30 are refused and the player stays in the list, while 7 gives {7, 30} and
// returns to the slot menu.
void CPersonalWpnEquip::EquipWeapon(int32_t weapon) {
  const int32_t slot = chosenSlot == 1 ? 1 : 0;
  OfficerRecord* record = EquipOfficerRecord(pad);
  // The weapon already in this slot, or the one in the other slot (which
  // would leave the officer carrying one weapon twice), changes nothing.
  if (record == nullptr || weapon == GetEquippedWeapon(pad, slot) || weapon == GetEquippedWeapon(pad, 1 - slot)) {
    PlayUiSe(kUiSeRefused);
    return;
  }
  typeList.look = kListLookIdle;
  typeList.lookFlags = kListLookIdleFlags;
  typeList.hold = 0;
  typeList.CloseWeaponTypeList();
  ownList.CloseOwnWeaponList();
  record->live.weapons[slot] = static_cast<int16_t>(weapon);

  // Read back after the write, so the affinities compared are those of the new pair. With one slot
  // empty there is no pair and no message.
  const int32_t first = GetEquippedWeapon(pad, 0);
  const int32_t second = GetEquippedWeapon(pad, 1);
  if (first >= 0 && second >= 0 &&
      GetStyleFromBits(GetWeaponRecord(GetWeaponTable(), first)) ==
          GetStyleFromBits(GetWeaponRecord(GetWeaponTable(), second))) {
    OpenFrameMessageAndWait(GetSystemText(kWpnSameAffinityText), 0, GetEquipPad(pad), nullptr);
  }
  HidePanel(&panelA, false);
  HidePanel(&panelB, false);
  menuState = kSubMenuOpening;
  timer = 0;
  page = kWpnPageSlots;
  SetFocusWindow(true);
  UpdateHelp(true, true);
  // The info menu may be absent, hence the test. The flag is raised only after a real change,
  // since a refused weapon has already returned above.
  if (CInfoMenuWin* menu = GetInfoMenuWin()) menu->reloadA = 1;
  PlayUiSe(kWpnEquipSound);
}

void CPersonalWpnEquip::OnOwnWeaponSkillView(void* object) {
  CPersonalWpnEquip* self = Page(object);
  self->skillWeapon = static_cast<int32_t>(self->ownList.list.GetCurrentItem());
  // Stops the marker, and Update passes the hold on to the panels. OnWeaponSkillWinReturn lifts it
  // again, so the two must stay paired.
  self->hold = 1;
  self->OpenWeaponSkillView(self->skillWeapon, kWpnPageWeapons);
}

// Weapon and pad are set before the window opens. backPage is the page the return listener
// restores, and with it the window that regains the focus.
void CPersonalWpnEquip::OpenWeaponSkillView(int32_t weapon, int32_t backPage) {
  skillView.weapon = weapon;
  skillView.pad = pad == 1 ? 1 : 0;
  skillView.OpenInfoWeaponSkillWin();
  skillView.SetFocusWindow(true);
  returnPage = backPage;
  page = kWpnPageSkills;
}

void CPersonalWpnEquip::OnWeaponSkillWinReturn(void* object) {
  CPersonalWpnEquip* self = Page(object);
  // The view may already be closing when it reports; closing it again would restart the motion.
  if (self->skillView.state != kWindowClosing) ClosePartWindow(&self->skillView, kWeaponSkillWinMotion, false);
  self->skillView.panel.hold = 0;
  self->page = self->returnPage;
  // Opened from the owned list, the view goes back to that list, with the holds lifted and its
  // help line restored. Opened from the slot menu, it gives the focus back to the page.
  if (self->returnPage == kWpnPageWeapons) {
    self->hold = 0;
    self->ownList.hold = 0;
    self->ownList.RefreshOwnWeaponHelp();
    self->ownList.SetFocusWindow(true);
  } else {
    self->SetFocusWindow(true);
  }
}
