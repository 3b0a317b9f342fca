/*
 * Runs the story screen: a scrolling list of 14 categories in four groups on the left and the
 * pages of the chosen category on the right. CDictStoryWin::SelectCategory lights a line and makes
 * the page view load that category; the view's Prepare then lays out its current page anew on each
 * step. The view's own Input can turn pages across categories, so its category may run ahead of
 * the window's selected line until OnDictStoryPageViewBack brings the two together. While the
 * related entries are open, the view's busy flag keeps its page contents hidden.
 */
#include "game/modes/dictionary/screens/dict_story_win.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "engine/core/format_text.h"
#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/data/state/link_tex_set.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/dictionary/dictionary_data.h"
#include "game/modes/dictionary/screens/dict_relative_win.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/sprite_text.h"
#include "game/ui/ui_state.h"
#include "game/ui/widget_frames.h"
#include "game/ui/window_sheet.h"
#include "sound/managers/se_manager.h"

// Sections: the tables, the page view, page moves and related entries, the
// story window, callbacks.

namespace {

constexpr int32_t kLayer = 0;
constexpr uint32_t kUpBit = 0x10;
constexpr uint32_t kDownBit = 0x40;
constexpr uint32_t kPrevPageBit = 0x40000;
constexpr uint32_t kNextPageBit = 0x80000;
constexpr int32_t kLastCategory = kDictStoryCategories - 1;
constexpr int32_t kHeadingRow = 3567;
constexpr int32_t kCategoryTitleRow = 3571;
constexpr int32_t kPageNumberRow = 130;
constexpr int32_t kBlinkTicks = 60;
constexpr float kLineStep = 39.0f;
// The distance between the last line of one group and the first of the next. In a three-line group
// the last line is at 28 + 2 * 39 = 106 and the next group's first at 153 + 28 = 181, 75 apart;
// with four lines, 220 - 145 is also 75.
constexpr float kGroupLineStep = 75.0f;
constexpr float kBarX = 446.0f;
constexpr float kBarY = 175.0f;
constexpr float kBarLength = 419.0f;
constexpr int32_t kIconFirstSprite = 67;
// The limit for record numbers counts 16 bytes a record, while SetPictureSprite steps by the size
// of SpriteSheetRecord; the two must agree or the limit is wrong.
constexpr uint32_t kSheetRecords = LinkTexSet::kDataBytes / 16;

struct GroupLayout {
  int32_t headingOffset;  // from kHeadingRow
  int32_t lines;
};
// The line counts add up to the 14 categories. OnOpen hands out lines by them and GroupOfCategory
// repeats the same split, so a change here needs one there.
constexpr GroupLayout kGroups[kDictStoryGroups] = {{0, 3}, {1, 3}, {2, 4}, {3, 4}};

constexpr std::array<uint8_t, kDictStoryPortraitCharas> kPortraitIcons = [] {
  std::array<uint8_t, kDictStoryPortraitCharas> table{};
  constexpr uint8_t kFirst[68] = {89, 89, 34, 35, 36, 37, 38, 89, 89, 39, 40, 41, 42, 43, 44, 89, 45,
                                  89, 89, 89, 46, 89, 47, 89, 48, 49, 89, 89, 89, 50, 51, 89, 52, 89,
                                  53, 54, 55, 56, 89, 89, 89, 57, 89, 89, 58, 89, 59, 60, 61, 89, 62,
                                  89, 63, 89, 89, 64, 89, 89, 89, 65, 89, 89, 89, 89, 89, 89, 89, 66};
  // Only the first 68 characters are listed; each later index gets 89.
  for (size_t i = 0; i < table.size(); ++i) table[i] = i < 68 ? kFirst[i] : uint8_t{89};
  return table;
}();

// The limits 3, 6 and 10 are the running sums of the line counts in kGroups: category 5 is the
// last of group 1 and category 6 the first of group 2.
int32_t GroupOfCategory(int32_t category) { return category < 3 ? 0 : category < 6 ? 1 : category < 10 ? 2 : 3; }

void QueueCells(CPrimSprt* cells, int32_t count) { PushDrawEntry(&cells[0], &cells[count], kLayer); }

// A sprite of the dictionary's first picture sheet; hidden when the sheet
// or the record is not there.
void SetPictureSprite(CPrimSprt* sprite, int32_t record, Point2D position) {
  const LinkTexSet* pictures = GetLinkTexSet(LINK_TEX_SET_25875);
  const bool shown = pictures != nullptr && pictures->textureA != nullptr && record >= 0 &&
                     static_cast<uint32_t>(record) < kSheetRecords;
  // Set on each call, before the early return, so a sprite shown for an earlier page disappears
  // when this page has no picture.
  sprite->SetHidden(!shown);
  if (!shown) return;
  SpriteSheetRecord sheet;
  std::memcpy(&sheet, pictures->dataA + static_cast<size_t>(record) * sizeof sheet, sizeof sheet);
  sprite->SetSprite(pictures->textureA, sheet, position.x, position.y);
}

bool PageHasLinks(const DictPair* page) { return page != nullptr && CountDictLinks(page->linkBlock) > 0; }

// Message owners come in pairs: the base for a page with related entries, the next number for one
// without. Every base passed in must therefore leave base + 1 for its partner.
int32_t PageMessage(int32_t base, bool hasLinks) { return hasLinks ? base : base + 1; }

}  // namespace

