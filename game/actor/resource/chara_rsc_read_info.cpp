/*
 * Empties the loader's read-info table, finds unused entries in it and exchanges owners, taking an
 * entry as free when its id is negative, whatever its count.
 */
#include "game/actor/resource/chara_rsc_read_info.h"

#include <cstring>

namespace {

template <typename Info>
void FreeReadInfos(Info* infos, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    infos[i].refCount = 0;
    infos[i].first = -1;
    infos[i].second = -1;
  }
}

// The search does not claim the entry: until a caller writes an id to it, the next call returns
// the same one.
template <typename Info>
Info* FirstFree(Info* infos, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (infos[i].first < 0) return &infos[i];
  }
  return nullptr;
}

template <typename Info>
void SwapOwners(Info* infos, int32_t count, int32_t a, int32_t b) {
  for (int32_t i = 0; i < count; ++i) {
    // The else keeps an owner just changed from being changed back: with a = 3 and b = 7, the
    // owners 3, 7, 5 become 7, 3, 5 in one pass.
    if (infos[i].second == a) {
      infos[i].second = b;
    } else if (infos[i].second == b) {
      infos[i].second = a;
    }
  }
}

}  // namespace

void CharaRscReadInfoTable::Reset() {
  FreeReadInfos(motions, kCharaRscMotionReadInfos);
  FreeReadInfos(models, kCharaRscModelReadInfos);
  FreeReadInfos(textures, kCharaRscTextureReadInfos);
  std::memset(motionBits, 0, sizeof(motionBits));
  std::memset(modelBits, 0, sizeof(modelBits));
  std::memset(textureBits, 0, sizeof(textureBits));
}

CharaRscMotionReadInfo* FindFreeMotionReadInfo(CharaRscReadInfoTable* table) {
  return table == nullptr ? nullptr : FirstFree(table->motions, kCharaRscMotionReadInfos);
}

CharaRscModelReadInfo* FindFreeModelReadInfo(CharaRscReadInfoTable* table) {
  return table == nullptr ? nullptr : FirstFree(table->models, kCharaRscModelReadInfos);
}

CharaRscTextureReadInfo* FindFreeTextureReadInfo(CharaRscReadInfoTable* table) {
  return table == nullptr ? nullptr : FirstFree(table->textures, kCharaRscTextureReadInfos);
}

void SwapReadInfoOwners(CharaRscReadInfoTable* table, int32_t a, int32_t b) {
  if (table == nullptr || a == b) return;
  // Motions are left out because they are counted with owner -1, so they have no owner to
  // exchange.
  SwapOwners(table->models, kCharaRscModelReadInfos, a, b);
  SwapOwners(table->textures, kCharaRscTextureReadInfos, a, b);
}
