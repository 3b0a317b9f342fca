/*
 * Lets a player change the skills equipped by the officer of one pad, with a page of slots, a grid
 * of skills to choose from and a detail panel for the skill in focus. The page's Input steers the
 * rest: with the grid closed it reads the slot keys, with the grid open it takes the grid's result
 * code and writes the chosen skill to the officer's growth record. The slots are read from that
 * record at each use, while the grid works on a snapshot taken when it opens. Update steps the
 * states and points the panel at the current skill; Draw queues the slots, the grid and the panel
 * in that order.
 */
#include "game/modes/infomenu/skill_equip_win.h"

#include <algorithm>

#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_player_steps.h"
#include "game/data/state/growth_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/skill_record.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/infomenu/info_menu_state.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/easing.h"
#include "game/ui/pad_event.h"
#include "game/ui/widget_frames.h"
#include "game/ui/window_sheet.h"

// Sections: shared steps, the detail panel, the grid, the page.

namespace {

constexpr int32_t kSheet = WINDOW_SHEET_COMMON;
constexpr uint32_t kEmptySlotButton = 0x800000;
constexpr uint32_t kTabPrevButton = 0x40000;
constexpr uint32_t kTabNextButton = 0x80000;
constexpr uint32_t kUp = kPadUp;
constexpr uint32_t kDown = kPadDown;
constexpr uint32_t kLeft = kPadLeft;
constexpr uint32_t kRight = kPadRight;
constexpr int32_t kUiSeEquip = 16;
constexpr int32_t kBlinkPeriod = 60;
constexpr int32_t kGridCancel = 1;
constexpr int32_t kGridSkillBase = 2;

constexpr int32_t kHelpNoSkill = 17;
constexpr int32_t kHelpSkill = 34;
constexpr int32_t kHelpGrid = 35;
constexpr int32_t kPageTitleText = 229;
constexpr int32_t kGridTitleText = 222;
constexpr int32_t kLevelsText = 258;
constexpr int32_t kNoLevelsText = 259;
// The battle scene's screen flag: the page runs inside a battle.
constexpr uint32_t kBattleSceneFlag = 0x2;
constexpr int32_t kLastStrengthUnit = 99;

constexpr float kDetailX = 398.0f;
constexpr float kDetailSlotsY = 120.0f;
constexpr float kDetailGridY = 452.0f;
constexpr int32_t kDetailMotion = 4;
constexpr int32_t kDetailCloseMotion = 5;

constexpr float kCellPitchX = 200.0f;
constexpr float kCellPitchY = 40.0f;
// The dim states: dimming lasts 12 ticks, brightening again 8; both
// ease over 12.
constexpr int32_t kDimTicks = 12;
constexpr int32_t kBrightenTicks = 8;

bool IsSkill(int32_t skill) { return skill >= 0 && skill < kSkillRecordCount; }
bool IsSlot(int32_t slot) { return slot >= 0 && slot < kEquipSkillSlots; }
bool IsPad(int32_t pad) { return pad == 0 || pad == 1; }

const SkillRecord* Skill(int32_t skill) {
  return IsSkill(skill) ? GetSkillRecord(static_cast<const SkillTable*>(GetSkillTable()), skill) : nullptr;
}

bool IsLearned(int32_t skill) {
  const SkillRecord* record = Skill(skill);
  return record != nullptr && IsSkillLearned(record);
}

// The category 0..6 of a skill; -1 for none.
int32_t Category(int32_t skill) {
  const SkillRecord* record = Skill(skill);
  const int32_t category = record != nullptr ? GetSkillField(record, SKILL_BYTE) : -1;
  // A field value outside 0..6 also becomes -1, and such a skill then appears in no tab of the
  // grid.
  return category >= 0 && category < kSkillTabs ? category : -1;
}

// The brightness of the dim states: easing down to 128 over 12 ticks,
// back up over 12, and the settled state after either.
int32_t Brightness(int32_t state, int32_t timer, bool dimmed) {
  constexpr int32_t kBright = 255;
  constexpr int32_t kDim = 128;
  const int32_t t = std::clamp(timer, 0, kDimTicks);
  switch (state) {
    case kSkillPageDimming:
      return static_cast<int32_t>(EaseInSin(kBright, kDim, t, kDimTicks));
    case kSkillPageBrightening:
      return static_cast<int32_t>(EaseOutSin(kDim, kBright, t, kDimTicks));
    case kSkillPageSettled:
      // A page dimmed through the animation stays dim; only a page
      // brightened again is drawn bright.
      return dimmed ? kDim : kBright;
    default:
      return kBright;
  }
}

// The transform of a page or grid: sliding in from 64 to the left while
// opening, out by 32 while closing, dimmed by the dim states. False
// while closed: nothing is drawn then.
bool SetMotion(CPrimVSTrans2D* transform, CPrimVSTrans2D* pop, int32_t state, int32_t timer, bool dimmed) {
  if (state == kSubMenuClosed) return false;
  transform->Reset();
  pop->Reset();
  if (state == kSubMenuOpening) {
    transform->EaseIn(-64.0f, 0.0f, kUiOpenTicks - std::clamp(timer, 0, kUiOpenTicks), kUiOpenTicks, 1.0f, 1.0f,
                      1.0f);
  } else if (state == kSubMenuClosing) {
    transform->EaseOut(-32.0f, 0.0f, kUiCloseTicks - std::clamp(timer, 0, kUiCloseTicks), kUiCloseTicks, 1.0f,
                       1.0f, 1.0f);
  } else {
    transform->enable = 1;
    // Brightness is out of 255 and the fade a fraction of it: 255 gives 1.0 and the dimmed 128
    // about 0.5.
    transform->fade = static_cast<float>(Brightness(state, timer, dimmed)) / 255.0f;
  }
  transform->SetHidden(false);
  // The second transform is disabled and is queued behind the contents, so that the motion set
  // here ends with this window's own entries.
  pop->enable = 0;
  pop->SetHidden(false);
  return true;
}

// One tick step of the shared states and the two dim states: dimming
// takes 12 ticks, brightening again 8 (its 12-tick ease is cut short and
// the settled state finishes it).
void StepState(int32_t* state, int32_t* timer) {
  if (*state == kSubMenuOpening || *state == kSubMenuClosing) {
    StepUiOpenClose(state, timer, GetStepTicks());
  } else if (*state == kSkillPageDimming || *state == kSkillPageBrightening) {
    *timer += GetStepTicks();
    if (*timer >= (*state == kSkillPageDimming ? kDimTicks : kBrightenTicks)) *state = kSkillPageSettled;
  }
}

// Opening unless opening or open; closing unless closed or closing.
void OpenState(int32_t* state, int32_t* timer, bool open, bool immediate) {
  if (open) {
    // The dim states count as neither open nor closed, so opening a dimmed page starts the slide
    // again and closing one slides it out.
    if (*state == kSubMenuOpening || *state == kSubMenuOpen) return;
    *timer = 0;
    *state = immediate ? kSubMenuOpen : kSubMenuOpening;
    return;
  }
  if (*state == kSubMenuClosed || *state == kSubMenuClosing) return;
  *timer = 0;
  *state = immediate ? kSubMenuClosed : kSubMenuClosing;
}

uint32_t Pressed(int32_t pad) { return IsPad(pad) ? GetPressed(GetPadStateBlock(), pad) : 0; }
uint32_t Repeated(int32_t pad) { return IsPad(pad) ? GetRepeat(GetPadStateBlock(), pad) : 0; }
uint32_t Held(int32_t pad) { return IsPad(pad) ? GetHeld(GetPadStateBlock(), pad) : 0; }

PanelTextStyle Style(float fitWidth, int32_t colour = 1, TEXT_ALIGN_ID align = TEXT_ALIGN_LEFT) {
  PanelTextStyle style;
  style.colour = colour;
  style.align = align;
  style.fitWidth = fitWidth;
  return style;
}

}  // namespace