// ------------------------------------------------------------------ the tables ---

int32_t DictStoryPortraitIcon(int32_t chara) {
  if (chara < 0 || chara >= kDictStoryPortraitCharas) return kDictStoryPortraitNone;
  return kPortraitIcons[static_cast<size_t>(chara)];
}

int32_t DictStoryIconRecord(int32_t icon) {
  // Checked before the sum: a field near the top of the range would
  // overflow it.
  if (icon < 0 || icon >= static_cast<int32_t>(kSheetRecords) - kIconFirstSprite) return -1;
  // Icon 0 is record 67, and the check above keeps the sum below the number of records. The -1 for
  // a bad icon makes SetPictureSprite hide the sprite.
  return kIconFirstSprite + icon;
}

void FormatDictStoryPageNumber(char* out, size_t size, const char* format, int32_t page, int32_t count) {
  if (out == nullptr || size == 0) return;
  // Sixteen bytes are enough for any 32-bit number: at most eleven characters with the sign, plus
  // the terminator.
  char pageText[16];
  char countText[16];
  std::snprintf(pageText, sizeof pageText, "%d", page);
  std::snprintf(countText, sizeof countText, "%d", count);
  // The row is table text: it may only take the two numbers as texts.
  const char* const texts[2] = {pageText, countText};
  FormatTextWithTexts(out, static_cast<uint32_t>(size), format, texts, 2);
}

// ---------------------------------------------------------------- the page view ---

void CDictStoryPageView::SelectCategory(int32_t value) {
  category = value;
  pages = SelectDictStoryCategory(value);
  const DictionaryData* data = GetDictionaryData();
  // Read after the category has been selected, as the count goes with that selection. Without data
  // or pages it is 0, and CurrentPage then returns null for every page number.
  pageCount = data != nullptr && pages != nullptr ? data->storyPageCount : 0;
  page = 0;
  mapCounter = 0;
}

const DictPair* CDictStoryPageView::CurrentPage() const {
  if (pages == nullptr || page < 0 || page >= pageCount) return nullptr;
  // A page without an entry counts as no page, so callers need only one null check before using
  // the entry.
  return pages[page].entry != nullptr ? &pages[page] : nullptr;
}

bool CDictStoryPageView::CurrentPageHasLinks() const { return PageHasLinks(CurrentPage()); }

void CDictStoryPageView::OpenClose(bool open, bool immediate) {
  CDictBaseWindow::OpenClose(open, immediate);
  // The first-page message fits because CDictStoryWin::OpenClose selects the category, and with it
  // page 0, just before opening the view.
  if (open) SetCurFrameMessageOwner(PageMessage(kDictStoryFirstPageMessage, CurrentPageHasLinks()), false);
}

