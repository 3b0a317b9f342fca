/*
 * Turns the state of a list into 2D primitives, frame by frame. Update runs first: it copies
 * count, top, scroll offset, cursor and mark bits from the list data into the view and its line
 * objects, then steps the lines and the tab. Draw works from those copies and queues the scroll
 * bar, the clipped ordinary lines, the unclipped cursor lines, the tab and index, and last the
 * cursor frame. The simple line and simple tabs are ready-made objects that the view steps and
 * draws through their base classes.
 */
#include "game/ui/list_view.h"

#include <cmath>

#include "game/data/tables/text_tables.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/list_data_base.h"
#include "game/ui/ui_state.h"
#include "game/ui/widget_frames.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kLayer = 0;
constexpr int32_t kTextShadowColour = 14;
constexpr int32_t kIndexTextColour = 1;
constexpr int32_t kLineCursorColour = 0;
constexpr int32_t kLineColour = 4;
constexpr float kLineGlyph = 24.0f;
constexpr float kLineTextY = 14.0f;
constexpr uint8_t kInactiveShade = 128;

// Takes n primitives lying side by side in an array and passes them on as a half-open range; the
// order of the calls is the order of the entries, so a push must be queued before what it moves
// and its pop after.
template <typename P>
void Queue(P* first, int32_t n) {
  PushDrawEntry(first, first + n, kLayer);
}

// A 3D transform pivoting on the view rectangle.
void SetViewTransform(CPrimVSTrans2D* t, const CListViewBase& view, bool enable, float depth) {
  // Push and pop are the same kind of primitive and differ only in `enable`. The SetHidden(false)
  // at the end matters, because Draw may have hidden the same transform in the frame before.
  t->Reset();
  t->enable = enable ? 1 : 0;
  t->is3D = 1;
  t->pivotX = view.viewX;
  t->pivotY = view.viewY;
  t->pivotWidth = view.viewWidth;
  t->pivotHeight = view.viewHeight;
  t->depthOffset = depth;
  t->SetHidden(false);
}

// Halves round away from zero: 10.5 gives 11 and -2.5 gives -3.
int32_t Round(float v) { return static_cast<int32_t>(std::lround(v)); }

// Where line slot `i` stands, `pixelOffset` into the scroll: its frame and
// its contents both start there.
Point2D LineOrigin(const CListViewBase& view, int32_t i, float pixelOffset) {
  // With viewY 100, listOffsetY 40, a pitch of 30 and a pixelOffset of -22.5, slot 2 starts at 100
  // + 40 + 60 - 22.5 = 177.5.
  return {view.viewX + view.listOffsetX,
          view.viewY + view.listOffsetY + static_cast<float>(i) * view.linePitch + pixelOffset};
}

}  // namespace

// ---------------------------------------------------------------- the view ---

CUiLineBase::~CUiLineBase() = default;
CUiTabBase::~CUiTabBase() = default;
CUiIndexBase::~CUiIndexBase() = default;

CListViewBase::CListViewBase() noexcept = default;
CListViewBase::~CListViewBase() = default;

void CListViewBase::Init(CUiListBase* listData, int32_t lineCount, CUiIndexBase* indexObject, CUiTabBase* tabObject,
                         CUiLineBase* firstLine, CPrimVSTrans2D* pushTransforms, CPrimVSTrans2D* popTransforms,
                         CPrimStretch9* frames, void* extraPointer) {
  // Every line needs its two transforms and three frames; M + 1 must not
  // wrap round.
  const bool usable = listData != nullptr && lineCount >= 1 && lineCount < INT32_MAX && pushTransforms != nullptr &&
                      popTransforms != nullptr && frames != nullptr;
  // A null list is what Update and Draw test to stop early, and zero line objects keep the loops
  // from touching the arrays stored below. Offsets, pitch and widths are not set here; they stay
  // as the viewer left them.
  list = usable ? listData : nullptr;
  visibleLines = usable ? lineCount : 0;
  lineObjects = usable ? lineCount + 1 : 0;
  index = indexObject;
  tab = tabObject;
  lines = firstLine;
  linePush = pushTransforms;
  linePop = popTransforms;
  lineFrames = frames;
  extra = extraPointer;
  scrollBarNeeded = false;
  cursorShown = true;
  cursorFrameShown = true;
  scrollBarSuppressed = false;
  cursorPopsOut = true;
  flat = false;
  clip = CPrimScissor();
  clipEnd = CPrimScissor();
  for (CPrimStretch3& bar : scrollBar) bar = CPrimStretch3();
  for (CPrimStretch9& frame : cursorFrame) frame = CPrimStretch9();
  cursorPush = CPrimVSTrans2D();
  cursorPop = CPrimVSTrans2D();
  overlayPush = CPrimVSTrans2D();
  overlayPop = CPrimVSTrans2D();
}

