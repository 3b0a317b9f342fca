#pragma once
// The experience list: a generic list control (game/ui/list_ctrl.h) of
// officers with the experience each has left, grouped in category tabs.
// Its records are the caller's LeftExpEntry; the first word is the officer
// id, so GetCurrentListItemId (list_input_step.h) reads the chosen one.

#include <cstdint>

#include "game/ui/list_ctrl.h"
#include "game/ui/list_line.h"
#include "game/ui/list_tab.h"
#include "game/ui/prim_font.h"

struct LeftExpEntry {
  int32_t officer = -1;
  int32_t experience = 0;
};

// The experience officer `officer` still needs for the next level, from
// its growth record (officers 0..99) and the growth curve: 0 at the last
// level or past the threshold; -1 for an officer without a growth record
// or without the curve.
int32_t GetOfficerExperienceLeft(int32_t officer);
// The entry of `officer` with that experience; false, the entry left as
// it was, when there is none to show.
bool FillLeftExpEntry(LeftExpEntry* entry, int32_t officer);

// The category strip: the list tab control with the caller's tab names.
class CLeftExpListTab : public CListTabCtrl {
 public:
  void ResetHook() override {}  // slot 1
  void StepHook() override {}   // slot 7
};

class CLeftExpList : public CListCtrl {
 public:
  // Slot 0: the list control's reset, then the member tab becomes the
  // list's tab control with every column entry cleared.
  void Reset() override;
  // Appends the entry to tab `tab` (kept by pointer: it must outlive the
  // list's use of it); false for a null entry, a full list or a tab the
  // list cannot hold (ListAddItem).
  bool AddEntry(int32_t tab, LeftExpEntry* entry) { return entry != nullptr && ListAddItem(this, tab, entry); }

  CLeftExpListTab ownTab;
};

class CLeftExpListLine : public CListLineCtrl {
 public:
  // Slot 3: the officer's name (as CBushouListLine names it) and, right
  // aligned after it, the experience left; both in the cursor colour on
  // the line under the cursor.
  void SetData(void* record) override;
  void Layout() override {}  // slot 4
  // Slot 5: the pieces, then the name and the number.
  void Draw() override;
  // Slot 6.
  Point2D GetSize() const override { return Point2D{360.0f, 32.0f}; }

  CPrimFont name;
  CPrimFont value;
};
