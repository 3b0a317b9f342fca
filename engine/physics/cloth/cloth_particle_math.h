#pragma once
// Inline three-component helpers the particle loops of the cloth kinds
// share (w is set explicitly where it matters), and the pieces both
// grid kinds build on: reading a descriptor word as a float, the anchor
// skinning and the external forces of one free particle.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

class CClothBaseObject;
class CModelData;
class IModelAttachment;
struct ClothAnchorSkin;
struct ClothNeighbourRecord;
struct ClothFrameMotion;
struct ClothPoseSnapshot;
struct S_CLOTH_ANCHOR_LIST;

namespace clothmath {

inline S_VECTOR4 Sub(const S_VECTOR4& a, const S_VECTOR4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
inline S_VECTOR4 Add(const S_VECTOR4& a, const S_VECTOR4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }
inline S_VECTOR4 Scale(const S_VECTOR4& a, float s) { return {a.x * s, a.y * s, a.z * s, 0.0f}; }
inline float Dot(const S_VECTOR4& a, const S_VECTOR4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline S_VECTOR4 Cross(const S_VECTOR4& a, const S_VECTOR4& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
inline float Length(const S_VECTOR4& a) { return std::sqrt(Dot(a, a)); }
// v scaled to length 1; zero when its length is not above `minLength`.
inline S_VECTOR4 Unit(const S_VECTOR4& v, float minLength = 0.0f) {
  const float length = Length(v);
  return length > minLength ? Scale(v, 1.0f / length) : S_VECTOR4{0, 0, 0, 0};
}
inline float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
inline const S_MATRIX44 kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
// a += b s (x, y, z).
inline void AddScaledTo(S_VECTOR4* a, const S_VECTOR4& b, float s) {
  a->x += b.x * s;
  a->y += b.y * s;
  a->z += b.z * s;
}
inline S_VECTOR4 Point(const S_VECTOR4& a) { return {a.x, a.y, a.z, 1.0f}; }
inline float Distance(const S_VECTOR4& a, const S_VECTOR4& b) { return Length(Sub(a, b)); }

// Fixed-rate stepping of the kinds: time gathers in *remainder, and a step
// of 1/rate is due once at least half of it waits. TakeDueSteps answers
// every due step up to `maxSteps` (the time beyond the cap is dropped: a long
// hitch or an extreme rate); TakeOneStep takes one at most and leaves the
// rest of the time waiting.
inline uint32_t TakeDueSteps(float rate, float* remainder, float dt, uint32_t maxSteps) {
  const float h = 1.0f / rate;
  *remainder += dt;
  float steps = std::floor(rate * *remainder + 0.5f);
  if (!(steps >= 1.0f)) return 0;
  if (steps > static_cast<float>(maxSteps)) {
    steps = static_cast<float>(maxSteps);
    *remainder = 0.0f;
  } else {
    *remainder -= steps * h;
  }
  return static_cast<uint32_t>(steps);
}
inline bool TakeOneStep(float rate, float* remainder, float dt) {
  const float h = 1.0f / rate;
  *remainder += dt;
  if (!(std::floor(rate * *remainder + 0.5f) >= 1.0f)) return false;
  *remainder -= h;
  return true;
}

inline float WordFloat(uint32_t word) {
  float f;
  std::memcpy(&f, &word, sizeof f);
  return f;
}

// p (w taken as 1) times m.
inline S_VECTOR4 TransformPoint(const S_VECTOR4& p, const S_MATRIX44& m) {
  S_VECTOR4 out;
  out.x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
  out.y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
  out.z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
  out.w = 1.0f;
  return out;
}
// d times the 3x3 part of m, w 0.
inline S_VECTOR4 TransformDirection(const S_VECTOR4& d, const S_MATRIX44& m) {
  S_VECTOR4 out;
  out.x = d.x * m.m[0][0] + d.y * m.m[1][0] + d.z * m.m[2][0];
  out.y = d.x * m.m[0][1] + d.y * m.m[1][1] + d.z * m.m[2][1];
  out.z = d.x * m.m[0][2] + d.y * m.m[1][2] + d.z * m.m[2][2];
  out.w = 0.0f;
  return out;
}

// Anchored particles of a grid kind skinned to their anchor-list nodes:
// each anchor matrix is the node's inverse bind matrix x the node's
// current matrix (from the snapshot, or the owner) x the inverse of the
// cloth's current frame; a particle with fewer than 2 weights takes its
// first anchor's matrix, others the weighted sum. Without an anchor list
// every anchor matrix is the identity (the rest pose rides on the frame).
// The anchor matrices come from the set's work buffer (none when it has
// no room: the identity then).
void SkinAnchors(const CClothBaseObject* cloth, const S_CLOTH_ANCHOR_LIST* list, const ClothPoseSnapshot* snapshot,
                 uint32_t anchored, const S_VECTOR4* rest, const ClothAnchorSkin* skins, S_VECTOR4* targets,
                 S_VECTOR4* normals);

// The anchor list `index` of the data's table, or null.
const S_CLOTH_ANCHOR_LIST* AnchorListOf(const CModelData* data, uint32_t index);
// Marks the variations that lack any node of the list (slot 3's part of
// the grid kinds).
void MarkAnchorSkips(CClothBaseObject* cloth, const S_CLOTH_ANCHOR_LIST* list);
// Checks the outside data of a grid kind: neighbour indices within
// -1..particles-1, and anchor skins with at most 4 weights naming entries
// of the anchor list (a table that lacks the list refuses the cloth).
bool CheckGrid(const CModelData* data, uint32_t anchorList, const ClothNeighbourRecord* neighbours,
               uint32_t particles, const ClothAnchorSkin* skins, uint32_t anchored);
// Work-buffer bytes of a grid kind's deepest nesting: the update's n + 1
// vectors, then the larger of a step's block (colliders and contact
// scratch, or one vector per particle, plus the strand groups and rows)
// and the anchor matrices.
uint32_t GridScratchReservation(uint32_t particles, uint32_t attachmentCapacity, uint32_t anchorEntries,
                                uint32_t strandBytes, uint32_t rowBytes);

// The first part of a grid kind's reset after the rest pose is laid out:
// particles first..end-1 are pushed out of the attachments' shapes along
// `directions` (colliders prepared for one step of `dt`).
void ResolveInitialContacts(CClothBaseObject* cloth, const ClothPoseSnapshot* snapshot, float dt, uint32_t first,
                            uint32_t end, S_VECTOR4* positions, const S_VECTOR4* directions);

// The warm-up of a reset: `step` (seconds) runs until the warm-up time
// (scaled by the teleport warm-up scale after a teleport, when that is at
// least 0) is covered; at most kMaxWarmUpSteps runs, whatever times a
// descriptor gives.
inline constexpr uint32_t kMaxWarmUpSteps = 1024;
template <typename Step>
void RunWarmUp(float warmUpTime, float warmUpStep, bool teleported, float teleportScale, Step step) {
  if (teleported && teleportScale >= 0.0f) warmUpTime *= teleportScale;
  if (!(warmUpStep > 0.0f)) return;
  float elapsed = 0.0f;
  for (uint32_t i = 0; i < kMaxWarmUpSteps && elapsed < warmUpTime; ++i) {
    step();
    elapsed += warmUpStep;
  }
}

// The wind, gust, inertial and drag acceleration of one free particle at
// x moving with u (velocity, or the Verlet displacement), unit normal n.
struct ParticleAirParameters {
  float gustAmount;
  float gustRate;
  float normalDrag;
  float tangentialDrag;
  S_VECTOR4 gustOrigin;  // world-space offset added before the noise
};
S_VECTOR4 ParticleAcceleration(const S_VECTOR4& x, const S_VECTOR4& u, const S_VECTOR4& n,
                               const ClothFrameMotion& motion, const S_MATRIX44& world,
                               const ParticleAirParameters& air);

}  // namespace clothmath
}  // namespace hxgl
