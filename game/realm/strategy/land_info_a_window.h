#pragma once
// CDominyLandInfoAWindow: the land page beside a land map (who holds the
// land, its values, features, trend and band, and who targets it). Built
// so far in the form its owners drive: they store the land it shows and
// open and close it with their map; its page is drawn once the land page's
// primitives come with the realm's strategy screens, and until then it
// draws nothing.
//
// Threads: the thread that steps the owning screen.

#include <cstdint>

#include "game/ui/dominy_window.h"

class CDominyLandInfoAWindow : public CDominyWindowBase {
 public:
  // 0..23 selects a land; anything else shows none.
  void SetLand(int32_t shown) { land = shown; }

  int32_t land = -1;
};
