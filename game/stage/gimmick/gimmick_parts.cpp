/*
 * Carries out what gimmicks ask of their parts: collision objects, showing and hiding, effects,
 * distance culling and camera shake. Most gimmick calls turn a part number into a range of the
 * owner's parts and then run a per-part function on each. The state they share sits in the part:
 * its flags, its collision ids, where -1 marks an empty slot, and its effect slots, where
 * kStagePartNoEffect marks a free one. Collision is created only while the no-collision flag is
 * clear, so flags have to be changed before creation is asked for.
 */
#include "game/stage/gimmick/gimmick_parts.h"

#include <algorithm>

#include "engine/core/math/matrix_product.h"
#include "game/actor/collision/collision_world_context.h"
#include "game/actor/collision/physics_body_table.h"
#include "game/stage/gimmick/gimmick_basic.h"
#include "game/stage/gimmick/gimmick_debris.h"
#include "game/stage/gimmick/gimmick_entry_motion.h"
#include "game/stage/gimmick/gimmick_materials.h"
#include "game/stage/gimmick/gimmick_services.h"

namespace {

using hxgl::S_MATRIX44;
using hxgl::S_VECTOR4;

// Both bits are taken out of a part's exclude mask on creation: the first when its definition has
// a collision option above 0, the second when it is registered as static.
constexpr uint32_t kMaskNoOptionBit = 0x10;
constexpr uint32_t kMaskStaticBit = 0x20;
// A part without definition counts as this level-of-detail class.
constexpr int32_t kDefaultLodClass = 5;
// Distance at which a shake has faded to nothing; the fall is linear, so at 1500 half the strength
// is left.
constexpr float kShakeReach = 3000.0f;

S_MATRIX44 Identity() { return S_MATRIX44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}; }

// Has to hold before any slot is read: both arrays are indexed by the same slot number, up to
// collisionSlots.
bool HasCollisionSlots(const StageObjectPart* part) {
  return part->collisionIds != nullptr && part->collisionLocal != nullptr && part->collisionSlots > 0;
}

int32_t EffectSlotCount(const StageObjectPart* part) {
  if (part->effectDefinition == nullptr) return 0;
  // The count comes from the definition, so it is clamped to the slots a part really has before it
  // bounds an index.
  return std::clamp(part->effectDefinition->effectSlotCount, 0, kStagePartEffectSlots);
}

// The parts a service works on: all for -1, else the one part; false for an
// index outside the owner's list or a gimmick without owner.
bool PartRange(const CGimmickBasic* gimmick, int32_t part, int32_t* first, int32_t* last) {
  if (gimmick == nullptr || gimmick->owner == nullptr) return false;
  const StageObjectRecord* owner = gimmick->owner;
  // An owner without a part list counts as having 0 parts: asking for all parts then succeeds with
  // an empty range, while asking for a single part fails.
  const int32_t count = owner->firstEntry != nullptr ? owner->entryCount : 0;
  if (part == kGimmickAllParts) {
    *first = 0;
    *last = count;
    return true;
  }
  if (part < 0 || part >= count) return false;
  *first = part;
  *last = part + 1;
  return true;
}

}  // namespace

// Takes a single part number only; kGimmickAllParts gives null here, unlike in the services that
// use PartRange.
StageObjectPart* GetGimmickPart(const CGimmickBasic* gimmick, int32_t n) {
  if (gimmick == nullptr || gimmick->owner == nullptr || gimmick->owner->firstEntry == nullptr) return nullptr;
  if (n < 0 || n >= gimmick->owner->entryCount) return nullptr;
  return &gimmick->owner->firstEntry[n];
}

// --- 1. Collision ---

