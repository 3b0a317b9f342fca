/*
 * Runs the hero set-up as a chain of child windows under one parent. The officer path goes type,
 * character, position, then minions for a ruler, then land; the edit army path goes type, army,
 * its officer, then land. A child leaves its outcome in its own fields and reports; the parent's
 * handler reads them and switches through a To... method, which closes the other steps before
 * opening the next. SetUp wires these callbacks, so it has to run before Open. Deciding a land
 * sets up the realm at once, and backing out of the confirmation undoes it.
 */
#include "game/realm/startup/hero_setup_window.h"

// Sections: the two-choice windows, the hero officer list, the minions,
// the land select, the edit armies, the window.

#include <algorithm>
#include <initializer_list>

#include "engine/core/pad_state_block.h"
#include "game/actor/core/actor_lead_links.h"
#include "game/actor/core/actor_spawn_points.h"
#include "game/app/edit_work_accessors.h"
#include "game/app/mode_services.h"
#include "game/app/scene_menu_model.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/edit_army_record.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_bushou_file_windows.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/realm/edit_officer_sync.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/startup/realm_start_flags.h"
#include "game/realm/startup/startup_draw.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/pad_event.h"
#include "game/ui/resource_slots.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_services.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kMaxOfficer = 2102;
constexpr int32_t kEventRefused = 0;
constexpr int32_t kEventDecide = 1;
constexpr int32_t kEventCancel = 2;
constexpr int32_t kEventClear = 4;
constexpr int32_t kEventUp = 13;
constexpr int32_t kEventDown = 14;
constexpr int32_t kOpenKind = 0;
constexpr int32_t kCloseKind = 13;
constexpr int32_t kTypeTexts[2] = {818, 819};
constexpr int32_t kRulerPosition = 1;
constexpr int32_t kFreePosition = 9;
constexpr int32_t kColourCurrent = 0;
constexpr int32_t kColourOther = 2;
constexpr int32_t kNoneText = 23;
constexpr int32_t kSlotCaptionRow = 288;
constexpr int32_t kSlotHelpEmpty = 17;
constexpr int32_t kSlotHelpFilled = 34;
constexpr float kSlotPitch = 38.0f;
constexpr uint8_t kMarkedCopyAlpha = 128;
constexpr float kHeroNameFitWidth = 144.0f;
constexpr uint8_t kOpaque = 255;
constexpr int32_t kMarkRecord = 2;
constexpr int32_t kAffirmative = 2;
constexpr int32_t kQuestionKind = 1;
constexpr int32_t kConfirmSound = 3;
constexpr uint32_t kPadStart = 0x8;
constexpr uint32_t kPadPanel = 0x100000;
constexpr uint32_t kPadPrevCategory = 0x40000;
constexpr uint32_t kPadNextCategory = 0x80000;
constexpr float kLandOfficersX = 97.0f;
constexpr float kLandOfficersY = 137.0f;

// Ids run from 0 to 2102 inclusive. The -1 of an empty slot fails this test, so callers can pass
// slot contents without checking them first.
bool IsOfficerId(int32_t officer) { return officer >= 0 && officer <= kMaxOfficer; }
// Events 5 to 8 and 13 to 16 count as cursor movement. Up (13) and down (14) are among them; clear
// (4) is not, so it starts no preview.
bool IsMovement(int32_t event) { return (event >= 5 && event <= 8) || (event >= 13 && event <= 16); }

void SetHelp(int32_t owner) { GetUiServices().setCurrentMessageOwner(owner, false); }

// An id out of range, such as the -1 of an empty slot, gives text 23 instead of a name, so the
// draw code can pass slots as they are.
const char* MinionName(int32_t officer) {
  if (!IsOfficerId(officer)) return GetSystemText(kNoneText);
  return GetCharacterLineName(officer, IsCharacterSelectEditName(officer)).text;
}

// The list's event handler into a member of the owning window.
template <class Owner, void (Owner::*Handler)(int32_t)>
void ListenTo(CDominyWindowBase* window, Owner* owner) {
  window->eventTarget = owner;
  // The member function is a template argument, so the lambda captures nothing. The owner travels
  // as an untyped pointer and is cast back to the same Owner type it was stored from; it must
  // outlive its use as the window's target.
  window->eventHandler = [](void* target, int32_t event) { (static_cast<Owner*>(target)->*Handler)(event); };
}

}  // namespace

// ---------------------------------------------------------- the two-choice windows

void CDominyEiyuuChoiceWin::DrawContents() {
  DrawStartupFrame(&frame_, *this);
  for (int32_t n = 0; n < 2; ++n) {
    // Row 0 is written at y + 32 and row 1 at y + 80. The row equal to choice takes the current
    // colour.
    WriteStartupText(&texts_[n], x + 32.0f, y + 32.0f + 48.0f * static_cast<float>(n), ChoiceText(n), 0.0f,
                     n == choice ? kColourCurrent : kColourOther);
  }
}

// Choice 0 shows text 818 and choice 1 text 819. The range test keeps other values from indexing
// past the table.
const char* CDominyEiyuuTypeSelectWin::ChoiceText(int32_t n) const {
  return n == 0 || n == 1 ? GetSystemText(kTypeTexts[n]) : "";
}

// Choice 0 names position 1 and choice 1 names position 9, so the row number is not the position
// number.
const char* CDominyEiyuuPositionSelectWin::ChoiceText(int32_t n) const {
  return n == 0 || n == 1 ? GetPositionName(n == 0 ? kRulerPosition : kFreePosition) : "";
}

// ----------------------------------------------------------- the hero officer list

void CDominyEiyuuCharacterSelectLine::Draw() {
  if (!active) return;
  const bool edit = item >= kFirstShownEditPerson && item <= kLastShownEditPerson;
  const CharacterLineName name = GetCharacterLineName(item, edit);
  if (marked) {
    SetSheetSprite(&mark_, WINDOW_SHEET_MARK, kMarkRecord, {x + 15.0f, y + 14.0f}, 1.0f);
    mark_.SetHidden(false);
    PushDrawEntry(&mark_, &mark_ + 1, 0);
  }
  // A taken edit officer who copies another is dimmed beside his mark.
  name_.alpha = marked && name.copies ? kMarkedCopyAlpha : kOpaque;
  // A disabled line takes the colour the officer lists give a marked one.
  WriteStartupText(&name_, x + 47.0f, y + 14.0f, name.text, 0.0f, CharacterLineColour(disabled, cursor, name.copies),
                   kHeroNameFitWidth);
}

