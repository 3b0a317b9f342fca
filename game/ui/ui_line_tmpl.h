#pragma once
// The line of a list of T that draws itself from scratch: the line base
// plus the id of the item it shows. The viewer writes the id every frame,
// -1 on a line past the end of the list; a screen's line class over it
// reads the id in its Update and Draw.
//
// Threads: the thread that steps the screen.

#include "game/ui/list_view.h"

// T is the list's item id type (int, unsigned int or an id enumeration);
// every one is 32 bits wide, so -1 reads back as "no item" whatever T is.
template <typename T>
class CUiLineTmpl : public CUiLineBase {
  static_assert(sizeof(T) == 4, "a 32-bit item id");

 public:
  T item{};
};
