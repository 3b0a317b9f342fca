#pragma once
// hxgl::CFbIkDynamicLinkTree: the link tree whose links have masses. It
// keeps the whole-body centre of mass, the composite inertia of every
// subtree and the linear (JP) and centroidal angular (JL) momentum
// Jacobians, and adds balance rows, the soft rows of the constrained
// solve, after the effector rows.
//
// Mass data are recomputed lazily: the tree's own pose changes (ApplyStep,
// ApplyJointLimits) and an owned tree's iterations mark them stale; a user
// who moves the pose from outside calls InvalidateDynamics.

#include <cstdint>

#include "engine/physics/ik/fb_ik_link_tree.h"

namespace hxgl {

enum FB_IK_BALANCE_KIND_ID : int32_t {
  FB_IK_BALANCE_CENTER_POSITION = 1,  // point: centre-of-mass goal; gainA: rate
  FB_IK_BALANCE_CENTER_VELOCITY = 2,  // velocity: centre-of-mass velocity
  FB_IK_BALANCE_CENTER_CONTROL = 3,   // point and feed-forward velocity; gains a, b
  FB_IK_BALANCE_ANGULAR_MOMENTUM = 4, // point: angular momentum goal
};

struct FbIkBalanceTarget {
  S_VECTOR4 point = {0, 0, 0, 0};
  S_VECTOR4 velocity = {0, 0, 0, 0};
  FbIkAxisSelection selection;
  int32_t kind = FB_IK_BALANCE_CENTER_POSITION;  // FB_IK_BALANCE_KIND_ID
  float weight = 1.0f;
  float gainA = 1.0f;
  float gainB = 0.0f;
};

class CFbIkDynamicLinkTree final : public CFbIkLinkTree {
 public:
  // A tree with its mutex and a reference count of 1, from `allocator`
  // (IK memory); null, with nothing left allocated, when the tree or its
  // mutex cannot be made. The IK worker is not started here: callers run
  // Solve on their own thread until it is.
  static CFbIkDynamicLinkTree* Create(IMemoryAllocator* allocator);

  // Stores the descriptor table (`descCount` entries), resets the heaviest
  // mass and the support links, then builds (CFbIkLinkTree::Build).
  bool Init(const FbIkDynamicLinkDesc* descTable, int32_t descCount, const FbIkJointDesc* descs,
            CPose* pose, const int32_t* bones, int32_t n, const FbIkTreeSettings& settings);

  ~CFbIkDynamicLinkTree() override;
  const char* GetTypeName() const override { return "CFbIkDynamicLinkTree"; }
  void ApplyJointLimits() override;
  uint32_t GetObjectSize() const override { return sizeof(CFbIkDynamicLinkTree); }
  int32_t GetTreeKind() const override { return 2; }
  int32_t GetSoftRowCount() const override { return softRowCount; }
  int32_t AllocateSolverMatrices() override;
  void OnLinkAdded(int32_t index, int32_t parentLink, const int32_t* bones) override;
  void InvalidateDynamics() override;
  CFbIkLink* ConstructLink(void* memory, int32_t index, int32_t parentLink, int32_t bone,
                           CFbIkJoint* joint) override;
  uint32_t GetLinkSize() const override { return FbIkRecordSize<CFbIkDynamicLink>(); }
  // Locks its own mutex; each iteration adds the balance rows after the
  // effector rows and marks the dynamics stale at its end.
  bool Solve() override;
  void ApplyStep() override;
  // 18: centre-of-mass data and JP when stale; with needAngular also the
  // inertia data and JL.
  virtual void UpdateDynamics(bool needAngular);

  // Appends the rows of every target in order; false at the first target
  // whose rows cannot be appended (the rows so far are kept). Kinds other
  // than 1..4 are skipped; a tree without mass appends nothing.
  bool AddBalanceRows(const FbIkBalanceTarget* targets, int32_t count);
  // The whole-body centre of another pose with the same bone indices.
  S_VECTOR4 ComputeWeightedCenterForPose(CPose* other);
  // JP times the step vector: the linear momentum the last step produces.
  S_VECTOR4 StepMomentum();

  CFbIkDynamicLink* GetDynamicLink(int32_t i) const {
    return static_cast<CFbIkDynamicLink*>(GetLink(i));
  }

  const FbIkDynamicLinkDesc* descTable = nullptr;
  int32_t descCount = 0;
  const FbIkBalanceTarget* balanceTargets = nullptr;
  int32_t balanceTargetCount = 0;
  float inverseHeaviestMass = kFbIkInfinite;
  uint8_t centerStale = 1;
  uint8_t inertiaStale = 1;
  IkMatrix momentumJacobian;  // JP, 3 x D
  IkMatrix angularJacobian;   // JL, 3 x D
  int32_t softRowCount = 0;   // rows the balance targets appended last iteration
  int32_t supportLinks[2] = {-1, -1};

 private:
  explicit CFbIkDynamicLinkTree(IMemoryAllocator* allocator) : CFbIkLinkTree(allocator) {}
  // True when link i is a support link or its bone descends from one's.
  bool IsSupported(int32_t i) const;
  void BuildMomentumJacobian();
  void BuildAngularJacobian();
  float TotalMass() const;
};

}  // namespace hxgl
