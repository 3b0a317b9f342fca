/*
 * Simulates a cloth grid whose leading anchored particles follow the model while the rest move
 * freely, and supplies the grid kernels that other cloth kinds can call with their own record
 * layout. Update places the anchors, copies the free particles from the alternate buffer and calls
 * Step, which integrates once and then alternates RelaxClothGrid with collisions. Velocity exists
 * only as positions minus previousPositions, so Reset has to make the two equal at its end. The
 * material frame, computed once from the rest shape, is the space in which link angles are
 * limited.
 */
#include "engine/physics/cloth/verlet_cloth_object.h"

// Sections: kernels, descriptor and construction, update and step,
// relaxation, reset.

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

// Lengths up to the kernels' threshold give no direction here.
S_VECTOR4 UnitAbove(const S_VECTOR4& v) { return clothmath::Unit(v, 1.1920929e-5f); }
using clothmath::Clamp01;

using clothmath::Add;
using clothmath::Cross;
using clothmath::Dot;
using clothmath::Length;
using clothmath::Scale;
using clothmath::Sub;

// Links no longer than this have no usable direction. The kernels test it before dividing by the
// length.
constexpr float kNearZero = 0.0011920929f;
constexpr float kPi = 3.14159265358979f;
constexpr uint32_t kMaxParticles = 65535;


// Into [-pi, pi].
float Wrap(float angle) { return std::remainder(angle, 2.0f * kPi); }

// The fourth element is zero because these rows are directions; the translation row is left alone.
void SetRow(S_MATRIX44* m, int r, const S_VECTOR4& v) {
  m->m[r][0] = v.x;
  m->m[r][1] = v.y;
  m->m[r][2] = v.z;
  m->m[r][3] = 0.0f;
}

}  // namespace

// ---------------------------------------------------------------- kernels ---

void ClothPullOne(S_VECTOR4* b, const S_VECTOR4* a, float rest, float stiffness) {
  // Moves b alone along the line to a, by stiffness times the length error. With a at 10, b at 0,
  // rest 4 and stiffness 0.5 the factor is 6 / 10 * 0.5 = 0.3, so b goes to 3 and the gap shrinks
  // from 10 to 7. A link shorter than rest gives a negative factor and pushes b away.
  const S_VECTOR4 ab = Sub(*a, *b);
  const float d = Length(ab);
  // Coincident points offer no direction, so b is set apart by the rest length along x, whatever
  // the stiffness.
  if (d <= kNearZero) {
    b->x += rest;
    return;
  }
  clothmath::AddScaledTo(b, ab, (d - rest) / d * stiffness);
}

// Shares the correction of ClothPullOne between both ends. With a at 10, b at 0, rest 4 and
// stiffness 0.5, b goes to 1.5 and a to 8.5: the gap is 7 again, and the midpoint stays at 5.
void ClothPullBoth(S_VECTOR4* a, S_VECTOR4* b, float rest, float stiffness) {
  const S_VECTOR4 ab = Sub(*a, *b);
  const float d = Length(ab);
  if (d <= kNearZero) {
    b->x += rest;
    return;
  }
  const float half = 0.5f * (d - rest) / d * stiffness;
  clothmath::AddScaledTo(b, ab, half);
  clothmath::AddScaledTo(a, ab, -half);
}

// Turns the link from a to b towards target and keeps its length, leaving a where it is. Weight 0
// keeps the present direction and 1 takes the target's, which must have unit length for the mix to
// be even.
void ClothBlendDirection(S_VECTOR4* b, const S_VECTOR4* a, const S_VECTOR4* target, float weight) {
  const S_VECTOR4 ab = Sub(*b, *a);
  const float length = Length(ab);
  if (length <= kNearZero) return;
  const S_VECTOR4 blended = UnitAbove(Add(Scale(ab, (1.0f - weight) / length), Scale(*target, weight)));
  const S_VECTOR4 placed = Add(*a, Scale(blended, length));
  b->x = placed.x;
  b->y = placed.y;
  b->z = placed.z;
}

