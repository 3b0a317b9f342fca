#pragma once
// CCommandMenuWindow: a short command menu, a column of at most 16 fixed
// commands picked with the pad. The items are the values 0..N-1 of the
// menu's command enumeration; the menu keeps which are shown and which are
// shown greyed (reached, but a decide on them is refused), the shown ones
// in ascending order, one cursor per pad, its animation counters and the
// primitives of its 20 rows. Decide, cancel, up and down reach the screen
// through the window's listener as the codes 0 (refused), 1, 2, 13 and 14.
//
// The menu draws itself as a column of 20 rows of fixed geometry: the
// rows below the first five carry the shown items (a bar with the item's
// picture, the items have no text), every other row is an empty bar at
// half fade, turned by its distance from pad 0's cursor. Opening, the rows
// slide in one after another while the column rises into place.
//
// Sections: the rows, the index steps, the drawing, the menu.
//
// Threads: the thread that steps the owning screen; nothing is locked.

#include <cstdint>
#include <initializer_list>

#include "game/ui/dominy_window.h"
#include "game/ui/emit_2d.h"
#include "game/ui/menu_item_icon.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch3.h"
#include "game/ui/prim_vs_trans_2d.h"

// ---------------------------------------------------------------- the rows ---

inline constexpr int32_t kCommandMenuRows = 20;
inline constexpr int32_t kCommandMenuMaxItems = 16;
inline constexpr float kCommandMenuItemWidth = 240.0f;
// Counter periods and the open animation's length, in ticks.
inline constexpr int32_t kCommandMenuCycleTicks = 50;
inline constexpr int32_t kCommandMenuBlinkTicks = 120;
inline constexpr int32_t kCommandMenuOpenTicks = 50;

// One row: its transform, the bar, the bar's pulsing glow, the item's
// picture, the two pads' cursor marks, the transform that closes it.
struct CommandMenuItemPrims {
  CPrimVSTrans2D transform;
  CPrimStretch3 bar;
  CPrimStretch3 glow;
  CPrimSprt label;
  CPrimSprt marks[2];
  CPrimVSTrans2D closeTransform;
};

// ----------------------------------------------------------- the index steps ---

// Screens' own index cursors with the menu cursor's rules. A non-zero index
// goes down by one; 0 becomes count - 1 with `wrap` and stays otherwise (as
// it does for a count under 1). True when it changed.
bool StepIndexUp(int32_t* index, int32_t count, bool wrap);
// The end of a down step: with `wrap` the index becomes 0. True when it now
// differs from `previous`.
bool WrapIndexToFirst(int32_t* index, bool wrap, int32_t previous);
// Cycles 0..7 downwards: a positive index goes down by one, 0 or below
// becomes 7. True when it changed.
bool StepIndexUpCycle8(int32_t* index);

// Moves one of the menu's cursors over `visibleCount` positions; false,
// with nothing changed, when the pad is locked.
bool StepCommandCursorUp(int32_t* cursor, int32_t visibleCount, bool wrap, bool locked);
bool StepCommandCursorDown(int32_t* cursor, int32_t visibleCount, bool wrap, bool locked);
// One frame of the three counters: the cycle modulo 50, the open counter
// up to 50, the blink modulo 120.
void StepCommandMenuCounters(int32_t* cycle, int32_t* open, int32_t* blink);
// The pad whose cursor the menu's operations use: the pad being handled
// when it is 0 or 1, else pad 0.
inline int32_t CommandMenuPad(int32_t currentPad) { return currentPad == 1 ? 1 : 0; }
// A menu's cursor sprite look for its window mode byte: active is state
// 11, colour 0x0C0C, shown (mode 0: 1, 0x0C00); idle is state 24, colour
// 8, hidden (mode 0: 14, 0x0800, shown).
void SetMenuCursorLook(uint8_t mode, bool active, int32_t* state, uint16_t* colour, uint8_t* shown);
// The mode byte every command menu's window is built with.
inline constexpr uint8_t kCommandMenuWindowMode = 1;
// The transition kind a list of the command menu windows activates
// (active) or deactivates with: the cursor look's state in that mode.
int32_t GetMenuCursorKind(bool active);

// ------------------------------------------------------------- the drawing ---

