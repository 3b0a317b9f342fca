#pragma once
// CDominyTitleExplainWindow: the panel under the life-title list that
// explains one title: its plate (always drawn as held, whether the player
// holds it or not) and its condition text with the title record's two
// numbers filled in.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/realm/screens/honor_list_window.h"
#include "game/ui/dominy_window.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_stretch9.h"

inline constexpr float kTitleExplainWidth = 500.0f;
inline constexpr float kTitleExplainHeight = 150.0f;
// The longest condition text the panel shows, in bytes.
inline constexpr int32_t kTitleConditionChars = 256;

class CDominyTitleExplainWindow : public CDominyWindowBase {
 public:
  CDominyTitleExplainWindow();

  // Slot 14: no title until one is chosen.
  void SetUp() override;
  // Slot 18: takes the title's condition text (the empty text for a title
  // without one); the plate draws the name itself.
  void OnUpdate() override;
  // Slot 19.
  void DrawContents() override;

  // Shows `id`; an id outside the list's titles (0..129) shows title 0.
  void SetTitle(int32_t id);

  // -1 until set.
  int32_t title = -1;
  const char* condition = "";
  // The condition text with its numbers, as last drawn.
  char formatted[kTitleConditionChars + 1] = {};
  CPrimStretch9 frame;
  CPrimFont text;
  TitlePlatePrims plate;
};
