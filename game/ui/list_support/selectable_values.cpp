/*
 * Finds the values a filter's parameter can be stepped to by scanning its range past the bits set
 * in skipValues. The next and previous steps first ask for the far end of the range, which serves
 * both as the place to wrap and as the limit of their own scan. The slot functions look up a
 * manager's row and pass it to the same code.
 */
#include "game/ui/list_support/selectable_values.h"

#include "game/ui/list_sort/filtering_manager.h"

namespace {

bool IsSkipped(const CFilter& filter, int64_t v) {
  // The 64-bit difference cannot overflow. With minimum 10, value 45 has bit 35, which is bit 3 of
  // word 1.
  const int64_t bit = v - filter.minimum;
  if (bit < 0 || bit >= kFilterSkipValueBits) return false;
  return (filter.skipValues[bit / 32] >> (bit % 32) & 1u) != 0;
}

}  // namespace

int32_t FirstSelectableValue(const CFilter& filter) {
  for (int64_t v = filter.minimum; v < filter.maximum; ++v) {
    if (!IsSkipped(filter, v)) return static_cast<int32_t>(v);
  }
  return filter.minimum;
}

int32_t LastSelectableValue(const CFilter& filter) {
  for (int64_t v = filter.maximum; v > filter.minimum; --v) {
    if (!IsSkipped(filter, v)) return static_cast<int32_t>(v);
  }
  return filter.maximum;
}

int32_t NextSelectableIndex(const CFilter& filter, int32_t current, bool wrap) {
  const int32_t last = LastSelectableValue(filter);
  // Wrapping happens only exactly at the last selectable value. In 0..5 with 5 skipped, last is 4,
  // so 4 wraps, while a current of 5 finds an empty scan and stays 5 even with wrap.
  if (current == last) return wrap ? FirstSelectableValue(filter) : current;
  for (int64_t v = int64_t{current} + 1; v <= last; ++v) {
    if (!IsSkipped(filter, v)) return static_cast<int32_t>(v);
  }
  return current;
}

int32_t PrevSelectableIndex(const CFilter& filter, int32_t current, bool wrap) {
  const int32_t first = FirstSelectableValue(filter);
  if (current == first) return wrap ? LastSelectableValue(filter) : current;
  for (int64_t v = int64_t{current} - 1; v >= first; --v) {
    if (!IsSkipped(filter, v)) return static_cast<int32_t>(v);
  }
  return current;
}

bool IsValueSkipped(const CFilter& filter, int32_t value) { return IsSkipped(filter, value); }

void SetValueSkipped(CFilter* filter, int32_t value, bool skipped) {
  // The maximum needs its own test; a value under the minimum gives a negative bit and is refused
  // below.
  if (filter == nullptr || value > filter->maximum) return;
  const int64_t bit = int64_t{value} - filter->minimum;
  if (bit < 0 || bit >= kFilterSkipValueBits) return;
  const uint32_t mask = 1u << (bit % 32);
  if (skipped) {
    filter->skipValues[bit / 32] |= mask;
  } else {
    filter->skipValues[bit / 32] &= ~mask;
  }
}

namespace {

CFilter* FilterRow(const CFilteringManagerBase* filtering, int32_t slot) {
  return filtering != nullptr ? filtering->GetFilter(slot) : nullptr;
}

}  // namespace

void SetFilterValueSkipped(const CFilteringManagerBase* filtering, int32_t slot, int32_t value, bool skipped) {
  SetValueSkipped(FilterRow(filtering, slot), value, skipped);
}

bool IsFilterValueSkipped(const CFilteringManagerBase* filtering, int32_t slot, int32_t value) {
  const CFilter* filter = FilterRow(filtering, slot);
  return filter != nullptr && IsValueSkipped(*filter, value);
}

int32_t GetFilterValue(const CFilteringManagerBase* filtering, int32_t slot) {
  const CFilter* filter = FilterRow(filtering, slot);
  return filter != nullptr ? filter->parameter : -99;
}