bool CDictStoryPageView::Input() {
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr) return false;
  const uint32_t pressed = GetPressed(pads, 0);
  const bool next = (pressed & GetButtonMaskA(pads)) != 0 || (pressed & kNextPageBit) != 0;
  // When both directions are pressed in the same step, next wins.
  const bool prev = !next && (pressed & kPrevPageBit) != 0;
  if (next || prev) {
    // Only the two outer ends stop the move: the last page of the last category and the first page
    // of category 0. At any other category edge the move goes on into the neighbour.
    const bool atEnd = next ? page + 1 >= pageCount && category >= kLastCategory : page <= 0 && category <= 0;
    if (atEnd) {
      PlayUiSe7();
      return true;
    }
    if (next && page + 1 < pageCount) {
      ++page;
    } else if (next) {
      SelectCategory(category + 1);
    } else if (page > 0) {
      --page;
    } else {
      // Going back enters the previous category at its end: from page 0 of category 4 to category
      // 3 with five pages gives page 4. SelectCategory sets page 0, so the page must be set after
      // it; an empty category stays at 0.
      SelectCategory(category - 1);
      page = pageCount > 0 ? pageCount - 1 : 0;
    }
    mapCounter = 0;
    PlayUiSe1();
    // Across categories the first page is the first of category 0 and the
    // last the last of category 13.
    const bool first = category == 0 && page == 0;
    const bool last = category == kLastCategory && page + 1 >= pageCount;
    const int32_t base = first ? kDictStoryFirstPageMessage
                               : last ? kDictStoryLastPageMessage : kDictStoryMiddlePageMessage;
    SetCurFrameMessageOwner(PageMessage(base, CurrentPageHasLinks()), false);
    return true;
  }
  if ((pressed & GetButtonMaskB(pads)) != 0) {
    PlayUiSe5();
    GoBack();
    return true;
  }
  if ((pressed & kDictRelatedButton) != 0) {
    // Opened from the page itself, the story window stays as it is.
    relatedReturn = WindowHandler{};
    return OpenDictStoryRelatives(this, false);
  }
  return false;
}

