#pragma once
// DemoFade: the demo's own full-screen fade to black and back, apart from
// the shell's shared fade. Camera fade cues, scene cuts and the ends of
// realm-event demos start it; the demo update steps it once a frame after
// the scene and the demo draw shows its two sprites.
//
// One object on the program heap, made on first demand. Without it every
// operation does nothing and the query answers false.
//
// Life of a fade: none (direction 2, state 2) -> fading out (direction 1)
// -> black (state 1, direction 2, still shown) -> fading in (direction 0)
// -> clear (state 0, direction 2, not shown).
//
// Threads: the thread that steps the current frame.

#include <cstdint>

#include "game/ui/prim_sprt.h"

class DemoFade {
 public:
  enum : int32_t { kFadeIn = 0, kFadeOut = 1, kNone = 2 };

  DemoFade();

  // The held object, made and reset when there is none; null when the
  // program heap has no room.
  static DemoFade* Create();
  static DemoFade* Get();
  // Destroys the held object, if any.
  static void Release();

  // Fade out over `seconds` (frames: seconds x 60, truncated). Refused
  // while a fade out runs or the picture is black. 0 seconds turns the
  // picture black at once and leaves it so.
  static void Start(float seconds);
  // Fade in the same way; refused while a fade in runs or the picture is
  // clear. 0 seconds clears the picture at once.
  static void StartFadeIn(float seconds);
  // Steps the second timer, then the fade by `elapsed` frames (1 or 2).
  static void Update(int32_t elapsed);
  // The sprites are to be drawn.
  static bool IsShown();

  // Back to the values of a new object.
  void Reset();

  CPrimSprt sprites[2];
  int32_t direction = kNone;
  // The direction of the last finished fade; 2 before any or while one runs.
  int32_t state = kNone;
  uint32_t framesLeft = 0;
  int32_t frameCount = 0;  // at least 1 once a fade started
  uint8_t shown = 0;
  // A second timer: state 1 or 2 counts up to the target, then becomes 3
  // (from 1) or 0 (from 2).
  int32_t timerState = 0;
  int32_t timerTarget = 0;
  int32_t timerCount = 0;
  int32_t spare = 0;  // cleared by every start

 private:
  void Begin(int32_t direction, float seconds);
};
