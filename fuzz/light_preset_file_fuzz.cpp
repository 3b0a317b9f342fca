// The residence's light-preset file read from outside bytes: every record
// the appearance windows take (0, 2, 4), the armour selection's camera
// targets (0..29, read from file 30412 of the same layout) and a few past
// them, each either copied whole from inside the image or refused with its
// destination left as it was; every record read is then taken as the
// preview lights, refused exactly when it holds a value that is no finite
// number (no light manager runs here, so only the reading of the values is
// exercised).
//
// Input: the light-preset file image.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "game/realm/screens/light_preset_file.h"

namespace {

constexpr uint8_t kUntouched = 0xA5;
constexpr int32_t kIndexes[] = {0, 1, 2, 4, 5, 29, 30, 1000, 44739243, -1, INT32_MAX};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  const uint32_t length = static_cast<uint32_t>(size);
  for (const int32_t index : kIndexes) {
    uint8_t out[kLightPresetBytes];
    std::memset(out, kUntouched, sizeof(out));
    if (!ReadLightPresetRecord(data, length, index, out)) {
      for (uint8_t byte : out) {
        if (byte != kUntouched) __builtin_trap();
      }
      continue;
    }
    // A record read must be the image's bytes at its place.
    uint32_t dataOffset = 0;
    std::memcpy(&dataOffset, data + kLightPresetDataOffsetAt, sizeof(dataOffset));
    const uint64_t start = dataOffset + static_cast<uint64_t>(index) * kLightPresetBytes;
    if (index < 0 || start + kLightPresetBytes > length) __builtin_trap();
    if (std::memcmp(out, data + start, kLightPresetBytes) != 0) __builtin_trap();
    float values[kLightPresetBytes / sizeof(float)];
    std::memcpy(values, out, sizeof(values));
    bool finite = true;
    for (const float value : values) finite = finite && std::isfinite(value);
    if (ApplyPreviewLights(out) != finite) __builtin_trap();
  }
  return 0;
}
