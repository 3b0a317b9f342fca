#pragma once
// hxgl::CFbIkLinkTree: the full-body IK link tree, a chosen subset of the
// bones of one pose, each moved by one joint, solved for effector goals.
//
//   1. Settings.
//   2. The tree: virtual operations in slot order.
//   3. Building, rows and pose operations.
//   4. Fields.
//
// The DOFs of link i occupy entries firstDof[i] .. firstDof[i] + its
// joint's DOF count - 1 of every D-vector, links in link order; the root
// link always has a free joint (translation 0..2, rotation 3..5). Only the
// dynamic tree (fb_ik_dynamic_link_tree.h) is ever created. Solving is in
// fb_ik_solve.cpp, the effector rows and DOF weights in
// fb_ik_effector_rows.cpp.

#include <array>
#include <cstdint>

#include "engine/core/math/pose.h"
#include "engine/core/memory/resource.h"
#include "engine/physics/ik/fb_ik_data_chunk.h"
#include "engine/physics/ik/fb_ik_effector.h"
#include "engine/physics/ik/fb_ik_joint_desc.h"
#include "engine/physics/ik/fb_ik_link.h"
#include "engine/physics/ik/fb_ik_mutex_record.h"
#include "engine/physics/ik/ik_lu_factors.h"
#include "engine/physics/ik/ik_matrix.h"

namespace hxgl {

struct PhysWorkerThread;

// --- 1. Settings ---

// Given to Init. The actor side passes -1 (no clamp), 0.001, 0.001, 0.005,
// 0.001, 0.5 and four zeros.
struct FbIkTreeSettings {
  float maxGoalSpeed;             // <= 0: position goals are not clamped
  float rootRotationWeight;
  float rootTranslationWeights[3];
  float twistRelaxationGain;
  float rootAnchor[4];            // the root joint's anchor point; the fourth is not read
};
static_assert(sizeof(FbIkTreeSettings) == 40);

inline constexpr float kFbIkInfinite = 1.0e20f;
inline constexpr float kFbIkDefaultTimeStep = 1.0f / 60.0f;
inline constexpr float kFbIkDampingReference = 30.0f;

enum FB_IK_SOLVER_ID : int32_t {
  FB_IK_SOLVER_DAMPED = 0,       // damped least squares, bias added after
  FB_IK_SOLVER_CONSTRAINED = 1,  // any other value: hard rows met exactly (KKT)
};
enum FB_IK_LINEAR_SOLVER_ID : int32_t {
  FB_IK_LINEAR_SOR = 0,
  FB_IK_LINEAR_LU = 1,
};

// --- 2. The tree ---

class CFbIkLinkTree : public CResource {
 public:
  ~CFbIkLinkTree() override;                                         // 0
  // 1: IsSafe is CResource's (false).
  void Destroy() override;                                           // 2
  virtual const char* GetTypeName() const { return "CFbIkLinkTree"; }  // 3
  // 4: every linked bone projected back into its joint's limits.
  virtual void ApplyJointLimits();
  virtual uint32_t GetObjectSize() const { return sizeof(CFbIkLinkTree); }  // 5
  virtual int32_t GetTreeKind() const { return 1; }                         // 6
  virtual int32_t GetSoftRowCount() const { return 0; }                     // 7
  // 8: 0 on success, -1 at the first refused allocation.
  virtual int32_t AllocateSolverMatrices();
  // 9: called for each link as the build constructs it.
  virtual void OnLinkAdded(int32_t index, int32_t parentLink, const int32_t* bones);
  virtual void InvalidateDynamics() {}                               // 10
  // 11: a link constructed in place at `memory`; null when the bone cannot
  // have one.
  virtual CFbIkLink* ConstructLink(void* memory, int32_t index, int32_t parentLink, int32_t bone,
                                   CFbIkJoint* joint);
  virtual uint32_t GetLinkSize() const { return FbIkRecordSize<CFbIkLink>(); }  // 12
  // 13: runs iterationCount iterations under the tree's mutex (its owner's
  // when it has one); true when every iteration ran to its end.
  virtual bool Solve();
  // 14: one linear solve into the step vector; false only when a
  // temporary allocation is refused.
  virtual bool SolveStep();
  // 15: count zero rows appended to J and e; *firstRow = the old row count.
  virtual bool AppendRows(int32_t count, int32_t* firstRow);
  virtual void ClearRows();                                          // 16
  // 17: integrates the step vector over one effector time step into the
  // linked bones' local transforms.
  virtual void ApplyStep();

  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }

  // --- 3. Building, rows and pose operations ---

  // Builds the tree over `bones[0..n-1]` of `pose`: bones[0] is the root of
  // the tree, every later entry descends from an earlier one; `descs` holds
  // one descriptor per link 1..n-1 (any order, keyed by link index). False,
  // with the tree reset, for a missing descriptor, an unknown joint kind, a
  // bone outside the pose, an entry that descends from no earlier entry, a
  // bone the tree cannot link, or a refused allocation.
  bool Build(const FbIkJointDesc* descs, CPose* pose, const int32_t* bones, int32_t n,
             const FbIkTreeSettings& settings);
  // Releases the pose, the owner, the links and joints and the work block.
  void Reset();