bool CreatePartCollision(StageObjectPart* part) {
  if (part == nullptr) return false;
  // Slot 0 stands for the whole set, since creation fills the slots from 0 upwards and a failure
  // releases them all. This makes repeated calls harmless.
  if (HasCollisionSlots(part) && part->collisionIds[0] != -1) return true;
  // A part barred from collision, like one without shapes, counts as success with nothing created.
  if ((part->flags & kStagePartNoCollision) != 0) return true;
  const StagePartCollisionData* data = part->collisionData;
  const int32_t shapeCount = data != nullptr && data->shapes != nullptr ? data->shapeCount : 0;
  // A part whose arrays cannot hold an id per shape gets none rather than
  // a write past them.
  bool ok = shapeCount <= 0 || (HasCollisionSlots(part) && shapeCount <= part->collisionSlots);
  for (int32_t i = 0; ok && i < shapeCount; ++i) {
    const StagePartShape& shape = data->shapes[i];
    // Only templates of kind 1 can be turned into objects here; one other shape fails the whole
    // part.
    if (shape.shapeTemplate == nullptr || shape.templateKind != 1) {
      ok = false;
      break;
    }
    uint32_t mask = GetStageKindExcludeMask(part->collisionGroup);
    if (part->definition != nullptr && part->definition->collisionOption > 0) mask &= ~kMaskNoOptionBit;
    if (part->collisionKind == kStagePartCollisionStatic) mask &= ~kMaskStaticBit;
    // The group is the object's kind in the collision world, the collision
    // kind its registration mode (1 a static body, 2 a dynamic one).
    const int32_t id = CreateObjectFromTemplate(shape.shapeTemplate, part->collisionGroup, part->collisionKind);
    if (id == -1) {
      ok = false;
      break;
    }
    // Stored at once, before the next shape is tried, so that a later failure finds this object
    // and releases it.
    part->collisionIds[i] = id;
    SetCollisionExcludeMask(id, mask);
    // The local matrix holds the shape's offset alone, in the translation row; a shape has no
    // rotation of its own relative to the part.
    S_MATRIX44 local = Identity();
    local.m[3][0] = shape.offset.x;
    local.m[3][1] = shape.offset.y;
    local.m[3][2] = shape.offset.z;
    part->collisionLocal[i] = local;
    SetCollisionOwner(id, part->objectId);
    if (part->collisionKind == kStagePartCollisionDynamic) {
      // Registered in mode 2, the body is dynamic already; it takes the
      // material's mass and coefficients.
      const GimmickMaterial& material = GetGimmickMaterial(part->definition != nullptr ? part->definition->material : 0);
      SetPhysicsMaterial(id, material.density, material.firstCoefficient, material.secondCoefficient);
    }
  }
  if (!ok) {
    // All or nothing: when the third shape fails, the two objects already made are released and
    // the part is left without collision.
    ReleasePartCollision(part);
    return false;
  }
  // The objects were created without a place and get it here, so the part's worldMatrix must be up
  // to date before creation.
  SyncPartCollision(part, &part->worldMatrix);
  return true;
}

int32_t ReleasePartCollision(StageObjectPart* part) {
  if (part == nullptr || !HasCollisionSlots(part)) return 0;
  int32_t handed = 0;
  // Runs over all slots rather than the shape count and skips the empty ones, so it also clears a
  // set that creation left half filled.
  for (int32_t i = 0; i < part->collisionSlots; ++i) {
    if (part->collisionIds[i] == -1) continue;
    // A full release list keeps the object alive in the world; the part
    // forgets it either way, so it is never released twice.
    QueueCollisionRelease(part->collisionIds[i]);
    part->collisionIds[i] = -1;
    part->collisionLocal[i] = Identity();
    ++handed;
  }
  return handed;
}

void SyncPartCollision(StageObjectPart* part, const S_MATRIX44* matrix) {
  if (part == nullptr || matrix == nullptr || !HasCollisionSlots(part)) return;
  for (int32_t i = 0; i < part->collisionSlots; ++i) {
    if (part->collisionIds[i] == -1) continue;
    S_MATRIX44 world;
    // Combining the local offset with the given matrix keeps each shape in its place on the part
    // when the part moves or turns.
    hxgl::MatrixProduct(&world, &part->collisionLocal[i], matrix);
    // The object (and its body) takes the placement as its orientation and
    // shape centre.
    S_VECTOR4 q;
    hxgl::MatrixToQuat(&q, &world);
    // The matrix may carry scale or rounding drift, so the quaternion is brought back to unit
    // length before it is used as an orientation.
    hxgl::Vec4NormalizeInPlace(&q);
    const S_VECTOR4 centre{world.m[3][0], world.m[3][1], world.m[3][2], 1.0f};
    SetCollisionOrientation(part->collisionIds[i], &q);
    SetCollisionCentre(part->collisionIds[i], &centre);
  }
}

