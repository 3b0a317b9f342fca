// Matrices: builders, Euler angles both ways, products and in-frame
// rotations, inverses, transforms, decomposition and palette slots.

#include "engine/core/math/matrix44.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/math/matrix_product.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/vector_rotation.h"
#include "tests/engine/core/math/math_test_util.h"

namespace {

using hxgl::S_MATRIX44;
using hxgl::S_VECTOR4;
using math_test::ExpectMatrixNear;
using math_test::ExpectVecBits;
using math_test::ExpectVecNear;
using math_test::kIdentity;
using math_test::Product;
using math_test::V;

// Checks the 4x4 matrix functions against one convention: vectors are rows, so the left factor of
// a product acts first and the translation sits in row 3. Expected values come from hand-worked
// numbers or from a second route, such as the plain Product helper, a builder or the quaternion
// form. Euler and Translated make most of the inputs. A tolerance of 0 marks results that must
// match exactly, while wider ones allow for the fast sine and accumulated rounding. Several tests
// pass the same matrix as input and output, because callers may do that.
constexpr float kHalfPi = 1.5707964f;

S_MATRIX44 Euler(float x, float y, float z) {
  const S_VECTOR4 angles = V(x, y, z);
  S_MATRIX44 m;
  MakeEulerRotationMatrix(&m, &angles);
  return m;
}

// Takes the matrix by value, so the caller's copy is unchanged. Just the first three entries of
// row 3 are replaced; the fourth column stays as it was, which matters for inputs that are not
// affine.
S_MATRIX44 Translated(S_MATRIX44 m, float x, float y, float z) {
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  return m;
}

// --- Euler angles ---

TEST(MatrixEuler, QuarterTurnAboutYIsExact) {
  // A quarter turn about Y sends the x axis to -z and the z axis to +x, so rows 0 and 2 are (0, 0,
  // -1) and (1, 0, 0). The zero tolerance means sine and cosine must come out as exactly 1 and 0
  // here.
  const S_MATRIX44 m = Euler(0, kHalfPi, 0);
  ExpectVecNear(V(0, 0, -1, 0), V(m.m[0][0], m.m[0][1], m.m[0][2], m.m[0][3]), 0.0f);
  ExpectVecNear(V(1, 0, 0, 0), V(m.m[2][0], m.m[2][1], m.m[2][2], m.m[2][3]), 0.0f);
  // Back through the gimbal branch.
  S_VECTOR4 angles = V(9, 9, 9, 5);
  hxgl::MatrixToEuler(&angles, &m);
  // The three 9s must be overwritten, but w keeps its 5: MatrixToEuler writes the angles and
  // leaves the fourth component alone.
  ExpectVecNear(V(0, kHalfPi, 0, 5), angles, 0.0f);
}

TEST(MatrixEuler, IsRxThenRyThenRz) {
  S_MATRIX44 rx, ry, rz;
  hxgl::MatrixRotationX(&rx, 0.3f);
  hxgl::MatrixRotationY(&ry, -0.7f);
  hxgl::MatrixRotationZ(&rz, 1.2f);
  // With row vectors the leftmost factor acts first, so this product turns about X, then Y, then
  // Z. Swapping any two factors would give a different matrix for these angles.
  ExpectMatrixNear(Product(Product(rx, ry), rz), Euler(0.3f, -0.7f, 1.2f), 1e-6f);
}

TEST(MatrixEuler, RoundTripReturnsTheAngles) {
  struct Case {
    S_VECTOR4 angles;
    float tolerance;
  };
  // The last rows reach the other branches: m[2][2] near zero, and rows too
  // short for atan2 (cos y = 0.02) where x comes from the first column. So
  // close to the gimbal, asin magnifies the fast sine's error in m[0][2]
  // fifty times, hence the wider tolerance there.
  const Case cases[] = {
      {V(0.3f, -0.7f, 1.2f), 1e-5f},   {V(0, 0, 0), 0.0f},
      {V(-2.5f, 1.1f, -3.0f), 1e-5f},  {V(3.0f, -1.4f, 0.1f), 1e-5f},
      {V(1.0f, 0.5f, -0.5f), 1e-5f},   {V(kHalfPi, 0.3f, 0.2f), 1e-5f},
      {V(0.4f, 1.55f, 0.7f), 1e-4f},   {V(-0.9f, -1.55f, 2.5f), 1e-4f},
  };
  for (const Case& c : cases) {
    const S_VECTOR4& a = c.angles;
    const S_MATRIX44 m = Euler(a.x, a.y, a.z);
    S_VECTOR4 back;
    hxgl::MatrixToEuler(&back, &m);
    // MatrixToEuler does not write w, so back.w is still uninitialised here and must stay out of
    // the comparison.
    ExpectVecNear(a, back, c.tolerance, false);
    // Rebuilding the matrix catches a wrong branch even where the angles look close. The floor of
    // 2e-5 applies to the zero-angle row too, whose own tolerance is 0; the two rows near the
    // gimbal keep their 1e-4.
    ExpectMatrixNear(m, Euler(back.x, back.y, back.z), std::max(c.tolerance, 2e-5f));
  }
}

TEST(MatrixEuler, GimbalLockKeepsTheRotation) {
  // At y = +-pi/2 only x - z (or x + z) is defined; the answer puts it all in
  // x and must rebuild the same matrix.
  const S_VECTOR4 cases[] = {V(0.2f, kHalfPi, 0.5f), V(-1.0f, -kHalfPi, 0.3f), V(2.0f, kHalfPi, 0)};
  for (const S_VECTOR4& a : cases) {
    const S_MATRIX44 m = Euler(a.x, a.y, a.z);
    S_VECTOR4 back;
    hxgl::MatrixToEuler(&back, &m);
    // With all of the turn put into x, z is exactly 0. For (0.2, pi/2, 0.5) x becomes 0.2 - 0.5 =
    // -0.3; for (-1.0, -pi/2, 0.3) it becomes -1.0 + 0.3 = -0.7.
    EXPECT_EQ(0.0f, back.z);
    EXPECT_EQ(a.y, back.y);
    ExpectMatrixNear(m, Euler(back.x, back.y, back.z), 2e-5f);
  }
}

// --- Builders ---

TEST(MatrixBuilders, EulerPosScalesRowsAndTranslates) {
  // The position has w = 0 on purpose: the corner element of the result must still be 1, so it
  // cannot be copied from the position.
  const S_VECTOR4 position = V(1, 2, 3, 0), angles = V(0.1f, 0.2f, 0.3f), scale = V(2, 3, 4);
  S_MATRIX44 unscaled, scaled;
  hxgl::MatrixFromEulerPosUnscaled(&unscaled, &position, &angles);
  hxgl::MatrixFromEulerPos(&scaled, &position, &angles, &scale);
  const S_MATRIX44 r = Euler(0.1f, 0.2f, 0.3f);
  ExpectMatrixNear(Translated(r, 1, 2, 3), unscaled, 0.0f);
  const float f[3] = {2, 3, 4};
  for (int i = 0; i < 3; ++i) {
    // Scale multiplies whole rows, so it acts along the object's own axes before the rotation. Row
    // 1, for example, is the rotation's row 1 times 3. Scaling columns instead would stretch along
    // the axes of the parent space.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(r.m[i][c] * f[i], scaled.m[i][c]);
    EXPECT_EQ(0.0f, scaled.m[i][3]);
  }
  ExpectVecBits(V(1, 2, 3, 1), V(scaled.m[3][0], scaled.m[3][1], scaled.m[3][2], scaled.m[3][3]));
}

TEST(MatrixBuilders, ScaleQuatTransMatchesTransformPointTRS) {
  // The squared length is 0.9996, close to 1 but not equal, so the quaternion is normalised before
  // both routes use it; otherwise they could differ by more than the tolerance.
  const S_VECTOR4 q = V(0.1f, -0.7f, 0.3f, 0.64f);
  S_VECTOR4 unit;
  hxgl::Vec4Normalize(&unit, &q);
  const S_VECTOR4 scale = V(2, 0.5f, 3, 1), t = V(-1, 4, 2, 0);
  S_MATRIX44 m, no_scale;
  hxgl::MatrixFromScaleQuatTrans(&m, &scale, &unit, &t);
  hxgl::MatrixFromQuatTrans(&no_scale, &unit, &t);
  const S_VECTOR4 points[] = {V(1, 0, 0, 1), V(0.3f, -2, 5, 1)};
  for (const S_VECTOR4& p : points) {
    S_VECTOR4 by_matrix, by_trs;
    // Mind the argument order: TransformPoint takes the matrix first and the output last, while
    // Vec4Transform and its relatives take the output first.
    hxgl::TransformPoint(&m, &p, &by_matrix);
    hxgl::TransformPointTRS(&p, &t, &unit, &scale, &by_trs);
    ExpectVecNear(by_trs, by_matrix, 1e-5f);
    // A scale of one on all axes makes the TRS route comparable with the builder that takes no
    // scale.
    const S_VECTOR4 one = V(1, 1, 1, 1);
    hxgl::TransformPoint(&no_scale, &p, &by_matrix);
    hxgl::TransformPointTRS(&p, &t, &unit, &one, &by_trs);
    ExpectVecNear(by_trs, by_matrix, 1e-5f);
  }
}

TEST(MatrixBuilders, DirUpPosBuildsAnOrthonormalFrame) {
  const S_VECTOR4 position = V(5, 6, 7, 0), up = V(0, 1, 0), dir = V(3, 0, 4);
  S_MATRIX44 m;
  hxgl::MatrixFromDirUpPos(&m, &position, &up, &dir);
  // The direction (3, 0, 4) has length 5, so row 2 is (0.6, 0, 0.8). Row 0 is up cross row 2,
  // which gives (0.8, 0, -0.6); the opposite cross order would flip its sign and mirror the frame.
  ExpectVecNear(V(0.6f, 0, 0.8f, 0), V(m.m[2][0], m.m[2][1], m.m[2][2], m.m[2][3]), 1e-7f);
  ExpectVecNear(V(0.8f, 0, -0.6f, 0), V(m.m[0][0], m.m[0][1], m.m[0][2], m.m[0][3]), 1e-7f);
  ExpectVecNear(V(0, 1, 0, 0), V(m.m[1][0], m.m[1][1], m.m[1][2], m.m[1][3]), 1e-7f);
  ExpectVecNear(V(5, 6, 7, 1), V(m.m[3][0], m.m[3][1], m.m[3][2], m.m[3][3]), 0.0f);
}

// Rows of any length and a y row off the right angle still give an
// orthonormal rotation that keeps z's direction.
TEST(MatrixBuilders, YZRowsBuildAnOrthonormalRotation) {
  // The w values 7 and 5 must not leak into the result. z normalises to (0, 0, 1), y cross z gives
  // (3, 0, 0) and so the x axis, and the rebuilt y is (0, 1, 0): the 0.5 that leaned towards z is
  // gone.
  const S_VECTOR4 y = V(0, 3, 0.5f, 7), z = V(0, 0, 2, 5);
  S_MATRIX44 m;
  hxgl::MatrixFromYZRows(&m, &y, &z);
  ExpectMatrixNear({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}, m, 1e-7f);
  const S_VECTOR4 y2 = V(0, 1, 0), z2 = V(3, 0, 4);
  hxgl::MatrixFromYZRows(&m, &y2, &z2);
  ExpectMatrixNear({{{0.8f, 0, -0.6f, 0}, {0, 1, 0, 0}, {0.6f, 0, 0.8f, 0}, {0, 0, 0, 1}}}, m, 1e-7f);
}

TEST(MatrixBuilders, BoxToMatrixMapsTheUnitCubeOntoTheBox) {
  // The bounds run from (-1, -1, -1) to (3, 1, 1) with no orientation. Half the size, (2, 1, 1),
  // becomes the diagonal and the centre, (1, 0, 0), the translation. The cube being mapped
  // therefore spans -1 to 1, not 0 to 1.
  const hxgl::S_BOX_BOUNDS box = {V(-1, -1, -1, 1), V(3, 1, 1, 1), nullptr};
  S_MATRIX44 m;
  hxgl::BoxToMatrix(&m, &box);
  ExpectMatrixNear({{{2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 1}}}, m, 0.0f);

  // With an orientation the cube corners land on the rotated box corners.
  S_MATRIX44 o;
  hxgl::MatrixRotationZ(&o, 0.5f);
  o = Translated(o, 10, 0, 0);
  const hxgl::S_BOX_BOUNDS oriented = {V(0, 0, 0, 1), V(2, 4, 6, 1), &o};
  hxgl::BoxToMatrix(&m, &oriented);
  const S_VECTOR4 corners[] = {V(1, 1, 1, 1), V(-1, -1, -1, 1), V(1, -1, 1, 1)};
  // These are the same corners in the box's own space. Centre and half size are both (1, 2, 3), so
  // cube corner (1, -1, 1) maps to (1+1, 2-2, 3+3) = (2, 0, 6) before the orientation moves it.
  const S_VECTOR4 local[] = {V(2, 4, 6, 1), V(0, 0, 0, 1), V(2, 0, 6, 1)};
  for (int i = 0; i < 3; ++i) {
    S_VECTOR4 a, b;
    hxgl::Vec4Transform(&a, &m, &corners[i]);
    hxgl::TransformPoint(&o, &local[i], &b);
    ExpectVecNear(b, a, 1e-5f);
  }
  EXPECT_EQ(1.0f, m.m[3][3]);
}

// --- Combination and modification ---

TEST(MatrixCombine, RotationsOnTheRightMatchMultiplication) {
  const S_MATRIX44 m = Translated(Euler(0.4f, -1.0f, 2.2f), 3, -4, 5);
  S_MATRIX44 rx, ry, out;
  hxgl::MatrixRotationX(&rx, 0.9f);
  hxgl::MatrixRotationY(&ry, -0.35f);

  // Multiplying on the right applies the new turn after m, so the translation (3, -4, 5) swings
  // around the origin as well. The left-hand forms tested below leave it in place.
  hxgl::MatrixRotateX(&out, &m, 0.9f);
  ExpectMatrixNear(Product(m, rx), out, 1e-6f);
  hxgl::MatrixRotateY(&out, &m, -0.35f);
  ExpectMatrixNear(Product(m, ry), out, 1e-6f);
  hxgl::MatrixRotateXY(&out, &m, 0.9f, -0.35f);
  // The combined form turns about X first and Y second. Its tolerance is wider than that of the
  // single turns because two rotations add up their rounding.
  ExpectMatrixNear(Product(Product(m, rx), ry), out, 1e-5f);
  S_MATRIX44 rz;
  hxgl::MatrixRotationZ(&rz, 1.3f);
  hxgl::MatrixRotateZ(&out, &m, 1.3f);
  ExpectMatrixNear(Product(m, rz), out, 1e-6f);

  // Every row turns, the translation included.
  const S_VECTOR4 angles = V(0.2f, 0.5f, -0.8f);
  // Source and destination are the same matrix here, so a row must be read completely before any
  // of it is overwritten.
  S_MATRIX44 aliased = m;
  hxgl::MatrixRotateEuler(&aliased, &aliased, &angles);
  ExpectMatrixNear(Product(m, Euler(0.2f, 0.5f, -0.8f)), aliased, 1e-5f);
}

TEST(MatrixCombine, RotationsOnTheLeftKeepTheTranslation) {
  S_MATRIX44 m = Translated(Euler(0.4f, -1.0f, 2.2f), 3, -4, 5);
  m.m[1][3] = 7.0f;  // the fourth column is reset to (0, 0, 0, 1)
  S_MATRIX44 affine;
  // The expected product is built from this copy, whose fourth column is already (0, 0, 0, 1).
  // Using m itself would carry the 7 into the expectation.
  hxgl::MatrixAffineCopy(&affine, &m);
  // Pairs an in-place style rotation with the builder of the same axis, so one loop can compare
  // the shortcut with a full multiplication for X, Y and Z.
  struct Case {
    S_MATRIX44* (*rotate)(S_MATRIX44*, const S_MATRIX44*, float);
    S_MATRIX44* (*build)(S_MATRIX44*, float);
  };
  const Case cases[] = {{hxgl::MatrixPreRotateX, hxgl::MatrixRotationX},
                        {hxgl::MatrixPreRotateY, hxgl::MatrixRotationY},
                        {hxgl::MatrixPreRotateZ, hxgl::MatrixRotationZ}};
  for (const Case& c : cases) {
    S_MATRIX44 r, out;
    c.build(&r, 0.6f);
    c.rotate(&out, &m, 0.6f);
    // The left factor's last row is (0, 0, 0, 1), so the product keeps row 3 of the affine copy:
    // the turn happens in m's own frame and the translation stays (3, -4, 5).
    const S_MATRIX44 expected = Translated(Product(r, affine), 3, -4, 5);
    ExpectMatrixNear(expected, out, 1e-6f);
  }
}

TEST(MatrixCombine, Multiply3x3IsBTimesAAndMayAlias) {
  const S_MATRIX44 a = Translated(Euler(0.1f, 0.2f, 0.3f), 1, 2, 3);
  const S_MATRIX44 b = Translated(Euler(-0.5f, 0.4f, 1.0f), 4, 5, 6);
  S_MATRIX44 out;
  hxgl::MatrixMultiply3x3(&out, &a, &b);
  S_MATRIX44 ra, rb;
  // The translations of both inputs must have no effect, so they are stripped before the reference
  // product is formed. This also fixes the last row of the result at (0, 0, 0, 1).
  hxgl::MatrixRotationPart(&ra, &a);
  hxgl::MatrixRotationPart(&rb, &b);
  ExpectMatrixNear(Product(rb, ra), out, 1e-6f);
  // The output may be either input. Both cases are tried because a routine that writes rows too
  // early could survive one of them and fail the other.
  S_MATRIX44 aliased = a;
  hxgl::MatrixMultiply3x3(&aliased, &aliased, &b);
  ExpectMatrixNear(out, aliased, 0.0f);
  aliased = b;
  hxgl::MatrixMultiply3x3(&aliased, &a, &aliased);
  ExpectMatrixNear(out, aliased, 0.0f);
}

TEST(MatrixCombine, ColumnScaleTransposeAndParts) {
  const S_MATRIX44 m = {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}};
  S_MATRIX44 out;
  // The 100 in w must be ignored: the fourth column stays 4, 8, 12, 16. The other columns are
  // scaled down their full height, translation row included, so 13 becomes 26.
  const S_VECTOR4 s = V(2, 3, 4, 100);
  hxgl::MatrixScaleColumns(&out, &m, &s);
  ExpectMatrixNear({{{2, 6, 12, 4}, {10, 18, 28, 8}, {18, 30, 44, 12}, {26, 42, 60, 16}}}, out, 0.0f);
  out = m;
  // Transposing in place needs each mirrored pair swapped or a temporary copy, otherwise one half
  // of the matrix would overwrite the other.
  hxgl::MatrixTranspose(&out, &out);
  ExpectMatrixNear({{{1, 5, 9, 13}, {2, 6, 10, 14}, {3, 7, 11, 15}, {4, 8, 12, 16}}}, out, 0.0f);
  hxgl::MatrixRotationPart(&out, &m);
  ExpectMatrixNear({{{1, 2, 3, 0}, {5, 6, 7, 0}, {9, 10, 11, 0}, {0, 0, 0, 1}}}, out, 0.0f);
  hxgl::MatrixAffineCopyTo(&out, &m);
  ExpectMatrixNear({{{1, 2, 3, 0}, {5, 6, 7, 0}, {9, 10, 11, 0}, {13, 14, 15, 1}}}, out, 0.0f);
}

