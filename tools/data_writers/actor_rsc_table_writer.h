#pragma once
// Writer of the actor resource set's table files (test fixtures, fuzz
// seeds): an image of `bytes` bytes of little-endian 16-bit values, every
// value 0xFFFF (an empty cell) except the cells given; and the smallest
// character pair file.
//
//   std::vector<uint8_t> pairs = datawriters::BuildActorRscTableFile(
//       169960, {{0, 12}, {1, 40}});  // pair 0: model 12, texture 40

#include <cstdint>
#include <vector>

namespace datawriters {

struct ActorRscTableCell {
  uint32_t index;  // 16-bit value index; cells past the image are dropped
  uint16_t value;
};

std::vector<uint8_t> BuildActorRscTableFile(uint32_t bytes, const std::vector<ActorRscTableCell>& cells);

// An appearance-table row's cells (67 values per row): the shared texture
// id and the pair of each given costume.
std::vector<ActorRscTableCell> AppearanceRowCells(uint32_t row, uint16_t sharedTexture,
                                                  const std::vector<uint16_t>& costumePairs);

// The texture container of a sample pair: one 4 x 4 block-compressed
// texture (format 6, one level), version "0600".
std::vector<uint8_t> BuildSamplePairTextures();
// A sample pair file: a container of the sample model (SampleM1g) and
// BuildSamplePairTextures.
std::vector<uint8_t> BuildSamplePairFile();

}  // namespace datawriters