// The officer id itself is the bit index, hence the range test. Callers rely on it: they pass the
// -1 of an empty slot here and nothing happens.
void CDominyEiyuuCharacterSelectListWin::Mark(int32_t officer, bool on) {
  CUiListBase* data = Data();
  if (data == nullptr || !IsOfficerId(officer)) return;
  SetListBit(*data, data->markedBits, officer, on);
}

bool CDominyEiyuuCharacterSelectListWin::IsMarked(int32_t officer) const {
  const CUiListBase* data = Data();
  return data != nullptr && IsOfficerId(officer) && TestListBit(*data, data->markedBits, officer);
}

void CDominyEiyuuCharacterSelectWindow::SetUp() {
  open = 0;
  list.SetUp();
  info.SetUp();
  // The IsChild tests let SetUp run again on the same window without adding a child twice.
  if (!IsChild(&list)) AddChild(&list);
  if (!IsChild(&info)) AddChild(&info);
  PlaceStartupWindow(&list, 97, 138, 378, 461);
  PlaceStartupWindow(&info, 905, 298, 274, 328);
  ListenTo<CDominyEiyuuCharacterSelectWindow, &CDominyEiyuuCharacterSelectWindow::OnListEvent>(&list, this);
  list.RebuildList();
}

void CDominyEiyuuCharacterSelectWindow::TearDown() {
  RemoveChild(&list);
  RemoveChild(&info);
  ClearInputChild();
}

// The result starts as cancelled and is replaced on a decide. The officer under the cursor is
// previewed at once here; later cursor moves go through the delay in OnUpdate.
void CDominyEiyuuCharacterSelectWindow::Open() {
  open = 1;
  result = kHeroSetupCancelled;
  previewPending = 0;
  previewDelay = 0;
  list.RebuildList();
  list.Activate(kOpenKind);
  info.Activate(kOpenKind);
  SetInputChild(&list);
  ShowCharacterPreview(&info, list.GetCurrentItem());
}

void CDominyEiyuuCharacterSelectWindow::Close() {
  open = 0;
  list.Deactivate(kCloseKind);
  info.Deactivate(kCloseKind);
  ClearInputChild();
  HideCharacterModel();
}

void CDominyEiyuuCharacterSelectWindow::OnListEvent(int32_t event) {
  if (locked != 0) return;
  const int32_t item = list.GetCurrentItem();
  // The chosen officer goes into both the battle request and the realm's player record before
  // Report, so the owner finds them set when OnCharacterResult runs. The request's second player
  // is cleared to -1.
  if (event == kEventDecide) {
    result = item;
    BattleRequest* request = GetBattleRequest();
    request->playerOfficer[0] = static_cast<int16_t>(item);
    request->playerOfficer[1] = -1;
    SetPlayerOfficer(item);
  } else if (event == kEventCancel) {
    result = kHeroSetupCancelled;
  } else {
    // A move hides the old model and puts the delay back to 0; OnUpdate shows the new officer once
    // StepCharacterPreview says so. Quick scrolling therefore keeps restarting the wait instead of
    // showing each officer passed.
    if (IsMovement(event)) {
      previewPending = 1;
      previewDelay = 0;
      HideCharacterModel();
    }
    // Movement and other events stop here: the owner hears of a decide or a cancel, nothing else.
    return;
  }
  Report();
}

void CDominyEiyuuCharacterSelectWindow::OnUpdate() {
  if (open == 0) return;
  if (StepCharacterPreview(&previewPending, &previewDelay)) ShowCharacterPreview(&info, list.GetCurrentItem());
  FollowViewerLoading(waitMessage, previewPending != 0);
}

// ------------------------------------------------------------------ the minions

void CDominyEiyuuMinionSlotlWin::Reset() {
  cursor = 0;
  std::fill(std::begin(minions), std::end(minions), -1);
}

// Officer 0 is a valid id, so a slot counts as filled from 0 upwards. A null window counts as
// having no minions.
bool HasAnyMinion(const CDominyEiyuuMinionSlotlWin* window) {
  if (window == nullptr) return false;
  return std::any_of(std::begin(window->minions), std::end(window->minions), [](int32_t m) { return m >= 0; });
}

// The refusal concerns the confirm row alone. A decide on an empty slot must pass, since that is
// how the officer list is opened to fill it.
bool CDominyEiyuuMinionSlotlWin::IsDecideRefused() { return cursor == kHeroMinionConfirmRow && !HasAnyMinion(this); }

// The cursor runs from 0 to the confirm row and wraps at both ends, so up from slot 0 lands on the
// confirm row.
bool CDominyEiyuuMinionSlotlWin::OnUp(bool) {
  cursor = cursor == 0 ? kHeroMinionConfirmRow : cursor - 1;
  return true;
}

bool CDominyEiyuuMinionSlotlWin::OnDown(bool) {
  cursor = cursor == kHeroMinionConfirmRow ? 0 : cursor + 1;
  return true;
}

// Jumps straight to the confirm row from wherever the cursor is. It confirms nothing: a decide
// there is still refused while no slot is filled.
bool CDominyEiyuuMinionSlotlWin::OnPadBit3() {
  cursor = kHeroMinionConfirmRow;
  return true;
}

// Keeps an officer in one slot at most by emptying whichever slot held him before. With 5 in slot
// 0 and 7 in slot 1, assigning 5 to slot 1 leaves slot 0 empty and drops 7. An id out of range
// empties the slot. The list's marks are not touched here; the caller keeps them in step.
void AssignMinionSlot(int32_t officer, CDominyEiyuuMinionSlotlWin* window, int32_t slot) {
  if (window == nullptr || slot < 0 || slot >= kHeroMinionSlots) return;
  if (IsOfficerId(officer)) {
    for (int32_t& minion : window->minions) {
      if (minion == officer) minion = -1;
    }
  }
  window->minions[slot] = IsOfficerId(officer) ? officer : -1;
}

