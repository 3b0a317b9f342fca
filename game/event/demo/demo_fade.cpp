#include "game/event/demo/demo_fade.h"

#include <cstdint>

#include "engine/core/memory/program_heap.h"

namespace {

DemoFade* g_fade = nullptr;

constexpr float kScreenWidth = 1280.0f;
constexpr float kScreenHeight = 720.0f;

// Frames of a fade of `seconds`, truncated. The length comes from scene
// data: one too long for the counter runs at its longest, and one that is
// not a number is no fade at all.
int32_t FadeFrames(float seconds) {
  const float frames = seconds * 60.0f;
  if (!(frames > 0.0f)) return 0;
  if (frames >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(frames);
}

}  // namespace

DemoFade::DemoFade() { Reset(); }

void DemoFade::Reset() {
  for (CPrimSprt& sprite : sprites) {
    sprite.x0 = 0.0f;
    sprite.y0 = 0.0f;
    sprite.x1 = kScreenWidth;
    sprite.y1 = kScreenHeight;
    sprite.colour = PrimColor{0, 0, 0, 0};
  }
  direction = kNone;
  state = kNone;
  framesLeft = 0;
  frameCount = 0;
  shown = 0;
  timerState = 0;
  timerTarget = 0;
  timerCount = 0;
  spare = 0;
}

DemoFade* DemoFade::Create() {
  if (g_fade == nullptr) {
    g_fade = NewOnProgramHeap<DemoFade>();
  } else {
    g_fade->Reset();
  }
  return g_fade;
}

DemoFade* DemoFade::Get() { return g_fade; }

void DemoFade::Release() {
  DeleteOnProgramHeap(g_fade);
  g_fade = nullptr;
}

void DemoFade::Begin(int32_t to, float seconds) {
  const int32_t frames = FadeFrames(seconds);
  timerState = 0;
  state = kNone;
  direction = to;
  shown = 1;
  spare = 0;
  for (CPrimSprt& sprite : sprites) sprite.colour = PrimColor{0, 0, 0, 0};
  if (frames <= 0) {
    framesLeft = 0;
    frameCount = 1;
    if (to == kFadeIn) shown = 0;
    return;
  }
  framesLeft = static_cast<uint32_t>(frames);
  frameCount = frames;
}

void DemoFade::Start(float seconds) {
  if (g_fade == nullptr || g_fade->direction == kFadeOut || g_fade->state == kFadeOut) return;
  g_fade->Begin(kFadeOut, seconds);
}

void DemoFade::StartFadeIn(float seconds) {
  if (g_fade == nullptr || g_fade->direction == kFadeIn || g_fade->state == kFadeIn) return;
  g_fade->Begin(kFadeIn, seconds);
}

void DemoFade::Update(int32_t elapsed) {
  DemoFade* fade = g_fade;
  if (fade == nullptr) return;
  if (fade->timerState == 1 || fade->timerState == 2) {
    fade->timerCount += elapsed;
    if (fade->timerCount >= fade->timerTarget) fade->timerState = fade->timerState == 1 ? 3 : 0;
  }
  if (fade->framesLeft == 0) return;
  const uint32_t step = elapsed > 0 ? static_cast<uint32_t>(elapsed) : 0;
  // Two frames a step must not wrap a fade that has one left.
  fade->framesLeft = fade->framesLeft > step ? fade->framesLeft - step : 0;
  if (fade->framesLeft != 0) return;
  fade->state = fade->direction;
  if (fade->direction == kFadeIn) fade->shown = 0;
  fade->direction = kNone;
}

bool DemoFade::IsShown() { return g_fade != nullptr && g_fade->shown != 0; }