void CListViewBase::Update() {
  // The hook runs even without a list, and before any list state is read, so what the viewer
  // changes in it already counts for this frame.
  UpdateView();
  if (list == nullptr) return;
  linesToUpdate = lineObjects;
  scrollOffset = UiListBase::GetScrollOffset(*list);
  count = list->count;
  top = list->top;
  // A list that just fits needs no bar: 8 entries in 8 visible lines give false, 9 give true.
  scrollBarNeeded = count > visibleLines;

  CUiLineBase* line = lines;
  for (int32_t i = 0; i < lineObjects && line != nullptr; ++i, line = line->next) {
    const int32_t p = top + i;
    // -1 stands for a slot without an item, either because the list has no id array or because it
    // is shorter than the line objects. Such a line is neither marked nor disabled.
    const int32_t id = (list->lineIds != nullptr && i < list->lineIdCount) ? list->lineIds[i] : -1;
    line->cursor = cursorShown && p == list->cursor;
    line->lastCursor = cursorShown && p == list->highlight;
    // TestListBit reads ids outside the list as clear.
    line->marked = id != -1 && TestListBit(*list, list->markedBits, id);
    line->disabled = id != -1 && TestListBit(*list, list->disabledBits, id);
    // The state bytes above are refreshed for inactive lines too, but their tick counter stands
    // still until the viewer makes them active again.
    if (line->active) {
      line->ticks = StepPhase(line->ticks, kListLineTickPeriod);
      line->Update();
    }
  }
  if (tab != nullptr) {
    tab->ticks = StepPhase(tab->ticks, kListTabTickPeriod);
    tab->Update();
  }
}

void CListViewBase::DrawLineFrame(int32_t i, CUiLineBase* line, float pixelOffset, bool blink) {
  CPrimStretch9* frames = lineFrames + 3 * i;
  Queue(&linePush[i], 1);
  DrawBlinkRowFrame(frames, list->blinkTimer, LineOrigin(*this, i, pixelOffset), {lineWidth, linePitch}, blink);
  // Set after the frame's own set-up, which writes the colour; the
  // pulsing frame keeps its alpha.
  const uint8_t shade = line->active ? 255 : kInactiveShade;
  for (int32_t k = 0; k < 3; ++k) {
    frames[k].colour.r = shade;
    frames[k].colour.g = shade;
    frames[k].colour.b = shade;
  }
  Queue(frames, 3);
  Queue(&linePop[i], 1);
}

void CListViewBase::DrawLineContents(int32_t i, CUiLineBase* line, float pixelOffset) {
  const Point2D origin = LineOrigin(*this, i, pixelOffset);
  // The position is written even for an inactive line and replaces whatever the viewer stored. It
  // must precede the line's Draw, which lays its text out from x and y.
  line->x = origin.x;
  line->y = origin.y;
  Queue(&linePush[i], 1);
  if (line->active) line->Draw();
  Queue(&linePop[i], 1);
}

void CListViewBase::DrawLines(bool cursorLines, float pixelOffset, bool blink) {
  // All frames of the group first, then all contents: a line's text may
  // reach past its own row and must not be covered by the next row's frame.
  CUiLineBase* line = lines;
  for (int32_t i = 0; i < lineObjects && line != nullptr; ++i, line = line->next) {
    // A line belongs to the cursor group when it holds either the cursor or the last cursor, so
    // the two calls Draw makes, with false and with true, cover each line exactly once.
    if ((line->cursor || line->lastCursor) == cursorLines) DrawLineFrame(i, line, pixelOffset, blink);
  }
  line = lines;
  for (int32_t i = 0; i < lineObjects && line != nullptr; ++i, line = line->next) {
    if ((line->cursor || line->lastCursor) == cursorLines) DrawLineContents(i, line, pixelOffset);
  }
}

