/*
 * Takes a sorted snapshot of one land's officers and lays it out as pages of plates under a
 * header. Refill writes the snapshot, LineOfficer maps a line of the current page to its entry,
 * and the line drawing reads the list only through LineOfficer. Primitives stay in the window
 * between draws, so what has nothing to show is hidden explicitly. The two-row variant runs the
 * base layout first, then replaces the land mark and adds its own block of counts.
 */
#include "game/realm/strategy/kingdom_land_bushou_win.h"

#include "engine/core/format_text.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/record_text_getters.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_land_lists.h"
#include "game/realm/realm_list_predicates.h"
#include "game/realm/realm_officer_selections.h"
#include "game/realm/strategy/land_info_text.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_state.h"
#include "game/ui/widget_frames.h"
#include "game/ui/widget_marks.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr float kLandOfficerGlyph = 24.0f;
constexpr float kHeaderWidth = 364.0f;
constexpr float kHeaderHeight = 32.0f;
constexpr float kLineWidth = 374.0f;
constexpr float kLineHeight = 52.0f;
constexpr float kLinePitch = 38.0f;
constexpr float kFirstLine = 35.0f;
// The one-row start of 35 plus the 32 of the second header plate.
constexpr float kFirstLineTwoRows = 67.0f;
constexpr int32_t kCapitalMark = 9;
constexpr int32_t kResidenceMark = 8;
constexpr int32_t kFirstPositionIcon = 6;
constexpr int32_t kLastPosition = 9;
constexpr int32_t kLeftArrow = 4;
constexpr int32_t kRightArrow = 5;
constexpr int32_t kPageSeparatorRow = 237;
constexpr int32_t kCountCaptionRow = 944;
constexpr int32_t kInfluenceCountRow = 460;
constexpr int32_t kFreeCountRow = 532;

void PlaceText(CPrimFont* font, float x, float y, int32_t style, const char* text,
               TEXT_ALIGN_ID align = TEXT_ALIGN_LEFT) {
  PlaceLandInfoText(font, Point2D{x, y}, style, text, align, kLandOfficerGlyph);
}

void PlaceNumber(CPrimFont* font, float x, float y, int32_t style, const char* format, int32_t value) {
  // Sixteen bytes are ample for the page numbers: a full list of 2103 officers makes 211 pages,
  // three digits.
  char text[16];
  FormatText(text, sizeof text, format, value);
  PlaceText(font, x, y, style, text);
}

void PlaceMark(CPrimSprt* sprite, int32_t mark, Point2D at) {
  // A negative mark hides the sprite, so the mark of the land shown before does not linger.
  if (mark < 0) {
    sprite->SetHidden(true);
    return;
  }
  SetSheetSprite(sprite, WINDOW_SHEET_COMMON, mark, at, 1.0f);
}

// The one-row header's mark: the holder must be an officer of an
// influence before the capital or the residence is shown.
int32_t LandMarkOf(int32_t land) {
  if (!IsRealmLand(land)) return -1;
  const int32_t holder = GetLandHolder(land);
  if (!IsOfficer(holder) || !IsRealmInfluence(GetOfficerInfluence(holder))) return -1;
  // The capital is tested first: a land that is both capital and residence shows mark 9, not 8.
  if (IsInfluenceCapitalLand(land)) return kCapitalMark;
  return GetOfficerLand(holder) == land ? kResidenceMark : -1;
}

// The two-row header's mark, without the influence test.
int32_t LandMarkTwoRowsOf(int32_t land) {
  if (!IsRealmLand(land)) return -1;
  // Tested before the holder is looked up, so a capital keeps its mark here even when no officer
  // holds the land.
  if (IsInfluenceCapitalLand(land)) return kCapitalMark;
  const int32_t holder = GetLandHolder(land);
  return IsOfficer(holder) && GetOfficerLand(holder) == land ? kResidenceMark : -1;
}

}  // namespace

// Subtracting 1 keeps a full last page from adding an empty one: 10 officers give 1 page, 11 give
// 2. The result is at least 1, which TurnPage relies on when it divides by it.
int32_t GetLandOfficerPageCount(int32_t count) { return count <= 1 ? 1 : (count - 1) / kLandOfficerLines + 1; }

// ------------------------------------------------------------ the list

CKingdomLandBushouWin::~CKingdomLandBushouWin() {
  // Each block is reset as one run of memory from its first primitive, so these structs must hold
  // nothing but primitives.
  ResetPrimRange(&header.plate, sizeof header);
  ResetPrimRange(&lines[0].plate[0], sizeof lines);
}

