#pragma once
// CActModuleCollisionPoly: the collision module of a moving attack object:
// seven segments, each swept by two boxes between its previous and its
// current end points; the segments come from the object's row of the
// damage box table. Actor kinds hold it by value, so its size is part of
// their pool's block size.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/actor/core/act_module_collision_base.h"

inline constexpr int32_t kPolySegmentCount = 7;
// Module flag: the segment bodies stand in the world.
inline constexpr uint32_t kPolyBodiesBuilt = 0x1;
// The exclude mask of a segment body.
inline constexpr uint32_t kSegmentBodyExcludeMask = 38;

class CActModuleStatusBase;

class CActModuleCollisionPoly : public CActModuleCollisionBase {
 public:
  CActModuleCollisionPoly() = default;
  ~CActModuleCollisionPoly() override;

  void Setup() override;
  // Every field but the owner back to its initial value, the boxes released.
  void Reset() override;
  // The boxes released; they are swept anew from the segment row.
  void Rebuild() override;
  // The pre-physics step: each segment of the row whose type is 0 or 1
  // takes its two end points about the owner (turned by its facing), and
  // while the bodies are not built yet (and the scale is not zero) gets a
  // capsule between them and another between the reversed points. The end
  // points are kept for the next frame.
  void ClearContacts() override;
  void ReleaseBoxes();

  int32_t ids[2 * kPolySegmentCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  hxgl::S_VECTOR4 prevStart[kPolySegmentCount] = {
      {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f},
      {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  hxgl::S_VECTOR4 prevEnd[kPolySegmentCount] = {
      {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f},
      {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  int32_t kind = -1;
  int32_t shapeType = 8;
  // The object's age in frames along its owner's launch track.
  float lastLength = -1.0f;
  int32_t segmentTableIndex = -1;  // the object's row of the damage box table
  float scale = 1.0f;              // the box scale
  int32_t spare = 0;
  int32_t mergeMode = 0;  // 1: the first box point joins the midpoint; 2: the second
};

// A capsule body from `from` to `to` in the game collision world: of the
// attack kind, owned by the owner's actor index, with the segment exclude
// mask; its radius is the owner's hit radius. The id (also in `out` when
// given), or a value above 1023 when nothing was made (no world, no room,
// no owner, a point not finite, a radius not finite or below zero).
int32_t CreateSegmentBody(const hxgl::S_VECTOR4* from, CActModuleStatusBase* owner, const hxgl::S_VECTOR4* to,
                          int32_t* out);