// Keeps the matrix, position, rotation, bounds and collision of a part in step. Writing
// worldMatrix alone would leave the others at the old place. The part must not be null, and the
// matrix is stored first because the later steps work from the part.
void PlacePartAt(StageObjectPart* part, const S_MATRIX44& world) {
  part->worldMatrix = world;
  part->position = S_VECTOR4{world.m[3][0], world.m[3][1], world.m[3][2], 1.0f};
  hxgl::MatrixToQuat(&part->rotation, &part->worldMatrix);
  UpdatePartBounds(part);
  SyncPartCollision(part, &part->worldMatrix);
}

// --- 2. Show and hide ---

bool ShowGimmickPart(CGimmickBasic* gimmick, int32_t part) {
  int32_t first = 0;
  int32_t last = 0;
  if (!PartRange(gimmick, part, &first, &last)) return false;
  for (int32_t i = first; i < last; ++i) {
    StageObjectPart* p = &gimmick->owner->firstEntry[i];
    // Cleared before the call below, which creates nothing while the no-collision flag is set. Its
    // result is dropped, so true means the part number was valid, not that collision exists.
    p->flags &= ~(kStagePartHidden | kStagePartNoCollision);
    CreatePartCollision(p);
  }
  return true;
}

void HidePart(StageObjectPart* part, bool quiet) {
  if (part == nullptr) return;
  // Debris comes only from a part that is still shown, so hiding it twice does not throw debris
  // twice; the test must therefore run before the hidden flag is set.
  if ((part->flags & kStagePartHidden) == 0 && part->definition != nullptr && part->definition->debrisFlags != 0 &&
      !quiet) {
    SpawnPartDebris(part);
  }
  part->flags |= kStagePartHidden;
  ReleasePartCollision(part);
  // Keeps a later CreatePartCollision from bringing the objects back while the part is hidden.
  // Running effects are not stopped by hiding.
  part->flags |= kStagePartNoCollision;
}

bool HideGimmickPart(CGimmickBasic* gimmick, int32_t part, bool quiet) {
  int32_t first = 0;
  int32_t last = 0;
  if (!PartRange(gimmick, part, &first, &last)) return false;
  for (int32_t i = first; i < last; ++i) HidePart(&gimmick->owner->firstEntry[i], quiet);
  // One shake per call, however many parts were hidden, and also when they were hidden already. It
  // is centred on the owner and lasts 1 s, or 60 frames.
  if (!quiet) ShakeCameraAt(&gimmick->owner->centre, kGimmickShakeImpact, 1.0f);
  return true;
}

// Leaves the hidden flag alone, so a shown part can be made passable and a hidden one solid.
void SetPartCollision(StageObjectPart* part, bool on) {
  if (part == nullptr) return;
  if (on) {
    part->flags &= ~kStagePartNoCollision;
    CreatePartCollision(part);
  } else {
    part->flags |= kStagePartNoCollision;
    ReleasePartCollision(part);
  }
}

bool SetGimmickPartCollision(CGimmickBasic* gimmick, int32_t part, bool on) {
  int32_t first = 0;
  int32_t last = 0;
  if (!PartRange(gimmick, part, &first, &last)) return false;
  for (int32_t i = first; i < last; ++i) SetPartCollision(&gimmick->owner->firstEntry[i], on);
  return true;
}

void ShowAllParts(StageObjectRecord* owner) {
  if (owner == nullptr || owner->firstEntry == nullptr) return;
  for (int32_t i = 0; i < owner->entryCount; ++i) {
    StageObjectPart* p = &owner->firstEntry[i];
    p->flags &= ~(kStagePartHidden | kStagePartNoCollision);
    CreatePartCollision(p);
  }
}

void HideAllParts(StageObjectRecord* owner) {
  if (owner == nullptr || owner->firstEntry == nullptr) return;
  // Always quiet: no debris here, and no shake since the gimmick call is not used.
  for (int32_t i = 0; i < owner->entryCount; ++i) HidePart(&owner->firstEntry[i], true);
}

// --- 3. Effects ---

