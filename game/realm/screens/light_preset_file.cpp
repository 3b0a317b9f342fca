/*
 * Reads 96-byte records from an archive file and puts one into the scene's lights. The loaders
 * take the whole file into a heap buffer, pass each index through ReadLightPresetRecord for the
 * bounds checks, and write to the caller only once all the records were accepted.
 * ApplyPreviewLights is a separate step on such a record and tests its floats first.
 */
#include "game/realm/screens/light_preset_file.h"

#include <cmath>
#include <cstring>

#include "engine/core/memory/program_heap.h"
#include "game/app/scene_menu_model.h"
#include "game/data/archive/linkdata_archive.h"

bool ReadLightPresetRecord(const uint8_t* image, uint32_t size, int32_t index, uint8_t* out) {
  if (image == nullptr || out == nullptr || index < 0 || size < kLightPresetHeaderBytes) return false;
  uint32_t dataOffset = 0;
  // The size check above has to come first, since it guarantees that bytes 12 to 15 exist.
  std::memcpy(&dataOffset, image + kLightPresetDataOffsetAt, sizeof(dataOffset));
  if (dataOffset < kLightPresetHeaderBytes || dataOffset > size) return false;
  // 64-bit so that a large index cannot wrap past the size check.
  const uint64_t start = dataOffset + static_cast<uint64_t>(index) * kLightPresetBytes;
  // With a data offset of 16, index 2 starts at 16 + 192 = 208 and needs a file of at least 304
  // bytes.
  if (start + kLightPresetBytes > size) return false;
  std::memcpy(out, image + start, kLightPresetBytes);
  return true;
}

bool LoadLightPresetRecords(const int32_t* indexes, int32_t count, uint8_t (*out)[kLightPresetBytes]) {
  return LoadPresetFileRecords(kLightPresetFileId, indexes, count, out);
}

// A larger request than the camera targets' 30 records is a caller's
// mistake and is refused rather than allocated.
bool LoadPresetFileRecords(int32_t fileId, const int32_t* indexes, int32_t count,
                           uint8_t (*out)[kLightPresetBytes]) {
  if (indexes == nullptr || out == nullptr || count <= 0 || count > kPresetFileMostRecords) return false;
  const uint32_t size = GetLinkDataFileSize(fileId);
  if (size < kLightPresetHeaderBytes) return false;
  void* file = LoadLinkDataFile(fileId, nullptr, 0, 0);
  if (file == nullptr) return false;
  // Copied aside first so that one refused record leaves every destination
  // as it was.
  uint8_t records[kPresetFileMostRecords][kLightPresetBytes];
  bool read = true;
  for (int32_t i = 0; i < count && read; ++i) {
    read = ReadLightPresetRecord(static_cast<const uint8_t*>(file), size, indexes[i], records[i]);
  }
  // Freed before the result is looked at, so a refused record does not leak the buffer.
  GetProgramHeap().heap.Free(file);
  if (!read) return false;
  for (int32_t i = 0; i < count; ++i) std::memcpy(out[i], records[i], kLightPresetBytes);
  return true;
}

bool ApplyPreviewLights(const uint8_t* record) {
  if (record == nullptr) return false;
  static_assert(sizeof(ModelLightPreset) == kLightPresetBytes);
  float values[kLightPresetBytes / sizeof(float)];
  std::memcpy(values, record, sizeof values);
  // All 24 floats are tested, so a bad level or gamma refuses the record too.
  for (const float value : values) {
    if (!std::isfinite(value)) return false;
  }
  ModelLightPreset preset;
  std::memcpy(&preset, record, sizeof preset);
  ApplyLightPresetLights(preset);
  return true;
}
