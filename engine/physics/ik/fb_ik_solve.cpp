// One solve of the link tree: iterations, the damped least-squares and the
// constrained linear solve, and the integration of the step into the pose.
//
//   1. Solve and iterations.
//   2. Temporaries and the reduced system.
//   3. Damped least squares.
//   4. Constrained (KKT) solve.
//   5. Applying the step.

#include <cmath>

#include "engine/core/math/quaternion.h"
#include "engine/physics/ik/fb_ik_link_tree.h"
#include "engine/physics/ik/ik_lu_factors.h"

namespace hxgl {
namespace {

// The damping's pi, as the float the damping reference was tuned with.
constexpr float kDampingPi = 3.14159274f;

}  // namespace

// --- 1. Solve and iterations ---

bool CFbIkLinkTree::Solve() {
  FbIkMutexRecord* lock = owner != nullptr ? owner->mutexRecord : mutexRecord;
  LockMutexRecord(lock);
  bool ok = true;
  for (int32_t i = 0; i < iterationCount && ok; ++i) {
    GatherEffectorRows(effectors, effectorCount);
    ok = SolveIteration();
    if (owner != nullptr) owner->InvalidateDynamics();
  }
  UnlockMutexRecord(lock);
  return ok;
}

bool CFbIkLinkTree::SolveIteration() {
  const int32_t rows = jacobian.rows;
  if (rows == 0) return false;
  if (rows != preparedRowCount) {
    if (!IkMatrix::Resize(&rowScale, rows, 1)) return false;
    const float scale = std::sqrt(1.0f / static_cast<float>(rows));
    for (int32_t i = 0; i < rows; ++i) rowScale.data[i] = scale;
    preparedRowCount = rows;
  }
  if (!SolveStep()) return false;
  if (applyStep != 0) ApplyStep();
  return true;
}

bool CFbIkLinkTree::SolveStep() {
  if (solverKind != FB_IK_SOLVER_DAMPED) return SolveConstrained();
  if (!SolveDamped()) return false;
  // A disabled DOF stays still: the bias moves only the enabled ones.
  for (int32_t i = 0; i < dofCount; ++i) {
    if (dofEnabled[i] != 0) step.data[i] += bias.data[i];
  }
  return true;
}

// --- 2. The reduced system ---

namespace {

// The enabled columns of J into rows padded with zeros to a multiple of 8
// (`reduced`), the same columns divided by their weights (`scaled`), and
// the weights.
bool ReduceColumns(CFbIkLinkTree* tree) {
  const int32_t rows = tree->jacobian.rows;
  const int32_t m = tree->enabledDofCount;
  const int32_t stride = IkPaddedLength(m);
  if (!IkMatrix::Resize(&tree->solveReduced, rows, stride) ||
      !IkMatrix::Resize(&tree->solveScaled, rows, stride) ||
      !IkMatrix::Resize(&tree->solveWeights, m, 1)) {
    return false;
  }
  for (int32_t r = 0; r < rows; ++r) {
    float* reduced = &tree->solveReduced.At(r, 0);
    float* scaled = &tree->solveScaled.At(r, 0);
    int32_t j = 0;
    for (int32_t c = 0; c < tree->dofCount && j < m; ++c) {
      if (tree->dofEnabled[c] == 0) continue;
      const float w = tree->dofWeights.data[c];
      reduced[j] = tree->jacobian.At(r, c);
      scaled[j] = reduced[j] / w;
      if (r == 0) tree->solveWeights.data[j] = w;
      ++j;
    }
    for (; j < stride; ++j) reduced[j] = scaled[j] = 0.0f;
  }
  return true;
}

// The reduced solution into the step vector: enabled DOFs in order, the
// disabled ones 0.
void ScatterStep(CFbIkLinkTree* tree, const float* values, int32_t m) {
  int32_t j = 0;
  for (int32_t c = 0; c < tree->dofCount; ++c) {
    tree->step.data[c] = tree->dofEnabled[c] != 0 && j < m ? values[j++] : 0.0f;
  }
}

}  // namespace

// --- 3. Damped least squares ---

bool CFbIkLinkTree::SolveDamped() {
  const int32_t rows = jacobian.rows;
  const int32_t m = enabledDofCount;
  if (!ReduceColumns(this)) return false;
  // A = Jr W^-1 Jr^T + lambda I.
  const int32_t stride = solveReduced.cols;
  if (!IkMatrix::Resize(&solveSystem, rows, rows)) return false;
  for (int32_t i = 0; i < rows; ++i) {
    for (int32_t j = 0; j < rows; ++j) {
      solveSystem.At(i, j) = IkDotPadded(&solveScaled.At(i, 0), &solveReduced.At(j, 0), stride);
    }
  }
  const float norm = IkMatrix::Norm(&error);
  float lambda = 0.0f;
  if (norm != 0.0f) {
    const float ratio = norm / (2.0f * kDampingPi * dampingReference);
    lambda = ratio * ratio;
  }
  for (int32_t i = 0; i < rows; ++i) solveSystem.At(i, i) += lambda;
  if (!IkMatrix::Resize(&solveX, rows, 1)) return false;
  for (int32_t i = 0; i < rows; ++i) solveX.data[i] = 0.0f;
  if (linearSolver == FB_IK_LINEAR_LU) {
    // A singular matrix leaves the solution zero.
    if (IkLuFactors::Decompose(&solveLu, &solveSystem)) {
      IkLuFactors::Solve(&error, &solveLu, &solveX);
    }
  } else if (linearSolver == FB_IK_LINEAR_SOR) {
    if (previousSolution.rows == rows && previousSolution.cols == 1) {
      for (int32_t i = 0; i < rows; ++i) solveX.data[i] = previousSolution.data[i];
    }
    IkSor::Solve(&solveSystem, &error, &solveX, &solvePadded, &solveGuess);
  }
  if (!IkMatrix::Copy(&previousSolution, &solveX)) return false;
  // s = W^-1 Jr^T x.
  if (!IkMatrix::Resize(&solveRight, m, 1)) return false;
  for (int32_t k = 0; k < m; ++k) {
    float sum = 0.0f;
    for (int32_t i = 0; i < rows; ++i) sum += solveScaled.At(i, k) * solveX.data[i];
    solveRight.data[k] = sum;
  }
  ScatterStep(this, solveRight.data, m);
  return true;
}

// --- 4. Constrained (KKT) solve ---

bool CFbIkLinkTree::SolveConstrained() {
  const int32_t r = jacobian.rows;
  const int32_t m = enabledDofCount;
  int32_t v = GetSoftRowCount();
  if (v < 0) v = 0;
  if (v > r) v = r;
  const int32_t h = r - v;
  if (!ReduceColumns(this)) return false;
  const IkMatrix& jr = solveReduced;
  // K = [2U  Jh^T; Jh 0], U = B^T B + diag(w), B the soft rows.
  const int32_t size = m + h;
  if (!IkMatrix::Resize(&solveSystem, size, size) || !IkMatrix::Resize(&solveRight, size, 1) ||
      !IkMatrix::Resize(&solveX, size, 1)) {
    return false;
  }
  IkMatrix& k = solveSystem;
  for (int32_t i = 0; i < size * size; ++i) k.data[i] = 0.0f;
  for (int32_t i = 0; i < m; ++i) {
    for (int32_t j = 0; j < m; ++j) {
      float u = 0.0f;
      for (int32_t q = h; q < r; ++q) u += jr.At(q, i) * jr.At(q, j);
      if (i == j) u += solveWeights.data[i];
      k.At(i, j) = 2.0f * u;
    }
    for (int32_t q = 0; q < h; ++q) {
      k.At(i, m + q) = jr.At(q, i);
      k.At(m + q, i) = jr.At(q, i);
    }
  }
  // y = [2 (W bias + B^T e_soft); e_hard].
  IkMatrix& y = solveRight;
  int32_t j = 0;
  for (int32_t c = 0; c < dofCount && j < m; ++c) {
    if (dofEnabled[c] == 0) continue;
    float g = 0.0f;
    for (int32_t q = h; q < r; ++q) g += jr.At(q, j) * error.data[q];
    y.data[j] = 2.0f * (solveWeights.data[j] * bias.data[c] + g);
    ++j;
  }
  for (int32_t q = 0; q < h; ++q) y.data[m + q] = error.data[q];
  for (int32_t i = 0; i < size; ++i) solveX.data[i] = 0.0f;
  if (IkLuFactors::Decompose(&solveLu, &k)) IkLuFactors::Solve(&y, &solveLu, &solveX);
  if (!IkMatrix::Copy(&previousSolution, &solveX)) return false;
  ScatterStep(this, solveX.data, m);
  return true;
}

// --- 5. Applying the step ---

void CFbIkLinkTree::ApplyStep() {
  if (pose == nullptr) return;
  const int32_t boneCount = pose->GetBoneCount();
  // Every local is made current first: the whole pose is re-derived from
  // its locals at the end.
  for (int32_t b = 0; b < boneCount; ++b) pose->UpdateLocalTransform(b);
  S_BONE_TRANSFORM* locals = pose->GetLocalArray();
  const float dt = effectorTimeStep;
  for (int32_t i = linkCount - 1; i >= 0; --i) {
    const CFbIkLink* link = links[i];
    const CFbIkJoint* joint = link->joint;
    S_BONE_TRANSFORM t = locals[link->bone];
    S_VECTOR4 u;
    S_VECTOR4 phi;
    uint8_t moves = 0;
    uint8_t turns = 0;
    joint->StepToMotion(&t, step.data + firstDof[i], &u, &phi, &moves, &turns);
    const S_VECTOR4 before = t.rotation;
    const float turn = Vec3Length(&phi);
    if (turns != 0 && turn > 0.0f) {
      const S_VECTOR4 axis = {phi.x / turn, phi.y / turn, phi.z / turn, 0.0f};
      S_VECTOR4 dq;
      QuatFromAxisAngle(&dq, &axis, turn * dt);
      S_VECTOR4 q;
      QuatMul(&q, &dq, &t.rotation);
      Vec4SafeNormalize(&q, &t);
    }
    if (moves != 0) {
      // The translational DOFs move along world axes; the local transform
      // lives in the parent bone's space.
      const int32_t parent = pose->ParentOf(link->bone);
      if (parent >= 0) {
        const S_BONE_TRANSFORM* frame = pose->GetWorldTransform(parent);
        const S_VECTOR4 inverse = {-frame->rotation.x, -frame->rotation.y, -frame->rotation.z,
                                   frame->rotation.w};
        QuatRotateVec3Copy(&u, &inverse, &u);
        u = {u.x / frame->scale.x, u.y / frame->scale.y, u.z / frame->scale.z, 0.0f};
      }
      S_VECTOR4 d;
      Vec4Scale(&d, &u, dt);
      Vec4AddInPlace(&t.translation, &d);
      if (turns != 0) {
        // The joint turns about its anchor: the anchor keeps its place in
        // the parent's space.
        S_VECTOR4 scaled;
        Vec4MulComponents(&scaled, &t.scale, &joint->anchor);
        S_VECTOR4 old;
        S_VECTOR4 now;
        QuatRotateVec3Copy(&old, &before, &scaled);
        QuatRotateVec3Copy(&now, &t.rotation, &scaled);
        t.translation.x += old.x - now.x;
        t.translation.y += old.y - now.y;
        t.translation.z += old.z - now.z;
      }
      t.translation.w = 0.0f;
    }
    S_VECTOR4 correction;
    if (joint->CorrectLocalRotation(&t, &correction)) {
      S_VECTOR4 q;
      QuatMul(&q, &correction, &t.rotation);
      Vec4SafeNormalize(&q, &t);
    }
    locals[link->bone] = t;
    pose->GetLocalDirtyArray()[link->bone] = 0;
  }
  int32_t* worldDirty = pose->GetWorldDirtyArray();
  for (int32_t b = 0; b < boneCount; ++b) worldDirty[b] = 1;
}

}  // namespace hxgl
