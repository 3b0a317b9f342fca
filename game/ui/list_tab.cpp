/*
 * Runs a strip of tabs shown through a short chain of linked columns, each drawing the name of the
 * tab its id gives. Selecting moves the current tab at once and starts a slide if that tab lies
 * outside the idle window; ListTabUpdate advances the slide, lays out the columns and sets their
 * flags, and ListTabDraw draws from that state. The changed field signals that a layout is due and
 * is cleared by the update. Selection and layout share the searches over enabledTabs, so both pass
 * over the same tabs. Columns must be linked first, as update and draw do nothing without them.
 */
#include "game/ui/list_tab.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "game/ui/button.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/easing.h"
#include "game/ui/font_system.h"
#include "game/ui/list_ctrl.h"
#include "game/ui/ui_state.h"
#include "game/ui/widget_frames.h"
#include "game/ui/widget_marks.h"

// Sections: helpers, records, the control, columns, the list tab control,
// changing the tab, layout and the frame step, enabled-tab searches.

namespace {

// ------------------------------------------------------------------ helpers ---

CTabColumn* NextColumn(const CTabColumn* column) { return static_cast<CTabColumn*>(column->next); }

// The range test comes before the shift, because shifting by a negative or too large tab index
// would be undefined.
bool IsEnabled(const CTabElementCtrl* tabs, int32_t tab) {
  return tab >= 0 && tab < kListTabMax && (tabs->enabledTabs & (1u << tab)) != 0;
}

// Clamps the count so that the searches walk only indices that have a record.
int32_t TabCount(const CTabElementCtrl* tabs) {
  return tabs->tabCount < 0 ? 0 : (tabs->tabCount > kListTabMax ? kListTabMax : tabs->tabCount);
}

}  // namespace

// Checks the record array's bounds only, not tabCount, so the record may be one that holds no
// added tab.
CTabElement* CTabElementCtrl::CurrentRecord() {
  if (current < 0 || current >= kListTabMax) return nullptr;
  return &records[current];
}

// Keeps the text pointer rather than a copy, so the string must outlive the record. The new tab's
// bit in enabledTabs is not set here; until it is, the searches pass over the tab.
bool ListTabAdd(CTabElementCtrl* tabs, const char* text) {
  if (tabs == nullptr || tabs->tabCount >= kListTabMax || tabs->tabCount < 0) return false;
  CTabElement& record = tabs->records[tabs->tabCount];
  record.flags = kTabElementInUse;
  record.text = text != nullptr ? text : "";
  record.colour = kTabColourAdded;
  record.savedTop = record.savedCursor = 0;
  record.savedRecord = nullptr;
  ++tabs->tabCount;
  tabs->tabCountCopy = tabs->tabCount;
  return true;
}

// Names, colours and the tab count stay; only the saved list positions and the enabled bits go. No
// search finds a tab again until bits are set.
void ListTabResetRecords(CTabElementCtrl* tabs) {
  if (tabs == nullptr) return;
  for (CTabElement& record : tabs->records) {
    record.savedTop = record.savedCursor = 0;
    record.savedRecord = nullptr;
  }
  tabs->enabledTabs = 0;
}

// ---------------------------------------------------------------- the control ---

CTabBase::CTabBase() {
  // The two scissors bracket the columns in the draw list during a slide: the first turns clipping
  // on, the second turns it off for whatever is drawn after them.
  scissors[0].enable = 1;
  scissors[1].enable = 0;
  ListTabReset(this);
}

// Width and height are maximised separately, so they may come from different columns.
Point2D CTabBase::GetTabSize() const {
  Point2D size{0.0f, 0.0f};
  int32_t i = 0;
  for (const CTabColumn* column = columns; column != nullptr && i < columnCount; column = NextColumn(column), ++i) {
    const Point2D own = column->GetSize();
    size.x = std::max(size.x, own.x);
    size.y = std::max(size.y, own.y);
  }
  return size;
}

void CTabBase::UnlinkColumns() { ListTabUnlink(this); }

void CTabBase::Shift(float dx, float dy) { MoveStrip(stripX + dx, stripY + dy); }