  // One iteration: the rows of every goal, then one solve and step.
  bool SolveIteration();
  // Clears the rows, prepares the DOF weights and bias and appends every
  // effector's rows; false (rows cleared) when one cannot be built.
  bool GatherEffectorRows(const FbIkEffector* list, int32_t count);
  // Limit-aware DOF weights and the twist-relaxation bias.
  void PrepareDofWeights(float weightingTimeStep);
  // Rows of one effector by its kind; false for an unknown kind, a link
  // outside the tree or refused rows.
  bool AppendEffectorRows(const FbIkEffector& effector);

  // Whole-body centre of mass of the tree's pose (dynamic links only; the
  // root bone's position when the tree has no mass).
  S_VECTOR4 ComputeWeightedCenter();

  // Locals of the unlinked bones copied from `source`, then every joint's
  // twist reference taken from the source's frames.
  void SyncFromPose(CPose* source);
  void CopyUnlinkedLocals(CPose* source);

  CFbIkLink* GetLink(int32_t i) const { return i >= 0 && i < linkCount ? links[i] : nullptr; }
  // The world position of an effector's point on a link's bone.
  S_VECTOR4 EffectorWorldPoint(const CFbIkLink* link, const S_VECTOR4& localPoint) const;

  // --- 4. Fields ---

  CFbIkLinkTree* owner = nullptr;  // counted; its mutex is locked instead
  CPose* pose = nullptr;           // counted
  CDataChunk* linkStorage = nullptr;
  CDataChunk* jointStorage = nullptr;
  int32_t dofCount = 0;            // D
  int32_t enabledDofCount = 0;     // whoever clears enable flags lowers it
  int32_t preparedRowCount = 0;
  int32_t iterationCount = 1;
  float inverseLongestLink = kFbIkInfinite;
  float maxGoalSpeed = 0.0f;
  float dampingReference = kFbIkDampingReference;
  float rootRotationWeight = 0.0f;
  float rootTranslationWeights[3] = {};
  float twistRelaxationGain = 0.0f;
  float rootAnchor[4] = {};        // the root joint's anchor, from the settings
  float effectorTimeStep = kFbIkDefaultTimeStep;
  float weightingTimeStep = kFbIkDefaultTimeStep;
  const FbIkEffector* effectors = nullptr;
  int32_t effectorCount = 0;
  void* workBlock = nullptr;
  CFbIkLink** links = nullptr;
  int32_t* firstDof = nullptr;
  int32_t* boneToLink = nullptr;   // one per pose bone, -1 unlinked
  uint8_t* dofEnabled = nullptr;
  float* dofBaseWeights = nullptr;
  int32_t linkCount = 0;
  uint8_t limitBias = 1;
  uint8_t plainWeights = 0;
  uint8_t twistRelaxation = 1;
  uint8_t rootTwistRelaxation = 1;
  uint8_t applyStep = 1;
  int32_t solverKind = FB_IK_SOLVER_DAMPED;
  int32_t linearSolver = FB_IK_LINEAR_LU;
  IkMatrix jacobian;          // rows x D
  IkMatrix effectorJacobian;  // 3 x D scratch
  IkMatrix error;             // rows x 1
  IkMatrix rowScale;          // rows x 1
  IkMatrix step;              // D x 1
  IkMatrix bias;              // D x 1
  IkMatrix dofWeights;        // D x 1
  IkMatrix previousSolution;
  // Work of the linear solves; they keep their buffers from one solve to
  // the next, so a solve of an unchanged shape allocates nothing.
  IkMatrix solveReduced;  // the enabled columns of J, rows padded to 8
  IkMatrix solveScaled;   // the same columns over their DOF weights
  IkMatrix solveWeights;  // the enabled DOFs' weights
  IkMatrix solveSystem;   // A (damped least squares) or K (constrained)
  IkMatrix solveRight;    // K's right-hand side
  IkMatrix solveX;
  IkMatrix solvePadded;   // SOR's padded copy of A
  IkMatrix solveGuess;
  IkLuFactors solveLu;
  FbIkMutexRecord* mutexRecord = nullptr;
  PhysWorkerThread* worker = nullptr;  // started by the IK worker's code

 protected:
  explicit CFbIkLinkTree(IMemoryAllocator* allocator);
  IMemoryAllocator* allocator_;

  // The damped least-squares and the constrained solve into `step`.
  bool SolveDamped();
  bool SolveConstrained();
  // Rows of a velocity goal: linear (kind 3) or angular (kind 4).
  bool AppendVelocityRows(const FbIkEffector& effector, bool angular);
  // Copies the 3 x D matrix `source` times `scale` into new rows selected
  // by `selection`, with the goal as their error; the balance rows use it.
  bool AppendProjectedRows(const IkMatrix& source, float scale, const FbIkAxisSelection& selection,
                           const S_VECTOR4& goal);
  // The errors of new rows r0.. from a goal: its selected components times
  // `scale`, less the bias motion for the damped least-squares solve.
  void WriteGoalRows(int32_t r0, const FbIkAxisSelection& selection, const S_VECTOR4& goal,
                     float scale);
  // The joint's anchor in world space for a bone frame.
  static S_VECTOR4 AnchorWorld(const CFbIkJoint* joint, const S_BONE_TRANSFORM& boneFrame);

 private:
  // Every matrix the tree owns.
  std::array<IkMatrix*, 16> SolverMatrices();
  bool BuildLinks(const FbIkJointDesc* descs, const int32_t* bones, int32_t n);
};

}  // namespace hxgl