void CDominyEiyuuMinionSlotlWin::DrawContents() {
  DrawStartupFrame(&frame_, *this);
  const CXLSBinary* editTexts = GetEditDataTextTable();
  for (int32_t n = 0; n < kHeroMinionSlots; ++n) {
    const float rowY = y + 16.0f + kSlotPitch * static_cast<float>(n);
    const int32_t colour = n == cursor ? kColourCurrent : kColourOther;
    // Captions are consecutive rows of the edit text table: slot 0 takes row 288, slot 1 row 289
    // and so on.
    WriteStartupText(&captions_[n], x + 24.0f, rowY, GetEditDataRowText(editTexts, kSlotCaptionRow + n), 0.0f,
                     colour);
    WriteStartupText(&names_[n], x + 144.0f, rowY, MinionName(minions[n]), 0.0f, colour);
  }
  // The confirm row, enabled once a slot holds an officer.
  const float confirmY = y + 16.0f + kSlotPitch * static_cast<float>(kHeroMinionSlots);
  // The frame is all that is drawn for this row. It also appears when the cursor stands here with
  // no slot filled, or the cursor would seem to vanish.
  if (HasAnyMinion(this) || cursor == kHeroMinionConfirmRow) {
    DrawStartupFrameAt(&confirm_, x + 16.0f, confirmY, width - 32.0f, kSlotPitch - 6.0f);
  }
}

void CDominyEiyuuMinionSelWin::SetUp() {
  slots.SetUp();
  list.SetUp();
  info.SetUp();
  CWindow* const children[] = {&slots, &list, &info};
  for (CWindow* child : children) {
    if (!IsChild(child)) AddChild(child);
  }
  PlaceStartupWindow(&list, 97, 138, 378, 461);
  PlaceStartupWindow(&slots, 97, 136, 378, 400);
  PlaceStartupWindow(&info, 905, 298, 274, 328);
  ListenTo<CDominyEiyuuMinionSelWin, &CDominyEiyuuMinionSelWin::OnMinionSlotEvent>(&slots, this);
  ListenTo<CDominyEiyuuMinionSelWin, &CDominyEiyuuMinionSelWin::OnMinionListEvent>(&list, this);
  done = 0;
  previewed = -1;
}

void CDominyEiyuuMinionSelWin::TearDown() {
  CWindow* const children[] = {&slots, &list, &info};
  for (CWindow* child : children) RemoveChild(child);
  ClearInputChild();
}

// Starts the step afresh for this hero. The slots are emptied and the marks of officers 0 to 2102
// are cleared together, because a mark is meant to say that the officer sits in a slot.
void CDominyEiyuuMinionSelWin::Open(int32_t officer) {
  hero = officer;
  done = 0;
  slots.Reset();
  list.RebuildList();
  for (int32_t n = 0; n <= kMaxOfficer; ++n) list.Mark(n, false);
  info.Activate(kOpenKind);
  ToSlots();
}

// The way back from the land select. Unlike Open it leaves the slots, their cursor and the list's
// marks as they were.
void CDominyEiyuuMinionSelWin::Resume() {
  info.Activate(kOpenKind);
  ToSlots();
}

void CDominyEiyuuMinionSelWin::Close() {
  slots.Deactivate(kCloseKind);
  list.Deactivate(kCloseKind);
  info.Deactivate(kCloseKind);
  ClearInputChild();
}

void CDominyEiyuuMinionSelWin::Preview(int32_t officer) {
  previewed = officer;
  ShowCharacterPreview(&info, officer);
}

// The list and the slots lie over the same place: one of them is up at a
// time.
void CDominyEiyuuMinionSelWin::ToSlots() {
  list.Deactivate(kCloseKind);
  slots.Activate(kOpenKind);
  SetInputChild(&slots);
  SetHelpOwner();
}

void CDominyEiyuuMinionSelWin::SetHelpOwner() {
  // The cursor test has to come first: on the confirm row the cursor is no slot index, and the
  // array must not be read with it.
  const bool filled = slots.cursor < kHeroMinionSlots && slots.minions[slots.cursor] >= 0;
  SetHelp(filled ? kSlotHelpFilled : kSlotHelpEmpty);
}

void CDominyEiyuuMinionSelWin::OnMinionSlotEvent(int32_t event) {
  const int32_t cursor = slots.cursor;
  switch (event) {
    case kEventDecide:
      // Opens the officer list for this slot. The slot cursor stays where it is, and
      // OnMinionListEvent uses it to know which slot to fill.
      if (cursor < kHeroMinionSlots) {
        slots.Deactivate(kCloseKind);
        list.Activate(kOpenKind);
        SetInputChild(&list);
        SetHelp(kSlotHelpEmpty);
        Preview(list.GetCurrentItem());
        return;
      }
      // The slots refuse the confirm row while every slot is empty.
      if (!HasAnyMinion(&slots)) return;
      // Set before Report, since OnMinionResult reads it to tell a confirmation from a cancel.
      done = 1;
      Report();
      return;
    case kEventCancel:
      done = 0;
      // The marks go before the slots are reset, because Reset overwrites the ids needed to find
      // them. Empty slots pass -1, which Mark ignores.
      for (int32_t minion : slots.minions) list.Mark(minion, false);
      slots.Reset();
      Report();
      return;
    case kEventClear:
      if (cursor < kHeroMinionSlots) {
        // Unmark first, then empty the slot: the id is lost after the next line.
        list.Mark(slots.minions[cursor], false);
        slots.minions[cursor] = -1;
      }
      SetHelpOwner();
      return;
    case kEventUp:
    case kEventDown:
      // An empty slot passes -1 to the preview. On the confirm row nothing new is previewed, so
      // the last officer stays shown.
      if (cursor < kHeroMinionSlots) Preview(slots.minions[cursor]);
      SetHelpOwner();
      return;
    case kEventRefused:
    default: return;
  }
}

