#pragma once
// The text arena and the 2D draw list for one test: made on entry and
// released on every way out, so that a failed assertion leaves no arena
// behind on a heap the next test frees. Include only from tests that link
// game_ui.

#include "game/ui/draw_list_2d.h"
#include "game/ui/text_arena.h"

class ScopedTextArena {
 public:
  ScopedTextArena() : ok_(Create2DDrawList() && CreateTextArena()) {}
  ~ScopedTextArena() {
    ReleaseTextArena();
    DestroyDrawList();
  }
  ScopedTextArena(const ScopedTextArena&) = delete;
  ScopedTextArena& operator=(const ScopedTextArena&) = delete;

  bool ok() const { return ok_; }

 private:
  bool ok_;
};
