/*
 * Serializes effect data into two families of files. The first functions pass their inputs as
 * sub-files to a LinkDataContainerWriter, where the order of the Add calls fixes each sub-file's
 * index. The later ones lay out plain files by hand: they reserve a zeroed header or offset table,
 * append the data behind it, and fill in each offset from the buffer size just before the data it
 * refers to is appended.
 */
#include "tools/data_writers/effect_archive_writer.h"

#include <stdexcept>

#include "tools/data_writers/le_bytes.h"
#include "tools/data_writers/linkdata_container_writer.h"

namespace datawriters {

namespace {

constexpr int32_t kStagePackFirstId = 1420;
constexpr int32_t kStagePackIdCount = 500;

}  // namespace

std::vector<uint8_t> BuildEffectTableFile(const std::vector<uint8_t>& attributes,
                                          const std::vector<uint8_t>& rangeEnds) {
  LinkDataContainerWriter writer(0);
  writer.Add(attributes).Add(rangeEnds).Add({0, 0, 0, 0});
  return writer.Build();
}

std::vector<uint8_t> BuildStageEffectTableFile(const std::vector<uint8_t>& effectRecords,
                                               const std::vector<uint8_t>& lightRecords) {
  LinkDataContainerWriter writer(1);
  writer.SetAlignment(4).Add(effectRecords).Add(lightRecords);
  return writer.Build();
}

// Key i takes bytes 2i and 2i + 1 of sub-file 0, low byte first, and belongs to sub-file i + 1.
// Both loops must therefore walk `files` in the same order. Duplicate keys are written as given.
std::vector<uint8_t> BuildKeyedEffectFile(const std::vector<KeyedEffectFile>& files) {
  std::vector<uint8_t> keys;
  for (const KeyedEffectFile& f : files) {
    keys.push_back(static_cast<uint8_t>(f.key));
    keys.push_back(static_cast<uint8_t>(f.key >> 8));
  }
  LinkDataContainerWriter writer(0);
  writer.SetAlignment(16).Add(keys);
  for (const KeyedEffectFile& f : files) writer.Add(f.bytes);
  return writer.Build();
}

std::vector<uint8_t> BuildStagePack(const std::map<int32_t, std::vector<uint8_t>>& files) {
  std::vector<uint8_t> map(kStagePackIdCount, 0);
  for (const auto& [id, bytes] : files) {
    if (id < kStagePackFirstId || id >= kStagePackFirstId + kStagePackIdCount) {
      throw std::invalid_argument("stage pack id outside 1420..1919");
    }
    // The flags carry no sub-file index; position links them to the files. Because std::map
    // iterates in ascending id order, the n-th set flag belongs to sub-file n. Ids 1420 and 1425
    // set map[0] and map[5] and become sub-files 1 and 2.
    map[id - kStagePackFirstId] = 1;
  }
  LinkDataContainerWriter writer(0);
  writer.SetAlignment(16).Add(map);
  for (const auto& [id, bytes] : files) writer.Add(bytes);
  return writer.Build();
}

std::vector<uint8_t> BuildEffectSet(const std::vector<uint8_t>& textures,
                                    const std::vector<std::vector<uint8_t>>& effects,
                                    const std::vector<uint8_t>& mesh) {
  LinkDataContainerWriter writer(0);
  writer.SetAlignment(16).Add(textures);
  for (const std::vector<uint8_t>& e : effects) writer.Add(e);
  // Added even when empty, so the mesh is the last sub-file and the count is always effects.size()
  // + 2.
  writer.Add(mesh);
  return writer.Build();
}

std::vector<uint8_t> BuildBattleFxCameraMotionFile(const std::vector<BattleFxCameraMotion>& entries) {
  // The count and the entry table first, the motions behind them.
  std::vector<uint8_t> out(4 + 8 * entries.size(), 0);
  PutLe(&out, 0, entries.size(), 4);
  for (size_t i = 0; i < entries.size(); ++i) {
    while (out.size() % 4 != 0) out.push_back(0);
    // The offset is taken after the padding above and before the motion is appended, so it is a
    // multiple of 4. With two entries the table ends at 20; a first motion of 5 bytes fills 20 to
    // 24, and the second starts at 28.
    PutLe(&out, 4 + 8 * i, out.size(), 4);
    PutLe(&out, 8 + 8 * i, static_cast<uint32_t>(entries[i].key), 4);
    out.insert(out.end(), entries[i].motion.begin(), entries[i].motion.end());
  }
  return out;
}

namespace {

// A sub-table: its header, then its rows right behind it.
template <typename Row>
void AppendSoundSubTable(std::vector<uint8_t>* out, const std::vector<Row>& rows, uint32_t values,
                         uint16_t padding) {
  const size_t at = out->size();
  out->resize(at + 16);
  // The row size includes the padding, so a reader can step over it: 3 values with 2 bytes of
  // padding give 8.
  const auto rowSize = static_cast<uint16_t>(2 * values + padding);
  PutLe(out, at + 8, rows.size(), 2);
  PutLe(out, at + 10, rowSize, 2);
  // The rows' offset counts from the start of the sub-table, not of the file, so it is the header
  // size for each sub-table.
  PutLe(out, at + 12, 16, 4);
  for (const Row& row : rows) {
    // Reads the row as consecutive 16-bit values, so `values` must not exceed what Row holds: 3 or
    // 2 for the arrays, 1 for a plain int16_t.
    const int16_t* v = reinterpret_cast<const int16_t*>(&row);
    for (uint32_t k = 0; k < values; ++k) AppendLe(out, static_cast<uint16_t>(v[k]), 2);
    out->insert(out->end(), padding, 0);
  }
  while (out->size() % 4 != 0) out->push_back(0);
}

}  // namespace

std::vector<uint8_t> BuildBattleFxSoundTableFile(const BattleFxSoundTableSpec& spec) {
  std::vector<uint8_t> out(40, 0);
  const uint16_t pad = spec.rowPadding;
  // Each offset goes into its header word before the sub-table is appended, while out.size() is
  // still its start. The first is 40; three unpadded material rows take 16 + 18 bytes, rounded up
  // to 36, so the second starts at 76. The even header words stay 0.
  PutLe(&out, 4, out.size(), 4);
  AppendSoundSubTable(&out, spec.materialRows, 3, pad);
  PutLe(&out, 12, out.size(), 4);
  AppendSoundSubTable(&out, spec.styleRows, 2, pad);
  PutLe(&out, 20, out.size(), 4);
  AppendSoundSubTable(&out, spec.classSounds, 1, pad);
  PutLe(&out, 28, out.size(), 4);
  AppendSoundSubTable(&out, spec.modelRows, 2, pad);
  PutLe(&out, 36, out.size(), 4);
  AppendSoundSubTable(&out, spec.fifthRows, 2, pad);
  return out;
}

std::vector<uint8_t> BuildCurveTableFile(const std::vector<CurveRowSpec>& rows) {
  std::vector<uint8_t> out(4 + 8 * rows.size(), 0);
  PutLe(&out, 0, rows.size(), 4);
  for (size_t i = 0; i < rows.size(); ++i) {
    const CurveRowSpec& row = rows[i];
    PutLe(&out, 4 + 8 * i, out.size(), 4);
    // Six floats and the eight zero bytes below make the 32-byte row header. The key count is
    // stored as a float, not as an integer.
    for (float f : {static_cast<float>(row.keys.size()), 0.0f, row.constant, row.lower, row.upper, 0.0f}) {
      AppendFloatLe(&out, f);
    }
    AppendLe(&out, 0, 8);
    for (const std::array<float, 2>& key : row.keys) {
      // `end` belongs to the row but is repeated in each of its keys, as the fifth float. A row
      // with one key takes 32 + 32 bytes, so with two rows the offsets are 20 and 84.
      for (float f : {key[0], key[1], 0.0f, 0.0f, row.end, 0.0f, 0.0f, 0.0f}) AppendFloatLe(&out, f);
    }
  }
  return out;
}

}  // namespace datawriters
