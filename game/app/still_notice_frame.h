#pragma once
// The still notice screen: one full-screen picture, loaded in the
// background while the screen waits, shown for a fixed time between a
// fade from black and a fade to black; then the screen ends. The picture
// sits in a part window, CStillNoticeWin, whose own timer calls the screen
// back when the time is up.
//
// Steps of the screen (its `state`): 4 constructed, 0 loading, 1 showing,
// 2 timed out (waiting for the fade to black), 3 closing. It ends with
// result 1 once its window is closed, or with result 2 at once when the
// picture cannot be had.
//
// The picture's archive file id and its texture context are program-wide:
// the load runs on background reader 0's thread and leaves the context
// there; ReleaseStillNotice gives it back. Everything else runs on the
// thread that steps the screen.

#include <cstdint>

#include "game/app/frame.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/window.h"

namespace hxgl {
class CDX9TexContext;
}  // namespace hxgl

// Ticks of 1/60 s the picture shows before the window is told to close.
inline constexpr int32_t kStillNoticeShowTicks = 301;
// The background read's reader and priority.
inline constexpr int32_t kStillNoticeReader = 0;
inline constexpr uint32_t kStillNoticeReadPriority = 0x20;
// The picture's rectangle in layout units: a 2048 x 1024 texture at one
// texel per unit from the top-left corner; the screen shows its top-left
// 1280 x 720.
inline constexpr float kStillPictureWidth = 2048.0f;
inline constexpr float kStillPictureHeight = 1024.0f;
// No picture.
inline constexpr int32_t kNoStillPicture = -1;

enum STILL_NOTICE_STATE_ID : int32_t {
  kStillLoading = 0,
  kStillShowing = 1,
  kStillTimedOut = 2,
  kStillClosing = 3,
  kStillConstructed = 4,
};

// Result codes of the screen.
inline constexpr int32_t kStillNoticeShown = 1;
inline constexpr int32_t kStillNoticeFailed = 2;

class CStillNoticeWin : public CPartWindow {
 public:
  // The picture's context (not owned); the sprite takes its first texture
  // when drawn.
  virtual void SetPicture(hxgl::CDX9TexContext* context);
  // Timer 0, the time-up call not made yet.
  virtual void ResetTimer();
  virtual void Release() {}
  // Timer += the frame's ticks; once it reaches 301 the callback (the
  // window's callback pair) is called, once.
  virtual void OnUpdate();
  // The picture sprite over its 2048 x 1024 rectangle, queued.
  virtual void OnDraw();
  virtual void OnIdleHook() {}

  // The part-window step ends with the timer.
  void AfterUpdate() override { OnUpdate(); }
  // The part-window draw puts the picture inside the open/close and dim
  // transform (none for a resting, undimmed window).
  void QueueContents() override { OnDraw(); }

  // Back to the inactive window: Release, then state 6, no motion,
  // counters 0, undimmed, the timer reset.
  void ResetForReuse();

  hxgl::CDX9TexContext* textures = nullptr;
  CPrimSprt picture;
  int32_t timer = 0;
  uint8_t callbackDone = 0;
};

class CStillNoticeFrame : public CFrame {
 public:
  // The loading, showing and closing steps (above).
  void Update() override;
  void PrepareDraw() override {}
  bool IsDone() override { return resultCode.load() != kFrameRunning; }
  void Draw() override {}

  CStillNoticeWin window;
  int32_t state = kStillConstructed;
  // Cleared when the window opens.
  uint8_t openFlags[2] = {};
};

// The screen's start: its message state reset, the music stopped with a
// 500 ms fade when it plays, the picture of archive file `stillId` asked of
// the background reader (a context left by an earlier notice is given back
// first), state 0.
void StartStillNotice(CStillNoticeFrame* screen, int32_t stillId);
// The reader's job: the program-wide context made from the still id's
// file; none when the file cannot be read or is no texture.
void LoadStillPicture();
// Whether the picture can be shown. While the read is queued or running,
// no. A finished read frees its slot; without a context the screen ends
// with result 2. A read the reader no longer holds (never queued, or
// dropped by a stop) counts as finished. A finished read of another id (an
// earlier notice's, still running when this one asked) is dropped and
// this notice's asked again.
bool PollStillPicture(CStillNoticeFrame* screen);
// The window's time-up call (`screen` is the CStillNoticeFrame): the
// window closes over 8 ticks unless it is closing, the screen fades to
// black over a second, state 2.
void StillTimeoutCallback(void* screen);
// After the run: the window detached, the picture's context given back
// (and any read still queued cancelled), the message state reset without
// the program-wide windows.
void ReleaseStillNotice(CStillNoticeFrame* screen);
// The program-wide picture: the id the next load reads, and the context
// (null when none).
int32_t GetStillNoticeId();
hxgl::CDX9TexContext* GetStillNoticeTexture();

// The realm mode's notice step: the screen made on the program heap, run
// to its end and destroyed with the usual tail (two black pictures, the
// device's bindings dropped). The screen's result, or -1 when it could not
// be made.
int32_t RunStillNoticeScreen(int32_t stillId);
