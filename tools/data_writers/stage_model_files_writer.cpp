/*
 * Writes texture blocks and nested model lists. The texture writer gathers the level data first,
 * so its size is known for the header, then fills a zeroed header, entries and offset table by
 * position. The list writers only append, and a finished model list can be passed on as one
 * element of the container.
 */
#include "tools/data_writers/stage_model_files_writer.h"

#include "tools/data_writers/le_bytes.h"

namespace datawriters {

uint64_t StageTextureLevelDataBytes(uint32_t packed) {
  const uint32_t levels = (packed >> 4) & 0xF;
  const uint32_t format = (packed >> 8) & 0xFF;
  uint64_t width = uint64_t{1} << ((packed >> 16) & 0xF);
  uint64_t height = uint64_t{1} << ((packed >> 20) & 0xF);
  uint64_t total = 0;
  // For format 6, 8 x 4 texels and 3 levels, the levels take 2, 1 and 1 blocks of 8 bytes, 32 in
  // all. Rounding up keeps a level under 4 texels wide at one whole block.
  for (uint32_t level = 0; level < levels; ++level) {
    if (format == 1) {
      total += width * height * 4;
    } else {
      const uint64_t blocks = ((width + 3) / 4) * ((height + 3) / 4);
      total += blocks * (format == 6 ? 8 : 16);
    }
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
  }
  return total;
}

std::vector<uint8_t> BuildStageTextureBlock(const StageTextureBlock& block) {
  const auto n = static_cast<uint32_t>(block.textures.size());
  const uint32_t entries = 28;
  // Two textures put the table at 28 + 40 = 68 and the level data at 76.
  const uint32_t table = entries + 20 * n;
  std::vector<uint8_t> data;
  for (const StageTextureBlockEntry& e : block.textures) {
    if (!e.levels.empty()) {
      data.insert(data.end(), e.levels.begin(), e.levels.end());
    } else {
      data.resize(data.size() + StageTextureLevelDataBytes(e.packed), 0);
    }
  }
  std::vector<uint8_t> out(table + 4 * n, 0);
  PutLe(&out, 12, table, 4);
  PutLe(&out, 16, block.count.value_or(n), 4);
  PutLe(&out, 24, block.dataSize.value_or(static_cast<uint32_t>(data.size())), 4);
  for (uint32_t i = 0; i < n; ++i) {
    const StageTextureBlockEntry& e = block.textures[i];
    // Entries lie before the table, so their offsets wrap as unsigned: with two textures the first
    // is 28 - 68 = -40, stored as 0xFFFFFFD8.
    const uint32_t at = entries + 20 * i;
    PutLe(&out, at, e.packed, 4);
    PutLe(&out, at + 4, e.sampling, 4);
    out[at + 19] = e.extra;
    // Entry offsets count from the table, backwards here.
    PutLe(&out, table + 4 * i, static_cast<uint32_t>(at - table), 4);
  }
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

std::vector<uint8_t> BuildStageModelList(const std::vector<std::vector<uint8_t>>& models,
                                         std::optional<uint32_t> count) {
  std::vector<uint8_t> out(8, 0);
  AppendLe(&out, count.value_or(static_cast<uint32_t>(models.size())), 4);
  AppendLe(&out, 0, 4);
  for (const std::vector<uint8_t>& m : models) out.insert(out.end(), m.begin(), m.end());
  return out;
}

std::vector<uint8_t> BuildStageModelLists(const std::vector<std::vector<uint8_t>>& lists,
                                          std::optional<uint32_t> count) {
  std::vector<uint8_t> out;
  AppendLe(&out, count.value_or(static_cast<uint32_t>(lists.size())), 4);
  for (const std::vector<uint8_t>& l : lists) AppendLe(&out, l.size(), 4);
  for (const std::vector<uint8_t>& l : lists) {
    // Padding is not part of the stored sizes, so a reader has to round up too. With two lists the
    // first starts at 16; if it has 20 bytes, the second starts at 48.
    out.resize((out.size() + 15) / 16 * 16, 0);
    out.insert(out.end(), l.begin(), l.end());
  }
  return out;
}

}  // namespace datawriters
