/*
 * Shows the titles of one category as a grid of plates and moves a cursor over them with the pad.
 * FilterHonourList packs the matching titles into items; the cursor and the offset in
 * positionWords are places in that packed list, not title numbers. Input moves the cursor at once
 * and may start a roll, OnUpdate steps the roll and turns the top row into the offset, and
 * DrawContents reads the offset. A changed top row therefore reaches the screen only through
 * OnUpdate.
 */
#include "game/realm/screens/honor_list_window.h"

#include <cmath>
#include <cstdint>

#include "engine/core/math/math_constants.h"
#include "engine/core/pad_state_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/work_record28.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/pad_event.h"
#include "game/ui/prim.h"
#include "game/ui/ui_state.h"
#include "game/ui/window_sheet.h"

// Sections: the title plate, the category tab, the window (set-up and
// list, pad handling, update and roll, drawing).

namespace {

constexpr float kHonourTextSize = 16.0f;
constexpr int32_t kLayer = kDrawLayerAll;

// Info icon sheet entries of a plate.
constexpr int32_t kPlateNotHeld = 16;
constexpr int32_t kPlateHeld = 17;
constexpr int32_t kPlateCursor = 18;
constexpr Point2D kPlateName{96.0f, 11.0f};
constexpr float kPlateNameGlyph = 24.0f;
// Centred on 96, a name of full width spans 8 to 184, which stays inside the column pitch of 188.
constexpr float kPlateNameWidth = 176.0f;
constexpr int32_t kCursorColour = 0;
constexpr int32_t kNameColour = 4;
constexpr int32_t kBlinkTicks = 60;
constexpr int32_t kTabTicks = 180;

// The window's layout.
constexpr Point2D kFrameSize{1000.0f, 356.0f};
constexpr Point2D kFirstPlate{28.0f, 54.0f};
constexpr float kColumnPitch = 188.0f;
constexpr Point2D kTab{354.0f, 13.0f};
constexpr float kTabWidth = 294.0f;
constexpr Point2D kScrollBar{977.0f, 55.0f};
constexpr float kScrollBarLength = 284.0f;

// Pad bits and the events they give.
constexpr uint32_t kPadPrevTab = 0x40000;
constexpr uint32_t kPadNextTab = 0x80000;
constexpr int32_t kEventCancel = 2;
constexpr int32_t kEventPrevTab = 5;
constexpr int32_t kEventNextTab = 6;
constexpr int32_t kEventUp = 13;
constexpr int32_t kEventDown = 14;
constexpr int32_t kEventLeft = 15;
constexpr int32_t kEventRight = 16;

// The category label rows, category 0..4.
constexpr int32_t kCategoryLabels[kHonourListCategories] = {916, 917, 914, 915, 590};

// The category of title `title`: -1 without the table, past it, or for a
// category word outside 0..4.
int32_t HonourRank(const WorkRecord28Table* table, int32_t title) {
  const WorkRecord28* record = GetWorkRecord28(table, title);
  return record != nullptr ? GetWorkRecord28Field(record, WORK_RECORD28_KIND) : -1;
}

// The % operator keeps the sign of its left side, hence the correction: with 7 rows, -1 becomes 6
// and 7 becomes 0. The test for no rows prevents a division by zero.
int32_t Wrap(int32_t row, int32_t rows) {
  if (rows <= 0) return 0;
  row %= rows;
  return row < 0 ? row + rows : row;
}

}  // namespace

// ------------------------------------------------------------ the title plate ---

bool IsLifeTitleHeld(int32_t title) { return TestPlayerFlag256(GetRealmPlayerRecord(), title); }

void DrawTitlePlate(TitlePlatePrims* prims, Point2D position, int32_t title, bool held, bool cursor,
                    int32_t blink) {
  if (prims == nullptr) return;
  SetSheetSprite(&prims->plate, WINDOW_SHEET_MARK, held ? kPlateHeld : kPlateNotHeld, position, 1.0f);
  PushDrawEntry(&prims->plate, &prims->plate + 1, kLayer);
  if (cursor) {
    SetSheetSprite(&prims->cursor, WINDOW_SHEET_MARK, kPlateCursor, position, 1.0f);
    prims->cursor.colour.a = static_cast<uint8_t>(PulseAlpha60(blink, 64.0f, 192.0f));
    prims->cursor.header = WithOutputPreset(prims->cursor.header, 1);
    PushDrawEntry(&prims->cursor, &prims->cursor + 1, kLayer);
  } else {
    prims->cursor.SetHidden(true);
  }
  QueueFontText(&prims->name, position.x + kPlateName.x, position.y + kPlateName.y, kPlateNameGlyph,
                cursor ? kCursorColour : kNameColour, TEXT_ALIGN_CENTRE, GetMainTextRow21774(title),
                kPlateNameWidth);
}

