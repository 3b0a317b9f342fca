/*
 * Counts a fade to or from black in frames and reports how dark the picture is. Begin sets the
 * direction and length, Update counts down and turns the finished direction into the resting
 * state, and Darkness reads both. One shared instance hangs on gDemoFade.
 */
#include "game/event/demo/demo_fade.h"

#include <cstdint>

#include "engine/core/math/scalar_math.h"
#include "engine/core/memory/program_heap.h"

DemoFade* gDemoFade = nullptr;

namespace {

constexpr float kScreenWidth = 1280.0f;
constexpr float kScreenHeight = 720.0f;
constexpr float kFramesPerSecond = 60.0f;

}  // namespace

DemoFade::DemoFade() { Reset(); }

void DemoFade::Reset() {
  for (CPrimSprt& sprite : sprites) {
    sprite = CPrimSprt();
    sprite.x0 = 0.0f;
    sprite.y0 = 0.0f;
    sprite.x1 = kScreenWidth;
    sprite.y1 = kScreenHeight;
    sprite.colour = PrimColor{0, 0, 0, 0};
  }
  direction = kDemoFadeNone;
  state = kDemoFadeNone;
  framesLeft = 0;
  frameCount = 0;
  shown = 0;
  timerState = 0;
  timerTarget = 0;
  timerCount = 0;
  spareWord = 0;
}

void DemoFade::Begin(int32_t to, int32_t frames) {
  // `state` takes over the refusal once a fade has landed and cleared `direction`. The opposite
  // fade is accepted midway and starts from its own full count.
  if (to == direction || to == state) return;
  const int32_t n = frames > 0 ? frames : 0;
  timerState = 0;
  state = kDemoFadeNone;
  direction = to;
  shown = 1;
  framesLeft = static_cast<uint32_t>(n);
  frameCount = n;
  spareWord = 0;
  for (CPrimSprt& sprite : sprites) sprite.colour = PrimColor{0, 0, 0, 0};
  // `direction` stays set after a cut, because Update returns early at 0 frames. With 0 of 1
  // frames left, Darkness gives 1 for out and 0 for in.
  if (n == 0) {
    framesLeft = 0;
    frameCount = 1;
    if (to == kDemoFadeIn) shown = 0;
  }
}

void DemoFade::BeginSeconds(int32_t to, float seconds) {
  const float frames = seconds * kFramesPerSecond;
  // The length comes from scene data: a negative one or not a number counts
  // as none, one past the frame counter runs at the longest it can hold
  // (a conversion would wrap it into a cut to black).
  Begin(to, hxgl::TruncateToCount(frames));
}

void DemoFade::Start(float seconds) { BeginSeconds(kDemoFadeOut, seconds); }

void DemoFade::StartFadeIn(float seconds) { BeginSeconds(kDemoFadeIn, seconds); }

void DemoFade::Update(uint32_t elapsed) {
  // Steps ahead of the early return below, so it runs without a fade too; state 1 ends in 3, state
  // 2 in 0.
  if (timerState == 1 || timerState == 2) {
    timerCount += elapsed;
    if (timerCount >= timerTarget) timerState = timerState == 1 ? 3 : 0;
  }
  if (framesLeft == 0) return;
  // Guards the unsigned count against wrapping when 1 frame is left and 2 pass.
  framesLeft = framesLeft > elapsed ? framesLeft - elapsed : 0;
  if (framesLeft != 0) return;
  state = direction;
  if (direction == kDemoFadeIn) shown = 0;
  direction = kDemoFadeNone;
}

float DemoFade::Darkness() const {
  // With 10 of 30 frames left, a fade out gives about 0.67 and a fade in about 0.33.
  const float left = frameCount > 0 ? static_cast<float>(framesLeft) / static_cast<float>(frameCount) : 0.0f;
  if (direction == kDemoFadeOut) return 1.0f - left;
  if (direction == kDemoFadeIn) return left;
  return state == kDemoFadeOut ? 1.0f : 0.0f;
}

DemoFade* CreateDemoFade() {
  if (gDemoFade == nullptr) gDemoFade = NewOnProgramHeap<DemoFade>();
  return gDemoFade;
}

void DestroyDemoFade() {
  DeleteOnProgramHeap(gDemoFade);
  gDemoFade = nullptr;
}

bool IsDemoFadeActive() { return gDemoFade != nullptr && gDemoFade->shown != 0; }
