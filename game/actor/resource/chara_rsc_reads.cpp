/*
 * Counts the users of model, texture and motion ids, so that a caller learns when to read a file
 * and when its last use is gone. A begin raises the count of a matching read info, or takes a free
 * one and sets the id's bit; an end lowers the count and frees the entry at 0. The public
 * functions check the table for null and pass the work to a ReadKind, a small view of one kind's
 * array and bits. The bit tells quickly whether an id is held at all, the array by whom.
 */
#include "game/actor/resource/chara_rsc_reads.h"

namespace {

// Id 70 is bit 6 of word 2: 70 >> 5 is 2 and 70 & 31 is 6. The range has to be checked beforehand,
// as ReadKind does with InRange.
bool TestBit(const uint32_t* bits, int32_t id) { return (bits[id >> 5] >> (id & 31) & 1u) != 0; }
void SetBit(uint32_t* bits, int32_t id) { bits[id >> 5] |= 1u << (id & 31); }
void ClearBit(uint32_t* bits, int32_t id) { bits[id >> 5] &= ~(1u << (id & 31)); }

bool OwnerMatches(int32_t wanted, int32_t held) { return wanted < 0 || held == wanted; }

// One kind's read infos and bit set, and the last id its bits cover.
template <typename Info>
struct ReadKind {
  Info* infos;
  int32_t count;
  uint32_t* bits;
  int32_t lastId;

  bool InRange(int32_t id) const { return id >= 0 && id <= lastId; }

  Info* Find(int32_t owner, int32_t id) const {
    if (!InRange(id)) return nullptr;
    for (int32_t i = 0; i < count; ++i) {
      if (infos[i].first == id && OwnerMatches(owner, infos[i].second)) return &infos[i];
    }
    return nullptr;
  }
  bool IsMarked(int32_t owner, int32_t id) const {
    if (!InRange(id) || !TestBit(bits, id)) return false;
    return owner < 0 || Find(owner, id) != nullptr;
  }
  // A real owner shares just its own entry. If owner 3 holds id 100, a begin by owner 5 takes a
  // second entry and returns CHARA_RSC_READ_NEW, while a begin with -1 raises the count of owner
  // 3's entry.
  int32_t Begin(int32_t owner, int32_t id) const {
    if (!InRange(id)) return CHARA_RSC_READ_MARKED;
    if (IsMarked(owner, id)) {
      if (Info* held = Find(owner, id)) {
        ++held->refCount;
        return CHARA_RSC_READ_MARKED;
      }
    }
    for (int32_t i = 0; i < count; ++i) {
      if (infos[i].first >= 0) continue;
      infos[i].refCount = 1;
      infos[i].first = id;
      infos[i].second = owner;
      SetBit(bits, id);
      return CHARA_RSC_READ_NEW;
    }
    return CHARA_RSC_READ_FULL;
  }
  // The id comes before the owner here, the reverse of Begin and Find, and both are int32_t, so a
  // swapped call still compiles. With a count of 2 the first end returns false and the second
  // true.
  bool End(int32_t id, int32_t owner) const {
    if (!InRange(id) || !TestBit(bits, id)) return false;
    Info* held = Find(owner, id);
    if (held == nullptr) return false;
    if (--held->refCount > 0) return false;
    held->refCount = 0;
    held->first = -1;
    held->second = -1;
    // The entry is emptied before this search, or it would find itself; the bit stays while
    // another owner still holds the id.
    if (Find(-1, id) == nullptr) ClearBit(bits, id);
    return true;
  }
};

// The const_cast lets the const queries use the same view as Begin and End, the two methods that
// write through it.
ReadKind<CharaRscModelReadInfo> Models(const CharaRscReadInfoTable* reads) {
  auto* table = const_cast<CharaRscReadInfoTable*>(reads);
  return {table->models, kCharaRscModelReadInfos, table->modelBits, kActModelRscLastId};
}
ReadKind<CharaRscTextureReadInfo> Textures(const CharaRscReadInfoTable* reads) {
  auto* table = const_cast<CharaRscReadInfoTable*>(reads);
  return {table->textures, kCharaRscTextureReadInfos, table->textureBits, kActTextureRscLastId};
}
ReadKind<CharaRscMotionReadInfo> Motions(const CharaRscReadInfoTable* reads) {
  auto* table = const_cast<CharaRscReadInfoTable*>(reads);
  return {table->motions, kCharaRscMotionReadInfos, table->motionBits, kCharaRscMotionLastId};
}

}  // namespace

int32_t BeginModelRead(int32_t owner, int32_t id, CharaRscReadInfoTable* reads) {
  return reads == nullptr ? CHARA_RSC_READ_FULL : Models(reads).Begin(owner, id);
}
int32_t BeginTextureRead(int32_t owner, int32_t id, CharaRscReadInfoTable* reads) {
  return reads == nullptr ? CHARA_RSC_READ_FULL : Textures(reads).Begin(owner, id);
}
int32_t BeginMotionRead(CharaRscReadInfoTable* reads, int32_t id) {
  return reads == nullptr ? CHARA_RSC_READ_FULL : Motions(reads).Begin(-1, id);
}

bool EndModelRead(CharaRscReadInfoTable* reads, int32_t id, int32_t owner) {
  return reads != nullptr && Models(reads).End(id, owner);
}
bool EndTextureRead(CharaRscReadInfoTable* reads, int32_t id, int32_t owner) {
  return reads != nullptr && Textures(reads).End(id, owner);
}
bool EndMotionRead(CharaRscReadInfoTable* reads, int32_t id) {
  return reads != nullptr && Motions(reads).End(id, -1);
}

bool IsModelReadMarked(int32_t owner, int32_t id, const CharaRscReadInfoTable* reads) {
  return reads != nullptr && Models(reads).IsMarked(owner, id);
}
bool IsTextureReadMarked(int32_t owner, int32_t id, const CharaRscReadInfoTable* reads) {
  return reads != nullptr && Textures(reads).IsMarked(owner, id);
}
bool IsMotionReadMarked(const CharaRscReadInfoTable* reads, int32_t id) {
  return reads != nullptr && Motions(reads).IsMarked(-1, id);
}

CharaRscModelReadInfo* FindModelReadInfo(int32_t owner, CharaRscReadInfoTable* reads, int32_t id) {
  return reads == nullptr ? nullptr : Models(reads).Find(owner, id);
}
CharaRscTextureReadInfo* FindTextureReadInfo(int32_t owner, CharaRscReadInfoTable* reads, int32_t id) {
  return reads == nullptr ? nullptr : Textures(reads).Find(owner, id);
}
CharaRscMotionReadInfo* FindMotionReadInfo(CharaRscReadInfoTable* reads, int32_t id) {
  return reads == nullptr ? nullptr : Motions(reads).Find(-1, id);
}
