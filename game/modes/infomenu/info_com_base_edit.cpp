/*
 * Lets the player pick one of side 0's bases and buy a power-up for it. Deciding a row in the base
 * list stores that base through SetSelectedEditBase, rebuilds the power-up list and opens the
 * control window, which gets the pad while menuState is 4. List events reach static handlers that
 * take their window as an untyped pointer, and the control window reports its end through the
 * window callback. The power-up code looks the selected base up again instead of being handed it,
 * so it must be stored before that list is rebuilt, drawn or decided.
 */
#include "game/modes/infomenu/info_com_base_edit.h"

#include <cstdint>

#include "engine/core/format_text.h"
#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/battle/hud/battle_map_window.h"
#include "game/battle/hud/hud_object_table.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_hud_support.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_layout_loading.h"
#include "game/battle/scene/battle_reduced_step.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/infomenu/battle_purpose_win.h"
#include "game/modes/infomenu/info_menu_state.h"
#include "game/modes/infomenu/info_menu_win.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/list_data_base.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_services.h"
#include "game/ui/ui_state.h"
#include "game/ui/window_sheet.h"

// Sections: the base list, the power-up list, the detail and funds
// windows, the power-up window, the command.

namespace {

constexpr int32_t kLayer = kDrawLayerAll;

// List events.
constexpr int32_t kEventRefused = 0;
constexpr int32_t kEventDecide = 1;
constexpr int32_t kEventCancel = 2;
constexpr int32_t kEventFirstMove = 13;
constexpr int32_t kEventLastMove = 16;

// Guides and frame message owners.
constexpr int32_t kBaseEditGuide = 244;
constexpr int32_t kOwnerPreparation = 8;
constexpr int32_t kOwnerBattle = 31;
constexpr int32_t kOwnerPowerUps = 17;
// The help entry of the command's first visit; a demo battle shows none.
constexpr int32_t kBaseEditHelpEntry = 107;
constexpr uint32_t kModeDemoBattle = 0x2u;

// Texts.
constexpr int32_t kBaseKindNames = 22734;  // main rows 22734..22739 by base kind
// Item 1 gives row 22737, the one BaseKindName reads for kind 3, and item 3 gives 22739 for kind
// 5.
constexpr int32_t kConversionNames = 22736;  // + item: the names of kinds 3..5
constexpr int32_t kConversionTexts = 22742;  // + item
constexpr int32_t kPowerUpNames = 935;       // system rows 935..938 by item
constexpr int32_t kPowerUpHeader = 934;
constexpr int32_t kLevelUpText = 1375;
constexpr int32_t kFundsLabel = 943;
constexpr int32_t kNothingToOffer = 1374;
constexpr int32_t kFundsShort = 2304;
constexpr int32_t kNotPossible = 1385;
constexpr int32_t kBaseKinds = 6;

constexpr int32_t kBodyColour = 1;
constexpr int32_t kLabelColour = 3;

const char* BaseKindName(int32_t kind) { return kind >= 0 && kind < kBaseKinds ? GetMainText(kBaseKindNames + kind) : ""; }

void SetText(CPrimFont* font, const char* text, float x, float y, float glyph, int32_t colour, float fit,
             int32_t alignment = TEXT_ALIGN_LEFT) {
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x, y}, TextPoint{glyph, glyph}, colour, 0, 0);
  context.alignment = alignment;
  font->SetString(&context, text != nullptr ? text : "", false, fit);
  font->SetHidden(false);
}

template <class Prim>
void Queue(Prim* prim) {
  PushDrawEntry(prim, prim + 1, kLayer);
}

bool IsMoveEvent(int32_t code) { return code >= kEventFirstMove && code <= kEventLastMove; }

}  // namespace

// ----------------------------------------------------------- the base list ---

