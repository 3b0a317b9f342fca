#pragma once
// CDataJointlyWin: the data-link window, which would report a link with
// another edition's data. Here no link is made: once opened it ends by
// itself with "not linked" and calls its owner back. Its two summary
// panels sit one above the other; the first carries the no-data mark.
//
// States: 0 set up, 1 opening, 2 waiting for decide or cancel, 4 and 5
// ending linked, 6 and 7 ending not linked.
//
// Drawn: nothing while ending unlinked (6, 7) or opening (1: the waiting
// icon's place, the icon itself still hidden); else the 528 x 392 frame at
// (376, 164) and both panels over it.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/modes/data_jointly_info_base.h"
#include "game/ui/prim_quad.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/window.h"

inline constexpr int32_t kDataLinkSetUp = 0;
inline constexpr int32_t kDataLinkOpening = 1;
inline constexpr int32_t kDataLinkWaiting = 2;
inline constexpr int32_t kDataLinkEndingLinked = 4;
inline constexpr int32_t kDataLinkEndLinked = 5;
inline constexpr int32_t kDataLinkEndingUnlinked = 6;
inline constexpr int32_t kDataLinkEndUnlinked = 7;
inline constexpr int32_t kDataLinkBlinkPeriod = 60;
inline constexpr int32_t kDataLinkGuide = 212;

inline constexpr float kDataLinkFrameX = 376.0f;
inline constexpr float kDataLinkFrameY = 164.0f;
inline constexpr float kDataLinkFrameWidth = 528.0f;
inline constexpr float kDataLinkFrameHeight = 392.0f;

class CDataJointlyWin : public CUIWindow {
 public:
  // Slot 1: the blink counter turns; an opening window counts its time and
  // starts ending at once.
  void Update() override { Step(GetTicks()); }
  void Step(int32_t ticks);
  // Slot 7: 1 when the window ended (owner called back).
  int32_t HandleInput() override;
  // The input step on this frame's trigger word.
  int32_t StepInput(uint32_t trigger, uint32_t decide, uint32_t cancel);
  // Slot 9: opening clears the result and starts, with guide 212 when
  // `guide` is set; closing changes nothing.
  void Open(int32_t open, int32_t guide, int32_t unused) override;
  // Slot 2: see the states above. The frame and each panel are one draw
  // entry each; what a full 2D draw list cannot take is dropped.
  void Draw() override;

  // The waiting icon and its fade-in frame; the icon stays hidden until
  // the waiting-icon drawer sets it up.
  CPrimSprt icon;
  CPrimQuad fade;
  CPrimStretch9 frame;
  int32_t linkState = kDataLinkSetUp;
  int32_t resultValue = 0;
  int32_t blink = 0;
  int32_t elapsed = 0;
  CDataJointlyInfoBase panels[2];
  // 1 linked, 0 not linked; left for the owner to read.
  uint8_t result = 0;

 private:
  static int32_t GetTicks();
  int32_t End(uint8_t linked);
};

// Back to its first state: counters and result 0, the no-data panel on
// top and the other below.
void SetUpDataLinkWindow(CDataJointlyWin* window);
