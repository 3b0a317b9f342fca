/*
 * Runs the menu command that lets the player view, replace and clear battle purposes, and the
 * small page that only takes the pad over the battle scene. CBattlePurposeWin sets up the purposes
 * first, then two lists placed on the same spot and a detail window below them. The lists report
 * decide, cancel, clear and cursor moves to static handlers, which change the purpose slots, swap
 * the active list and hand the detail window a new record. The lines and the detail window read
 * their texts again on update, so a changed slot shows without further notice.
 */
#include "game/modes/infomenu/battle_purpose_win.h"

#include <cstdint>
#include <cstring>

#include "engine/core/format_text.h"
#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/battle/mode/battle_hud_support.h"
#include "game/battle/scene/battle_reduced_step.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/infomenu/info_menu_win.h"
#include "game/realm/battle/battle_result_windows.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_state.h"
#include "game/ui/window_sheet.h"

// Sections: the lines, the lists, the detail window, the command.

namespace {

constexpr int32_t kLayer = kDrawLayerAll;
constexpr uint32_t kPauseButton = 0x8;
// Codes that the list windows pass to the two event handlers below; the four move codes form one
// closed range.
constexpr int32_t kEventDecide = 1;
constexpr int32_t kEventCancel = 2;
constexpr int32_t kEventClear = 3;
constexpr int32_t kEventFirstMove = 13;
constexpr int32_t kEventLastMove = 16;

constexpr int32_t kPurposeGuide = 233;
// Frame message owners by phase: Open picks 322 in the preparation phase and 14 otherwise, 17
// stands while the candidate list is up, and 321 is set when it gives way to the own list again.
constexpr int32_t kOwnerPreparation = 322;
constexpr int32_t kOwnerBattle = 14;
constexpr int32_t kOwnerChoosing = 17;
constexpr int32_t kOwnerBack = 321;
constexpr int32_t kRewardLabel = 710;

// For TEXT_ALIGN_RIGHT x is the right edge of the text. The font is unhidden at the end because
// the callers hide their fonts when there is nothing to show.
void SetText(CPrimFont* font, const char* text, float x, float y, float glyph, int32_t colour,
             int32_t alignment = TEXT_ALIGN_LEFT) {
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x, y}, TextPoint{glyph, glyph}, colour, 0, 0);
  context.alignment = alignment;
  font->SetString(&context, text != nullptr ? text : "", false, 0.0f);
  font->SetHidden(false);
}

template <class Prim>
void Queue(Prim* prim) {
  // The draw list takes a range with an exclusive end, so one primitive is the range from itself
  // to the next.
  PushDrawEntry(prim, prim + 1, kLayer);
}

// Both ends count: 13 and 16 are moves, 12 and 17 are not.
bool IsMoveEvent(int32_t code) { return code >= kEventFirstMove && code <= kEventLastMove; }

}  // namespace

// ------------------------------------------------------------------ the lines

bool CUiLineBattlePurpose::ShowsState() const { return !InPreparation(); }

void DrawBattlePurposeEntry(float x, float y, const char* detail, CPrimFont* nameFont, CPrimFont* detailFont,
                            CPrimSprt* icon, int32_t iconValue, const char* nameText, bool cursor) {
  const int32_t colour = cursor ? 0 : 4;
  // Either font may be null and is then skipped. The detail text is right-aligned to end 15 units
  // before the icon, at x + 399 against x + 414, so longer values grow to the left.
  if (nameFont != nullptr) SetText(nameFont, nameText, x + 23.0f, y + 14.0f, 24.0f, colour);
  if (detailFont != nullptr) SetText(detailFont, detail, x + 399.0f, y + 14.0f, 24.0f, colour, TEXT_ALIGN_RIGHT);
  DrawPurposeStateIcon(icon, iconValue, {x + 414.0f, y + 8.0f});
}