TEST(MatrixPalette, WritesTheTransposedRowsIntoTheSlot) {
  const S_MATRIX44 m = {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}};
  // Storage is a header of 16 floats followed by two slots of 12. Slot 1 therefore starts at 16 +
  // 12 = 28 and ends with the storage at 40.
  std::vector<float> registers(16 + 2 * 12, -1.0f);
  ASSERT_TRUE(hxgl::SetPaletteMatrix(registers, 1, &m));
  // The slot holds the first three columns of m, four floats each, so the translation lands at the
  // end of each group (13, 14, 15). The fourth column (4, 8, 12, 16) is not stored.
  const float expected[12] = {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(expected[i], registers[28 + i]) << i;
  for (int i = 0; i < 28; ++i) EXPECT_EQ(-1.0f, registers[i]) << i;  // slot 0 and header untouched

  // Slots that do not fit are refused without writing.
  EXPECT_FALSE(hxgl::SetPaletteMatrix(registers, 2, &m));
  EXPECT_FALSE(hxgl::SetPaletteMatrix(registers, -1, &m));
  // One float short: slot 0 would need 16 + 12 = 28 floats and there are 27. A slot that fits in
  // part must be refused as a whole.
  std::vector<float> short_storage(16 + 11, -1.0f);
  EXPECT_FALSE(hxgl::SetPaletteMatrix(short_storage, 0, &m));
  for (float f : short_storage) EXPECT_EQ(-1.0f, f);
}

