#pragma once
// The filtering manager that decides which items a list shows, and its
// filter slots. A slot wraps one predicate (item, parameter) with the
// parameter it is asked with, the range the parameter may take and its
// switches; the manager tests an item against its configured slots in
// order and stops at the first that refuses it.
//
// This is the manager's base as the list data and the realm rules use it:
// the slots are built by their owners (a list's configuration or a screen's
// local manager) and pointed at from `filters`.
//
// Threads: the thread that steps the screens or the realm rules; nothing
// is locked.

#include <cstdint>

// A filter predicate: whether `item` belongs with `parameter` (a category,
// a land, an influence, a threshold). Reads game state only.
using FilterPredicate = bool (*)(int32_t item, int32_t parameter);

inline constexpr int32_t kFilterSlotCount = 16;
// The category keys step a parameter over at most this many values from
// the slot's minimum (the width of the skip set).
inline constexpr int32_t kFilterSkipValueBits = 256;

class CFilter {
 public:
  // An empty slot: no predicate, range 0..0, fixed.
  CFilter() = default;
  // `a` is both the first parameter and the minimum; `b` the maximum;
  // `fixedSlot` keeps the category keys off the parameter. The slot starts
  // disabled, not inverted, with nothing skipped: the manager that owns it
  // enables its configured slots.
  CFilter(FilterPredicate predicate, int32_t a, int32_t b, bool fixedSlot) noexcept;
  // Out of line, as the manager's: the virtual table is compiled once.
  virtual ~CFilter();

  // The predicate's answer, as a byte, that drops an item: 0 normally, 1
  // inverts the slot (items the predicate accepts are dropped).
  bool Passes(int32_t item) const;

  // Stores `value` raised to `minimum`, then lowered to `maximum` (so a
  // range whose minimum exceeds its maximum gives the maximum).
  void SetParameter(int32_t value);

  FilterPredicate predicate = nullptr;
  int32_t parameter = 0;
  int32_t minimum = 0;
  int32_t maximum = 0;
  bool enabled = false;
  bool fixed = true;
  uint8_t rejectValue = 0;
  // Bit (v - minimum) set: value v is passed over when the category is
  // stepped.
  uint32_t skipValues[kFilterSkipValueBits / 32] = {};
};

class CFilteringManagerBase {
 public:
  CFilteringManagerBase() = default;
  virtual ~CFilteringManagerBase();

  // Whether `item` passes every configured slot: with no configured slot
  // every item passes; otherwise slots 0 .. filterCount - 1 in order, the
  // first refusal ends the test. A slot without predicate refuses (even a
  // disabled one); a disabled slot passes without asking its predicate; an
  // enabled slot passes when its predicate's answer differs from its
  // reject value. A null slot pointer within the count refuses too.
  bool Test(int32_t item) const;

  // The clamped `value` into slot `slot`'s parameter; nothing for a slot
  // index outside 0..15 or a null slot. Nothing is rebuilt: the manager
  // knows no list, and a manager without one is set through this alone;
  // a list's owner uses SetListFilterParam, which rebuilds the list.
  void SetFilterParam(int32_t slot, int32_t value);

  // The slot at `slot` (0..15), or null.
  CFilter* GetFilter(int32_t slot) const;

  CFilter* filters[kFilterSlotCount] = {};
  // Configured slots; only filters[0 .. filterCount - 1] are tested.
  uint8_t filterCount = 0;

 protected:
  // Points the slot array at `slots`, a configuration's own. Every slot
  // with a predicate counts as configured and starts enabled, its
  // parameter at its minimum. Counting stops at the first empty slot:
  // only the leading slots are tested, so a configured slot behind an
  // empty one could never be reached anyway.
  void BindSlots(CFilter* const (&slots)[kFilterSlotCount]) noexcept;
};
