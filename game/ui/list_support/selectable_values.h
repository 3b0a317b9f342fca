#pragma once
// The values a filter slot's parameter may be stepped to by the category
// keys: the values of [minimum, maximum] whose skip bit (bit v - minimum of
// the slot's skip set) is clear. Values 256 or more above the minimum have
// no skip bit and are always selectable, so every scan ends within 256
// steps of where the skip set begins.
//
// Threads: the thread that steps the screen.

#include <cstdint>

class CFilter;
class CFilteringManagerBase;

// The lowest selectable value below the maximum; the minimum when every
// value from it up to (not including) the maximum is skipped, or when the
// range is empty.
int32_t FirstSelectableValue(const CFilter& filter);
// The highest selectable value above the minimum; the maximum when every
// value from it down to (not including) the minimum is skipped.
int32_t LastSelectableValue(const CFilter& filter);
// The next selectable value above `current` up to the last selectable one;
// at the last one the first when `wrap`, else `current`; `current` when
// nothing above it is selectable.
int32_t NextSelectableIndex(const CFilter& filter, int32_t current, bool wrap);
// The mirror image: the next selectable value below `current`.
int32_t PrevSelectableIndex(const CFilter& filter, int32_t current, bool wrap);

// Whether value `value` is skipped: false for a value without a skip bit.
bool IsValueSkipped(const CFilter& filter, int32_t value);
// Skips value `value` (or makes it selectable again); nothing for a null
// filter or a value outside [minimum, maximum] or without a skip bit.
void SetValueSkipped(CFilter* filter, int32_t value, bool skipped);
// The same for row `slot` of a list's filters (nothing, false, without
// the manager or the row); the row's parameter, -99 without them.
void SetFilterValueSkipped(const CFilteringManagerBase* filtering, int32_t slot, int32_t value, bool skipped);
bool IsFilterValueSkipped(const CFilteringManagerBase* filtering, int32_t slot, int32_t value);
int32_t GetFilterValue(const CFilteringManagerBase* filtering, int32_t slot);