void CUiSBaseEditListElement::Draw() {
  // Everything is hidden before the item is checked, so a row without a valid base keeps nothing
  // from the base it showed before.
  name.SetHidden(true);
  level.SetHidden(true);
  icon.SetHidden(true);
  levelMark.SetHidden(true);
  const int32_t id = static_cast<int32_t>(item);
  const BattleBaseRecord* base = id >= 0 && id < kBattleBases ? GetBaseRecord(id) : nullptr;
  if (base == nullptr) return;
  const int32_t colour = cursor ? 0 : 4;
  // The icon as a side-0 base shows it on the battle information list.
  SetSheetSprite(&icon, WINDOW_SHEET_MARK, 8, {x + 27.0f, y + 26.0f}, 1.0f);
  // The record's state is what indexes the kind names here: state 4 reads row 22738.
  SetText(&name, BaseKindName(base->state), x + 47.0f, y + 14.0f, 24.0f, colour, 144.0f);
  SetSheetSprite(&levelMark, WINDOW_SHEET_MARK, 5, {x + 207.0f, y + 15.0f}, 1.0f);
  char figure[16];
  FormatText(figure, sizeof(figure), "%d", base->level + 1);
  SetText(&level, figure, x + 244.0f, y + 15.0f, 24.0f, colour, 0.0f);
  Queue(&icon);
  Queue(&levelMark);
  Queue(&name);
  Queue(&level);
}

void CBaseEditListWin::SetUp() {
  CListWindow::SetUp();
  RebuildList();
}

// -------------------------------------------------------- the power-up list ---

bool IsPowerUpAllowed(int32_t item) {
  const BattleBaseRecord* base = GetBaseRecord(GetSelectedEditBase());
  // Item -1, or no selected base, is refused before the cost and count rules are asked; the list's
  // decide slots call this with whatever GetCurrentItem gives.
  if (base == nullptr || item < 0 || item >= kBasePowerUps) return false;
  return CanAffordPowerUp(base->state, item, base->level) && IsPowerUpCountAllowed(item);
}

void CUiPowerUpBaseEditListLine::Draw() {
  name.SetHidden(true);
  cost.SetHidden(true);
  icon.SetHidden(true);
  costMark.SetHidden(true);
  const int32_t id = static_cast<int32_t>(item);
  const BattleBaseRecord* base = GetBaseRecord(GetSelectedEditBase());
  if (base == nullptr || id < 0 || id >= kBasePowerUps) return;
  const bool allowed = IsPowerUpAllowed(id);
  // Cursor and permission pick one of four colours: 0 or 4 for an allowed row, 6 or 5 for a
  // refused one, the first of each pair under the cursor.
  const int32_t colour = allowed ? (cursor ? 0 : 4) : (cursor ? 6 : 5);
  const int32_t iconKind = id == EDIT_BASE_LEVEL_UP ? base->state : PowerUpTargetKind(id);
  SetSheetSprite(&icon, WINDOW_SHEET_MARK, 8 + (iconKind >= 0 ? 0 : 2), {x + 27.0f, y + 26.0f}, 1.0f);
  SetText(&name, GetSystemText(kPowerUpNames + id), x + 47.0f, y + 14.0f, 24.0f, colour, 150.0f);
  SetSheetSprite(&costMark, WINDOW_SHEET_MARK, 5, {x + 208.0f, y + 12.0f}, 1.0f);
  char figure[16];
  // The cost comes from the same state, item and level that IsPowerUpAllowed hands to
  // CanAffordPowerUp, so a change to one call must be made in the other as well.
  FormatText(figure, sizeof(figure), "%d", GetPowerUpCost(base->state, id, base->level));
  SetText(&cost, figure, x + 314.0f, y + 15.0f, 24.0f, colour, 0.0f, TEXT_ALIGN_RIGHT);
  Queue(&icon);
  Queue(&costMark);
  Queue(&name);
  Queue(&cost);
}

