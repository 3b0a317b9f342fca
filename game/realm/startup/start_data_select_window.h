#pragma once
// CDominyStartDataSelectWindow: the two-row choice of the set-up frame
// between a new game from a scenario (row 0) and continuing the realm
// save (row 1). It has no update and no drawing of its own: the owner
// hears the choice through the window's listener (code 1 decide, 2
// cancel) and reads `choice`.
//
// Threads: the thread that steps the set-up frame (the main thread).

#include <cstdint>

#include "game/ui/dominy_window.h"
#include "game/ui/prim_font.h"

inline constexpr int32_t kStartDataNewGame = 0;
inline constexpr int32_t kStartDataContinue = 1;

class CDominyStartDataSelectWindow : public CDominyWindowBase {
 public:
  CDominyStartDataSelectWindow() : CDominyWindowBase(false) {}

  // Slots 1..3: the window neither steps nor draws.
  void Update() override {}
  void Draw() override {}
  void DrawLate() override {}
  void SetUp() override {}
  void Rebuild() override {}

  bool OnDecide() override { return true; }
  bool OnCancel() override { return true; }
  // The rows wrap only on a fresh press; a held button stops at the end.
  bool OnUp(bool fresh) override;
  bool OnDown(bool fresh) override;

  CPrimFont font;
  int32_t choice = kStartDataNewGame;
};
