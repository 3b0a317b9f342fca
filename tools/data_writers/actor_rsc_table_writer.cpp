/*
 * Builds table images from sparse lists of cells, plus a small sample pair of model and textures.
 * AppearanceRowCells only computes cell positions; its result goes through BuildActorRscTableFile
 * to become bytes.
 */
#include "tools/data_writers/actor_rsc_table_writer.h"

#include "tools/data_writers/gt1g_writer.h"
#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/m1g_writer.h"

namespace datawriters {

std::vector<uint8_t> BuildActorRscTableFile(uint32_t bytes, const std::vector<ActorRscTableCell>& cells) {
  std::vector<uint8_t> image(bytes, 0xFF);
  for (const ActorRscTableCell& cell : cells) {
    // Widened to 64 bits so that a huge index cannot wrap round to a valid position.
    const uint64_t at = 2ull * cell.index;
    if (at + 2 > bytes) continue;
    image[at] = static_cast<uint8_t>(cell.value);
    image[at + 1] = static_cast<uint8_t>(cell.value >> 8);
  }
  return image;
}

std::vector<ActorRscTableCell> AppearanceRowCells(uint32_t row, uint16_t sharedTexture,
                                                  const std::vector<uint16_t>& costumePairs) {
  constexpr uint32_t kRowValues = 67;
  // Row 2 starts at value 134 and its first costume sits at 137. Values 1 and 2 of the row get no
  // cell, and costumes past the 64th are ignored, as they would run into the next row.
  std::vector<ActorRscTableCell> cells = {{row * kRowValues, sharedTexture}};
  for (uint32_t c = 0; c < costumePairs.size() && c < 64; ++c) {
    cells.push_back({row * kRowValues + 3 + c, costumePairs[c]});
  }
  return cells;
}

std::vector<uint8_t> BuildSamplePairTextures() {
  Gt1gWriter textures("0600");
  Gt1gTexture t;
  t.log2Width = 2;
  t.log2Height = 2;
  t.levels = 1;
  t.formatCode = 6;
  textures.Add(t);
  return textures.Build();
}

std::vector<uint8_t> BuildSamplePairFile() {
  LinkDataContainerWriter pair(0);
  pair.Add(BuildM1g(SampleM1g())).Add(BuildSamplePairTextures());
  return pair.Build();
}

}  // namespace datawriters