void CUiCUiPowerUpBaseEditListIndex::BeforeDraw() {
  SetupSheetSprite141(&frame, {x + 5.0f, y}, {318.0f, 36.0f});
  SetText(&header, GetSystemText(kPowerUpHeader), x + 47.0f, y + 6.0f, 24.0f, kLabelColour, 150.0f);
  SetSheetSprite(&marks[0], WINDOW_SHEET_MARK, 5, {x + 249.0f, y + 4.0f}, 1.0f);
  SetSheetSprite(&marks[1], WINDOW_SHEET_MARK, 5, {x + 208.0f, y + 4.0f}, 1.0f);
  Queue(&frame);
  Queue(&header);
  Queue(&marks[0]);
  Queue(&marks[1]);
}

void CBasePowerUpListWindow::SetUp() {
  CListWindow::SetUp();
  RebuildList();
}

// ------------------------------------------------ detail and funds windows ---

void CBaseEditExplainWin::SetUp() {
  x = 382.0f;
  y = 539.0f;
  width = 516.0f;
  height = 82.0f;
  blink = 0;
}

void CBaseEditExplainWin::OnUpdate() { blink += GetStepTicks(); }

void CBaseEditExplainWin::DrawContents() {
  for (CPrimFont& text : texts) text.SetHidden(true);
  SetupSheetSprite141(&frame, {x, y}, {width, height});
  Queue(&frame);
  // Called before the record is checked: for a base out of range it still clears the markers, so
  // the mark of the base shown before does not stay on the map.
  MarkBaseOnInfoMenuBattleMap(base, blink);
  const BattleBaseRecord* record = base >= 0 && base < kBattleBases ? GetBaseRecord(base) : nullptr;
  if (record == nullptr || !DrawBaseDetailPanel(texts, {x, y}, base, record->strength)) return;
  // DrawBaseDetailPanel sets texts 0 to 6; the others are queued as well but stay hidden from the
  // loop above.
  for (CPrimFont& text : texts) Queue(&text);
}

void CBaseEditPowerUpExplainWin::SetUp() {
  // Shares its left edge with the base detail window, and its bottom edge too: 467 + 154 = 621 =
  // 539 + 82.
  x = 382.0f;
  y = 467.0f;
  width = 484.0f;
  height = 154.0f;
  powerUp = -1;
}

void CBaseEditPowerUpExplainWin::DrawContents() {
  title.SetHidden(true);
  description.SetHidden(true);
  SetupSheetSprite141(&frame, {x, y}, {484.0f, 154.0f});
  Queue(&frame);
  if (powerUp < 0 || powerUp >= kBasePowerUps) return;
  const bool levelUp = powerUp == EDIT_BASE_LEVEL_UP;
  SetText(&title, levelUp ? GetSystemText(kPowerUpNames) : GetMainText(kConversionNames + powerUp), x + 26.0f,
          y + 18.0f, 22.0f, kLabelColour, 144.0f);
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x + 26.0f, y + 48.0f}, TextPoint{22.0f, 22.0f}, kBodyColour, 0, 0);
  context.lineSpacing = 8.0f;
  context.widthLimit = 440.0f;
  context.wrap = 1;
  description.SetString(&context, levelUp ? GetSystemText(kLevelUpText) : GetMainText(kConversionTexts + powerUp),
                        false, 0.0f);
  description.SetHidden(false);
  Queue(&title);
  Queue(&description);
}

void CUiHoldRscSupplyWindow::SetUp() {
  x = 506.0f;
  y = 51.0f;
  width = 266.0f;
  height = 44.0f;
  amount = 0;
}

