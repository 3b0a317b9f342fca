/*
 * Zeroes, copies and range-limits a stage's light parameter sets; the copy goes group by group, so
 * words outside the groups keep what the destination held.
 */
#include "game/render/frame/light_param_set.h"

#include <cstring>

namespace {

template <size_t N>
void CopyFloats(float* dst, const float* src) {
  std::memcpy(dst, src, N * sizeof(float));
}

}  // namespace

void LightParamSet::Init(LightParamSet* set) {
  if (set == nullptr) return;
  // Clears everything ahead of indexA in one go, padding included; this relies on indexA following
  // all the float groups.
  std::memset(set, 0, offsetof(LightParamSet, indexA));
  set->indexA = -1;
  set->indexB = -1;
  set->extra = 0;
  set->spare = 0;
}

LightParamSet* LightParamSet::Assign(LightParamSet* dst, const LightParamSet& src) {
  // A self-copy returns early because memcpy must not be given overlapping ranges.
  if (dst == nullptr || dst == &src) return dst;
  CopyFloats<4>(dst->ambient, src.ambient);
  dst->light0 = src.light0;
  dst->light1 = src.light1;
  dst->light2 = src.light2;
  AssignLightMapColours(dst->lightMapColours, src.lightMapColours);
  CopyFloats<6>(dst->viewRecord0, src.viewRecord0);
  CopyFloats<8>(dst->planeValues, src.planeValues);
  AssignSky(dst->sky, src.sky);
  CopyFloats<6>(dst->rainOverlay, src.rainOverlay);
  AssignWater(&dst->water, src.water);
  AssignHdr(dst->hdr, src.hdr);
  AssignSnowCover(dst->snowCover, src.snowCover);
  dst->indexA = src.indexA;
  dst->indexB = src.indexB;
  dst->extra = src.extra;
  return dst;
}

void LightParamSet::AssignLightMapColours(float dst[8], const float src[8]) { CopyFloats<8>(dst, src); }
void LightParamSet::AssignSky(float dst[24], const float src[24]) { CopyFloats<24>(dst, src); }
// Water mixes floats and integers, so it is copied as a struct instead of through CopyFloats.
void LightParamSet::AssignWater(LightParamWater* dst, const LightParamWater& src) { *dst = src; }
void LightParamSet::AssignHdr(float dst[14], const float src[14]) { CopyFloats<14>(dst, src); }
void LightParamSet::AssignSnowCover(float dst[23], const float src[23]) { CopyFloats<23>(dst, src); }

// Changes hdr[8] to hdr[13] in place and leaves the first eight values alone.
void ClampLightParamHdr(float hdr[14]) {
  constexpr float kFloor = 1.1920929e-05f;
  if (hdr[8] <= 0.0f) hdr[8] = 0.0f;
  // Limited at both ends: 0 becomes 1.1920929e-05, 3 becomes 1, and 0.5 stays.
  hdr[9] = hdr[9] < kFloor ? kFloor : (hdr[9] > 1.0f ? 1.0f : hdr[9]);
  if (hdr[10] <= 1.0f) hdr[10] = 1.0f;
  if (hdr[11] <= kFloor) hdr[11] = kFloor;
  hdr[12] = hdr[12] < 0.0f ? 0.0f : (hdr[12] > 1.0f ? 1.0f : hdr[12]);
  if (hdr[13] <= 0.0f) hdr[13] = 0.0f;
}