void CUiLineBattlePurpose::Update() {
  // A negative item is a line without an entry; it becomes a null purpose, which the check below
  // has to take as not set.
  const int32_t* purpose = item >= 0 ? Purpose() : nullptr;
  if (!IsBattlePurposeSet(purpose)) {
    shown = 0;
    iconValue = -1;
    detail[0] = '\0';
    nameText = "";
    return;
  }
  PurposeTexts texts;
  ComposePurposeTexts(purpose, &texts);
  FormatText(detail, sizeof(detail), "%s", texts.value);
  // The name is taken from the text table and not from the composed texts: nameText keeps only the
  // pointer, and the local texts are gone when Update returns.
  const char* text = GetBattlePurposeText(purpose[kPurposeWordKind]);
  nameText = text != nullptr ? text : "";
  const int32_t state = purpose[kPurposeWordState];
  // States 0 to 2 are icon values as they stand; another state, such as 3, becomes -1 and shows no
  // icon.
  iconValue = state >= 0 && state <= 2 ? state : -1;
  shown = 1;
}

void CUiLineBattlePurpose::Draw() {
  if (shown != 0) {
    // The icon value is held back here and not in Update, so iconValue keeps the record's state
    // even while the line does not show it.
    DrawBattlePurposeEntry(x, y, detail, &name, &value, &stateIcon, ShowsState() ? iconValue : -1, nameText,
                           cursor);
  } else {
    name.SetHidden(true);
    value.SetHidden(true);
    stateIcon.SetHidden(true);
  }
  // One range either way: a line with no purpose queues its hidden members.
  PushDrawEntry(&name, &stateIcon + 1, kLayer);
}

// ------------------------------------------------------------------ the lists

// A set-up starts the marker's blink again, so a reopened screen does not
// carry the phase of its last showing.
void CUiBattlePurposeListWinDerived::SetUp() {
  // The list is built from the purpose slots, so the purposes must have been generated before this
  // runs.
  CListWindow::SetUp();
  RebuildList();
  blink = 0;
}

void CUiBattlePurposeListWinDerived::OnUpdate() {
  CListWindow::OnUpdate();
  // Adds the ticks of the step and not one per call, so the blink keeps its pace when a step
  // covers several ticks.
  blink += GetStepTicks();
  // The target's mark on the battle map joins here with the battle map
  // window.
}

void CUiCandidateBattlePurposeListWinDerived::SetUp() {
  // This first build is not the last: OnOwnListEvent builds the list again each time it opens it,
  // since the filter depends on the own purposes of that moment.
  CListWindow::SetUp();
  RebuildList();
  blink = 0;
}

void CUiCandidateBattlePurposeListWinDerived::OnUpdate() {
  CListWindow::OnUpdate();
  blink += GetStepTicks();
}

// ----------------------------------------------------------- the detail window

void CBattlePurposeDetailWin::Show(const int32_t* purpose) {
  // Keeps a copy, so the window does not depend on the slot afterwards; a purpose passed in must
  // hold as many words as the record. The texts follow only at the next OnUpdate.
  if (purpose == nullptr) {
    ClearBattlePurpose(record);
  } else {
    std::memcpy(record, purpose, sizeof(record));
  }
}

void CBattlePurposeDetailWin::OnUpdate() { ComposePurposeTexts(record, &texts); }

void CBattlePurposeDetailWin::DrawContents() {
  // The texts start hidden and SetText shows each one again, so a record without a purpose leaves
  // them hidden and only the empty frame is queued.
  label.SetHidden(true);
  reward.SetHidden(true);
  name.SetHidden(true);
  value.SetHidden(true);
  description.SetHidden(true);
  SetupSheetSprite141(&frame, {x, y}, {496.0f, 192.0f});
  Queue(&frame);
  if (!IsBattlePurposeSet(record)) return;
  // The panels keep a margin of 16 inside the 496 by 192 frame and meet at y + 82: 16 + 66 = 82,
  // and 82 + 94 = 176, which is 192 - 16.
  SetupSheetSprite142(&panels[0], {x + 16.0f, y + 16.0f}, {464.0f, 66.0f});
  SetupSheetSprite142(&panels[1], {x + 16.0f, y + 82.0f}, {464.0f, 94.0f});
  SetText(&label, GetSystemText(kRewardLabel), x + 380.0f, y + 22.0f, 22.0f, 3);
  char figure[16];
  FormatText(figure, sizeof(figure), "%d", record[kPurposeWordReward]);
  SetText(&reward, figure, x + 471.0f, y + 52.0f, 22.0f, 1, TEXT_ALIGN_RIGHT);
  SetText(&name, texts.name, x + 28.0f, y + 40.0f, 22.0f, 3);
  SetText(&value, texts.value, x + 256.0f, y + 40.0f, 22.0f, 1);
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x + 28.0f, y + 92.0f}, TextPoint{22.0f, 22.0f}, 1, 0, 0);
  context.lineSpacing = 4.0f;
  // The text starts 12 units inside the lower panel and wraps at 440, so it ends at x + 468, again
  // 12 short of the panel's edge at x + 480.
  context.widthLimit = 440.0f;
  context.wrap = 1;
  description.SetString(&context, texts.description, false, 0.0f);
  description.SetHidden(false);
  Queue(&panels[0]);
  Queue(&panels[1]);
  Queue(&label);
  Queue(&reward);
  Queue(&name);
  Queue(&value);
  Queue(&description);
}