void CTabBase::MoveStrip(float x, float y) {
  // A slide runs between strip positions: it moves with the strip, or the
  // placement that follows a tab change would read as tab widths passed.
  const float dx = x - stripX;
  // Moving the strip from 100 to 130 turns a slide from 100 to 40 into one from 130 to 70. A
  // position that is not finite must stay out of these sums, or both ends would be spoilt for the
  // rest of the slide.
  if (tabState != kTabIdle && std::isfinite(dx)) {
    tabFrom += dx;
    tabTo += dx;
  }
  stripX = x;
  stripY = y;
  changed = 1;
}

// A column belongs to one strip at a time: one that still has an owner is refused until
// ListTabUnlink releases it. The strip only links columns and does not own their memory.
bool ListTabAppendColumn(CTabBase* tabs, CTabColumn* column) {
  if (tabs == nullptr || column == nullptr || column->owner != nullptr) return false;
  column->next = nullptr;
  if (tabs->columns == nullptr) {
    tabs->columns = column;
  } else {
    CTabColumn* last = tabs->columns;
    for (int32_t i = 1; last->next != nullptr && i < tabs->columnCount; ++i) last = NextColumn(last);
    last->next = column;
  }
  // The id starts as the place in the chain; LayOutColumns later replaces it with the index of the
  // tab to show.
  column->id = tabs->columnCount;
  column->owner = tabs;
  ++tabs->columnCount;
  column->Clear();
  return true;
}

// Drops the chain without touching the columns, which keep their owner and so could not be
// appended again; linked columns are released with ListTabUnlink instead. The current tab, the
// records and the enabled bits are left as they are.
void ListTabReset(CTabBase* tabs) {
  if (tabs == nullptr) return;
  tabs->columns = nullptr;
  tabs->columnCount = 0;
  tabs->prevFirst = 0;
  tabs->changed = 0;
  tabs->firstVisible = 0;
  tabs->stripX = tabs->stripY = 0.0f;
  tabs->inactive = 0;
  tabs->tabState = kTabIdle;
  tabs->tabStep = 0;
  tabs->tabFrom = tabs->tabTo = 0.0f;
  tabs->clipLeft = ListOffsetToInt(tabs->stripX);
  tabs->clipWidth = ListOffsetToInt(tabs->GetTabWidth());
}

void ListTabUnlink(CTabBase* tabs) {
  if (tabs == nullptr) return;
  CTabColumn* column = tabs->columns;
  for (int32_t i = 0; column != nullptr && i < tabs->columnCount; ++i) {
    // Read before the link is cleared, or the walk would end after the first column.
    CTabColumn* next = NextColumn(column);
    column->owner = nullptr;
    column->next = nullptr;
    column->id = -1;
    column = next;
  }
  ListTabReset(tabs);
}

// ------------------------------------------------------------------- columns ---

const CTabElement* CTabColumn::Record() const {
  // A column with id -1 shows no tab and has no record. The test against kListTabMax also holds if
  // tabCount is larger than the array.
  if (owner == nullptr || id < 0 || id >= kListTabMax || id >= owner->tabCount) return nullptr;
  return &owner->records[id];
}

CListTabCtrl::CColumn::CColumn() {
  font.header = kTabColumnFontHeader;
  font.alpha = 255;
}

void CListTabCtrl::CColumn::Clear() { font.Reset(); }

// The width is the tab's whole slot, not that of its text, so columns stand evenly spaced whatever
// their names.
Point2D CListTabCtrl::CColumn::GetSize() const {
  if (owner == nullptr) return Point2D{0.0f, 0.0f};
  return Point2D{owner->GetTabWidth(), GlyphSize().y};
}

Point2D CListTabCtrl::CColumn::GlyphSize() const {
  return owner != nullptr ? owner->GetGlyphSize() : Point2D{0.0f, 0.0f};
}

void CListTabCtrl::CColumn::Draw() {
  if (owner == nullptr) return;
  const CTabElement* record = Record();
  const float width = owner->GetTabWidth();
  TextLayoutContext local{};
  TextLayoutContext* context = SharedTextStyleOr(&local);
  const Point2D glyph = GlyphSize();
  const int32_t colour = record != nullptr ? record->colour : kTabColourAbsent;
  // The text hangs on the middle of the slot: x 100 and width 80 give 140.
  SetTextStyle(context, TextPoint{x + width * 0.5f, y}, TextPoint{glyph.x, glyph.y}, colour, 0, kTabColourAbsent);
  context->alignment = TEXT_ALIGN_CENTRE;
  const char* text = record != nullptr && record->text != nullptr ? record->text : "";
  // Queues the half-open range holding just this font object, and only if the string produced
  // something to draw.
  if (font.SetString(context, text, true, width) > 0) PushDrawEntry(&font, &font + 1, kDrawLayerAll);
}

