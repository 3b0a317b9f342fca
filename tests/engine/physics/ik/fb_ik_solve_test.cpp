// The link tree's rows and solve: effector rows by kind, DOF weights and
// the twist bias, the damped least-squares and the constrained solve, SOR
// restarts, and applying the step.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/math/quaternion.h"
#include "engine/physics/ik/fb_ik_dynamic_link_tree.h"
#include "tests/engine/physics/ik/fb_ik_tree_fixture.h"

namespace hxgl::test {
namespace {

// Row r of J times the step vector.
float SolveRowTimesStep(const CFbIkLinkTree& tree, int32_t r) {
  float sum = 0.0f;
  for (int32_t c = 0; c < tree.dofCount; ++c) sum += tree.jacobian.At(r, c) * tree.step.data[c];
  return sum;
}

// Row r of J times the bias vector.
float SolveRowTimesBias(const CFbIkLinkTree& tree, int32_t r) {
  float sum = 0.0f;
  for (int32_t c = 0; c < tree.dofCount; ++c) sum += tree.jacobian.At(r, c) * tree.bias.data[c];
  return sum;
}

// Compares bit for bit, so even a rounding change in a local counts as a difference. The bone
// count comes from the first pose, and the second must have at least as many.
bool SolvePosesEqual(CPose* a, CPose* b) {
  const int32_t n = a->GetBoneCount();
  return std::memcmp(a->GetLocalArray(), b->GetLocalArray(), sizeof(S_BONE_TRANSFORM) * n) == 0;
}

// A position effector on link `link` at its bone's point `local`, its goal
// where that point is now.
FbIkEffector SolveReachedEffector(CFbIkLinkTree* tree, int32_t link, S_VECTOR4 local) {
  FbIkEffector effector;
  effector.link = link;
  effector.localPoint = local;
  // The goal is stored as a world point, so it stays where it is when the pose moves later. That
  // lets tests measure drift from it.
  effector.goal = tree->EffectorWorldPoint(tree->GetLink(link), local);
  return effector;
}

// Normalises the axis first, so callers can pass any axis except zero.
S_VECTOR4 SolveRotationAbout(S_VECTOR4 axis, float angle) {
  S_VECTOR4 q;
  const float n = Vec3Length(&axis);
  axis = {axis.x / n, axis.y / n, axis.z / n, 0.0f};
  QuatFromAxisAngle(&q, &axis, angle);
  return q;
}

// ---------------------------------------------------------------- rows ---

TEST_F(FbIkTreeTest, EmptyMasksAndReachedGoalsGiveTheirRows) {
  CFbIkDynamicLinkTree* tree = MakeArmTree();
  ASSERT_NE(tree, nullptr);
  FbIkEffector effector = SolveReachedEffector(tree, 2, {25, 0, 0, 0});
  // With no axis selected the effector adds no rows, and that counts as success, not as a bad
  // effector.
  effector.selection.mask = 0;
  EXPECT_TRUE(tree->GatherEffectorRows(&effector, 1));
  EXPECT_EQ(tree->jacobian.rows, 0);
  EXPECT_EQ(tree->error.rows, 0);

  // A bias the rows must cancel: plain weights keep it as it is.
  tree->plainWeights = 1;
  // Gives the arm's ten DOFs different values from 0.1 to 1.0, so a bias applied to the wrong
  // column changes the sum.
  for (int32_t i = 0; i < tree->dofCount; ++i) tree->bias.data[i] = 0.1f * static_cast<float>(i + 1);
  // Bit 0 selects x and bit 2 selects z, so 5 gives two rows.
  effector.selection.mask = 5;  // x and z
  // Both kinds use the same tree. The second gather must again give 2 rows and not 4, so each
  // gather has to replace the rows of the one before.
  for (const int32_t kind : {FB_IK_SOLVER_DAMPED, FB_IK_SOLVER_CONSTRAINED}) {
    tree->solverKind = kind;
    ASSERT_TRUE(tree->GatherEffectorRows(&effector, 1));
    ASSERT_EQ(tree->jacobian.rows, 2);
    for (int32_t r = 0; r < 2; ++r) {
      // The goal itself asks for nothing here. A damped row must still undo what the bias would do
      // to the effector, hence minus J times the bias, while a constrained row keeps an error of
      // 0.
      const float expected = kind == FB_IK_SOLVER_DAMPED ? -SolveRowTimesBias(*tree, r) : 0.0f;
      EXPECT_NEAR(tree->error.data[r], expected, 1e-4f) << kind << " row " << r;
    }
    if (kind == FB_IK_SOLVER_DAMPED) {
      // Makes sure the damped comparison was not merely 0 against 0.
      EXPECT_GT(IkMatrix::Norm(&tree->error), 1e-3f);
    }
  }
}

TEST_F(FbIkTreeTest, GoalsBecomeVelocitiesWithTheirClamps) {
  struct Case {
    const char* name;
    int32_t kind;
    float error;          // distance (position) or angle (orientation)
    float maxGoalSpeed;
    float expectedNorm;   // of the rows' errors, before the row scaling
  };
  // Orientation is clamped even with a maximum speed of -1: 0.5 comes out as about 0.314 and 0.2
  // passes unchanged. For positions -1 switches the clamp off, and 10 cuts 30 down to 10 but
  // leaves 6 alone.
  const Case cases[] = {
      {"orientation of 0.5 clamped", FB_IK_EFFECTOR_ORIENTATION, 0.5f, -1.0f, 0.31415927f},
      {"orientation of 0.2 kept", FB_IK_EFFECTOR_ORIENTATION, 0.2f, -1.0f, 0.2f},
      {"position, no clamp at -1", FB_IK_EFFECTOR_POSITION, 3.0f, -1.0f, 3.0f},
      {"position clamped at 10", FB_IK_EFFECTOR_POSITION, 30.0f, 10.0f, 10.0f},
      {"position under 10 kept", FB_IK_EFFECTOR_POSITION, 6.0f, 10.0f, 6.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFbIkDynamicLinkTree* tree = MakeArmTree();
    ASSERT_NE(tree, nullptr);
    tree->limitBias = 0;
    tree->twistRelaxation = 0;  // no bias: the errors are the goals
    // With a time step of 1 the velocity asked for has the same number as the distance or angle,
    // so the table can list plain errors.
    tree->effectorTimeStep = 1.0f;
    tree->maxGoalSpeed = c.maxGoalSpeed;
    FbIkEffector effector = SolveReachedEffector(tree, 2, {25, 0, 0, 0});
    effector.kind = c.kind;
    if (c.kind == FB_IK_EFFECTOR_ORIENTATION) {
      // The slanted axis spreads the error over all three rows, so the clamp has to work on the
      // length of the vector and not on each component.
      const S_VECTOR4 turn = SolveRotationAbout({1, 2, -1, 0}, c.error);
      // Turns the bone's current world rotation by exactly the case's angle, so that angle is all
      // that separates the goal from the pose.
      QuatMul(&effector.goal, &turn, &tree->pose->GetWorldTransform(2)->rotation);
    } else {
      effector.goal.y += c.error;
    }
    ASSERT_TRUE(tree->GatherEffectorRows(&effector, 1));
    ASSERT_EQ(tree->error.rows, 3);
    // Linear rows are dimensionless: times the inverse longest link.
    const float scale = c.kind == FB_IK_EFFECTOR_POSITION ? tree->inverseLongestLink : 1.0f;
    // For the position clamped at 10 and a longest link of 30, the norm is 10 / 30, about 0.333.
    // Orientation rows are already angles and are not scaled.
    EXPECT_NEAR(IkMatrix::Norm(&tree->error), c.expectedNorm * scale, 1e-5f);
  }
}

TEST_F(FbIkTreeTest, LimitsStiffenDofsWithinFifteenDegrees) {
  // The elbow bends 0.5; the hinge's lower limit is placed around it.
  struct Case {
    const char* name;
    float lower;
    float factor;  // of the base weight
    float bias;    // with the limit bias on, at a weighting step of 1/60
  };
  // The factor falls in a straight line from 4 at the limit to 1 at 0.2618 rad away: half way in
  // it is 4 - 3 * 0.5 = 2.5. Past the limit it stays at 4, and the bias becomes the violation over
  // the step, 0.1 * 60 = 6.
  const Case cases[] = {
      {"at the limit", 0.5f, 4.0f, 0.0f},
      {"half way in", 0.5f - 0.1308997f, 2.5f, 0.0f},
      {"fifteen degrees away", 0.5f - 0.2617994f, 1.0f, 0.0f},
      {"far away", -2.0f, 1.0f, 0.0f},
      {"violated by 0.1", 0.6f, 4.0f, 6.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, so that moving the limit does not change the arm other tests build from. Entry 1 of
    // the joints is the elbow's hinge.
    FbIkTreeFixtureData data = FbIkArmTree();
    data.joints[1].limits[0] = c.lower;
    CFbIkDynamicLinkTree* tree = MakeBuiltTree(data, MakePose(FbIkArmBones()));
    ASSERT_NE(tree, nullptr);
    tree->PrepareDofWeights(tree->weightingTimeStep);
    // Index 9 is the elbow, after the 6 DOFs of the base and the 3 of the shoulder.
    EXPECT_NEAR(tree->dofWeights.data[9], c.factor * kFbIkArmDofWeight, 1e-3f);
    EXPECT_NEAR(tree->bias.data[9], c.bias, 1e-3f);
    // Translations keep their base weights.
    EXPECT_EQ(tree->dofWeights.data[1], tree->dofBaseWeights[1]);
  }
}

TEST_F(FbIkTreeTest, AStrictLinksTwistGoesInOneWeightingStep) {
  for (const uint8_t strict : {1, 0}) {
    SCOPED_TRACE(strict != 0 ? "strict" : "relaxed");
    CFbIkDynamicLinkTree* tree = MakeArmTree();
    ASSERT_NE(tree, nullptr);
    // The reference: the elbow turned 0.2 further about its hinge.
    CPose* source = MakePose(FbIkArmBones());
    S_BONE_TRANSFORM elbow = source->GetLocalArray()[2];
    const S_VECTOR4 turn = SolveRotationAbout({0, 0, 1, 0}, 0.2f);
    QuatMul(&elbow.rotation, &turn, &elbow.rotation);
    source->SetLocalTransform(2, &elbow);
    // The tree's own pose keeps its elbow where it was. Only the reference moves, which leaves a
    // twist of 0.2 for the bias to close.
    tree->SyncFromPose(source);
    tree->GetLink(2)->strict = strict;
    tree->PrepareDofWeights(tree->weightingTimeStep);
    // Relaxed: gain 0.5 and no limit near, so half the way.
    const float expected = strict != 0 ? 0.2f / tree->weightingTimeStep
                                       : 0.5f * 0.2f / tree->weightingTimeStep;
    // With a step of 1/60 the strict bias is 0.2 * 60 = 12 and the relaxed one 6. Only the size is
    // compared, because the sign depends on the direction of the hinge axis.
    EXPECT_NEAR(std::fabs(tree->bias.data[9]), expected, 1e-2f);
    // Taken as the step over one weighting step it turns the elbow there.
    for (int32_t i = 0; i < tree->dofCount; ++i) tree->step.data[i] = i == 9 ? tree->bias.data[9] : 0.0f;
    // The step is a velocity, so it has to be applied over the same time the bias was computed
    // for: 12 over 1/60 gives back the full 0.2.
    tree->effectorTimeStep = tree->weightingTimeStep;
    tree->ApplyStep();
    const S_VECTOR4 now = tree->pose->GetLocalArray()[2].rotation;
    // A quaternion and its negative are the same rotation, so the sign of the dot product is
    // dropped. The dot is the cosine of half the angle between them: 1 when strict, and about cos
    // 0.05 = 0.9988 for the 0.1 left when relaxed.
    const float dot = std::fabs(Vec4Dot(&now, &elbow.rotation));
    if (strict != 0) {
      EXPECT_NEAR(dot, 1.0f, 1e-5f);
    } else {
      EXPECT_LT(dot, 0.9999f);
    }
  }
}

TEST_F(FbIkTreeTest, BadEffectorsEmptyTheRowsAndLeaveThePose) {
  struct Case {
    const char* name;
    int32_t kind;
    int32_t link;
  };
  const Case cases[] = {
      {"unknown kind", 9, 2},
      {"link outside the tree", FB_IK_EFFECTOR_POSITION, 3},
      {"negative link", FB_IK_EFFECTOR_POSITION, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFbIkDynamicLinkTree* tree = MakeArmTree();
    ASSERT_NE(tree, nullptr);
    CPose* before = MakePose(FbIkArmBones());
    // The valid effector comes first, so the bad one is met after good rows could already have
    // been added. Those rows must go too.
    FbIkEffector effectors[2] = {SolveReachedEffector(tree, 2, {25, 0, 0, 0}), {}};
    // Moves the good goal away, so a solve that merely skipped the bad effector would change the
    // pose and fail the last check.
    effectors[0].goal.x += 5.0f;
    effectors[1].kind = c.kind;
    effectors[1].link = c.link;
    EXPECT_FALSE(tree->GatherEffectorRows(effectors, 2));
    EXPECT_EQ(tree->jacobian.rows, 0);
    EXPECT_EQ(tree->error.rows, 0);
    tree->effectors = effectors;
    tree->effectorCount = 2;
    // Solve has to pass on the failed gather and stop before any step reaches the pose.
    EXPECT_FALSE(tree->Solve());
    EXPECT_TRUE(SolvePosesEqual(tree->pose, before));
  }
}

// --------------------------------------------------------------- solve ---

TEST_F(FbIkTreeTest, ZeroErrorsGiveTheBiasAndDisabledDofsStayStill) {
  for (const bool disable : {false, true}) {
    SCOPED_TRACE(disable ? "elbow disabled" : "all enabled");
    CFbIkDynamicLinkTree* tree = MakeArmTree();
    ASSERT_NE(tree, nullptr);
    // The shoulder's point does not move with the elbow, so a bias there
    // leaves every error 0.
    FbIkEffector effector = SolveReachedEffector(tree, 1, {0, 0, 0, 0});
    tree->effectors = &effector;
    tree->effectorCount = 1;
    // Without plain weights the solve would prepare its own bias, and the value set by hand below
    // would not survive.
    tree->plainWeights = 1;
    tree->applyStep = 0;
    tree->bias.data[9] = 2.0f;
    if (disable) {
      tree->dofEnabled[9] = 0;
      // The count is kept beside the flags, so anyone who clears a flag by hand must lower it as
      // well.
      tree->enabledDofCount -= 1;
    }
    CPose* before = MakePose(FbIkArmBones());
    ASSERT_TRUE(tree->Solve());
    EXPECT_EQ(IkMatrix::Norm(&tree->error), 0.0f);
    for (int32_t i = 0; i < tree->dofCount; ++i) {
      // With no error to correct, the step is the bias itself: 2 at the elbow and 0 elsewhere.
      // Disabling the elbow removes even that.
      const float expected = i == 9 && !disable ? 2.0f : 0.0f;
      EXPECT_NEAR(tree->step.data[i], expected, 1e-6f) << i;
    }
    // Apply-step 0: the step is there, the pose untouched.
    EXPECT_TRUE(SolvePosesEqual(tree->pose, before));
  }
}

// A disabled DOF never moves, so its bias asks nothing of the rows even
// where it would move the effector.
TEST_F(FbIkTreeTest, ADisabledDofsBiasLeavesAReachedGoalReached) {
  CFbIkDynamicLinkTree* tree = MakeArmTree();
  ASSERT_NE(tree, nullptr);
  // Unlike the shoulder's point, this one swings with the elbow. If the disabled DOF's bias still
  // counted, the error would be minus J times that bias instead of 0.
  FbIkEffector effector = SolveReachedEffector(tree, 2, {25, 0, 0, 0});
  tree->effectors = &effector;
  tree->effectorCount = 1;
  tree->plainWeights = 1;
  tree->applyStep = 0;
  tree->bias.data[9] = 2.0f;
  tree->dofEnabled[9] = 0;
  tree->enabledDofCount -= 1;
  ASSERT_TRUE(tree->Solve());
  EXPECT_NEAR(IkMatrix::Norm(&tree->error), 0.0f, 1e-5f);
  for (int32_t i = 0; i < tree->dofCount; ++i) EXPECT_NEAR(tree->step.data[i], 0.0f, 1e-5f) << i;
}

TEST_F(FbIkTreeTest, SorRestartsFromThePreviousSolutionOnlyAtTheSameRowCount) {
  // The tree keeps the pointer to the effector, so the effectors are declared outside the lambda
  // and have to live as long as the solves.
  auto make = [&](uint8_t mask, FbIkEffector* effector) {
    CFbIkDynamicLinkTree* tree = MakeArmTree();
    tree->linearSolver = FB_IK_LINEAR_SOR;
    // With the pose left alone, every solve sees the same rows and errors. A different result can
    // then come only from the values SOR starts with.
    tree->applyStep = 0;
    *effector = SolveReachedEffector(tree, 2, {25, 0, 0, 0});
    effector->goal = {effector->goal.x + 4.0f, effector->goal.y - 3.0f, effector->goal.z + 2.0f, 0};
    effector->selection.mask = mask;
    tree->effectors = effector;
    tree->effectorCount = 1;
    return tree;
  };
  FbIkEffector twice;
  FbIkEffector once;
  FbIkEffector fewer;
  CFbIkDynamicLinkTree* a = make(7, &twice);
  CFbIkDynamicLinkTree* fresh = make(7, &once);
  ASSERT_TRUE(a->Solve());
  ASSERT_TRUE(fresh->Solve());
  // Two trees with the same input must agree to the bit. Without that, the difference after the
  // second solve would prove nothing.
  ASSERT_EQ(std::memcmp(a->previousSolution.data, fresh->previousSolution.data, 3 * sizeof(float)), 0);
  ASSERT_TRUE(a->Solve());
  EXPECT_NE(std::memcmp(a->previousSolution.data, fresh->previousSolution.data, 3 * sizeof(float)), 0);
  // Two rows now: a fresh start, the same as a tree that never solved.
  twice.selection.mask = 3;
  // The other tree has the two rows from the start. If the old three-row solution were still used
  // as a starting point, the bitwise comparisons below would fail.
  CFbIkDynamicLinkTree* two = make(3, &fewer);
  ASSERT_TRUE(a->Solve());
  ASSERT_TRUE(two->Solve());
  EXPECT_EQ(a->previousSolution.rows, 2);
  EXPECT_EQ(std::memcmp(a->previousSolution.data, two->previousSolution.data, 2 * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(a->step.data, two->step.data, a->dofCount * sizeof(float)), 0);
}

TEST_F(FbIkTreeTest, TheConstrainedSolveMeetsEveryHardRow) {
  CFbIkDynamicLinkTree* tree = MakeHumanoidTree();
  ASSERT_NE(tree, nullptr);
  tree->solverKind = FB_IK_SOLVER_CONSTRAINED;
  // The pose is not moved, so the Jacobian and the errors still belong to the step they are
  // compared with.
  tree->applyStep = 0;
  // Hands reach, feet hold: 12 hard rows, no soft ones.
  FbIkEffector effectors[4] = {
      SolveReachedEffector(tree, 18, {0.25f, 0, 0, 0}), SolveReachedEffector(tree, 19, {-0.25f, 0, 0, 0}),
      SolveReachedEffector(tree, 7, {0, -0.05f, 0.1f, 0}), SolveReachedEffector(tree, 8, {0, -0.05f, 0.1f, 0})};
  effectors[0].goal.y += 0.1f;
  effectors[1].goal.x -= 0.05f;
  effectors[1].goal.z += 0.08f;
  tree->effectors = effectors;
  tree->effectorCount = 4;
  ASSERT_TRUE(tree->Solve());
  EXPECT_EQ(tree->GetSoftRowCount(), 0);
  ASSERT_EQ(tree->jacobian.rows, 12);
  for (int32_t r = 0; r < 12; ++r) {
    // The step must give each row exactly its error, within rounding: the hands' rows their share
    // of the move and the feet's rows 0.
    EXPECT_NEAR(SolveRowTimesStep(*tree, r), tree->error.data[r], 1e-4f) << r;
  }
  // The step is a real motion, not zero.
  EXPECT_GT(IkMatrix::Norm(&tree->step), 0.1f);
}

TEST_F(FbIkTreeTest, ACentreOfMassTargetMovesTheCentreWhileTheFeetHold) {
  CFbIkDynamicLinkTree* tree = MakeHumanoidTree();
  ASSERT_NE(tree, nullptr);
  tree->solverKind = FB_IK_SOLVER_CONSTRAINED;
  FbIkEffector feet[2] = {SolveReachedEffector(tree, 7, {0, 0, 0, 0}),
                          SolveReachedEffector(tree, 8, {0, 0, 0, 0})};
  tree->effectors = feet;
  tree->effectorCount = 2;
  const S_VECTOR4 start = tree->ComputeWeightedCenter();
  FbIkBalanceTarget target;
  target.kind = FB_IK_BALANCE_CENTER_POSITION;
  // The offsets of 0.04 and -0.03 put the target 0.05 from the start in the horizontal plane.
  target.point = {start.x + 0.04f, start.y, start.z - 0.03f, 0.0f};
  target.selection.mask = 5;  // x and z only
  target.gainA = 0.2f;
  tree->balanceTargets = &target;
  tree->balanceTargetCount = 1;
  for (int32_t solve = 0; solve < 20; ++solve) {
    ASSERT_TRUE(tree->Solve());
    // The balance target is counted as soft rows, one for each selected axis, while the feet stay
    // hard.
    EXPECT_EQ(tree->GetSoftRowCount(), 2);
  }
  const S_VECTOR4 end = tree->ComputeWeightedCenter();
  const float before = std::hypot(target.point.x - start.x, target.point.z - start.z);
  const float after = std::hypot(target.point.x - end.x, target.point.z - end.z);
  // The centre has to close more than half of the 0.05, so it must end within 0.025 of the target.
  EXPECT_LT(after, 0.5f * before);
  for (const FbIkEffector& foot : feet) {
    // The goals were fixed before the first solve, so this measures the drift summed over all 20
    // solves and not that of the last one.
    const S_VECTOR4 now = tree->EffectorWorldPoint(tree->GetLink(foot.link), foot.localPoint);
    const S_VECTOR4 d = {now.x - foot.goal.x, now.y - foot.goal.y, now.z - foot.goal.z, 0};
    EXPECT_LT(Vec3Length(&d), 2e-3f) << foot.link;
  }
}

TEST_F(FbIkTreeTest, RepeatedSolvesOfOneShapeAllocateNothing) {
  struct Case {
    const char* name;
    int32_t solver;
    int32_t linear;
  };
  const Case cases[] = {
      {"damped, LU", FB_IK_SOLVER_DAMPED, FB_IK_LINEAR_LU},
      {"damped, SOR", FB_IK_SOLVER_DAMPED, FB_IK_LINEAR_SOR},
      {"constrained", FB_IK_SOLVER_CONSTRAINED, FB_IK_LINEAR_LU},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFbIkDynamicLinkTree* tree = MakeHumanoidTree();
    ASSERT_NE(tree, nullptr);
    tree->solverKind = c.solver;
    tree->linearSolver = c.linear;
    FbIkEffector effectors[2] = {SolveReachedEffector(tree, 18, {0.25f, 0, 0, 0}),
                                 SolveReachedEffector(tree, 7, {0, 0, 0, 0})};
    effectors[0].goal.y += 0.2f;
    FbIkBalanceTarget target;
    // Placed at the current centre, the target adds its rows to the system without asking for a
    // large move.
    target.point = tree->ComputeWeightedCenter();
    tree->effectors = effectors;
    tree->effectorCount = 2;
    tree->balanceTargets = &target;
    tree->balanceTargetCount = 1;
    // The first solve may still allocate while the buffers grow to this number of rows, so the
    // count is taken only after it.
    ASSERT_TRUE(tree->Solve());
    const size_t made = allocator_.Tags().size();
    // The pose changes from solve to solve, but the numbers of rows and DOFs do not, so the
    // buffers already there must be enough.
    for (int32_t i = 0; i < 3; ++i) ASSERT_TRUE(tree->Solve());
    EXPECT_EQ(allocator_.Tags().size(), made);
  }
}

}  // namespace
}  // namespace hxgl::test