float ClothClampAngle(float angle, float rest, float lower, float upper, float softness) {
  float delta = Wrap(angle - rest);
  delta = delta < lower ? lower : (delta > upper ? upper : delta);
  return angle - Wrap(angle - (rest + delta)) * softness;
}

// Describes a direction by its angle around the x axis and its angle away from that axis, limits
// each against the rest direction, and builds a vector again. Both limit arrays hold lower bound,
// upper bound and softness.
void ClothLimitAngles(S_VECTOR4* out, const S_VECTOR4* current, const S_VECTOR4* rest, const float* limit1,
                      const float* limit2) {
  auto angles = [](const S_VECTOR4& d, float* a1, float* a2) {
    *a1 = std::atan2(d.y, d.z);
    *a2 = std::atan2(std::sqrt(d.y * d.y + d.z * d.z), d.x);
  };
  float c1, c2, r1, r2;
  angles(*current, &c1, &c2);
  angles(*rest, &r1, &r2);
  const float a1 = ClothClampAngle(c1, r1, limit1[0], limit1[1], limit1[2]);
  const float a2 = ClothClampAngle(c2, r2, limit2[0], limit2[1], limit2[2]);
  // Inverse of the split above: (0, 1, 0) has both angles at pi / 2 and comes back as (0, 1, 0).
  // The result has unit length, so the caller must put the link's length back.
  const float s2 = std::sin(a2);
  *out = {std::cos(a2), s2 * std::sin(a1), s2 * std::cos(a1), 0.0f};
}

// ------------------------------------------------ descriptor and construction ---

VerletDescriptorView VerletDescriptorView::From(const S_MODEL_VERLET_RECORD* d) {
  // The parameter block starts at word 5, byte 20, and is copied; the arrays are only pointed to,
  // so the record's data must outlive the view.
  const uint32_t* w = d->words;
  VerletDescriptorView v{};
  v.node = static_cast<int32_t>(w[0]);
  v.particles = w[1];
  v.anchored = w[2];
  v.groupCount = w[3];
  v.anchorList = w[4];
  std::memcpy(&v.parameters, &w[5], sizeof v.parameters);
  v.rest = reinterpret_cast<const S_VECTOR4*>(d->arrays[0]);
  v.neighbours = reinterpret_cast<const ClothNeighbourRecord*>(d->arrays[1]);
  v.skins = reinterpret_cast<const ClothAnchorSkin*>(d->arrays[2]);
  v.groups = reinterpret_cast<const uint32_t*>(d->arrays[3]);
  return v;
}

CVerletClothObject* CVerletClothObject::Create(ClothSet* set, const S_MODEL_VERLET_RECORD* descriptor,
                                               CModelData* data, IModelAttachment* owner, CModelData* subData) {
  if (set == nullptr || descriptor == nullptr) return nullptr;
  const VerletDescriptorView view = VerletDescriptorView::From(descriptor);
  const uint32_t n = view.particles;
  if (n == 0 || n > kMaxParticles || view.rest == nullptr) return nullptr;
  if (view.groupCount > 0 && view.groups == nullptr) return nullptr;
  // The negated test also refuses NaN. An infinite rate would make the step length zero.
  if (!(view.parameters.rate > 0.0f) || !std::isfinite(view.parameters.rate)) return nullptr;
  if (!clothmath::CheckGrid(data, view.anchorList, view.neighbours, n, view.skins, view.anchored)) return nullptr;
  const uint32_t header = RoundUp16(sizeof(CVerletClothObject));
  // Three arrays of 16 bytes per particle: 100 particles take 4800 bytes after the header. The
  // constructor splits the block by the same rounding, so both must change together.
  const uint64_t derived = uint64_t{header} + 3ull * RoundUp16(16ull * n);
  return CreateKind<CVerletClothObject>(set, derived, view.groupCount, view.groups, data, descriptor, view, data,
                                        owner, subData);
}