// -------------------------------------------------------- the list tab control ---

// The base's reset ran before this control existed, so it measured the
// base's tab width (no columns: 0) and a slide starting before the first
// DrawArrows would be clipped away; reset again now that tabWidth is set.
CListTabCtrl::CListTabCtrl() { ListTabReset(this); }

void CListTabCtrl::LinkColumns() { LinkColumnPair(&ownColumns[0], &ownColumns[1]); }

// Can be called again on linked columns: the appends are then refused and the current tab is kept,
// but the style, blink phase, frame position and strip offsets still return to their defaults.
void CListTabCtrl::LinkColumnPair(CTabColumn* first, CTabColumn* second) {
  // Must be read before the appends, which make the chain non-empty.
  const bool wasEmpty = columns == nullptr;
  ListTabAppendColumn(this, first);
  ListTabAppendColumn(this, second);
  if (wasEmpty) current = 0;
  changed = 1;
  style = 0;
  blinkPhase = 0;
  frameX = frameY = 0.0f;
  stripOffsetX = stripOffsetY = 0.0f;
  // DrawArrows sets up only the first frame but queues both, so the second has to stay hidden.
  frames[1].SetHidden(true);
}

// Empties the tabs, not the chain: columns already linked stay linked, and LinkColumns then only
// resets the look.
void CListTabCtrl::ClearColumns() {
  tabCount = tabCountCopy = 0;
  current = 0;
  enabledTabs = 0;
  for (CTabElement& record : records) {
    record.flags = 0;
    record.text = "";
    record.colour = kTabColourCleared;
    record.savedTop = record.savedCursor = 0;
    record.savedRecord = nullptr;
  }
  LinkColumns();
}

Point2D CListTabCtrl::GetStripSize() const {
  return Point2D{tabWidth + (style == 1 ? kListTabFrameExtraNarrow : kListTabFrameExtra), kListTabStripHeight};
}

// Centres the frame over the list's first line and the tab inside the frame. With areaLeft 50, a
// line of 400, a frame of 200 and a tab of 120, the frame starts at 150 and the strip at 190 plus
// its offset. The frame's width is stored here, so a later change of tabWidth or style resizes it
// only at the next placement.
void CListTabCtrl::PlaceAgainstList(CListBase* list) {
  if (list == nullptr) return;
  const float lineWidth = ListFirstLineWidth(list);
  frameWidth = GetStripSize().x;
  frameHeight = kListTabFrameHeight;
  frameX = static_cast<float>(list->areaLeft) + (lineWidth - frameWidth) * 0.5f;
  frameY = static_cast<float>(list->areaTop) - kListTabFrameAbove;
  MoveStrip(frameX + (frameWidth - tabWidth) * 0.5f + stripOffsetX, frameY + kListTabStripInset + stripOffsetY);
}

// The frame has a fixed width here, whatever tabWidth and style say; the tab is still centred in
// it.
void CListTabCtrl::PlaceBesideIndex(const CListBase* list) {
  if (list == nullptr) return;
  frameWidth = kListTabBesideWidth;
  frameHeight = kListTabFrameHeight;
  frameX = static_cast<float>(list->areaLeft) + kListTabBesideLeft;
  frameY = static_cast<float>(list->areaTop) - kListTabFrameAbove;
  MoveStrip(frameX + (frameWidth - tabWidth) * 0.5f + stripOffsetX,
            static_cast<float>(list->areaTop) - kListTabBesideStripAbove + stripOffsetY);
}

// The base moves the strip and any running slide; the frame must move by the same amount to stay
// around them. The next placement computes both anew, so the shift does not last beyond it.
void CListTabCtrl::Shift(float dx, float dy) {
  CTabBase::Shift(dx, dy);
  frameX += dx;
  frameY += dy;
}