// Finds the growth record through the pad's battle officer. The result is null for a bad pad or an
// officer id outside 0..kLastOfficer, and a caller has to test for that before it writes.
GrowthRecord* GetPadEquipmentRecord(int32_t pad) {
  if (!IsPad(pad)) return nullptr;
  const int32_t officer = GetBattleOfficerId(pad);
  if (officer < 0 || officer > kLastOfficer) return nullptr;
  return GetGrowthRecord(GetGrowthTable(), officer);
}

// Reads the live block each time, so a change made by the page shows at the next read. The result
// is -1 when there is no record or no such slot, the same value EmptySlot stores for an emptied
// slot.
int32_t GetPadSkillSlot(int32_t pad, int32_t slot) {
  const GrowthRecord* record = GetPadEquipmentRecord(pad);
  if (record == nullptr || !IsSlot(slot)) return -1;
  return GetGrowthLiveField(GetGrowthLiveBlock(record), GROWTH_LIVE_SKILL, slot);
}

// ------------------------------------------------------------ the detail panel ---

const char* GetSkillDescription(int32_t skill) {
  const SkillRecord* record = Skill(skill);
  if (record == nullptr) return "";
  const bool levels = TestSkillFlag(record, 0);
  const bool known = levels ? GetSkillField(record, SKILL_NEW_MARK) == kSkillFullLevel : IsSkillLearned(record);
  return known ? GetSkillDetailTextB(skill) : GetSkillDetailTextA(skill);
}