// --- Inverses ---

TEST(MatrixInverse, CofactorInversesUndoTheMatrix) {
  // A general affine matrix: rotation, non-uniform scale and shear.
  S_MATRIX44 m = Translated(Euler(0.7f, -0.2f, 1.9f), 4, -2, 9);
  // These three edits leave the rows neither orthogonal nor of unit length, so an inverse that
  // merely transposed the rotation would fail.
  m.m[0][0] *= 2.0f;
  m.m[1][2] += 0.5f;
  m.m[2][1] *= 3.0f;
  S_MATRIX44 inv;
  // On success the inverse returns its output pointer, and null signals a singular matrix. The
  // input comes first here, the reverse of the rigid inverses.
  ASSERT_EQ(&inv, hxgl::MatrixInverseAffine(&m, &inv));
  ExpectMatrixNear(kIdentity, Product(m, inv), 2e-6f);
  ExpectMatrixNear(kIdentity, Product(inv, m), 2e-6f);

  S_MATRIX44 inv3;
  ASSERT_EQ(&inv3, hxgl::MatrixInverse3x3(&m, &inv3));
  S_MATRIX44 rot;
  hxgl::MatrixRotationPart(&rot, &m);
  // The 3x3 form ignores m's translation, so it is compared with the rotation part alone, and its
  // own last row has to be (0, 0, 0, 1).
  ExpectMatrixNear(kIdentity, Product(rot, inv3), 2e-6f);
  ExpectVecBits(V(0, 0, 0, 1), V(inv3.m[3][0], inv3.m[3][1], inv3.m[3][2], inv3.m[3][3]));

  S_MATRIX44 aliased = m;
  ASSERT_EQ(&aliased, hxgl::MatrixInverseAffine(&aliased, &aliased));
  ExpectMatrixNear(inv, aliased, 0.0f);
}

