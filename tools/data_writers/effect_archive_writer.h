#pragma once
// The game effects' archive files (test fixtures, fuzz seeds), each a
// LINKDATA container of kind 0 unless said otherwise:
//
//   BuildEffectTableFile: 3 sub-files: the 2,681 attribute bytes, the 8
//     main texture range-end bytes, and a third sub-file the loader does not
//     read;
//   BuildStageEffectTableFile: kind 1 (count 2, one offset per set): the
//     stage effect records, then the stage light records;
//   BuildKeyedEffectFile (resident table, effect packs): sub-file 0 the
//     16-bit keys, one per effect file, then the effect files;
//   BuildStagePack: sub-file 0 the 500-byte map of ids 1420..1919, then the
//     effect files of the mapped ids in ascending id order;
//   BuildEffectSet: the textures, the effect files, the mesh (empty: none).
//
// The key of an id comes from the reader's own encoding; this writer takes
// keys as given, so damaged keys can be written too.

#include <cstdint>
#include <map>
#include <vector>

namespace datawriters {

std::vector<uint8_t> BuildEffectTableFile(const std::vector<uint8_t>& attributes,
                                          const std::vector<uint8_t>& rangeEnds);
std::vector<uint8_t> BuildStageEffectTableFile(const std::vector<uint8_t>& effectRecords,
                                               const std::vector<uint8_t>& lightRecords);

struct KeyedEffectFile {
  uint16_t key;
  std::vector<uint8_t> bytes;
};
std::vector<uint8_t> BuildKeyedEffectFile(const std::vector<KeyedEffectFile>& files);

// Ids 1420..1919 with their effect files.
std::vector<uint8_t> BuildStagePack(const std::map<int32_t, std::vector<uint8_t>>& files);

std::vector<uint8_t> BuildEffectSet(const std::vector<uint8_t>& textures,
                                    const std::vector<std::vector<uint8_t>>& effects,
                                    const std::vector<uint8_t>& mesh);

}  // namespace datawriters