void CSkillDetail::Prepare() {
  SkillDetailPrims& p = prims;
  const SkillRecord* record = Skill(skill);
  if (record == nullptr) {
    DrawSkillLine(kSheet, Point2D{x, y}, &p.line, -1, false, 0, true, false);
    // QueueContents queues the whole struct whatever the skill, so the texts of the last skill
    // could stay on screen if they were not hidden here.
    for (CPrimFont* text : {&p.shortText, &p.kind, &p.description}) text->SetHidden(true);
    return;
  }
  DrawSkillLine(kSheet, Point2D{x + 22.0f, y + 22.0f}, &p.line, skill, false, 0, true, false);
  // The record's text index names the short text; an index past the table
  // names none.
  const int32_t index = GetSkillField(record, SKILL_INDEX);
  LayoutPanelText(&p.shortText, x + 222.0f, y + 49.0f, index >= 0 ? GetSkillRecordName(index) : "", Style(308.0f));
  LayoutPanelText(&p.kind, x + 52.0f, y + 85.0f, GetSystemText(TestSkillFlag(record, 0) ? kLevelsText : kNoLevelsText),
                  Style(352.0f, 11));
  PanelTextStyle description = Style(0.0f);
  description.wrapWidth = 616.0f;
  LayoutPanelText(&p.description, x + 52.0f, y + 114.0f, GetSkillDescription(skill), description);
}

// The range runs from the line's frame to the end of the struct, so it relies on everything
// between them being draw primitives laid out one after another.
void CSkillDetail::QueueContents() { PushDrawEntry(&prims.line.frame, &prims + 1, kDrawLayerAll); }

// ------------------------------------------------------------------- the grid ---

bool IsSkillSelectable(int32_t skill, const CSkillListWin& grid) {
  return IsLearned(skill) && !std::any_of(std::begin(grid.held), std::end(grid.held),
                                          [skill](int32_t held) { return held == skill; });
}

bool IsSkillEquippedIn(int32_t skill, const CSkillListWin& grid) {
  return IsLearned(skill) && std::any_of(std::begin(grid.held), std::end(grid.held),
                                         [skill](int32_t held) { return held == skill; });
}

void CSkillListWin::Clear() {
  state = kSubMenuClosed;
  timer = 0;
  blink = 0;
  cursor = 0;
  pad = 0;
  std::fill(std::begin(held), std::end(held), -1);
  slot = 0;
  tab = 0;
  std::fill(std::begin(ids), std::end(ids), -1);
  count = 0;
  top = 0;
  dimmed = 0;
}

// The cursor is relative to the page shown and top is the list index of its first cell: top 4 and
// cursor 6 mean ids[10]. An empty list gives -1.
int32_t CSkillListWin::GetSkillListCurrent() const {
  const int32_t at = top + cursor;
  return at >= 0 && at < count ? ids[at] : -1;
}

// Lists the skills of one category in rising id order, unlearned ones included, and sends the
// cursor back to the first cell. A category outside the tabs falls back to tab 0. The held
// snapshot is left alone, so the same skills stay refused after a change of tab.
void CSkillListWin::BuildTabList(int32_t category) {
  tab = category >= 0 && category < kSkillTabs ? category : 0;
  std::fill(std::begin(ids), std::end(ids), -1);
  count = 0;
  for (int32_t skill = 0; skill < kSkillRecordCount; ++skill) {
    if (Category(skill) == tab) ids[count++] = skill;
  }
  cursor = 0;
  top = 0;
}

