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
// The battle presentation's files are plain files, not containers:
//
//   BuildBattleFxCameraMotionFile: the entry count, then per entry the
//     byte offset of its "_A2G" motion and its key, then the motions;
//   BuildBattleFxSoundTableFile: ten header words (1, 3, 5, 7, 9 the
//     offsets of the five sub-tables), each sub-table a 16-byte header (row
//     count and row size as u16 at bytes 8 and 10, the rows' offset at 12)
//     and its rows of 16-bit values;
//   BuildCurveTableFile: the row count, per row its data offset and an
//     unused word, each row a 32-byte header and its 32-byte keys.
//
// The key of an id comes from the reader's own encoding; this writer takes
// keys as given, so damaged keys can be written too.

#include <array>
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

struct BattleFxCameraMotion {
  int32_t key;
  std::vector<uint8_t> motion;
};
std::vector<uint8_t> BuildBattleFxCameraMotionFile(const std::vector<BattleFxCameraMotion>& entries);

struct BattleFxSoundTableSpec {
  std::vector<std::array<int16_t, 3>> materialRows;  // key, replacement, flag
  std::vector<std::array<int16_t, 2>> styleRows;     // check value, style
  std::vector<int16_t> classSounds;
  std::vector<std::array<int16_t, 2>> modelRows;
  std::vector<std::array<int16_t, 2>> fifthRows;
  // Bytes of padding behind each row's values (the row size grows by them).
  uint16_t rowPadding = 0;
};
std::vector<uint8_t> BuildBattleFxSoundTableFile(const BattleFxSoundTableSpec& spec);

struct CurveRowSpec {
  float constant = 0.0f;
  float lower = -100000.0f;
  float upper = 100000.0f;
  std::vector<std::array<float, 2>> keys;  // x, y
  float end = 0.0f;                        // past the last key
};
std::vector<uint8_t> BuildCurveTableFile(const std::vector<CurveRowSpec>& rows);

}  // namespace datawriters
