#pragma once
// CUiStratagemInfoWin: the information panel of one stratagem beside a
// stratagem list (the realm's stratagem shop): the stratagem detail panel
// (stratagem_detail.h) at the window's origin, for the stratagem it is
// given, with its picture in its own picture slot.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/realm/battle/stratagem_detail.h"
#include "game/ui/dominy_window.h"

class CUiStratagemInfoWin : public CDominyWindowBase {
 public:
  CUiStratagemInfoWin();
  // Slots 14, 16, 17 and 18 have nothing to do: the panel reads its
  // stratagem when it draws.
  void SetUp() override {}
  void OnActivate() override {}
  void OnDeactivate() override {}
  void OnUpdate() override {}
  // Slot 19.
  void DrawContents() override;

  // The stratagem shown, -1 none.
  int32_t stratagem = -1;
  uint8_t flag = 0;
  int32_t pictureSlot = kStratagemDetailPictureSlot;
  StratagemDetailPrims prims;
};
