/*
 * Stands the segments of one damage box row in the collision world as capsules. ClearContacts
 * turns each segment's local end points about the owner, has CreateSegmentBody make two capsules
 * for it while the built flag is clear, and afterwards only refreshes the stored end points.
 * Rebuild and Reset release the ids and clear that flag, which is what lets a later ClearContacts
 * build again. Segment j owns ids 2j and 2j + 1.
 */
#include "game/actor/collision/act_module_collision_poly.h"

#include <cmath>

#include "engine/collision/shape_data.h"
#include "game/actor/collision/character_sweeps.h"
#include "game/actor/collision/collision_body.h"
#include "game/actor/collision/collision_queries.h"
#include "game/actor/collision/collision_world_context.h"
#include "game/actor/collision/damage_contact.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_services.h"

namespace {

using hxgl::S_VECTOR4;

constexpr int32_t kPolyShapeType = 4;
// Serves both as the smallest scale, of either sign, that builds bodies and as the shortest length
// that still yields an axis.
constexpr float kNoScale = 1.1920929e-5f;
// The row byte of segment j's type is this plus 3 j; types 0 and 1 make
// bodies.
constexpr uint32_t kSegmentTypeByte = 27;

// An end point at infinity gives the capsule no axis and no place.
bool SegmentPointIsBad(const S_VECTOR4& v) {
  return !std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z);
}

// A local segment point turned about y by `yaw` and placed at `origin`.
S_VECTOR4 PlaceAbout(const S_VECTOR4& local, const S_VECTOR4& origin, float yaw) {
  // With yaw at a quarter turn, c is 0 and s is 1, so local (0, 0, 1) lands at origin.x + 1 and
  // local (1, 0, 0) at origin.z - 1. Height is only added, as pitch and roll play no part.
  const float c = std::cos(yaw);
  const float s = std::sin(yaw);
  return S_VECTOR4{origin.x + c * local.x + s * local.z, origin.y + local.y, origin.z - s * local.x + c * local.z, 1.0f};
}

}  // namespace

int32_t CreateSegmentBody(const S_VECTOR4* from, CActModuleStatusBase* owner, const S_VECTOR4* to, int32_t* out) {
  // Writing the miss id first means every early return below leaves the caller's slot marked as a
  // miss.
  if (out != nullptr) *out = kCollisionMissId;
  if (from == nullptr || to == nullptr || owner == nullptr || SegmentPointIsBad(*from) || SegmentPointIsBad(*to)) {
    return kCollisionMissId;
  }
  const float radius = owner->GetHitRadius();
  if (!std::isfinite(radius) || radius < 0.0f) return kCollisionMissId;
  const float dx = to->x - from->x;
  const float dy = to->y - from->y;
  const float dz = to->z - from->z;
  const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
  // A segment of no length is a sphere about its point.
  const S_VECTOR4 axis = length > kNoScale ? S_VECTOR4{dx / length, dy / length, dz / length, 0.0f}
                                           : S_VECTOR4{0.0f, 1.0f, 0.0f, 0.0f};
  // From (0, 0, 0) to (0, 0, 10) gives axis (0, 0, 1), centre (0, 0, 5) and half length 5.
  // Swapping the ends flips only the axis.
  const S_VECTOR4 centre{from->x + dx * 0.5f, from->y + dy * 0.5f, from->z + dz * 0.5f, 1.0f};
  const hxgl::S_CE_CYLINDER capsule{centre, axis, length * 0.5f, radius};
  const int32_t id = AddCollisionCapsule(&capsule, kBodyKindShot, 0);
  if (id < 0 || id >= kCollisionIdCount) return kCollisionMissId;
  SetCollisionKind(id, kBodyKindShot);
  SetCollisionOwner(id, static_cast<uint16_t>(owner->index));
  SetCollisionExcludeMask(id, kSegmentBodyExcludeMask);
  if (out != nullptr) *out = id;
  return id;
}

// The destructor out of line keeps the class's virtual table in this file.
CActModuleCollisionPoly::~CActModuleCollisionPoly() = default;

// No body is made here; that waits for ClearContacts, which needs a row index of zero or more.
void CActModuleCollisionPoly::Setup() {
  kind = kBodyKindShot;
  shapeType = kPolyShapeType;
}

void CActModuleCollisionPoly::ReleaseBoxes() {
  for (int32_t& id : ids) {
    if (id >= 0 && id < kCollisionIdCount) QueueCollisionRelease(id);
    id = -1;
  }
}

void CActModuleCollisionPoly::Rebuild() {
  ReleaseBoxes();
  flags &= ~kPolyBodiesBuilt;
}

void CActModuleCollisionPoly::ClearContacts() {
  if (status == nullptr || status->owner == nullptr || segmentTableIndex < 0) return;
  CActModulePositionBase* position = status->owner->GetPosition();
  const uint8_t* row = GetActorServices().damageBoxRow(segmentTableIndex);
  if (position == nullptr || row == nullptr) return;
  // A NaN scale fails both comparisons and so builds nothing, while a negative one builds.
  const bool build = (flags & kPolyBodiesBuilt) == 0 && (scale > kNoScale || scale < -kNoScale);
  const float yaw = position->Rotation.y;
  for (int32_t j = kPolySegmentCount - 1; j >= 0; --j) {
    // The types sit three bytes apart, at 27 for segment 0 up to 45 for segment 6. A skipped
    // segment keeps its earlier end points and ids.
    const uint8_t type = row[kSegmentTypeByte + 3u * static_cast<uint32_t>(j)];
    if (type > 1) continue;
    S_VECTOR4 a{};
    S_VECTOR4 b{};
    if (!GetDamageBox(j, &a, &b, status->owner)) continue;
    const S_VECTOR4 from = PlaceAbout(a, position->Position, yaw);
    const S_VECTOR4 to = PlaceAbout(b, position->Position, yaw);
    if (build) {
      // No live id is overwritten here: Rebuild and Reset clear the built flag only after
      // ReleaseBoxes has set every slot to -1.
      CreateSegmentBody(&from, status, &to, &ids[2 * j]);
      CreateSegmentBody(&to, status, &from, &ids[2 * j + 1]);
      // A failed body stays absent (-1), as every released one does.
      if (!IsCollisionHit(ids[2 * j])) ids[2 * j] = -1;
      if (!IsCollisionHit(ids[2 * j + 1])) ids[2 * j + 1] = -1;
    }
    prevStart[j] = from;
    prevEnd[j] = to;
  }
  flags |= kPolyBodiesBuilt;
}

// Kind, shape and row index all become unset, so the module needs Setup and a new row index before
// ClearContacts does anything again.
void CActModuleCollisionPoly::Reset() {
  ReleaseBoxes();
  for (int32_t i = 0; i < kPolySegmentCount; ++i) {
    prevStart[i] = {0.0f, 0.0f, 0.0f, 1.0f};
    prevEnd[i] = {0.0f, 0.0f, 0.0f, 1.0f};
  }
  kind = -1;
  shapeType = kBodyShapeNone;
  lastLength = -1.0f;
  segmentTableIndex = -1;
  scale = 1.0f;
  spare = 0;
  mergeMode = 0;
  flags = 0;
}
