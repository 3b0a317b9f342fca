#pragma once
// The tab of a list that shows no category strip: it draws nothing and
// only carries the list's current category, which the viewer copies from
// the first filter while the list has filters. A screen's own tab class
// over it may draw that value.
//
// Threads: the thread that steps the screen.

#include "game/ui/list_view.h"

template <typename T>
class CUiTabTmpl : public CUiTabBase {
  static_assert(sizeof(T) == 4, "a 32-bit tab value");

 public:
  T value{};
};
