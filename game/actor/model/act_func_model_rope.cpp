/*
 * Poses a weapon's rope bones after animation, driven by a table record chosen by the rope id.
 * Init takes the id and, for weapon statuses, a block of nodes that carries the last pose from one
 * update to the next. Update reads the record, gathers the matrices into a work context and runs
 * one of three modes: bending chains towards their earlier pose, hanging a range of bones from an
 * anchor, or hanging it with a trailing end. Chains claim nodes in the order they run, so that
 * order must stay the same between updates.
 */
#include "game/actor/model/act_func_model_rope.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/vector4.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_rope_pool.h"
#include "game/actor/core/model_object_release_queue.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/actor_rsc_tables.h"
#include "game/actor/model/bone_pose_math.h"

namespace {

using hxgl::S_MATRIX44;
using hxgl::S_VECTOR4;

constexpr int32_t kRopeRecordTable = 7;
constexpr float kShortSegment = 0.0011920929f;
constexpr float kHalfTurn = 3.14159265f;
constexpr float kDegreesToRadians = kHalfTurn / 180.0f;

bool IsWeaponStatusKind(int32_t kind) { return kind >= 94 && kind <= 106; }

void StoreNode(RopeNode* node, const S_MATRIX44& m) {
  S_VECTOR4 q;
  hxgl::MatrixToQuat(&q, &m);
  S_VECTOR4 unit{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::Vec4SafeNormalize(&q, &unit);
  std::memcpy(node->rotation, &unit, sizeof node->rotation);
  const S_VECTOR4 p = BonePosition(m);
  std::memcpy(node->translation, &p, sizeof node->translation);
}

S_VECTOR4 NodePosition(const RopeNode& node) {
  return S_VECTOR4{node.translation[0], node.translation[1], node.translation[2], node.translation[3]};
}

}  // namespace

int32_t RopeHolderIndex(const CActModuleStatusBase* status) {
  CActDataBase* holder = status != nullptr ? status->heldLink : nullptr;
  return holder != nullptr ? holder->GetStatus()->index : kRopeOwnerNone;
}

// Gathers what one update works on. Without a block the capacity is 0, which stops the modes that
// need earlier nodes but not the plain hanging one.
RopeWorkContext MakeRopeWorkContext(CActModelObjectBase* object, int32_t detail, RopeWorkBlock* block) {
  RopeWorkContext context;
  context.detail = detail;
  context.block = block;
  context.capacity = block != nullptr ? kRopeNodesPerBlock : 0;
  if (object == nullptr) return context;
  const hxgl::S_MODEL_SKELETON* skeleton = object->GetSkeleton();
  if (skeleton != nullptr && skeleton->bones != nullptr && object->GetBoneMatrices() != nullptr) {
    context.bones = object->GetBoneMatrices();
    context.skeleton = skeleton->bones;
    // The smaller count keeps every bone index valid in both the skeleton and the matrix array.
    context.boneCount = std::min<int32_t>(skeleton->boneCount, object->GetBoneCount());
  }
  // Anchor indices refer to the parent object's bones; an object without a parent is its own
  // anchor skeleton.
  const hxgl::CModelObject* holder = object->GetParent() != nullptr ? object->GetParent() : object;
  context.anchorBones = holder->GetBoneMatrices();
  context.anchorCount = context.anchorBones != nullptr ? holder->GetBoneCount() : 0;
  return context;
}

// Bone indices and the mode are read as signed, so 0xFF becomes -1, while slack, droop and bend
// are unsigned and reach 255. Bytes 3 and 4 serve two readings, and the mode decides which one
// applies.
RopeRecord DecodeRopeRecord(const uint8_t bytes[kRopeRecordReadBytes]) {
  int8_t b[kRopeRecordReadBytes];
  std::memcpy(b, bytes, sizeof b);
  RopeRecord record;
  record.anchorBone = b[0];
  record.lastBone = b[1];
  record.mode = b[2];
  record.firstBone = b[3];
  record.slack = bytes[4];
  for (int32_t i = 0; i < kRopeChainCount; ++i) {
    // Chain 0 shares the range's bytes 3..5; chains 1 and 2 follow.
    const int32_t at = 3 + 3 * i;
    record.chains[i].entry = b[at];
    record.chains[i].droop = bytes[at + 1];
    record.chains[i].maxBend = bytes[at + 2];
  }
  return record;
}

bool ReadRopeRecord(int32_t ropeId, RopeRecord* out) {
  const ActorRscTables* tables = GetActorRscTables();
  const ActorRscTableLayout& layout = GetActorRscTableLayout(kRopeRecordTable);
  // An id of -1, as Release leaves it, stops here, and `out` is then left unwritten.
  if (tables == nullptr || ropeId < 0 || ropeId >= kRopeIdLimit ||
      static_cast<uint32_t>(ropeId + 1) * kRopeRecordBytes > layout.bytes) {
    return false;
  }
  *out = DecodeRopeRecord(tables->bytes + layout.offset + static_cast<uint32_t>(ropeId) * kRopeRecordBytes);
  return true;
}

bool ApplyRopeRecord(const RopeRecord& record, RopeWorkContext* context) {
  switch (record.mode) {
    case 0: {
      bool ran = false;
      for (const RopeRecord::Chain& chain : record.chains) {
        if (chain.entry == -1) continue;
        // The non-short-circuit |= lets each chain run even after an earlier one succeeded. Droop
        // is in hundredths and the bend in degrees: bytes 50 and 90 give 0.5 and about 1.571
        // radians.
        ran |= BendChain(context, chain.entry, static_cast<float>(chain.droop) / 100.0f,
                         static_cast<float>(chain.maxBend) * kDegreesToRadians);
      }
      return ran;
    }
    case 1:
      return HangRope(context, record.anchorBone, record.firstBone, record.lastBone,
                      static_cast<float>(record.slack) / 100.0f);
    case 2:
      return SwingRope(context, record.anchorBone, record.firstBone, record.lastBone,
                       static_cast<float>(record.slack) / 100.0f);
    default: return false;
  }
}

// Collects the entry bone and its descendants, side branches included, in one forward pass. This
// relies on parents being stored before their children. With entry 4 and parents 5->4, 6->2, 7->5
// the result is 4, 5, 7. BendChain needs this order, since it looks up each parent among the bones
// already handled.
int32_t CollectRopeChain(const RopeWorkContext& context, int32_t entry, int32_t out[kRopeChainBoneLimit]) {
  const int32_t bones = context.boneCount;
  if (entry < 0 || entry >= bones) return 0;
  const hxgl::S_MODEL_BONE* skeleton = context.skeleton;
  int32_t count = 0;
  out[count++] = entry;
  for (int32_t bone = entry + 1; bone < bones && count < kRopeChainBoneLimit; ++bone) {
    const int32_t parent = skeleton[bone].parent;
    if (std::find(out, out + count, parent) != out + count) out[count++] = bone;
  }
  return count;
}

// Lets each bone below the entry lag towards its direction in the stored pose, within a cone
// around the animated direction. Segment lengths stay as animated and the entry bone itself does
// not move. A chain that does not fit in the remaining nodes is refused before anything is
// written.
bool BendChain(RopeWorkContext* context, int32_t entry, float droop, float maxBend) {
  int32_t chain[kRopeChainBoneLimit];
  const int32_t count = CollectRopeChain(*context, entry, chain);
  if (count == 0 || context->block == nullptr || context->capacity < context->used + count) return false;
  S_MATRIX44* bones = context->bones;
  const hxgl::S_MODEL_BONE* skeleton = context->skeleton;
  RopeNode* previous = context->block->nodes + context->used;
  // No two directions lie more than a half turn apart: a wider bend (the
  // record's byte reaches 255 degrees) holds nothing, where its cosine
  // alone would fold the bone onto the mirrored side of the cone.
  const float bend = std::min(maxBend, kHalfTurn);
  const float cosMax = std::cos(bend);
  const float sinMax = std::sin(bend);

  // The new pose is built aside because later segments are still measured between the animated
  // matrices of their parents.
  S_MATRIX44 posed[kRopeChainBoneLimit];
  posed[0] = bones[chain[0]];
  S_VECTOR4 turn{0.0f, 0.0f, 0.0f, 1.0f};
  for (int32_t i = 1; i < count; ++i) {
    posed[i] = bones[chain[i]];
    const int32_t p = static_cast<int32_t>(std::find(chain, chain + i, skeleton[chain[i]].parent) - chain);
    const S_VECTOR4 segment = Vec3Sub(BonePosition(bones[chain[i]]), BonePosition(bones[chain[p]]));
    const float length = hxgl::Vec3Length(&segment);
    // A bone practically on its parent has no direction to bend, so it keeps its animated matrix;
    // the negated test catches NaN too.
    if (!(length >= kShortSegment)) continue;
    S_VECTOR4 d;
    // The animated direction is first carried along by the turns gathered so far, so the bend
    // limit is measured against the already bent chain.
    hxgl::QuatRotateVec3(&d, &segment, &turn);
    d = UnitOr(d, S_VECTOR4{0.0f, -1.0f, 0.0f, 0.0f});
    S_VECTOR4 lag = Vec3Sub(NodePosition(previous[i]), NodePosition(previous[p]));
    // The droop is subtracted before normalising, so it pulls short segments down more. A level
    // segment of length 10 with droop 1 tips about 5.7 degrees, and more on following updates
    // until it hangs down or meets the cone.
    lag.y -= droop;
    S_VECTOR4 t = UnitOr(lag, S_VECTOR4{0.0f, -1.0f, 0.0f, 0.0f});
    const float cosine = hxgl::Vec3Dot(&t, &d);
    if (cosine < cosMax) {
      // Back onto the cone of the maximum bend around the animated
      // direction; straight against it any side will do.
      S_VECTOR4 side = Vec3AddScaled(t, d, -cosine);
      if (!(hxgl::Vec3Length(&side) >= kBoneShortVector)) {
        // The helper axis is switched when the direction lies near x, since a cross product with a
        // parallel axis would vanish.
        const S_VECTOR4 other = std::fabs(d.x) < 0.9f ? S_VECTOR4{1.0f, 0.0f, 0.0f, 0.0f} : S_VECTOR4{0.0f, 0.0f, 1.0f, 0.0f};
        hxgl::Vec3Cross(&side, &d, &other);
      }
      side = UnitOr(side, side);
      // With a limit of 60 degrees this gives 0.5 of the animated direction plus 0.866 of the
      // perpendicular side, which is again a unit vector.
      t = Vec3AddScaled(S_VECTOR4{d.x * cosMax, d.y * cosMax, d.z * cosMax, 0.0f}, side, sinMax);
    }
    S_VECTOR4 step;
    hxgl::QuatFromTwoVectors(&t, &d, &step);
    // The step is added on top of the gathered turn, and the whole turn is then applied to the
    // animated axes, not to axes turned before.
    hxgl::QuatMul(&turn, &step, &turn);
    TurnBoneAxes(&posed[i], turn);
    const S_VECTOR4 parentAt = BonePosition(posed[p]);
    SetBonePosition(&posed[i], Vec3AddScaled(parentAt, t, length));
  }
  for (int32_t i = 1; i < count; ++i) bones[chain[i]] = posed[i];
  for (int32_t i = 0; i < count; ++i) StoreNode(&previous[i], posed[i]);
  // Moves past this chain's nodes so that the record's next chain does not overwrite them.
  context->used += count;
  return true;
}

namespace {

// The bone turned so that its x axis points along `toward`; a direction (or
// an axis) too short to have one leaves it unturned.
void PointBoneAxis(S_MATRIX44* bone, const S_VECTOR4& toward) {
  const S_VECTOR4 axisRow{bone->m[0][0], bone->m[0][1], bone->m[0][2], 0.0f};
  if (!(hxgl::Vec3Length(&toward) >= kBoneShortVector) || !(hxgl::Vec3Length(&axisRow) >= kBoneShortVector)) return;
  const S_VECTOR4 axis = UnitOr(axisRow, axisRow);
  const S_VECTOR4 dir = UnitOr(toward, toward);
  S_VECTOR4 q;
  hxgl::QuatFromTwoVectors(&dir, &axis, &q);
  TurnBoneAxes(bone, q);
}

// Bones first..first + n - 1 on the sagging line from the first bone to
// `end`; n is 2..128.
void HangRange(S_MATRIX44* matrices, int32_t first, int32_t n, const S_VECTOR4& end, float slack) {
  const S_VECTOR4 start = BonePosition(matrices[first]);
  const S_VECTOR4 span = Vec3Sub(end, start);
  const int32_t m = n / 2;
  // Half the height difference plus 10 units per whole slack: ends 20 apart in height with slack
  // 0.5 sag by 15.
  const float h = std::fabs(start.y - end.y) * 0.5f + 10.0f * slack;
  S_VECTOR4 at[kRopeChainBoneLimit];
  for (int32_t k = 0; k < n; ++k) {
    at[k] = Vec3AddScaled(start, span, static_cast<float>(k) / static_cast<float>(n - 1));
    // The ends are left out explicitly because the parabola reaches zero at the far end only for
    // odd n. With n = 4 and m = 2, k = 3 would still drop by 0.75 h and miss the anchor.
    if (k > 0 && k < n - 1) {
      const float off = static_cast<float>(k - m) / static_cast<float>(m);
      // For n = 5 and h = 10 the three inner bones drop by 7.5, 10 and 7.5.
      at[k].y -= h - h * off * off;
    }
  }
  for (int32_t k = 0; k < n; ++k) {
    S_MATRIX44* bone = &matrices[first + k];
    // The last bone has no successor to point at and keeps its animated axes.
    if (k + 1 < n) PointBoneAxis(bone, Vec3Sub(at[k + 1], at[k]));
    SetBonePosition(bone, at[k]);
  }
}

// The range's bones and anchor as the hanging modes need them: false for a
// range of fewer than `least` bones or anything outside the skeletons.
bool RangeFits(const RopeWorkContext* context, int32_t anchor, int32_t first, int32_t last, int32_t least) {
  const int32_t n = last - first + 1;
  if (first < 0 || last >= context->boneCount || n < least || n > kRopeChainBoneLimit) return false;
  // The anchor is a bone of the skeleton the weapon is attached to.
  return anchor >= 0 && anchor < context->anchorCount;
}

}  // namespace

// Uses no stored nodes, so it works without a block and depends only on the current pose.
bool HangRope(RopeWorkContext* context, int32_t anchor, int32_t first, int32_t last, float slack) {
  if (!RangeFits(context, anchor, first, last, 2)) return false;
  HangRange(context->bones, first, last - first + 1, BonePosition(context->anchorBones[anchor]), slack);
  return true;
}

bool SwingRope(RopeWorkContext* context, int32_t anchor, int32_t first, int32_t last, float slack) {
  // Four bones at least, because the last two are set aside and HangRange divides by its count
  // minus one.
  if (!RangeFits(context, anchor, first, last, 4)) return false;
  S_MATRIX44* matrices = context->bones;
  const S_VECTOR4 end = BonePosition(context->anchorBones[anchor]);
  // The range hangs without its last two bones; they are the pair at its
  // end: the first of them takes its predecessor's pose, the last sits on
  // the anchor.
  HangRange(matrices, first, last - first - 1, end, slack);
  matrices[last - 1] = matrices[last - 2];
  matrices[last] = matrices[last - 2];
  SetBonePosition(&matrices[last], end);

  // The chain below the range trails its own previous-frame pose, one node
  // every second bone, as far as the block has room.
  int32_t chain[kRopeChainBoneLimit];
  int32_t count = CollectRopeChain(*context, last + 1, chain);
  count = std::min({count, kRopeNodesPerBlock, context->capacity - context->used});
  // The range is already hung by now, so a missing block or an absent tail still counts as a
  // change.
  if (count <= 0 || context->block == nullptr) return true;
  RopeNode* previous = context->block->nodes + context->used;
  // Nodes stand on the even chain entries: 5 bones give nodes at 0, 2 and 4, and 4 bones give 0
  // and 2.
  const int32_t nodes = (count + 1) / 2;
  S_VECTOR4 at[kRopeNodesPerBlock];
  at[0] = BonePosition(matrices[chain[0]]);
  const S_VECTOR4 rootAxis{matrices[chain[0]].m[0][0], matrices[chain[0]].m[0][1], matrices[chain[0]].m[0][2], 0.0f};
  for (int32_t j = 0; j + 1 < nodes; ++j) {
    S_VECTOR4 d;
    float length;
    if (j == 0) {
      d = UnitOr(rootAxis, S_VECTOR4{0.0f, -1.0f, 0.0f, 0.0f});
      length = 10.0f;
    } else {
      const S_VECTOR4 before = Vec3Sub(NodePosition(previous[2 * (j + 1)]), NodePosition(previous[2 * j]));
      length = hxgl::Vec3Length(&before);
      // Collapsed or non-finite stored nodes would pass their spacing on to every later update, so
      // a fixed length replaces it.
      if (std::fabs(length) <= 0.1f || !std::isfinite(length)) length = 20.0f;
      S_VECTOR4 toward = Vec3Sub(NodePosition(previous[2 * (j + 1)]), at[j]);
      toward = UnitOr(toward, toward);
      // Lowering a unit vector by 1 turns a level trail 45 degrees down; one pointing straight up
      // cancels to zero and takes the downward fallback.
      toward.y -= 1.0f;
      d = UnitOr(toward, S_VECTOR4{0.0f, -1.0f, 0.0f, 0.0f});
    }
    at[j + 1] = Vec3AddScaled(at[j], d, length);
  }
  for (int32_t j = 0; j < nodes; ++j) {
    S_MATRIX44* bone = &matrices[chain[2 * j]];
    if (j + 1 < nodes) PointBoneAxis(bone, Vec3Sub(at[j + 1], at[j]));
    SetBonePosition(bone, at[j]);
    // An odd chain ends on a node without its pair.
    if (2 * j + 1 < count) matrices[chain[2 * j + 1]] = *bone;
  }
  // Stored only after the whole tail is placed, since the loop above still reads the earlier
  // nodes.
  for (int32_t i = 0; i < count; ++i) StoreNode(&previous[i], matrices[chain[i]]);
  context->used += count;
  return true;
}

// ------------------------------------------------------------ the rope

CActFuncModelRope::~CActFuncModelRope() { CActFuncModelRope::Release(); }

// Gives back the block held before, then sets the id for whatever status comes in. Only weapon
// statuses ask for a block, keyed by holder and slot, and a new one is reset so that no former
// rope's pose leaks into the first update.
void CActFuncModelRope::Init(CActModuleStatusBase* status) {
  Release();
  if (status == nullptr) return;
  RopeId = status->GetResourceId();
  if (!IsWeaponStatusKind(status->kind)) return;
  ActorManager* manager = GetActorManager();
  if (manager == nullptr) return;
  RopeBlock = AcquireRopeBlock(RopeHolderIndex(status), status->GetWeaponSlot(), &manager->ropes, RopeId);
  if (RopeBlock != nullptr) ResetRopeBlock(RopeBlock);
}

void CActFuncModelRope::Release() {
  if (RopeBlock != nullptr) {
    // Without a manager there is no pool to return the block to, and the pointer is simply
    // forgotten.
    if (ActorManager* manager = GetActorManager()) ReleaseRopeBlock(&manager->ropes, RopeBlock);
  }
  RopeBlock = nullptr;
  RopeId = -1;
}

bool CActFuncModelRope::Update(CActModelObjectBase* object, int32_t detail) {
  RopeRecord record;
  if (object == nullptr || !ReadRopeRecord(RopeId, &record)) return false;
  // The context is made anew for each update; the block alone carries the rope's pose onwards.
  RopeWorkContext context = MakeRopeWorkContext(object, detail, RopeBlock);
  return ApplyRopeRecord(record, &context);
}