// ---------------------------------------------------------------- the command

void CBattlePurposeWin::SetUp() {
  // While the application is busy nothing is placed, connected or generated.
  if (TestAppBusyState()) return;
  // The two lists share one position, since the candidate list takes the place of the own list
  // while it is open.
  own.x = candidates.x = 97.0f;
  own.y = candidates.y = 136.0f;
  detail.x = 97.0f;
  detail.y = 454.0f;
  detail.width = 496.0f;
  detail.height = 192.0f;
  own.eventTarget = this;
  own.eventHandler = OnOwnListEvent;
  candidates.eventTarget = this;
  candidates.eventHandler = OnCandidateListEvent;
  // Has to come before the lists' SetUp, which builds them from the generated slots.
  GenerateBattlePurposes();
  own.SetUp();
  candidates.SetUp();
}

// Links the windows from the command through both lists to the detail window, and builds the own
// list again so that the slot under its cursor is a current one.
void CBattlePurposeWin::ChainPurposeWindows() {
  next = &own;
  own.next = &candidates;
  candidates.next = &detail;
  detail.next = nullptr;
  own.RebuildList();
  ShowCurrentOwn();
}

void CBattlePurposeWin::ShowCurrentOwn() { detail.Show(GetOwnBattlePurpose(own.GetCurrentItem())); }

void CBattlePurposeWin::OnOwnListEvent(void* object, int32_t code) {
  CBattlePurposeWin* command = static_cast<CBattlePurposeWin*>(object);
  if (command == nullptr) return;
  switch (code) {
    case kEventDecide: {
      if (!InPreparation()) break;
      SetCurFrameMessageOwner(kOwnerChoosing, false);
      // The own list is closed but keeps its cursor, which still names the slot to replace when a
      // candidate is decided.
      command->own.Deactivate(kTransitionCloseAtOnce);
      command->candidates.ResetFilterParam();
      // Candidates whose kind is already among the own purposes are filtered out, and those may
      // have changed since the last build. The cursor and the top row go to 0 before the current
      // item is read for the detail window.
      command->candidates.RebuildList();
      if (CUiListBase* data = command->candidates.Data()) data->cursor = data->top = 0;
      command->candidates.Activate(1);
      command->detail.Show(GetCandidateBattlePurpose(command->candidates.GetCurrentItem()));
      break;
    }
    // The command does not close itself; its owner learns of the cancel through the callback.
    case kEventCancel:
      CallWindowCallback(command);
      break;
    case kEventClear:
      if (!InPreparation()) break;
      ClearOwnPurpose(command->own.GetCurrentItem());
      command->ShowCurrentOwn();
      break;
    default:
      if (IsMoveEvent(code)) command->ShowCurrentOwn();
      break;
  }
}

