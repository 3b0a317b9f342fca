#pragma once
// CTitleCreditFrame: the title screen of the title mode: it waits for its
// pictures (read on background reader 0 by the title mode; a failed read
// ends it with 5), fades in, waits for the start button or any key and
// then fades out towards the main menu (result 1), or fades out back to
// the opening after 900 ticks without input (result 2). Its prompt sprites
// come with the front-end sprite sheets.

#include <cstdint>

#include "game/app/frame.h"
#include "game/ui/prim_sprt.h"

class CTitleCreditFrame : public CFrame {
 public:
  // Ticks without input after which the title gives way to the opening.
  static constexpr int32_t kIdleTicks = 900;
  static constexpr float kFadeSeconds = 0.25f;
  // The start bit of the pressed-button word.
  static constexpr uint32_t kStartButton = 0x8;
  // The title's own start sound, not the windows' decide sound (3).
  static constexpr int32_t kStartSe = 2;

  void Update() override;
  // Once the pictures are in: the logo, the copyright line, the prompt and
  // its glow from the second front-end sprite sheet; the glow blinks only
  // while the title waits for the start.
  void PrepareDraw() override;
  bool IsDone() override { return resultCode.load() != 0; }
  void Draw() override;

  int32_t state = 1;  // 1..9
  int32_t blinkCounter = 0;
  int32_t idleCounter = 0;
  uint8_t timedOut = 0;
  // The fifth stays hidden.
  static constexpr int32_t kSpriteCount = 5;
  CPrimSprt sprites[kSpriteCount];
  // Set once PrepareDraw has laid the sprites out for the pictures.
  uint8_t spritesReady = 0;
};

// The sprites' places: the logo (entry 0), the copyright line (entry 2)
// and the prompt (entry 1, twice: itself and its glow).
inline constexpr float kTitleLogoX = 454.0f, kTitleLogoY = 46.0f;
inline constexpr float kTitleCopyrightX = 309.0f, kTitleCopyrightY = 640.0f;
inline constexpr float kTitlePromptX = 408.0f, kTitlePromptY = 578.0f;