CVerletClothObject::CVerletClothObject(uint32_t size, uint32_t derivedSize, ClothSet* set,
                                       const S_MODEL_VERLET_RECORD* d, const VerletDescriptorView& v,
                                       CModelData* data, IModelAttachment* ownerModel, CModelData* subData,
                                       uint8_t* arrays)
    : CClothBaseObject(size, derivedSize, set, data, ownerModel, v.node, subData), descriptor(d), view(v),
      parameters(v.parameters) {
  const uint32_t n = v.particles;
  const VerletClothParameters& p = parameters;
  rate = p.rate;
  normalDrag = (p.dragA - p.dragB) * 30.0f;
  tangentialDrag = p.dragB * 30.0f;
  collisionParameter = p.collisionParameter;
  warmUpTime = p.warmUpTime;
  warmUpStep = p.warmUpStep;
  gustAmount = Clamp01(p.gustAmount);
  gustRate = p.gustRate;
  gravity = {0.0f, -p.gravityScale * 980.0f, 0.0f, 0.0f};
  const uint32_t particleBytes = RoundUp16(16ull * n);
  // The arrays begin at 0, 1600 and 3200 bytes for 100 particles.
  positions = reinterpret_cast<S_VECTOR4*>(arrays);
  previousPositions = reinterpret_cast<S_VECTOR4*>(arrays + particleBytes);
  alternatePositions = reinterpret_cast<S_VECTOR4*>(arrays + 2u * particleBytes);
  // Equal positions in all three arrays give zero velocity at the start.
  for (uint32_t i = 0; i < n; ++i) {
    positions[i] = clothmath::Point(v.rest[i]);
    previousPositions[i] = positions[i];
    alternatePositions[i] = positions[i];
  }
  renderBuffers[0] = positions;
  renderBuffers[1] = alternatePositions;
  anchorListIndex = v.anchorList;
  SelectAttachmentGroups(v.groupCount, v.groups);
  // The list may be null; its count then enters the reservation as 0.
  const S_CLOTH_ANCHOR_LIST* list = AnchorList();
  scratchReservation =
      clothmath::GridScratchReservation(n, GetAttachmentCapacity(), list != nullptr ? list->count : 0, 0, 0);
  countsAsWorkBufferUser = set->ReserveScratch(scratchReservation);
  // Depends on rest positions and neighbours alone, so it is not computed again while the cloth
  // moves.
  ComputeMaterialFrame();
}

void CVerletClothObject::ComputeMaterialFrame() {
  ComputeGridFrame(view.rest, view.neighbours, sizeof(ClothNeighbourRecord), view.particles, true, &materialFrame,
                   &inverseMaterialFrame);
}

// -------------------------------------------------------- update and step ---

void CVerletClothObject::Update(float dt, const ClothPoseSnapshot* snapshot) {
  const uint32_t n = view.particles, m = view.anchored;
  // Step divides by dt, so zero or negative time only follows the frame.
  if (dt <= 0.0f || n == 0) {
    FollowFrame(snapshot, dt);
    return;
  }
  auto* scratch =
      static_cast<S_VECTOR4*>(BeginParticleUpdate(dt, snapshot, n, 16u * (n + 1u), &positions, &alternatePositions));
  // Null means that no block is held; otherwise the single Pop at the end serves the reset, the
  // step and the solver-off path alike.
  if (scratch == nullptr) return;
  ClothWorkBuffer* buffer = clothSet->workBuffer;
  if ((GetFlags() & CLOTH_FLAG_RESET) != 0) {
    Reset(scratch, snapshot, false);
  } else {
    // Anchors fill places 0 to m - 1 and the copy below the remaining n - m: with n = 100 and m =
    // 10 it moves 90 positions, 1440 bytes. m must not exceed n, as the unsigned difference would
    // wrap.
    clothmath::SkinAnchors(this, AnchorList(), snapshot, m, view.rest, view.skins, positions, scratch);
    for (uint32_t i = 0; i < m; ++i) positions[i].w = 1.0f;
    std::memcpy(static_cast<void*>(positions + m), alternatePositions + m, sizeof(S_VECTOR4) * (n - m));
    if (solverMode != 0) {
      Step(scratch, snapshot, dt);
    } else {
      FollowFrame(snapshot, dt);
    }
  }
  buffer->Pop();
}