void CKingdomLandBushouWin::ResetList() {
  for (int32_t& officer : officers) officer = -1;
  // With no land set, the next ShowLand of a valid land refills even if it is the land shown
  // before the reset. ShowLand(-1) then changes nothing and leaves the list empty.
  land = -1;
  blinkCounter = 0;
  page = 0;
  count = 0;
}

void CKingdomLandBushouWin::Refill() {
  // The slot clamps the land into 0..23: no land lists land 0's officers.
  CCommunityOfficerFilters filters;
  filters.SetFilterParam(0, land);
  count = SelectOfficers(filters, officers, kLandOfficerRoom, kLandOfficerRoom);
  // The list merge does not keep equal keys in place; the index tie-break
  // gives the stable order (the list is in index order here).
  const CSortingManagerTmpl<CUiSortTmpl<&CUiSortFunc::BushouPositionThenIndex, 0>> sorting;
  sorting.Sort(officers, static_cast<uint32_t>(count));
  // The new list may be shorter than the old one, so the former page could lie past its end.
  page = 0;
}

bool CKingdomLandBushouWin::ShowLand(int32_t shown) {
  if (!IsRealmLand(shown)) shown = -1;
  // The same land keeps its page and its snapshot; to pick up officers who have moved since, call
  // Refill directly. Going from a valid land to none counts as a change and refills too.
  if (shown == land) return false;
  land = shown;
  Refill();
  return true;
}

void CKingdomLandBushouWin::TurnPage(int32_t step) {
  // Left before the sound, so the page buttons stay silent on a single page.
  if (count <= kLandOfficerLines) return;
  PlayUiSe(kLandOfficerPageSound);
  const int32_t pages = PageCount();
  // The remainder of a negative number is negative in C++, hence the added pages and the second
  // modulo. From page 0 of 3 with step -1: -1 % 3 is -1, plus 3 is 2, the last page.
  page = ((page + step) % pages + pages) % pages;
}

void CKingdomLandBushouWin::PrevLandOfficerPage() { TurnPage(-1); }

void CKingdomLandBushouWin::NextLandOfficerPage() { TurnPage(1); }

int32_t CKingdomLandBushouWin::LineOfficer(int32_t line) const {
  if (line < 0 || line >= kLandOfficerLines) return -1;
  const int32_t at = page * kLandOfficerLines + line;
  return at >= 0 && at < count ? officers[at] : -1;
}

void CKingdomLandBushouWin::OnUpdate() { blinkCounter = StepPhase(blinkCounter, kLandOfficerBlinkTicks); }

// ------------------------------------------------------------ drawing

void CKingdomLandBushouWin::DrawLandOfficerHeader(Point2D o) {
  LandOfficerHeaderPrims* h = &header;
  SetupSheetSprite152(&h->plate, Point2D{o.x + 5.0f, o.y}, Point2D{kHeaderWidth, kHeaderHeight});
  if (IsRealmLand(land)) {
    PlaceText(&h->landName, o.x + 17.0f, o.y + 6.0f, 0, GetLandName(land));
  } else {
    h->landName.SetHidden(true);
  }
  PlaceMark(&h->landMark, LandMarkOf(land), Point2D{o.x + 89.0f, o.y + 6.0f});
  const int32_t pages = PageCount();
  // With one page the whole indicator is hidden, since an earlier land may have left it visible.
  if (pages < 2) {
    for (CPrimFont* font : {&h->pageNumber, &h->pageSeparator, &h->pageCount}) font->SetHidden(true);
    h->leftArrow.SetHidden(true);
    h->rightArrow.SetHidden(true);
    return;
  }
  // page counts from 0 but is shown from 1: the first of three pages reads 001 and 003.
  PlaceNumber(&h->pageNumber, o.x + 190.0f, o.y + 6.0f, 1, "%03d", page + 1);
  PlaceText(&h->pageSeparator, o.x + 248.5f, o.y + 6.0f, 1, GetSystemText(kPageSeparatorRow), TEXT_ALIGN_CENTRE);
  PlaceNumber(&h->pageCount, o.x + 254.0f, o.y + 6.0f, 1, "%03d", pages);
  SetupBouncingMark(&h->leftArrow, kLeftArrow, Point2D{o.x + 166.0f, o.y + 18.0f}, blinkCounter);
  SetupBouncingMark(&h->rightArrow, kRightArrow, Point2D{o.x + 331.0f, o.y + 18.0f}, blinkCounter);
}