void CDominyEiyuuMinionSelWin::OnMinionListEvent(int32_t event) {
  const int32_t item = list.GetCurrentItem();
  if (event == kEventDecide) {
    // The hero leads his minions; he cannot be one of them.
    if (item == hero) return;
    const int32_t cursor = slots.cursor;
    // The officer being replaced loses his mark here, while the slot still names him. With 5 in
    // slot 0 and 7 in slot 1, choosing 5 for slot 1 unmarks 7, moves 5 over and marks 5 again.
    // Choosing the officer already in the slot skips this step.
    if (cursor < kHeroMinionSlots && slots.minions[cursor] != item) list.Mark(slots.minions[cursor], false);
    AssignMinionSlot(item, &slots, cursor);
    list.Mark(item, true);
    Preview(item);
    ToSlots();
    return;
  }
  if (event == kEventCancel) {
    // Moving through the list changed the preview, so a cancel brings back the officer the slot
    // still holds.
    if (slots.cursor < kHeroMinionSlots) Preview(slots.minions[slots.cursor]);
    ToSlots();
    return;
  }
  // Here the preview follows the cursor at once, without the delay the character select uses.
  if (IsMovement(event)) Preview(item);
}

// ---------------------------------------------------------------- the land select

void CDominyEiyuuLandSelWin::SetUp() {
  map.SetUp();
  officers.SetUp();
  for (CWindow* child : {static_cast<CWindow*>(&map), static_cast<CWindow*>(&officers),
                         static_cast<CWindow*>(&regionInfo), static_cast<CWindow*>(&regionItems)}) {
    if (!IsChild(child)) AddChild(child);
  }
  PlaceStartupWindow(&map, 632, 166, 600, 480);
  PlaceDominyWindow(&officers, kLandOfficersX, kLandOfficersY);
  // The map is the one child given an event handler. The officer list is paged from OnInput, and
  // the region pages just show what ShowLand gives them.
  ListenTo<CDominyEiyuuLandSelWin, &CDominyEiyuuLandSelWin::OnMapEvent>(&map, this);
}

void CDominyEiyuuLandSelWin::TearDown() {
  RemoveChild(&map);
  RemoveChild(&officers);
  RemoveChild(&regionInfo);
  RemoveChild(&regionItems);
  ClearInputChild();
}

// Takes a copy of the choice made so far; its land is filled in when the player decides on the
// map.
void CDominyEiyuuLandSelWin::Open(const HeroStartChoice& start) {
  choice = start;
  confirming = 0;
  busy = 0;
  done = 0;
  panel = 0;
  question = -1;
  map.mode = 1;
  map.cursorShown = 1;
  SetLandMaskAll(&map, true);
  map.Activate(kOpenKind);
  SetInputChild(&map);
  ShowLand(map.cursorLand);
  // A list left from an earlier visit would show the officers as they
  // stood then.
  officers.Refill();
  // The parent closes the land window before opening it, which leaves both shown flags at 0. With
  // panel at 0 this call therefore brings up the region pages and leaves the officer list down.
  ShowPanel(true);
  UpdateScreenGuide(kLandSelectGuideEntry, 0);
}

void CDominyEiyuuLandSelWin::Close() {
  map.Deactivate(kCloseKind);
  ShowPanel(false);
  ClearInputChild();
}

void CDominyEiyuuLandSelWin::OnMapEvent(int32_t event) {
  if (confirming != 0) return;
  if (event == kEventDecide) {
    const int32_t land = map.cursorLand;
    // A decide with the cursor on no valid land is ignored, so SetupNewRealm gets an index within
    // the map.
    if (land < 0 || land >= kLandMapLands) return;
    choice.land = land;
    // This changes the realm already, before the player has confirmed. On failure confirming stays
    // 0 and the map keeps its input, so another land can be tried.
    if (!SetupNewRealm(choice)) return;
    confirming = 1;
    // Makes OnInput swallow presses until the next OnUpdate, so the press that chose the land
    // cannot also answer the confirmation.
    busy = 1;
    // The map keeps the land; its own input is off while confirming.
    ClearInputChild();
    // Panel 1 is the officer list, which now shows the hero in the chosen land.
    panel = 1;
    ShowPanel(true);
    ShowLand(land);
    // The set-up has just placed the hero (and his minions) in the land.
    officers.Refill();
    SetHelp(kLandConfirmHelpOwner);
    return;
  }
  if (event == kEventCancel) {
    done = 0;
    Report();
    return;
  }
  if (IsMovement(event)) ShowLand(map.cursorLand);
}

// Reads the pad itself while confirming, when the map has no input of its own; before that it
// returns false. The branches are tried in order and one is taken: cancel comes before start, so
// pressing both asks the cancel question.
bool CDominyEiyuuLandSelWin::OnInput() {
  if (confirming == 0) return false;
  // Everything waits while a question is open or the set-up runs.
  if (question >= 0 || busy != 0) return true;
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr) return true;
  const uint32_t pressed = GetPressed(pads, 0);
  bool accepted = false;
  if ((pressed & GetButtonMaskB(pads)) != 0) {
    Ask(kLandCancelQuestionText);
    accepted = true;
  } else if ((pressed & kPadStart) != 0) {
    Ask(kLandStartQuestionText);
    accepted = true;
  } else if ((pressed & kPadPanel) != 0) {
    panel = panel == 0 ? 1 : 0;
    ShowPanel(true);
    accepted = true;
  } else if ((pressed & (kPadPrevCategory | kPadNextCategory)) != 0 && officersShown != 0) {
    // Paging works while the officer list is up. If both buttons are pressed, the previous page
    // wins.
    if ((pressed & kPadPrevCategory) != 0) {
      officers.PrevLandOfficerPage();
    } else {
      officers.NextLandOfficerPage();
    }
    accepted = true;
  } else {
    const struct {
      uint32_t bit;
      bool (CLandMap::*move)(bool);
    } moves[] = {{kPadUp, &CLandMap::OnUp}, {kPadDown, &CLandMap::OnDown}, {kPadLeft, &CLandMap::OnLeft},
                 {kPadRight, &CLandMap::OnRight}};
    // The first direction that is pressed and that the map accepts wins; a refused one lets the
    // next be tried. This is browsing: the cursor and the pages move, but choice.land and the
    // realm already set up stay with the land decided on.
    for (const auto& m : moves) {
      if ((pressed & m.bit) != 0 && (map.*m.move)(true)) {
        ShowLand(map.cursorLand);
        accepted = true;
        break;
      }
    }
  }
  // One sound for whatever was accepted; a refused move stays silent.
  if (accepted) PlayUiSe(kConfirmSound);
  return true;
}