void CDictStoryPageView::Prepare() {
  SetupSheetSprite141(&outerFrame, {462.0f, 136.0f}, {774.0f, 452.0f});
  SetupSheetSprite142(&innerBand, {484.0f, 385.0f}, {458.0f, 184.0f});
  const DictPair* current = CurrentPage();
  const bool shown = busy == 0 && current != nullptr;
  // Everything is hidden first and laid out again only for a page that can be shown, so nothing
  // from the previous page stays behind when this one lacks a part.
  HideSprites(textCells, kDictStoryTextCells);
  HideSprites(titleCells, kDictStoryTitleCells);
  HideSprites(categoryCells, kDictStoryCategoryCells);
  HideSprites(numberCells, kDictStoryNumberCells);
  HideSprites(headingCells, kDictStoryHeadingCells);
  portrait.SetHidden(true);
  icon.SetHidden(true);
  // Hidden first: without the pictures the drawer leaves the map alone.
  HideDictMap(&map);
  if (!shown) return;
  const DictEntry* entry = current->entry;
  const uint8_t* block = current->linkBlock;
  // A story entry's second text is its page.
  LayOutDictTextCells(textCells, kDictStoryTextCells, entry->second, {492.0f, 461.0f}, {22.0f, 22.0f}, 0,
                      TEXT_ALIGN_LEFT, 0.0f, 418.0f);
  LayOutDictTextCells(titleCells, kDictStoryTitleCells, entry->name, {492.0f, 435.0f}, {22.0f, 22.0f}, 0,
                      TEXT_ALIGN_LEFT, 0.0f);
  // The system text rows follow the numbering: category 7 takes its title from row 3571 + 7 = 3578
  // and its group heading from row 3567 + 2 = 3569.
  LayOutDictTextCells(categoryCells, kDictStoryCategoryCells, GetSystemText(kCategoryTitleRow + category),
                      {493.0f, 394.0f}, {28.0f, 28.0f}, 11, TEXT_ALIGN_LEFT, 0.0f);
  char number[64];
  // Pages count from 0 inside and from 1 on screen, so page 0 of five is given to the format as 1
  // and 5.
  FormatDictStoryPageNumber(number, sizeof number, GetSystemText(kPageNumberRow), page + 1, pageCount);
  LayOutDictTextCells(numberCells, kDictStoryNumberCells, number, {932.0f, 394.0f}, {16.0f, 22.0f}, 0,
                      TEXT_ALIGN_RIGHT, 80.0f);
  const int32_t chara = GetDictLinkField(block, kDictStoryCharaField);
  // 255 (none), negative and unknown indices all map to no portrait.
  const int32_t portraitIcon = DictStoryPortraitIcon(chara);
  if (portraitIcon != kDictStoryPortraitNone) SetPictureSprite(&portrait, portraitIcon, {830.0f, 63.0f});
  LayOutDictTextCells(headingCells, kDictStoryHeadingCells, GetSystemText(kHeadingRow + GroupOfCategory(category)),
                      {484.0f, 154.0f}, {28.0f, 28.0f}, 8, TEXT_ALIGN_LEFT, 0.0f);
  SetPictureSprite(&icon, DictStoryIconRecord(GetDictLinkField(block, kDictStoryIconField)), {485.0f, 184.0f});
  // The counter runs while the page is shown; a page turn restarts it.
  DrawDictMap({kDictStoryMapX, kDictStoryMapY}, GetLinkTexSet(LINK_TEX_SET_25875),
              GetDictLinkField(block, kDictStoryMapField), &map, mapCounter);
  mapCounter += GetStepTicks();
}

void CDictStoryPageView::QueueContents() {
  PushDrawEntry(&outerFrame, &outerFrame + 1, kLayer);
  PushDrawEntry(&innerBand, &innerBand + 1, kLayer);
  // With the related entries open only the empty frames are queued; the contents return when
  // OnDictStoryRelativeClosed clears busy.
  if (busy != 0) return;
  QueueCells(textCells, kDictStoryTextCells);
  QueueCells(titleCells, kDictStoryTitleCells);
  QueueCells(categoryCells, kDictStoryCategoryCells);
  QueueCells(numberCells, kDictStoryNumberCells);
  PushDrawEntry(&portrait, &portrait + 1, kLayer);
  QueueCells(headingCells, kDictStoryHeadingCells);
  PushDrawEntry(&icon, &icon + 1, kLayer);
  QueueDictMap(&map, kLayer);
}

// ------------------------------------------------- page moves and related entries ---

void NextDictStoryPage(CDictStoryPageView* view) {
  if (view == nullptr) return;
  // Unlike the view's own Input, this stops at the end of the category, so the page stays with the
  // line lit in the list. An empty category also ends here, since 0 + 1 >= 0.
  if (view->page + 1 >= view->pageCount) {
    PlayUiSe7();
    SetCurFrameMessageOwner(PageMessage(kDictStoryLastPageMessage, view->CurrentPageHasLinks()), false);
    return;
  }
  PlayUiSe1();
  ++view->page;
  view->mapCounter = 0;
  const int32_t base = view->page + 1 >= view->pageCount ? kDictStoryLastPageMessage : kDictStoryMiddlePageMessage;
  SetCurFrameMessageOwner(PageMessage(base, view->CurrentPageHasLinks()), false);
}

void PrevDictStoryPage(CDictStoryPageView* view) {
  if (view == nullptr) return;
  // The mirror of NextDictStoryPage: it stops at page 0 and does not go into the previous
  // category.
  if (view->page <= 0) {
    PlayUiSe7();
    SetCurFrameMessageOwner(PageMessage(kDictStoryFirstPageMessage, view->CurrentPageHasLinks()), false);
    return;
  }
  PlayUiSe1();
  --view->page;
  view->mapCounter = 0;
  const int32_t base = view->page == 0 ? kDictStoryFirstPageMessage : kDictStoryMiddlePageMessage;
  SetCurFrameMessageOwner(PageMessage(base, view->CurrentPageHasLinks()), false);
}

