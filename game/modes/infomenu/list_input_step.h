#pragma once
// The pad step of a generic list control (game/ui/list_ctrl.h): cursor
// moves with auto-repeat, paging, the tab keys and decide. The info menu
// owns it because its lists were the first to use it; every screen with a
// generic list calls it from its own input step.

#include <cstdint>

class CListBase;

// Pad bits the step reads (pressed-or-repeated unless said otherwise).
inline constexpr uint32_t kListPadUp = 0x10;
inline constexpr uint32_t kListPadRight = 0x20;
inline constexpr uint32_t kListPadDown = 0x40;
inline constexpr uint32_t kListPadLeft = 0x80;
inline constexpr uint32_t kListPadPageUp = 0x10000;
inline constexpr uint32_t kListPadPageDown = 0x20000;
inline constexpr uint32_t kListPadTabPrev = 0x40000;
inline constexpr uint32_t kListPadTabNext = 0x80000;

// One step of pad `pad` for the list; true when it took a button (the
// caller then does nothing else with this frame's input). Nothing while
// the list is inactive, scrolling, or its tab control is sliding. Tested
// in this order, the first that applies ends the step:
// - up and down (not while the cursor is hidden): auto-repeat stops on the
//   first and last entry, a fresh press wraps;
// - paging (not while the cursor is hidden): left and right, or the
//   shoulder pair 0x10000 / 0x20000 when the list pages by the shoulders
//   or changes tabs with the directions; never wraps;
// - the tab keys (0x40000 / 0x80000, or left and right with
//   tabByDirection): the previous or next tab holding entries; a held key
//   stops on the first or last such tab, a fresh press wraps; both keys
//   together change nothing (false). The list is re-filtered, its cursor
//   kept on screen and the tab control slides; a key is taken (true) even
//   when no other tab holds entries;
// - a fresh decide decides the entry under the cursor.
bool HandleListCursorInput(CListBase* list, int32_t pad);

// The first 32-bit word of the record under the list's cursor: the id
// that the list windows keep first in their records. -1 for an empty list.
int32_t GetCurrentListItemId(const CListBase* list);
