/*
 * Checks the sub files of a loaded container and lists the effect ids it provides. Sub file 0 is
 * an index, either 16-bit keys or a byte map, and the effects follow from sub file 1 in the same
 * order as the ids. The caller supplies the id array, and may use it only after a true result,
 * since a failure can leave it partly filled with the count unwritten.
 */
#include "game/effect/effect_archive_files.h"

#include <cstring>

#include "engine/effect/effect_data.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/effect/effect_resources.h"

namespace Effect {

bool CheckEffectSubFiles(const LinkDataContainer& c, uint32_t first, uint32_t end) {
  // An empty range passes.
  if (end > c.GetSubFileCount()) return false;
  for (uint32_t k = first; k < end; ++k) {
    const uint32_t size = c.GetSubFileSize(k);
    const auto* data = static_cast<const uint8_t*>(c.GetSubFile(k));
    if (size == 0 || data == nullptr || hxgl::CEffectData::CheckImage(data, size) != hxgl::XF1G_OK) return false;
  }
  return true;
}

bool CheckTextureSubFiles(const LinkDataContainer& c, uint32_t first, uint32_t end) {
  if (end > c.GetSubFileCount()) return false;
  for (uint32_t k = first; k < end; ++k) {
    const uint32_t size = c.GetSubFileSize(k);
    const void* data = c.GetSubFile(k);
    if (size == 0 || data == nullptr || !hxgl::MeasureTexContainer(data, size)) return false;
  }
  return true;
}

bool ReadKeyedEffects(const LinkDataContainer& c, EffectIdGroup defaultGroup, int32_t* ids, uint32_t* count) {
  const uint32_t subFiles = c.GetCount();
  // The zero test comes first because subFiles - 1 would wrap.
  if (subFiles == 0 || subFiles - 1 > kMaxKeyedEffects || subFiles > c.GetSubFileCount()) return false;
  const uint32_t effects = subFiles - 1;
  const auto* keys = static_cast<const uint8_t*>(c.GetSubFile(0));
  // Keys take two bytes, so three effects need at least six bytes; extra bytes are accepted.
  if (effects > 0 && (keys == nullptr || c.GetSubFileSize(0) / 2 < effects)) return false;
  for (uint32_t k = 0; k < effects; ++k) {
    uint16_t key = 0;
    std::memcpy(&key, keys + 2 * k, 2);
    ids[k] = DecodeEffectKey(key, defaultGroup);
    if (ids[k] < 0) return false;
  }
  if (!CheckEffectSubFiles(c, 1, subFiles)) return false;
  *count = effects;
  return true;
}

bool ReadStagePack(const LinkDataContainer& c, int32_t* ids, uint32_t* count) {
  const uint32_t subFiles = c.GetCount();
  if (subFiles == 0 || subFiles > c.GetSubFileCount()) return false;
  const auto* map = static_cast<const uint8_t*>(c.GetSubFile(0));
  if (map == nullptr || c.GetSubFileSize(0) < static_cast<uint32_t>(kStagePackIdCount)) return false;
  // The walk stops when the effect files run out, as the byte map may name
  // more ids than the pack holds.
  uint32_t found = 0;
  // Sub file 0 is the map, hence found + 1. With four sub files at most three ids are taken; marks
  // at 2 and 5 pair the first id + 2 with sub file 1 and the first id + 5 with sub file 2.
  for (int32_t i = 0; i < kStagePackIdCount && found + 1 < subFiles; ++i) {
    if (map[i] != 0) ids[found++] = kStagePackFirstId + i;
  }
  // Sub files beyond the ids found are neither checked nor counted.
  if (!CheckEffectSubFiles(c, 1, found + 1)) return false;
  *count = found;
  return true;
}

}  // namespace Effect