void SetUpSkillGrid(const int32_t skills[kEquipSkillSlots], int32_t slot, CSkillListWin* grid, int32_t pad) {
  if (grid == nullptr) return;
  grid->pad = pad;
  for (int32_t n = 0; n < kEquipSkillSlots; ++n) grid->held[n] = skills != nullptr ? skills[n] : -1;
  grid->slot = IsSlot(slot) ? slot : 0;
  const int32_t own = grid->held[grid->slot];
  const int32_t category = Category(own);
  // The tab opens on the category of the slot's own skill, so that the cursor can start on that
  // skill; an empty slot starts at the first cell of tab 0.
  grid->BuildTabList(category >= 0 ? category : 0);
  if (category < 0) return;
  const int32_t position =
      static_cast<int32_t>(std::find(grid->ids, grid->ids + grid->count, own) - grid->ids);
  if (position >= grid->count) return;
  // Past the first page the grid scrolls so that the skill's row is the
  // last one shown, never past the last page.
  const int32_t row = position / kSkillGridColumns;
  const int32_t lastTopRow = grid->count > kSkillGridCells ? (grid->count + 3) / 4 - kSkillGridRows : 0;
  // With 4 columns, 6 rows and 40 skills, position 26 is in row 6: 6 - 5 = 1 lies within 0..4, so
  // top becomes 4 and the cursor 22, which is column 2 of the last row shown.
  const int32_t topRow = std::clamp(row - (kSkillGridRows - 1), 0, lastTopRow);
  grid->top = topRow * kSkillGridColumns;
  grid->cursor = position - grid->top;
}

// The row at the top of the page when the list is scrolled to its end; 0 when everything fits on
// one page. With 4 columns and 6 rows, 30 skills fill 8 rows, so the last top row is 2.
int32_t CSkillListWin::LastTopRow() const {
  return count > kSkillGridCells ? (count + 3) / kSkillGridColumns - kSkillGridRows : 0;
}

// The last row of the page that holds a skill, counted from the page's top. Ten skills in 4
// columns give (10 - 1) / 4 = 2. An empty list gives the bottom row, which holds nothing, so the
// Move methods return early on a count of 0.
int32_t CSkillListWin::LastVisibleRow(int32_t atTop) const {
  const int32_t visible = count <= kSkillGridCells - 1 ? count : std::min(count - atTop, kSkillGridCells);
  return visible >= 1 && visible <= 20 ? (visible - 1) / kSkillGridColumns : kSkillGridRows - 1;
}

// Only the very last row of the list can be short: with 30 skills in 4 columns it ends at column
// 29 % 4 = 1, while the other rows end at column 3.
int32_t CSkillListWin::LastColumn(int32_t atTop, int32_t row) const {
  const bool lastRow = atTop / kSkillGridColumns == LastTopRow() && row == LastVisibleRow(atTop);
  return lastRow ? (count - 1) % kSkillGridColumns : kSkillGridColumns - 1;
}

// Goes up a row within the page, else scrolls by a row, else wraps to the end of the list. The
// wrap needs a fresh press, so a held key stops at the top.
bool CSkillListWin::MoveUp(bool fresh) {
  if (count <= 0) return false;
  const int32_t before = top + cursor;
  int32_t row = cursor / kSkillGridColumns;
  int32_t column = cursor % kSkillGridColumns;
  if (row > 0) {
    --row;
  } else if (top > 0) {
    top -= kSkillGridColumns;
  } else if (fresh) {
    top = LastTopRow() * kSkillGridColumns;
    row = LastVisibleRow(top);
  }
  // The new row may be shorter than the old one. With 30 skills, 4 columns and 6 rows, wrapping up
  // from index 3 gives top 8, row 5 and column 1, which is index 29.
  column = std::min(column, LastColumn(top, row));
  cursor = row * kSkillGridColumns + column;
  // Compares list indices and not cursors, since a scroll changes the selection while the cursor
  // stays in its cell. A wrap that lands on the same skill counts as no move, so no cursor sound
  // plays.
  return top + cursor != before;
}

bool CSkillListWin::MoveDown(bool fresh) {
  if (count <= 0) return false;
  const int32_t before = top + cursor;
  int32_t row = cursor / kSkillGridColumns;
  int32_t column = cursor % kSkillGridColumns;
  if (row < LastVisibleRow(top)) {
    ++row;
  } else if (top / kSkillGridColumns < LastTopRow()) {
    top += kSkillGridColumns;
  } else if (fresh) {
    top = 0;
    row = 0;
  }
  column = std::min(column, LastColumn(top, row));
  cursor = row * kSkillGridColumns + column;
  return top + cursor != before;
}

