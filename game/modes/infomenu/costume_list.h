#pragma once
// The costume list: a generic list control (game/ui/list_ctrl.h) whose
// lines name costumes. Its records are the caller's, each starting with a
// costume id (0..63) in its first 32-bit word; the costume kind of the
// person whose costumes are listed picks the names of costumes 0..7.

#include <cstdint>

#include "game/ui/list_ctrl.h"
#include "game/ui/list_line.h"
#include "game/ui/prim_font.h"

inline constexpr int32_t kCostumeIds = 64;

class CCostumeList : public CListCtrl {
 public:
  // Slot 0: the list control's reset; the kind is kept.
  void Reset() override { CListCtrl::Reset(); }
  // Appends the record (kept by pointer: it must outlive the list's use of
  // it); false when the list is full or the record is null.
  bool AddCostume(int32_t* record) { return record != nullptr && ListAddItem(this, 0, record); }

  // The costume kind (0..4) of the person whose costumes are listed.
  int32_t kind = 0;
};

class CCostumeListLine : public CListLineCtrl {
 public:
  // Slot 3: the name of the record's costume in its list's kind (no list:
  // kind 0), in the cursor colour on the line under the cursor; an id
  // outside 0..63, and costumes 0..7 of a kind outside 0..4, have the
  // empty name.
  void SetData(void* record) override;
  // Slot 4: the frame pieces are the screen's.
  void Layout() override {}
  // Slot 5: the pieces, then the name.
  void Draw() override;
  // Slot 6.
  Point2D GetSize() const override { return Point2D{300.0f, 32.0f}; }

  CPrimFont name;
};