void CDominyEiyuuLandSelWin::OnUpdate() {
  // The realm set-up runs at once; its wait ends on the next frame.
  if (confirming != 0 && busy != 0) busy = 0;
}

void CDominyEiyuuLandSelWin::Ask(int32_t text) {
  const UiServices& ui = GetUiServices();
  // Without a screen to ask on, nothing is asked and nothing waits.
  if (!ui.openFrameQuestion(GetSystemText(text), kQuestionKind, 0)) return;
  // Remembers which of the two questions is open, because the callback delivers an answer without
  // saying what was asked. A value of 0 or more also holds back OnInput.
  question = text;
  ui.setFrameMessageCallback(this, [](void* window) {
    static_cast<CDominyEiyuuLandSelWin*>(window)->OnQuestionAnswered(GetUiServices().frameMessageAnswer());
  });
}

void CDominyEiyuuLandSelWin::OnQuestionAnswered(int32_t answer) {
  // The question is cleared before the answer is acted on, so input is free again whichever way it
  // goes. An answer other than 2 changes nothing else: the window goes on confirming.
  const int32_t asked = question;
  question = -1;
  if (answer != kAffirmative) return;
  if (asked == kLandCancelQuestionText) {
    BackToChoosing();
  } else if (asked == kLandStartQuestionText) {
    // The start is final from here, so the undo data is dropped before the owner hears of it.
    DiscardNewRealmSetupUndo();
    done = 1;
    Report();
  }
}

// Takes back what SetupNewRealm did and gives the map its input again. The officer, role and
// companions in choice are kept, so another land can be decided at once. Panel 0 swaps the officer
// list for the region pages.
void CDominyEiyuuLandSelWin::BackToChoosing() {
  (void)UndoNewRealmSetup();
  confirming = 0;
  busy = 0;
  done = 0;
  panel = 0;
  ShowPanel(true);
  SetInputChild(&map);
}

// Fills the region pages and the officer list together, hidden or not, so ShowPanel can switch
// between them without loading anything.
void CDominyEiyuuLandSelWin::ShowLand(int32_t land) {
  shownLand = land;
  regionInfo.SetLand(land);
  FillRegionItems(&regionItems.data, land);
  (void)officers.ShowLand(land);
}

// At most one of the officer list and the region pages is up. Going from panel 0 to 1 with the map
// open activates the list, then takes the two pages down; mapOpen false takes down whichever is
// up. Calls that change nothing send no second Activate or Deactivate.
void CDominyEiyuuLandSelWin::ShowPanel(bool mapOpen) {
  // A page still closing counts as shown, so the pages keep their own
  // state rather than asking theirs.
  const uint8_t listShown = mapOpen && panel == 1 ? 1 : 0;
  if (listShown != officersShown) {
    officersShown = listShown;
    if (listShown != 0) {
      officers.Activate(kOpenKind);
    } else {
      officers.Deactivate(kCloseKind);
    }
  }
  const uint8_t shown = mapOpen && panel == 0 ? 1 : 0;
  if (shown == pagesShown) return;
  pagesShown = shown;
  for (CDominyWindowBase* page : {static_cast<CDominyWindowBase*>(&regionInfo),
                                  static_cast<CDominyWindowBase*>(&regionItems)}) {
    if (shown != 0) {
      page->Activate(kOpenKind);
    } else {
      page->Deactivate(kCloseKind);
    }
  }
}

// ------------------------------------------------------------------ the edit armies

bool IsEditArmyInUse(int32_t army) {
  const RealmArmyRecord* record = GetRealmArmy(static_cast<const EditOfficerTable*>(GetEditOfficerTable()), army);
  return record != nullptr && (record->flags & 0x1) != 0;
}

void CUiLineEiyuuEditArmyFileSel::Draw() {
  if (!active) return;
  // The buffer is a member and outlives the draw, so it is emptied first; otherwise a line
  // scrolled onto an unused army would keep the previous name.
  text_[0] = '\0';
  const bool used = IsEditArmyInUse(item);
  if (used) {
    (void)GetRealmArmyName(GetEditOfficerTable(), item, text_, static_cast<int32_t>(sizeof(text_)));
  }
  // The realm copy's flag byte is the edit army's: bit 1 is the protection
  // the edit mode's army files mark, drawn as they draw it.
  const RealmArmyRecord* record = GetRealmArmy(static_cast<const EditOfficerTable*>(GetEditOfficerTable()), item);
  // The used test also covers the null case: it is true only if the same lookup found a record.
  if (used && TestRealmArmyFlag(record, 1)) {
    SetSheetSprite(&icon_, WINDOW_SHEET_COMMON, kFileLineMarkRecord, {x + 16.0f, y + 14.0f}, 1.0f);
    icon_.SetHidden(false);
    PushDrawEntry(&icon_, &icon_ + 1, 0);
  } else {
    // The icon is kept between draws, so it has to be hidden again when the line moves to an army
    // without the flag.
    icon_.SetHidden(true);
  }
  WriteStartupText(&name_, x + 48.0f, y + 14.0f, text_, 0.0f, FileWindowLineColour(cursor, disabled));
}

void CDominyEiyuuEditArmySelectWindow::SetUp() {
  open = 0;
  list.SetUp();
  if (!IsChild(&list)) AddChild(&list);
  PlaceStartupWindow(&list, 97, 136, 378, 461);
  ListenTo<CDominyEiyuuEditArmySelectWindow, &CDominyEiyuuEditArmySelectWindow::OnListEvent>(&list, this);
}