void CListTabCtrl::DrawArrows() {
  // The phase advances once per draw, not per update, and stands still while the strip is
  // inactive.
  if (inactive == 0) blinkPhase = StepPhase(blinkPhase, kListTabBlinkTicks);
  // Masks out bits at or above tabCount so that leftover ones are not counted: three tabs give
  // mask 7. At the limit a constant is used instead of the shift.
  const uint32_t inRange = tabCount >= kListTabMax ? 0x0FFFFFFFu : ((1u << std::max(tabCount, 0)) - 1u);
  // The arrow centres stand 14 inside the frame's ends, 11 units either
  // side of the sprites' half width.
  const float leftX = frameX + 14.0f;
  const float rightX = frameX + frameWidth - 14.0f;
  const float midY = frameY + frameHeight * 0.5f;
  // With fewer than two enabled tabs there is nothing to step to, so the arrows are hidden and the
  // clip covers just one tab.
  if (std::popcount(enabledTabs & inRange) >= 2) {
    SetupBouncingMark(&arrows[0], style == 1 ? 0 : 4, Point2D{leftX, midY}, blinkPhase);
    SetupBouncingMark(&arrows[1], style == 1 ? 1 : 5, Point2D{rightX, midY}, blinkPhase);
    clipLeft = ListOffsetToInt(leftX + 22.0f);
    // A frame at 100 with width 200 has arrow centres at 114 and 286, so the clip runs from 136 to
    // 242, a width of 106. A very narrow frame would give a negative width, hence the floor of 0.
    // These values reach the scissor only when a later ListTabUpdate calls SetClip.
    clipWidth = std::max(0, ListOffsetToInt(rightX - 44.0f) - clipLeft);
  } else {
    arrows[0].SetHidden(true);
    arrows[1].SetHidden(true);
    clipLeft = ListOffsetToInt(stripX);
    clipWidth = ListOffsetToInt(tabWidth);
  }
  if (style == 1) {
    SetupSheetFrame217(&frames[0], Point2D{frameX, frameY}, Point2D{frameWidth, frameHeight});
  } else {
    SetupSheetFrame220(&frames[0], Point2D{frameX, frameY}, Point2D{frameWidth, frameHeight});
  }
  PushDrawEntry(&frames[0], &frames[2], kDrawLayerAll);
  PushDrawEntry(&arrows[0], &arrows[2], kDrawLayerAll);
}

// The base's LinkColumns would chain the base's own pair, whose names use
// the control's glyph size rather than the row's.
void CTwoListTabCtrl::LinkColumns() { LinkColumnPair(&rowColumns[0], &rowColumns[1]); }

// ---------------------------------------------------------- changing the tab ---

namespace {

// Starts a slide of the strip from where it stands to `to`.
void StartSlide(CTabBase* tabs, float to, int32_t state) {
  tabs->prevFirst = tabs->firstVisible;
  // stripX itself stays put during a slide and only the columns move. A selection made in
  // mid-slide therefore starts again from the resting place, not from where the columns have got
  // to.
  tabs->tabFrom = tabs->stripX;
  tabs->tabTo = to;
  tabs->tabStep = 0;
  tabs->tabState = state;
}

// Whether `tab` stands in one of the columns that show while idle (the
// last column only carries the name that slides in).
bool InsideWindow(const CTabBase* tabs, int32_t tab) {
  // The unsigned cast folds two tests into one: with four columns and firstVisible 2, tabs 2, 3
  // and 4 pass, while tab 1 becomes a huge number and fails.
  return static_cast<uint32_t>(tab - tabs->firstVisible) < static_cast<uint32_t>(tabs->columnCount - 1);
}

// One step to the next (+1) or previous (-1) tab holding entries. The
// strip slides against the step: left for the next tab, right for the
// previous; a wrap round the ends slides it a whole window back.
void SelectTab(CTabBase* tabs, int32_t direction) {
  if (tabs == nullptr || tabs->tabCount <= 0) return;
  const int32_t from = tabs->current;
  tabs->current = direction > 0 ? NextEnabledItem(tabs, from) : PrevEnabledItem(tabs, from);
  tabs->changed = 1;
  // The search gives back the same tab when no other is enabled; then nothing slides.
  if (tabs->current == from || tabs->columnCount <= 0) return;
  const float width = direction > 0 ? -tabs->GetTabWidth() : tabs->GetTabWidth();
  const int32_t state = direction > 0 ? kTabMovingLeft : kTabMovingRight;
  // A step forward that lands on a lower index, or a step back that lands on a higher one, has
  // gone round an end.
  const bool wrapped = direction > 0 ? tabs->current < from : tabs->current > from;
  if (wrapped) {
    // All tabs fit in the idle columns, so the wrap needs no movement.
    if (tabs->columnCount - 1 >= tabs->tabCount) return;
    StartSlide(tabs, tabs->stripX + width * static_cast<float>(tabs->columnCount - 1), state);
    return;
  }
  // The tab already has a column at rest; only the focus moves, which ListTabUpdate sets from
  // current.
  if (InsideWindow(tabs, tabs->current)) return;
  StartSlide(tabs, tabs->stripX + width, state);
}

}  // namespace