bool OpenDictStoryRelatives(CDictStoryPageView* view, bool immediate) {
  // The callback is compared because it shows that OnOpen of the story window set userData; only
  // then is the cast of userData to a window valid.
  if (view == nullptr || view->callback != &OnDictStoryPageViewBack) return false;
  CDictBaseWindow* related = GetDictRelatedWindow(static_cast<const CDictBaseWindow*>(view->userData));
  if (related == nullptr || !view->CurrentPageHasLinks()) return false;
  PlayUiSe3();
  view->busy = 1;
  // The fill comes before the opening, since a CDictRelativeWin without links refuses to open.
  // CurrentPage is not null here, as CurrentPageHasLinks has just returned true.
  FillDictRelatedWindow(related, view->CurrentPage()->linkBlock);
  SetWindowCallback(related, view, &OnDictStoryRelativeClosed);
  related->OpenClose(true, immediate);
  return true;
}

void OnDictStoryRelativeClosed(void* object) {
  auto* view = static_cast<CDictStoryPageView*>(object);
  if (view == nullptr) return;
  view->busy = 0;
  // Calls the base directly, because the view's own OpenClose would also set the first-page
  // message, whatever page is shown.
  view->CDictBaseWindow::OpenClose(true, true);
  // Holds ReopenDictStoryWin when the story window opened the related entries and closed itself,
  // and an empty handler when the page view opened them.
  view->relatedReturn.Call();
}

// ------------------------------------------------------------------ the window ---

void CDictStoryWin::OnOpen() {
  if (pageView.IsIdle()) {
    AppendToChain(this, &pageView);
    (void)pageView.RestartFromIdle();
  }
  SetWindowCallback(&pageView, this, &OnDictStoryPageViewBack);
  float y = kDictStoryViewTop;
  // Counts on across the groups, so the 14 lines are numbered without a gap and each group points
  // at its own share of them.
  int32_t category = 0;
  for (int32_t g = 0; g < kDictStoryGroups; ++g) {
    DictStoryGroup& group = groups[g];
    group = DictStoryGroup{};
    group.group = g;
    group.x = 82.0f;
    group.y = y;
    for (int32_t i = 0; i < kGroups[g].lines; ++i, ++category) {
      DictStoryCategoryLine& line = lines[category];
      line.category = category;
      line.x = 77.0f;
      line.y = y + 28.0f + kLineStep * static_cast<float>(i);
      line.selected = category == 0 ? 1 : 0;
      line.blink = 0;
      group.lines[i] = &line;
    }
    // Leaves room for the heading and the lines: the groups start 0, 153, 306 and 498 below the
    // top of the view.
    y += kGroups[g].lines == 3 ? 153.0f : 192.0f;
  }
  selected = 0;
  scrollPending = 0;
  groupChanged = 0;
  scrollOffset = 0.0f;
  frame.SetHidden(true);
  bandSpriteBegin.SetHidden(true);
  bandSpriteEnd.SetHidden(true);
  // The pair limits drawing to the list's area, 412 by 459 from (82, 133), so lines scrolled out
  // of it are cut off; scissorEnd switches the limit off again.
  scissorBegin.enable = 1;
  scissorBegin.x = 82;
  scissorBegin.y = 133;
  scissorBegin.width = 412;
  scissorBegin.height = 459;
  scissorEnd.enable = 0;
}

void CDictStoryWin::OnClose() {
  pageView.CloseToIdle();
  RemoveFromChain(this, &pageView);
  ClearWindowCallback(&pageView);
}