void CKingdomLandBushouWin::DrawLandOfficerLines(Point2D first) {
  for (int32_t i = 0; i < kLandOfficerLines; ++i) {
    LandOfficerLinePrims* line = &lines[i];
    // Plates are 52 high but only 38 apart, so each overlaps the next by 14.
    const float lineY = first.y + kLinePitch * static_cast<float>(i);
    // Framed before the officer is looked up, so a short last page still shows ten plates. The row
    // frames get a constant 0 where the arrows get blinkCounter.
    DrawBlinkRowFrame(line->plate, 0, Point2D{first.x, lineY}, Point2D{kLineWidth, kLineHeight}, false);
    const int32_t officer = LineOfficer(i);
    if (!IsOfficer(officer)) {
      line->name.SetHidden(true);
      line->position.SetHidden(true);
      continue;
    }
    PlaceText(&line->name, first.x + 144.0f, lineY + 14.0f, 4, GetOfficerName(GetRealmOfficer(officer)));
    const int32_t position = GetOfficerPosition(officer);
    // Positions 0..9 use the pictograms 6..15 in order; any other value shows the name alone.
    if (position >= 0 && position <= kLastPosition) {
      SetSheetSprite(&line->position, WINDOW_SHEET_MARK, kFirstPositionIcon + position,
                     Point2D{first.x + 61.0f, lineY + 6.0f}, 1.0f);
    } else {
      line->position.SetHidden(true);
    }
  }
}

void CKingdomLandBushouWin::QueueHeaderAndLines() {
  // Both blocks are queued as address ranges whose end lies one past the last primitive, so the
  // order of members in the structs is the drawing order.
  if (Is2DDrawListFull()) return;
  (void)PushDrawEntry(&header.plate, &header + 1, kDrawLayerAll);
  (void)PushDrawEntry(&lines[0].plate[0], &lines[kLandOfficerLines], kDrawLayerAll);
}

void CKingdomLandBushouWin::DrawContents() {
  DrawLandOfficerHeader(Point2D{x, y});
  DrawLandOfficerLines(Point2D{x, y + kFirstLine});
  QueueHeaderAndLines();
}

// ------------------------------------------------------------ the two-row variant

CKingdomLandBushouAnotherWin::~CKingdomLandBushouAnotherWin() { ResetPrimRange(&counts.plate, sizeof counts); }

void CKingdomLandBushouAnotherWin::DrawLandOfficerHeaderTwoRows(Point2D o) {
  DrawLandOfficerHeader(o);
  // Must follow the base header, which has just placed this same sprite by the stricter rule; the
  // other way round its result would overwrite this one.
  PlaceMark(&header.landMark, LandMarkTwoRowsOf(land), Point2D{o.x + 89.0f, o.y + 6.0f});
  LandOfficerCountPrims* c = &counts;
  SetupSheetSprite152(&c->plate, Point2D{o.x + 5.0f, o.y + 32.0f}, Point2D{kHeaderWidth, kHeaderHeight});
  const float rowY = o.y + 38.0f;
  PlaceText(&c->caption, o.x + 17.0f, rowY, 1, GetSystemText(kCountCaptionRow));
  PlaceText(&c->influenceLabel, o.x + 144.0f, rowY, 1, GetSystemText(kInfluenceCountRow));
  PlaceText(&c->freeLabel, o.x + 244.0f, rowY, 1, GetSystemText(kFreeCountRow));
  // Without a land the captions stay and only the two numbers are hidden.
  if (!IsRealmLand(land)) {
    c->influenceCount.SetHidden(true);
    c->freeCount.SetHidden(true);
    return;
  }
  PlaceNumber(&c->influenceCount, o.x + 193.0f, rowY, 1, "%2d", CountLandInfluenceOfficers(land));
  PlaceNumber(&c->freeCount, o.x + 293.0f, rowY, 1, "%2d", CountLandFreeOfficers(land));
}

void CKingdomLandBushouAnotherWin::DrawContents() {
  DrawLandOfficerHeaderTwoRows(Point2D{x, y});
  DrawLandOfficerLines(Point2D{x, y + kFirstLineTwoRows});
  QueueHeaderAndLines();
  // Asked again because the header and lines queued just before may have taken the last room.
  if (!Is2DDrawListFull()) (void)PushDrawEntry(&counts.plate, &counts + 1, kDrawLayerAll);
}
