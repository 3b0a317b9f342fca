// The dynamic link tree: creation, mass data, momentum Jacobians and the
// balance rows.
//
//   1. Creation and building.
//   2. Centres of mass.
//   3. Mass data and the momentum Jacobians.
//   4. Balance rows and the solve.

#include "engine/physics/ik/fb_ik_dynamic_link_tree.h"

#include <new>

#include "engine/core/math/quaternion.h"
#include "engine/physics/ik/ik_worker.h"

namespace hxgl {
namespace {

// Adds m (|d|^2 E - d d^T) to the 3 x 3 rows.
void AddPointInertia(S_VECTOR4* rows, float m, const S_VECTOR4& d) {
  const float dd = d.x * d.x + d.y * d.y + d.z * d.z;
  const float v[3] = {d.x, d.y, d.z};
  for (int32_t i = 0; i < 3; ++i) {
    float* row = &rows[i].x;
    // A mass of 2 at d = (1, 0, 0) adds 2 to the Y and Z diagonal entries and nothing about X, the
    // axis it lies on.
    for (int32_t j = 0; j < 3; ++j) row[j] += m * ((i == j ? dd : 0.0f) - v[i] * v[j]);
  }
}

// The centre of mass of a link for its bone's world frame.
S_VECTOR4 LinkCenter(const CFbIkDynamicLink* link, const S_BONE_TRANSFORM* frame) {
  S_VECTOR4 c;
  TransformPointTRS(&link->centerOffset, frame, &c);
  return c;
}

}  // namespace

// --- 1. Creation and building ---

CFbIkDynamicLinkTree* CFbIkDynamicLinkTree::Create(IMemoryAllocator* allocator) {
  if (allocator == nullptr) return nullptr;
  void* memory = allocator->AllocAligned(sizeof(CFbIkDynamicLinkTree), 16, kIkTag);
  if (memory == nullptr) return nullptr;
  auto* tree = new (memory) CFbIkDynamicLinkTree(allocator);
  for (IkMatrix* m : {&tree->momentumJacobian, &tree->angularJacobian}) m->allocator = allocator;
  tree->mutexRecord = CreateMutexRecord(allocator);
  // A missing mutex record skips the worker's creation, and either failure ends in Destroy, so the
  // caller gets a complete tree or null.
  if (tree->mutexRecord == nullptr || !CreateIkWorker(tree, allocator)) {
    tree->Destroy();
    return nullptr;
  }
  tree->refCount_ = 1;
  return tree;
}

CFbIkDynamicLinkTree::~CFbIkDynamicLinkTree() {
  // First: the worker may be about to call this tree's Solve.
  DestroyIkWorker(this, allocator_);
  IkMatrix::Free(&momentumJacobian);
  IkMatrix::Free(&angularJacobian);
}

bool CFbIkDynamicLinkTree::Init(const FbIkDynamicLinkDesc* table, int32_t count,
                                const FbIkJointDesc* descs, CPose* newPose, const int32_t* bones,
                                int32_t n, const FbIkTreeSettings& settings) {
  // The table is kept by pointer, not copied, so it must stay valid while ConstructLink can still
  // search it. These members are set before Build because the link hooks read them.
  descTable = table;
  descCount = table != nullptr && count > 0 ? count : 0;
  // Starts at the upper extreme so that the first link with mass replaces it in OnLinkAdded.
  inverseHeaviestMass = kFbIkInfinite;
  supportLinks[0] = supportLinks[1] = -1;
  centerStale = inertiaStale = 1;
  return Build(descs, newPose, bones, n, settings);
}

int32_t CFbIkDynamicLinkTree::AllocateSolverMatrices() {
  if (CFbIkLinkTree::AllocateSolverMatrices() != 0) return -1;
  if (!IkMatrix::Allocate(&momentumJacobian, 3, dofCount, 0) ||
      !IkMatrix::Allocate(&angularJacobian, 3, dofCount, 0)) {
    return -1;
  }
  // Freshly allocated matrices hold no usable columns, so both parts must be rebuilt before their
  // next use.
  centerStale = inertiaStale = 1;
  return 0;
}

void CFbIkDynamicLinkTree::OnLinkAdded(int32_t index, int32_t parentLink, const int32_t* bones) {
  CFbIkLinkTree::OnLinkAdded(index, parentLink, bones);
  const float m = GetDynamicLink(index)->mass;
  // The smallest inverse belongs to the heaviest link: masses 2 and 10 leave 0.1. Massless links
  // are skipped, which also avoids a division by zero.
  if (m > 0.0f && 1.0f / m < inverseHeaviestMass) inverseHeaviestMass = 1.0f / m;
}

// Builds the link in the caller's memory from the first table entry for its bone; later duplicates
// are ignored. A bone without an entry yields null, and nothing is constructed.
CFbIkLink* CFbIkDynamicLinkTree::ConstructLink(void* memory, int32_t index, int32_t parentLink,
                                               int32_t bone, CFbIkJoint* joint) {
  for (int32_t k = 0; k < descCount; ++k) {
    if (descTable[k].bone == bone) {
      return new (memory)
          CFbIkDynamicLink(allocator_, this, joint, index, parentLink, bone, descTable[k]);
    }
  }
  return nullptr;
}

// Only marks the cached data; the work happens in the next UpdateDynamics that needs it.
void CFbIkDynamicLinkTree::InvalidateDynamics() {
  centerStale = 1;
  inertiaStale = 1;
}

// Centres, inertias and Jacobians derive from the pose's world transforms, so they are marked
// stale once the base has done its work. ApplyStep follows the same order.
void CFbIkDynamicLinkTree::ApplyJointLimits() {
  CFbIkLinkTree::ApplyJointLimits();
  InvalidateDynamics();
}

void CFbIkDynamicLinkTree::ApplyStep() {
  CFbIkLinkTree::ApplyStep();
  InvalidateDynamics();
}

// --- 2. Centres of mass ---

float CFbIkDynamicLinkTree::TotalMass() const {
  float total = 0.0f;
  for (int32_t i = 0; i < linkCount; ++i) total += GetDynamicLink(i)->mass;
  return total;
}

// A base-class method defined here because it needs the complete derived type. The tree kind is
// checked before the cast; a tree of another kind uses its root bone's position as the centre.
S_VECTOR4 CFbIkLinkTree::ComputeWeightedCenter() {
  if (pose == nullptr || linkCount == 0) return {0, 0, 0, 0};
  if (GetTreeKind() == 2) {
    return static_cast<CFbIkDynamicLinkTree*>(this)->ComputeWeightedCenterForPose(pose);
  }
  return pose->GetWorldTransform(links[0]->bone)->translation;
}

// The mass-weighted mean of the link centres in the given pose, independent of the cached data.
// Masses 1 and 3 at x = 0 and x = 4 give x = 3. A bone without a transform is left out of both the
// sum and the total, so the mean stays correct for the rest.
S_VECTOR4 CFbIkDynamicLinkTree::ComputeWeightedCenterForPose(CPose* other) {
  if (other == nullptr || linkCount == 0) return {0, 0, 0, 0};
  S_VECTOR4 sum = {0, 0, 0, 0};
  float total = 0.0f;
  for (int32_t i = 0; i < linkCount; ++i) {
    const CFbIkDynamicLink* link = GetDynamicLink(i);
    const S_BONE_TRANSFORM* frame = other->GetWorldTransform(link->bone);
    if (frame == nullptr) continue;
    const S_VECTOR4 c = LinkCenter(link, frame);
    Vec4AddScaled(&sum, &c, link->mass);
    total += link->mass;
  }
  // Without mass there is no centre; the root bone stands in for it.
  if (!(total > 0.0f)) {
    const S_BONE_TRANSFORM* root = other->GetWorldTransform(links[0]->bone);
    return root != nullptr ? root->translation : S_VECTOR4{0, 0, 0, 0};
  }
  Vec4Scale(&sum, &sum, 1.0f / total);
  return sum;
}

// --- 3. Mass data and the momentum Jacobians ---

bool CFbIkDynamicLinkTree::IsSupported(int32_t i) const {
  const int32_t bone = links[i]->bone;
  for (const int32_t s : supportLinks) {
    // Unset entries are -1, so no link counts as supported until a support link has been chosen.
    if (s < 0 || s >= linkCount) continue;
    if (s == i || pose->IsDescendant(bone, links[s]->bone)) return true;
  }
  return false;
}

// Refreshes the cached mass data in two stages, each behind its own stale flag. The centre stage
// must come first, because the angular stage reads the subtree centres and the momentum Jacobian.
// When the angular part is not requested, its flag stays set and a later call does the work.
void CFbIkDynamicLinkTree::UpdateDynamics(bool needAngular) {
  if (linkCount == 0) return;
  if (centerStale != 0) {
    for (int32_t i = 0; i < linkCount; ++i) {
      CFbIkDynamicLink* link = GetDynamicLink(i);
      link->subtreeMoment = {0, 0, 0, 0};
      link->subtreeMass = 0.0f;
    }
    // Children come after their parents: reverse order finishes every
    // subtree before its parent takes it.
    for (int32_t i = linkCount - 1; i >= 0; --i) {
      CFbIkDynamicLink* link = GetDynamicLink(i);
      link->worldCenter = LinkCenter(link, pose->GetWorldTransform(link->bone));
      // The moment is the sum of mass times centre. A parent of mass 2 at x = 0 with a child of
      // mass 1 at x = 3 gets moment 3 and mass 3, so its subtree centre lies at x = 1.
      Vec4AddScaled(&link->subtreeMoment, &link->worldCenter, link->mass);
      link->subtreeMass += link->mass;
      if (link->subtreeMass > 0.0f) {
        Vec4Scale(&link->subtreeCenter, &link->subtreeMoment, 1.0f / link->subtreeMass);
      } else {
        // A subtree without mass has no mean, so its own link centre stands in and the division by
        // zero is avoided.
        link->subtreeCenter = link->worldCenter;
      }
      if (link->parent >= 0) {
        CFbIkDynamicLink* parent = GetDynamicLink(link->parent);
        Vec4AddInPlace(&parent->subtreeMoment, &link->subtreeMoment);
        parent->subtreeMass += link->subtreeMass;
      }
    }
    // The columns use the subtree centres, so they can only be built after the whole pass.
    BuildMomentumJacobian();
    centerStale = 0;
  }
  if (needAngular && inertiaStale != 0) {
    // Cleared for the whole tree beforehand, because children add to their parent's rows before
    // the parent's own turn comes.
    for (int32_t i = 0; i < linkCount; ++i) {
      for (S_VECTOR4& row : GetDynamicLink(i)->subtreeInertia) row = {0, 0, 0, 0};
    }
    for (int32_t i = linkCount - 1; i >= 0; --i) {
      CFbIkDynamicLink* link = GetDynamicLink(i);
      // R diag(moments) R^T: each principal moment along its bone axis.
      const S_MATRIX44 axes = FbIkRotationRows(pose->GetWorldTransform(link->bone)->rotation);
      const float* moments = &link->principalMoments.x;
      for (int32_t k = 0; k < 3; ++k) {
        const float* a = axes.m[k];
        for (int32_t r = 0; r < 3; ++r) {
          float* row = &link->subtreeInertia[r].x;
          for (int32_t c = 0; c < 3; ++c) row[c] += moments[k] * a[r] * a[c];
        }
      }
      // The parallel axis theorem moves the link's own inertia from its centre to the centre of
      // its subtree.
      AddPointInertia(link->subtreeInertia, link->mass,
                      FbIkSub3(link->worldCenter, link->subtreeCenter));
      if (link->parent >= 0) {
        CFbIkDynamicLink* parent = GetDynamicLink(link->parent);
        // The child's inertia refers to the child's subtree centre, so its whole mass is then
        // shifted to the parent's subtree centre. That centre must already be final, which is why
        // this is a second pass and not part of the first.
        for (int32_t r = 0; r < 3; ++r) Vec4AddInPlace(&parent->subtreeInertia[r], &link->subtreeInertia[r]);
        AddPointInertia(parent->subtreeInertia, link->subtreeMass,
                        FbIkSub3(link->subtreeCenter, parent->subtreeCenter));
      }
    }
    BuildAngularJacobian();
    inertiaStale = 0;
  }
}

// Each column is the linear momentum that one unit of a DOF's speed gives the subtree it moves:
// the subtree mass times the velocity of its centre. For a rotation about Z, a lever of (2, 0, 0)
// and a mass of 3, the column is (0, 6, 0).
void CFbIkDynamicLinkTree::BuildMomentumJacobian() {
  for (int32_t i = 0; i < linkCount; ++i) {
    const CFbIkDynamicLink* link = GetDynamicLink(i);
    S_BONE_TRANSFORM boneFrame;
    S_BONE_TRANSFORM parentFrame;
    link->GetBoneFrames(&boneFrame, &parentFrame);
    const S_VECTOR4 lever = FbIkSub3(link->subtreeCenter, AnchorWorld(link->joint, boneFrame));
    const bool supported = IsSupported(i);
    const int32_t n = link->joint->GetDofCount();
    for (int32_t k = 0; k < n; ++k) {
      const int32_t c = firstDof[i] + k;
      S_VECTOR4 col = {0, 0, 0, 0};
      // A supported link keeps a zero column and so adds nothing to the linear momentum. The zeros
      // are still written below, since the matrix may hold values from an earlier build.
      if (!supported) {
        uint8_t rotational = 0;
        S_VECTOR4 axis;
        link->joint->GetDofAxis(&boneFrame, &parentFrame, k, &rotational, &axis);
        if (rotational != 0) {
          Vec3Cross(&col, &axis, &lever);
        } else {
          col = {axis.x, axis.y, axis.z, 0.0f};
        }
        Vec4Scale(&col, &col, link->subtreeMass);
      }
      momentumJacobian.At(0, c) = col.x;
      momentumJacobian.At(1, c) = col.y;
      momentumJacobian.At(2, c) = col.z;
    }
  }
}

// Angular momentum is taken about the first link's subtree centre. A rotational column is the
// subtree's linear momentum crossed with its offset from that centre, plus its inertia times the
// axis. With offset (1, 0, 0), momentum (0, 6, 0) and an inertia of 2 about Z, a Z rotation gives
// (0, 0, 8).
void CFbIkDynamicLinkTree::BuildAngularJacobian() {
  const S_VECTOR4 root = GetDynamicLink(0)->subtreeCenter;
  for (int32_t i = 0; i < linkCount; ++i) {
    const CFbIkDynamicLink* link = GetDynamicLink(i);
    S_BONE_TRANSFORM boneFrame;
    S_BONE_TRANSFORM parentFrame;
    link->GetBoneFrames(&boneFrame, &parentFrame);
    const S_VECTOR4 offset = FbIkSub3(link->subtreeCenter, root);
    const int32_t n = link->joint->GetDofCount();
    for (int32_t k = 0; k < n; ++k) {
      const int32_t c = firstDof[i] + k;
      uint8_t rotational = 0;
      S_VECTOR4 axis;
      link->joint->GetDofAxis(&boneFrame, &parentFrame, k, &rotational, &axis);
      S_VECTOR4 col = {0, 0, 0, 0};
      if (rotational != 0) {
        // Read back from the linear Jacobian, which must therefore belong to the same pose.
        const S_VECTOR4 p = {momentumJacobian.At(0, c), momentumJacobian.At(1, c),
                             momentumJacobian.At(2, c), 0.0f};
        Vec3Cross(&col, &offset, &p);
        for (int32_t r = 0; r < 3; ++r) (&col.x)[r] += Vec3Dot(&link->subtreeInertia[r], &axis);
      }
      angularJacobian.At(0, c) = col.x;
      angularJacobian.At(1, c) = col.y;
      angularJacobian.At(2, c) = col.z;
    }
  }
}

// Multiplies the momentum Jacobian by the current step vector, giving the linear momentum that
// step stands for. The result is zero while the matrix has no storage.
S_VECTOR4 CFbIkDynamicLinkTree::StepMomentum() {
  S_VECTOR4 p = {0, 0, 0, 0};
  if (momentumJacobian.data == nullptr) return p;
  for (int32_t c = 0; c < dofCount; ++c) {
    p.x += momentumJacobian.At(0, c) * step.data[c];
    p.y += momentumJacobian.At(1, c) * step.data[c];
    p.z += momentumJacobian.At(2, c) * step.data[c];
  }
  return p;
}

// --- 4. Balance rows and the solve ---

bool CFbIkDynamicLinkTree::AddBalanceRows(const FbIkBalanceTarget* targets, int32_t count) {
  if (targets == nullptr || count <= 0 || linkCount == 0) return true;
  // Without mass no centre exists to steer.
  if (!(TotalMass() > 0.0f)) return true;
  bool needAngular = false;
  // The kinds are scanned first so that the angular data is built only when some target uses it.
  for (int32_t t = 0; t < count; ++t) needAngular |= targets[t].kind == FB_IK_BALANCE_ANGULAR_MOMENTUM;
  UpdateDynamics(needAngular);
  const float dt = effectorTimeStep;
  // The scale divides out mass and length, so the rows' size depends less on the size of the
  // figure. Angular momentum carries one more length factor, hence the squared length term in its
  // case.
  const float linearScale = inverseLongestLink * inverseHeaviestMass;
  for (int32_t t = 0; t < count; ++t) {
    const FbIkBalanceTarget& target = targets[t];
    const CFbIkDynamicLink* root = GetDynamicLink(0);
    S_VECTOR4 goal;
    const IkMatrix* jacobianRows = &momentumJacobian;
    float scale = linearScale * target.weight;
    switch (target.kind) {
      case FB_IK_BALANCE_CENTER_POSITION:
      case FB_IK_BALANCE_CENTER_VELOCITY: {
        S_VECTOR4 v;
        if (target.kind == FB_IK_BALANCE_CENTER_POSITION) {
          // Costs nothing when the centre data is still fresh from the call above.
          UpdateDynamics(false);
          v = FbIkSub3(target.point, root->subtreeCenter);
          // The gain is the share of the distance to cover in one time step: a distance of 0.1
          // with gain 0.5 and a step of 0.02 asks for a speed of 2.5.
          Vec4Scale(&v, &v, target.gainA / dt);
        } else {
          v = {target.velocity.x, target.velocity.y, target.velocity.z, 0.0f};
        }
        const float speed = Vec3Length(&v);
        // The cap shortens the velocity but keeps its direction; a maxGoalSpeed of 0 or less turns
        // it off.
        if (maxGoalSpeed > 0.0f && speed > maxGoalSpeed) Vec4Scale(&v, &v, maxGoalSpeed / speed);
        Vec4Scale(&goal, &v, root->subtreeMass);
        break;
      }
      case FB_IK_BALANCE_CENTER_CONTROL: {
        const S_VECTOR4 center = ComputeWeightedCenter();
        S_VECTOR4 d = FbIkSub3(target.point, center);
        Vec4Scale(&d, &d, 1.0f / dt);
        const float speed = Vec3Length(&d);
        if (maxGoalSpeed > 0.0f && speed > maxGoalSpeed) Vec4Scale(&d, &d, maxGoalSpeed / speed);
        const S_VECTOR4 p0 = StepMomentum();
        const float mass = root->subtreeMass;
        const S_VECTOR4 feed = {mass * target.velocity.x - p0.x, mass * target.velocity.y - p0.y,
                                mass * target.velocity.z - p0.z, 0.0f};
        // The goal starts from the momentum of the current step and is corrected towards the
        // wanted velocity by gainB and towards the point by gainA. With mass 10, p0 = 20, wanted
        // speed 3, d = 1, gainB = 0.5 and gainA = 0.2, it is 20 + 5 + 2 = 27. With both gains at 0
        // the goal is p0 itself.
        goal = p0;
        Vec4AddScaled(&goal, &feed, target.gainB);
        Vec4AddScaled(&goal, &d, target.gainA * mass);
        goal.w = 0.0f;
        break;
      }
      case FB_IK_BALANCE_ANGULAR_MOMENTUM:
        // For this kind the point field carries the wanted angular momentum, not a position.
        goal = {target.point.x, target.point.y, target.point.z, 0.0f};
        jacobianRows = &angularJacobian;
        scale = target.weight * inverseLongestLink * inverseLongestLink * inverseHeaviestMass;
        break;
      default: continue;
    }
    if (!AppendProjectedRows(*jacobianRows, scale, target.selection, goal)) return false;
  }
  return true;
}

// Runs the iterations under the tree's mutex and stops after the first that fails. The loop
// condition, not an early return, ends it, so the unlock is always reached. Zero iterations count
// as success.
bool CFbIkDynamicLinkTree::Solve() {
  LockMutexRecord(mutexRecord);
  bool ok = true;
  for (int32_t i = 0; i < iterationCount && ok; ++i) {
    // The rows are gathered anew in each iteration. Effector rows go in before the balance rows,
    // because the soft rows are counted as whatever follows them.
    GatherEffectorRows(effectors, effectorCount);
    const int32_t effectorRows = jacobian.rows;
    AddBalanceRows(balanceTargets, balanceTargetCount);
    // The soft rows are the rows the targets actually appended.
    softRowCount = jacobian.rows - effectorRows;
    ok = SolveIteration();
    // The next iteration must not reuse centres or Jacobians computed before this one's step.
    InvalidateDynamics();
  }
  UnlockMutexRecord(mutexRecord);
  return ok;
}

}  // namespace hxgl
