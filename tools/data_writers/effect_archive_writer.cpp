#include "tools/data_writers/effect_archive_writer.h"

#include <stdexcept>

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
  writer.Add(mesh);
  return writer.Build();
}

}  // namespace datawriters