void CUiHoldRscSupplyWindow::DrawContents() {
  SetupSheetSprite141(&frame, {x, y}, {width, height});
  SetText(&label, GetSystemText(kFundsLabel), x + 19.0f, y + 10.0f, 24.0f, kLabelColour, 100.0f);
  SetSheetSprite(&icon, WINDOW_SHEET_MARK, 5, {x + 124.0f, y + 8.0f}, 1.0f);
  char figure[16];
  FormatText(figure, sizeof(figure), "%d", amount);
  SetText(&this->figure, figure, x + 256.0f, y + 9.0f, 24.0f, 4, 0.0f,
          TEXT_ALIGN_RIGHT);
  Queue(&frame);
  Queue(&label);
  Queue(&icon);
  Queue(&this->figure);
}

// --------------------------------------------------------- the power-up window ---

void CBaseEditCtrlWindow::SetUp() {
  // SetUp can run again before an opening, so the children of the last run are dropped first and
  // the list and detail are not added twice.
  ClearChildren();
  list.SetUp();
  list.eventTarget = this;
  list.eventHandler = OnPowerUpListEvent;
  explain.SetUp();
  AddChild(&list);
  AddChild(&explain);
  selectedPowerUp = -1;
}

void CBaseEditCtrlWindow::ShowCurrentPowerUp() {
  const int32_t item = list.GetCurrentItem();
  // An item out of range keeps the earlier choice, and the detail goes on showing it.
  if (item >= 0 && item < kBasePowerUps) selectedPowerUp = item;
  explain.powerUp = selectedPowerUp;
}

void CBaseEditCtrlWindow::Open(int32_t open, int32_t, int32_t) {
  // A close takes both children down at once whatever immediate says, and calls no owner; the
  // event handler does that.
  if (open == 0) {
    list.Deactivate(kTransitionCloseAtOnce);
    explain.Deactivate(kTransitionCloseAtOnce);
    SetInputChild(nullptr);
    ReleaseCurFrameMessage(false);
    return;
  }
  CUiListBase* data = list.Data();
  // The cursor goes back to the top before the rebuild, and ShowCurrentPowerUp runs after it, so
  // the detail starts on the first row of the new list.
  if (data != nullptr) {
    data->cursor = 0;
    data->top = 0;
    data->scrollStage = 0;
    data->scrollState = kListScrollIdle;
  }
  list.ResetFilterParam();
  list.RebuildList();
  ShowCurrentPowerUp();
  list.Activate(1);
  explain.Activate(1);
  SetInputChild(&list);
  CountSideBaseKinds(GetBattleDataBlock(), 0);
  SetCurFrameMessageOwner(kOwnerPowerUps, false);
}

void CBaseEditCtrlWindow::OnPowerUpListEvent(void* object, int32_t code) {
  CBaseEditCtrlWindow* window = static_cast<CBaseEditCtrlWindow*>(object);
  if (window == nullptr) return;
  const int32_t item = window->list.GetCurrentItem();
  switch (code) {
    case kEventRefused:
      // Both rules may have failed; the count limit is then the one named, since lack of funds is
      // reported just when the count allows the item.
      OpenFrameMessageAndWait(GetSystemText(IsPowerUpCountAllowed(item) ? kFundsShort : kNotPossible), 0, 0, nullptr);
      break;
    case kEventDecide:
      // The purchase is made before the callback, so that OnPowerUpWindowEvent rebuilds the base
      // list from the changed record. That handler also closes this window through Open, which
      // releases the input child and the message; here just the two children go down.
      ApplyBasePowerUp(GetBaseRecord(GetSelectedEditBase()), item);
      window->list.Deactivate(kTransitionCloseAtOnce);
      window->explain.Deactivate(kTransitionCloseAtOnce);
      CallWindowCallback(window);
      break;
    case kEventCancel:
      window->Open(0, 0, 0);
      CallWindowCallback(window);
      break;
    default:
      if (IsMoveEvent(code)) window->ShowCurrentPowerUp();
      break;
  }
}

// ------------------------------------------------------------- the command ---