TEST(MatrixInverse, SingularInputLeavesTheOutputUntouched) {
  S_MATRIX44 singular = Translated(Euler(0.3f, 0.2f, 0.1f), 1, 2, 3);
  // A zero row makes the determinant exactly 0, the one condition that counts as singular.
  for (float& f : singular.m[2]) f = 0.0f;
  const S_MATRIX44 sentinel = {{{7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}}};
  S_MATRIX44 out = sentinel;
  EXPECT_EQ(nullptr, hxgl::MatrixInverse3x3(&singular, &out));
  ExpectMatrixNear(sentinel, out, 0.0f);
  EXPECT_EQ(nullptr, hxgl::MatrixInverseAffine(&singular, &out));
  ExpectMatrixNear(sentinel, out, 0.0f);
  // Nearly singular is still inverted: no tolerance.
  singular.m[2][2] = 1e-30f;
  EXPECT_NE(nullptr, hxgl::MatrixInverse3x3(&singular, &out));
}

TEST(MatrixInverse, ValueFormGivesTheIdentityForASingularMatrix) {
  // The value form has no output to leave untouched: a singular matrix
  // must not hand back whatever its result held before (a placement chain
  // would carry it on).
  const S_MATRIX44 regular = Translated(Euler(0.4f, 0.1f, -0.6f), 5, 6, 7);
  S_MATRIX44 expected;
  ASSERT_NE(nullptr, hxgl::MatrixInverseAffine(&regular, &expected));
  ExpectMatrixNear(expected, hxgl::MatrixInverseAffineOf(regular), 0.0f);
  S_MATRIX44 singular = regular;
  for (float& f : singular.m[1]) f = 0.0f;
  ExpectMatrixNear(kIdentity, hxgl::MatrixInverseAffineOf(singular), 0.0f);
}

