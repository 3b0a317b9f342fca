#pragma once
// CCompanyLogo: one full-screen company picture between a fade from black
// and a fade back to black, shown in place of the first opening movie when
// movies are switched off. No button skips it; a soft reset ends it with 4.

#include <cstdint>

#include "game/app/frame.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/sheet_sprites.h"

namespace hxgl {
class CDX9TexContext;
}  // namespace hxgl

// Fade states.
inline constexpr int32_t kLogoBlack = 0;
inline constexpr int32_t kLogoFadingIn = 1;
inline constexpr int32_t kLogoFadingOut = 2;
inline constexpr int32_t kLogoShown = 3;
// Ticks each fade state lasts before its timer passes (strictly greater).
inline constexpr float kLogoFadeTicks = 30.0f;
inline constexpr float kLogoShowTicks = 120.0f;
// Picture id of logo n.
inline constexpr int32_t kLogoPictureBase = 44;
// A logo without its picture ends after as long as a shown one takes.
inline constexpr int32_t kLogoBlankTicks = 31 + 121 + 31 + 1;

class CCompanyLogo : public CFrame {
 public:
  ~CCompanyLogo() override;
  // Message state reset; index stored; phase 0, result 0; the picture read.
  // With a picture, the fade-in starts with the fade quad black at alpha 0
  // over the whole screen; without one the screen stays black.
  void Setup(int32_t index);
  void Update() override;
  void PrepareDraw() override;
  bool IsDone() override;
  void Draw() override;

  // Drops the frame's reference on its picture (destroyed at zero).
  void ReleasePicture();

  // 0 until shown, 1 until the fade-out, 2 until black, 4 finished; -1
  // before Setup.
  int32_t phase = -1;
  int32_t logoIndex = 0;
  hxgl::CDX9TexContext* picture = nullptr;
  CPrimSprt tiles[kPictureTiles];
  CPrimSprt fadeQuad;
  float fadeTimer = 0.0f;
  int32_t fadeState = kLogoBlack;
  int32_t blankTicks = 0;
};

// Runs logo `index` (0 or 1) from the program heap; true when it ended
// normally (result 1).
bool RunCompanyLogo(int32_t index);