// The first row that carries an item; rows above it and below the last
// item are empty bars.
inline constexpr int32_t kCommandMenuFirstItemRow = 5;
// The records of the two pads' marks (mark sheet); the bar takes the
// common sheet's list-row bar.
inline constexpr int32_t kCommandMenuMarkRecords[kDominyPadCount] = {18, 19};
// The bar's alpha; a locked pad's mark and a free one's.
inline constexpr uint8_t kCommandMenuBarAlpha = 192;
inline constexpr uint8_t kCommandMenuLockedMarkAlpha = 125;

// What the drawing reads of a menu.
struct CommandMenuDrawView {
  const int32_t* visible = nullptr;
  int32_t visibleCount = 0;
  const uint8_t* greyed = nullptr;
  int32_t itemCount = 0;
  int32_t cursor[kDominyPadCount] = {0, 0};
  bool acceptsPad[kDominyPadCount] = {true, false};
  uint8_t padLocked[kDominyPadCount] = {0, 0};
  int32_t blinkTimer = 0;
  int32_t openTimer = 0;
  float itemWidth = kCommandMenuItemWidth;
  // The window's left edge; its top is not used.
  float left = 0.0f;
  bool twoPadMarks = false;
};

// Sets `sprite` to the picture of `item` of `menu`; true when it shows it.
using CommandMenuIconDraw = bool (*)(void* menu, int32_t item, Point2D anchor, CPrimSprt* sprite, bool highlighted,
                                     bool enabled);

// Lays out all 20 rows from `view` and queues them as one range. Changes
// nothing but the rows; a full draw list drops the column for the frame.
void DrawCommandMenuRows(CommandMenuItemPrims rows[kCommandMenuRows], const CommandMenuDrawView& view,
                         CommandMenuIconDraw icon, void* menu);

// The picture code of each item of a menu, found by the item's enumeration
// type; a menu without codes shows no pictures.
template <class Id>
constexpr int32_t MenuIconCodes(Id) {
  return kMenuIconNone;
}

// ------------------------------------------------------------------ the menu ---

// Id: the menu's command enumeration; N: its item count (1..16);
// TwoPadMarks: 1 for the one menu drawn with a cursor mark per pad.
template <class Id, int32_t N, int32_t TwoPadMarks = 0>
class CCommandMenuWindow : public CDominyWindowBase {
  static_assert(N >= 1 && N <= kCommandMenuMaxItems, "a command menu has 1..16 items");

 public:
  static constexpr int32_t kItemCount = N;
  static constexpr bool kTwoPadMarks = TwoPadMarks != 0;

  // Opens and closes at once. The window and both animation channels are
  // placed at (100, 240, 300, 400); a menu with its own bar width passes it.
  explicit CCommandMenuWindow(float itemWidth = kCommandMenuItemWidth)
      : CDominyWindowBase(true), m_itemWidth(itemWidth) {
    x = 100.0f;
    y = 240.0f;
    width = 300.0f;
    height = 400.0f;
    for (CWindowAnim* part : {&freezePart, &showPart}) {
      part->pivotX = x;
      part->pivotY = y;
      part->pivotWidth = width;
      part->pivotHeight = height;
    }
  }
  ~CCommandMenuWindow() override = default;
  CCommandMenuWindow(const CCommandMenuWindow&) = delete;
  CCommandMenuWindow& operator=(const CCommandMenuWindow&) = delete;

  // Both cursors on the first shown item, every item shown and not greyed,
  // then the menu's item rule, the visible list and the pad locks cleared.
  // The counters are left alone.
  void SetUp() override {
    m_cursor[0] = 0;
    m_cursor[1] = 0;
    for (int32_t i = 0; i < N; ++i) {
      m_shown[i] = 1;
      m_greyed[i] = 0;
    }
    ApplyItemRule();
    RebuildVisible();
    m_padLocked[0] = 0;
    m_padLocked[1] = 0;
  }

  // The open animation starts again.
  void OnActivate() override { m_openTimer = 0; }
  void OnUpdate() override { StepCommandMenuCounters(&m_cycleTimer, &m_openTimer, &m_blinkTimer); }

  // Nothing shown, or the item under the handled pad's cursor greyed (a
  // cursor an owner left outside the shown items refuses too).
  bool IsDecideRefused() override {
    const int32_t position = m_cursor[CommandMenuPad(currentPad)];
    if (position < 0 || position >= ShownCount()) return true;
    const int32_t item = m_visible[position];
    return item < 0 || item >= N || m_greyed[item] != 0;
  }
  bool OnDecide() override { return true; }
  bool OnCancel() override { return true; }
  bool OnUp(bool wrap) override {
    const int32_t pad = CommandMenuPad(currentPad);
    return StepCommandCursorUp(&m_cursor[pad], ShownCount(), wrap, m_padLocked[pad] != 0);
  }
  bool OnDown(bool wrap) override {
    const int32_t pad = CommandMenuPad(currentPad);
    return StepCommandCursorDown(&m_cursor[pad], ShownCount(), wrap, m_padLocked[pad] != 0);
  }

