#pragma once
// The loader's read-info table: for each of the three resource kinds a
// fixed array of read infos (a count of the slots that read one id, the id
// and its owner) and a bit set over the ids, so an id already read or being
// read is never read twice. The loader constructs and resets it; the file
// loads count in it.

#include <cstdint>

#include "game/actor/resource/act_rsc_data.h"

inline constexpr int32_t kCharaRscMotionReadInfos = 90;
inline constexpr int32_t kCharaRscModelReadInfos = 360;
inline constexpr int32_t kCharaRscTextureReadInfos = 535;
// Bit-set sizes in bits: 1,344 motion ids (0..1,296 used), 21,248 model ids
// (0..21,246), 43,840 texture ids (0..43,782).
inline constexpr int32_t kCharaRscMotionReadBits = 1344;
inline constexpr int32_t kCharaRscModelReadBits = 21248;
inline constexpr int32_t kCharaRscTextureReadBits = 43840;

// One read info. `first` is the resource id (-1 when free), `second` the
// owner (-1 for none).
using CharaRscMotionReadInfo = CActRscReadInfoTmpl<ACT_MOTION_RSC_ID>;
using CharaRscModelReadInfo = CActRscReadInfoTmpl<ACT_MODEL_RSC_ID>;
using CharaRscTextureReadInfo = CActRscReadInfoTmpl<ACT_TEXTURE_RSC_ID>;

struct CharaRscReadInfoTable {
  CharaRscMotionReadInfo motions[kCharaRscMotionReadInfos];
  CharaRscModelReadInfo models[kCharaRscModelReadInfos];
  CharaRscTextureReadInfo textures[kCharaRscTextureReadInfos];
  uint32_t motionBits[kCharaRscMotionReadBits / 32];
  uint32_t modelBits[kCharaRscModelReadBits / 32];
  uint32_t textureBits[kCharaRscTextureReadBits / 32];

  CharaRscReadInfoTable() { Reset(); }
  // Every read info free (count 0, id and owner -1) and every bit clear.
  void Reset();
};

// The first free read info of a kind (its id negative); null when all are
// in use.
CharaRscMotionReadInfo* FindFreeMotionReadInfo(CharaRscReadInfoTable* table);
CharaRscModelReadInfo* FindFreeModelReadInfo(CharaRscReadInfoTable* table);
CharaRscTextureReadInfo* FindFreeTextureReadInfo(CharaRscReadInfoTable* table);

// Exchanges the owners `a` and `b` in every model and texture read info
// (a character re-targeted to another keeps the ids read for it).
void SwapReadInfoOwners(CharaRscReadInfoTable* table, int32_t a, int32_t b);