// ---------------------------------------------------------- the category tab ---

void CDominyHonorListTab::Update() {
  int32_t category = static_cast<int32_t>(value);
  // A category out of range is replaced before it indexes the labels, and value is corrected with
  // it so that the two stay in step.
  if (category < 0 || category >= kHonourListCategories) {
    category = 0;
    value = LIFETITLE_CATEGORY_ID{};
  }
  title = GetSystemText(kCategoryLabels[category]);
}

// ---------------------------------------------------------------- the window ---

CDominyHonorListWindow::CDominyHonorListWindow() {
  for (int32_t& item : items) item = -1;
  width = kFrameSize.x;
  height = kFrameSize.y;
}

void CDominyHonorListWindow::SetUp() {
  textSize = kHonourTextSize;
  for (int32_t& word : positionWords) word = 0;
  visibleRows = kHonourListVisibleRows;
  refresh = 1;
  wantedRank = 0;
  shownRank = 0;
  tab.value = LIFETITLE_CATEGORY_ID{};
  FilterHonourList(0);
}

void CDominyHonorListWindow::ShowRank() {
  refresh = 1;
  shownRank = wantedRank;
  tab.value = static_cast<LIFETITLE_CATEGORY_ID>(wantedRank);
  FilterHonourList(wantedRank);
}

int32_t CDominyHonorListWindow::CursorItem() const {
  const int32_t cursor = positionWords[kHonourListCursorWord];
  // An empty category has its cursor on place 0, where items holds -1, so it gives the same answer
  // as a cursor out of range.
  return cursor >= 0 && cursor < kHonourListItems ? items[cursor] : -1;
}

void CDominyHonorListWindow::FilterHonourList(int32_t rank) {
  const WorkRecord28Table* table = GetWorkRecord28Table();
  itemCount = 0;
  for (int32_t title = 0; title < kHonourListItems; ++title) {
    const int32_t titleRank = HonourRank(table, title);
    // The clearing has to come before the append: itemCount never exceeds title, so the append may
    // write this very place. If only titles 3 and 5 match, items ends as 3, 5 and then -1
    // throughout.
    items[title] = -1;
    if (titleRank == rank) items[itemCount++] = title;
  }
  // Rounds up so that a partly filled last row counts: with 5 columns, for example, 11 titles give
  // 15 / 5 = 3 rows.
  rowCount = (itemCount + kHonourListColumns - 1) / kHonourListColumns;
  for (int32_t& word : positionWords) word = 0;
  // A roll of the old list would move the new one.
  rollDirection = kHonourRollIdle;
  rollStep = 0;
}

// ------------------------------------------------------------- pad handling ---