void CVerletClothObject::Step(S_VECTOR4* scratch, const ClothPoseSnapshot* snapshot, float dt) {
  const uint32_t n = view.particles, m = view.anchored;
  ClothFrameMotion motion;
  bool teleported = false;
  // Reset itself calls Step, so the frame it sets must be accepted here the next time, or the
  // calls would not end.
  if (!ComputeFrameMotion(snapshot, &motion, dt, 1.0f / dt, &teleported)) {
    Reset(scratch, snapshot, teleported);
    return;
  }
  // dt tells whether a step is due, while the integration uses the fixed length h. Without a due
  // step the positions stay as Update placed them.
  if (!clothmath::TakeOneStep(rate, &timeRemainder, dt)) return;
  const float h = 1.0f / rate;

  ClothWorkBuffer* buffer = clothSet->workBuffer;
  const uint32_t colliderCount = GetAttachmentCount();
  ClothContactScratch* contacts = nullptr;
  ClothCollider* colliders = PushColliders(snapshot, n, dt, 1, &contacts);
  // Normals are computed before the particles move, because the air forces in the loop below read
  // them from scratch.
  ComputeParticleNormals(m, n, scratch, positions, view.neighbours, sizeof(ClothNeighbourRecord));
  const float keep = 1.0f - Clamp01(parameters.damping);
  simulatedTime += h;
  clothmath::ParticleAirParameters air{gustAmount, gustRate, normalDrag, tangentialDrag, {0, 0, 0, 0}};
  air.gustOrigin = Scale(clothmath::TransformDirection(motion.externalForce, worldMatrix), -simulatedTime);
  const float hh = h * h;
  // Starts at m, so the anchors keep the place that skinning gave them. The old position must be
  // saved before it is overwritten: the next step takes its velocity from the difference. With
  // keep 0.9 a particle that moved 2 units last step carries on 1.8, plus h * h times its
  // acceleration.
  for (uint32_t i = m; i < n; ++i) {
    const S_VECTOR4 x = positions[i];
    const S_VECTOR4 u = Sub(x, previousPositions[i]);
    const S_VECTOR4 f = clothmath::ParticleAcceleration(x, u, scratch[i], motion, worldMatrix, air);
    previousPositions[i] = x;
    positions[i] = {x.x + hh * f.x + keep * u.x, x.y + hh * f.y + keep * u.y, x.z + hh * f.z + keep * u.z, 1.0f};
  }
  clothmath::AddScaledTo(&motion.externalForce, motion.linearAcceleration, -h);
  clothmath::AddScaledTo(&motion.angularVelocity, motion.angularAcceleration, h);
  // Each pass relaxes first and collides second, so the last change to a particle is the
  // contact's. Zero iterations leave the integrated positions as they are.
  for (uint32_t pass = 0; pass < parameters.iterations; ++pass) {
    RelaxConstraints();
    if (colliders != nullptr) {
      CollideClothParticles(colliderCount, m, n, previousPositions, positions, contacts, collisionParameter, colliders,
                            pass == 0);
    }
  }
  // The collider block lies on top of Update's scratch block, so it has to go before Update pops
  // its own.
  if (colliders != nullptr) buffer->Pop();
}

// ------------------------------------------------------------ relaxation ---

void CVerletClothObject::RelaxConstraints() {
  // Anchors are told by index here, being the first view.anchored particles; the -1 turns the flag
  // test off.
  const ClothRelaxParameters p{Clamp01(parameters.stiffnessH), Clamp01(parameters.stiffnessV),
                               Clamp01(parameters.stiffnessD), parameters.keepDirection != 0, parameters.angle1,
                               parameters.angle2, &materialFrame, &inverseMaterialFrame};
  RelaxClothGrid(positions, view.rest, view.neighbours, sizeof(ClothNeighbourRecord), view.particles, view.anchored, -1,
                 p);
}