void ListTabSelectNext(CTabBase* tabs) { SelectTab(tabs, 1); }

void ListTabSelectPrev(CTabBase* tabs) { SelectTab(tabs, -1); }

// -------------------------------------------------- layout and the frame step ---

namespace {

// The columns one tab width apart from `x`, each showing the next tab
// holding entries from firstVisible on; a column past the last distinct
// one shows -1.
void LayOutColumns(CTabBase* tabs, float x) {
  const float width = tabs->GetTabWidth();
  const bool any = tabs->tabCount > 0 && tabs->enabledTabs != 0;
  int32_t tab = any ? tabs->firstVisible : -1;
  int32_t i = 0;
  for (CTabColumn* column = tabs->columns; column != nullptr && i < tabs->columnCount;
       column = NextColumn(column), ++i) {
    column->x = x + width * static_cast<float>(i);
    column->y = tabs->stripY;
    column->id = tab;
    if (tab >= 0) {
      // Stops before a tab would show twice. With tabs 0, 2 and 5 enabled and firstVisible 2, four
      // columns get 2, 5, 0 and -1. The second test is for a firstVisible that is not enabled
      // itself: the search then never returns to it, but a lone enabled tab finds itself.
      const int32_t next = NextEnabledItem(tabs, tab);
      tab = next == tabs->firstVisible || next == tab ? -1 : next;
    }
  }
}

void SetClip(CTabBase* tabs) {
  CPrimScissor& clip = tabs->scissors[0];
  clip.enable = 1;
  clip.x = tabs->clipLeft;
  clip.y = 0;
  clip.width = tabs->clipWidth;
  clip.height = kTabClipHeight;
  tabs->scissors[1].enable = 0;
}

// One step of the slide, mirroring the list's scroll: whole tab widths the
// strip passes move the first column's tab on (or back) instead.
void StepSlide(CTabBase* tabs) {
  const float width = tabs->GetTabWidth();
  const bool left = tabs->tabState == kTabMovingLeft;
  const int32_t count = tabs->tabCount;
  // Tabs may be emptied while a slide runs; it ends here, and changed makes the caller lay the
  // columns out at rest.
  if (width <= 0.0f || count <= 0) {
    tabs->tabState = kTabIdle;
    tabs->changed = 1;
    return;
  }
  float x = EaseInSinF(tabs->tabFrom, tabs->tabTo, StepFraction(tabs->tabStep, kTabSlideSteps));
  // The tab count limits how many widths a single step can pass.
  for (int32_t n = 0; n < count; ++n) {
    if (left ? x > tabs->stripX - width : x <= tabs->stripX) break;
    tabs->firstVisible = left ? NextEnabledItem(tabs, tabs->firstVisible) : PrevEnabledItem(tabs, tabs->firstVisible);
    const float shift = left ? width : -width;
    // Both ends shift together with x, so the easing goes on along the same curve and the picture
    // does not jump. Sliding right with strip 0 and width 100, x 10 becomes -90: the previous tab
    // is now first at -90 and the old first one still stands at 10.
    tabs->tabFrom += shift;
    tabs->tabTo += shift;
    x += shift;
  }
  ++tabs->tabStep;
  if (tabs->tabStep < kTabSlideSteps) {
    LayOutColumns(tabs, x);
    return;
  }
  // Sliding left, firstVisible moves on only once a full width is passed, and the last width is
  // completed here. Sliding right, it already moved back when the strip first left its resting
  // place.
  if (left) tabs->firstVisible = NextEnabledItem(tabs, tabs->firstVisible);
  tabs->changed = 1;
  tabs->tabState = kTabIdle;
}

}  // namespace