// Stays within its row: the end of a row does not lead on to the next one. A fresh press at the
// last column goes back to column 0, a repeat stops there.
bool CSkillListWin::MoveRight(bool fresh) {
  if (count <= 0) return false;
  const int32_t before = top + cursor;
  const int32_t row = cursor / kSkillGridColumns;
  int32_t column = cursor % kSkillGridColumns;
  if (column < LastColumn(top, row)) {
    ++column;
  } else if (fresh) {
    column = 0;
  }
  cursor = row * kSkillGridColumns + column;
  return top + cursor != before;
}

bool CSkillListWin::MoveLeft(bool fresh) {
  if (count <= 0) return false;
  const int32_t before = top + cursor;
  const int32_t row = cursor / kSkillGridColumns;
  int32_t column = cursor % kSkillGridColumns;
  if (column > 0) {
    --column;
  } else if (fresh) {
    column = LastColumn(top, row);
  }
  cursor = row * kSkillGridColumns + column;
  return top + cursor != before;
}

void CSkillListWin::Update() {
  StepState(&state, &timer);
  if (state == kSubMenuOpen) blink = StepPhase(blink, kBlinkPeriod);
}

void CSkillListWin::Open(int32_t open, int32_t immediate, int32_t focus) {
  OpenState(&state, &timer, open != 0, immediate != 0);
  if (focus != 0) OnMessageState(open, immediate);
}

void CSkillListWin::OnMessageState(int32_t show, int32_t immediate) {
  if (show != 0) {
    SetCurFrameMessageOwner(kHelpGrid, immediate != 0);
  } else {
    ReleaseCurFrameMessage(immediate != 0);
  }
}

// Turns one step of input into a result for the page: 0 for nothing to do, 1 for cancel, and the
// skill id plus 2 for a choice. The offset keeps skill 0 apart from the other two results; skill
// 12, for example, comes back as 14. The grid neither writes the equipment nor closes itself; the
// page does both.
int32_t CSkillListWin::HandleInput() {
  if (IsInTransition()) return 0;
  OnMessageState(1, 1);
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr || !IsPad(pad)) return 0;
  const uint32_t pressed = Pressed(pad);
  const uint32_t repeated = Repeated(pad);
  const uint32_t held_ = Held(pad);
  if ((pressed & GetButtonMaskA(pads)) != 0) {
    const int32_t skill = GetSkillListCurrent();
    if (IsSkillSelectable(skill, *this)) {
      PlayUiSe(kUiSeEquip);
      return skill + kGridSkillBase;
    }
    PlayUiSe(kUiSeRefused);
    return 0;
  }
  if ((pressed & GetButtonMaskB(pads)) != 0) {
    PlayUiSe(kUiSeCancel);
    return kGridCancel;
  }
  // The pause button is the page's.
  if ((pressed & kInfoMenuLeaveButton) != 0) return 0;

  int32_t nextTab = tab;
  if ((repeated & kTabPrevButton) != 0 && (held_ & kTabNextButton) == 0) {
    // A fresh press wraps around the tabs and a repeat stops at the end: from tab 0 the press
    // leads to tab 6, the repeat stays. While the other tab button is held too, the tab does not
    // change.
    nextTab = (pressed & kTabPrevButton) != 0 ? (tab + kSkillTabs - 1) % kSkillTabs : std::max(tab - 1, 0);
  } else if ((repeated & kTabNextButton) != 0 && (held_ & kTabPrevButton) == 0) {
    nextTab = (pressed & kTabNextButton) != 0 ? (tab + 1) % kSkillTabs : std::min(tab + 1, kSkillTabs - 1);
  }
  if (nextTab != tab) {
    PlayUiSe(kUiSeCursor);
    BuildTabList(nextTab);
    return 0;
  }

  bool moved = false;
  // One direction is taken per step, left and right first, so a diagonal moves sideways only.
  if ((repeated & kLeft) != 0) {
    moved = MoveLeft((pressed & kLeft) != 0);
  } else if ((repeated & kRight) != 0) {
    moved = MoveRight((pressed & kRight) != 0);
  } else if ((repeated & kUp) != 0) {
    moved = MoveUp((pressed & kUp) != 0);
  } else if ((repeated & kDown) != 0) {
    moved = MoveDown((pressed & kDown) != 0);
  }
  if (moved) {
    PlayUiSe(kUiSeCursor);
    blink = 0;
  }
  return 0;
}

