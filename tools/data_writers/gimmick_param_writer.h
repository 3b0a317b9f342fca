#pragma once
// Writer of gimmick parameter files ("DMIG") for test fixtures and fuzz
// seeds:
//
//   datawriters::GimmickParamFile file;
//   file.words = {7, 8};
//   file.AddFloat(12, 250.0f);                 // number 12's float
//   file.AddTrack(2, 12, {{{0, 0, 0}, {0, 90, 0}, 0, 1}, {{0, 100, 0}, {}, 60, 3}});
//   std::vector<uint8_t> bytes = datawriters::BuildGimmickParamFile(file);
//
// The header (magic, version, word and entry counts, reserved word), the
// words, the entries and the values one after another in the data area.
// Broken files: magic, version and counts can be overridden, an entry's
// size and offset can be given apart from its bytes, and the result is a
// plain vector to shorten or patch.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace datawriters {

struct GimmickParamKey {
  std::array<float, 3> position{};
  std::array<float, 3> anglesDeg{};
  uint32_t frame = 0;
  uint8_t flags = 1;  // bit 0 exists, bit 1 hold
};

struct GimmickParamItem {
  uint32_t category = 0;
  uint32_t key = 0;
  std::vector<uint8_t> bytes;
  std::optional<uint32_t> size;    // the entry's size word (default: the bytes)
  std::optional<uint32_t> offset;  // the entry's offset word (default: where the bytes go)
};

struct GimmickParamFile {
  std::array<char, 4> magic = {'D', 'M', 'I', 'G'};
  uint32_t version = 1;
  std::optional<uint16_t> wordCount;
  std::optional<uint16_t> entryCount;
  std::vector<uint32_t> words;
  std::vector<GimmickParamItem> items;

  GimmickParamFile& AddInts(uint32_t key, const std::vector<int32_t>& values);
  GimmickParamFile& AddFloat(uint32_t key, float value);
  GimmickParamFile& AddVector(uint32_t key, const std::vector<float>& values);
  // Category 1 or 2.
  GimmickParamFile& AddTrack(uint32_t category, uint32_t key, const std::vector<GimmickParamKey>& keys);
};

std::vector<uint8_t> BuildGimmickParamFile(const GimmickParamFile& file);

}  // namespace datawriters
