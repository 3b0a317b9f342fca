// Vector operations: the w rule of each operation, rounding points,
// normalisation, comparisons and the geometric helpers.

#include "engine/core/math/vector4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "tests/engine/core/math/math_test_util.h"

namespace {

using hxgl::S_VECTOR4;
using math_test::Bits;
using math_test::ExpectVecBits;
using math_test::ExpectVecNear;
using math_test::V;

constexpr float kVecNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kVecInf = std::numeric_limits<float>::infinity();

// Each operation on a = (1, 2, 3, 4), b = (5, 7, 11, 13); the values are
// exact in single precision, so the expected vectors are exact too and the
// fourth column shows each operation's w rule.
TEST(Vector4Arithmetic, EachOperationFollowsItsWRule) {
  // The w values 4 and 13 tell the rules apart: 17 is a full four-component sum, 4 or 13 is one
  // operand's w carried through, and 0 is a cleared w.
  const S_VECTOR4 a = V(1, 2, 3, 4);
  const S_VECTOR4 b = V(5, 7, 11, 13);
  struct Case {
    const char* name;
    std::function<void(S_VECTOR4*)> run;
    S_VECTOR4 expected;
  };
  // Operand order differs between entries with similar names. VectorSubtract4 yields b - a and
  // keeps b's w, while Vec4Sub yields a - b in all four. Vec4MulAdd scales the second operand (1 +
  // 5 * 2 = 11), but Vec4ScaleAdd and Vec3MulAdd scale the first (1 * 2 + 5 = 7). Vec4LerpCopy and
  // Vec3CrossOut receive b before a and must still match Vec4Lerp and Vec3Cross on a, b.
  const Case cases[] = {
      {"Vec4Add", [&](S_VECTOR4* o) { hxgl::Vec4Add(o, &a, &b); }, V(6, 9, 14, 17)},
      {"Vec4Sub", [&](S_VECTOR4* o) { hxgl::Vec4Sub(o, &a, &b); }, V(-4, -5, -8, -9)},
      {"VectorSubtract4", [&](S_VECTOR4* o) { VectorSubtract4(o, &a, &b); }, V(4, 5, 8, 13)},
      {"Vec4Scale", [&](S_VECTOR4* o) { hxgl::Vec4Scale(o, &a, 2); }, V(2, 4, 6, 8)},
      {"Vec3Scale", [&](S_VECTOR4* o) { hxgl::Vec3Scale(o, &a, 2); }, V(2, 4, 6, 4)},
      {"Vec4Div", [&](S_VECTOR4* o) { hxgl::Vec4Div(o, &a, 2); }, V(0.5f, 1, 1.5f, 2)},
      {"Vec3MulAdd", [&](S_VECTOR4* o) { hxgl::Vec3MulAdd(o, &a, &b, 2); }, V(7, 11, 17, 13)},
      {"Vec4MulAdd", [&](S_VECTOR4* o) { hxgl::Vec4MulAdd(o, &a, &b, 2); }, V(11, 16, 25, 30)},
      {"Vec4SubScaled", [&](S_VECTOR4* o) { hxgl::Vec4SubScaled(o, &a, &b, 2); }, V(-9, -12, -19, -22)},
      {"Vec4ScaleAdd", [&](S_VECTOR4* o) { hxgl::Vec4ScaleAdd(o, &a, &b, 2); }, V(7, 11, 17, 21)},
      {"Vec4AddScaled", [&](S_VECTOR4* o) { *o = a; hxgl::Vec4AddScaled(o, &b, 2); }, V(11, 16, 25, 30)},
      {"Vec4Lerp", [&](S_VECTOR4* o) { hxgl::Vec4Lerp(o, &a, &b, 0.25f); }, V(2, 3.25f, 5, 6.25f)},
      {"Vec4LerpCopy", [&](S_VECTOR4* o) { hxgl::Vec4LerpCopy(o, &b, &a, 0.25f); },
       V(2, 3.25f, 5, 6.25f)},
      {"Vec4Midpoint", [&](S_VECTOR4* o) { const S_VECTOR4 p[2] = {a, b}; hxgl::Vec4Midpoint(o, p); },
       V(3, 4.5f, 7, 8.5f)},
      {"Vec4HalfDiff", [&](S_VECTOR4* o) { const S_VECTOR4 p[2] = {b, a}; hxgl::Vec4HalfDiff(o, p); },
       V(2, 2.5f, 4, 4.5f)},
      {"Vec3Negate", [&](S_VECTOR4* o) { *o = a; hxgl::Vec3Negate(o); }, V(-1, -2, -3, 4)},
      {"Vec3NegateTo", [&](S_VECTOR4* o) { hxgl::Vec3NegateTo(o, &a); }, V(-1, -2, -3, 0)},
      {"Vec3NegateKeepW", [&](S_VECTOR4* o) { hxgl::Vec3NegateKeepW(o, &a); }, V(-1, -2, -3, 4)},
      {"Vec4MulComponents", [&](S_VECTOR4* o) { hxgl::Vec4MulComponents(o, &a, &b); },
       V(5, 14, 33, 52)},
      {"Vec3Cross", [&](S_VECTOR4* o) { hxgl::Vec3Cross(o, &a, &b); }, V(1, 4, -3, 0)},
      {"Vec3CrossOut", [&](S_VECTOR4* o) { hxgl::Vec3CrossOut(o, &b, &a); }, V(1, 4, -3, 0)},
      {"Vec3ToDirection", [&](S_VECTOR4* o) { hxgl::Vec3ToDirection(o, &a); }, V(1, 2, 3, 0)},
      {"Vec4Set3", [&](S_VECTOR4* o) { hxgl::Vec4Set3(o, 1, 2, 3); }, V(1, 2, 3, 0)},
      {"Vec4Origin", [&](S_VECTOR4* o) { hxgl::Vec4Origin(o); }, V(0, 0, 0, 1)},
      {"Vec4ClearW", [&](S_VECTOR4* o) { *o = a; hxgl::Vec4ClearW(o); }, V(1, 2, 3, 0)},
      {"Vec3ProjectOntoPlane",
       [&](S_VECTOR4* o) { const S_VECTOR4 n = V(0, 0, 1, 9); hxgl::Vec3ProjectOntoPlane(o, &n, &a); },
       V(1, 2, 0, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No expected vector contains -99, so a component that an operation forgets to write shows up
    // as a mismatch.
    S_VECTOR4 out = V(-99, -99, -99, -99);
    c.run(&out);
    ExpectVecBits(c.expected, out);
  }
}

// An operation that stored x before reading all its inputs would pass with a separate output and
// fail here. The cross product is the most exposed, since its y and z both need the original x
// components.
TEST(Vector4Arithmetic, OutputsMayAliasEitherInput) {
  const S_VECTOR4 a = V(1.5f, -2, 3, 0.5f);
  const S_VECTOR4 b = V(-4, 5, 0.25f, 2);
  using Binary = S_VECTOR4* (*)(S_VECTOR4*, const S_VECTOR4*, const S_VECTOR4*);
  const Binary ops[] = {hxgl::Vec4Add, hxgl::Vec4Sub, hxgl::Vec3Cross, hxgl::Vec4MulComponents,
                        VectorSubtract4};
  for (Binary op : ops) {
    S_VECTOR4 expected;
    op(&expected, &a, &b);
    S_VECTOR4 first = a;
    op(&first, &first, &b);
    ExpectVecBits(expected, first);
    S_VECTOR4 second = b;
    op(&second, &a, &second);
    ExpectVecBits(expected, second);
  }
  // Vec4Lerp takes an extra factor and so does not fit the Binary table. Its aliasing check covers
  // the second input only.
  S_VECTOR4 lerp = b;
  hxgl::Vec4Lerp(&lerp, &a, &lerp, 0.3f);
  S_VECTOR4 expected;
  hxgl::Vec4Lerp(&expected, &a, &b, 0.3f);
  ExpectVecBits(expected, lerp);
}

TEST(Vector4Arithmetic, DivisionMultipliesByOneRoundedReciprocal) {
  // 5 * fl(1/3) rounds to 0x3FD55556, one unit above fl(5/3): the reciprocal
  // is formed once and then multiplied, never divided per component.
  const S_VECTOR4 v = V(5, 5, 5, 5);
  S_VECTOR4 out;
  hxgl::Vec4Div(&out, &v, 3.0f);
  EXPECT_EQ(0x3FD55556u, Bits(out.x));
  // All four inputs are 5, so checking w as well as x shows that the fourth component goes through
  // the same reciprocal.
  EXPECT_NE(Bits(5.0f / 3.0f), Bits(out.w));
}

TEST(Vector4Pairs, ClearAndSegmentSetStoreDirections) {
  S_VECTOR4 pair[2] = {V(1, 2, 3, 4), V(5, 6, 7, 8)};
  hxgl::Vec4PairClearW(pair);
  ExpectVecBits(V(1, 2, 3, 0), pair[0]);
  ExpectVecBits(V(5, 6, 7, 0), pair[1]);

  // The second argument becomes the first end point; aliasing the segment
  // itself must not mix the two.
  S_VECTOR4 segment[2] = {V(1, 1, 1, 1), V(2, 2, 2, 1)};
  // Each end point is the other's source. Writing segment[0] first and then reading it for
  // segment[1] would leave (2, 2, 2) in both.
  hxgl::SegmentSet(segment, &segment[0], &segment[1]);
  ExpectVecBits(V(2, 2, 2, 0), segment[0]);
  ExpectVecBits(V(1, 1, 1, 0), segment[1]);

  S_VECTOR4 a = V(1, 2, 3, 4), b = V(5, 6, 7, 8);
  // The return value is the first argument, and the exchange includes w.
  EXPECT_EQ(&a, hxgl::Vec4Swap(&a, &b));
  ExpectVecBits(V(5, 6, 7, 8), a);
  ExpectVecBits(V(1, 2, 3, 4), b);
}

TEST(Vector4Measures, NormalizeWCarriesWAndOthersNormaliseAllFour) {
  // The xyz length is 5, so the result is (0.6, 0, 0.8) with 7 passed through. Including w in the
  // length would change every nonzero component.
  const S_VECTOR4 v = V(3, 0, 4, 7);
  S_VECTOR4 out;
  hxgl::Vec3NormalizeW(&out, &v);
  ExpectVecBits(V(0.6f, 0, 0.8f, 7), out);
  S_VECTOR4 in_place = v;
  hxgl::Vec3NormalizeInPlace(&in_place);
  ExpectVecBits(out, in_place);

  // Here w takes part: sqrt(3 * 3 + 4 * 4) = 5, so w becomes 0.8 instead of being carried.
  const S_VECTOR4 q = V(0, 3, 0, 4);
  hxgl::Vec4Normalize(&out, &q);
  ExpectVecBits(V(0, 0.6f, 0, 0.8f), out);

  EXPECT_EQ(5.0f, hxgl::Vec3Length(&v));
  const S_VECTOR4 w = V(6, 4, 4, 100);
  // The difference is (3, 4, 0), giving 5. The w values 7 and 100 must not enter the distance.
  EXPECT_EQ(5.0f, hxgl::Vec3Distance(&v, &w));
  EXPECT_EQ(25.0f + 49.0f, hxgl::Vec4Dot(&v, &v));
  EXPECT_EQ(25.0f, hxgl::Vec3Dot(&v, &v));
}

TEST(Vector4Measures, SafeNormalizeRefusesShortOrInvalidQuaternions) {
  struct Case {
    S_VECTOR4 q;
    bool accepted;
    S_VECTOR4 expected;
  };
  // On refusal the output must keep its previous contents, so a caller's old rotation survives.
  // The cases place the limit above a length of 7.1e-6 and no higher than 0.5. An ordered
  // comparison with NaN is false, so the length test has to be written such that a false result
  // means refusal. The accepted -0.5 shows that the sign of w is kept.
  const S_VECTOR4 untouched = V(9, 9, 9, 9);
  const Case cases[] = {
      {V(0, 0, 0, 2), true, V(0, 0, 0, 1)},
      {V(0, 0, 0, -0.5f), true, V(0, 0, 0, -1)},
      {V(0, 0, 0, 1e-6f), false, untouched},
      {V(5e-6f, 0, 5e-6f, 0), false, untouched},  // length 7.1e-6
      {V(0, 0, 0, 0), false, untouched},
      {V(kVecNaN, 0, 0, 1), false, untouched},
  };
  for (const Case& c : cases) {
    S_VECTOR4 rotation = untouched;
    EXPECT_EQ(c.accepted, hxgl::Vec4SafeNormalize(&c.q, &rotation));
    ExpectVecBits(c.expected, rotation);
  }
}

TEST(Vector4Measures, AnyPerpendicularIsAUnitVectorAtRightAngles) {
  struct Case {
    S_VECTOR4 v;
    S_VECTOR4 expected;
  };
  // Several perpendiculars exist for each axis, and these entries pin the one chosen: Z gives -X,
  // Y gives -Z and X gives -Y.
  const Case exact[] = {
      {V(0, 0, 1), V(-1, 0, 0, 0)},
      {V(0, 1, 0), V(0, 0, -1, 0)},
      {V(1, 0, 0), V(0, -1, 0, 0)},
  };
  for (const Case& c : exact) {
    S_VECTOR4 out;
    hxgl::Vec3AnyPerpendicular(&out, &c.v);
    ExpectVecNear(c.expected, out, 0.0f);
  }
  const S_VECTOR4 others[] = {V(1, 2, 3, 7), V(-3, 0.5f, 2), V(0.1f, -5, 0.1f), V(2, 2, 2)};
  for (const S_VECTOR4& v : others) {
    S_VECTOR4 out;
    hxgl::Vec3AnyPerpendicular(&out, &v);
    // Since out has unit length, dividing the dot product by the length of v gives the cosine of
    // the angle. The tolerance then means the same for long and short inputs.
    EXPECT_NEAR(0.0f, hxgl::Vec3Dot(&out, &v) / hxgl::Vec3Length(&v), 1e-6f);
    EXPECT_NEAR(1.0f, hxgl::Vec3Length(&out), 1e-6f);
    EXPECT_EQ(0.0f, out.w);
  }
  // The zero vector has no perpendicular; any unit vector will do.
  const S_VECTOR4 zero = V(0, 0, 0, 1);
  S_VECTOR4 out;
  hxgl::Vec3AnyPerpendicular(&out, &zero);
  EXPECT_TRUE(hxgl::Vec4IsFinite(&out));
  EXPECT_FLOAT_EQ(1.0f, hxgl::Vec3Length(&out));
}

TEST(Vector4Measures, PointLineDistanceReturnsDistanceAndParameter) {
  // The parameter is t = dot(p - a, b - a) / |b - a|^2, so it is 0 at a and 1 at b. For p = (2, 3,
  // 4) that is 2 / 4 = 0.5, the foot is (2, 0, 0) and the distance is sqrt(9 + 16) = 5. Clamping t
  // to the segment would break the cases at -1 and 3.
  const S_VECTOR4 a = V(1, 0, 0), b = V(3, 0, 0);
  struct Case {
    S_VECTOR4 p;
    float distance, t;
  };
  const Case cases[] = {
      {V(2, 3, 4), 5.0f, 0.5f},
      {V(-1, 0, 2), 2.0f, -1.0f},  // beyond a: the line is infinite
      {V(7, 1, 0), 1.0f, 3.0f},
      {V(3, 0, 0), 0.0f, 1.0f},
  };
  for (const Case& c : cases) {
    float t = -99.0f;
    EXPECT_FLOAT_EQ(c.distance, hxgl::PointLineDistance(&c.p, &a, &b, &t));
    EXPECT_FLOAT_EQ(c.t, t);
  }
}

TEST(Vector4Measures, DirFromAnglesDegLooksDownMinusZ) {
  struct Case {
    float yaw, pitch;
    S_VECTOR4 expected;
  };
  const float h = std::sqrt(0.5f);
  // Angles are in degrees. The cases agree with (-sin yaw * cos pitch, -sin pitch, -cos yaw * cos
  // pitch): positive yaw turns from -Z towards -X, and positive pitch points down.
  const Case cases[] = {
      {0, 0, V(0, 0, -1)},   {90, 0, V(-1, 0, 0)}, {0, 90, V(0, -1, 0)},
      {180, 0, V(0, 0, 1)},  {-90, 0, V(1, 0, 0)}, {45, 0, V(-h, 0, -h)},
      {0, -45, V(0, h, -h)},
  };
  for (const Case& c : cases) {
    S_VECTOR4 out = V(9, 9, 9, 9);
    hxgl::DirFromAnglesDeg(&out, c.yaw, c.pitch);
    ExpectVecNear(c.expected, out, 2e-5f);
    EXPECT_EQ(0.0f, out.w);
  }
}

TEST(Vector4Compare, EqualityIsFloatEquality) {
  const S_VECTOR4 zero = V(0, 0, 0, 0);
  const S_VECTOR4 negative_zero = V(-0.0f, 0, 0, 0);
  // A byte comparison would get both this case and the NaN case below wrong: 0 and -0 differ in
  // their sign bit but compare equal, while a NaN never equals itself.
  EXPECT_TRUE(EqualsVector4(&zero, &negative_zero));
  const S_VECTOR4 nan = V(kVecNaN, 1, 2, 3);
  EXPECT_FALSE(EqualsVector4(&nan, &nan));
  const S_VECTOR4 w_differs = V(0, 0, 0, 1);
  EXPECT_FALSE(EqualsVector4(&zero, &w_differs));
}

TEST(Vector4Compare, ClampTestsTheUpperBoundFirst) {
  const S_VECTOR4 v = V(-5, 0.5f, 5, 130000);
  S_VECTOR4 out;
  ClampVector4(&out, &v, 0.0f, 1.0f);
  // The clamp covers w too, which is why v carries 130000 there.
  ExpectVecBits(V(0, 0.5f, 1, 1), out);
  // lo > hi: hi wins for every component, those below both bounds included.
  ClampVector4(&out, &v, 1.0f, 0.0f);
  ExpectVecBits(V(0, 0, 0, 0), out);
  // NaN must come through unchanged instead of turning into one of the bounds, so a later NaN test
  // can still find it.
  const S_VECTOR4 nan = V(kVecNaN, 0, 0, 0);
  ClampVector4(&out, &nan, 0.0f, 1.0f);
  EXPECT_TRUE(std::isnan(out.x));
  ClampVector4(&out, &v, 0.0f, 127999.0f);
  ExpectVecBits(V(0, 0.5f, 5, 127999), out);
}

TEST(Vector4Compare, FinitenessAndNaNTests) {
  struct Case {
    S_VECTOR4 v;
    bool finite, has_nan;
  };
  // The two tests are not opposites: an infinity is neither finite nor NaN. Placing the bad value
  // in different components, w included, catches a test that looks at xyz only, and -NaN checks
  // that the sign bit does not hide it.
  const Case cases[] = {
      {V(1, 2, 3, 4), true, false},
      {V(std::numeric_limits<float>::max(), 0, 0, 0), true, false},
      {V(0, 0, 0, kVecInf), false, false},
      {V(-kVecInf, 0, 0, 0), false, false},
      {V(0, kVecNaN, 0, 0), false, true},
      {V(0, 0, 0, -kVecNaN), false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.finite, hxgl::Vec4IsFinite(&c.v));
    EXPECT_EQ(c.has_nan, hxgl::Vec4HasNaN(&c.v));
  }
  // The bound applies to the magnitude of x, y and z and is strict: -0.9 passes, exactly 1 fails,
  // and w = 100 is ignored.
  const S_VECTOR4 inside = V(0.9f, -0.9f, 0, 100);
  const S_VECTOR4 on_bound = V(1, 0, 0, 0);
  EXPECT_TRUE(hxgl::Vec3IsWithin(&inside, 1.0f));
  EXPECT_FALSE(hxgl::Vec3IsWithin(&on_bound, 1.0f));
}

}  // namespace