void ListTabUpdate(CTabBase* tabs) {
  if (tabs == nullptr || tabs->columnCount <= 0 || tabs->columns == nullptr) return;
  // A pending change is laid out and cleared before the slide step, so that a nonzero value after
  // StepSlide can only mean that the slide has just ended.
  if (tabs->changed != 0) {
    LayOutColumns(tabs, tabs->stripX);
    SetClip(tabs);
    tabs->changed = 0;
  }
  if (tabs->tabState != kTabIdle) {
    StepSlide(tabs);
    if (tabs->changed != 0) {
      // Puts the columns back at the resting position in the same step, so no draw sees the
      // slide's last offset with the new firstVisible.
      LayOutColumns(tabs, tabs->stripX);
      tabs->changed = 0;
    }
    SetClip(tabs);
  }
  // Runs after the columns are placed but before their flags are set for this step.
  tabs->StepHook();
  int32_t i = 0;
  for (CTabColumn* column = tabs->columns; column != nullptr && i < tabs->columnCount;
       column = NextColumn(column), ++i) {
    column->flags = (column->flags & ~0x3Du) | kPadEventEnabled;
    // An empty column has id -1; the first test keeps it from taking the focus if current is
    // negative too.
    if (column->id >= 0 && column->id == tabs->current) column->flags |= kButtonFocused;
    const CTabElement* record = column->Record();
    if (record != nullptr) {
      column->flags |= kPadEventActive;
      if ((record->flags & kTabElementDisabled) != 0) column->flags |= kPadEventDisabled;
      column->Prepare();
    } else {
      column->flags &= ~kPadEventActive;
    }
  }
}

void ListTabDraw(CTabBase* tabs) {
  if (tabs == nullptr || tabs->columnCount <= 0 || tabs->columns == nullptr) return;
  tabs->DrawArrows();
  int32_t i = 0;
  // At rest only the current tab's column is drawn and no scissor is queued; the neighbouring
  // names appear only while sliding.
  if (tabs->tabState == kTabIdle) {
    for (CTabColumn* column = tabs->columns; column != nullptr && i < tabs->columnCount;
         column = NextColumn(column), ++i) {
      if (column->IsActive() && column->id == tabs->current) {
        column->Draw();
        return;
      }
    }
    return;
  }
  PushDrawEntry(&tabs->scissors[0], &tabs->scissors[1], kDrawLayerAll);
  for (CTabColumn* column = tabs->columns; column != nullptr && i < tabs->columnCount;
       column = NextColumn(column), ++i) {
    if (column->IsActive()) column->Draw();
  }
  PushDrawEntry(&tabs->scissors[1], &tabs->scissors[2], kDrawLayerAll);
}

// ------------------------------------------------------ enabled-tab searches ---

int32_t NextEnabledItem(const CTabElementCtrl* tabs, int32_t from) {
  // Takes at most count steps and wraps, so the starting tab is looked at last. Of five tabs with
  // 0 and 3 enabled, starting from 3 tries 4 and then returns 0. With none enabled the start comes
  // back unchanged, enabled or not.
  const int32_t count = TabCount(tabs);
  int32_t tab = from;
  for (int32_t i = 0; i < count; ++i) {
    tab = tab + 1 >= count ? 0 : tab + 1;
    if (IsEnabled(tabs, tab)) return tab;
  }
  return from;
}

int32_t PrevEnabledItem(const CTabElementCtrl* tabs, int32_t from) {
  const int32_t count = TabCount(tabs);
  int32_t tab = from;
  for (int32_t i = 0; i < count; ++i) {
    // A start at or below 0 wraps to the last tab.
    tab = tab <= 0 ? count - 1 : tab - 1;
    if (IsEnabled(tabs, tab)) return tab;
  }
  return from;
}

// Gives 0 without tabs and the last index when none is enabled, so the answer is not proof that
// the tab is enabled.
int32_t FindLastEnabledItem(const CTabElementCtrl* tabs) {
  const int32_t last = TabCount(tabs) - 1;
  if (last < 0) return 0;
  return IsEnabled(tabs, last) ? last : PrevEnabledItem(tabs, last);
}

int32_t FindFirstEnabledItemBack(const CTabElementCtrl* tabs) {
  if (IsEnabled(tabs, 0)) return 0;
  // Every index from the last down to 0 is looked at and the lowest
  // enabled one wins: the tab a held key stops at going back.
  int32_t first = 0;
  for (int32_t tab = TabCount(tabs) - 1; tab >= 0; --tab) {
    if (IsEnabled(tabs, tab)) first = tab;
  }
  // Still 0 when no tab is enabled.
  return first;
}
