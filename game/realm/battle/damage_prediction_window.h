#pragma once
// CDominyDamagePredictionWindow: the two predicted values of a battle's
// damage (a land's value and its troops, as the invasion event or the
// war council fill them) with their 0..4 bands, under a title that the
// mode chooses.
//
// Threads: the thread that steps the owning screen.

#include <cstdint>

#include "game/ui/dominy_window.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"

inline constexpr int32_t kDamagePredictionBlinkTicks = 60;
inline constexpr int32_t kDamagePredictionTitleRow = 953;
inline constexpr int32_t kDamagePredictionAltTitleRow = 970;
inline constexpr float kDamagePredictionWidth = 330.0f;
inline constexpr float kDamagePredictionHeight = 96.0f;

struct DamagePredictionPrims {
  CPrimStretch9 frame;
  CPrimFont title;
  CPrimFont values[2];
  CPrimSprt bands[2];
  CPrimSprt marker;
};

class CDominyDamagePredictionWindow : public CDominyWindowBase {
 public:
  CDominyDamagePredictionWindow() { SetUp(); }

  // Slot 14: blink, both values and the mode cleared.
  void SetUp() override;
  // Slot 18: the blink by the frame step, modulo 60.
  void OnUpdate() override;
  // Slot 19: the frame, the title (row 970 in mode 1, else 953) and the two
  // values. Their band icons and the blinking marker have no sheet records
  // in the program's sheets and stay hidden; the bands are kept in
  // `bands` for them.
  void DrawContents() override;

  void SetValueA(int32_t v) { values[0] = v; }
  void SetValueB(int32_t v) { values[1] = v; }
  void SetMode(int32_t m) { mode = m != 0 ? 1 : 0; }

  int32_t blinkTimer = 0;
  int32_t values[2] = {};
  uint8_t mode = 0;
  // The values' bands (GetValueBand5) at the last draw.
  int32_t bands[2] = {};
  DamagePredictionPrims prims;
};
