#pragma once
// The items of the generic list controls and where they come from. A list
// item (CListElement) points at one record of its owner and carries the
// record's state bits and its tab bits; the list keeps a block of them,
// taken once from the shared element pool (info_menu_shared.h) that the
// running screen lends. Elements go back only when the pool is reset, so a
// list that is set up again keeps its block.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/data/state/info_menu_shared.h"

class CElement {
 public:
  CElement() = default;
  virtual ~CElement() = default;
};

// Bits of CListElement::flags.
inline constexpr uint32_t kListElementChecked = 0x1;
inline constexpr uint32_t kListElementDisabled = 0x2;
inline constexpr uint32_t kListElementInUse = 0x4;

class CListElement : public CElement {
 public:
  uint32_t flags = 0;
  // The owner's record; the list never reads or frees it.
  void* data = nullptr;
  // Bit t: the item belongs to tab t.
  uint32_t tabBits = 0;
  // Entry i of the list's visible sequence (a record, in display order) is
  // the `visible` word of element i: the sequence and the items share the
  // block but not their order once the sequence is filtered or sorted.
  void* visible = nullptr;
};

// Lends `pool` (of `capacity` elements) to the lists: spares 0 and the fill
// level at 3,229.
void SetListElementPool(CListElement* pool, uint32_t capacity);
// `count` consecutive elements at the fill level, which advances by
// `count`; null, nothing taken, when fewer are left or no pool is lent.
CListElement* AllocateListElements(uint32_t count);

// The base of list models: how a list gets and gives back its block.
class CListElementCtrl {
 public:
  CListElementCtrl() = default;
  CListElementCtrl(const CListElementCtrl&) = delete;
  CListElementCtrl& operator=(const CListElementCtrl&) = delete;

  virtual void Reset() {}                                                         // slot 0
  virtual CListElement* Allocate(uint32_t count) { return AllocateListElements(count); }  // slot 1
  virtual ~CListElementCtrl() = default;                                          // slot 2
};

// Positions and line pitches come from the owning window and may be NaN or
// far off screen: converting those to int would be undefined and adding
// them to an area could overflow, so a list holds them to a range well past
// any screen (NaN counts as no offset).
inline constexpr float kListOffsetLimit = 1048576.0f;
inline int32_t ListOffsetToInt(float value) {
  if (std::isnan(value)) return 0;
  return static_cast<int32_t>(std::clamp(value, -kListOffsetLimit, kListOffsetLimit));
}
