// The dynamic link tree: centres of mass, the momentum Jacobians and the
// support links, balance goals by kind, soft rows, stale flags, and the
// tree's mutex held across a solve on another thread.

#include "engine/physics/ik/fb_ik_dynamic_link_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cmath>
#include <thread>
#include <vector>

#include "pf/os/sync.h"
#include "tests/engine/physics/ik/fb_ik_tree_fixture.h"

namespace hxgl::test {
namespace {

// Takes the Euclidean length of the top three rows of column c, so the matrix needs at least three
// rows. A result above 0 means that this degree of freedom contributes something.
float DynamicColumnLength(const IkMatrix& m, int32_t c) {
  return std::sqrt(m.At(0, c) * m.At(0, c) + m.At(1, c) * m.At(1, c) + m.At(2, c) * m.At(2, c));
}

// Compares x, y and z and leaves w out, so expected values can carry any w. The text in what tells
// several checks in one test apart.
void ExpectDynamicNear(const S_VECTOR4& a, const S_VECTOR4& b, float tolerance, const char* what) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// ------------------------------------------------------ centres of mass ---

TEST_F(FbIkTreeTest, TheWeightedCentreOfATwoLinkPair) {
  // The upper arm (3 at its origin) and the forearm (2 at 4 along its Y).
  const FbIkTreeFixtureData pair = {
      {1, 2},
      {FbIkFixtureJoint(FB_IK_JOINT_HINGE, 1)},
      {FbIkFixtureMass(1, 3.0f, 0.0f), FbIkFixtureMass(2, 2.0f, 4.0f)}};
  CFbIkDynamicLinkTree* tree = MakeBuiltTree(pair, MakePose(FbIkArmBones()));
  ASSERT_NE(tree, nullptr);
  // The elbow lies at x = 30 and is bent by 0.5 rad, so the forearm's Y axis is (-sin 0.5, cos
  // 0.5). Four units along it give about (28.08, 3.51).
  const S_VECTOR4 forearm = {30.0f - 4.0f * std::sin(0.5f), 4.0f * std::cos(0.5f), 0.0f, 0.0f};
  // The upper arm's mass of 3 sits at the origin and adds nothing to the sum, but it counts in the
  // total of 5. The centre is therefore 2/5 of the forearm's, about (11.23, 1.40).
  const S_VECTOR4 expected = {forearm.x * 2.0f / 5.0f, forearm.y * 2.0f / 5.0f, 0.0f, 0.0f};
  ExpectDynamicNear(tree->ComputeWeightedCenter(), expected, 1e-4f, "centre");
  tree->UpdateDynamics(false);
  ExpectDynamicNear(tree->GetDynamicLink(0)->subtreeCenter, expected, 1e-4f, "root subtree");
  ExpectDynamicNear(tree->GetDynamicLink(1)->subtreeCenter, forearm, 1e-4f, "forearm subtree");
  EXPECT_FLOAT_EQ(tree->GetDynamicLink(0)->subtreeMass, 5.0f);
  // The heaviest single link counts here (3), not the sum of the masses (5).
  EXPECT_FLOAT_EQ(tree->inverseHeaviestMass, 1.0f / 3.0f);

  // Another pose with the elbow straight.
  std::vector<IkSkeletonBone> straight = FbIkArmBones();
  // With angle 0 the forearm's centre is (30, 4), and 2/5 of that is (12, 1.6). The pose is passed
  // in, so the centre must follow the argument and not the pose the tree was built on.
  straight[2].angle = 0.0f;
  CPose* other = MakePose(straight);
  ExpectDynamicNear(tree->ComputeWeightedCenterForPose(other), {30.0f * 2.0f / 5.0f, 8.0f / 5.0f, 0, 0},
                    1e-4f, "other pose");
}

TEST_F(FbIkTreeTest, ATreeWithoutMassCentresOnItsRootAndAppendsNoBalanceRows) {
  // One link with mass 0 and its centre 1 along Y. A plain weighted mean would divide 0 by 0; the
  // expected fallback is the bone's own origin, without that offset.
  const FbIkTreeFixtureData massless = {
      {2}, {}, {FbIkFixtureMass(2, 0.0f, 1.0f)}};
  CFbIkDynamicLinkTree* tree = MakeBuiltTree(massless, MakePose(FbIkArmBones()));
  ASSERT_NE(tree, nullptr);
  const S_VECTOR4 centre = tree->ComputeWeightedCenter();
  ExpectDynamicNear(centre, {30, 0, 0, 0}, 1e-5f, "root bone");
  // The comparison above skips w, so a NaN left there by a division by the zero mass would show
  // only here.
  EXPECT_TRUE(std::isfinite(centre.x) && std::isfinite(centre.w));
  FbIkBalanceTarget target;
  tree->balanceTargets = &target;
  tree->balanceTargetCount = 1;
  // Having no mass to balance is not a failure: the call returns true and leaves the Jacobian
  // without rows. It is Solve that reports false when there are no rows at all.
  EXPECT_TRUE(tree->AddBalanceRows(&target, 1));
  EXPECT_EQ(tree->jacobian.rows, 0);
  EXPECT_FALSE(tree->Solve());  // nothing to solve
  EXPECT_EQ(tree->GetSoftRowCount(), 0);
}

// ------------------------------------------- momentum and support links ---

TEST_F(FbIkTreeTest, SupportLinksAndTheLinksBelowLeaveJpButKeepTheirInertia) {
  struct Case {
    const char* name;
    // Link indices; -1 leaves a support slot empty.
    int32_t supports[2];
    std::vector<int32_t> still;  // links whose JP columns are 0
  };
  const Case cases[] = {
      {"the feet", {7, 8}, {7, 8}},
      {"the left shin and the foot below", {4, -1}, {4, 7}},
  };
  // Without support links every link moves the mass.
  CFbIkDynamicLinkTree* free = MakeHumanoidTree();
  ASSERT_NE(free, nullptr);
  // This tree is the reference: with both slots empty its columns show what each degree of freedom
  // contributes when nothing is held still.
  free->supportLinks[0] = free->supportLinks[1] = -1;
  free->UpdateDynamics(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFbIkDynamicLinkTree* tree = MakeHumanoidTree();
    ASSERT_NE(tree, nullptr);
    // The support links must be set before UpdateDynamics, which builds the Jacobian columns that
    // depend on them.
    tree->supportLinks[0] = c.supports[0];
    tree->supportLinks[1] = c.supports[1];
    tree->UpdateDynamics(true);
    for (int32_t l = 0; l < tree->linkCount; ++l) {
      const CFbIkDynamicLink* link = tree->GetDynamicLink(l);
      const bool still = std::find(c.still.begin(), c.still.end(), l) != c.still.end();
      S_BONE_TRANSFORM boneFrame;
      S_BONE_TRANSFORM parentFrame;
      link->GetBoneFrames(&boneFrame, &parentFrame);
      // Sums the link's column lengths in the reference tree. Without this, a link that moves no
      // mass in either tree would pass the zero check for the wrong reason.
      float freeLength = 0.0f;
      for (int32_t k = 0; k < link->joint->GetDofCount(); ++k) {
        const int32_t column = tree->firstDof[l] + k;
        freeLength += DynamicColumnLength(free->momentumJacobian, column);
        for (int32_t r = 0; r < 3; ++r) {
          // The comparison is exact: a support link zeroes its own columns and those of the links
          // below it, and must leave the others bit for bit as valued in the reference tree.
          const float expected = still ? 0.0f : free->momentumJacobian.At(r, column);
          EXPECT_EQ(tree->momentumJacobian.At(r, column), expected) << "link " << l << " dof " << k;
        }
        uint8_t rotational = 0;
        S_VECTOR4 axis;
        link->joint->GetDofAxis(&boneFrame, &parentFrame, k, &rotational, &axis);
        // A translating degree of freedom has no turning axis to multiply by the inertia, so just
        // the rotational ones are checked.
        if (still && rotational != 0) {
          // With JP 0 only the link's own subtree inertia turns.
          for (int32_t r = 0; r < 3; ++r) {
            // Each row of the subtree inertia dotted with the axis gives one component of inertia
            // times axis.
            EXPECT_NEAR(tree->angularJacobian.At(r, column),
                        Vec3Dot(&link->subtreeInertia[r], &axis), 1e-6f);
          }
          // Rules out that the match above was merely 0 against 0.
          EXPECT_GT(DynamicColumnLength(tree->angularJacobian, column), 0.0f);
        }
      }
      if (still) {
        EXPECT_GT(freeLength, 0.0f) << "link " << l;
      }
    }
  }
}

TEST_F(FbIkTreeTest, StepsAndLimitsMakeTheMassDataStale) {
  CFbIkDynamicLinkTree* tree = MakeHumanoidTree();
  ASSERT_NE(tree, nullptr);
  tree->supportLinks[0] = tree->supportLinks[1] = -1;
  tree->UpdateDynamics(true);
  EXPECT_EQ(tree->centerStale, 0);
  EXPECT_EQ(tree->inertiaStale, 0);
  const S_VECTOR4 before = tree->GetDynamicLink(0)->subtreeCenter;
  // One unit per second along X for one second: the whole body moves 1.
  for (int32_t i = 0; i < tree->dofCount; ++i) tree->step.data[i] = 0.0f;
  // Degree of freedom 0 moves the root along X. At speed 1 for the whole body, the momentum is the
  // total mass times 1.
  tree->step.data[0] = 1.0f;
  const S_VECTOR4 momentum = tree->StepMomentum();
  ExpectDynamicNear(momentum, {tree->GetDynamicLink(0)->subtreeMass, 0, 0, 0}, 1e-3f, "momentum");
  // A time step of 1 makes the applied displacement equal to the velocity in the step, hence the
  // shift of exactly 1 checked below.
  tree->effectorTimeStep = 1.0f;
  tree->ApplyStep();
  EXPECT_EQ(tree->centerStale, 1);
  EXPECT_EQ(tree->inertiaStale, 1);
  // The argument false refreshes the centres and leaves the inertia stale, so the two flags have
  // to be tracked separately.
  tree->UpdateDynamics(false);
  EXPECT_EQ(tree->centerStale, 0);
  EXPECT_EQ(tree->inertiaStale, 1);
  ExpectDynamicNear(tree->GetDynamicLink(0)->subtreeCenter, {before.x + 1.0f, before.y, before.z, 0},
                    1e-4f, "moved centre");
  // The centre flag was cleared just above, so the 1 expected next comes from the joint limits and
  // not from the step.
  tree->ApplyJointLimits();
  EXPECT_EQ(tree->centerStale, 1);
}

// ------------------------------------------------------- balance goals ---

TEST_F(FbIkTreeTest, BalanceGoalsByKind) {
  struct Case {
    const char* name;
    int32_t kind;
    S_VECTOR4 point;     // relative to the centre for kinds 1 and 3
    S_VECTOR4 velocity;
    float gainA;
    float gainB;
    // Negative means no clamp. At 0.5, the speed 0.01 x 60 = 0.6 is cut to 0.5 before the mass
    // multiplies it.
    float maxGoalSpeed;
    // The expected goal before scaling, given the root mass M.
    S_VECTOR4 (*goal)(float mass);
    int32_t rows;
  };
  // In the control case the position error gives 0.002 x 60 = 0.12, which the gain 0.5 turns into
  // 0.06; with the target velocity 0.1 the goal is 0.16 M. The fourth components 9 and 4 are set
  // to show that they get no row.
  const Case cases[] = {
      {"position: the error times 60", FB_IK_BALANCE_CENTER_POSITION, {0.01f, 0, -0.005f, 0}, {}, 1.0f, 0.0f,
       -1.0f, [](float m) { return S_VECTOR4{0.6f * m, 0, -0.3f * m, 0}; }, 3},
      {"position clamped at 0.5", FB_IK_BALANCE_CENTER_POSITION, {0.01f, 0, 0, 0}, {}, 1.0f, 0.0f, 0.5f,
       [](float m) { return S_VECTOR4{0.5f * m, 0, 0, 0}; }, 3},
      {"velocity", FB_IK_BALANCE_CENTER_VELOCITY, {}, {0.3f, -0.2f, 0.1f, 9.0f}, 0.0f, 0.0f, -1.0f,
       [](float m) { return S_VECTOR4{0.3f * m, -0.2f * m, 0.1f * m, 0}; }, 3},
      {"control with no step yet", FB_IK_BALANCE_CENTER_CONTROL, {0.002f, 0, 0, 0}, {0.1f, 0, 0, 0}, 0.5f,
       1.0f, -1.0f, [](float m) { return S_VECTOR4{0.1f * m + 0.5f * m * 0.12f, 0, 0, 0}; }, 3},
      {"angular momentum", FB_IK_BALANCE_ANGULAR_MOMENTUM, {1, 2, 3, 4}, {}, 0.0f, 0.0f, -1.0f,
       [](float) { return S_VECTOR4{1, 2, 3, 0}; }, 3},
      {"unknown kind", 7, {}, {}, 0.0f, 0.0f, -1.0f, [](float) { return S_VECTOR4{}; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFbIkDynamicLinkTree* tree = MakeHumanoidTree();
    ASSERT_NE(tree, nullptr);
    tree->maxGoalSpeed = c.maxGoalSpeed;
    tree->solverKind = FB_IK_SOLVER_CONSTRAINED;  // errors without the bias motion
    tree->UpdateDynamics(true);
    const S_VECTOR4 centre = tree->GetDynamicLink(0)->subtreeCenter;
    const float mass = tree->GetDynamicLink(0)->subtreeMass;
    FbIkBalanceTarget target;
    target.kind = c.kind;
    target.point = c.point;
    if (c.kind == FB_IK_BALANCE_CENTER_POSITION || c.kind == FB_IK_BALANCE_CENTER_CONTROL) {
      // The table holds offsets, while the target wants a position. The centre is known only after
      // UpdateDynamics, so the offset is added here.
      target.point = {centre.x + c.point.x, centre.y + c.point.y, centre.z + c.point.z, 0};
    }
    target.velocity = c.velocity;
    target.gainA = c.gainA;
    target.gainB = c.gainB;
    target.weight = 2.0f;
    // Drops earlier rows, so that rows 0 to 2 read below belong to this target.
    tree->ClearRows();
    ASSERT_TRUE(tree->AddBalanceRows(&target, 1));
    ASSERT_EQ(tree->jacobian.rows, c.rows);
    if (c.rows == 0) continue;
    const bool angular = c.kind == FB_IK_BALANCE_ANGULAR_MOMENTUM;
    // The weight 2 times factors that take out the body's size and mass. Angular momentum carries
    // one more length than linear momentum, so the inverse longest link enters twice.
    const float scale = angular ? 2.0f * tree->inverseLongestLink * tree->inverseLongestLink * tree->inverseHeaviestMass
                                : 2.0f * tree->inverseLongestLink * tree->inverseHeaviestMass;
    const S_VECTOR4 goal = c.goal(mass);
    for (int32_t r = 0; r < 3; ++r) {
      // The tolerance is 0.2 percent of the expected value; the added 1e-6 keeps it above zero for
      // components whose goal is 0.
      EXPECT_NEAR(tree->error.data[r], (&goal.x)[r] * scale, 2e-3f * std::fabs((&goal.x)[r] * scale) + 1e-6f)
          << r;
      const IkMatrix& source = angular ? tree->angularJacobian : tree->momentumJacobian;
      // Checks one column as a sample. Jacobian and error rows need the same scale, or the row
      // would ask for a different motion.
      EXPECT_FLOAT_EQ(tree->jacobian.At(r, 10), source.At(r, 10) * scale) << r;
    }
  }
}

TEST_F(FbIkTreeTest, SoftRowsAreTheRowsTheTargetsAppended) {
  CFbIkDynamicLinkTree* tree = MakeHumanoidTree();
  ASSERT_NE(tree, nullptr);
  // e holds 51 rows before it must grow: the eighteenth full target asks
  // for more and is refused.
  std::vector<FbIkBalanceTarget> targets(19);
  for (FbIkBalanceTarget& target : targets) target.kind = FB_IK_BALANCE_CENTER_VELOCITY;
  // Of the 19 targets this one adds nothing, which leaves 18 with three rows each: 54 wanted,
  // where 17 x 3 = 51 fit.
  targets[3].selection.mask = 0;  // no rows, no soft rows
  tree->balanceTargets = targets.data();
  tree->balanceTargetCount = static_cast<int32_t>(targets.size());
  tree->applyStep = 0;
  // The counts below rest on this capacity; if the initial size changes, the number of targets has
  // to change with it.
  ASSERT_EQ(tree->error.capacity, 51);
  allocator_.RefuseAllocation(1);
  // A refused growth does not fail the solve: it goes on with the rows already appended, and the
  // soft row count matches them.
  EXPECT_TRUE(tree->Solve());
  allocator_.RefuseAllocation(0);
  EXPECT_EQ(tree->jacobian.rows, 51);
  EXPECT_EQ(tree->GetSoftRowCount(), 51);
  // Unrefused: every target's rows.
  EXPECT_TRUE(tree->Solve());
  EXPECT_EQ(tree->GetSoftRowCount(), 18 * 3);
}

// ----------------------------------------------------------- the mutex ---

TEST_F(FbIkTreeTest, ASolveWaitsForTheUserHoldingTheMutex) {
  CFbIkDynamicLinkTree* tree = MakeArmTree();
  CFbIkDynamicLinkTree* owner = MakeArmTree();
  ASSERT_NE(tree, nullptr);
  ASSERT_NE(owner, nullptr);
  FbIkEffector effector;
  effector.link = 2;
  effector.localPoint = {25, 0, 0, 0};
  tree->effectors = &effector;
  tree->effectorCount = 1;
  for (int32_t round = 0; round < 12; ++round) {
    // Odd rounds: the base solve of a tree with an owner takes the owner's
    // mutex and marks the owner's mass data stale.
    const bool owned = round % 2 == 1;
    if (owned && tree->owner == nullptr) {
      // The reference is taken once, in the first odd round. The owner stays set in later even
      // rounds, where the tree's own Solve must still wait on the tree's own mutex.
      owner->AddRef();
      tree->owner = owner;
    }
    FbIkMutexRecord* lock = owned ? owner->mutexRecord : tree->mutexRecord;
    // Clears the owner's stale flag, so that the 1 expected at the end of an odd round was set by
    // this round's solve.
    owner->UpdateDynamics(false);
    LockMutexRecord(lock);
    const S_VECTOR4 before = tree->EffectorWorldPoint(tree->GetLink(2), effector.localPoint);
    bool solved = false;
    std::thread solver([&] {
      // The qualified call runs the base class's Solve even though the object is a dynamic tree.
      solved = owned ? tree->CFbIkLinkTree::Solve() : tree->Solve();
    });
    // Polls until the solver is counted as waiting. The limit of 5000 sleeps of 1 ms keeps a solve
    // that does not wait from hanging the test; the check below then fails instead.
    for (int32_t wait = 0; wait < 5000 && lock->mutex->Waiters() == 0; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(lock->mutex->Waiters(), 1u) << round;
    // Still the user's: the pose has not moved, and the goal can change.
    const S_VECTOR4 now = tree->EffectorWorldPoint(tree->GetLink(2), effector.localPoint);
    EXPECT_EQ(now.x, before.x) << round;
    // The solver thread reads this same effector, so the goal may change only while the mutex is
    // held. The z offset cycles through 0, 0.5 and 1.
    effector.goal = {before.x + 1.0f, before.y - 1.0f, before.z + 0.5f * static_cast<float>(round % 3), 0};
    UnlockMutexRecord(lock);
    // The join also makes the solver's write to solved visible here.
    solver.join();
    EXPECT_TRUE(solved) << round;
    const S_VECTOR4 after = tree->EffectorWorldPoint(tree->GetLink(2), effector.localPoint);
    const S_VECTOR4 missBefore = {effector.goal.x - before.x, effector.goal.y - before.y,
                                  effector.goal.z - before.z, 0};
    const S_VECTOR4 missAfter = {effector.goal.x - after.x, effector.goal.y - after.y,
                                 effector.goal.z - after.z, 0};
    // One solve must more than halve the miss. In round 0 it starts at sqrt(2), about 1.41, and
    // must end below 0.71.
    EXPECT_LT(Vec3Length(&missAfter), 0.5f * Vec3Length(&missBefore)) << round;
    if (owned) {
      EXPECT_EQ(owner->centerStale, 1) << round;
    }
  }
}

// A test allocator that, once armed, holds the next allocation until it
// is let go: a solve that allocates stops there, mid-solve.
class DynamicGateAllocator : public TestAllocator {
 public:
  void Arm() { armed_ = true; }
  // The predicate covers both a spurious wake-up and an allocation that was held before this call.
  void WaitUntilHeld() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return held_; });
  }
  // Neither open_ nor held_ is ever set back, so a gate works for one hold; the test makes a new
  // one each round.
  void LetGo() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void* AllocAligned(uint32_t size, uint32_t alignment, AllocTag tag) override {
    // The exchange disarms in the same atomic step, so exactly one allocation is held and later
    // ones pass straight through.
    if (armed_.exchange(false)) {
      std::unique_lock<std::mutex> lock(mutex_);
      held_ = true;
      changed_.notify_all();
      // Waiting releases mutex_, which lets LetGo take it and open the gate.
      changed_.wait(lock, [&] { return open_; });
    }
    return TestAllocator::AllocAligned(size, alignment, tag);
  }

 private:
  std::atomic<bool> armed_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool open_ = false;
};

TEST_F(FbIkTreeTest, AUserTakingTheMutexWaitsForTheSolveToEnd) {
  for (int32_t round = 0; round < 8; ++round) {
    DynamicGateAllocator gate;
    CPose* pose = CPose::Create(&gate, 3);
    ASSERT_NE(pose, nullptr);
    FbIkSetPoseFromBones(pose, FbIkArmBones());
    CFbIkDynamicLinkTree* tree = CFbIkDynamicLinkTree::Create(&gate);
    ASSERT_NE(tree, nullptr);
    const FbIkTreeFixtureData& data = FbIkArmTree();
    ASSERT_TRUE(tree->Init(data.masses.data(), 3, data.joints.data(), pose, data.bones.data(), 3,
                           FbIkActorSettings()));
    FbIkEffector effector;
    effector.link = 2;
    effector.localPoint = {25, 0, 0, 0};
    const S_VECTOR4 before = tree->EffectorWorldPoint(tree->GetLink(2), effector.localPoint);
    effector.goal = {before.x - 3.0f, before.y + 2.0f, before.z + 1.0f + static_cast<float>(round), 0};
    tree->effectors = &effector;
    tree->effectorCount = 1;
    // The first solve allocates its work matrices: it stops at the first.
    gate.Arm();
    std::thread solver([&] { EXPECT_TRUE(tree->Solve()); });
    // The user thread may start only once the solver is known to be inside the solve; otherwise it
    // could take the mutex first and read the old pose.
    gate.WaitUntilHeld();
    S_VECTOR4 seen = {};
    std::thread user([&] {
      LockMutexRecord(tree->mutexRecord);
      seen = tree->EffectorWorldPoint(tree->GetLink(2), effector.localPoint);
      UnlockMutexRecord(tree->mutexRecord);
    });
    for (int32_t wait = 0; wait < 5000 && tree->mutexRecord->mutex->Waiters() == 0; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(tree->mutexRecord->mutex->Waiters(), 1u) << round;
    // Opened only after the user was seen waiting, so the solve was still unfinished when the user
    // asked for the mutex.
    gate.LetGo();
    solver.join();
    user.join();
    // The user got the mutex only after the step was applied.
    const S_VECTOR4 missBefore = {effector.goal.x - before.x, effector.goal.y - before.y,
                                  effector.goal.z - before.z, 0};
    const S_VECTOR4 missSeen = {effector.goal.x - seen.x, effector.goal.y - seen.y,
                                effector.goal.z - seen.z, 0};
    // In round 0 the miss starts at sqrt(9 + 4 + 1), about 3.74, so the user must see less than
    // 1.87. A read of the pose before the step would show the full miss.
    EXPECT_LT(Vec3Length(&missSeen), 0.5f * Vec3Length(&missBefore)) << round;
    // Tree and pose both took their memory from the gate, so both must be released before its live
    // blocks are counted and before it goes out of scope.
    tree->Release();
    pose->Release();
    EXPECT_EQ(gate.LiveBlocks(), 0);
  }
}

}  // namespace
}  // namespace hxgl::test