bool StartPartEffect(StageObjectPart* part, int32_t slot, bool withId, const S_VECTOR4* position,
                     const S_VECTOR4* angles) {
  if (part == nullptr || slot < 0 || slot >= EffectSlotCount(part)) return false;
  // A running effect is not restarted; it must be stopped first to free the slot.
  if (part->effectSlots[slot] != kStagePartNoEffect) return false;
  // A slot whose effect id is none of the effects starts nothing.
  if (!GetEntryEffectSpec(part, slot, nullptr, nullptr, nullptr, true)) return false;
  const int32_t handle =
      GetGimmickServices().startStageEffect(part, slot, withId ? part->objectId : -1, position, angles);
  // The handle is kept in a byte and must stay below the free mark, or the slot would later read
  // as empty or name another effect.
  if (handle < 0 || handle >= kStagePartNoEffect) return false;
  part->effectSlots[slot] = static_cast<uint8_t>(handle);
  return true;
}

bool StopPartEffect(StageObjectPart* part, int32_t slot) {
  // Bounded by the part's slots, not by its definition's count, so an effect can be stopped even
  // when the definition names fewer slots or is absent.
  if (part == nullptr || slot < 0 || slot >= kStagePartEffectSlots) return false;
  if (part->effectSlots[slot] == kStagePartNoEffect) return false;
  GetGimmickServices().stopStageEffect(part->effectSlots[slot]);
  part->effectSlots[slot] = kStagePartNoEffect;
  return true;
}

bool StartPartEffects(StageObjectPart* part, bool withId) {
  if (part == nullptr) return false;
  bool any = false;
  for (int32_t slot = 0; slot < EffectSlotCount(part); ++slot) {
    // The call stands before the || on purpose: the other way round, the first effect started
    // would keep the remaining slots from being tried.
    any = StartPartEffect(part, slot, withId, nullptr, nullptr) || any;
  }
  return any;
}

bool StopPartEffects(StageObjectPart* part) {
  if (part == nullptr) return false;
  bool any = false;
  for (int32_t slot = 0; slot < kStagePartEffectSlots; ++slot) any = StopPartEffect(part, slot) || any;
  return any;
}

// Takes the part before the slot, while StopGimmickEffect takes the slot first. Both are plain
// integers, so swapped arguments compile. True says the part number was valid, not that an effect
// started.
bool StartGimmickEffect(CGimmickBasic* gimmick, int32_t part, bool withId, int32_t slot) {
  int32_t first = 0;
  int32_t last = 0;
  if (!PartRange(gimmick, part, &first, &last)) return false;
  for (int32_t i = first; i < last; ++i) {
    StageObjectPart* p = &gimmick->owner->firstEntry[i];
    if (slot == kGimmickAllSlots) {
      StartPartEffects(p, withId);
    } else {
      StartPartEffect(p, slot, withId, nullptr, nullptr);
    }
  }
  return true;
}

bool StopGimmickEffect(CGimmickBasic* gimmick, int32_t slot, int32_t part) {
  int32_t first = 0;
  int32_t last = 0;
  if (!PartRange(gimmick, part, &first, &last)) return false;
  for (int32_t i = first; i < last; ++i) {
    StageObjectPart* p = &gimmick->owner->firstEntry[i];
    if (slot == kGimmickAllSlots) {
      StopPartEffects(p);
    } else {
      StopPartEffect(p, slot);
    }
  }
  return true;
}

// --- 4. Culling ---

bool IsGimmickCulled(const CGimmickBasic* gimmick, float maxDistance, int32_t part) {
  int32_t first = 0;
  int32_t last = 0;
  // A gimmick without owner or a wrong part number counts as culled, so callers do no work for it.
  if (!PartRange(gimmick, part, &first, &last)) return true;
  const GimmickServices& services = GetGimmickServices();
  const int32_t cameraCount = services.secondCameraInUse() ? 2 : 1;
  // The low 16 bits of the id are the index the visibility service expects: id 0x00020005 gives 5.
  const int32_t objectIndex = gimmick->owner->id & 0xFFFF;
  bool seen = false;
  for (int32_t c = 0; c < cameraCount; ++c) seen = services.objectVisible(c, objectIndex) || seen;
  if (!seen) return true;
  const float extra = services.isDemoEventType6() ? kStageDrawBiasEvent : 0.0f;
  for (int32_t c = 0; c < cameraCount; ++c) {
    S_VECTOR4 camera{};
    // A camera without a position is passed over; if none has one, the gimmick is culled even
    // though it was seen.
    if (!services.cameraPosition(c, &camera)) continue;
    for (int32_t i = first; i < last; ++i) {
      const StageObjectPart& p = gimmick->owner->firstEntry[i];
      const int32_t lodClass =
          std::clamp(p.definition != nullptr ? static_cast<int32_t>(p.definition->lodClass) : kDefaultLodClass, 0, 9);
      // With radius 400, a limit of 5000 and a draw distance of 3000 the threshold is 200 + 3000 =
      // 3200, plus the event bias if set. The smaller of the two distances wins.
      const float threshold = 0.5f * p.radius + std::min(maxDistance, services.drawDistance(lodClass)) + extra;
      // One near part keeps the whole range unculled. Each camera is measured, not just the one
      // that saw the object, and hidden parts count too.
      if (hxgl::Vec3Distance(&camera, &p.centre) < threshold) return false;
    }
  }
  return true;
}