void CInfoComBaseEdit::SetUp() {
  if (TestAppBusyState()) return;
  list.SetUp();
  list.eventTarget = this;
  list.eventHandler = OnBaseListEvent;
  next = &list;
  explain.SetUp();
  ShowCurrentBase();
  // The chain is list, funds, explain and then control, unless withoutPowerUps cuts it after
  // explain. Update and Draw do not walk it but call the four windows themselves.
  list.next = &funds;
  funds.SetUp();
  funds.next = &explain;
  explain.next = nullptr;
  if (withoutPowerUps == 0) {
    control.SetUp();
    SetWindowCallback(&control, this, OnPowerUpWindowEvent);
    explain.next = &control;
    control.next = nullptr;
  }
  mapAlreadyShown = 0;
}

void CInfoComBaseEdit::ShowCurrentBase() {
  const int32_t item = list.GetCurrentItem();
  currentBase = item >= 0 && item < kBattleBases ? item : kNoSelectedBase;
  explain.base = currentBase;
}

void CInfoComBaseEdit::OnBaseListEvent(void* object, int32_t code) {
  CInfoComBaseEdit* command = static_cast<CInfoComBaseEdit*>(object);
  if (command == nullptr) return;
  switch (code) {
    case kEventDecide: {
      // Must come first: the rows' costs and IsPowerUpAllowed look the base up through
      // GetSelectedEditBase.
      SetSelectedEditBase(command->list.GetCurrentItem());
      command->control.list.ResetFilterParam();
      command->control.list.RebuildList();
      const CUiListBase* data = command->control.list.Data();
      // With no row to offer, the command stays in its open state with the base list active, and
      // the player can choose another base.
      if (data == nullptr || data->count <= 0) {
        OpenFrameMessageAndWait(GetSystemText(kNothingToOffer), 0, 0, nullptr);
        break;
      }
      command->list.Deactivate(kTransitionCloseAtOnce);
      command->control.Open(1, 0, 0);
      // State 4 makes Input hand the pad to the control window before the cancel and leave tests,
      // so those buttons are then its own matter.
      command->menuState = 4;
      UpdateArmyTargetRange(GetHudObjectTable(), kInfoMapLayoutPurpose);
      if (command->mapAlreadyShown == 0) ShowBattleMap(GetInfoMenuBattleMap(), false);
      break;
    }
    case kEventCancel:
      CallWindowCallback(command);
      break;
    default:
      if (IsMoveEvent(code)) command->ShowCurrentBase();
      break;
  }
}

void CInfoComBaseEdit::OnPowerUpWindowEvent(void* object) {
  CInfoComBaseEdit* command = static_cast<CInfoComBaseEdit*>(object);
  if (command == nullptr) return;
  // Reached after a purchase and after a cancel alike. In the cancel case the window has already
  // closed itself, and this close repeats it.
  command->control.Open(0, 0, 0);
  UpdateArmyTargetRange(GetHudObjectTable(), kInfoMapLayoutSituation);
  command->list.Activate(1);
  // A conversion can move the base in the list's order; the cursor stays
  // on the base just edited rather than going back to the top.
  const int32_t edited = GetSelectedEditBase();
  command->list.RebuildList();
  UiListBase::SelectId(command->list.Data(), edited);
  command->ShowCurrentBase();
  command->menuState = kSubMenuOpen;
  SetCurFrameMessageOwner(kOwnerPowerUps, false);
}

void CInfoComBaseEdit::Update() {
  StepOpenClose();
  list.Update();
  funds.Update();
  explain.Update();
  control.Update();
}

void CInfoComBaseEdit::Draw() {
  list.Draw();
  funds.Draw();
  explain.Draw();
  control.Draw();
}