void CDominyEiyuuEditArmySelectWindow::TearDown() {
  RemoveChild(&list);
  ClearInputChild();
}

namespace {

// A created officer of the edit armies on the model viewer, reloaded since
// his look may have changed under the same id; anyone else turns the
// viewer's display off.
void ShowEditArmyPerson(int32_t person) {
  if (person < kFirstShownEditPerson || person > kLastShownEditPerson) {
    HideCharacterModel();
    return;
  }
  ModelViewerContext* viewer = GetModelViewerContext();
  SetViewerPerson(viewer, person, true, false);
  viewer->visible = 1;
}

}  // namespace

void CDominyEiyuuEditArmySelectWindow::Open() {
  open = 1;
  result = -1;
  preview = 0;
  previewDelay = 0;
  list.RebuildList();
  list.Activate(kOpenKind);
  SetInputChild(&list);
  ShowArmy(list.GetCurrentItem());
}

// Previews the officer in the army's first slot. The lookup takes two steps: army and position
// give an edit slot, and the edit slot gives the officer. An unused army sets empty and hides the
// model.
void CDominyEiyuuEditArmySelectWindow::ShowArmy(int32_t army) {
  shownArmy = army;
  const bool inUse = IsEditArmyInUse(army);
  empty = inUse ? 0 : 1;
  if (inUse) {
    ShowEditArmyPerson(GetEditSlotOfficer(GetEditArmyMemberSlot(army, 0)));
  } else {
    HideCharacterModel();
  }
}

void CDominyEiyuuEditArmySelectWindow::OnUpdate() {
  if (open == 0) return;
  if (StepCharacterPreview(&preview, &previewDelay)) ShowArmy(list.GetCurrentItem());
  FollowViewerLoading(waitMessage, preview != 0);
}

void CDominyEiyuuEditArmySelectWindow::Close() {
  open = 0;
  list.Deactivate(kCloseKind);
  ClearInputChild();
}

void CDominyEiyuuEditArmySelectWindow::OnListEvent(int32_t event) {
  const int32_t item = list.GetCurrentItem();
  if (event == kEventDecide) {
    // An army not in use has nobody to play.
    if (!IsEditArmyInUse(item)) return;
    // The result is an army index, not an officer; the owner tests it against the army count, and
    // -1 sends the player back.
    result = item;
  } else if (event == kEventCancel) {
    result = -1;
  } else {
    if (IsMovement(event)) {
      preview = 1;
      previewDelay = 0;
      HideCharacterModel();
    }
    return;
  }
  Report();
}

// There is no confirm row in this list, so the cursor wraps between the first and last officer
// slots.
bool CDominyEiyuuEditArmySlotWin::OnUp(bool) {
  cursor = cursor == 0 ? kArmyOfficerSlots - 1 : cursor - 1;
  return true;
}

bool CDominyEiyuuEditArmySlotWin::OnDown(bool) {
  cursor = cursor == kArmyOfficerSlots - 1 ? 0 : cursor + 1;
  return true;
}

void CDominyEiyuuEditArmySlotWin::DrawContents() {
  DrawStartupFrame(&frame_, *this);
  for (int32_t n = 0; n < kArmyOfficerSlots; ++n) {
    WriteStartupText(&rows_[n], x + 24.0f, y + 16.0f + kSlotPitch * static_cast<float>(n),
                     MinionName(GetEditArmySlotOfficer(army, n)), 0.0f, n == cursor ? kColourCurrent : kColourOther);
  }
}

void CDominyEiyuuEditArmyBushouSelWin::SetUp() {
  open = 0;
  slots.SetUp();
  if (!IsChild(&slots)) AddChild(&slots);
  PlaceStartupWindow(&slots, 841, 106, 360, 420);
  ListenTo<CDominyEiyuuEditArmyBushouSelWin, &CDominyEiyuuEditArmyBushouSelWin::OnSlotEvent>(&slots, this);
}

void CDominyEiyuuEditArmyBushouSelWin::TearDown() {
  RemoveChild(&slots);
  ClearInputChild();
}

void ShowArmySlotPerson(int32_t editSlot, CDominyEiyuuEditArmyBushouSelWin* window) {
  if (window == nullptr) return;
  // Without an edit slot only the flag changes. After a cursor move OnSlotEvent has already hidden
  // the previous model, so none is left standing.
  if (editSlot == -1) {
    window->empty = 1;
    return;
  }
  const EditOfficerData* entry =
      GetEditOfficerEntry(static_cast<const EditOfficerTable*>(GetEditOfficerTable()), editSlot);
  // A missing entry and an entry not in use both count as empty.
  window->empty = entry != nullptr && IsEditOfficerInUse(entry) ? 0 : 1;
  // The person the entry's look names, which need not be the entry's own.
  ShowEditArmyPerson(GetEditSlotOfficer(editSlot));
}

void CDominyEiyuuEditArmyBushouSelWin::Open(int32_t chosen) {
  open = 1;
  army = chosen;
  result = -1;
  previewPending = 0;
  previewDelay = 0;
  // The slot list draws names from its own copy of the army index, so it must be set together with
  // this window's. The cursor goes to 0 to match the first preview below.
  slots.army = chosen;
  slots.cursor = 0;
  slots.Activate(kOpenKind);
  SetInputChild(&slots);
  ShowArmySlotPerson(GetEditArmyMemberSlot(army, 0), this);
}

void CDominyEiyuuEditArmyBushouSelWin::Close() {
  open = 0;
  slots.Deactivate(kCloseKind);
  ClearInputChild();
  HideCharacterModel();
}

void CDominyEiyuuEditArmyBushouSelWin::OnUpdate() {
  if (open == 0) return;
  if (StepCharacterPreview(&previewPending, &previewDelay)) {
    ShowArmySlotPerson(GetEditArmyMemberSlot(army, slots.cursor), this);
  }
  FollowViewerLoading(waitMessage, previewPending != 0);
}