void CListViewBase::Draw() {
  if (list == nullptr) return;
  const float m = static_cast<float>(visibleLines);

  if (scrollBarNeeded && !scrollBarSuppressed) {
    scrollBarX = listOffsetX + lineWidth + 4.0f;
    scrollBarY = listOffsetY + 6.0f;
    // With 8 lines, a pitch of 30 and scrollBarExtra 30 this gives 0 + 240 - 12 = 228: the bar
    // starts 6 below the list's top and ends 6 above the bottom of its lines.
    scrollBarLength = (scrollBarExtra - linePitch) + m * linePitch - 12.0f;
    // The position passed is the whole top line, without the scroll fraction, so it changes in
    // steps of one line while the lines themselves slide.
    SetupScrollBar(scrollBar, count, visibleLines, static_cast<float>(top), scrollBarLength,
                   {viewX + scrollBarX, viewY + scrollBarY});
    Queue(scrollBar, 2);
  }

  const bool animating = UiListBase::IsScrolling(*list);
  float pixelOffset = scrollOffset * linePitch;
  // Scrolling up, line 0 holds the item above the top: it starts one
  // pitch higher.
  if (pixelOffset > 0.0f) pixelOffset -= linePitch;

  clip.x = Round(viewX);
  clip.y = Round(viewY + listOffsetY);
  clip.width = Round(viewX + lineWidth);
  // There is one line object more than there are visible lines; the clip cuts off what reaches
  // beyond them. 8 lines of 30 give a height of 247.
  clip.height = Round(m * linePitch + 7.0f);
  clip.enable = 1;
  clipEnd.enable = 0;
  Queue(&clip, 1);

  bool anyCursor = false;
  CUiLineBase* line = lines;
  // All line transforms are set before any line is queued. The same loop finds out whether a
  // cursor line is among the line objects, which decides below whether the cursor frame gets a
  // transform of its own.
  for (int32_t i = 0; i < lineObjects && line != nullptr; ++i, line = line->next) {
    const bool standsOut = line->lastCursor || (cursorShown && line->cursor);
    anyCursor = anyCursor || line->cursor || line->lastCursor;
    SetViewTransform(&linePush[i], *this, true, cursorPopsOut && standsOut ? kListCursorDepth : 0.0f);
    SetViewTransform(&linePop[i], *this, false, 0.0f);
  }

  DrawLines(false, pixelOffset, false);
  Queue(&clipEnd, 1);
  // The cursor lines lie above the others and outside the clip.
  DrawLines(true, pixelOffset, !animating);

  if (!flat) {
    // Depth 0 keeps the tab and the index level with the ordinary lines.
    SetViewTransform(&overlayPush, *this, true, 0.0f);
    SetViewTransform(&overlayPop, *this, false, 0.0f);
    Queue(&overlayPush, 1);
  }
  if (tab != nullptr) {
    tab->x = viewX + tabOffsetX;
    tab->y = viewY + tabOffsetY;
    tab->Draw();
  }
  if (index != nullptr) {
    index->x = viewX + indexOffsetX;
    index->y = viewY + indexOffsetY;
    DrawListIndex(index);
  }
  if (!flat) Queue(&overlayPop, 1);

  if (anyCursor) {
    // The cursor frame gets the same depth as the cursor line, otherwise the two would drift apart
    // on screen.
    SetViewTransform(&cursorPush, *this, true, cursorPopsOut ? kListCursorDepth : 0.0f);
    SetViewTransform(&cursorPop, *this, false, 0.0f);
  } else {
    // Reached when the cursor is switched off or lies outside the line objects. The hidden pair is
    // still queued below, so the sequence of entries stays the same.
    cursorPush.SetHidden(true);
    cursorPop.SetHidden(true);
  }
  if (cursorFrameShown) {
    // The pulsing frame stays on the cursor's slot while the lines scroll.
    const float y = listOffsetY + static_cast<float>(list->cursor - top) * linePitch;
    SetupPulsingFramePair(cursorFrame, list->blinkTimer, {viewX + listOffsetX, viewY + y}, {lineWidth, linePitch});
  } else {
    cursorFrame[0].SetHidden(true);
    cursorFrame[1].SetHidden(true);
  }
  Queue(&cursorPush, 1);
  Queue(cursorFrame, 2);
  Queue(&cursorPop, 1);

  if (flat) {
    // The line transforms were queued above like in the other mode; here they are hidden, and
    // SetViewTransform shows them again in the next Draw.
    for (int32_t i = 0; i < lineObjects && linePush != nullptr; ++i) {
      linePush[i].SetHidden(true);
      linePop[i].SetHidden(true);
    }
    cursorPush.SetHidden(true);
    cursorPop.SetHidden(true);
  }
}

// ---------------------------------------------------------------- the index ---