// Corrects the links one after another in place, so later links see the corrections of earlier
// ones and the index order affects the result. Records are read as ClothNeighbourRecord from the
// start of each stride, so a longer record must begin with the same fields in the same order.
void RelaxClothGrid(S_VECTOR4* x, const S_VECTOR4* rest, const void* records, uint32_t stride, uint32_t n,
                    uint32_t anchored, int32_t flagOffset, const ClothRelaxParameters& p) {
  const auto* bytes = static_cast<const uint8_t*>(records);
  auto record = [&](uint32_t i) {
    ClothNeighbourRecord r;
    std::memcpy(&r, bytes + static_cast<size_t>(stride) * i, sizeof r);
    return r;
  };
  // A particle is fixed by standing among the leading anchors or by bit 0 of its flags; a negative
  // offset means that the records have no flags.
  auto fixed = [&](uint32_t i) {
    if (i < anchored) return true;
    if (flagOffset < 0) return false;
    uint32_t flags;
    std::memcpy(&flags, bytes + static_cast<size_t>(stride) * i + static_cast<uint32_t>(flagOffset), sizeof flags);
    return (flags & 1u) != 0;
  };
  // Softness 0 makes ClothClampAngle return the angle unchanged, so the limits can be skipped when
  // both are 0.
  const bool limits = p.limit1[2] > 0.0f || p.limit2[2] > 0.0f;
  for (uint32_t i = 0; i < n; ++i) {
    const ClothNeighbourRecord r = record(i);
    const bool anchoredHere = fixed(i);
    // Each horizontal link is handled from its left end. One fixed end leaves the whole correction
    // to the other, two free ends share it, and two fixed ends are left alone.
    if (r.right >= 0 && p.horizontal > 0.0f) {
      const bool rightAnchored = fixed(static_cast<uint32_t>(r.right));
      if (anchoredHere && !rightAnchored) {
        ClothPullOne(&x[r.right], &x[i], r.horizontalRest, p.horizontal);
      } else if (!anchoredHere && rightAnchored) {
        ClothPullOne(&x[i], &x[r.right], r.horizontalRest, p.horizontal);
      } else if (!anchoredHere) {
        ClothPullBoth(&x[i], &x[r.right], r.horizontalRest, p.horizontal);
      }
    }
    if (r.down < 0) continue;
    const uint32_t down = static_cast<uint32_t>(r.down);
    // Braces the cell against shearing by holding both diagonals to the length given by its sides:
    // 3 across and 4 down make 5. The lower end alone moves. This stands before the test of the
    // down particle, as the diagonals apply even if that one is fixed.
    if (p.diagonal > 0.0f) {
      const ClothNeighbourRecord d = record(down);
      if (d.right >= 0 && !fixed(static_cast<uint32_t>(d.right))) {
        const float restLength = std::sqrt(d.horizontalRest * d.horizontalRest + r.verticalRest * r.verticalRest);
        ClothPullOne(&x[d.right], &x[i], restLength, p.diagonal);
      }
      if (d.left >= 0 && !fixed(static_cast<uint32_t>(d.left))) {
        // A horizontal rest length is stored at the link's left end, so the left diagonal reads it
        // from the left neighbour's record, not from d.
        const float h = record(static_cast<uint32_t>(d.left)).horizontalRest;
        ClothPullOne(&x[d.left], &x[i], std::sqrt(h * h + r.verticalRest * r.verticalRest), p.diagonal);
      }
    }
    if (fixed(down)) continue;  // fixed particles are never moved
    const S_VECTOR4 restDirection = UnitAbove(Sub(rest[down], rest[i]));
    // Applies just below a fixed particle, where the cloth would otherwise turn freely about its
    // support. The vertical stiffness doubles as the blend weight.
    if (anchoredHere && p.keepDirection) ClothBlendDirection(&x[down], &x[i], &restDirection, p.vertical);
    if (limits) {
      const S_VECTOR4 link = Sub(x[down], x[i]);
      const float length = Length(link);
      if (length > kNearZero) {
        // The limits refer to the grid's own axes, so both directions go into that frame, and the
        // limited one comes back out before the length is put on again.
        const S_VECTOR4 current = clothmath::TransformDirection(Scale(link, 1.0f / length), *p.inverseFrame);
        const S_VECTOR4 restLocal = clothmath::TransformDirection(restDirection, *p.inverseFrame);
        S_VECTOR4 limited;
        ClothLimitAngles(&limited, &current, &restLocal, p.limit1, p.limit2);
        const S_VECTOR4 back = clothmath::TransformDirection(limited, *p.frame);
        x[down] = clothmath::Point(Add(x[i], Scale(back, length)));
      }
    }
    // Comes last because the steps above only turn the link and keep its length. The lower end
    // takes the whole correction, even if the upper one is free.
    ClothPullOne(&x[down], &x[i], r.verticalRest, p.vertical);
  }
}

