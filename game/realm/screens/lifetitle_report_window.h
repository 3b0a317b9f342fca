#pragma once
// CDominyLifetitleReportWindow: the report of one newly earned life title:
// its picture and name and the stat it raises, with a gauge of the value
// before and after. Decide confirms (result code 1).
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/ui/dominy_window.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"

inline constexpr float kLifetitleReportWidth = 578.0f;
inline constexpr float kLifetitleReportHeight = 262.0f;
inline constexpr int32_t kLifetitleReportSound = 10;
inline constexpr int32_t kLifetitleNameChars = 256;

struct LifetitleReportPrims {
  CPrimStretch9 frame;
  CPrimStretch9 statFrame;
  CPrimSprt picture;
  CPrimSprt gaugeBack;
  CPrimSprt gaugeBefore;
  CPrimSprt gaugeAdded;
  CPrimFont heading;
  CPrimFont name;
  CPrimFont label;
  CPrimFont total;
  CPrimFont totalUnit;
  CPrimFont bonus;
  CPrimFont bonusUnit;
};

class CDominyLifetitleReportWindow : public CDominyWindowBase {
 public:
  CDominyLifetitleReportWindow();

  // Slot 16: the report sound, the stat the title raises
  // (GetLifeTitleReportValues) and the request for its picture.
  void OnActivate() override;
  // Slot 19: nothing for a title outside 0..255.
  void DrawContents() override;
  bool OnDecide() override { return true; }

  // The title of the report: the current title of the control's chain.
  int32_t title = -1;
  int32_t before = 0;
  int32_t bonus = 0;
  int32_t cap = 0;
  const char* label = "";
  char formattedName[kLifetitleNameChars] = {};
  LifetitleReportPrims prims;
};