void CSkillListWin::Draw() {
  if (!SetMotion(&transform, &pop, state, timer, dimmed != 0)) return;
  constexpr float kX = 81.0f;
  constexpr float kY = 156.0f;
  SkillGridPrims& p = prims;
  SetupSheetSprite152(&p.titleFrame, Point2D{kX, kY}, Point2D{372.0f, 36.0f});
  LayoutPanelText(&p.title, kX + 186.0f, kY + 7.0f, GetSystemText(kGridTitleText + tab),
                  Style(132.0f, 1, TEXT_ALIGN_CENTRE));
  SetSheetSprite(&p.arrows[0], kSheet, 4, Point2D{kX + 16.0f, kY + 4.0f}, 1.0f);
  SetSheetSprite(&p.arrows[1], kSheet, 5, Point2D{kX + 330.0f, kY + 4.0f}, 1.0f);
  SetupSheetSprite152(&p.frame, Point2D{kX, kY + 40.0f}, Point2D{820.0f, 256.0f});
  for (int32_t cell = 0; cell < kSkillGridCells; ++cell) {
    SkillLinePrims& line = p.cells[cell];
    const int32_t at = top + cell;
    const Point2D position{kX + 18.0f + kCellPitchX * static_cast<float>(cell % kSkillGridColumns),
                           kY + 52.0f + kCellPitchY * static_cast<float>(cell / kSkillGridColumns)};
    if (at >= count) {
      DrawSkillLine(kSheet, position, &line, -1, false, 0, true, false);
      // The whole struct is queued below, so cells past the end of the list must hide the texts
      // they may have shown on a fuller page.
      line.name.SetHidden(true);
      line.level.SetHidden(true);
      continue;
    }
    DrawSkillLine(kSheet, position, &line, ids[at], cell == cursor, blink, IsSkillSelectable(ids[at], *this), false);
  }
  const int32_t rows = (count + kSkillGridColumns - 1) / kSkillGridColumns;
  SetupScrollBar(p.scrollBar, rows, kSkillGridRows, static_cast<float>(top / kSkillGridColumns),
                 kCellPitchY * kSkillGridRows - 8.0f, Point2D{kX + 804.0f, kY + 52.0f});
  p.scrollBar[0].SetHidden(rows <= kSkillGridRows);
  p.scrollBar[1].SetHidden(rows <= kSkillGridRows);
  // The order matters: the transform goes ahead of the contents it moves, and pop follows them to
  // end it.
  PushDrawEntry(&transform, &transform + 1, kDrawLayerAll);
  PushDrawEntry(&p.titleFrame, &p + 1, kDrawLayerAll);
  PushDrawEntry(&pop, &pop + 1, kDrawLayerAll);
}

// ------------------------------------------------------------------- the page ---

void CSkillEquipWin::SetUp() {
  menuState = kSubMenuClosed;
  timer = 0;
  cursor = 0;
  blink = 0;
  gridOpen = 0;
  noExit = 0;
  dimmed = 0;
  grid.Clear();
  detail.RestartFromIdle();
  detail.x = kDetailX;
  detail.y = kDetailSlotsY;
}

void CSkillEquipWin::Open(int32_t open, int32_t immediate, int32_t focus) {
  if (open != 0) {
    OpenState(&menuState, &timer, true, immediate != 0);
    cursor = 0;
    if (immediate != 0) {
      SetPartWindowShown(&detail, true);
    } else {
      OpenPartWindow(&detail, kDetailMotion, false);
    }
    detail.skill = -1;
    SetFocusWindow(true);
    closeAll = 0;
    SetScreenGuide(0, immediate, IsPad(pad) ? pad : -1);
  } else {
    OpenState(&menuState, &timer, false, immediate != 0);
    if (immediate != 0) {
      SetPartWindowShown(&detail, false);
    } else {
      ClosePartWindow(&detail, kDetailCloseMotion, false);
    }
    if (grid.state != kSubMenuClosed) grid.Open(0, 1, focus);
  }
  if (focus != 0) OnMessageState(open, immediate);
}

void CSkillEquipWin::Reset(int32_t dim, int32_t immediate) {
  if (dim != 0) {
    if (menuState != kSkillPageDimming && menuState != kSkillPageSettled) {
      menuState = immediate != 0 ? kSkillPageSettled : kSkillPageDimming;
      timer = 0;
    }
    // Needed beside the state, because the settled state is reached from both directions and
    // Brightness picks 128 or 255 by this flag.
    dimmed = 1;
  } else {
    if (menuState != kSubMenuOpen && menuState != kSkillPageBrightening) {
      menuState = immediate != 0 ? kSubMenuOpen : kSkillPageBrightening;
      timer = 0;
    }
    dimmed = 0;
  }
  SetPartWindowDim(&detail, dim != 0, immediate != 0);
}

