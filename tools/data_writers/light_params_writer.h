#pragma once
// BuildLightParams: the bytes of the light parameter file, a kind-0
// container (count, then an offset and size per sub-file) whose sub-file 0
// is empty and whose sub-files 1..4 are the tables of little-endian floats:
// the colour presets (red, green, blue), the attenuation presets (range,
// falloff scale, exponent), the light classes (six values: on time, off
// time, phase spread, colour factor, jitter amplitude, then the one-shot
// word as a float's bits) behind a zero record 0, and the extra records
// (three values).

#include <array>
#include <cstdint>
#include <vector>

namespace datawriters {

struct LightParamsImage {
  std::vector<std::array<float, 3>> colours;
  std::vector<std::array<float, 3>> attenuations;
  // Class k is written as record k + 1; oneShot is the sixth value's word.
  struct Class {
    float onTime, offTime, phaseSpread, colourFactor, jitterAmplitude;
    int32_t oneShot;
  };
  std::vector<Class> classes;
  std::vector<std::array<float, 3>> extra;
};

std::vector<uint8_t> BuildLightParams(const LightParamsImage& image);

}  // namespace datawriters