bool CDominyHonorListWindow::Input() {
  if (frozen != 0 || IsInputLocked()) return false;
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr) return false;
  const uint32_t repeat = GetRepeat(pads, 0);
  int32_t& cursor = positionWords[kHonourListCursorWord];
  const int32_t top = positionWords[kHonourListTopRowWord];
  // The rows a cursor row may take without a roll.
  auto above = [&](int32_t row) { return row - top < 0; };
  auto below = [&](int32_t row) { return row - top >= visibleRows; };
  int32_t event = -1;
  // The first direction or tab bit found in this chain wins, so one call makes at most one move.
  // Up from the first row goes to place 0, whatever the column.
  if ((repeat & kPadUp) != 0) {
    cursor = cursor - kHonourListColumns < 0 ? 0 : cursor - kHonourListColumns;
    const int32_t row = cursor / kHonourListColumns;
    if ((above(row) || row - top >= visibleRows - 1) && cursor != rowCount - 1) StartHonourRoll(kHonourRollUp);
    event = kEventUp;
  } else if ((repeat & kPadDown) != 0) {
    // An empty category keeps the cursor on its first place.
    const int32_t last = itemCount > 0 ? itemCount - 1 : 0;
    // Stops at the last title even if that changes the column: with 5 columns and 12 titles, for
    // example, place 8 goes to 11, not 13.
    cursor = cursor + kHonourListColumns > last ? last : cursor + kHonourListColumns;
    const int32_t row = cursor / kHonourListColumns;
    if (row != 0 && below(row)) StartHonourRoll(kHonourRollDown);
    event = kEventDown;
  } else if ((repeat & kPadLeft) != 0) {
    if (cursor > 0) {
      --cursor;
      const int32_t row = cursor / kHonourListColumns;
      if (cursor % kHonourListColumns == kHonourListColumns - 1 && (above(row) || below(row)) &&
          cursor != rowCount - 1) {
        StartHonourRoll(kHonourRollUp);
      }
    }
    event = kEventLeft;
  } else if ((repeat & kPadRight) != 0) {
    if (cursor < itemCount - 1) {
      ++cursor;
      const int32_t row = cursor / kHonourListColumns;
      // Column 0 after a step to the right means that a new row was entered, the only case in
      // which this step can need a roll.
      if (cursor % kHonourListColumns == 0 && row != 0 && (above(row) || below(row))) {
        StartHonourRoll(kHonourRollDown);
      }
    }
    event = kEventRight;
  } else if ((repeat & kPadPrevTab) != 0) {
    // Counts from the category on show and wraps, so 0 goes back to 4. ShowRank then returns the
    // cursor and the view to the start.
    wantedRank = shownRank <= 0 ? kHonourListCategories - 1 : shownRank - 1;
    ShowRank();
    event = kEventPrevTab;
  } else if ((repeat & kPadNextTab) != 0) {
    wantedRank = shownRank >= kHonourListCategories - 1 ? 0 : shownRank + 1;
    ShowRank();
    event = kEventNextTab;
  }
  if (event >= 0) PlayUiSe(kUiSeCursor);
  const uint32_t cancel = GetButtonMaskB(pads);
  if (cancel != 0 && (GetPressed(pads, 0) & cancel) != 0) {
    // Cancel replaces the code of a move made in the same call, but the move itself stays done.
    event = kEventCancel;
    PlayUiSe(kUiSeCancel);
  }
  if (event < 0) return false;
  // The code is held here only while the handler runs. The reset afterwards writes to the window,
  // so the handler must leave it alive.
  lastEvent[0] = event;
  if (eventTarget != nullptr && eventHandler != nullptr) eventHandler(eventTarget, event);
  lastEvent[0] = -1;
  return true;
}

// ----------------------------------------------------------- update and roll ---

void CDominyHonorListWindow::StartHonourRoll(int32_t direction) {
  rollDirection = direction;
  rollStep = 0;
  positionWords[kHonourListRollStartWord] = positionWords[kHonourListTopRowWord];
  rollFrom = rollTarget;
  // Both directions start with the same range, one pitch up from rollTarget; StepHonourListScroll
  // gives the direction its meaning.
  rollTo = rollTarget + kHonourListRowPitch;
}

// An upward roll changes the top row at its start, a downward one at its end. Going up, step 1 has
// a factor of about 0.38, which puts the position 0.38 of a pitch past rollTarget; top goes back a
// row and the range drops a pitch, so the position is now 0.62 short and the loop ends. Going
// down, the position does not fall a pitch below rollTarget, so the loop changes nothing and the
// last step adds the row.
void CDominyHonorListWindow::StepHonourListScroll() {
  if (rollDirection == kHonourRollIdle || rollStep > kHonourListRollSteps) return;
  // Ticks are counted singly up to the last step, so a long update finishes the roll without
  // overshooting.
  for (int32_t tick = 0; tick < GetStepTicks() && rollStep < kHonourListRollSteps; ++tick) ++rollStep;
  // A quarter of a sine wave slows the roll towards its end: steps 0, 2 and 4 give 0, about 0.71
  // and 1.
  const float factor =
      std::sin(static_cast<float>(rollStep) * 0.25f * hxgl::kPi * 0.5f);
  int32_t& top = positionWords[kHonourListTopRowWord];
  // A roll passes at most every row once.
  for (int32_t moved = 0; moved < rowCount - 1; ++moved) {
    const float position = rollFrom + (rollTo - rollFrom) * factor;
    if (rollDirection == kHonourRollDown && position + kHonourListRowPitch < rollTarget) {
      top = Wrap(top + 1, rowCount);
      rollFrom += kHonourListRowPitch;
      rollTo += kHonourListRowPitch;
    } else if (rollDirection == kHonourRollUp && position > rollTarget) {
      top = Wrap(top - 1, rowCount);
      rollFrom -= kHonourListRowPitch;
      rollTo -= kHonourListRowPitch;
    } else {
      break;
    }
  }
  if (rollStep >= kHonourListRollSteps) {
    if (rollDirection == kHonourRollDown) top = Wrap(top + 1, rowCount);
    rollDirection = kHonourRollIdle;
  }
}