void CSkillEquipWin::OnMessageState(int32_t show, int32_t immediate) {
  if (show == 0) {
    ReleaseCurFrameMessage(immediate != 0);
    return;
  }
  const bool filled = GetPadEquipmentRecord(pad) != nullptr && IsSkill(GetPadSkillSlot(pad, cursor));
  SetCurFrameMessageOwner(filled ? kHelpSkill : kHelpNoSkill, immediate != 0);
}

void CSkillEquipWin::Update() {
  StepState(&menuState, &timer);
  if (menuState == kSubMenuOpen) blink = StepPhase(blink, kBlinkPeriod);
  if (gridOpen != 0) blink = 0;
  grid.Update();
  // Rewritten at each step while the pad is valid, so a value that other methods put in
  // detail.skill lasts only until here. After a choice or an emptied slot the panel thus follows
  // the record again.
  if (IsPad(pad)) detail.skill = gridOpen != 0 ? grid.GetSkillListCurrent() : GetPadSkillSlot(pad, cursor);
  // The officer command steps and draws only the page: the panel is the
  // page's to run.
  detail.Update();
}

void CSkillEquipWin::Draw() {
  DrawSlots();
  grid.Draw();
  detail.Draw();
}

void CSkillEquipWin::DrawSlots() {
  if (!SetMotion(&transform, &pop, menuState, timer, dimmed != 0)) return;
  SkillEquipPagePrims& p = prims;
  SetupSheetSprite152(&p.titleFrame, Point2D{81.0f, 156.0f}, Point2D{186.0f, 36.0f});
  LayoutPanelText(&p.title, 174.0f, 163.0f, GetSystemText(kPageTitleText), Style(132.0f, 1, TEXT_ALIGN_CENTRE));
  for (int32_t n = 0; n < kEquipSkillSlots; ++n) {
    DrawSkillLine(kSheet, Point2D{89.0f, 204.0f + 45.0f * static_cast<float>(n)}, &p.lines[n],
                  GetPadSkillSlot(pad, n), n == cursor, blink, true, true);
  }
  PushDrawEntry(&transform, &transform + 1, kDrawLayerAll);
  PushDrawEntry(&p.titleFrame, &p + 1, kDrawLayerAll);
  PushDrawEntry(&pop, &pop + 1, kDrawLayerAll);
}

// Returns false only when there is no pad state or the pad is not 0 or 1; a step without a key
// press still returns true. The leave button is tested first, so it works with the grid open as
// well, unless noExit is set.
bool CSkillEquipWin::Input() {
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr || !IsPad(pad)) return false;
  if ((Pressed(pad) & kInfoMenuLeaveButton) != 0 && noExit == 0) {
    PlayUiSe(kUiSeCancel);
    menuState = kSubMenuClosing;
    timer = 0;
    // Set before the callback, together with the closing state, so that the receiver can tell this
    // from a plain cancel, which leaves closeAll alone.
    closeAll = 1;
    gridOpen = 0;
    CallWindowCallback(this);
    return true;
  }
  if (gridOpen != 0) {
    HandleSkillGridResult();
  } else {
    RunSlotInput();
  }
  return true;
}

// Moves the panel between its two heights and replays its opening there: 120 while the slots have
// the input, and 452 for the grid, which is where the grid's frame ends (156 + 40 + 256).
void CSkillEquipWin::ReopenDetail(float y, int32_t skill, bool immediate) {
  // The panel is sent to its closing state first so that the opening
  // starts over from its first tick.
  detail.state = kWindowClosing;
  detail.x = kDetailX;
  detail.y = y;
  detail.skill = skill;
  if (immediate) {
    SetPartWindowShown(&detail, true);
  } else {
    OpenPartWindow(&detail, kDetailMotion, false);
  }
}