TEST(MatrixInverse, RigidAndScaledRigidInverses) {
  // Rotations built from the fast sine are orthonormal to about 1e-5, which
  // bounds how close to the identity the products come.
  S_MATRIX44 m;
  hxgl::MatrixRotationZ(&m, 0.5f);
  m = Translated(m, 1, 2, 3);
  S_MATRIX44 inv;
  // For orthonormal rows the inverse rotation is the transpose, and the translation has to be
  // turned back and negated. Scale would break that shortcut, which is why the scaled matrix below
  // uses a different function.
  hxgl::MatrixInverseOrthonormal(&inv, &m);
  ExpectMatrixNear(kIdentity, Product(inv, m), 1e-5f);
  ExpectMatrixNear(kIdentity, Product(m, inv), 1e-5f);

  // Orthogonal rows of lengths 2, 0.5 and 3.
  S_MATRIX44 scaled = Translated(Euler(0.3f, -1.1f, 0.8f), -3, 1, 6);
  const float f[3] = {2.0f, 0.5f, 3.0f};
  for (int i = 0; i < 3; ++i) {
    for (int c = 0; c < 3; ++c) scaled.m[i][c] *= f[i];
  }
  S_MATRIX44 inv_scaled = scaled;
  // Run in place, so the row lengths and the translation must be read before the output replaces
  // them. Orthogonality of the rows is still required; shear needs the affine inverse.
  hxgl::MatrixInverseScaledRigid(&inv_scaled, &inv_scaled);
  ExpectMatrixNear(kIdentity, Product(scaled, inv_scaled), 1e-5f);
}