bool CInfoComBaseEdit::Input() {
  if (menuState != kSubMenuOpen && menuState != 4 && menuState != 7) return false;
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr) return false;
  const uint32_t pressed = GetEntryPressed(pads, padWords[0]);
  if (menuState == 4) return control.Input();
  // Leaving the whole menu resumes the battle: the map goes at once, with
  // no leave of its own over the running battle.
  const bool leaving =
      (pressed & GetButtonMaskB(pads)) == 0 && (pressed & kInfoMenuLeaveButton) != 0 && !InPreparation();
  // The test repeats the one RunCancelOrLeave is about to make, cancel winning over leave, and
  // must precede it because that call may already close the command through the owner. In the
  // preparation phase the menu is not left, so the map is kept.
  if (leaving) {
    if (CInfoMap* map = GetInfoMenuBattleMap()) map->state = kWindowClosed;
  }
  if (RunCancelOrLeave(pads, pressed)) return true;
  if ((pressed & kPurposeButton) != 0 && TestGameModeFlags(kModePurposes, 0)) {
    // The battle map's purpose layout joins here with the battle map
    // window; no window opens.
    PlayUiSe(kUiSeDecide);
    return true;
  }
  return list.Input();
}

void CInfoComBaseEdit::Open(int32_t open, int32_t immediate, int32_t) {
  if (open != 0) {
    if (!TestProgressFlag256(SelectProgressCopy(GetGameProgressData(), false), kBaseEditHelpEntry) &&
        !TestGameModeFlags(kModeDemoBattle, 0)) {
      GetUiServices().requestHelpEntry(kBaseEditHelpEntry);
    }
    // Read before ShowBattleMap below; afterwards the command's own map would count as already
    // shown and be left up on closing.
    mapAlreadyShown = IsInfoMenuBattleMapShown() ? 1 : 0;
    if (menuState != kSubMenuClosed) return;
    timer = 0;
    closeAll = 0;
    menuState = immediate != 0 ? kSubMenuOpen : kSubMenuOpening;
    const CInfoMenuWin* menu = GetInfoMenuWin();
    SetScreenGuide(kBaseEditGuide, 0, menu != nullptr && menu->twoPads != 0 ? padWords[1] : -1);
    SetCurFrameMessageOwner(InPreparation() ? kOwnerPreparation : kOwnerBattle, false);
    UpdateArmyTargetRange(GetHudObjectTable(), kInfoMapLayoutSituation);
    if (mapAlreadyShown == 0) ShowBattleMap(GetInfoMenuBattleMap(), false);
    funds.Activate(1);
    explain.Activate(1);
    const int32_t controlling = padWords[1];
    // Pad 1 gives padEnabled[1] = 1 and padEnabled[0] = 0; with -1 both flags keep their values.
    if (controlling == 0 || controlling == 1) {
      list.padEnabled[controlling] = 1;
      list.padEnabled[1 - controlling] = 0;
    }
    list.Activate(1);
    ShowCurrentBase();
    return;
  }
  // An animated close is taken from state 3 or 4, a close at once from whatever is not closed: in
  // state 1, Open(0, 0, 0) is ignored while Open(0, 1, 0) goes through.
  if (menuState != kSubMenuOpen && menuState != 4 && (immediate == 0 || menuState == kSubMenuClosed)) return;
  timer = 0;
  menuState = immediate != 0 ? kSubMenuClosed : kSubMenuClosing;
  const int32_t kind = immediate != 0 ? kTransitionCloseAtOnce : 14;
  control.Open(0, immediate, 0);
  list.Deactivate(kind);
  funds.Deactivate(kind);
  explain.Deactivate(kind);
  if (mapAlreadyShown == 0) HideBattleMap(GetInfoMenuBattleMap(), false);
  UpdateArmyTargetRange(GetHudObjectTable(), kInfoMapLayoutBattle);
}

// Takes effect in two places: pad 1 makes Input read that pad's buttons alone, and the next Open
// enables it in the list and shuts out pad 0.
void SetBaseEditPad(CInfoComBaseEdit* command, int32_t pad) {
  if (command == nullptr) return;
  command->padWords[0] = pad;
  command->padWords[1] = pad;
}