void CSkillEquipWin::RunSlotInput() {
  if (IsInTransition()) return;
  OnMessageState(1, 1);
  const PadStateBlock* pads = GetPadStateBlock();
  const uint32_t pressed = Pressed(pad);
  const uint32_t repeated = Repeated(pad);
  const int32_t officer = GetBattleOfficerId(pad);
  const bool hasOfficer = officer >= 0 && officer <= kLastOfficer;
  if ((pressed & GetButtonMaskA(pads)) != 0) {
    if (!hasOfficer) return;
    PlayUiSe(kUiSeDecide);
    gridOpen = 1;
    int32_t skills[kEquipSkillSlots];
    for (int32_t n = 0; n < kEquipSkillSlots; ++n) skills[n] = GetPadSkillSlot(pad, n);
    // The grid has to be filled before the panel is reopened, because the panel starts with the
    // grid's current skill. For a filled slot that is the skill already in it.
    SetUpSkillGrid(skills, cursor, &grid, pad);
    grid.Open(1, 0, 1);
    ReopenDetail(kDetailGridY, grid.GetSkillListCurrent(), false);
    return;
  }
  if ((pressed & GetButtonMaskB(pads)) != 0) {
    PlayUiSe(kUiSeCancel);
    // The timer still holds the opening's ticks: the slide out starts over.
    menuState = kSubMenuClosing;
    timer = 0;
    CallWindowCallback(this);
    return;
  }
  if ((pressed & kEmptySlotButton) != 0) {
    if (hasOfficer) EmptySlot();
    detail.skill = -1;
    return;
  }
  bool moved = false;
  if ((repeated & kUp) != 0) {
    if (cursor > 0) {
      --cursor;
      moved = true;
    } else if ((pressed & kUp) != 0) {
      cursor = kEquipSkillSlots - 1;
      moved = true;
    }
  } else if ((repeated & kDown) != 0) {
    if (cursor < kEquipSkillSlots - 1) {
      ++cursor;
      moved = true;
    } else if ((pressed & kDown) != 0) {
      cursor = 0;
      moved = true;
    }
  }
  if (moved) {
    PlayUiSe(kUiSeCursor);
    blink = 0;
  }
}

namespace {

// Skill 12 raises the unit strength of its officer: inside a battle the
// pad's unit takes its new limit at once.
void ApplyStrengthSkillChange(int32_t pad, int32_t skill) {
  if (skill != kStrengthSkill || !IsCurrentFrameFlag(kBattleSceneFlag)) return;
  const BattlePlayerRecord* player = GetTakingPartPlayerRecord(pad);
  if (player == nullptr || player->unit < 0 || player->unit > kLastStrengthUnit) return;
  ApplyUnitStrengthLimit(pad);
}

}  // namespace

void CSkillEquipWin::EmptySlot() {
  GrowthRecord* record = GetPadEquipmentRecord(pad);
  // Read before the slot is overwritten, as both the test for an already empty slot and the
  // strength step below need the skill that was there.
  const int32_t removed = GetPadSkillSlot(pad, cursor);
  if (record == nullptr || !IsSkill(removed)) return;
  PlayUiSe(kUiSeEquip);
  // The record changes first, because the unit takes its new strength limit in the call that
  // follows.
  SetGrowthLiveField(GetGrowthLiveBlock(record), GROWTH_LIVE_SKILL, -1, cursor);
  ApplyStrengthSkillChange(pad, removed);
}

void CSkillEquipWin::HandleSkillGridResult() {
  if (IsInTransition() || grid.IsInTransition()) return;
  const int32_t result = grid.HandleInput();
  if (result == kGridCancel) {
    grid.Open(0, 0, 0);
    gridOpen = 0;
    ReopenDetail(kDetailSlotsY, -1, false);
    return;
  }
  if (result < kGridSkillBase || result >= kGridSkillBase + kSkillRecordCount) return;
  const int32_t skill = result - kGridSkillBase;
  GrowthRecord* record = GetPadEquipmentRecord(pad);
  if (IsLearned(skill) && record != nullptr && IsSlot(cursor)) {
    // Replacing the strength skill takes it off as surely as emptying its
    // slot does.
    const int32_t replaced = GetPadSkillSlot(pad, cursor);
    SetGrowthLiveField(GetGrowthLiveBlock(record), GROWTH_LIVE_SKILL, skill, cursor);
    // Only one id is passed on, and the strength skill has to win whichever way it went: 12
    // replaced by 5 passes 12, 5 replaced by 12 passes 12, and 5 replaced by 7 passes 7, which
    // changes no limit.
    ApplyStrengthSkillChange(pad, replaced == kStrengthSkill ? replaced : skill);
  }
  grid.Open(0, 0, 0);
  gridOpen = 0;
  ReopenDetail(kDetailSlotsY, skill, false);
}
