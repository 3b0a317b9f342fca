#pragma once
// DemoFade: the event scenes' own fade to black and back, separate from
// the shell's shared fade. Camera fade cues, scene cuts and the ends of
// realm-event demos start it; the demo update steps it once a frame; the
// demo draw shows its two full-screen sprites while `shown` is set.
//
// States: no fade (direction 2, state 2) -> fading out (direction 1) ->
// black (state 1, still shown) -> fading in (direction 0) -> clear
// (state 0, not shown).

#include <cstdint>

#include "game/event/demo/demo_camera_track.h"
#include "game/ui/prim_sprt.h"

inline constexpr int32_t kDemoFadeIn = 0;
inline constexpr int32_t kDemoFadeOut = 1;
inline constexpr int32_t kDemoFadeNone = 2;

class DemoFade final : public IDemoFadeCues {
 public:
  DemoFade();
  // Back to no fade: black sprites of alpha 0 over the whole screen.
  void Reset();

  // A fade to black over `seconds` (x 60 frames, truncated); refused while
  // one runs or the picture is black. Of 0 frames: black at once.
  void Start(float seconds) override;
  // A fade back over `seconds`; refused while one runs or the picture is
  // clear. Of 0 frames: clear at once.
  void StartFadeIn(float seconds) override;
  // `elapsed` frames (1 or 2) pass: the second timer steps, then the fade.
  void Update(uint32_t elapsed);
  // How dark the picture is, 0 clear .. 1 black, from the frames left.
  float Darkness() const;

  CPrimSprt sprites[2];
  int32_t direction = kDemoFadeNone;
  int32_t state = kDemoFadeNone;
  uint32_t framesLeft = 0;
  int32_t frameCount = 0;
  uint8_t shown = 0;
  int32_t timerState = 0;
  uint32_t timerTarget = 0;
  uint32_t timerCount = 0;
  int32_t spareWord = 0;

  // The common start of both: refused while a fade of `to` runs or the
  // picture already is where it leads; otherwise a fade of `frames` frames
  // from alpha 0. Of 0 frames (or fewer): there at once, one frame counted.
  void Begin(int32_t to, int32_t frames);
  // Begin over `seconds` x 60 frames, truncated toward zero.
  void BeginSeconds(int32_t to, float seconds);
};

// The fade of the demo system; null while there is none (every operation
// through the functions below then does nothing).
extern DemoFade* gDemoFade;
// Made on the program heap on first demand; null when the heap has no room.
DemoFade* CreateDemoFade();
void DestroyDemoFade();
// The fade's shown byte; false without the fade.
bool IsDemoFadeActive();