  // The cursor sprite's look: active while the menu takes input, idle while
  // it is closed or covered by a window its owner runs over it.
  void SetCursorLook(bool active) {
    SetMenuCursorLook(kCommandMenuWindowMode, active, &m_cursorState, &m_cursorColour, &m_cursorShown);
  }

  // The item under the handled pad's cursor (pad 0's outside a pad step);
  // -1 when nothing is shown or the cursor is off the shown items.
  int32_t GetCurrentItem() const { return ItemAt(currentPad); }
  // The same under `pad`'s cursor (pad 0's for any pad but 1).
  int32_t ItemAt(int32_t pad) const {
    const int32_t position = m_cursor[CommandMenuPad(pad)];
    if (position < 0 || position >= ShownCount()) return -1;
    return m_visible[position];
  }

  // The 20 rows from the menu's state; changes nothing of the menu.
  void DrawContents() override {
    CommandMenuDrawView view;
    view.visible = m_visible;
    view.visibleCount = ShownCount();
    view.greyed = m_greyed;
    view.itemCount = N;
    for (int32_t pad = 0; pad < kDominyPadCount; ++pad) {
      view.cursor[pad] = m_cursor[pad];
      view.acceptsPad[pad] = IsPadAccepted(pad);
      view.padLocked[pad] = m_padLocked[pad];
    }
    view.blinkTimer = m_blinkTimer;
    view.openTimer = m_openTimer;
    view.itemWidth = m_itemWidth;
    view.left = x;
    view.twoPadMarks = kTwoPadMarks;
    DrawCommandMenuRows(
        m_itemPrims, view,
        [](void* menu, int32_t item, Point2D anchor, CPrimSprt* sprite, bool highlighted, bool enabled) {
          return static_cast<CCommandMenuWindow*>(menu)->DrawMenuItemIcon(item, anchor, sprite, highlighted, enabled);
        },
        this);
  }

  // The shown items, ascending, into the visible list.
  void RebuildVisible() {
    m_visibleCount = 0;
    for (int32_t i = 0; i < N; ++i) {
      if (m_shown[i] != 0) m_visible[m_visibleCount++] = i;
    }
  }
  // What an item rule does to an item it leaves out.
  void LeaveOut(int32_t item) {
    if (item < 0 || item >= N) return;
    m_shown[item] = 0;
    m_greyed[item] = 1;
  }

  CommandMenuItemPrims m_itemPrims[kCommandMenuRows];
  uint8_t m_shown[N] = {};
  uint8_t m_greyed[N] = {};
  int32_t m_visible[N] = {};
  int32_t m_visibleCount = 0;
  int32_t m_cursor[kDominyPadCount] = {0, 0};
  int32_t m_cycleTimer = 0;   // 0..49
  int32_t m_blinkTimer = 0;   // 0..119, the highlight's pulse
  int32_t m_openTimer = 0;    // 0..50, ticks since the last activation
  float m_itemWidth = kCommandMenuItemWidth;
  uint8_t m_padLocked[kDominyPadCount] = {0, 0};
  // The cursor sprite's look, as SetCursorLook last left it.
  int32_t m_cursorState = 0;
  uint16_t m_cursorColour = 0;
  uint8_t m_cursorShown = 0;

 protected:
  // The menu's item rule: leaves items out or greys them after every item
  // was made shown; most menus keep every item.
  virtual void ApplyItemRule() {}
  // The item's picture on `sprite`: the menu's code for the item; true
  // when the sprite shows it. Menus whose picture depends on the state
  // replace it.
  virtual bool DrawMenuItemIcon(int32_t item, Point2D anchor, CPrimSprt* sprite, bool highlighted, bool enabled) {
    return DrawIconByCode(MenuIconCodes(static_cast<Id>(item)), anchor, sprite, highlighted, enabled);
  }

 private:
  // The shown count is a public field an owner may write; reads and moves
  // never go past the item arrays whatever it holds.
  int32_t ShownCount() const { return m_visibleCount < 0 ? 0 : (m_visibleCount > N ? N : m_visibleCount); }
};
