#pragma once
// The screen after every free battle: the result pages over a tiled
// background, then a save of the system data (play time and the privilege
// points with it) before the free mode returns to its menu. It ends with 1
// once the save has finished.
//
// States: 0 start, 1 pages, 2 save, 3 wait for the save, 4 done.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/app/frame.h"
#include "game/modes/free/free_battle_result.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/tiled_background.h"

namespace hxgl {
class CDX9TexContext;
}  // namespace hxgl

inline constexpr int32_t kFreeResultBackgroundFile = 26392;
inline constexpr int32_t kFreeResultEnded = 1;

class CFreeBattleResultFrame : public CFrame {
 public:
  CFreeBattleResultFrame() = default;
  ~CFreeBattleResultFrame() override;

  void Update() override;
  // Slot 2: the background tiles on layer 7.
  void PrepareDraw() override;
  bool IsDone() override { return resultCode.load() != kFrameRunning; }
  // Slot 4: layer 7 flushed.
  void Draw() override;
  // Slot 22: the control set up and attached, the background loaded and
  // laid out, state 0.
  void OnEnter() override;
  // Slot 23: the control torn down and detached, the background released.
  void OnLeave() override;

  int32_t resultState = -1;
  int32_t pageDriverState = 0;
  CFreeBattleResultCtrl* pageCtrl = nullptr;
  CFreeBattleResultCtrl ctrl;
  hxgl::CDX9TexContext* background = nullptr;
  CPrimSprt backgroundSprites[kTiledBackgroundTiles];
};
