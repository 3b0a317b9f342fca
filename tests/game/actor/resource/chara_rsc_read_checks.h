#pragma once
// What the loader's read records still reference, for the release tests.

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
