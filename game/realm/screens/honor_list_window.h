#pragma once
// CDominyHonorListWindow: the grid of life titles (honours) of one
// category, five titles to a row, six rows visible, with the category tab
// over it and a scroll bar beside it. The rows roll like a drum: a roll
// moves the top row by one, eased over four ticks, and wraps at the row
// count.
//
// Sections: the title plate, the category tab, the window.
//
// The list is rebuilt from the life-title table (the realm work table of
// 256 records whose category word reads -1 outside 0..4); only the first
// 130 titles can be listed. Which titles the player holds is the realm
// player record's title bit set.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/ui/dominy_window.h"
#include "game/ui/emit_2d.h"
#include "game/ui/list_view.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/scroll_bar.h"

inline constexpr int32_t kHonourListItems = 130;
inline constexpr int32_t kHonourListColumns = 5;
inline constexpr int32_t kHonourListVisibleRows = 6;
inline constexpr int32_t kHonourListCategories = 5;
// The position words the update steps: the cursor, the row offset in
// titles, the top row and the top row before a roll.
inline constexpr int32_t kHonourListPositionWords = 4;
inline constexpr int32_t kHonourListCursorWord = 0;
inline constexpr int32_t kHonourListOffsetWord = 1;
inline constexpr int32_t kHonourListTopRowWord = 2;
inline constexpr int32_t kHonourListRollStartWord = 3;
// Rows lie this far apart; a roll moves by one of them over four steps.
inline constexpr float kHonourListRowPitch = 48.0f;
inline constexpr int32_t kHonourListRollSteps = 4;
// Roll directions.
inline constexpr int32_t kHonourRollUp = 0;
inline constexpr int32_t kHonourRollDown = 1;
inline constexpr int32_t kHonourRollIdle = 2;

// --------------------------------------------------------- the title plate ---

// Whether the realm player holds life title `title` (0..255); false
// without the record or for another id.
bool IsLifeTitleHeld(int32_t title);

struct TitlePlatePrims {
  CPrimSprt plate;
  CPrimSprt cursor;
  CPrimFont name;

  // A place without a title shows nothing.
  void Hide() {
    plate.SetHidden(true);
    cursor.SetHidden(true);
    name.SetHidden(true);
  }
};

// Lays out and queues one plate at `position`: the held or not-held plate
// of the info icon sheet, the blinking cursor highlight (alpha pulsing from
// 64 over the 60-tick `blink`, blended) when `cursor` is set, and the
// title's name centred at (+96, +11), glyph 24, colour 0 under the cursor
// and 4 elsewhere. A title outside 0..255 shows no name.
void DrawTitlePlate(TitlePlatePrims* prims, Point2D position, int32_t title, bool held, bool cursor,
                    int32_t blink);

// ---------------------------------------------------------- the category tab ---

enum LIFETITLE_CATEGORY_ID : int32_t {};

class CDominyHonorListTab : public CUiSimpleTabTmpl<LIFETITLE_CATEGORY_ID> {
 public:
  // Slot 1: the label of the category (system texts 916, 917, 914, 915 and
  // 590 for 0..4); a category outside 0..4 is put back to 0 first.
  void Update() override;
};

// ---------------------------------------------------------------- the window ---

class CDominyHonorListWindow : public CDominyWindowBase {
 public:
  // Every item empty; the rest waits for set-up.
  CDominyHonorListWindow();

  // Slot 6: the list's own pad handling (see the source); true when it
  // produced an event.
  bool Input() override;
  // Slot 14: the window at rest on category 0, listing it.
  void SetUp() override;
  void Rebuild() override {}          // slot 15
  void OnUpdate() override;           // slot 18
  void DrawContents() override;       // slot 19
  void DrawLateContents() override {}  // slot 20

  // Lists the category chosen last (wantedRank) and shows it.
  void ShowRank();
  // Fills the items with the titles 0..129 of `rank`, in title order; the
  // other items become -1. The row count follows the count; the position
  // words go back to 0.
  void FilterHonourList(int32_t rank);
  // The title under the cursor; -1 for an empty item or a cursor off the
  // item array.
  int32_t CursorItem() const;
  // Starts a roll one row up (kHonourRollUp) or down from the top row.
  void StartHonourRoll(int32_t direction);
  // One roll step (run by the update while a roll runs).
  void StepHonourListScroll();

  int32_t Cursor() const { return positionWords[kHonourListCursorWord]; }
  int32_t TopRow() const { return positionWords[kHonourListTopRowWord]; }

  // Title numbers, -1 for an empty item.
  int32_t items[kHonourListItems];
  int32_t itemCount = 0;
  // Rows of five titles (the last one may be short).
  int32_t rowCount = 0;
  int32_t wantedRank = 0;
  int32_t shownRank = 0;
  // Set whenever the list changed; the update lays the tab and the scroll
  // bar out again.
  uint8_t refresh = 0;
  int32_t visibleRows = 0;
  int32_t positionWords[kHonourListPositionWords] = {};
  // The plates' text size, from set-up.
  float textSize = 0.0f;
  int32_t blink = 0;  // 0..59
  int32_t rollDirection = kHonourRollIdle;
  int32_t rollStep = 0;
  float rollFrom = 0.0f;
  float rollTo = 0.0f;
  float rollTarget = 0.0f;
  CPrimStretch9 frame;
  TitlePlatePrims plates[kHonourListVisibleRows * kHonourListColumns];
  CDominyHonorListTab tab;
  CScrollBar scrollBar;
};
