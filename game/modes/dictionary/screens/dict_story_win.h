#pragma once
// CDictStoryWin: the dictionary's story reader. On the left a scrolling
// list of the 14 story categories in four headed groups; on the right the
// page view (CDictStoryPageView), one page of the selected category: title,
// text, category, page number, portrait, icon and map. A button shows the
// page's related entries.
//
// Message owners of the page view: 88 on a category's first page, 92 on
// its last, 90 between, each one more when the page has no links.
//
// Threads: the thread that steps the screen.

#include <cstddef>
#include <cstdint>

#include "game/modes/dictionary/dict_map.h"
#include "game/modes/dictionary/screens/dict_base_window.h"
#include "game/ui/prim_scissor.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch3.h"
#include "game/ui/prim_stretch9.h"

struct DictPair;

inline constexpr int32_t kDictStoryGroups = 4;
inline constexpr int32_t kDictStoryGroupLinesMax = 4;
inline constexpr int32_t kDictStoryCategories = 14;
inline constexpr int32_t kDictStoryGuide = 199;
inline constexpr int32_t kDictStoryFirstPageMessage = 88;
inline constexpr int32_t kDictStoryMiddlePageMessage = 90;
inline constexpr int32_t kDictStoryLastPageMessage = 92;
// Category lines lie in view between these y.
inline constexpr float kDictStoryViewTop = 136.0f;
inline constexpr float kDictStoryViewBottom = 556.0f;
inline constexpr int32_t kDictStoryTextCells = 80;
inline constexpr int32_t kDictStoryTitleCells = 15;
inline constexpr int32_t kDictStoryCategoryCells = 6;
inline constexpr int32_t kDictStoryNumberCells = 5;
inline constexpr int32_t kDictStoryHeadingCells = 15;
// Character index of a page's link block to portrait icon; 89 is none.
inline constexpr int32_t kDictStoryPortraitNone = 89;
inline constexpr int32_t kDictStoryPortraitCharas = 83;
// Where a page's map stands.
inline constexpr float kDictStoryMapX = 933.0f;
inline constexpr float kDictStoryMapY = 379.0f;
int32_t DictStoryPortraitIcon(int32_t chara);
// The picture sheet record of a page's icon field; -1 (no icon) outside
// the sheet.
int32_t DictStoryIconRecord(int32_t icon);
// The page number line: `format` (a system text row) with the page and
// the page count as its first and second "%s"; any other conversion reads
// 0.
void FormatDictStoryPageNumber(char* out, size_t size, const char* format, int32_t page, int32_t count);

struct DictStoryCategoryLine {
  CPrimStretch9 frames[3];
  CPrimSprt sprite;
  CPrimSprt titleCells[kDictStoryCategoryCells];
  uint8_t selected = 0;
  float x = 0.0f;
  float y = 0.0f;
  int32_t category = 0;
  int32_t blink = 0;
};

struct DictStoryGroup {
  CPrimStretch9 frame;
  CPrimSprt headingCells[kDictStoryHeadingCells];
  int32_t group = 0;
  DictStoryCategoryLine* lines[kDictStoryGroupLinesMax] = {};
  float x = 0.0f;
  float y = 0.0f;
};

class CDictStoryPageView : public CDictBaseWindow {
 public:
  // Slot 6 (while focused): page turns across categories, cancel, the
  // related entries.
  bool Input() override;
  // Slot 16: the page laid out.
  void Prepare() override;
  // Slot 17: the page queued.
  void QueueContents() override;
  // Slot 18: opening sets the message owner of the first page.
  void OpenClose(bool open, bool immediate) override;

  // Takes category `category` (0..13; another shows no page) with its page
  // list, page 0 and animation 0.
  void SelectCategory(int32_t category);
  // The current page's pair; null without one.
  const DictPair* CurrentPage() const;
  bool CurrentPageHasLinks() const;

  int32_t page = 0;
  const DictPair* pages = nullptr;
  int32_t pageCount = 0;
  int32_t category = 0;
  int32_t mapCounter = 0;
  // Called when the related entries close (the story window's reopening).
  WindowHandler relatedReturn;

  CPrimStretch9 outerFrame;
  CPrimStretch9 innerBand;
  CPrimSprt textCells[kDictStoryTextCells];
  CPrimSprt titleCells[kDictStoryTitleCells];
  CPrimSprt categoryCells[kDictStoryCategoryCells];
  CPrimSprt numberCells[kDictStoryNumberCells];
  CPrimSprt portrait;
  CPrimSprt icon;
  // The group heading, tinted with the shared tint colour.
  CPrimSprt headingCells[kDictStoryHeadingCells];
  DictMapPrims map;
};

class CDictStoryWin : public CDictBaseWindow {
 public:
  // Slot 6: category keys, page keys, the related entries, cancel.
  bool Input() override;
  // Slot 13: the page view linked, groups and lines laid out.
  void OnOpen() override;
  // Slot 14: the page view made idle and unlinked.
  void OnClose() override;
  // Slot 15: a pending scroll step, the blink counters.
  void AfterUpdate() override;
  // Slot 16: headings and lines laid out.
  void Prepare() override;
  // Slot 17: frame, the clipped band of groups and lines.
  void QueueContents() override;
  // Slot 18: guide 199 and the page view on opening; the page view follows
  // open or close with the same flags.
  void OpenClose(bool open, bool immediate) override;

  // Selects category `category` for the list and the page view; false,
  // nothing changed, outside 0..13 or for the selected one.
  bool SelectCategory(int32_t category);
  // Moves groups and lines one step towards the selected line (39, or 75
  // across a group heading).
  void ScrollStep();
  // Steps until the selected line lies in view.
  void ScrollIntoView();

  CPrimStretch9 frame;
  CPrimStretch3 bars[2];
  CPrimScissor scissorBegin;
  CPrimSprt bandSpriteBegin;
  CPrimScissor scissorEnd;
  CPrimSprt bandSpriteEnd;
  DictStoryGroup groups[kDictStoryGroups];
  DictStoryCategoryLine lines[kDictStoryCategories];
  int32_t selected = 0;
  uint8_t scrollPending = 0;
  uint8_t groupChanged = 0;
  CDictStoryPageView pageView;
  float scrollOffset = 0.0f;
};

// Page moves inside the view's category; see the message-owner rule above.
// At the last (first) page nothing moves and the refusal sound plays.
void NextDictStoryPage(CDictStoryPageView* view);
void PrevDictStoryPage(CDictStoryPageView* view);
// Opens the related entries of the current page over the view (the view
// busy, its back callback OnDictStoryRelativeClosed); false, nothing done,
// when the page has no links or there is no related-entries window.
bool OpenDictStoryRelatives(CDictStoryPageView* view, bool immediate);
// The related entries closed (owner: the page view).
void OnDictStoryRelativeClosed(void* view);
// Owner: the story window.
void ReopenDictStoryWin(void* window);
void OnDictStoryPageViewBack(void* window);
