// Bit-exact results: a fixed chain of math operations hashed over the bits
// of every result. The expected hash was taken from this build; a change
// means single-precision results moved (fused multiply-adds, fast-math,
// reordered expressions), which would desynchronise anything that depends
// on them. Only correctly rounded operations (+ - * / sqrt) take part, so
// the value does not depend on the C library's transcendental functions.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "engine/core/math/fast_trig.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/vector4.h"
#include "engine/core/math/vector_rotation.h"

namespace {

using hxgl::S_MATRIX44;
using hxgl::S_VECTOR4;

struct Hash {
  uint32_t value = 2166136261u;
  void Add(float f) {
    uint32_t bits = std::bit_cast<uint32_t>(f);
    for (int i = 0; i < 4; ++i) {
      value = (value ^ (bits & 0xFFu)) * 16777619u;
      bits >>= 8;
    }
  }
  void Add(const S_VECTOR4& v) {
    Add(v.x);
    Add(v.y);
    Add(v.z);
    Add(v.w);
  }
  void Add(const S_MATRIX44& m) {
    for (const auto& row : m.m) {
      for (float f : row) Add(f);
    }
  }
};

uint32_t RunChain() {
  Hash h;
  S_VECTOR4 q = {0.0f, 0.0f, 0.0f, 1.0f};
  S_VECTOR4 v = {1.0f, 2.0f, 3.0f, 1.0f};
  for (int i = 0; i < 500; ++i) {
    const float a = static_cast<float>(i) * 0.37f - 40.0f;
    float s = 0.0f, c = 0.0f;
    hxgl::SinCos(a, &s, &c);
    h.Add(s);
    h.Add(c);
    const S_VECTOR4 angles = {a * 0.1f, a * -0.05f, a * 0.03f, 0.0f};
    S_VECTOR4 step;
    hxgl::QuatFromEuler(&step, &angles);
    hxgl::QuatMul(&q, &q, &step);
    hxgl::Vec4NormalizeInPlace(&q);
    h.Add(q);
    S_MATRIX44 m, inv;
    hxgl::MatrixFromScaleQuatTrans(&m, &v, &q, &v);
    h.Add(m);
    if (hxgl::MatrixInverseAffine(&m, &inv) != nullptr) h.Add(inv);
    hxgl::QuatRotateVec3(&v, &v, &q);
    RotateVectorAxisAngle(&v, &v, &angles, s);
    hxgl::Vec3NormalizeW(&v, &v);
    hxgl::Vec4Scale(&v, &v, 2.5f);
    h.Add(v);
    S_VECTOR4 blend;
    hxgl::QuatSlerp(&step, &q, &blend, 0.3f);
    h.Add(blend);
  }
  return h.value;
}

TEST(MathDeterminism, FixedChainHashesToTheRecordedValue) {
  EXPECT_EQ(3145170351u, RunChain());
}

}  // namespace
