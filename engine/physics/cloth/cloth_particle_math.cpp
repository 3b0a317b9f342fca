/*
 * Carries the anchored particles of a cloth grid along with their nodes, computes the acceleration
 * of a free particle, and checks and sizes a grid's data beforehand. CheckGrid has to accept the
 * data first, because SkinAnchors uses the anchor indices without testing them. Anchor matrices
 * and colliders live in blocks pushed on the cloth set's work buffer, popped again before the
 * function that pushed them returns.
 */
#include "engine/physics/cloth/cloth_particle_math.h"

#include "engine/core/math/matrix_product.h"
#include "engine/physics/cloth/cloth_base_object.h"
#include "engine/physics/cloth/cloth_kernels.h"
#include "engine/physics/cloth/cloth_collider.h"
#include "engine/physics/cloth/cloth_object.h"
#include "engine/physics/cloth/cloth_set.h"
#include "engine/physics/cloth/cloth_work_buffer.h"
#include "engine/scene/model_attachment.h"
#include "engine/scene/model_data.h"

namespace hxgl::clothmath {

namespace {

// The top bit of a node number selects the sub-model and the other 31 bits are the index:
// 0x80000005 is node 5 of the sub-model.
constexpr uint32_t kSubModelNode = 0x80000000u;
const S_MATRIX44 kIdentityMatrix = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// Inverse bind x node matrix of one anchor, in world space.
void AnchorWorldMatrix(const CClothBaseObject* cloth, const S_CLOTH_ANCHOR& anchor,
                       const ClothPoseSnapshot* snapshot, S_MATRIX44* out) {
  const uint32_t node = static_cast<uint32_t>(anchor.node);
  const CModelData* data = (node & kSubModelNode) != 0 ? cloth->subModelData : cloth->modelData;
  const S_MATRIX44* inverseBind =
      data != nullptr && data->inverseBindMatrices != nullptr ? data->inverseBindMatrices->Get(node & ~kSubModelNode)
                                                              : nullptr;
  if (inverseBind == nullptr) inverseBind = &kIdentityMatrix;
  if (snapshot != nullptr) {
    S_MATRIX44* palette = nullptr;
    const int32_t slot = SnapshotPaletteSlot(snapshot, anchor.node, &palette);
    S_MATRIX44 nodeMatrix = kIdentityMatrix;
    if (slot >= 0) MatrixAffineCopy(&nodeMatrix, &palette[slot]);
    MatrixProduct(out, inverseBind, &nodeMatrix);
  } else if (cloth->owner != nullptr) {
    cloth->owner->MultiplyByNodeMatrix(node, out, inverseBind);
  } else {
    *out = *inverseBind;
  }
}

}  // namespace

void SkinAnchors(const CClothBaseObject* cloth, const S_CLOTH_ANCHOR_LIST* list, const ClothPoseSnapshot* snapshot,
                 uint32_t anchored, const S_VECTOR4* rest, const ClothAnchorSkin* skins, S_VECTOR4* targets,
                 S_VECTOR4* normals) {
  ClothWorkBuffer* buffer = cloth->clothSet != nullptr ? cloth->clothSet->workBuffer : nullptr;
  S_MATRIX44* matrices = nullptr;
  if (list != nullptr && list->count > 0 && buffer != nullptr) {
    matrices = static_cast<S_MATRIX44*>(buffer->Push(64u * list->count));
  }
  // A missing or empty list, no work buffer and a failed push all end here as 0 entries, and every
  // anchored particle then keeps its rest position.
  const uint32_t entries = matrices != nullptr ? list->count : 0;
  if (entries > 0) {
    // Anchors are placed in the frame the coming step uses.
    S_MATRIX44 world, inverse = kIdentityMatrix;
    cloth->ReadWorldMatrix(snapshot, &world);
    MatrixInverseAffine(&world, &inverse);
    for (uint32_t e = 0; e < entries; ++e) {
      S_MATRIX44 nodeWorld;
      AnchorWorldMatrix(cloth, list->anchors[e], snapshot, &nodeWorld);
      MatrixProduct(&matrices[e], &nodeWorld, &inverse);
    }
  }
  for (uint32_t i = 0; i < anchored; ++i) {
    const ClothAnchorSkin& skin = skins[i];
    const S_VECTOR4 restNormal = {skin.restNormal[0], skin.restNormal[1], skin.restNormal[2], skin.restNormal[3]};
    S_MATRIX44 blended = kIdentityMatrix;
    if (entries > 0) {
      // Weight counts 0 and 1 both take the first anchor in full, without reading weights[0].
      if (skin.weightCount < 2) {
        blended = matrices[skin.anchors[0]];
      } else {
        // The sum must start from zero, not from the identity set above. Weights are not
        // normalised: 0.25 and 0.75 on x translations 4 and 8 give 1 + 6 = 7, but weights that add
        // up to 0.5 would pull the particle towards the frame's origin.
        std::memset(&blended, 0, sizeof blended);
        for (uint32_t w = 0; w < skin.weightCount && w < 4; ++w) {
          const S_MATRIX44& m = matrices[skin.anchors[w]];
          for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) blended.m[r][c] += m.m[r][c] * skin.weights[w];
          }
        }
      }
    }
    targets[i] = TransformPoint(rest[i], blended);
    S_VECTOR4 normal = TransformDirection(restNormal, blended);
    const float length = Length(normal);
    normal = length > 1.1920929e-5f ? Scale(normal, 1.0f / length) : S_VECTOR4{0, 0, 0, 0};
    // Scale and the zero fallback both clear w, so the rest normal's w is put back last.
    normal.w = restNormal.w;
    normals[i] = normal;
  }
  // Pop pairs only with a push that succeeded; without this test it would take away a block this
  // function never pushed.
  if (matrices != nullptr) buffer->Pop();
}