// --- Application and decomposition ---

TEST(MatrixApply, TransformFormsAndTheirWRules) {
  S_MATRIX44 m = Translated(Euler(0.2f, 0.4f, 0.6f), 10, 20, 30);
  m.m[0][3] = 0.5f;  // a non-affine column shows which form reads it
  const S_VECTOR4 v = V(1, 2, 3, 2);
  S_VECTOR4 full, coord, point, normal;
  hxgl::Vec4Transform(&full, &m, &v);
  hxgl::Vec3TransformCoord(&coord, &m, &v);
  hxgl::TransformPoint(&m, &v, &point);
  hxgl::Vec3TransformNormal(&normal, &m, &v);
  // The coordinate form does not divide by w: with w = 2.5 a division would make the two results
  // differ.
  ExpectVecBits(full, coord);
  EXPECT_FLOAT_EQ(0.5f + 2.0f, full.w);  // v.x * 0.5 + v.w * 1
  // TransformPoint treats w as 1 whatever the input holds, so the translation is added once. The
  // normal form leaves the translation out and passes v's own w of 2 through.
  EXPECT_EQ(1.0f, point.w);
  EXPECT_EQ(2.0f, normal.w);
  EXPECT_NEAR(normal.x + 10.0f, point.x, 1e-5f);
  EXPECT_NEAR(normal.x + 20.0f, full.x, 1e-5f);  // w = 2 doubles the translation
  S_VECTOR4 aliased = v;
  hxgl::Vec4Transform(&aliased, &m, &aliased);
  ExpectVecBits(full, aliased);
}

