#pragma once
// Writer of the menu model scene's preset files (test fixtures, fuzz
// seeds). Each file is its 96-byte records back to back with no header,
// every number a little-endian float:
//   - the camera-record file: the officer, entry C and weapon type camera
//     records (100 + 280 + 125);
//   - the view-preset file: five kinds x 15 camera modes;
//   - a light-preset file: five lighting presets.
// A camera record is eight floats then 64 id bytes; a light preset is the
// ambient colour, three light colours (r, g, b, a), three (yaw, pitch)
// pairs in degrees, the level and the gamma. The writer takes any number
// of records, so a short file is made by passing fewer.
//
//   std::vector<uint8_t> views = datawriters::BuildModelCameraRecords(
//       std::vector<datawriters::ModelCameraRecord>(datawriters::kModelViewPresetRecords));

#include <array>
#include <cstdint>
#include <vector>

namespace datawriters {

inline constexpr uint32_t kModelPresetRecordBytes = 96;
inline constexpr uint32_t kModelCameraFileRecords = 505;
inline constexpr uint32_t kModelViewPresetRecords = 75;
inline constexpr uint32_t kModelLightPresetRecords = 5;

struct ModelCameraRecord {
  float kept = 0.0f;
  float modelHeight = 0.0f;
  float yawDegrees = 0.0f;
  float pitchDegrees = 0.0f;
  float defaultDistance = 1000.0f;
  float maxDistance = 1500.0f;
  float minDistance = 400.0f;
  float liftSpan = 30.0f;
  std::array<uint8_t, 64> ids{};
};

struct ModelLightRecord {
  std::array<float, 4> ambient{};
  std::array<std::array<float, 4>, 3> colours{};
  std::array<std::array<float, 2>, 3> angles{};
  float level = 0.0f;
  float gamma = 0.0f;
};

// The camera-record and view-preset files share the record layout.
std::vector<uint8_t> BuildModelCameraRecords(const std::vector<ModelCameraRecord>& records);
std::vector<uint8_t> BuildModelLightPresets(const std::vector<ModelLightRecord>& records);

}  // namespace datawriters