void DrawListIndex(CUiIndexBase* index) {
  if (index == nullptr) return;
  // Runs before `entries` is looked at, so an index may fill or replace its entries in this call.
  index->BeforeDraw();
  if (index->entries == nullptr) return;
  for (int32_t i = 0; i < index->entryCount; ++i) {
    ListIndexEntry& e = index->entries[i];
    const Point2D at{index->x + e.x, index->y + e.y};
    if (e.framed) {
      // A framed entry has no height of its own: the glyph height serves as the frame's height.
      SetupSheetSprite152(&e.frame, at, {e.width, e.glyphSize.y});
      e.frame.SetHidden(false);
      e.label.SetHidden(true);
    } else {
      e.frame.SetHidden(true);
      TextLayoutContext context{};
      SetTextStyle(&context, TextPoint{at.x, at.y}, e.glyphSize, kIndexTextColour, 0, kTextShadowColour);
      context.alignment = e.alignment;
      e.label.SetString(&context, e.text != nullptr ? e.text : "", false, e.width);
      e.label.SetHidden(false);
    }
    // The range holds both primitives whichever is shown, so both branches must set both hidden
    // states; an entry may change its kind between frames.
    PushDrawEntry(&e.frame, &e.label + 1, kLayer);
  }
}

// ---------------------------------------------------------- the simple line ---

int32_t CUiSimpleLine::TextColour() const {
  // -1 means no fixed colour; 0 is a valid choice and overrides the cursor rule as well.
  if (colour != -1) return colour;
  return cursor ? kLineCursorColour : kLineColour;
}

void CUiSimpleLine::Draw() {
  const int32_t main = TextColour();
  TextLayoutContext context{};
  // The text is centred on the middle of `width`: at the default 222 that is x + 111. `fitWidth`
  // is separate and does not move the centre.
  SetTextStyle(&context, TextPoint{x + width * 0.5f, y + kLineTextY}, TextPoint{kLineGlyph, kLineGlyph}, main, 0,
               kTextShadowColour);
  context.alignment = TEXT_ALIGN_CENTRE;
  font.SetString(&context, text != nullptr ? text : "", true, fitWidth);
  font.SetHidden(false);
  PushDrawEntry(&font, &font + 1, kLayer);
}

// ----------------------------------------------------------- the simple tab ---

void CUiSimpleTab::Draw() {
  SetupSheetSprite152(&frame, {x, y}, {width, kSimpleTabHeight});
  // Sprites 4 and 5 are the active arrows, 6 and 7 the inactive ones. They stand 34 in from either
  // edge: at a width of 222, at x + 34 and x + 188.
  SetSheetSprite(&leftArrow, WINDOW_SHEET_COMMON, active ? 4 : 6, {x + 34.0f, y + 18.0f}, 1.0f);
  SetSheetSprite(&rightArrow, WINDOW_SHEET_COMMON, active ? 5 : 7, {x + width - 34.0f, y + 18.0f}, 1.0f);
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x + width * 0.5f, y + 6.0f}, TextPoint{kLineGlyph, kLineGlyph}, 0, 0,
               kTextShadowColour);
  context.alignment = TEXT_ALIGN_CENTRE;
  font.SetString(&context, title != nullptr ? title : "", false, 0.0f);
  font.SetHidden(false);
  // The range runs from the first to the last of the four primitives, so it depends on their order
  // of declaration; a member put between them would fall into it.
  PushDrawEntry(&frame, &font + 1, kLayer);
}

const char* GetKingdomTabTitle(int32_t tab) {
  constexpr int32_t kKingdomTabs = 5;
  constexpr int32_t kKingdomTitleRow = 2;
  constexpr int32_t kAllKingdomsTitleRow = 319;
  if (tab == -1) return GetSystemText(kAllKingdomsTitleRow);
  // Tab 0 reads row 2 and tab 4 row 6. The row for all kingdoms lies elsewhere, so -1 must be
  // caught before this.
  if (tab >= 0 && tab < kKingdomTabs) return GetSystemText(kKingdomTitleRow + tab);
  return "";
}

// Looked up anew each frame, so a changed `value` shows without further notice; the view calls
// this in its own Update, ahead of Draw.
void CUiSimpleKingdomTab::Update() { title = GetKingdomTabTitle(value); }

const char* GetWeaponTypeTabTitle(int32_t tab) {
  constexpr int32_t kWeaponTypeTabs = 8;
  constexpr int32_t kWeaponTypeTitleRow = 171;
  // Tab 0 reads row 171 and tab 7 row 178. Unlike the kingdom tab there is no title for -1, which
  // yields an empty text.
  if (tab >= 0 && tab < kWeaponTypeTabs) return GetSystemText(kWeaponTypeTitleRow + tab);
  return "";
}

void CWeaponTabWeaponType::Update() { title = GetWeaponTypeTabTitle(value); }
