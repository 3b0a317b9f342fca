#pragma once
// CDictTableWin: the dictionary's chronological table, a full-width list of
// the table rows (a year and an event each) filtered by an event-kind tab
// and a kingdom tab, with a button that shows the row's related entries.
//
// The list is a CDictListCtrl: its first tab row is the event tab, its
// second the kingdom tab (value 0 of either means all), both the list's own
// members, linked to it by its set-up. The list keys, update and drawing
// are the dictionary list controls'.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/modes/dictionary/dict_list_ctrl.h"
#include "game/modes/dictionary/screens/dict_base_window.h"
#include "game/ui/prim_sprt.h"

struct DictEntry;

inline constexpr uint32_t kDictTableLines = 11;
inline constexpr int32_t kDictTableGuide = 197;
inline constexpr int32_t kDictTableYearCells = 3;
inline constexpr int32_t kDictTableNameCells = 32;

// Tab rows: where each stands, its size, its columns and how far apart
// its arrows are once the set-up lays them out again.
inline constexpr Point2D kDictTableEventTabOrigin{514.0f, 169.0f};
inline constexpr Point2D kDictTableKingdomTabOrigin{514.0f, 137.0f};
inline constexpr Point2D kDictTableTabSize{252.0f, 36.0f};
inline constexpr float kDictTableTabColumnWidth = 132.0f;
inline constexpr float kDictTableTabColumnSpacing = 6.0f;
inline constexpr float kDictTableTabArrowWidth = 192.0f;

// One line of the table (894 x 52): the row's year, the year label and
// the row's text, lit on the cursor line. Its record is the row's
// DictEntry.
class CDictTableListLine : public CDictListLineCtrl {
 public:
  CDictTableListLine() {
    width = 894.0f;
    height = 52.0f;
  }
  void SetData(void* record) override;
  // Makes the row the current table entry and lays its texts out.
  void Layout() override;
  void Draw() override;
  // Slot 8: the label offset of the table's lines.
  float GetYOffset() const override { return -7.0f; }

  const DictEntry* row = nullptr;
  CPrimSprt yearCells[kDictTableYearCells];
  CPrimSprt labelCell;
  CPrimSprt nameCells[kDictTableNameCells];
};

class CDictTableList : public CDictListCtrl {
 public:
  // Slots 4 and 5: a tab row moved; the list is rebuilt with both tabs'
  // values (the moved one taken from `value`).
  void OnFirstTabChanged(int32_t value) override { OnEventTabChanged(value); }
  void OnSecondTabChanged(int32_t value) override { OnKingdomTabChanged(value); }
  void OnEventTabChanged(int32_t value);
  void OnKingdomTabChanged(int32_t value);

  CDictEventTab eventTab;
  CDictKingdomTab kingdomTab;
  CDictTableListLine lines[kDictTableLines];
};

// Clears the list, then adds the rows 0..227 in file order whose event bit
// `event` (0..2) and kingdom `kingdom` (0..4) are set; -1 takes any. Each
// tested row becomes the current table entry. Without dictionary data the
// list stays empty.
void FilterDictTableList(CDictTableList* list, int32_t event, int32_t kingdom);
// The list's elements (from the lent pool when it holds none yet), its
// two tab rows (placed, labelled, linked, arrows 192 apart and active),
// lines and place, then every row.
void SetUpDictTableList(CDictTableList* list);
// The row under the cursor, null on an empty list.
const DictEntry* GetDictTableCurrentRow(const CDictTableList* list);

class CDictTableWin : public CDictBaseWindow {
 public:
  // Slot 6.
  bool Input() override;
  // Slot 13 (run by the menu's set-up): the list set up.
  void OnOpen() override;
  // Slot 14 (run by the menu's tear-down): the list lets go of its
  // elements and lines.
  void OnClose() override;
  // Slot 15: the busy byte handed to the list (and by it to its tab rows),
  // the list stepped.
  void AfterUpdate() override;
  // Slot 17: the list.
  void QueueContents() override;
  // Slot 18: opening shows guide 197, puts both tabs back to all, every row
  // listed with the cursor at the top, and takes the focus.
  void OpenClose(bool open, bool immediate) override;

  CDictTableList list;
};

// The related-entries window's back callback (owner: the table window):
// the table opens again.
void ReopenDictTableWin(void* window);
