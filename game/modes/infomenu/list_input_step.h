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

// One step of pad `pad` for the list; true when something moved or a
// decide was taken. Nothing while the list is inactive, scrolling, or its
// tab control is sliding. Up and down stop at the ends on auto-repeat and
// wrap on a fresh press; the page keys (left and right too, unless the
// list pages by the shoulders or changes tabs with the directions) page;
// the tab keys select the previous or next tab holding entries (a held key
// stops at the ends, a key is ignored while the opposite one is held): the
// list is re-filtered, its cursor kept on screen and the tab control
// slides to the tab; a tab key is taken (true) even when no other tab
// holds entries. A fresh decide decides the entry under the cursor.
bool StepListInput(CListBase* list, int32_t pad);