TEST(MatrixDecompose, RecoversTranslationScaleAndRotation) {
  S_VECTOR4 q = V(-0.3f, 0.5f, 0.1f, 0.8f);
  hxgl::Vec4Normalize(&q, &q);
  const S_VECTOR4 scale = V(2, 0.25f, 5, 1), t = V(7, -8, 9, 1);
  S_MATRIX44 m;
  hxgl::MatrixFromScaleQuatTrans(&m, &scale, &q, &t);
  S_VECTOR4 out_t, out_q, out_s;
  hxgl::MatrixDecomposeToTransform(&out_t, &out_q, &out_s, &m);
  // The translation comes back with w = 0 although 1 went in, while the scale's w is set to 1.
  ExpectVecBits(V(7, -8, 9, 0), out_t);
  ExpectVecNear(scale, out_s, 1e-6f);
  EXPECT_EQ(1.0f, out_s.w);
  // q and -q are the same rotation, so the decomposition may return either. Flipping the sign when
  // the dot product is negative makes the comparison meaningful.
  if (hxgl::Vec4Dot(&out_q, &q) < 0) hxgl::Vec4Scale(&out_q, &out_q, -1.0f);
  ExpectVecNear(q, out_q, 1e-6f);
}

TEST(MatrixDecompose, PoseRowsRoundTripThroughTheQuaternion) {
  S_VECTOR4 q = V(0.6f, -0.2f, 0.3f, -0.7f);
  hxgl::Vec4Normalize(&q, &q);
  // The rows start as 9s to show that they are fully overwritten, w included, which becomes 0. The
  // position must come through unchanged.
  hxgl::S_POSE_ROWS pose = {V(1, 2, 3, 1), {V(9, 9, 9, 9), V(9, 9, 9, 9), V(9, 9, 9, 9)}};
  EXPECT_EQ(&pose, hxgl::SetTransformRotation(&q, &pose));
  ExpectVecBits(V(1, 2, 3, 1), pose.position);
  S_MATRIX44 expected;
  hxgl::QuatToMatrix(&expected, &q);
  for (int i = 0; i < 3; ++i) {
    ExpectVecBits(V(expected.m[i][0], expected.m[i][1], expected.m[i][2], 0), pose.row[i]);
  }
  S_VECTOR4 back;
  EXPECT_EQ(&back, hxgl::PoseRowsToQuat(&back, &pose));
  if (hxgl::Vec4Dot(&back, &q) < 0) hxgl::Vec4Scale(&back, &back, -1.0f);
  ExpectVecNear(q, back, 1e-6f);
  // Rows that are not quite unit length still give a unit quaternion.
  for (S_VECTOR4& row : pose.row) hxgl::Vec4Scale(&row, &row, 1.01f);
  hxgl::PoseRowsToQuat(&back, &pose);
  EXPECT_NEAR(1.0f, std::sqrt(hxgl::Vec4Dot(&back, &back)), 1e-6f);
}

}  // namespace