void CDictStoryWin::OpenClose(bool open, bool immediate) {
  CDictBaseWindow::OpenClose(open, immediate);
  if (open) {
    SetScreenGuide(kDictStoryGuide, immediate ? 1 : 0, -1);
    SetFocusWindow(true);
    // Must come before the view opens, because the view's OpenClose looks at the current page's
    // links to choose its message.
    pageView.SelectCategory(selected);
  }
  pageView.OpenClose(open, immediate);
}

bool CDictStoryWin::SelectCategory(int32_t category) {
  if (category < 0 || category > kLastCategory || category == selected) return false;
  const int32_t old = selected;
  selected = category;
  pageView.SelectCategory(category);
  lines[old].selected = 0;
  lines[old].blink = 0;
  lines[category].selected = 1;
  lines[category].blink = 0;
  // Remembered for ScrollStep, which needs the longer 75 step when the cursor has crossed a group
  // heading, as from category 2 to 3.
  groupChanged = GroupOfCategory(old) != GroupOfCategory(category) ? 1 : 0;
  return true;
}

void CDictStoryWin::ScrollStep() {
  const float step = groupChanged != 0 ? kGroupLineStep : kLineStep;
  // A selected line below the view moves the whole list up; otherwise it moves down. Groups and
  // lines shift by the same amount, so their spacing holds, and scrollOffset counts steps, not
  // pixels.
  const bool up = lines[selected].y > kDictStoryViewBottom;
  const float dy = up ? -step : step;
  for (DictStoryGroup& group : groups) group.y += dy;
  for (DictStoryCategoryLine& line : lines) line.y += dy;
  scrollOffset += up ? 1.0f : -1.0f;
}

void CDictStoryWin::ScrollIntoView() {
  // Each step brings the line at least one line pitch nearer; the list is
  // far shorter than this bound.
  for (int32_t i = 0; i < 2 * kDictStoryCategories; ++i) {
    const float y = lines[selected].y;
    if (y >= kDictStoryViewTop && y <= kDictStoryViewBottom) return;
    // The line may be several categories away, so the list moves by the plain 39 line pitch
    // however the last cursor move went.
    groupChanged = 0;
    ScrollStep();
  }
}

bool CDictStoryWin::Input() {
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr) return false;
  // The cursor follows the repeating state, so holding a direction keeps it moving; the other
  // buttons act only on a new press.
  const uint32_t repeat = GetRepeat(pads, 0);
  const uint32_t pressed = GetPressed(pads, 0);
  int32_t target = -1;
  if ((repeat & kUpBit) != 0 && selected > 0) target = selected - 1;
  if (target < 0 && (repeat & kDownBit) != 0 && selected < kLastCategory) target = selected + 1;
  if (target >= 0) {
    if (!SelectCategory(target)) return false;
    SetCurFrameMessageOwner(kDictStoryFirstPageMessage, false);
    PlayUiSe1();
    const float y = lines[selected].y;
    if (y < kDictStoryViewTop || y > kDictStoryViewBottom) {
      // The scroll itself waits for AfterUpdate. The focus is given up until then and taken back
      // there once the list has moved.
      scrollPending = 1;
      SetFocusWindow(false);
    }
    return groupChanged != 0;
  }
  if ((pressed & kDictRelatedButton) != 0) {
    // Only a related window that opened can bring this window back.
    if (!OpenDictStoryRelatives(&pageView, true)) return false;
    // The related window is already open at this point, so the page view and the list can be
    // closed behind it; relatedReturn then records how to bring the list back.
    pageView.CDictBaseWindow::OpenClose(false, true);
    ClosePartWindow(this, kDictCloseMotion, false);
    pageView.relatedReturn = WindowHandler{this, &ReopenDictStoryWin};
    return true;
  }
  if ((pressed & GetButtonMaskA(pads)) != 0 || (pressed & kNextPageBit) != 0) {
    NextDictStoryPage(&pageView);
    return true;
  }
  if ((pressed & kPrevPageBit) != 0) {
    PrevDictStoryPage(&pageView);
    return true;
  }
  if ((pressed & GetButtonMaskB(pads)) != 0) {
    PlayUiSe5();
    GoBack();
    return true;
  }
  return false;
}