// Sums the unit directions to the left and lower neighbours over the grid. Row y is the mean
// downward direction, z is square to both sums, and x is the left direction made square to y: left
// (-1,0,0) and down (0,-1,0) give z = (0,0,1) and x = (-1,0,0).
void ComputeGridFrame(const S_VECTOR4* rest, const void* records, uint32_t stride, uint32_t n, bool normalise,
                      S_MATRIX44* frame, S_MATRIX44* inverse) {
  const auto* bytes = static_cast<const uint8_t*>(records);
  S_VECTOR4 left = {0, 0, 0, 0}, below = {0, 0, 0, 0};
  for (uint32_t i = 0; i < n; ++i) {
    ClothNeighbourRecord r;
    std::memcpy(&r, bytes + static_cast<size_t>(stride) * i, sizeof r);
    if (r.left >= 0) left = Add(left, UnitAbove(Sub(rest[r.left], rest[i])));
    if (r.down >= 0) below = Add(below, UnitAbove(Sub(rest[r.down], rest[i])));
  }
  const S_VECTOR4 a = UnitAbove(left);
  const S_VECTOR4 y = UnitAbove(below);
  S_VECTOR4 z = Cross(a, y);
  S_VECTOR4 x = Cross(y, z);
  // Without normalising, x and z are as long as the sine of the angle between the sums: 1 for a
  // square grid, about 0.87 at 60 degrees.
  if (normalise) {
    z = UnitAbove(z);
    x = UnitAbove(x);
  }
  *frame = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  // A grid without left or down links (or with parallel sums) keeps the
  // identity, so that the angle limits still have a frame to work in.
  if (Dot(a, a) > 0.5f && Dot(y, y) > 0.5f && Dot(Cross(a, y), Cross(a, y)) > 1e-6f) {
    SetRow(frame, 0, x);
    SetRow(frame, 1, y);
    SetRow(frame, 2, z);
  }
  *inverse = *frame;
  MatrixInverseAffine(frame, inverse);
}

// ----------------------------------------------------------------- reset ---

void CVerletClothObject::Reset(S_VECTOR4* scratch, const ClothPoseSnapshot* snapshot, bool teleported) {
  const uint32_t n = view.particles, m = view.anchored;
  ResetFrameAndAttachments(snapshot);
  // Has to run before the loop, which keeps the anchors' new positions and sends the other
  // particles back to rest.
  clothmath::SkinAnchors(this, AnchorList(), snapshot, m, view.rest, view.skins, positions, scratch);
  for (uint32_t i = 0; i < n; ++i) {
    positions[i] = clothmath::Point(i < m ? positions[i] : view.rest[i]);
    // Removes the old velocity; otherwise the jump to rest would carry on into the first step.
    previousPositions[i] = positions[i];
  }
  ComputeParticleNormals(m, n, scratch, positions, view.neighbours, sizeof(ClothNeighbourRecord));
  clothmath::ResolveInitialContacts(this, snapshot, 1.0f / rate, m, n, positions, scratch);
  // warmUpStep only tells Step how much time has passed; the integration still uses 1 / rate.
  clothmath::RunWarmUp(warmUpTime, warmUpStep, teleported, teleportWarmUpScale,
                       [&] { Step(scratch, snapshot, warmUpStep); });
  Step(scratch, snapshot, 1.0f / rate);
  SetFrame(snapshot);
  // Drops the speed gathered while warming up, so the next update begins from a settled,
  // motionless cloth.
  std::memcpy(static_cast<void*>(previousPositions), positions, sizeof(S_VECTOR4) * n);
}

}  // namespace hxgl