// A pure distance test: visibility and draw distance play no part and hidden parts are skipped.
// Bad input gives false, meaning not near, the opposite leaning to IsGimmickCulled.
bool IsCameraNearParts(const StageObjectRecord* owner, float distance, int32_t part) {
  if (owner == nullptr || owner->firstEntry == nullptr) return false;
  int32_t first = 0;
  int32_t last = owner->entryCount;
  if (part != kGimmickAllParts) {
    if (part < 0 || part >= owner->entryCount) return false;
    first = part;
    last = part + 1;
  }
  const GimmickServices& services = GetGimmickServices();
  const int32_t cameraCount = services.secondCameraInUse() ? 2 : 1;
  for (int32_t c = 0; c < cameraCount; ++c) {
    S_VECTOR4 camera{};
    if (!services.cameraPosition(c, &camera)) continue;
    for (int32_t i = first; i < last; ++i) {
      const StageObjectPart& p = owner->firstEntry[i];
      if ((p.flags & kStagePartHidden) != 0) continue;
      if (hxgl::Vec3Distance(&camera, &p.centre) < distance) return true;
    }
  }
  return false;
}

// Acts only when the culled state changes, with gate->suspended as its memory, so it can run every
// frame without restarting effects. An effect started elsewhere while the gate is suspended is not
// stopped by it.
void StepGimmickEffectGate(CGimmickBasic* gimmick, GimmickEffectGate* gate, void (*startEffects)(CGimmickBasic*)) {
  if (gimmick == nullptr || gate == nullptr) return;
  const bool culled = IsGimmickCulled(gimmick, kGimmickNoDistanceLimit, kGimmickAllParts);
  if (gate->suspended != 0) {
    if (!culled) {
      // The callback chooses which effects come back, since the gate does not record what was
      // running when it stopped them all.
      if (startEffects != nullptr) startEffects(gimmick);
      gate->suspended = 0;
    }
  } else if (culled) {
    StopGimmickEffect(gimmick, kGimmickAllSlots, kGimmickAllParts);
    gate->suspended = 1;
  }
}

// --- 5. Camera shake ---

bool ShakeCameraAt(const S_VECTOR4* position, int32_t kind, float seconds) {
  if (position == nullptr) return true;
  const GimmickServices& services = GetGimmickServices();
  S_VECTOR4 camera{};
  // Only camera 0 is measured. Every path returns true, so the result does not tell whether a
  // shake took place.
  if (!services.cameraPosition(0, &camera)) return true;
  // Falls from 1 at the camera to 0 at the reach: 750 units away gives 1 - 0.25 = 0.75.
  const float strength = 1.0f - hxgl::Vec3Distance(&camera, position) / kShakeReach;
  // Farther than the reach the strength would turn the shake's amplitude
  // over; such a shake is not felt at all. A position or a length that is
  // no number, or a negative length, shakes nothing either (a length of 0
  // is the impact's single jolt), and the frame count stays a count.
  if (!(strength > 0.0f) || !(seconds >= 0.0f)) return true;
  constexpr float kMostFrames = 2147483520.0f;  // the largest float below 2^31
  // One second gives 60 frames. The cap comes before the cast because converting a float of 2^31
  // or more to int32_t is undefined.
  services.shakeCamera(kind, static_cast<int32_t>(std::min(seconds * 60.0f, kMostFrames)), strength);
  return true;
}