void ResolveInitialContacts(CClothBaseObject* cloth, const ClothPoseSnapshot* snapshot, float dt, uint32_t first,
                            uint32_t end, S_VECTOR4* positions, const S_VECTOR4* directions) {
  ClothContactScratch* unused = nullptr;
  ClothCollider* colliders = cloth->PushColliders(snapshot, 0, dt, 1, &unused);
  if (colliders == nullptr) return;
  ResolveClothContacts(cloth->GetAttachmentCount(), first, end, positions, directions, colliders, true);
  cloth->clothSet->workBuffer->Pop();
}

const S_CLOTH_ANCHOR_LIST* AnchorListOf(const CModelData* data, uint32_t index) {
  if (data == nullptr || data->clothAnchorLists == nullptr) return nullptr;
  return data->clothAnchorLists->Get(index);
}

void MarkAnchorSkips(CClothBaseObject* cloth, const S_CLOTH_ANCHOR_LIST* list) {
  if (list == nullptr) return;
  for (uint32_t e = 0; e < list->count; ++e) cloth->MarkNodeSkips(list->anchors[e].node);
}

bool CheckGrid(const CModelData* data, uint32_t anchorList, const ClothNeighbourRecord* neighbours,
               uint32_t particles, const ClothAnchorSkin* skins, uint32_t anchored) {
  if (neighbours == nullptr || anchored > particles || (anchored > 0 && skins == nullptr)) return false;
  for (uint32_t i = 0; i < particles; ++i) {
    const ClothNeighbourRecord& r = neighbours[i];
    // -1 stands for no neighbour. The count is widened to signed 64 bits because against an
    // unsigned count -1 would turn into 4294967295 and be refused; 100 particles accept -1 to 99.
    for (int32_t index : {r.left, r.right, r.up, r.down}) {
      if (index < -1 || index >= static_cast<int64_t>(particles)) return false;
    }
  }
  const S_CLOTH_ANCHOR_LIST* list = AnchorListOf(data, anchorList);
  if (data != nullptr && data->clothAnchorLists != nullptr && list == nullptr) return false;
  if (list != nullptr && list->count > 0 && list->anchors == nullptr) return false;
  for (uint32_t i = 0; i < anchored; ++i) {
    const ClothAnchorSkin& skin = skins[i];
    if (skin.weightCount > 4) return false;
    // Mirrors SkinAnchors, which reads anchors[0] even at weight count 0, so that entry is checked
    // too.
    const uint32_t used = skin.weightCount < 2 ? 1 : skin.weightCount;
    for (uint32_t w = 0; list != nullptr && w < used; ++w) {
      if (skin.anchors[w] >= list->count) return false;
    }
  }
  return true;
}

