#pragma once
// An index of K column heads held inside the index object itself; the base
// reaches them through its entries pointer, which the generic index drawing
// walks. With K = 0 the index has no entries at all (null pointer, count
// 0): drawing it only runs BeforeDraw, which is where an index class with
// primitives of its own draws them.
//
// Each entry starts 200 wide with 24 x 24 glyphs, left-aligned, showing its
// text; its position and text are the SetUp of the index class's to fill.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/ui/list_view.h"

template <int32_t K>
class CUiIndexTmpl : public CUiIndexBase {
  static_assert(K > 0, "a count of entries");

 public:
  CUiIndexTmpl() {
    entries = entryStore;
    entryCount = K;
  }

  ListIndexEntry entryStore[K];
};

template <>
class CUiIndexTmpl<0> : public CUiIndexBase {
 public:
  CUiIndexTmpl() {
    entries = nullptr;
    entryCount = 0;
  }
};
