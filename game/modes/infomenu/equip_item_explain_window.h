#pragma once
// The equipment item explanation panel: a 320 x 150 frame with the item's
// icon, subtitle and name in its upper inner panel and its description in
// the lower one. The item equipment page shows two (the item in the place
// under the cursor, and the item under the list cursor, the latter with a
// blinking frame); the shop's item trade shows one beside its list.
//
// Also here: the item's icon entry, and the icon placement the item lines,
// places and panels share.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/realm/battle/item_icons.h"
#include "game/ui/dominy_window.h"
#include "game/ui/emit_2d.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"

inline constexpr int32_t kEquipItemIds = 128;
inline constexpr float kEquipItemExplainWidth = 320.0f;
inline constexpr float kEquipItemExplainHeight = 150.0f;

// GetEquipItemIcon and PlaceEquipItemIcon: game/realm/battle/item_icons.h.

struct EquipItemExplainPrims {
  CPrimStretch9 frame;
  CPrimStretch9 upperPanel;  // 288 x 54
  CPrimStretch9 lowerPanel;  // 288 x 64
  CPrimSprt icon;
  CPrimFont subtitle;
  CPrimFont name;
  CPrimFont description;
};

// Lays out and queues the panel at `position` for item `item`: the frame
// and the two inner panels always; for an item 0..127 its icon at scale 1,
// its subtitle (glyph 14, fitted to 140) above its name (glyph 24, fitted
// to 96) and its description (glyph 22, lines 4 apart, 264 wide) below;
// for any other id the texts and the icon stay hidden.
void DrawEquipItemExplain(EquipItemExplainPrims* prims, Point2D position, int32_t item);

class CEquipItemExplainWindow : public CDominyWindowBase {
 public:
  CEquipItemExplainWindow();
  // Slots 14, 16, 17 and 18 have nothing to do: the panel reads its item
  // when it draws, so a change shows in the frame it is made.
  void SetUp() override {}
  void OnActivate() override {}
  void OnDeactivate() override {}
  void OnUpdate() override {}
  // Slot 19.
  void DrawContents() override;

  // The item shown, -1 none.
  int32_t item = -1;
  EquipItemExplainPrims prims;
};

// The panel under the item list: the same, with a frame around it that
// pulses over 60 ticks while it shows an item.
class CEquipItemExplainBottomWindow : public CEquipItemExplainWindow {
 public:
  // Slot 18: the blink counter by the frame step.
  void OnUpdate() override;
  // Slot 19: the panel, then the pulsing frame.
  void DrawContents() override;

  int32_t blink = 0;
  CPrimStretch9 blinkFrames[2];
};
