/*
 * Flattens camera and light records into headerless byte arrays, field by field, so the layout
 * depends on the append order and not on struct padding.
 */
#include "tools/data_writers/model_preset_files_writer.h"

#include "tools/data_writers/le_bytes.h"

namespace datawriters {

std::vector<uint8_t> BuildModelCameraRecords(const std::vector<ModelCameraRecord>& records) {
  std::vector<uint8_t> out;
  out.reserve(records.size() * kModelPresetRecordBytes);
  for (const ModelCameraRecord& r : records) {
    // The order of this list is the file order. Eight floats take 32 bytes, and the 64 id bytes
    // complete the 96.
    for (const float value : {r.kept, r.modelHeight, r.yawDegrees, r.pitchDegrees, r.defaultDistance, r.maxDistance,
                              r.minDistance, r.liftSpan}) {
      AppendFloatLe(&out, value);
    }
    out.insert(out.end(), r.ids.begin(), r.ids.end());
  }
  return out;
}

std::vector<uint8_t> BuildModelLightPresets(const std::vector<ModelLightRecord>& records) {
  std::vector<uint8_t> out;
  out.reserve(records.size() * kModelPresetRecordBytes);
  for (const ModelLightRecord& r : records) {
    // 4 ambient, 12 colour and 6 angle floats plus level and gamma make 24 floats, again 96 bytes.
    for (const float value : r.ambient) AppendFloatLe(&out, value);
    for (const auto& colour : r.colours) {
      for (const float value : colour) AppendFloatLe(&out, value);
    }
    for (const auto& angle : r.angles) {
      for (const float value : angle) AppendFloatLe(&out, value);
    }
    AppendFloatLe(&out, r.level);
    AppendFloatLe(&out, r.gamma);
  }
  return out;
}

}  // namespace datawriters