uint32_t GridScratchReservation(uint32_t particles, uint32_t attachmentCapacity, uint32_t anchorEntries,
                                uint32_t strandBytes, uint32_t rowBytes) {
  const uint32_t particleBlock = 16u * particles;
  const uint32_t outer = ClothWorkBuffer::PushCost(particleBlock + 16u);
  uint32_t step = attachmentCapacity > 0
                      ? ClothWorkBuffer::PushCost(static_cast<uint32_t>(sizeof(ClothCollider)) * attachmentCapacity +
                                                  static_cast<uint32_t>(sizeof(ClothContactScratch)) * particles)
                      : ClothWorkBuffer::PushCost(particleBlock);
  if (strandBytes > 0) step += ClothWorkBuffer::PushCost(strandBytes);
  if (rowBytes > 0) step += ClothWorkBuffer::PushCost(rowBytes);
  const uint32_t anchors = anchorEntries > 0 ? ClothWorkBuffer::PushCost(64u * anchorEntries) : 0u;
  // SkinAnchors pops its matrices before it returns, so the larger of the two is enough. With 100
  // particles, 20 anchors and no attachments, strands or rows, the step asks for 1600 bytes and
  // the anchors for 1280, before PushCost.
  return outer + (step > anchors ? step : anchors);
}

// Works in the cloth's moving frame, so the frame's own motion appears as extra terms: Euler,
// centrifugal and Coriolis, followed by linear drag against the air. n must have length 1, or the
// split of the drag into its two parts is wrong.
S_VECTOR4 ParticleAcceleration(const S_VECTOR4& x, const S_VECTOR4& u, const S_VECTOR4& n,
                               const ClothFrameMotion& motion, const S_MATRIX44& world,
                               const ParticleAirParameters& air) {
  S_VECTOR4 wind = motion.externalForce;
  const float windSquared = Dot(wind, wind);
  if (air.gustAmount > 0.0f && windSquared > 1e-6f) {
    const S_VECTOR4 at = Scale(Add(TransformPoint(x, world), air.gustOrigin), air.gustRate * 0.01f);
    const float e = GradientNoise3(at.x, at.y, at.z);
    // Positive noise takes the full gust amount, negative noise a factor of at most 1: with amount
    // 3, noise 0.5 gives 1.5 and noise -0.5 gives -0.5.
    const float t = e >= 0.0f ? air.gustAmount * e : e * (air.gustAmount < 1.0f ? air.gustAmount : 1.0f);
    // The dot product over the wind's length is the cosine between normal and wind: at t = 1.5,
    // cosine 1 scales the wind by 2.5 and cosine 0 leaves it unchanged.
    wind = Scale(wind, 1.0f + t * Dot(n, wind) / std::sqrt(windSquared));
  }
  const S_VECTOR4& omega = motion.angularVelocity;
  S_VECTOR4 f = motion.gravityMinusAcceleration;
  f = Sub(f, Cross(motion.angularAcceleration, x));
  // Points away from the axis: omega (0, 0, 2) and x (1, 0, 0) give a double cross product of (-4,
  // 0, 0), so 4 is added along x.
  f = Sub(f, Cross(omega, Cross(omega, x)));
  f = Sub(f, Scale(Cross(omega, u), 2.0f));
  // Velocity of the particle against the air; one that moves exactly with the wind gets no drag.
  const S_VECTOR4 relative = Sub(Add(Add(motion.velocity, Cross(omega, x)), u), wind);
  const S_VECTOR4 normalPart = Scale(n, Dot(relative, n));
  const S_VECTOR4 tangentPart = Sub(relative, normalPart);
  f = Sub(f, Scale(normalPart, air.normalDrag));
  f = Sub(f, Scale(tangentPart, air.tangentialDrag));
  return f;
}

}  // namespace hxgl::clothmath
