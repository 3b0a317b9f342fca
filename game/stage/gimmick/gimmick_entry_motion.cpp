/*
 * Gives gimmicks shared helpers for posing parts, reading effect slots, switching effects for a
 * whole object and stopping sounds. Pose data flows both ways: a part's pose can be pushed to its
 * collision object, or a part can be made to follow a collision body. In both cases the part's
 * matrix is rebuilt before its bounds. The effect slot reader uses the same local-to-world
 * conversion that is offered to callers. Null arguments are turned away at the top of the helpers,
 * and the sound helpers clear the caller's handle so that a sound is not stopped twice.
 */
#include "game/stage/gimmick/gimmick_entry_motion.h"

#include "engine/core/math/matrix_product.h"
#include "engine/core/math/quaternion.h"
#include "game/actor/collision/collision_world_context.h"
#include "game/stage/gimmick/gimmick_basic.h"
#include "game/stage/gimmick/gimmick_parts.h"
#include "game/stage/gimmick/gimmick_services.h"

using hxgl::S_MATRIX44;
using hxgl::S_VECTOR4;

namespace {

// The id a slot the definition lacks reports.
constexpr int32_t kNoEffectId = 255;

bool OwnedByGimmick(const StageObjectPart& part) {
  // A part without a definition counts as the gimmick's own; a nonzero effectControl keeps the
  // group-wide start and stop away from the part.
  return part.definition == nullptr || part.definition->effectControl == 0;
}

}  // namespace

// --- 1. Poses and collision ---

void RebuildEntryMatrix(StageObjectPart* entry, bool sync) {
  if (entry == nullptr) return;
  RebuildPartMatrix(entry);
  UpdatePartBounds(entry);
  // The matrix must be rebuilt first, as collision is synced to it. Without sync the collision
  // object stays where it was.
  if (sync) SyncPartCollision(entry, &entry->worldMatrix);
}

void SyncEntryCollisionFromPose(StageObjectPart* entry, const S_VECTOR4& position, const S_VECTOR4& rotation) {
  if (entry == nullptr) return;
  S_MATRIX44 matrix;
  // Only the collision moves: the part's own position, rotation and matrix are not touched, and no
  // scale enters this matrix.
  hxgl::MatrixFromQuatTrans(&matrix, &rotation, &position);
  SyncPartCollision(entry, &matrix);
}

void PlaceEntryFromGroup(const StageObjectRecord* group, StageObjectPart* entry) {
  if (group == nullptr || entry == nullptr || entry->definition == nullptr) return;
  const StagePartDefinition& definition = *entry->definition;
  S_MATRIX44 local;
  hxgl::MatrixFromEulerPos(&local, &definition.position, &definition.angles, &definition.scale);
  S_MATRIX44 world;
  // The local matrix comes first in the product, so the part's own offset and turn are applied
  // before the group's.
  hxgl::MatrixProduct(&world, &local, &group->worldMatrix);
  // Copied before PlacePartAt, which may write the rotation, so the fallback at the end still has
  // the earlier turn.
  const S_VECTOR4 kept = entry->rotation;
  PlacePartAt(entry, world);
  // The turn is read without the part's scale: a part squashed flat or
  // mirrored would otherwise give a NaN or a reflection. One that still
  // yields none keeps its rotation.
  S_MATRIX44 turnLocal;
  hxgl::MatrixFromEulerPosUnscaled(&turnLocal, &definition.position, &definition.angles);
  S_MATRIX44 turned;
  hxgl::MatrixProduct(&turned, &turnLocal, &group->worldMatrix);
  S_VECTOR4 translation;
  S_VECTOR4 rotation;
  S_VECTOR4 scale;
  hxgl::MatrixDecomposeToTransform(&translation, &rotation, &scale, &turned);
  if (!hxgl::Vec4SafeNormalize(&rotation, &entry->rotation)) entry->rotation = kept;
}

void FollowEntryCollisionBody(StageObjectPart* entry) {
  if (entry == nullptr || entry->collisionIds == nullptr || entry->collisionLocal == nullptr ||
      entry->collisionSlots <= 0) {
    return;
  }
  // Only the first collision slot drives the part, whatever the number of slots.
  const int32_t id = entry->collisionIds[0];
  if (id < 0 || id >= kCollisionIdCount || GetCollisionObject(id) == nullptr) return;
  S_VECTOR4 rotation{0.0f, 0.0f, 0.0f, 1.0f};
  GetCollisionOrientation(id, &rotation);
  S_MATRIX44 body;
  GetCollisionTransform(id, &body);
  const S_VECTOR4 centre{body.m[3][0], body.m[3][1], body.m[3][2], 1.0f};
  // A body the solver blew up would carry the part off to nowhere.
  if (!hxgl::Vec4IsFinite(&rotation) || !hxgl::Vec4IsFinite(&centre)) return;
  // The object stands at the part's collision local matrix times the part's
  // world; undoing that local matrix gives the part back exactly, wherever
  // the shape sits in the part's box.
  const S_MATRIX44 world = hxgl::MatrixProductOf(hxgl::MatrixInverseAffineOf(entry->collisionLocal[0]), body);
  S_VECTOR4 unit;
  // This last check stands before the first write, so a refused body leaves the part's pose
  // unchanged.
  if (!hxgl::Vec4SafeNormalize(&rotation, &unit)) return;
  entry->rotation = unit;
  // Unturned example: with a collision local offset of (0, 2, 0) and a body at (5, 7, 0), the part
  // lands at (5, 5, 0).
  entry->position = S_VECTOR4{world.m[3][0], world.m[3][1], world.m[3][2], 1.0f};
  // Collision is not synced here because the pose has just come from the body.
  RebuildPartMatrix(entry);
  UpdatePartBounds(entry);
}

