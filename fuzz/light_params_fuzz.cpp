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
  // A loaded class table must still drive the animation without faults.
  const float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  for (int32_t c = 0; c < static_cast<int32_t>(kLightClassCount); ++c) {
    const uint32_t i = manager->AddDynamicLight(static_cast<uint32_t>(c), static_cast<uint32_t>(c), c, position);
    if (i >= kFramePointLights) {
      std::fprintf(stderr, "fuzz: the pool refused a light\n");
      std::abort();
    }
    const LightClass& k = manager->lightClasses[c];
    manager->AnimatePointLight(i, k.onTime, k.offTime, 0.0f, k.colourFactor, k.jitterAmplitude, manager->jitterPeriod);
    manager->RemovePointLight(0, i);
  }
  return 0;
}
