#pragma once
// CTitleCreditFrame: the title screen of the title mode: it waits for its
// pictures (read on background reader 0 by the title mode; a failed read
// ends it with 5), fades in, waits for the start button or any key and
// then fades out towards the main menu (result 1), or fades out back to
// the opening after 900 ticks without input (result 2). Its prompt sprites
// come with the front-end sprite sheets.

#include <cstdint>

#include "game/app/frame.h"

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
  void PrepareDraw() override {}
  bool IsDone() override { return resultCode.load() != 0; }
  void Draw() override;

  int32_t state = 1;  // 1..9
  int32_t blinkCounter = 0;
  int32_t idleCounter = 0;
  uint8_t timedOut = 0;
};
