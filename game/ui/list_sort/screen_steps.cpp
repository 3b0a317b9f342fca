#include "game/ui/list_sort/screen_steps.h"

bool StepDownWrap5(int32_t& value) {
  value = value > 0 ? value - 1 : 4;
  return true;
}

bool StepUpWrap5(int32_t& value) {
  value = value < 4 ? value + 1 : 0;
  return true;
}

bool StepDownWrap9(int32_t& value, bool wrap) {
  if (value > 0) {
    --value;
    return true;
  }
  if (!wrap) return false;
  value = 8;
  return true;
}

namespace {

void TakeKeyframe(const LayoutKeyframe& k, LayoutFrame* out) {
  for (int v = 0; v < 5; ++v) out->values[v] = k.values[v];
  out->sixth = k.sixth;
  out->word = k.word;
}

void LerpKeyframes(const LayoutKeyframe* k, int32_t count, LayoutFrame* out, float x) {
  if (k == nullptr || out == nullptr) return;
  if (x < k[0].key) {
    TakeKeyframe(k[0], out);
    return;
  }
  for (int32_t i = 0; i + 1 < count; ++i) {
    if (!(x < k[i + 1].key)) continue;
    const float d1 = x - k[i].key;
    const float d2 = k[i + 1].key - x;
    const float span = k[i + 1].key - k[i].key;
    for (int v = 0; v < 5; ++v) out->values[v] = (k[i].values[v] * d2 + k[i + 1].values[v] * d1) / span;
    out->sixth = k[i].sixth;
    out->word = k[i].word;
    return;
  }
  TakeKeyframe(k[count - 1], out);
}

}  // namespace

void LerpKeyframes3(const LayoutKeyframe* keyframes, LayoutFrame* out, float x) { LerpKeyframes(keyframes, 3, out, x); }

void LerpKeyframes6(const LayoutKeyframe* keyframes, LayoutFrame* out, float x) { LerpKeyframes(keyframes, 6, out, x); }
