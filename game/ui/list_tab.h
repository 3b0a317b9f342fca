#pragma once
// The category tabs of the generic list, as far as the list control and
// its input step use them: the tab records with the list position each tab
// keeps while it is not current, the set of tabs that hold entries, the
// searches over that set, and the hooks through which the list places,
// steps and draws its tab control. The columns that show the names, their
// sliding and the arrows belong to the tab controls built on CTabBase.
//
// Sections: records, the control, enabled-tab searches.

#include <cstdint>

#include "game/ui/emit_2d.h"
#include "game/ui/list_element.h"

class CListBase;

// ---------------------------------------------------------------- records ---

inline constexpr int32_t kListTabMax = 28;
// Bits of CTabElement::flags.
inline constexpr uint32_t kTabElementDisabled = 0x2;
inline constexpr uint32_t kTabElementInUse = 0x4;
// Font colours of a record: added, cleared, and what an absent record shows.
inline constexpr int32_t kTabColourAdded = 1;
inline constexpr int32_t kTabColourCleared = 40;
inline constexpr int32_t kTabColourAbsent = 14;

class CTabElement : public CElement {
 public:
  uint32_t flags = 0;
  const char* text = "";
  int32_t colour = kTabColourCleared;
  // The list's top, cursor and record under the cursor while the tab is
  // not current.
  uint32_t savedTop = 0;
  uint32_t savedCursor = 0;
  void* savedRecord = nullptr;
};

// ------------------------------------------------------------ the control ---

// tabState values.
inline constexpr int32_t kTabMovingRight = 0;
inline constexpr int32_t kTabMovingLeft = 1;
inline constexpr int32_t kTabIdle = 2;

class CTabElementCtrl {
 public:
  CTabElementCtrl() = default;
  CTabElementCtrl(const CTabElementCtrl&) = delete;
  CTabElementCtrl& operator=(const CTabElementCtrl&) = delete;

  virtual void LinkColumns() = 0;  // slot 0
  virtual void ResetHook() {}      // slot 1
  virtual ~CTabElementCtrl() = default;

  // The current tab's record; null when `current` is out of range.
  CTabElement* CurrentRecord();

  int32_t tabCount = 0;
  int32_t tabCountCopy = 0;
  int32_t current = 0;
  uint32_t enabledTabs = 0;
  CTabElement records[kListTabMax];
};

class CTabBase : public CTabElementCtrl {
 public:
  // Slot 5: the frame the shown name stands in (the list makes room for
  // it above its lines); nothing for a control that draws no strip.
  virtual Point2D GetStripSize() const { return Point2D{0.0f, 0.0f}; }
  // Slot 6: stands the control against `list` (above its lines).
  virtual void PlaceAgainstList(CListBase*) {}
  // Slot 7: the control's own step, after the animation.
  virtual void StepHook() {}
  // Slot 8: the arrows beside the shown name.
  virtual void DrawArrows() {}
  // Detaches the column chain (ListTabUnlink).
  virtual void UnlinkColumns() {}

  uint8_t changed = 0;
  int32_t columnCount = 0;
  int32_t prevFirst = 0;
  float stripX = 0.0f;
  float stripY = 0.0f;
  int32_t firstVisible = 0;
  // Copied from the list every frame: no blinking, no input.
  uint8_t inactive = 0;
  int32_t tabState = kTabIdle;
  int32_t tabStep = 0;
  float tabFrom = 0.0f;
  float tabTo = 0.0f;
};

// Appends a tab named `text` (colour 1, nothing saved); false past 28.
bool ListTabAdd(CTabElementCtrl* tabs, const char* text);
// Every record's saved position 0, and no tab holds entries: what a list
// clear leaves.
void ListTabResetRecords(CTabElementCtrl* tabs);
// The per-frame step and draw: nothing without columns.
void ListTabUpdate(CTabBase* tabs);
void ListTabDraw(CTabBase* tabs);

// --------------------------------------------------- enabled-tab searches ---

// Over `tabCount` tabs with wrap-around: the first enabled tab after
// `from` going up (Next) or down (Prev); `from` itself when no other is
// enabled.
int32_t NextEnabledItem(const CTabElementCtrl* tabs, int32_t from);
int32_t PrevEnabledItem(const CTabElementCtrl* tabs, int32_t from);
// The last tab when enabled, else the search down from it.
int32_t FindLastEnabledItem(const CTabElementCtrl* tabs);
// Tab 0 when enabled, else the lowest enabled tab (0 when none is).
int32_t FindFirstEnabledItemBack(const CTabElementCtrl* tabs);