void CDominyHonorListWindow::OnUpdate() {
  blink = StepPhase(blink, kBlinkTicks);
  tab.ticks = StepPhase(tab.ticks, kTabTicks);
  tab.Update();
  if (rollDirection != kHonourRollIdle) StepHonourListScroll();
  // The tab and the scroll bar are placed only on request, so after a change of x or y they stay
  // behind until refresh is set again, while the frame and the plates follow at each draw.
  if (refresh != 0) {
    tab.x = x + kTab.x;
    tab.y = y + kTab.y;
    tab.width = kTabWidth;
    scrollBar.x = x + kScrollBar.x;
    scrollBar.y = y + kScrollBar.y;
    scrollBar.length = kScrollBarLength;
    refresh = 0;
  }
  // A list shorter than the window leaves here, and its offset stays at the 0 that
  // FilterHonourList gave it.
  if (rowCount < visibleRows || visibleRows <= 0) return;
  const int32_t top = positionWords[kHonourListTopRowWord];
  scrollBar.total = static_cast<uint32_t>(rowCount - 1);
  scrollBar.visible = static_cast<uint32_t>(visibleRows - 1);
  if (rollDirection == kHonourRollIdle) {
    scrollBar.thumb = static_cast<float>(top);
  } else {
    const int32_t from = positionWords[kHonourListRollStartWord];
    // A roll that wrapped slides the thumb home instead of across.
    const int32_t to = (top - from > 1 || from - top > 1) ? 0 : top;
    // The thumb covers a quarter of the way per step: an upward roll from row 4 already has top at
    // 3, so step 2 gives 4 - 0.5 = 3.5. In a downward roll top still equals the start row, so the
    // thumb waits for the end.
    scrollBar.thumb = static_cast<float>(from) +
                      static_cast<float>(to - from) * static_cast<float>(rollStep) * 0.25f;
  }
  positionWords[kHonourListOffsetWord] = top * kHonourListColumns;
}

// ------------------------------------------------------------------- drawing ---

void CDominyHonorListWindow::DrawContents() {
  SetupSheetSprite141(&frame, Point2D{x, y}, kFrameSize);
  PushDrawEntry(&frame, &frame + 1, kLayer);
  tab.Draw();
  const int32_t first = positionWords[kHonourListOffsetWord];
  const int32_t cursor = positionWords[kHonourListCursorWord];
  for (int32_t k = 0; k < kHonourListVisibleRows * kHonourListColumns; ++k) {
    const int32_t index = first + k;
    const int32_t title = index >= 0 && index < kHonourListItems ? items[index] : -1;
    TitlePlatePrims& plate = plates[k];
    if (title < 0) {
      // Plates belong to screen places and are reused, so one past the end of the list may still
      // hold an earlier title.
      plate.Hide();
      continue;
    }
    // The position comes from the screen place k, not from the list index: with 5 columns, for
    // example, k = 7 is column 2 of row 1, at x + 28 + 376.
    const Point2D position{x + kFirstPlate.x + kColumnPitch * static_cast<float>(k % kHonourListColumns),
                           y + kFirstPlate.y + kHonourListRowPitch * static_cast<float>(k / kHonourListColumns)};
    DrawTitlePlate(&plate, position, title, IsLifeTitleHeld(title), index == cursor, blink);
  }
  // A list that exactly fills the window has nothing to scroll, so the bar needs more rows than
  // are visible.
  if (rowCount > visibleRows) scrollBar.Draw();
}
