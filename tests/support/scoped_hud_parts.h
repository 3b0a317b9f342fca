#pragma once
// The HUD table and its elements made for one test and freed at its end,
// also when an assertion leaves the test early; a test checks ok() first.
// Include only from tests that link game_battle_hud.

#include "game/battle/hud/hud_object_table.h"

class ScopedHudParts {
 public:
  ScopedHudParts() : ok_(AllocHudParts()) {}
  // An allocation that made only some elements still frees those.
  ~ScopedHudParts() { ReleaseHudParts(); }
  ScopedHudParts(const ScopedHudParts&) = delete;
  ScopedHudParts& operator=(const ScopedHudParts&) = delete;

  bool ok() const { return ok_; }

 private:
  bool ok_;
};
