/*
 * Simulates a grid of cloth vertices and turns the result into bone matrices. Create tests the
 * record's view before asking for memory, and SetUp splits one block into position arrays and
 * matrices. In Update skinning comes first, the simulated ranges then take back their last result,
 * and Step integrates, relaxes, collides and rebuilds the matrices, which the write-back methods
 * multiply by worldMatrix. Velocity is not stored: it is positions minus previousPositions, so
 * moving a vertex in one array alone gives it speed. Work-buffer blocks are popped in reverse
 * order of pushing.
 */
#include "engine/physics/cloth/skinned_cloth_object.h"

// Sections: descriptor, creation and set-up, update and step, skinning,
// constraints and matrices, write-back, reset.

#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/math/matrix_product.h"
#include "engine/physics/cloth/cloth_collider.h"
#include "engine/physics/cloth/cloth_kernels.h"
#include "engine/physics/cloth/cloth_particle_math.h"
#include "engine/physics/cloth/cloth_set.h"
#include "engine/physics/cloth/cloth_work_buffer.h"
#include "engine/physics/cloth/verlet_cloth_object.h"
#include "engine/scene/model_attachment.h"

namespace hxgl {

namespace {

using clothmath::kIdentity;
using clothmath::Unit;
using clothmath::Clamp01;

using clothmath::Add;
using clothmath::Cross;
using clothmath::Dot;
using clothmath::Length;
using clothmath::Scale;
using clothmath::Sub;

// At this limit the direction block of 16 * n + 16 bytes takes 1,048,576 bytes, well inside the
// 32-bit sizes used for it.
constexpr uint32_t kMaxVertices = 65535;
// Top bit of a driven node's number. WriteBones skips such nodes; WriteBonesFromSnapshot tests
// their slot against the sub-model's map value instead of the owner's.
constexpr uint32_t kSubModelNode = 0x80000000u;
constexpr uint16_t kNoSlot = 0xFFFF;
// Byte offset of flags in SkinnedVertexLink: four 4-byte indices and two floats come first, 16 + 8
// = 24. RelaxClothGrid finds the flag through this number, so a change of the struct's layout must
// change it too.
constexpr uint32_t kFixedFlagOffset = 24;


bool Fixed(const SkinnedVertexLink& link) { return (link.flags & 1u) != 0; }

// -1 stands for no neighbour. The upper bound is compared as a signed 64-bit value, since
// comparing with the unsigned n would turn -1 into 4294967295 and refuse it.
bool IndexOk(int32_t index, uint32_t n) { return index >= -1 && index < static_cast<int64_t>(n); }

// Later code tests links for -1 at most and then indexes with them, so numbers past the end have
// to be refused here. Ranges and chunk offsets are not tested because ForEachRange and SetUp bound
// them where they are read.
bool CheckDescriptor(const SkinnedDescriptorView& v) {
  const uint32_t n = v.vertices;
  if (n == 0 || n > kMaxVertices || v.rest == nullptr || v.links == nullptr || v.drivenNodes == nullptr) return false;
  if ((v.groupCount > 0 && v.groups == nullptr) || (v.skinCount > 0 && v.skins == nullptr) ||
      (v.chunkCount > 0 && v.chunks == nullptr) || (v.rangeCount > 0 && v.ranges == nullptr)) {
    return false;
  }
  // The negated comparison makes NaN fail too. Infinity is refused separately, because the step
  // length 1 / rate would become zero.
  if (!(v.parameters.rate > 0.0f) || !std::isfinite(v.parameters.rate)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    const SkinnedVertexLink& l = v.links[i];
    if (!IndexOk(l.left, n) || !IndexOk(l.right, n) || !IndexOk(l.up, n) || !IndexOk(l.down, n)) return false;
  }
  for (uint32_t s = 0; s < v.skinCount; ++s) {
    const SkinnedSkinRecord& r = v.skins[s];
    if (r.vertex >= n || r.count > 4) return false;
    for (uint32_t k = 0; k < r.count; ++k) {
      // SkinVertices reads these sources as vertex numbers, hence the bound n; a positive weight
      // names a node, which n does not limit. Zero belongs to the vertex side: its source is still
      // read there, though it adds nothing.
      if (!(r.weights[k] > 0.0f) && (r.sources[k] < 0 || static_cast<uint32_t>(r.sources[k]) >= n)) return false;
    }
  }
  return true;
}

}  // namespace

// ------------------------------------------------------------- descriptor ---

SkinnedDescriptorView SkinnedDescriptorView::From(const S_MODEL_SKINNED_CLOTH_RECORD* d) {
  // The parameters are copied into the view, but the arrays are only pointed to, so the record's
  // data must outlive the view and the object that keeps it.
  const uint32_t* w = d->words;
  SkinnedDescriptorView v{};
  v.node = static_cast<int32_t>(w[0]);
  v.vertices = w[1];
  v.groupCount = w[3];
  v.skinCount = w[4];
  v.chunkCount = w[5];
  v.chunkBytes = w[6];
  // Without ranges of its own the record carries one the loader made.
  v.rangeCount = w[7] != 0 ? w[7] : (d->arrays[7] != nullptr ? 1u : 0u);
  std::memcpy(&v.parameters, &w[12], sizeof v.parameters);
  v.rest = reinterpret_cast<const S_VECTOR4*>(d->arrays[0]);
  v.links = reinterpret_cast<const SkinnedVertexLink*>(d->arrays[1]);
  v.drivenNodes = reinterpret_cast<const int32_t*>(d->arrays[2]);
  v.groups = reinterpret_cast<const uint32_t*>(d->arrays[3]);
  v.skins = reinterpret_cast<const SkinnedSkinRecord*>(d->arrays[4]);
  v.chunks = reinterpret_cast<const SkinnedChunkEntry*>(d->arrays[5]);
  v.chunkData = d->arrays[6];
  v.ranges = reinterpret_cast<const SkinnedRange*>(d->arrays[7]);
  return v;
}

// ---------------------------------------------------- creation and set-up ---

CSkinnedClothObject* CSkinnedClothObject::Create(ClothSet* set, const S_MODEL_SKINNED_CLOTH_RECORD* descriptor,
                                                 CModelData* data, IModelAttachment* owner, CModelData* subData) {
  if (set == nullptr || descriptor == nullptr) return nullptr;
  const SkinnedDescriptorView view = SkinnedDescriptorView::From(descriptor);
  if (!CheckDescriptor(view)) return nullptr;
  const uint32_t header = RoundUp16(sizeof(CSkinnedClothObject));
  // A vertex needs three 16-byte positions and one 64-byte matrix, 112 bytes together: 100
  // vertices take 11,200 bytes after the header. SetUp carves the block by the same sum, so the
  // two must change together.
  const uint64_t derived = uint64_t{header} + 3ull * 16u * view.vertices + 64ull * view.vertices;
  return CreateKind<CSkinnedClothObject>(set, derived, view.groupCount, view.groups, data, descriptor, view, data,
                                         owner, subData);
}

CSkinnedClothObject::CSkinnedClothObject(uint32_t size, uint32_t derivedSize, ClothSet* set,
                                         const S_MODEL_SKINNED_CLOTH_RECORD* d, const SkinnedDescriptorView& v,
                                         CModelData* data, IModelAttachment* ownerModel, CModelData* subData,
                                         uint8_t* arrays)
    : CClothBaseObject(size, derivedSize, set, data, ownerModel, v.node, subData), descriptor(d), view(v) {
  SetUp(arrays);
}

// The block's rate must be positive, as Step and Reset divide by it. Both clocks return to zero,
// so a later call restarts the gust's time and drops the part of a step saved in timeRemainder.
void CSkinnedClothObject::CopyParameters(const SkinnedClothParameters& block) {
  parameters = block;
  rate = block.rate;
  warmUpTime = block.warmUpTime;
  warmUpStep = block.warmUpStep;
  collisionParameter = block.collisionParameter;
  noiseFrequency = block.noiseFrequency;
  // dragB feeds the tangential part and the excess of dragA over dragB the normal part: 0.5 and
  // 0.1 give about 12 and 3.
  normalDrag = (block.dragA - block.dragB) * 30.0f;
  tangentialDrag = block.dragB * 30.0f;
  noiseAmplitude = Clamp01(block.noiseAmplitude);
  timeRemainder = 0.0f;
  simulatedTime = 0.0f;
  gravity = {0.0f, -980.0f * block.gravityScale, 0.0f, 0.0f};
}

// The arrays lie one behind another. With 100 vertices, positions, previous positions, last result
// and matrices start at bytes 0, 1600, 3200 and 4800 of the block.
void CSkinnedClothObject::SetUp(uint8_t* arrays) {
  const uint32_t n = view.vertices;
  CopyParameters(view.parameters);
  S_VECTOR4* position = reinterpret_cast<S_VECTOR4*>(arrays);
  positions = position;
  previousPositions = position + n;
  lastResult = position + 2u * n;
  vertexMatrices = reinterpret_cast<S_MATRIX44*>(position + 3u * n);
  renderBuffers[0] = positions;
  renderBuffers[1] = lastResult;
  newResult.store(0);
  // Equal copies of the rest position mean zero starting velocity. The identity matters beyond the
  // first step, because BuildVertexMatrices leaves a vertex without enough neighbours as it finds
  // it.
  for (uint32_t i = 0; i < n; ++i) {
    positions[i] = clothmath::Point(view.rest[i]);
    lastResult[i] = positions[i];
    previousPositions[i] = positions[i];
    vertexMatrices[i] = kIdentity;
  }
  SelectAttachmentGroups(view.groupCount, view.groups);
  const uint32_t attachments = GetAttachmentCapacity();
  // Covers what is held at one time: Update's direction block and, with attachments, the collider
  // block that Step pushes on top of it. The first size must stay equal to the one passed to
  // BeginParticleUpdate.
  scratchReservation =
      ClothWorkBuffer::PushCost(16u * n + 16u) +
      (attachments > 0 ? ClothWorkBuffer::PushCost(static_cast<uint32_t>(sizeof(ClothCollider)) * attachments +
                                                   static_cast<uint32_t>(sizeof(ClothContactScratch)) * n)
                       : 0u);
  countsAsWorkBufferUser = clothSet->ReserveScratch(scratchReservation);
  ComputeGridFrame(view.rest, view.links, sizeof(SkinnedVertexLink), n, false, &referenceFrame,
                   &inverseReferenceFrame);
  // The last blend-weight chunk counts; one that would pass the chunk
  // data is not read.
  for (uint32_t c = 0; c < view.chunkCount; ++c) {
    const SkinnedChunkEntry& chunk = view.chunks[c];
    if (chunk.tag != kSkinnedBlendChunkTag) continue;
    // One float per vertex must fit: 100 vertices at offset 64 need at least 464 bytes of chunk
    // data. The sum is done in 64 bits, so a huge offset cannot wrap round and pass. A later
    // tagged chunk that does not fit clears the pointer set by an earlier one.
    const bool inside = view.chunkData != nullptr && uint64_t{chunk.offset} + 4ull * n <= view.chunkBytes;
    blendWeights = inside ? view.chunkData + chunk.offset : nullptr;
  }
}

void CSkinnedClothObject::RefreshSkipMask() {
  CClothBaseObject::RefreshSkipMask();
  for (uint32_t i = 0; i < view.vertices; ++i) MarkNodeSkips(view.drivenNodes[i]);
}

template <typename Visit>
void CSkinnedClothObject::ForEachRange(Visit visit) const {
  const uint32_t n = view.vertices;
  for (uint32_t r = 0; r < view.rangeCount; ++r) {
    SkinnedRange range;
    std::memcpy(&range, &view.ranges[r], sizeof range);
    const uint32_t last = range.last < n ? range.last : n - 1;
    if (range.first <= last) visit(range.first, last + 1);
  }
}

// -------------------------------------------------------- update and step ---

void CSkinnedClothObject::Update(float dt, const ClothPoseSnapshot* snapshot) {
  const uint32_t n = view.vertices;
  // Step divides by dt, so a zero or negative time must not get that far.
  if (dt <= 0.0f) {
    FollowFrame(snapshot, dt);
    return;
  }
  auto* directions =
      static_cast<S_VECTOR4*>(BeginParticleUpdate(dt, snapshot, n, 16u * n + 16u, &positions, &lastResult));
  // Null means that no block is held. After this point both exits have to pop the block.
  if (directions == nullptr) return;
  ClothWorkBuffer* buffer = clothSet->workBuffer;
  if ((GetFlags() & CLOTH_FLAG_RESET) != 0) {
    // Reset skins, warms up and steps by itself, so the normal path is left out for this update.
    Reset(directions, snapshot, false);
    buffer->Pop();
    return;
  }
  // Skin records may name vertices inside the ranges as well, so the copy from lastResult has to
  // follow; the other order would replace simulated positions with skinned ones.
  SkinVertices(positions, directions, snapshot);
  // The simulated vertices go on from the previous result.
  ForEachRange([&](uint32_t first, uint32_t end) {
    std::memcpy(static_cast<void*>(positions + first), lastResult + first, sizeof(S_VECTOR4) * (end - first));
  });
  if (solverMode != 0) {
    Step(directions, snapshot, dt);
  } else {
    FollowFrame(snapshot, dt);
  }
  buffer->Pop();
}

void CSkinnedClothObject::Step(S_VECTOR4* directions, const ClothPoseSnapshot* snapshot, float dt) {
  ClothFrameMotion motion;
  bool teleported = false;
  // Reset calls Step again, so ResetFrameAndAttachments must leave a frame that ComputeFrameMotion
  // accepts, or the two would go on calling each other.
  if (!ComputeFrameMotion(snapshot, &motion, dt, 1.0f / dt, &teleported)) {
    Reset(directions, snapshot, teleported);
    return;
  }
  // dt only decides whether a step is due; the step itself has the fixed length h, 1/60 s at rate
  // 60. When none is due, positions and matrices stay as they are.
  if (!clothmath::TakeOneStep(rate, &timeRemainder, dt)) return;
  const float h = 1.0f / rate;

  ClothWorkBuffer* buffer = clothSet->workBuffer;
  const uint32_t n = view.vertices;
  const uint32_t colliderCount = GetAttachmentCount();
  ClothContactScratch* contacts = nullptr;
  // Null means that nothing was pushed: collisions are then skipped, and so is the Pop at the end.
  ClothCollider* colliders = PushColliders(snapshot, n, h, 1, &contacts);
  // Normals replace the skinned directions inside the ranges. They are taken before the vertices
  // move, so the air forces act on the shape at the start of the step.
  ForEachRange([&](uint32_t first, uint32_t end) {
    ComputeParticleNormals(first, end, directions, positions, view.links, sizeof(SkinnedVertexLink));
  });
  const float keep = 1.0f - Clamp01(parameters.damping);
  simulatedTime += h;
  // With the amplitude in 0..1 the gust of the particle kinds is this
  // kind's noise term: w (1 + amplitude x noise x (n . w) / |w|).
  clothmath::ParticleAirParameters air{noiseAmplitude, noiseFrequency, normalDrag, tangentialDrag, {0, 0, 0, 0}};
  air.gustOrigin = Scale(clothmath::TransformDirection(motion.externalForce, worldMatrix), -simulatedTime);
  const float hh = h * h;
  // The last displacement, cut by damping, is carried on and h * h times the acceleration is
  // added. With x = 10, previous 9.5, keep 0.9, h = 1/60 and a = -980 the result is 10 + 0.45 -
  // 0.272 = 10.178. The displacement is per step, so it stands for velocity only while h stays
  // constant.
  ForEachRange([&](uint32_t first, uint32_t end) {
    for (uint32_t i = first; i < end; ++i) {
      const S_VECTOR4 x = positions[i];
      const S_VECTOR4 v = Sub(x, previousPositions[i]);
      const S_VECTOR4 a = clothmath::ParticleAcceleration(x, v, directions[i], motion, worldMatrix, air);
      previousPositions[i] = x;
      positions[i] = {x.x + keep * v.x + hh * a.x, x.y + keep * v.y + hh * a.y, x.z + keep * v.z + hh * a.z, x.w};
    }
  });
  clothmath::AddScaledTo(&motion.externalForce, motion.linearAcceleration, -h);
  clothmath::AddScaledTo(&motion.angularVelocity, motion.angularAcceleration, h);
  // Collision comes after relaxation in each pass, so the constraints do not have the last word
  // over a contact.
  for (uint32_t pass = 0; pass < parameters.iterations; ++pass) {
    SolveConstraints();
    if (colliders == nullptr) continue;
    // Collision runs once per range and pass, but a single call per step gets advance: with 3
    // ranges and 4 passes, the first of 12.
    bool advance = pass == 0;
    ForEachRange([&](uint32_t first, uint32_t end) {
      CollideClothParticles(colliderCount, first, end, previousPositions, positions, contacts, collisionParameter,
                            colliders, advance);
      advance = false;
    });
  }
  // Weight 1 keeps the new position and 0 returns the vertex to previousPositions: weight 0.25
  // with new 8 and old 4 gives 5. The float is copied out by bytes because a chunk offset need not
  // be aligned.
  if (blendWeights != nullptr) {
    for (uint32_t i = 0; i < n; ++i) {
      if (Fixed(view.links[i])) continue;
      float weight;
      std::memcpy(&weight, blendWeights + 4u * i, sizeof weight);
      S_VECTOR4& p = positions[i];
      const S_VECTOR4& q = previousPositions[i];
      p = {weight * p.x + (1.0f - weight) * q.x, weight * p.y + (1.0f - weight) * q.y,
           weight * p.z + (1.0f - weight) * q.z, q.w};
    }
  }
  BuildVertexMatrices();
  if (colliders != nullptr) buffer->Pop();
}

// --------------------------------------------------------------- skinning ---

void CSkinnedClothObject::SkinVertices(S_VECTOR4* out, S_VECTOR4* directions,
                                       const ClothPoseSnapshot* snapshot) const {
  // The inverse of the cloth node's matrix brings the sources into the cloth's own space.
  S_MATRIX44 reference = kIdentity;
  if (snapshot != nullptr) {
    S_MATRIX44 node;
    ReadWorldMatrix(snapshot, &node);
    MatrixInverseAffine(&node, &reference);
  } else if (owner != nullptr) {
    owner->GetNodeInverseMatrix(static_cast<uint32_t>(nodeIndex), &reference);
  }
  // Record order matters: a record may build on vertices placed earlier in this loop, so those
  // must come first. Weights are not divided by their sum, so their sizes have to add up to 1.
  for (uint32_t s = 0; s < view.skinCount; ++s) {
    const SkinnedSkinRecord& record = view.skins[s];
    S_VECTOR4& p = out[record.vertex];
    S_VECTOR4& d = directions[record.vertex];
    p = {0, 0, 0, 1};
    d = {0, 0, 0, 1};
    for (uint32_t k = 0; k < record.count; ++k) {
      float w = record.weights[k];
      const int32_t source = record.sources[k];
      S_VECTOR4 at, along;
      if (w > 0.0f) {
        S_MATRIX44 node = kIdentity;
        if (snapshot != nullptr) {
          S_MATRIX44* palette = nullptr;
          const int32_t slot = SnapshotPaletteSlot(snapshot, source, &palette);
          if (slot < 0) continue;  // a node the map does not hold
          node = palette[slot];
        } else if (owner != nullptr) {
          owner->GetNodeMatrix(static_cast<uint32_t>(source), &node);
        }
        // Row 3 of the node's matrix gives the position and row 2 the direction.
        const S_VECTOR4 translation = {node.m[3][0], node.m[3][1], node.m[3][2], node.m[3][3]};
        Vec4Transform(&at, &reference, &translation);
        along = clothmath::TransformDirection({node.m[2][0], node.m[2][1], node.m[2][2], 0.0f}, reference);
      } else {
        // Weight -0.5 with source 3 adds half of vertex 3's values. They are already in the
        // cloth's space, so reference is not applied again.
        at = out[source];
        along = directions[source];
        w = -w;
      }
      clothmath::AddScaledTo(&p, at, w);
      clothmath::AddScaledTo(&d, along, w);
    }
    const float length = Length(d);
    // A direction that cancels out has none to give: it stays zero.
    if (length > 0.0f) {
      d.x /= length;
      d.y /= length;
      d.z /= length;
    }
  }
}

// ------------------------------------------------ constraints and matrices ---

void CSkinnedClothObject::SolveConstraints() {
  // A stiffness above 1 would carry a correction past its rest length, hence the clamps.
  const ClothRelaxParameters p{Clamp01(parameters.stiffnessH), Clamp01(parameters.stiffnessV),
                               Clamp01(parameters.stiffnessD), parameters.bendToRest != 0,
                               parameters.twist,                parameters.swing,
                               &referenceFrame,                 &inverseReferenceFrame};
  // The anchored count is 0 here: fixed vertices are found by their flag, wherever they stand in
  // the grid.
  RelaxClothGrid(positions, view.rest, view.links, sizeof(SkinnedVertexLink), view.vertices, 0,
                 static_cast<int32_t>(kFixedFlagOffset), p);
}

// Row x runs along the down link, y is normal to the sheet, and z is the left direction made
// square to x. Down (0,-1,0) and left (-1,0,0) give y = (0,0,1), z = (-1,0,0) and x = (0,-1,0).
void CSkinnedClothObject::BuildVertexMatrices() {
  const uint32_t n = view.vertices;
  const S_VECTOR4* p = positions;
  for (uint32_t i = 0; i < n; ++i) {
    const SkinnedVertexLink& l = view.links[i];
    // Without a neighbour along a direction the matrix keeps its value.
    if ((l.down < 0 && l.up < 0) || (l.left < 0 && l.right < 0)) continue;
    // At an edge the opposite neighbour serves with the difference reversed, so the direction
    // still points the same way and the matrix does not flip.
    const S_VECTOR4 e1 = Unit(l.down >= 0 ? Sub(p[l.down], p[i]) : Sub(p[i], p[l.up]));
    const S_VECTOR4 e2 = Unit(l.left >= 0 ? Sub(p[l.left], p[i]) : Sub(p[i], p[l.right]));
    const S_VECTOR4 y = Unit(Cross(e2, e1));
    const S_VECTOR4 z = Unit(Cross(e1, y));
    const S_VECTOR4 x = Unit(Cross(y, z));
    S_MATRIX44& m = vertexMatrices[i];
    m = {{{x.x, x.y, x.z, 0}, {y.x, y.y, y.z, 0}, {z.x, z.y, z.z, 0}, {p[i].x, p[i].y, p[i].z, 1}}};
  }
}

void CSkinnedClothObject::ClearVelocities(const ClothPoseSnapshot* snapshot) {
  SetFrame(snapshot);
  std::memcpy(static_cast<void*>(previousPositions), positions, sizeof(S_VECTOR4) * view.vertices);
}

// ------------------------------------------------------------- write-back ---

void CSkinnedClothObject::WriteBones(S_MATRIX44* palette, uint32_t paletteSize, uint32_t variation) const {
  const S_MESH_GROUP* group = modelData != nullptr ? modelData->GetGroup(variation) : nullptr;
  const S_MODEL_SKELETON* skeleton = group != nullptr ? group->skeleton : nullptr;
  if (palette == nullptr || skeleton == nullptr || skeleton->nodeMap == nullptr) return;
  for (uint32_t i = 0; i < view.vertices; ++i) {
    const uint32_t node = static_cast<uint32_t>(view.drivenNodes[i]);
    // The cast gives a negative number such as -1 the top bit, so it is skipped instead of
    // indexing the map.
    if ((node & kSubModelNode) != 0 || node >= skeleton->mapLength) continue;
    const uint16_t slot = skeleton->nodeMap[node];
    if (slot == kNoSlot || slot >= paletteSize) continue;
    // Translation sits in row 3, so the left factor applies first: cloth space, then world.
    MatrixProduct(&palette[slot], &vertexMatrices[i], &worldMatrix);
  }
}

void CSkinnedClothObject::WriteBonesFromSnapshot(const ClothPoseSnapshot* snapshot) const {
  if (snapshot == nullptr) return;
  for (uint32_t i = 0; i < view.vertices; ++i) {
    const int32_t node = view.drivenNodes[i];
    S_MATRIX44* palette = nullptr;
    const int32_t slot = SnapshotPaletteSlot(snapshot, node, &palette);
    // The slot must be tested against the count of the palette it belongs to, and the node's top
    // bit tells which one that is.
    const intptr_t bones = (static_cast<uint32_t>(node) & kSubModelNode) != 0 ? snapshot->subMapValue
                                                                              : snapshot->ownerMapValue;
    if (slot < 0 || slot >= bones) continue;
    MatrixProduct(&palette[slot], &vertexMatrices[i], &worldMatrix);
  }
}

// ------------------------------------------------------------------ reset ---

void CSkinnedClothObject::Reset(S_VECTOR4* directions, const ClothPoseSnapshot* snapshot, bool teleported) {
  const uint32_t n = view.vertices;
  // The frame is reset before skinning and stepping, which both work relative to it.
  ResetFrameAndAttachments(snapshot);
  SkinVertices(positions, directions, snapshot);
  // Simulated vertices start from rest, while those outside the ranges keep the skinned place just
  // given.
  ForEachRange([&](uint32_t first, uint32_t end) {
    for (uint32_t i = first; i < end; ++i) positions[i] = clothmath::Point(view.rest[i]);
  });
  // Without this copy the jump to the rest shape would count as velocity in the first step.
  std::memcpy(static_cast<void*>(previousPositions), positions, sizeof(S_VECTOR4) * n);
  ForEachRange([&](uint32_t first, uint32_t end) {
    ComputeParticleNormals(first, end, directions, positions, view.links, sizeof(SkinnedVertexLink));
  });
  if (collisionsEnabled != 0) {
    ForEachRange([&](uint32_t first, uint32_t end) {
      clothmath::ResolveInitialContacts(this, snapshot, 1.0f, first, end, positions, directions);
    });
  }
  // Warm-up steps let the cloth settle but also build up speed. ClearVelocities drops that speed
  // at the end, so the next update starts from the settled shape without motion.
  clothmath::RunWarmUp(warmUpTime, warmUpStep, teleported, teleportWarmUpScale,
                       [&] { Step(directions, snapshot, warmUpStep); });
  Step(directions, snapshot, 1.0f / rate);
  ClearVelocities(snapshot);
}

}  // namespace hxgl