void CDominyEiyuuEditArmyBushouSelWin::OnSlotEvent(int32_t event) {
  if (event == kEventDecide) {
    // The owner checks this with IsOfficerId, so an id out of range leads back to the army list
    // just as a cancel does.
    result = GetEditArmySlotOfficer(army, slots.cursor);
  } else if (event == kEventCancel) {
    result = -1;
  } else {
    if (IsMovement(event)) {
      previewPending = 1;
      previewDelay = 0;
      HideCharacterModel();
    }
    return;
  }
  Report();
}

// ------------------------------------------------------------------ the window

void CDominyScenarioEiyuuSelectWindow::SetUp() {
  // With a realm loaded, no child is added and no callback is wired.
  if (IsRealmLoaded()) return;
  typeWin.SetUp();
  character.SetUp();
  positionWin.SetUp();
  land.SetUp();
  army.SetUp();
  armyOfficer.SetUp();
  minion.SetUp();
  if (!IsChild(&typeWin)) AddChild(&typeWin);
  if (!IsChild(&character)) AddCtrlChild(&character);
  if (!IsChild(&positionWin)) AddChild(&positionWin);
  // These controls report through owner and onResult when their step is over, while the type and
  // position windows pass their events straight to the ListenTo handlers.
  CWindow* const controls[] = {&land, &army, &armyOfficer, &minion};
  for (CWindow* child : controls) {
    if (!IsChild(child)) AddCtrlChild(child);
  }
  PlaceStartupWindow(&typeWin, 402, 286, 476, 148);
  PlaceStartupWindow(&positionWin, 512, 288, 256, 148);
  ListenTo<CDominyScenarioEiyuuSelectWindow, &CDominyScenarioEiyuuSelectWindow::OnTypeEvent>(&typeWin, this);
  ListenTo<CDominyScenarioEiyuuSelectWindow, &CDominyScenarioEiyuuSelectWindow::OnPositionEvent>(&positionWin, this);
  character.owner = this;
  character.onResult = [](void* w) { static_cast<CDominyScenarioEiyuuSelectWindow*>(w)->OnCharacterResult(); };
  // The wait message is handed down here, so it has to be set on this window before SetUp runs.
  character.waitMessage = waitMessage;
  army.waitMessage = waitMessage;
  armyOfficer.waitMessage = waitMessage;
  minion.owner = this;
  minion.onResult = [](void* w) { static_cast<CDominyScenarioEiyuuSelectWindow*>(w)->OnMinionResult(); };
  land.owner = this;
  land.onResult = [](void* w) { static_cast<CDominyScenarioEiyuuSelectWindow*>(w)->OnLandResult(); };
  army.owner = this;
  army.onResult = [](void* w) { static_cast<CDominyScenarioEiyuuSelectWindow*>(w)->OnEditArmyResult(); };
  armyOfficer.owner = this;
  armyOfficer.onResult = [](void* w) {
    static_cast<CDominyScenarioEiyuuSelectWindow*>(w)->OnEditArmyOfficerResult();
  };
  step = kHeroStepType;
  open = 0;
  result = kHeroSetupCancelled;
  // Cleared on each set-up, so a caller that wants the type step skipped must set it after SetUp
  // and before Open.
  skipType = 0;
}

void CDominyScenarioEiyuuSelectWindow::TearDown() {
  character.TearDown();
  land.TearDown();
  army.TearDown();
  armyOfficer.TearDown();
  minion.TearDown();
  CWindow* const children[] = {&typeWin, &character, &positionWin, &land, &army, &armyOfficer, &minion};
  for (CWindow* child : children) RemoveChild(child);
  ClearInputChild();
}

void CDominyScenarioEiyuuSelectWindow::Open() {
  open = 1;
  result = kHeroSetupCancelled;
  if (skipType != 0) {
    // The skipped type window still answers for the path: PrepareLandSelect
    // and the land's way back read it, and a set-up cancelled earlier may
    // have left the edit armies chosen there.
    typeWin.choice = kHeroTypeOfficer;
    ToCharacter();
  } else {
    ToType();
  }
  UpdateScreenGuide(kHeroSetupGuideEntry, 0);
  SetHelp(kHeroSetupHelpOwner);
  // A slot that holds the picture already keeps it.
  SetResourceSlot(kScreenGuideSlot, kHeroSetupResource);
}

void CDominyScenarioEiyuuSelectWindow::Close() {
  open = 0;
  DeactivateAll();
}

void CDominyScenarioEiyuuSelectWindow::DeactivateAll() {
  typeWin.Deactivate(kCloseKind);
  positionWin.Deactivate(kCloseKind);
  // The open tests matter: closing the character or army officer window hides the model, so
  // closing one that is already down would remove a preview that RefreshStartPreview has just put
  // up for the land step. The minion and land windows hide no model and are closed regardless.
  if (character.open != 0) character.Close();
  minion.Close();
  land.Close();
  if (army.open != 0) army.Close();
  if (armyOfficer.open != 0) armyOfficer.Close();
  ClearInputChild();
}

void CDominyScenarioEiyuuSelectWindow::Finish(int32_t officer) {
  result = officer;
  Report();
}

void CDominyScenarioEiyuuSelectWindow::ToType() {
  // Comes first in this and the other To... steps, because it also clears the input child; run
  // later, it would take input from the window just opened.
  DeactivateAll();
  step = kHeroStepType;
  typeWin.Activate(kOpenKind);
  SetInputChild(&typeWin);
}

void CDominyScenarioEiyuuSelectWindow::ToCharacter() {
  DeactivateAll();
  step = kHeroStepCharacter;
  character.Open();
  SetInputChild(&character);
}

void CDominyScenarioEiyuuSelectWindow::ToPosition() {
  DeactivateAll();
  step = kHeroStepPosition;
  positionWin.Activate(kOpenKind);
  SetInputChild(&positionWin);
}

void CDominyScenarioEiyuuSelectWindow::ToMinions(bool fresh) {
  DeactivateAll();
  step = kHeroStepMinions;
  if (fresh) {
    // The character window keeps its result after closing, so the hero's id is still there for the
    // minion list to refuse.
    minion.Open(character.result);
  } else {
    minion.Resume();
  }
  SetInputChild(&minion);
}

