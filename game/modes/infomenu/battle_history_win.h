#pragma once
// CBattleHistoryListWin: the history page of the battle information
// command (info_com_battle.h). It lists the battle's message log newest
// first, one line per entry with the battle time it was added at and its
// text, padded with empty lines to a full page. The list is rebuilt every
// frame while the page is up, so entries added during the pause appear at
// the top at once, and the cursor stays on the entry it was on.
//
// The page reports to the command through the CUIWindow callback pair:
// on cancel, and on the pause button with `closeAll` set.

#include <cstdint>

#include "game/battle/mode/battle_hud_support.h"
#include "game/ui/list_ctrl.h"
#include "game/ui/list_line.h"
#include "game/ui/prim_font.h"
#include "game/ui/window.h"

class CInfoMap;
struct BattleMessageLog;

inline constexpr int32_t kHistoryListLines = 8;
// A page shows seven lines (the eighth only slides in while scrolling);
// fewer entries are padded with empty lines.
inline constexpr int32_t kHistoryPageLines = kHistoryListLines - 1;
inline constexpr float kHistoryListX = 97.0f;
inline constexpr float kHistoryListY = 136.0f;
inline constexpr int32_t kHistoryBlinkTicks = 60;
// The pad-state entry of the combined pads.
inline constexpr int32_t kHistoryCombinedPads = 2;

class CBattleHistoryListWin : public CPartWindow {
 public:
  class CHistoryListLine : public CListLineCtrl {
   public:
    // Slot 3: the time (none on a filler line) and the text of the
    // record; colour 0 on the line under the cursor, else 4.
    void SetData(void* record) override;
    // Slot 4: the list-line cursor of the base.
    // Slot 5: the pieces, then the two texts.
    void Draw() override;
    Point2D GetSize() const override { return Point2D{508.0f, 78.0f}; }  // slot 6
    float GetHeight() const override { return 66.0f; }                   // slot 7: the pitch

    CPrimFont time;
    CPrimFont text;
  };

  class CHistoryList : public CListCtrl {
   public:
    HistoryDisplayRecord records[kHistoryEntries];
    int32_t recordCount = 0;
  };

  // The set-up before the first opening (and after a finished page): the
  // list with its 64 slots and eight lines at (97, 136), the combined pads,
  // the blink at 0, nothing selected.
  void SetUp();
  // Called by the command before it opens the page: the 12-tick opening
  // (unless one runs), screen guide 242 for `guidePad`, frame message
  // owner 14, the pad-state entry, the close-all flag cleared and the
  // list's item marks cleared.
  void PrepareHistoryPage(int32_t guidePad, int32_t entry);
  // Slot 9: with `open` straight to open (`immediate`) or the 12-tick
  // opening unless one runs; else closed at once or the 8-tick closing
  // unless one runs.
  void Open(int32_t open, int32_t immediate, int32_t notify) override;
  // Slot 6 (while open): the list's cursor and paging, else cancel, else
  // the pause button (with the close-all flag); both call the callback.
  bool Input() override;
  // Slot 15: the list rebuilt from the battle's log; while open, the
  // entry under the cursor selected and the blink counter stepped.
  void AfterUpdate() override;
  // Slot 17.
  void QueueContents() override;

  // Rebuilds the list from `log` (null: no entries), keeping the cursor
  // on the entry it was on when that is still listed.
  void Rebuild(const BattleMessageLog* log);
  // The selection step: a new entry under the cursor restarts the blink;
  // the entry's markers and route points are shown on `map` with the
  // blink (the map's other slots hidden); then the blink runs down by
  // `ticks`, modulo 60. Without a map only the selection and the blink
  // step.
  void StepSelectedEntry(int32_t ticks, CInfoMap* map);

  CHistoryListLine lines[kHistoryListLines];
  CHistoryList list;
  int32_t padEntry = kHistoryCombinedPads;
  int32_t blink = 0;
  uint8_t closeAll = 0;
  const HistoryDisplayRecord* selected = nullptr;

 private:
  // The entry the selection was taken from: its ring slot and time.
  int32_t selectedSlot = -1;
  uint32_t selectedTime = 0;
};

// The route points (until the first unused, at most 8) and the markers
// (until the first of kind 2, at most 10) of a display record; 0 for null.
int32_t CountHistoryRoutePoints(const HistoryDisplayRecord* record);
int32_t CountHistoryMarkers(const HistoryDisplayRecord* record);
// The time text of a line: the three figures (each "--" from 360,000
// ticks on) joined by system text 25.
void FormatHistoryTime(uint32_t time, char* out, uint32_t size);
