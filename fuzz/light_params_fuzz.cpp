// The light parameter file read from outside bytes: the container checked,
// each table taking the whole records its sub-file holds.
//
// Input: the parameter file image.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "game/render/light/light_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  static LightManager lights;
  LightManager* manager = &lights;
  manager->LoadParamsFromBytes(data, static_cast<uint32_t>(size));
  // A loaded class table must still drive the animation, the per-frame
  // update and the per-view lists without faults, whatever periods, phase
  // spreads and times its values make.
  const float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  uint32_t added[kLightClassCount];
  for (int32_t c = 0; c < static_cast<int32_t>(kLightClassCount); ++c) {
    const uint32_t i = manager->AddDynamicLight(static_cast<uint32_t>(c), static_cast<uint32_t>(c), c, position);
    if (i >= kFramePointLights) {
      std::fprintf(stderr, "fuzz: the pool refused a light\n");
      std::abort();
    }
    added[c] = i;
    const LightClass& k = manager->lightClasses[c];
    manager->AnimatePointLight(i, k.onTime, k.offTime, k.phaseSpread, k.colourFactor, k.jitterAmplitude,
                               manager->jitterPeriod);
    // Times the file's values make, far into the period or beyond it.
    manager->GetPointLight(i)->elapsed = k.offTime * 65536.0f;
    manager->AnimatePointLight(i, k.onTime, k.offTime, k.onTime * 4096.0f, k.colourFactor, k.jitterAmplitude,
                               manager->jitterPeriod);
  }
  for (int step = 0; step < 3; ++step) manager->Update();
  for (uint32_t v = 0; v < kFrameLightViews; ++v) {
    manager->CollectDirectionalLights(v);
    manager->CollectPointLights(v);
    manager->CollectSpotLights(v);
  }
  // Lights the update finished are already free; removing them is a no-op.
  for (const uint32_t i : added) manager->RemovePointLight(0, i);
  if (manager->PointLiveCount() != 0) {
    std::fprintf(stderr, "fuzz: a light was left in the pool\n");
    std::abort();
  }
  return 0;
}
