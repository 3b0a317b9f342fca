#pragma once
// What the list model does to its list data beyond construction: binding
// the managers, the per-frame step, the guarded page moves and the filter
// parameter setters. The list windows call these; the list view reads the
// data they leave.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/ui/list_data_base.h"

class CFilteringManagerBase;
class CSortingManagerBase;

// Stores the filtering manager, the sorting manager and the disable
// predicate (any may be null), then rebuilds and copies the visible ids.
void BindListManagers(CUiListBase* list, CFilteringManagerBase* filtering, CSortingManagerBase* sorting,
                      ListDisablePredicate isDisabled);

// Once a frame: one step of the scroll animation, the visible ids copied,
// then the blink counter advanced by the frame's ticks modulo 60. Returns
// what the scroll step answered (true when no animation runs any more).
bool StepListModel(CUiListBase* list);

// The list window's page moves: page down does nothing (false) while the
// cursor is on the last item (or the list is empty), page up while it is
// on item 0.
bool ListModelPageDown(CUiListBase* list);
bool ListModelPageUp(CUiListBase* list);

// Sets filter slot `slot`'s parameter (clamped into its range) on the bound
// filtering manager and rebuilds. False, with nothing done, without a bound
// manager or such a slot; otherwise whether the parameter changed. While a
// scroll step runs the parameter is stored but the rebuild is refused, so
// the shown items follow it from the next rebuild on.
bool SetListFilterParam(CUiListBase* list, int32_t slot, int32_t value);
// Steps filter slot `slot`'s parameter to the next (`forward`) or previous
// selectable value, round the ends when `wrap`, and rebuilds when it
// changed. False, with nothing done, for a fixed slot, without a bound
// manager or such a slot, or while a scroll step runs; otherwise whether the
// parameter changed.
bool StepListFilterParam(CUiListBase* list, int32_t slot, bool forward, bool wrap);

// Steps slot `slot` (0..15) of `filtering` to its previous or next
// selectable value, round the ends only when `wrap`, without rebuilding any
// list (the caller rebuilds on true). False, with nothing changed, for a
// fixed or missing slot or a null manager; otherwise whether the parameter
// changed.
bool StepFilterBack(CFilteringManagerBase* filtering, int32_t slot, bool wrap);
bool StepFilterForward(CFilteringManagerBase* filtering, int32_t slot, bool wrap);
