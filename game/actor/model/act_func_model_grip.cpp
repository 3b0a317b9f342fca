/*
 * Lays a two-handed weapon across its holder's hands by one rigid turn and shift of the weapon's
 * bone matrices. Init keeps the status only for the accepted kinds, and Update follows it to the
 * holder, the holder's grip kind and the posed hand bones. Every check comes before the first
 * matrix write, so a false result leaves the weapon's pose as it was.
 */
#include "game/actor/model/act_func_model_grip.h"

#include "engine/core/math/quaternion.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/model_object_release_queue.h"
#include "game/actor/model/bone_pose_math.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/actor_rsc_tables.h"

namespace {

using hxgl::S_MATRIX44;
using hxgl::S_VECTOR4;

constexpr int32_t kGripKindTable = 11;
// The holder's hand bones: each hand is the midpoint of a pair.
constexpr int32_t kHandFirst[2] = {32, 31};
constexpr int32_t kHandSecond[2] = {56, 55};

// x, y, z averaged; w of the first bone.
S_VECTOR4 HandPosition(const S_MATRIX44* bones, int32_t first, int32_t second) {
  const S_VECTOR4 a = BonePosition(bones[first]);
  const S_VECTOR4 b = BonePosition(bones[second]);
  return S_VECTOR4{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f, a.w};
}

}  // namespace

int32_t GetGripKind(int32_t weaponType) {
  const ActorRscTables* tables = GetActorRscTables();
  const ActorRscTableLayout& layout = GetActorRscTableLayout(kGripKindTable);
  // The entry's last byte must lie inside the table too: weapon type 2 needs 3 * 12 = 36 bytes.
  // The sign test runs before the unsigned arithmetic, which would turn a negative type into a
  // huge one.
  if (tables == nullptr || weaponType < 0 || weaponType >= kGripWeaponTypeCount ||
      static_cast<uint32_t>(weaponType + 1) * kGripKindEntryBytes > layout.bytes) {
    return -1;
  }
  const uint8_t kind = tables->bytes[layout.offset + static_cast<uint32_t>(weaponType) * kGripKindEntryBytes + 1];
  return kind <= 3 ? kind : -1;
}

void CActFuncModelGrip::Init(CActModuleStatusBase* status) {
  GripStatus = status != nullptr && status->kind >= 94 && status->kind <= 106 ? status : nullptr;
}

bool CActFuncModelGrip::Update(CActModelObjectBase* object, int32_t /*detail*/) {
  CActDataBase* holder = GripStatus != nullptr ? GripStatus->heldLink : nullptr;
  if (holder == nullptr || object == nullptr) return false;
  CActModuleModelBase* holderModel = holder->GetModel();
  if (holderModel == nullptr || !holderModel->GetOption11()) return false;
  const int32_t kind = GetGripKind(holder->GetStatus()->GetWeaponTypeId());
  if (kind < 0) return false;

  const CActModelObjectBase* hands = holderModel->GetModelObject();
  // Bone 56 is the highest index read below, so the holder's model needs at least 57 bones.
  if (hands == nullptr || hands->GetBoneMatrices() == nullptr || hands->GetBoneCount() <= kHandSecond[0]) return false;
  const int32_t a = kind <= 1 ? 0 : 1;
  const S_VECTOR4 handA = HandPosition(hands->GetBoneMatrices(), kHandFirst[a], kHandSecond[a]);
  const S_VECTOR4 handB = HandPosition(hands->GetBoneMatrices(), kHandFirst[1 - a], kHandSecond[1 - a]);
  const S_VECTOR4 toB = Vec3Sub(handB, handA);
  // The negated comparison also fails NaN positions, not just hands that coincide; neither gives a
  // direction to lay the weapon along.
  if (!(hxgl::Vec3Length(&toB) > kBoneShortVector)) return false;

  const int32_t count = object->GetBoneCount();
  S_MATRIX44* bones = object->GetBoneMatrices();
  if (bones == nullptr || count == 0) return false;
  // The weapon's axis in the world: its root's x row, one way or the other.
  const float sign = kind == 0 || kind == 2 ? -1.0f : 1.0f;
  const S_VECTOR4 rootAxis{bones[0].m[0][0] * sign, bones[0].m[0][1] * sign, bones[0].m[0][2] * sign, 0.0f};
  if (!(hxgl::Vec3Length(&rootAxis) > kBoneShortVector)) return false;
  const S_VECTOR4 axis = UnitOr(rootAxis, rootAxis);
  const S_VECTOR4 dir = UnitOr(toB, toB);
  S_VECTOR4 turn;
  // The turn takes the second vector, the weapon's present axis, onto the first, the line from
  // hand A to hand B.
  hxgl::QuatFromTwoVectors(&dir, &axis, &turn);

  // The weapon moves as one body: every bone keeps its place relative to
  // the root, turned with it, and the root goes into hand A.
  const S_VECTOR4 rootBefore = BonePosition(bones[0]);
  // The first pass already moves bones[0], so offsets must be taken from the copy in rootBefore;
  // read from bones[0], the later bones would be measured from the hand.
  for (int32_t i = 0; i < count; ++i) {
    S_MATRIX44* bone = &bones[i];
    const S_VECTOR4 offset = Vec3Sub(BonePosition(*bone), rootBefore);
    S_VECTOR4 turned;
    hxgl::QuatRotateVec3(&turned, &offset, &turn);
    TurnBoneAxes(bone, turn);
    SetBonePosition(bone, Vec3AddScaled(handA, turned, 1.0f));
    bone->m[3][3] = bones[0].m[3][3];
  }
  return true;
}
