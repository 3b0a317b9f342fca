#pragma once
// CDominyModifyWayoflifeWindow: the change from the old way of life to
// the new one, with both pictures, a pulsing arrow between them and the
// new one's description. Decide confirms (result code 1).
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/ui/dominy_window.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"

inline constexpr float kModifyWayoflifeWidth = 538.0f;
inline constexpr float kModifyWayoflifeHeight = 422.0f;
inline constexpr int32_t kModifyWayoflifeSound = 9;
inline constexpr int32_t kModifyWayoflifeBlinkTicks = 60;

struct ModifyWayoflifePrims {
  CPrimStretch9 frame;
  CPrimFont heading;
  CPrimFont description;
  CPrimSprt oldPicture;
  CPrimSprt newPicture;
  CPrimSprt arrow;
};

class CDominyModifyWayoflifeWindow : public CDominyWindowBase {
 public:
  CDominyModifyWayoflifeWindow();

  void OnActivate() override;   // slot 16: the change sound
  void OnUpdate() override;     // slot 18: the blink counter
  void DrawContents() override;  // slot 19: only for two ways of life 0..99
  bool OnDecide() override { return true; }

  // Stores both and asks for their pictures: the old one in the first
  // way-of-life slot, the new one in the second, each only when 0..99.
  void SetWays(int32_t oldWay, int32_t newWay);

  int32_t oldWay = -1;
  int32_t newWay = -1;
  int32_t blink = 0;  // 0..59
  ModifyWayoflifePrims prims;
};