namespace {

TEST(MatrixToQuat, InvertsQuatToMatrixAndIgnoresTranslation) {
  // The set covers different ways of extracting a quaternion: (0, 1, 0, 0) is a half turn, where
  // the trace is -1 and w is 0, so the method cannot divide by w there. The second case has a
  // negative w.
  const S_VECTOR4 cases[] = {V(0, 0, 0, 1), V(0.6f, -0.2f, 0.3f, -0.7f), V(0, 1, 0, 0), V(0.5f, 0.5f, -0.5f, 0.5f)};
  for (S_VECTOR4 q : cases) {
    hxgl::Vec4Normalize(&q, &q);
    S_MATRIX44 m;
    hxgl::QuatToMatrix(&m, &q);
    m.m[3][0] = 40.0f;  // a translation row must not change the rotation
    S_VECTOR4 back;
    EXPECT_EQ(&back, hxgl::MatrixToQuat(&back, &m));
    if (hxgl::Vec4Dot(&back, &q) < 0) hxgl::Vec4Scale(&back, &back, -1.0f);
    ExpectVecNear(q, back, 1e-6f);
  }
}

TEST(MatrixRotationAxis, AgreesWithTheAxisBuildersAndTheVectorRotation) {
  S_MATRIX44 got;
  S_MATRIX44 want;
  const S_VECTOR4 x = V(1, 0, 0);
  const S_VECTOR4 y = V(0, 3, 0);  // not unit: normalised first
  MatrixRotationAxis(&got, &x, 0.7f);
  hxgl::MatrixRotationX(&want, 0.7f);
  ExpectMatrixNear(want, got, 1e-6f);
  // The axis has length 3, so without normalisation the result would not be a rotation and could
  // not match the Y builder.
  MatrixRotationAxis(&got, &y, -1.2f);
  hxgl::MatrixRotationY(&want, -1.2f);
  ExpectMatrixNear(want, got, 1e-6f);

  const S_VECTOR4 axis = V(0.48f, -0.6f, 0.64f);  // unit
  const S_VECTOR4 v = V(2, -1, 5);
  MatrixRotationAxis(&got, &axis, 2.3f);
  S_VECTOR4 byMatrix;
  S_VECTOR4 byVector;
  hxgl::Vec3TransformNormal(&byMatrix, &got, &v);
  RotateVectorAxisAngle(&byVector, &v, &axis, 2.3f);
  ExpectVecNear(byVector, byMatrix, 1e-5f, false);
}

TEST(MatrixRotationAxis, AZeroOrNonFiniteAxisGivesTheIdentity) {
  S_MATRIX44 got;
  // None of these axes can be normalised: zero length divides by zero, and NaN or infinity spreads
  // NaN. The identity is the fallback, so no NaN reaches later products.
  for (const S_VECTOR4& axis : {V(0, 0, 0), V(NAN, 0, 1), V(INFINITY, 0, 0)}) {
    MatrixRotationAxis(&got, &axis, 1.0f);
    ExpectMatrixNear(kIdentity, got, 0.0f);
  }
}

}  // namespace