void TransformEntryLocalPose(const StageObjectPart* entry, const S_VECTOR4& localPosition,
                             const S_VECTOR4& localAngles, S_VECTOR4* outPosition, S_VECTOR4* outAngles) {
  if (entry == nullptr) return;
  if (outPosition != nullptr) {
    const S_VECTOR4 point{localPosition.x, localPosition.y, localPosition.z, 1.0f};
    hxgl::TransformPoint(&entry->worldMatrix, &point, outPosition);
    outPosition->w = 1.0f;
  }
  if (outAngles != nullptr) {
    S_VECTOR4 local;
    hxgl::QuatFromEuler(&local, &localAngles);
    S_VECTOR4 turn;
    // Built from the part's rotation rather than its world matrix, which keeps the part's scale
    // out of the angles.
    hxgl::QuatMul(&turn, &entry->rotation, &local);
    // A part rotation that drifted off unit length would scale the matrix
    // the angles are read from.
    S_VECTOR4 unit;
    if (!hxgl::Vec4SafeNormalize(&turn, &unit)) unit = local;
    S_MATRIX44 m;
    hxgl::QuatToMatrix(&m, &unit);
    S_VECTOR4 angles{0.0f, 0.0f, 0.0f, 0.0f};
    hxgl::MatrixToEuler(&angles, &m);
    *outAngles = angles;
  }
}

bool GetGimmickOwnerPose(const CGimmickBasic* gimmick, S_VECTOR4* outPosition, S_MATRIX44* outMatrix) {
  if (gimmick == nullptr || gimmick->owner == nullptr) return false;
  if (outPosition != nullptr) *outPosition = gimmick->owner->position;
  // The matrix holds the owner's turn only; the position comes out separately.
  if (outMatrix != nullptr) hxgl::QuatToMatrix(outMatrix, &gimmick->owner->rotation);
  return true;
}

// --- 2. Effect slots ---

bool GetEntryEffectSpec(const StageObjectPart* entry, int32_t i, int32_t* outId, S_VECTOR4* outPosition,
                        S_VECTOR4* outAngles, bool local) {
  const StagePartEffectDefinition* effects = entry != nullptr ? entry->effectDefinition : nullptr;
  // The part's effect slots hold no more handles than kStagePartEffectSlots.
  const int32_t count = effects != nullptr ? effects->effectSlotCount : 0;
  // A slot out of range reports id 255 and leaves the position and angles unwritten.
  if (i < 0 || i >= count || i >= kStagePartEffectSlots) {
    if (outId != nullptr) *outId = kNoEffectId;
    return false;
  }
  const StagePartEffectPlacement placement =
      effects->placements != nullptr ? effects->placements[i] : StagePartEffectPlacement{};
  // Read as 16 unsigned bits, so a stored -1 becomes 65535; a negative id would pass the less-than
  // test in the return.
  const int32_t id = static_cast<uint16_t>(placement.effectId);
  if (outId != nullptr) *outId = id;
  if (local) {
    if (outPosition != nullptr) *outPosition = placement.position;
    if (outAngles != nullptr) *outAngles = placement.angles;
  } else {
    TransformEntryLocalPose(entry, placement.position, placement.angles, outPosition, outAngles);
  }
  // An id at or over the limit returns false, yet the id and pose outputs are already filled.
  return id < kGimmickEffectIdLimit;
}

// --- 3. Group-wide effects ---

bool StopGroupEffectsOwnedByGimmick(CGimmickBasic* gimmick) {
  if (gimmick == nullptr || gimmick->owner == nullptr) return false;
  StageObjectRecord* owner = gimmick->owner;
  for (int32_t i = 0; owner->firstEntry != nullptr && i < owner->entryCount; ++i) {
    if (OwnedByGimmick(owner->firstEntry[i])) StopPartEffects(&owner->firstEntry[i]);
  }
  return true;
}

bool StartGroupEffectsOwnedByGimmick(CGimmickBasic* gimmick) {
  if (gimmick == nullptr || gimmick->owner == nullptr) return false;
  StageObjectRecord* owner = gimmick->owner;
  bool any = false;
  for (int32_t i = 0; owner->firstEntry != nullptr && i < owner->entryCount; ++i) {
    // The start call stands before any in the expression; the other way round, the first success
    // would keep later parts from starting.
    if (OwnedByGimmick(owner->firstEntry[i])) any = StartPartEffects(&owner->firstEntry[i], false) || any;
  }
  return any;
}

// --- 4. Sounds ---

void StopGimmickLoopSound(int32_t* handle) {
  if (handle == nullptr) return;
  const GimmickServices& services = GetGimmickServices();
  // Zero means no sound here. The handle is cleared even if the sound had already ended by itself.
  if (*handle != 0 && services.isSoundPlaying(*handle)) services.stopSound(*handle);
  *handle = 0;
}

void ReleaseGimmickSound(int32_t* handle) {
  if (handle == nullptr) return;
  // The sound service's stop gives the handle back once the stop took.
  if (*handle != 0) GetGimmickServices().stopSound(*handle);
  *handle = 0;
}

bool StopGimmickSoundSlot(std::span<int32_t> slots, int32_t slot) {
  if (slot < 0 || static_cast<size_t>(slot) >= slots.size()) return false;
  int32_t& handle = slots[static_cast<size_t>(slot)];
  const GimmickServices& services = GetGimmickServices();
  // Slots mark empty with -1, not 0. A sound that has ended returns false and its old handle stays
  // in the slot.
  if (handle == -1 || !services.isSoundPlaying(handle)) return false;
  services.stopSound(handle);
  handle = -1;
  return true;
}
