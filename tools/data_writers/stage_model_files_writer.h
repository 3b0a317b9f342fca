#pragma once
// Writers of the stage model set's files for test fixtures and fuzz seeds:
//
//   datawriters::StageTextureBlock block;
//   block.textures.push_back({datawriters::StageTexturePacked(1, 4, 4, 2)});
//   std::vector<uint8_t> bytes = datawriters::BuildStageTextureBlock(block);
//
//   std::vector<uint8_t> list = datawriters::BuildStageModelList({m1g, m1g});
//   std::vector<uint8_t> lists = datawriters::BuildStageModelLists({list});
//
// The texture block: a 28-byte header (T at 12, the count at 16, the level
// data size at 24), the entries right after it, the offset table at T,
// then the level data (each texture's `levels` bytes, or zeros of the
// size its format asks when empty). The model list: 8 bytes, the model
// count, 4 bytes, then the model files. The container of model lists: the
// count, the sizes, each list at the next 16-byte boundary. Every field
// can be overridden and the results are plain vectors to cut or patch.

#include <cstdint>
#include <optional>
#include <vector>

namespace datawriters {

// A packed texture format word: level count, format code, log2 width and
// height (bits 0..3 left 0).
constexpr uint32_t StageTexturePacked(uint32_t levels, uint32_t format, uint32_t widthBits, uint32_t heightBits) {
  return (levels & 0xF) << 4 | (format & 0xFF) << 8 | (widthBits & 0xF) << 16 | (heightBits & 0xF) << 20;
}

struct StageTextureBlockEntry {
  uint32_t packed = 0;
  uint32_t sampling = 0;  // the word at +4
  uint8_t extra = 0;      // the byte at +19
  std::vector<uint8_t> levels;  // empty: zeros of the size the format asks
};

struct StageTextureBlock {
  std::vector<StageTextureBlockEntry> textures;
  std::optional<uint32_t> count;     // the count word (default: the entries)
  std::optional<uint32_t> dataSize;  // the level data size word
};

// The bytes all levels of a packed format take (4 bytes a texel for
// format 1, 8 per 4 x 4 block for 6, else 16 per block).
uint64_t StageTextureLevelDataBytes(uint32_t packed);
std::vector<uint8_t> BuildStageTextureBlock(const StageTextureBlock& block);

// One model list around whole "_M1G" files; `count` overrides the count.
std::vector<uint8_t> BuildStageModelList(const std::vector<std::vector<uint8_t>>& models,
                                         std::optional<uint32_t> count = std::nullopt);
// The container of model lists; `count` overrides the count word.
std::vector<uint8_t> BuildStageModelLists(const std::vector<std::vector<uint8_t>>& lists,
                                          std::optional<uint32_t> count = std::nullopt);

}  // namespace datawriters