void CDominyScenarioEiyuuSelectWindow::ToLand() {
  // Both paths meet here; PrepareLandSelect tells them apart by the type window's choice.
  const HeroStartChoice start = PrepareLandSelect();
  DeactivateAll();
  step = kHeroStepLand;
  land.Open(start);
  SetInputChild(&land);
}

void CDominyScenarioEiyuuSelectWindow::ToEditArmy() {
  DeactivateAll();
  step = kHeroStepEditArmy;
  army.Open();
  SetInputChild(&army);
}

void CDominyScenarioEiyuuSelectWindow::ToEditArmyOfficer() {
  DeactivateAll();
  step = kHeroStepEditArmyOfficer;
  armyOfficer.Open(army.result);
  SetInputChild(&armyOfficer);
}

HeroStartChoice CDominyScenarioEiyuuSelectWindow::PrepareLandSelect() const {
  HeroStartChoice start;
  if (typeWin.choice == kHeroTypeEditArmy) {
    start.officer = armyOfficer.result;
    start.army = army.result;
    // The officer in the army's first slot rules it; another officer of the army joins as a
    // member. For example, picking the one in slot 0 gives the ruler role, the one in slot 2
    // normally the member role.
    start.role = start.officer == GetEditArmySlotOfficer(army.result, 0) ? kHeroRoleRuler : kHeroRoleMember;
    return start;
  }
  start.officer = character.result;
  start.role = kHeroRoleFree;
  if (positionWin.choice == kHeroPositionRuler) {
    // Copied for a ruler only, since the slots may still hold officers from an earlier set-up that
    // a free hero must not take along. companions needs room for as many entries as there are
    // minion slots.
    std::copy(std::begin(minion.slots.minions), std::end(minion.slots.minions), std::begin(start.companions));
    start.role = kHeroRoleRuler;
  }
  return start;
}

void CDominyScenarioEiyuuSelectWindow::OnTypeEvent(int32_t event) {
  if (event == kEventDecide) {
    if (typeWin.choice == kHeroTypeEditArmy) {
      ToEditArmy();
    } else {
      ToCharacter();
    }
    return;
  }
  // Cursor movement needs no answer here: the window draws its own choice.
  if (event != kEventCancel) return;
  // The preview model goes with the set-up: the viewer is refreshed while
  // unit 0 still holds the hero, and only then is unit 0 reset and the
  // gallery officer spawned, the order the character select's cancel uses.
  UpdateLeadActorLinks();
  GetModeServices().refreshViewerModel(GetModelDispMgr());
  (void)ResetActorSpawnParams();
  Finish(kHeroSetupCancelled);
}

void CDominyScenarioEiyuuSelectWindow::OnCharacterResult() {
  // A valid id is the way forward and anything else counts as a cancel. With the type step skipped
  // there is no earlier window to return to, so the set-up itself ends.
  if (IsOfficerId(character.result)) {
    ToPosition();
    return;
  }
  if (skipType != 0) {
    Finish(kHeroSetupCancelled);
    return;
  }
  ToType();
}

void CDominyScenarioEiyuuSelectWindow::OnPositionEvent(int32_t event) {
  if (event == kEventDecide) {
    if (positionWin.choice == kHeroPositionRuler) {
      // Fresh, because the hero may have changed since the minions were last chosen.
      ToMinions(true);
    } else {
      ToLand();
    }
    return;
  }
  if (event == kEventCancel) ToCharacter();
}

void RefreshStartPreview(const CDominyScenarioEiyuuSelectWindow& window) {
  // On the edit army path the army's first officer is shown, which need not be the officer being
  // played; otherwise it is the chosen hero.
  const int32_t leader = window.typeWin.choice == kHeroTypeEditArmy ? GetEditArmySlotOfficer(window.army.result, 0)
                                                                    : window.character.result;
  ModelViewerContext* viewer = GetModelViewerContext();
  SetViewerPerson(viewer, leader, false, false);
  viewer->visible = 1;
}

void CDominyScenarioEiyuuSelectWindow::OnMinionResult() {
  if (minion.done != 0) {
    // Choosing minions left one of them on the viewer, so the hero is put back before the land
    // step opens.
    RefreshStartPreview(*this);
    ToLand();
  } else {
    ToPosition();
  }
}

void CDominyScenarioEiyuuSelectWindow::OnLandResult() {
  // The player officer is read back from the realm, which serves both paths alike: the officer may
  // have come from the character list or from an edit army.
  if (land.done != 0) {
    // The owner reads the result once the land window is gone.
    result = GetPlayerOfficerIndex();
    land.Close();
    Report();
    return;
  }
  // A cancel goes back to the step that led here: the army's officers, the position for a free
  // hero, or the minions for a ruler.
  if (typeWin.choice == kHeroTypeEditArmy) {
    ToEditArmyOfficer();
  } else if (typeWin.choice == kHeroTypeOfficer && positionWin.choice == kHeroPositionFree) {
    ToPosition();
  } else if (typeWin.choice == kHeroTypeOfficer && positionWin.choice == kHeroPositionRuler) {
    // Back to the minions as they were chosen, the hero still left out.
    minion.hero = character.result;
    ToMinions(false);
  } else {
    // No step led here: the land window closes and nothing takes its place.
    land.Close();
    ClearInputChild();
  }
}

void CDominyScenarioEiyuuSelectWindow::OnEditArmyResult() {
  // Valid armies run from 0 to kRealmArmyCount - 1. The -1 of a cancel falls through to the type
  // window, or ends the set-up when that was skipped.
  if (army.result >= 0 && army.result < kRealmArmyCount) {
    ToEditArmyOfficer();
    return;
  }
  if (skipType != 0) {
    Finish(kHeroSetupCancelled);
    return;
  }
  ToType();
}

void CDominyScenarioEiyuuSelectWindow::OnEditArmyOfficerResult() {
  // A cancel returns to the army list rather than to the type window, so another army can be
  // picked.
  if (IsOfficerId(armyOfficer.result)) {
    ToLand();
  } else {
    ToEditArmy();
  }
}
