#pragma once
// What the loader's read records still reference, for the load and
// release tests.

#include "game/actor/resource/chara_rsc_reads.h"

// No motion, model or texture read record of the table is in use.
inline bool NoCharaRscReadReferenced(const CharaRscReadInfoTable* reads) {
  for (const CharaRscMotionReadInfo& info : reads->motions) {
    if (info.first >= 0) return false;
  }
  for (const CharaRscModelReadInfo& info : reads->models) {
    if (info.first >= 0) return false;
  }
  for (const CharaRscTextureReadInfo& info : reads->textures) {
    if (info.first >= 0) return false;
  }
  return true;
}

// The references the table holds on model, texture or motion `id` (0 when
// it has no record of it).
inline int32_t ModelReadRefs(CharaRscReadInfoTable* reads, int32_t id) {
  const CharaRscModelReadInfo* info = FindModelReadInfo(-1, reads, id);
  return info != nullptr ? info->refCount : 0;
}
inline int32_t TextureReadRefs(CharaRscReadInfoTable* reads, int32_t id) {
  const CharaRscTextureReadInfo* info = FindTextureReadInfo(-1, reads, id);
  return info != nullptr ? info->refCount : 0;
}
inline int32_t MotionReadRefs(CharaRscReadInfoTable* reads, int32_t id) {
  const CharaRscMotionReadInfo* info = FindMotionReadInfo(reads, id);
  return info != nullptr ? info->refCount : 0;
}
