/*
 * Collects values as little-endian bytes and lays them out as one binary image. Each Add method
 * appends an item to the shared `items` list with size and offset unset, so the builder derives
 * them. The builder writes a 16-byte header, the words, a 16-byte record per item, then the value
 * bytes in the same item order.
 */
#include "tools/data_writers/gimmick_param_writer.h"

#include <bit>
#include <cstring>

#include "tools/data_writers/le_bytes.h"

namespace datawriters {

GimmickParamFile& GimmickParamFile::AddInts(uint32_t key, const std::vector<int32_t>& values) {
  GimmickParamItem item{0, key, {}, {}, {}};
  for (int32_t v : values) AppendLe(&item.bytes, static_cast<uint32_t>(v), 4);
  items.push_back(item);
  return *this;
}

GimmickParamFile& GimmickParamFile::AddFloat(uint32_t key, float value) {
  GimmickParamItem item{3, key, {}, {}, {}};
  AppendFloatLe(&item.bytes, value);
  items.push_back(item);
  return *this;
}

GimmickParamFile& GimmickParamFile::AddVector(uint32_t key, const std::vector<float>& values) {
  GimmickParamItem item{4, key, {}, {}, {}};
  for (float v : values) AppendFloatLe(&item.bytes, v);
  items.push_back(item);
  return *this;
}

// A key takes 32 bytes: six floats, the frame, the flags byte and three zero bytes. The category
// is stored unchecked.
GimmickParamFile& GimmickParamFile::AddTrack(uint32_t category, uint32_t key,
                                             const std::vector<GimmickParamKey>& keys) {
  GimmickParamItem item{category, key, {}, {}, {}};
  for (const GimmickParamKey& k : keys) {
    for (float v : k.position) AppendFloatLe(&item.bytes, v);
    for (float v : k.anglesDeg) AppendFloatLe(&item.bytes, v);
    AppendLe(&item.bytes, k.frame, 4);
    AppendLe(&item.bytes, k.flags, 1);
    AppendLe(&item.bytes, 0, 3);
  }
  items.push_back(item);
  return *this;
}

std::vector<uint8_t> BuildGimmickParamFile(const GimmickParamFile& file) {
  std::vector<uint8_t> out(file.magic.begin(), file.magic.end());
  AppendLe(&out, file.version, 4);
  AppendLe(&out, file.wordCount.value_or(static_cast<uint16_t>(file.words.size())), 2);
  AppendLe(&out, file.entryCount.value_or(static_cast<uint16_t>(file.items.size())), 2);
  AppendLe(&out, 0, 4);
  for (uint32_t w : file.words) AppendLe(&out, w, 4);
  // Offsets count from the start of the data area: a float followed by a two-key track gets
  // offsets 0 and 4.
  uint32_t at = 0;
  for (const GimmickParamItem& item : file.items) {
    AppendLe(&out, item.category, 4);
    AppendLe(&out, item.size.value_or(static_cast<uint32_t>(item.bytes.size())), 4);
    AppendLe(&out, item.key, 4);
    AppendLe(&out, item.offset.value_or(at), 4);
    // Advances by the real byte count even when `size` is overridden, so later entries still point
    // at their own values.
    at += static_cast<uint32_t>(item.bytes.size());
  }
  for (const GimmickParamItem& item : file.items) out.insert(out.end(), item.bytes.begin(), item.bytes.end());
  return out;
}

}  // namespace datawriters