void CBattlePurposeWin::OnCandidateListEvent(void* object, int32_t code) {
  CBattlePurposeWin* command = static_cast<CBattlePurposeWin*>(object);
  if (command == nullptr) return;
  switch (code) {
    case kEventDecide:
    case kEventCancel:
      SetCurFrameMessageOwner(kOwnerBack, false);
      if (code == kEventDecide) {
        // Both items are read before the lists change places. Cancel skips this step and shares
        // the rest of the way back.
        ChooseCandidatePurpose(command->candidates.GetCurrentItem(), command->own.GetCurrentItem());
      }
      command->candidates.Deactivate(kTransitionCloseAtOnce);
      command->own.Activate(1);
      command->ShowCurrentOwn();
      break;
    default:
      // The list was built when it opened and nothing changes it while it
      // is up; building it again here would put the cursor back on top.
      if (IsMoveEvent(code)) {
        command->detail.Show(GetCandidateBattlePurpose(command->candidates.GetCurrentItem()));
      }
      break;
  }
}

void CBattlePurposeWin::Update() {
  own.Update();
  candidates.Update();
  detail.Update();
}

void CBattlePurposeWin::Draw() {
  own.Draw();
  candidates.Draw();
  detail.Draw();
}

bool CBattlePurposeWin::Input() {
  if (menuState != kSubMenuOpen) return false;
  // The pause button leaves the whole menu from either list.
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads != nullptr && ((GetPressed(pads, 0) | GetPressed(pads, 1)) & kPauseButton) != 0) {
    PlayUiSe(kUiSeCancel);
    AskLeaveMenu();
    return true;
  }
  // The candidate list comes first while it is shown, so the own list gets no input beneath it.
  if (candidates.IsShown()) return candidates.Input();
  return own.Input();
}

void CBattlePurposeWin::Open(int32_t open, int32_t, int32_t) {
  if (open != 0) {
    // A second open or close request returns here or at the check below, so the lists are not
    // activated twice and the open state is not reset.
    if (menuState != kSubMenuClosed) return;
    menuState = kSubMenuOpen;
    closeAll = 0;
    const CInfoMenuWin* menu = GetInfoMenuWin();
    SetScreenGuide(kPurposeGuide, 0, menu != nullptr && menu->twoPads != 0 ? 0 : -1);
    own.Activate(1);
    detail.Activate(1);
    SetCurFrameMessageOwner(InPreparation() ? kOwnerPreparation : kOwnerBattle, false);
    ShowCurrentOwn();
    return;
  }
  if (menuState != kSubMenuOpen) return;
  menuState = kSubMenuClosed;
  own.Deactivate(kTransitionCloseAtOnce);
  // The candidate list may still be up when the whole menu is left, so it is closed here together
  // with the other two.
  candidates.Deactivate(kTransitionCloseAtOnce);
  detail.Deactivate(kTransitionCloseAtOnce);
}

// ---------------------------------------------------------- the purpose page

namespace {

constexpr int32_t kPageOpenMotion = 2;
constexpr int32_t kPageCloseMotion = 3;
constexpr int32_t kPageMessageOwner = 1;

}  // namespace

void CBattlePurposeInfoWin::PreparePurposePage(int32_t entry) {
  padEntry = entry;
  closeAll = 0;
  SetCurFrameMessageOwner(kPageMessageOwner, false);
}

void CBattlePurposeInfoWin::Open(int32_t open, int32_t immediate, int32_t) {
  if (open != 0) {
    if (immediate != 0) {
      state = kWindowOpen;
      // An immediate opening skips the motion. Otherwise a page already opening or open is left
      // alone, so repeated calls do not restart its counter, while a closing page turns back to
      // opening from tick 0.
      motion = kWindowNoMotion;
    } else if (state != kWindowOpening && state != kWindowOpen) {
      state = kWindowOpening;
      motion = kPageOpenMotion;
      counter = 0;
      duration = kWindowOpenTicks;
    }
    return;
  }
  if (state == kWindowIdle || state == kWindowClosed) return;
  // Tested before the closing state, so an immediate request also cuts short a closing motion that
  // is already running.
  if (immediate != 0) {
    state = kWindowClosed;
    motion = kWindowNoMotion;
    return;
  }
  if (state == kWindowClosing) return;
  state = kWindowClosing;
  motion = kPageCloseMotion;
  counter = 0;
  duration = kWindowCloseTicks;
}

bool CBattlePurposeInfoWin::Input() {
  // The pad is ignored during the opening and closing motions.
  if (state != kWindowOpen) return false;
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr) return false;
  return RunPageReturn(this, pads, GetEntryPressed(pads, padEntry), &closeAll);
}
