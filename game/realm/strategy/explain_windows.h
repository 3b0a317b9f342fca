#pragma once
// The explanation panels of the realm command screens: the stratagem
// explanation (CDominyExplainWindow), which the war council and the
// diplomacy screens show beside their choices, and the plant explanation
// (CPlantExplainWindow). Both take no input; their owners set what they
// explain and place them.
//
// Threads: the thread that steps the residence.

#include <cstdint>

#include "game/ui/dominy_window.h"
#include "game/ui/framed_text_prim.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_stretch9.h"

inline constexpr int32_t kExplainKinds = 12;
inline constexpr int32_t kExplainFirstStratagem = 112;
inline constexpr int32_t kExplainTextBytes = 512;

// The stratagem id 112..123 of explanation kind 0..11; -1 for any other.
int32_t GetExplainCode(int32_t kind);

// The explanation of stratagem kind `kind` (0..11; anything else shows
// nothing): the stratagem's explanation row in a framed panel, its numbers
// taken from the realm parameter rows the kind names.
class CDominyExplainWindow : public CDominyWindowBase {
 public:
  ~CDominyExplainWindow() override;

  // An outer frame of 488 x 186 with an inner one of 456 x 154 inset by
  // 16, and the text over them; queued unless the 2D draw list is full.
  void DrawContents() override;

  // The kind's explanation as it is shown (the empty text outside 0..11).
  // Kinds 0..3 put realm parameter rows 46..49 into their text, kind 3 its
  // row three times; the others take no number.
  void FormatExplanation(char* out, uint32_t size) const;

  int32_t kind = -1;
  CPrimStretch9 frames[2];
  CPrimFont fonts[5];
  char text[kExplainTextBytes] = {};
};

// The explanation of plant `plant`: main text row 16167 + plant (empty past
// the table) wrapped at 484 in a 516 x 110 frame.
class CPlantExplainWindow : public CDominyWindowBase {
 public:
  ~CPlantExplainWindow() override;

  void DrawContents() override;

  FramedTextPrim prims;
  int32_t plant = 0;
};
