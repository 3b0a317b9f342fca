/*
 * Simulates a patch of cloth as particles held by springs, shear quads and anchor planes, built
 * from one model descriptor. Creation checks the descriptor and sizes a single block; the
 * constructor carves up that block and derives the constraints from the rest pose. An update moves
 * the anchored particles to their skinned targets, then takes a fixed or a variable step, and both
 * end in the same sub-step: forces, prediction, strand lengths, collisions, velocities, strand
 * limits. The renderer's two buffers are the position arrays themselves, and the older one doubles
 * as the prediction. Temporary memory is pushed and popped on the set's work buffer in stack
 * order.
 */
#include "engine/physics/cloth/cloth_object.h"

// Sections: descriptor, creation and construction, update, steps, forces
// and strands, reset.

#include <cmath>
#include <cstring>
#include <new>

#include "engine/physics/cloth/cloth_collider.h"
#include "engine/physics/cloth/cloth_kernels.h"
#include "engine/physics/cloth/cloth_particle_math.h"
#include "engine/physics/cloth/cloth_set.h"
#include "engine/physics/cloth/cloth_work_buffer.h"

namespace hxgl {

namespace {

using clothmath::Add;
using clothmath::Cross;
using clothmath::Distance;
using clothmath::Dot;
using clothmath::Length;
using clothmath::Scale;
using clothmath::Sub;
using clothmath::WordFloat;

// Applied when the constraints are built; the descriptor view keeps the stiffnesses as they are
// stored.
constexpr float kStiffnessUnit = 4900.0f;
// Rest distances below this would divide a constraint's constants by zero.
constexpr float kShortestRest = 1.1920929e-5f;
// Constraint records store particle indices as int16_t, so the highest index, 32766, still fits.
constexpr uint32_t kMaxParticles = 32767;
// Sub-steps one update runs at the most.
constexpr uint32_t kMaxSubSteps = 64;  // constraint records hold s16 indices

bool Exists(int32_t index) { return index >= 0; }

// The diagonal of the shear quad of i, or -1 (see BuildConstraints).
int32_t ShearDiagonal(const ClothNeighbourRecord* nb, uint32_t particles, uint32_t i) {
  // The fourth corner is reached by two routes, right then down and down then right. If they meet,
  // or the first one's corner has a left neighbour, that corner is taken. Otherwise the row below
  // is followed to the right from the second corner until a particle with an up neighbour turns
  // up. The walk is bounded by the particle count, so a row that closes on itself still ends.
  const int32_t r = nb[i].right, d = nb[i].down;
  if (r < 0 || d < 0) return -1;
  const int32_t rd = nb[r].down, dr = nb[d].right;
  if (rd < 0 || dr < 0) return -1;
  if (rd == dr || nb[rd].left >= 0) return rd;
  int32_t p = dr;
  for (uint32_t walked = 0; p >= 0 && walked < particles; ++walked) {
    if (nb[p].up >= 0) return p;
    p = nb[p].right;
  }
  return -1;
}

// Runs before anything is allocated, because the counting and building code indexes the arrays
// without checks of its own.
bool CheckDescriptor(const ClothDescriptorView& v, const CModelData* data) {
  const uint32_t n = v.particles;
  if (n == 0 || n > kMaxParticles || v.rest == nullptr) return false;
  if (v.groupCount > 0 && v.groups == nullptr) return false;
  // Steps per second: 2 sub-steps at a base rate of 30 give 60. The negated comparison below also
  // refuses NaN, which matters because 1 / rate is used as a step length.
  const float rate = static_cast<float>(v.subSteps) * v.baseRate;
  if (!(rate > 0.0f) || !std::isfinite(rate)) return false;
  return clothmath::CheckGrid(data, v.anchorList, v.neighbours, n, v.skins, v.anchored);
}

}  // namespace

// ------------------------------------------------------------ descriptor ---

ClothDescriptorView ClothDescriptorView::From(const S_MODEL_CLOTH_RECORD* d) {
  const uint32_t* w = d->words;
  ClothDescriptorView v{};
  v.node = static_cast<int32_t>(w[0]);
  v.particles = w[1];
  v.anchored = w[2];
  v.startsA = w[3];
  v.startsB = w[4];
  v.groupCount = w[5];
  v.anchorList = w[8];
  v.gravityScale = WordFloat(w[9]);
  v.dragA = WordFloat(w[10]);
  v.dragB = WordFloat(w[11]);
  v.stiffnessH = WordFloat(w[12]);
  v.stiffnessV = WordFloat(w[13]);
  v.stiffnessS = WordFloat(w[14]);
  v.strandLimitFactor = WordFloat(w[15]);
  v.collisionParameter = WordFloat(w[16]);
  v.baseRate = WordFloat(w[17]);
  // Word 18 packs two fields: the low 16 bits are the sub-step count and the top byte switches the
  // planes on. 0x01000002 means 2 sub-steps with planes.
  v.subSteps = w[18] & 0xFFFFu;
  v.planes = ((w[18] >> 24) & 0xFFu) != 0;
  v.warmUpTime = WordFloat(w[19]);
  v.warmUpStep = WordFloat(w[20]);
  v.gustAmount = WordFloat(w[21]);
  v.gustRate = WordFloat(w[22]);
  v.firstStrandParameter = WordFloat(w[23]);
  // The array pointers refer straight into the model data and nothing is copied. The object keeps
  // this view and reads the rest pose, neighbours and skins in later updates, so the model data
  // must outlive it.
  v.rest = reinterpret_cast<const S_VECTOR4*>(d->arrays[0]);
  v.neighbours = reinterpret_cast<const ClothNeighbourRecord*>(d->arrays[1]);
  v.skins = reinterpret_cast<const ClothAnchorSkin*>(d->arrays[2]);
  v.strandStarts = reinterpret_cast<const uint32_t*>(d->arrays[3]);
  v.groups = reinterpret_cast<const uint32_t*>(d->arrays[4]);
  return v;
}

// ----------------------------------------------- creation and construction ---

ClothConstraintCounts CClothObject::CountConstraints(const ClothDescriptorView& d) {
  // These conditions must stay in step with BuildConstraints: the counts size the arrays it fills.
  // They are upper bounds, since building may still drop entries with degenerate rest lengths.
  ClothConstraintCounts counts{0, 0, 0};
  for (uint32_t i = d.anchored; i < d.particles; ++i) {
    const ClothNeighbourRecord& r = d.neighbours[i];
    if (d.stiffnessH > 0.0f && Exists(r.left) && Exists(r.right)) ++counts.springs;
    if (d.stiffnessV > 0.0f && Exists(r.up) && Exists(r.down)) ++counts.springs;
    if (d.stiffnessS > 0.0f && ShearDiagonal(d.neighbours, d.particles, i) >= 0) ++counts.quads;
  }
  // At most one plane per anchored particle and enabled direction: 10 anchored particles with both
  // stiffnesses positive reserve room for 20.
  if (d.planes) {
    counts.planes = (d.stiffnessH > 0.0f ? d.anchored : 0) + (d.stiffnessV > 0.0f ? d.anchored : 0);
  }
  return counts;
}

CClothObject* CClothObject::Create(ClothSet* set, const S_MODEL_CLOTH_RECORD* descriptor, CModelData* data,
                                   IModelAttachment* owner, CModelData* subData) {
  if (set == nullptr || descriptor == nullptr) return nullptr;
  const ClothDescriptorView view = ClothDescriptorView::From(descriptor);
  if (!CheckDescriptor(view, data)) return nullptr;
  uint32_t rows = 0;
  // A descriptor with strands whose scratch size comes back as 0 is refused here, so the
  // constructor can ask for the size again without testing it.
  const bool strands = view.startsA + view.startsB > 0;
  if (strands && GetStrandScratchSize(descriptor, &rows) == 0) return nullptr;
  const ClothConstraintCounts capacity = CountConstraints(view);
  const uint32_t header = RoundUp16(sizeof(CClothObject));
  // Summed in 64 bits so that large counts can't wrap. The terms and their rounding must match the
  // way the constructor divides the block: three particle arrays, then springs, quads and planes.
  // With 10 particles the first three take 3 x 160 bytes.
  const uint64_t derived = uint64_t{header} + 3ull * RoundUp16(16ull * view.particles) +
                           RoundUp16(sizeof(ClothStraightSpring) * uint64_t{capacity.springs}) +
                           RoundUp16(sizeof(ClothShearQuad) * uint64_t{capacity.quads}) +
                           RoundUp16(sizeof(ClothAnchorPlane) * uint64_t{capacity.planes});
  return CreateKind<CClothObject>(set, derived, view.groupCount, view.groups, data, descriptor, view, data,
                                  owner, subData, capacity);
}

CClothObject::CClothObject(uint32_t size, uint32_t derivedSize, ClothSet* set, const S_MODEL_CLOTH_RECORD* d,
                           const ClothDescriptorView& v, CModelData* data, IModelAttachment* ownerModel,
                           CModelData* subData, const ClothConstraintCounts& capacity, uint8_t* arrays)
    : CClothBaseObject(size, derivedSize, set, data, ownerModel, v.node, subData), descriptor(d), view(v) {
  const uint32_t n = v.particles;
  rate = static_cast<float>(v.subSteps) * v.baseRate;
  normalDrag = (v.dragA - v.dragB) * 30.0f;
  tangentialDrag = v.dragB * 30.0f;
  collisionParameter = v.collisionParameter;
  warmUpTime = v.warmUpTime;
  warmUpStep = v.warmUpStep;
  // LimitStrands adds the 1 back, so a descriptor factor of 1.1 is kept as 0.1 and used as 1.1.
  strandLimit = v.strandLimitFactor - 1.0f;
  firstStrandParameter = v.firstStrandParameter;
  gustAmount = v.gustAmount;
  gustRate = v.gustRate;

  const uint32_t particleBytes = RoundUp16(16ull * n);
  // Same order and rounding as the size computed in Create; a change to one needs the same change
  // in the other.
  velocities = reinterpret_cast<S_VECTOR4*>(arrays);
  positions = reinterpret_cast<S_VECTOR4*>(arrays + particleBytes);
  previousPositions = reinterpret_cast<S_VECTOR4*>(arrays + 2u * particleBytes);
  uint8_t* constraints = arrays + 3u * particleBytes;
  springs = reinterpret_cast<ClothStraightSpring*>(constraints);
  constraints += RoundUp16(sizeof(ClothStraightSpring) * uint64_t{capacity.springs});
  quads = reinterpret_cast<ClothShearQuad*>(constraints);
  constraints += RoundUp16(sizeof(ClothShearQuad) * uint64_t{capacity.quads});
  planes = reinterpret_cast<ClothAnchorPlane*>(constraints);

  // Both position arrays start at the rest pose, so whichever one is read first holds valid
  // positions.
  for (uint32_t i = 0; i < n; ++i) {
    positions[i] = clothmath::Point(v.rest[i]);
    velocities[i] = {0, 0, 0, 0};
    previousPositions[i] = positions[i];
  }
  renderBuffers[0] = positions;
  renderBuffers[1] = previousPositions;
  anchorListIndex = v.anchorList;
  SelectAttachmentGroups(v.groupCount, v.groups);
  // Points down the y axis: a scale of 1 gives -980, and a negative scale would pull upwards.
  gravity = {0.0f, -v.gravityScale * 980.0f, 0.0f, 0.0f};
  // Needs the view and the three constraint pointers set above, since it reads the first and
  // writes through the others.
  BuildConstraints(capacity);

  // Without strands both sizes stay 0, and RunSteps then pushes no strand groups.
  if (v.startsA + v.startsB > 0) strandBytes = GetStrandScratchSize(d, &rowBytes);
  const S_CLOTH_ANCHOR_LIST* list = AnchorList();
  scratchReservation = clothmath::GridScratchReservation(n, GetAttachmentCapacity(), list != nullptr ? list->count : 0,
                                                         strandBytes, rowBytes);
  countsAsWorkBufferUser = set->ReserveScratch(scratchReservation);
}

void CClothObject::BuildConstraints(const ClothConstraintCounts& capacity) {
  const ClothNeighbourRecord* nb = view.neighbours;
  const S_VECTOR4* rest = view.rest;
  const uint32_t n = view.particles, m = view.anchored;
  // A spring joins the two outer neighbours of a middle particle. Its stiffness falls with the
  // length of the path and with the bend at rest: for a straight run with la = lb = 1 and s = 2, k
  // is stiffness x 2 / 4, half the stiffness; folded flat back on itself, s = 0 and k = 0.
  auto addSpring = [&](int32_t a, int32_t b, uint32_t middle, float stiffness) {
    const float la = Distance(rest[middle], rest[a]);
    const float lb = Distance(rest[b], rest[middle]);
    const float s = Distance(rest[b], rest[a]);
    // Written as a negated comparison so that a NaN length is dropped too. Passing it guarantees a
    // nonzero divisor below.
    if (!(la + lb >= kShortestRest) || springCount >= capacity.springs) return;
    const float k = stiffness * s / ((la + lb) * (la + lb));
    springs[springCount++] = {static_cast<int16_t>(a), static_cast<int16_t>(b), static_cast<int16_t>(middle), k,
                              std::sqrt(2.0f * k)};
  };
  for (uint32_t i = m; i < n; ++i) {
    const ClothNeighbourRecord& r = nb[i];
    if (view.stiffnessH > 0.0f && Exists(r.left) && Exists(r.right)) {
      addSpring(r.left, r.right, i, view.stiffnessH * kStiffnessUnit);
    }
    if (view.stiffnessV > 0.0f && Exists(r.up) && Exists(r.down)) {
      addSpring(r.up, r.down, i, view.stiffnessV * kStiffnessUnit);
    }
    if (view.stiffnessS > 0.0f && quadCount < capacity.quads) {
      const int32_t q = ShearDiagonal(nb, n, i);
      // The quad is the last thing built in the loop body, so continue here skips nothing but the
      // quad.
      if (q < 0) continue;
      const int32_t right = r.right, down = r.down;
      const float dr = Distance(rest[down], rest[right]);
      const float qi = Distance(rest[q], rest[i]);
      if (!(dr >= kShortestRest) || !(qi >= kShortestRest)) continue;
      const float ri = Distance(rest[right], rest[i]), di = Distance(rest[down], rest[i]);
      const float qr = Distance(rest[q], rest[right]), qd = Distance(rest[q], rest[down]);
      ClothShearQuad quad;
      quad.i = static_cast<int16_t>(i);
      quad.right = static_cast<int16_t>(right);
      quad.down = static_cast<int16_t>(down);
      quad.diagonal = static_cast<int16_t>(q);
      // c1 and c4 belong to the i-diagonal estimate and c2 and c3 to the right-down one. Each
      // weighs the two sides that meet at one corner.
      quad.c1 = (ri + di) / (2.0f * dr);
      quad.c2 = (qr + ri) / (2.0f * qi);
      quad.c3 = (qd + di) / (2.0f * qi);
      quad.c4 = (qr + qd) / (2.0f * dr);
      // Each diagonal is estimated from the four sides; the ratios are
      // scaled so that the estimate is the diagonal itself at rest (the
      // plain ratios estimate it twice over for a square, which would
      // push a resting cloth apart).
      const float estimateIQ = quad.c4 * (qd + qr) + quad.c1 * (ri + di);
      const float estimateRD = quad.c2 * (qr + ri) + quad.c3 * (qd + di);
      // For a unit square each ratio starts at 2 / (2 x 1.414) = 0.707 and the estimate is 2.828,
      // twice the diagonal. Scaling halves the ratios to 0.354, and 0.354 x 4 gives 1.414 again.
      if (estimateIQ >= kShortestRest) {
        quad.c1 *= qi / estimateIQ;
        quad.c4 *= qi / estimateIQ;
      }
      if (estimateRD >= kShortestRest) {
        quad.c2 *= dr / estimateRD;
        quad.c3 *= dr / estimateRD;
      }
      const float inverseRD = 1.0f / (2.0f * dr), inverseIQ = 1.0f / (2.0f * qi);
      // The smaller inverse belongs to the longer diagonal, so the longer one sets the stiffness
      // for both.
      quad.k = view.stiffnessS * kStiffnessUnit * (inverseRD < inverseIQ ? inverseRD : inverseIQ);
      quad.c = std::sqrt(2.0f * quad.k);
      quads[quadCount++] = quad;
    }
  }
  if (!view.planes) return;
  // A plane ties the edge from an anchored particle to a free partner to the skinned normal. A and
  // b span the other direction across the anchored particle; one missing end is replaced by the
  // particle itself, but with both missing there is no plane to define and nothing is added.
  auto addPlane = [&](uint32_t i, int32_t partner, int32_t a, int32_t b, float stiffness) {
    if (partner < 0 || static_cast<uint32_t>(partner) < m) return;
    if (a < 0 && b < 0) return;
    if (a < 0) a = static_cast<int32_t>(i);
    if (b < 0) b = static_cast<int32_t>(i);
    const float length = Distance(rest[partner], rest[i]);
    if (!(length >= kShortestRest) || planeCount >= capacity.planes) return;
    const ClothAnchorSkin& skin = view.skins[i];
    const S_VECTOR4 normal = {skin.restNormal[0], skin.restNormal[1], skin.restNormal[2], 0.0f};
    // Orders the pair so that arm x (b - a) points along the rest normal. With the arm (0, -1, 0)
    // and b - a = (1, 0, 0) the product is (0, 0, 1); a rest normal of (0, 0, -1) makes the dot
    // product negative and swaps them. AddConstraintForces relies on this sign, or a resting cloth
    // would be turned over.
    if (Dot(Cross(Sub(rest[partner], rest[i]), Sub(rest[b], rest[a])), normal) < 0.0f) std::swap(a, b);
    const float k = stiffness / length;
    planes[planeCount++] = {static_cast<uint16_t>(i), static_cast<uint16_t>(partner), static_cast<uint16_t>(a),
                            static_cast<uint16_t>(b), k, std::sqrt(4.0f * k)};
  };
  for (uint32_t i = 0; i < m; ++i) {
    const ClothNeighbourRecord& r = nb[i];
    if (view.stiffnessV > 0.0f) {
      // The partner lies along one grid direction and the pair along the other. Down is preferred,
      // and up is taken when there is no down neighbour.
      addPlane(i, Exists(r.down) ? r.down : r.up, r.left, r.right, view.stiffnessV * kStiffnessUnit);
    }
    if (view.stiffnessH > 0.0f) {
      addPlane(i, Exists(r.left) ? r.left : r.right, r.up, r.down, view.stiffnessH * kStiffnessUnit);
    }
  }
}

// ---------------------------------------------------------------- update ---

void CClothObject::ComputeAnchorTargets(S_VECTOR4* targets, S_VECTOR4* normals, const ClothPoseSnapshot* snapshot) {
  clothmath::SkinAnchors(this, AnchorList(), snapshot, view.anchored, view.rest, view.skins, targets, normals);
}

void CClothObject::Update(float dt, const ClothPoseSnapshot* snapshot) {
  const uint32_t n = view.particles, m = view.anchored;
  // No time has passed, so there is no velocity to derive and 1 / dt below must not be reached.
  if (dt <= 0.0f || n == 0) {
    FollowFrame(snapshot, dt);
    return;
  }
  // The scratch holds one vector per particle, used for the normals, plus 16 spare bytes. Once it
  // is obtained, every path out of this method must pop it exactly once.
  auto* scratch =
      static_cast<S_VECTOR4*>(BeginParticleUpdate(dt, snapshot, n, 16u * n + 16u, &positions, &previousPositions));
  if (scratch == nullptr) return;
  ClothWorkBuffer* buffer = clothSet->workBuffer;
  if ((GetFlags() & CLOTH_FLAG_RESET) != 0) {
    Reset(scratch, snapshot, false);
    buffer->Pop();
    return;
  }
  // The anchored part of the velocity array briefly holds the targets; the loop below reads each
  // target before overwriting it with the real velocity.
  ComputeAnchorTargets(velocities, scratch, snapshot);
  const float inverseDt = 1.0f / dt;
  for (uint32_t i = 0; i < m; ++i) {
    positions[i] = clothmath::Point(velocities[i]);
    // The anchors' velocity comes from the distance they were moved: 1 unit in a dt of 0.02 gives
    // 50 units per second.
    velocities[i] = Scale(Sub(positions[i], previousPositions[i]), inverseDt);
  }
  // Free particles go on from the previous positions. This must come before stepping, because
  // SubStep overwrites that array with its prediction.
  std::memcpy(static_cast<void*>(positions + m), previousPositions + m, sizeof(S_VECTOR4) * (n - m));
  if (solverMode == 0) {
    FollowFrame(snapshot, dt);
  } else if (solverMode == 1) {
    StepVariable(scratch, snapshot, dt);
  } else {
    StepFixed(scratch, snapshot, dt);
  }
  buffer->Pop();
}

// ----------------------------------------------------------------- steps ---

void CClothObject::StepFixed(S_VECTOR4* scratch, const ClothPoseSnapshot* snapshot, float dt) {
  ClothFrameMotion motion;
  bool teleported = false;
  // When no usable frame motion comes back, Reset replaces the step. Reset calls this method again
  // for its closing step, so it relies on the frame having been reset first.
  if (!ComputeFrameMotion(snapshot, &motion, dt, 1.0f / dt, &teleported)) {
    Reset(scratch, snapshot, teleported);
    return;
  }
  // At a rate of 60 a dt of 1/30 is worth two steps; time short of a whole step waits in
  // timeRemainder for the next update. With no step due, the free particles keep the positions
  // copied in Update while the anchors have already moved.
  const uint32_t steps = clothmath::TakeDueSteps(rate, &timeRemainder, dt, kMaxSubSteps);
  if (steps == 0) return;
  RunSteps(scratch, snapshot, &motion, dt, steps, 1.0f / rate, true);
}

void CClothObject::StepVariable(S_VECTOR4* scratch, const ClothPoseSnapshot* snapshot, float dt) {
  ClothFrameMotion motion;
  bool teleported = false;
  if (!ComputeFrameMotion(snapshot, &motion, dt, 1.0f / dt, &teleported)) {
    Reset(scratch, snapshot, teleported);
    return;
  }
  // Clears time left over from fixed stepping, so that a later return to fixed steps does not
  // replay it.
  timeRemainder = 0.0f;
  RunSteps(scratch, snapshot, &motion, dt, 1, dt, false);
}

void CClothObject::RunSteps(S_VECTOR4* scratch, const ClothPoseSnapshot* snapshot, ClothFrameMotion* motion,
                            float dt, uint32_t steps, float h, bool springForces) {
  const uint32_t n = view.particles, m = view.anchored;
  ClothWorkBuffer* buffer = clothSet->workBuffer;
  const uint32_t colliderCount = GetAttachmentCount();
  ClothContactScratch* contacts = nullptr;
  ClothCollider* colliders = PushColliders(snapshot, n, dt, steps, &contacts);
  void* block = colliders;
  // Without a collider block a plain force array is pushed instead. Either way exactly one block
  // is on the buffer at this point, and the single Pop after the loop matches it.
  if (block == nullptr) {
    block = buffer->Push(16u * n);
    if (block == nullptr) return;
  }
  // The forces of a sub-step are spent before its collisions, so they
  // share the contact scratch.
  S_VECTOR4* forces = contacts != nullptr ? reinterpret_cast<S_VECTOR4*>(contacts) : static_cast<S_VECTOR4*>(block);
  ClothStrandGroup* groups = nullptr;
  if (strandBytes > 0) {
    groups = static_cast<ClothStrandGroup*>(buffer->Push(strandBytes));
    // If the strand groups don't fit, the step goes on without them: StrandPass and LimitStrands
    // both return on null.
    if (groups != nullptr) {
      // The second kind of group is written directly after the first, and strandStarts is laid out
      // the same way, so the two together form one list that can be walked with Next.
      ClothStrandGroup* end = BuildStrandGroupsA(groups, view.startsA, m, view.neighbours, view.strandStarts);
      BuildStrandGroupsB(end, view.startsB, m, view.neighbours, view.strandStarts + view.startsA);
    }
  }
  for (uint32_t s = 0; s < steps; ++s) {
    SubStep(scratch, forces, contacts, colliders, colliders != nullptr ? colliderCount : 0, groups, motion, h,
            springForces);
  }
  // Popped in the reverse order of the pushes, strand groups first and then the block beneath
  // them.
  if (groups != nullptr) buffer->Pop();
  buffer->Pop();
  // Anchored velocities end at zero; the next Update derives them afresh from the new targets.
  for (uint32_t i = 0; i < m; ++i) velocities[i] = {0, 0, 0, 0};
}

void CClothObject::SubStep(S_VECTOR4* normals, S_VECTOR4* forces, ClothContactScratch* contacts,
                           ClothCollider* colliders, uint32_t colliderCount, ClothStrandGroup* groups,
                           ClothFrameMotion* motion, float h, bool springForces) {
  const uint32_t n = view.particles, m = view.anchored;
  // Normals of the free particles follow the anchored ones' skinned normals.
  ComputeParticleNormals(m, n, normals, positions, view.neighbours, sizeof(ClothNeighbourRecord));
  // Advanced before the forces, because AddExternalForces places the gust origin by this time.
  simulatedTime += h;
  AddExternalForces(normals, forces, *motion);
  if (springForces) AddConstraintForces(normals, forces);
  // Reuses the older position array as the prediction, so its previous contents are gone after the
  // first sub-step.
  S_VECTOR4* predicted = previousPositions;
  // Anchors already stand at their targets, so they are predicted where they are and not moved on
  // by their velocity.
  for (uint32_t i = 0; i < m; ++i) predicted[i] = positions[i];
  for (uint32_t i = m; i < n; ++i) {
    const S_VECTOR4& x = positions[i];
    const S_VECTOR4& v = velocities[i];
    const S_VECTOR4& f = forces[i];
    // The velocity is advanced first and the position then uses the new velocity: with h = 0.5, v
    // = 2 and f = 4 the particle moves 0.5 x (2 + 2) = 2.
    predicted[i] = {x.x + h * (v.x + h * f.x), x.y + h * (v.y + h * f.y), x.z + h * (v.z + h * f.z), 1.0f};
  }
  // Strand lengths are corrected before the collisions, so that the collisions have the last word
  // on the predicted positions.
  StrandPass(groups, predicted, firstStrandParameter, false);
  if (colliderCount > 0 && contacts != nullptr) {
    CollideClothParticles(colliderCount, m, n, positions, predicted, contacts, collisionParameter, colliders, true);
  }
  const float inverseH = 1.0f / h;
  for (uint32_t i = 0; i < n; ++i) {
    // Velocity is taken from the move that was really made, so strand and collision corrections
    // show up in it. It must be computed before positions is overwritten.
    velocities[i] = Scale(Sub(predicted[i], positions[i]), inverseH);
    positions[i] = clothmath::Point(predicted[i]);
  }
  StrandPass(groups, positions, 0.0f, true);
  // Runs after the velocities are settled, so pulling a strand back to length adds no velocity.
  LimitStrands(groups);
  // Carries the frame motion forward by one sub-step; the motion record is shared by the whole
  // run, so the next sub-step sees the updated values.
  clothmath::AddScaledTo(&motion->externalForce, motion->linearAcceleration, -h);
  clothmath::AddScaledTo(&motion->angularVelocity, motion->angularAcceleration, h);
}

// ---------------------------------------------------- forces and strands ---

void CClothObject::AddExternalForces(const S_VECTOR4* normals, S_VECTOR4* forces, const ClothFrameMotion& motion) {
  const uint32_t n = view.particles, m = view.anchored;
  clothmath::ParticleAirParameters air{gustAmount, gustRate, normalDrag, tangentialDrag, {0, 0, 0, 0}};
  // The gust origin drifts against the external force in proportion to the simulated time, so the
  // gusts change from step to step even for a particle at rest.
  air.gustOrigin = Scale(clothmath::TransformDirection(motion.externalForce, worldMatrix), -simulatedTime);
  // The force array can share memory with the contact scratch and hold old data. Constraints also
  // add into the anchored entries, so these are cleared although the prediction never reads them.
  for (uint32_t i = 0; i < m; ++i) forces[i] = {0, 0, 0, 0};
  for (uint32_t i = m; i < n; ++i) {
    forces[i] = clothmath::ParticleAcceleration(positions[i], velocities[i], normals[i], motion, worldMatrix, air);
  }
}

void CClothObject::AddConstraintForces(const S_VECTOR4* anchorNormals, S_VECTOR4* forces) const {
  const S_VECTOR4* x = positions;
  const S_VECTOR4* v = velocities;
  for (uint32_t s = 0; s < springCount; ++s) {
    const ClothStraightSpring& c = springs[s];
    const S_VECTOR4 ab = Sub(x[c.a], x[c.b]);
    // The small term keeps the length above zero, so coinciding ends give a zero direction and not
    // a division by zero.
    const float length = std::sqrt(Dot(ab, ab) + 1e-6f);
    const S_VECTOR4 u = Scale(ab, 1.0f / length);
    // Compares the path through the middle with the direct distance, so a straight run gives no
    // spring force. With distances 1 and 1 and ends 1.5 apart, f is k x 0.5 and pushes the ends
    // apart until the run straightens. The second term damps their relative speed along that line.
    const float f = c.k * (Distance(x[c.middle], x[c.a]) + Distance(x[c.middle], x[c.b]) - length) -
                    c.c * Dot(Sub(v[c.a], v[c.b]), u);
    clothmath::AddScaledTo(&forces[c.a], u, f);
    clothmath::AddScaledTo(&forces[c.b], u, -f);
  }
  for (uint32_t s = 0; s < quadCount; ++s) {
    const ClothShearQuad& c = quads[s];
    const float a = Distance(x[c.down], x[c.i]);
    const float d = Distance(x[c.right], x[c.i]);
    const float p = Distance(x[c.diagonal], x[c.right]);
    const float q = Distance(x[c.diagonal], x[c.down]);
    const S_VECTOR4 iq = Sub(x[c.i], x[c.diagonal]);
    const float iqLength = std::sqrt(Dot(iq, iq) + 1e-6f);
    const S_VECTOR4 u1 = Scale(iq, 1.0f / iqLength);
    // The current sides say how long the diagonal ought to be. The pair is pushed apart when it is
    // shorter than that and pulled together when longer, so stretching alone is not resisted here;
    // the other diagonal below works the same way.
    const float f1 = c.k * (c.c4 * (q + p) + c.c1 * (d + a) - iqLength) - c.c * Dot(Sub(v[c.i], v[c.diagonal]), u1);
    clothmath::AddScaledTo(&forces[c.i], u1, f1);
    clothmath::AddScaledTo(&forces[c.diagonal], u1, -f1);
    const S_VECTOR4 rd = Sub(x[c.right], x[c.down]);
    const float rdLength = std::sqrt(Dot(rd, rd) + 1e-6f);
    const S_VECTOR4 u2 = Scale(rd, 1.0f / rdLength);
    const float f2 = c.k * (c.c2 * (p + d) + c.c3 * (q + a) - rdLength) - c.c * Dot(Sub(v[c.right], v[c.down]), u2);
    clothmath::AddScaledTo(&forces[c.right], u2, f2);
    clothmath::AddScaledTo(&forces[c.down], u2, -f2);
  }
  for (uint32_t s = 0; s < planeCount; ++s) {
    const ClothAnchorPlane& c = planes[s];
    const S_VECTOR4 arm = Sub(x[c.partner], x[c.anchored]);
    const S_VECTOR4 cross = Cross(arm, Sub(x[c.pairB], x[c.pairA]));
    const S_VECTOR4 normal = Scale(cross, 1.0f / std::sqrt(Dot(cross, cross) + 1e-6f));
    const S_VECTOR4& skinned = anchorNormals[c.anchored];
    // For unit normals at angle t the cross product below has length sin t, and dividing by sqrt(1
    // + cos t) turns it into sqrt(2) x sin(t / 2). The pull therefore keeps growing past a right
    // angle: 1 at 90 degrees, and more beyond. The small term guards the opposite direction, where
    // the divisor would be zero.
    const float s2 = c.k / std::sqrt(std::fabs(Dot(normal, skinned) + 1.0f) + 1e-6f);
    // Normal x skinned is the axis that turns the current normal towards the skinned one; crossed
    // with the arm it gives the direction in which the partner must move. The anchored particle
    // takes the opposite force.
    const S_VECTOR4 e = Sub(Scale(Cross(Cross(normal, skinned), arm), s2),
                            Scale(Sub(v[c.partner], v[c.anchored]), c.c));
    clothmath::AddScaledTo(&forces[c.anchored], e, -1.0f);
    clothmath::AddScaledTo(&forces[c.partner], e, 1.0f);
  }
}

void CClothObject::StrandPass(ClothStrandGroup* groups, S_VECTOR4* y, float k, bool velocitiesToo) {
  if (groups == nullptr) return;
  ClothWorkBuffer* buffer = clothSet->workBuffer;
  ClothStrandGroup* group = groups;
  for (uint32_t g = 0; g < view.startsA + view.startsB; ++g, group = group->Next()) {
    // The link directions are rebuilt from y on each pass, since the positions have changed since
    // the last one.
    UpdateStrandLinks(group, y);
    auto* rows = static_cast<ClothTridiagonalRow*>(buffer->Push(rowBytes));
    // With no room for the rows this group is left as it is. Nothing was pushed, so there is
    // nothing to pop.
    if (rows == nullptr) continue;
    if (velocitiesToo) {
      ProjectStrandVelocities(rows, velocities, group);
    } else {
      ProjectStrandLengths(rows, y, group, k);
    }
    buffer->Pop();
  }
}

void CClothObject::LimitStrands(ClothStrandGroup* groups) {
  if (groups == nullptr) return;
  const uint32_t m = view.anchored;
  const float factor = strandLimit + 1.0f;
  ClothStrandGroup* group = groups;
  for (uint32_t g = 0; g < view.startsA + view.startsB; ++g, group = group->Next()) {
    const ClothStrandEntry* e = group->Entries();
    bool limiting = false;
    positions[e[0].particle].w = 1.0f;
    for (uint32_t k = 0; k + 1 < group->count; ++k) {
      const S_VECTOR4& a = positions[e[k].particle];
      S_VECTOR4& b = positions[e[k + 1].particle];
      const S_VECTOR4 d = Sub(b, a);
      const float length = Length(d);
      // Once one link is too long, the flag stays set for the rest of the strand, since moving a
      // particle changes the link after it. With a factor of 1.1 and a rest length of 10, a link
      // of 11.5 is set back to 10 and the links below are set to their rest lengths too, even
      // those that were short enough.
      limiting = limiting || length > factor * e[k].restLength;
      // Anchored particles are never moved, and a link of almost no length has no direction to
      // place the next particle along.
      if (limiting && e[k + 1].particle >= m && length > kShortestRest) {
        const S_VECTOR4 placed = Add(a, Scale(d, e[k].restLength / length));
        b = clothmath::Point(placed);
      }
      b.w = 1.0f;
    }
  }
}

// ----------------------------------------------------------------- reset ---

void CClothObject::Reset(S_VECTOR4* scratch, const ClothPoseSnapshot* snapshot, bool teleported) {
  const uint32_t n = view.particles, m = view.anchored;
  // Comes first because the anchor targets below use the current world matrix.
  ResetFrameAndAttachments(snapshot);
  ComputeAnchorTargets(positions, scratch, snapshot);
  for (uint32_t i = 0; i < n; ++i) {
    // Anchors keep the targets just written, while free particles return to the rest pose.
    positions[i] = clothmath::Point(i < m ? positions[i] : view.rest[i]);
    velocities[i] = {0, 0, 0, 0};
  }
  // Fills in the free particles' normals after the anchored ones, which ComputeAnchorTargets wrote
  // to the same scratch, so the contact pass gets a full set.
  ComputeParticleNormals(m, n, scratch, positions, view.neighbours, sizeof(ClothNeighbourRecord));
  clothmath::ResolveInitialContacts(this, snapshot, 1.0f / rate, m, n, positions, scratch);
  clothmath::RunWarmUp(warmUpTime, warmUpStep, teleported, teleportWarmUpScale, [&] {
    // A warm-up step longer than two fixed steps is taken as one variable step, which has no
    // spring forces. At a rate of 60 the limit is 0.033: a step of 0.05 runs variable, one of 0.02
    // fixed.
    if (2.0f / rate < warmUpStep) {
      StepVariable(scratch, snapshot, warmUpStep);
    } else {
      StepFixed(scratch, snapshot, warmUpStep);
    }
  });
  StepFixed(scratch, snapshot, 1.0f / rate);
  SetFrame(snapshot);
  // Drops the speed gathered while settling, so the next update starts from rest.
  for (uint32_t i = 0; i < n; ++i) velocities[i] = {0, 0, 0, 0};
}

}  // namespace hxgl