void CDictStoryWin::AfterUpdate() {
  if (scrollPending != 0) {
    ScrollStep();
    scrollPending = 0;
    SetFocusWindow(true);
  }
  for (DictStoryCategoryLine& line : lines) {
    // A line that is not selected is held at phase 0, so the blink starts from its beginning when
    // the cursor reaches it.
    line.blink = line.selected != 0 ? StepPhase(line.blink, kBlinkTicks) : 0;
  }
}

void CDictStoryWin::Prepare() {
  SetupScrollBar(bars, kDictStoryCategories, kDictStoryCategories - 3, scrollOffset, kBarLength, {kBarX, kBarY});
  for (DictStoryGroup& group : groups) {
    // Positions are taken from the group and line coordinates on each step, which is why
    // ScrollStep needs to change only those numbers.
    SetupSheetSprite152(&group.frame, {group.x, group.y}, {350.0f, 36.0f});
    LayOutDictTextCells(group.headingCells, kDictStoryHeadingCells, GetSystemText(kHeadingRow + group.group),
                        {group.x + 13.0f, group.y + 6.0f}, {24.0f, 24.0f}, 0, TEXT_ALIGN_LEFT, 0.0f);
  }
  for (DictStoryCategoryLine& line : lines) {
    const bool on = line.selected != 0;
    DrawBlinkRowFrame(line.frames, line.blink, {line.x, line.y}, {364.0f, 52.0f}, on);
    // Centred in the 364 by 52 row: 182 is half the width and (52 - 24) / 2 = 14 centres the
    // glyphs in height. The lit line takes colour 0, the others 4.
    LayOutDictTextCells(line.titleCells, kDictStoryCategoryCells, GetSystemText(kCategoryTitleRow + line.category),
                        {line.x + 182.0f, line.y + 14.0f}, {24.0f, 24.0f}, on ? 0 : 4, TEXT_ALIGN_CENTRE, 0.0f);
  }
}

void CDictStoryWin::QueueContents() {
  PushDrawEntry(&frame, &frame + 1, kLayer);
  PushDrawEntry(&bars[0], &bars[2], kLayer);
  // The order matters: the frame and scroll bar are queued before the limit begins and so are not
  // cut, while the groups and lines must stay between scissorBegin and scissorEnd.
  PushDrawEntry(&scissorBegin, &scissorBegin + 1, kLayer);
  for (DictStoryGroup& group : groups) {
    PushDrawEntry(&group.frame, &group.frame + 1, kLayer);
    QueueCells(group.headingCells, kDictStoryHeadingCells);
  }
  for (DictStoryCategoryLine& line : lines) {
    PushDrawEntry(&line.frames[0], &line.frames[3], kLayer);
    QueueCells(line.titleCells, kDictStoryCategoryCells);
  }
  PushDrawEntry(&scissorEnd, &scissorEnd + 1, kLayer);
}

// ------------------------------------------------------------------- callbacks ---

void ReopenDictStoryWin(void* object) {
  auto* window = static_cast<CDictStoryWin*>(object);
  if (window == nullptr) return;
  OpenPartWindow(window, kDictOpenMotion, false);
}

void OnDictStoryPageViewBack(void* object) {
  auto* window = static_cast<CDictStoryWin*>(object);
  if (window == nullptr) return;
  window->pageView.OpenClose(false, false);
  OpenPartWindow(window, kDictOpenMotion, false);
  const int32_t category = window->pageView.category;
  // The view may have turned pages into another category. The lines are switched by hand because
  // SelectCategory would also reload the view's pages and return it to page 0.
  if (category >= 0 && category <= kLastCategory && category != window->selected) {
    const int32_t old = window->selected;
    window->lines[old].selected = 0;
    window->lines[old].blink = 0;
    window->selected = category;
    window->lines[category].selected = 1;
    window->lines[category].blink = 0;
  }
  // The new line can lie far outside the visible part, so a single ScrollStep might not be enough.
  window->ScrollIntoView();
}
