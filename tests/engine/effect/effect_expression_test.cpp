/*
 * Builds small expression programs as trees, assembles them into a stream of words and runs them
 * through the scalar, angle, vector, matrix and reference evaluators. An evaluator moves the
 * reading position along, so the tests check where reading stopped as well as the result. Each
 * kind of program numbers its operations for itself: 1 is a variable in a scalar program and a
 * literal in a vector one. Tests on one thread share its registers, so those that fill them from
 * index 0 zero them afterwards. The last test puts programs through the load-time check without
 * running them.
 */
#include "engine/effect/effect_expression.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "engine/core/math/fast_trig.h"
#include "tools/data_writers/effect_expr_assembler.h"

namespace hxgl {
namespace {

using datawriters::ExprArg;
using datawriters::ExprF;
using datawriters::ExprLen;
using datawriters::ExprN;
using datawriters::ExprO;
using datawriters::ExprOp;

ExprArg ExprConst(float f) { return ExprOp(0, {ExprF(f)}); }
// Reads the float `o` bytes into the context: with the context 2, 6, 4, 0 of the first test,
// ExprVar(4) gives 6.
ExprArg ExprVar(int32_t o) { return ExprOp(1, {ExprO(o)}); }

// Runs a scalar program and checks that the reading position ends right
// behind it.
float ExprRunScalar(const ExprArg& program, void* context = nullptr) {
  // Literal data may follow the program in the stream, so the end is compared with programWords
  // and not with the stream's size. A null context will do for programs that read no variable.
  const datawriters::ExprStream s = datawriters::AssembleExpr(program);
  ExprPosition pos = s.words.data();
  const float r = ExprEvalScalar(&pos, static_cast<uint8_t*>(context));
  EXPECT_EQ(pos - s.words.data(), static_cast<ptrdiff_t>(s.programWords));
  return r;
}

S_VECTOR4 ExprRunVector(const ExprArg& program, void* context = nullptr) {
  const datawriters::ExprStream s = datawriters::AssembleExpr(program);
  ExprPosition pos = s.words.data();
  float buffer[4] = {};
  // The result may lie in the buffer or in the stream itself, so it is loaded through the returned
  // pointer while the stream is alive.
  const S_VECTOR4 v = ExprLoadVector(ExprEvalVector(&pos, static_cast<uint8_t*>(context), buffer));
  EXPECT_EQ(pos - s.words.data(), static_cast<ptrdiff_t>(s.programWords));
  return v;
}

TEST(EffectExpressionTest, ScalarOperationsAndEndPositions) {
  float ctx[4] = {2.0f, 6.0f, 4.0f, 0.0f};
  float s05;
  float c05;
  SinCos(0.5f, &s05, &c05);
  float s1;
  float c1;
  SinCos(1.0f, &s1, &c1);
  // Keys 0, 2, 4 hold 10, 20, 40. At 1 the result is halfway between 10 and 20; outside the keys
  // the nearest end value holds.
  auto keyframes = [&](float x) {
    return ExprOp(30, {ExprConst(x), ExprN(3), ExprF(0), ExprF(10), ExprF(2), ExprF(20), ExprF(4), ExprF(40)});
  };
  // Takes the first branch whose key lies above x, else the default: 0 gives 100, 2 gives 300, 5
  // gives 999. The lengths let the reader pass over branches not taken and still stop at the
  // program's end.
  auto selectConst = [&](float x) {
    return ExprOp(28, {ExprConst(x), ExprN(2),
                       ExprLen({ExprF(1), ExprLen({ExprConst(100)}), ExprF(3), ExprLen({ExprConst(300)}),
                                ExprConst(999)})});
  };
  // The key is a program too, here 6 from the context. The comparison is strict: 5 takes the
  // branch, 6 falls to the default.
  auto selectProg = [&](float x) {
    return ExprOp(29, {ExprConst(x), ExprN(1), ExprLen({ExprVar(4), ExprLen({ExprConst(-6)}), ExprConst(7)})});
  };
  // First key 0, then for each segment its end key and four coefficients, lowest power first, then
  // the final value. t counts from the segment's start: x = 2 lies in the segment from 1 to 3, so
  // t = 1 and the sum is 10 + 0 + 1 + 1 = 12.
  auto cubic = [&](float x) {
    return ExprOp(31, {ExprConst(x), ExprN(2), ExprF(0), ExprF(1), ExprF(1), ExprF(2), ExprF(0), ExprF(0),
                       ExprF(3), ExprF(10), ExprF(0), ExprF(1), ExprF(1), ExprF(99)});
  };
  // Each further octave doubles the angle and halves the weight; the expected value for two spells
  // out the doubled angle with the double-angle formulas.
  auto octave = [&](uint32_t n) {
    return ExprOp(46, {ExprConst(0.5f), ExprF(1), ExprN(n), ExprF(2), ExprF(3)});
  };
  // Only a value below 0 skips the branch and gives 0, so not-a-number runs it. Testing for x >= 0
  // instead would turn that case round.
  auto ifNotNegative = [&](const ExprArg& x) { return ExprOp(27, {x, ExprLen({ExprConst(5)})}); };
  // A count of 0 still reads one operand, so that product gives 7. The polynomial starts at the
  // lowest power: 1 + 2 * 2 + 3 * 4 = 17. A zero divisor is replaced by the smallest normal float.
  // The "with" operations put computed values in the context's place: ExprVar(0) and ExprVar(4)
  // then read 3 and 4, not ctx.
  const struct Case {
    const char* name;
    ExprArg program;
    float expected;
  } cases[] = {
      {"keyframe at key 1", keyframes(2), 20},
      {"keyframe between", keyframes(1), 15},
      {"keyframe below first", keyframes(-1), 10},
      {"keyframe past last", keyframes(5), 40},
      {"keyframe at last", keyframes(4), 40},
      {"select falls to default", selectConst(5), 999},
      {"select second", selectConst(2), 300},
      {"select first", selectConst(0), 100},
      {"select by program", selectProg(5), -6},
      {"select by program default", selectProg(6), 7},
      {"wrap -0.5 by 2", ExprOp(9, {ExprConst(-0.5f), ExprF(2)}), 1.5f},
      {"wrap 4 by 2", ExprOp(9, {ExprConst(4), ExprF(2)}), 0},
      {"wrap by |y|", ExprOp(8, {ExprConst(-0.5f), ExprConst(-2)}), 1.5f},
      {"wrap by 0 unchanged", ExprOp(9, {ExprConst(3.25f), ExprF(0)}), 3.25f},
      {"wrap by program 0 unchanged", ExprOp(8, {ExprConst(-3.25f), ExprConst(0)}), -3.25f},
      {"product n 0", ExprOp(17, {ExprN(0), ExprConst(7)}), 7},
      {"product n 3", ExprOp(17, {ExprN(3), ExprConst(2), ExprConst(3), ExprConst(4)}), 24},
      {"sum n 3", ExprOp(16, {ExprN(3), ExprConst(2), ExprConst(3), ExprConst(4)}), 9},
      {"if untaken", ifNotNegative(ExprConst(-1)), 0},
      {"if taken", ifNotNegative(ExprConst(0)), 5},
      {"if NaN taken", ifNotNegative(ExprOp(21, {ExprConst(-1)})), 5},
      {"cubic before k0", cubic(-1), 1},
      {"cubic segment 0", cubic(0.5f), 2},
      {"cubic segment 1", cubic(2), 12},
      {"cubic final", cubic(3), 99},
      {"octave n 1", octave(1), 2 * s05 + 3 * c05},
      {"octave n 0 as 1", octave(0), 2 * s05 + 3 * c05},
      {"octave n 2", octave(2), (2 * s05 + 3 * c05) + 0.5f * (2 * (2 * s05 * c05) + 3 * (2 * c05 * c05 - 1))},
      {"polynomial", ExprOp(20, {ExprN(3), ExprConst(2), ExprF(1), ExprF(2), ExprF(3)}), 17},
      {"polynomial n 0", ExprOp(20, {ExprN(0), ExprConst(2), ExprF(4)}), 4},
      {"with several", ExprOp(6, {ExprN(2), ExprConst(3), ExprConst(4), ExprOp(13, {ExprVar(0), ExprVar(4)})}),
       12},
      {"with", ExprOp(5, {ExprConst(3), ExprOp(18, {ExprVar(0)})}), 9},
      {"ratio of three", ExprOp(32, {ExprO(0), ExprO(4), ExprO(8)}), 3},
      {"divide by zero", ExprOp(15, {ExprConst(1e-30f), ExprConst(0)}), 1e-30f / 1.1754944e-38f},
      {"max", ExprOp(35, {ExprVar(0), ExprVar(4)}), 6},
      {"min constant", ExprOp(38, {ExprVar(0), ExprF(1)}), 1},
      {"cube", ExprOp(19, {ExprVar(0)}), 8},
      {"negate", ExprOp(7, {ExprVar(4)}), -6},
      {"sine", ExprOp(22, {ExprConst(1)}), s1},
      {"distance", ExprOp(42, {ExprOp(19, {ExprConst(3), ExprConst(4), ExprConst(0), ExprF(9)}),
                               ExprOp(19, {ExprConst(0), ExprConst(0), ExprConst(0), ExprF(0)})}),
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FLOAT_EQ(ExprRunScalar(c.program, ctx), c.expected);
  }
}

TEST(EffectExpressionTest, WrapEndsForValuesFarOut) {
  EXPECT_FLOAT_EQ(ExprWrap(-0.5f, 2.0f), 1.5f);
  // At 1e30 taking off 3 changes nothing in a float, so a loop that subtracts the period would not
  // end. The range alone is checked, not the exact remainder.
  const float far = ExprWrap(1e30f, 3.0f);
  EXPECT_GE(far, 0.0f);
  EXPECT_LT(far, 3.0f);
  EXPECT_TRUE(std::isnan(ExprWrap(std::numeric_limits<float>::infinity(), 1.0f)));
  EXPECT_FLOAT_EQ(ExprWrap(-1.0f, -4.0f), 3.0f);  // a negative period wraps by its size
}

TEST(EffectExpressionTest, LinkedAndPointedBlocks) {
  struct Block {
    int32_t link;    // self-relative, to `value`
    float pad;
    float value;
    float other;
    uint8_t* pointer;
  } b{8, 0.0f, 4.5f, 2.0f, nullptr};
  b.pointer = reinterpret_cast<uint8_t*>(&b.value);
  // The link at offset 0 holds 8, the distance from itself to `value`. That place becomes the new
  // context, so ExprVar(0) reads 4.5. The pointer leads to the same place, and 4 bytes on lies
  // `other`, 2.
  EXPECT_FLOAT_EQ(ExprRunScalar(ExprOp(45, {ExprO(0), ExprVar(0)}), &b), 4.5f);
  EXPECT_FLOAT_EQ(ExprRunScalar(ExprOp(47, {ExprO(offsetof(Block, pointer)), ExprVar(4)}), &b), 2.0f);
}

TEST(EffectExpressionTest, StatementStoreReadBackInDo) {
  // squared length of do(R8 = compose(1, 2, 3), R8)
  const ExprArg store = ExprOp(0, {ExprOp(19, {ExprConst(1), ExprConst(2), ExprConst(3), ExprF(5)})});
  // The store runs before the read, which gives 1 + 4 + 9 = 14. The w of 5 is left out of the sum
  // but is kept in the register: register 8 starts at index 4 * 8 = 32.
  EXPECT_FLOAT_EQ(ExprRunScalar(ExprOp(40, {ExprOp(36, {store, ExprOp(24, {})})})), 14.0f);
  EXPECT_FLOAT_EQ(ExprRegisters()[32 + 3], 5.0f);
  // A store of a bare literal writes nothing; wrapped in a copy it does.
  ExprRegisters()[36] = -1.0f;
  ExprRunScalar(ExprOp(44, {ExprOp(1, {datawriters::ExprVectorLiteral({7, 8, 9, 10})}), ExprConst(0)}));
  EXPECT_FLOAT_EQ(ExprRegisters()[36], -1.0f);
  ExprRunScalar(
      ExprOp(44, {ExprOp(1, {ExprOp(0, {ExprOp(1, {datawriters::ExprVectorLiteral({7, 8, 9, 10})})})}), ExprConst(0)}));
  EXPECT_FLOAT_EQ(ExprRegisters()[36], 7.0f);
}

// Both threads write and read register 8 in a loop, one expecting 3 and the other 12, so shared
// registers would soon mix the values. Small integers are exact in floats, which allows the plain
// comparison.
TEST(EffectExpressionTest, RegistersArePerThread) {
  auto run = [](float k, bool* ok) {
    *ok = true;
    for (int i = 0; i < 2000; ++i) {
      const ExprArg store = ExprOp(0, {ExprOp(19, {ExprConst(k), ExprConst(k), ExprConst(k), ExprF(0)})});
      const float got = ExprRunScalar(ExprOp(40, {ExprOp(36, {store, ExprOp(24, {})})}));
      if (got != 3 * k * k) *ok = false;
    }
  };
  bool okA = false;
  bool okB = false;
  std::thread a(run, 1.0f, &okA);
  std::thread b(run, 2.0f, &okB);
  a.join();
  b.join();
  EXPECT_TRUE(okA);
  EXPECT_TRUE(okB);
  std::thread fresh([] { EXPECT_EQ(ExprRegisters()[0], 0.0f); });
  fresh.join();
}

TEST(EffectExpressionTest, VectorAndAngleOperations) {
  // spherical(theta (1, 0), phi (0, 1), r 2, f 7)
  const S_VECTOR4 sph = ExprRunVector(ExprOp(
      20, {ExprOp(0, {ExprF(1), ExprF(0)}), ExprOp(0, {ExprF(0), ExprF(1)}), ExprConst(2), ExprF(7)}));
  EXPECT_FLOAT_EQ(sph.x, 0.0f);
  EXPECT_FLOAT_EQ(sph.y, 0.0f);
  EXPECT_FLOAT_EQ(sph.z, 2.0f);
  EXPECT_FLOAT_EQ(sph.w, 7.0f);

  // An angle beyond a full turn is brought back by one turn first: 7 becomes about 0.717, while 6
  // is within the turn and stays. The expected values use the reduced angle, whose sine may round
  // differently.
  const struct {
    float x;
    float used;
  } angles[] = {{7.0f, 7.0f - 6.2831854820251465f}, {6.0f, 6.0f}, {-7.0f, -7.0f + 6.2831854820251465f}};
  for (const auto& a : angles) {
    const datawriters::ExprStream s = datawriters::AssembleExpr(ExprOp(1, {ExprConst(a.x)}));
    ExprPosition pos = s.words.data();
    float c = 0.0f;
    float sn = 0.0f;
    ExprEvalAnglePair(&pos, nullptr, &c, &sn);
    float es;
    float ec;
    SinCos(a.used, &es, &ec);
    EXPECT_FLOAT_EQ(c, ec);
    EXPECT_FLOAT_EQ(sn, es);
    EXPECT_EQ(pos - s.words.data(), static_cast<ptrdiff_t>(s.programWords));
  }

  // rotate (1, 0, 0, 4) a quarter turn about +y -> (0, 0, -1, 4)
  const ExprArg v = ExprOp(19, {ExprConst(1), ExprConst(0), ExprConst(0), ExprF(4)});
  const ExprArg axis = ExprOp(1, {datawriters::ExprVectorLiteral({0, 1, 0, 0})});
  const S_VECTOR4 rot = ExprRunVector(ExprOp(17, {v, axis, ExprOp(0, {ExprF(0), ExprF(1)})}));
  EXPECT_NEAR(rot.x, 0.0f, 1e-6f);
  EXPECT_NEAR(rot.z, -1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(rot.w, 4.0f);
  // The same through a rotation matrix (matrix 9) and transform.
  const S_VECTOR4 viaMatrix =
      ExprRunVector(ExprOp(11, {v, ExprOp(9, {axis, ExprOp(0, {ExprF(0), ExprF(1)})})}));
  EXPECT_NEAR(viaMatrix.x, rot.x, 1e-6f);
  EXPECT_NEAR(viaMatrix.z, rot.z, 1e-6f);
  // Weighted sum by constants with n 0 takes the first pair only.
  const S_VECTOR4 ws = ExprRunVector(ExprOp(6, {ExprN(0), v, ExprF(3)}));
  EXPECT_FLOAT_EQ(ws.x, 3.0f);
  EXPECT_FLOAT_EQ(ws.w, 12.0f);
  // Literal vectors are returned in place, not copied.
  const datawriters::ExprStream lit = datawriters::AssembleExpr(axis);
  ExprPosition pos = lit.words.data();
  float buffer[4] = {};
  // The program takes two words and the literal starts at word 4, so the result points into the
  // stream and is valid as long as that lives.
  EXPECT_EQ(ExprEvalVector(&pos, nullptr, buffer), reinterpret_cast<const float*>(lit.words.data() + 4));
}

ExprArg ExprVec(float x, float y, float z, float w) { return ExprOp(1, {datawriters::ExprVectorLiteral({x, y, z, w})}); }
ExprArg ExprMat(const std::array<float, 16>& m) { return ExprOp(1, {datawriters::ExprMatrixLiteral(m)}); }
ExprArg ExprPair(float c, float s) { return ExprOp(0, {ExprF(c), ExprF(s)}); }

// Runs a matrix program into a buffer filled with `fill` and checks the
// reading position; the value is read where the result lies.
std::array<float, 16> ExprRunMatrix(const ExprArg& program, float fill = -1.0f, void* context = nullptr) {
  const datawriters::ExprStream s = datawriters::AssembleExpr(program);
  ExprPosition pos = s.words.data();
  float buffer[16];
  for (float& f : buffer) f = fill;
  const float* m = ExprEvalMatrix(&pos, static_cast<uint8_t*>(context), buffer);
  EXPECT_EQ(pos - s.words.data(), static_cast<ptrdiff_t>(s.programWords));
  std::array<float, 16> out;
  std::memcpy(out.data(), m, sizeof(buffer));
  return out;
}

TEST(EffectExpressionTest, VectorArithmeticAndProjections) {
  const ExprArg p = ExprVec(3, 4, 5, 7);
  const ExprArg yAxis = ExprVec(0, 1, 0, 0);
  const std::array<float, 16> translate = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
  // Projections keep the w of the projected point and take the axis before the point it goes
  // through: (3, 4, 5) on the x direction through (0, 1, 1) is (3, 1, 1). Vectors are rows, so a
  // translation stands in a matrix's last row. The rotation about (1, 0, 0) turns the offset (1,
  // 0, 0) to (0, 0, -1) and adds the centre back, giving (1, 0, -1).
  const struct {
    const char* name;
    ExprArg program;
    S_VECTOR4 expected;
  } cases[] = {
      {"add", ExprOp(4, {ExprVec(1, 2, 3, 4), ExprVec(10, 20, 30, 40)}), {11, 22, 33, 44}},
      {"subtract", ExprOp(5, {ExprVec(1, 2, 3, 4), ExprVec(10, 20, 30, 40)}), {-9, -18, -27, -36}},
      {"weighted sum by constants", ExprOp(6, {ExprN(2), ExprVec(1, 2, 3, 4), ExprF(0.5f), ExprVec(4, 4, 4, 4), ExprF(0.25f)}),
       {1.5f, 2, 2.5f, 3}},
      {"weighted sum by programs", ExprOp(7, {ExprN(2), ExprVec(1, 0, 0, 1), ExprConst(2), yAxis, ExprConst(3)}),
       {2, 3, 0, 2}},
      {"scale", ExprOp(8, {ExprVec(1, 2, 3, 4), ExprConst(2)}), {2, 4, 6, 8}},
      {"scale by constant", ExprOp(9, {ExprVec(1, 2, 3, 4), ExprF(0.5f)}), {0.5f, 1, 1.5f, 2}},
      {"cross product drops w", ExprOp(10, {ExprVec(1, 0, 0, 7), ExprVec(0, 1, 0, 9)}), {0, 0, 1, 0}},
      {"transform", ExprOp(11, {ExprVec(1, 2, 3, 1), ExprMat(translate)}), {11, 22, 33, 1}},
      {"project on direction", ExprOp(12, {p, yAxis}), {0, 4, 0, 7}},
      {"project on line", ExprOp(13, {p, ExprVec(1, 0, 0, 0), ExprVec(0, 1, 1, 0)}), {3, 1, 1, 7}},
      {"remove normal part", ExprOp(14, {p, yAxis}), {3, 0, 5, 7}},
      {"project on plane", ExprOp(15, {p, yAxis, ExprVec(0, 2, 0, 1)}), {3, 2, 5, 7}},
      {"component product", ExprOp(16, {ExprVec(1, 2, 3, 4), ExprVec(2, 3, 4, 5)}), {2, 6, 12, 20}},
      {"rotate about point", ExprOp(18, {ExprVec(2, 0, 0, 5), yAxis, ExprVec(1, 0, 0, 0), ExprPair(0, 1)}),
       {1, 0, -1, 5}},
      {"cylindrical", ExprOp(21, {ExprPair(0, 1), ExprConst(3), ExprConst(2), ExprF(6)}), {2, 3, 0, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const S_VECTOR4 v = ExprRunVector(c.program);
    EXPECT_NEAR(v.x, c.expected.x, 1e-6f);
    EXPECT_NEAR(v.y, c.expected.y, 1e-6f);
    EXPECT_NEAR(v.z, c.expected.z, 1e-6f);
    EXPECT_NEAR(v.w, c.expected.w, 1e-6f);
  }
  // Normalising a zero vector gives not-a-number components, w kept.
  const S_VECTOR4 zero = ExprRunVector(ExprOp(3, {ExprVec(0, 0, 0, 2)}));
  EXPECT_TRUE(std::isnan(zero.x));
  EXPECT_TRUE(std::isnan(zero.z));
  EXPECT_EQ(zero.w, 2.0f);
}

// The sine is positive on either side, so (1, 1, 0) and (1, -1, 0) give the same pair against the
// x axis. Operation 2 divides by the lengths, which is why the 2 in (2, 0, 0) has no effect. A
// literal pair passes unnormalised.
TEST(EffectExpressionTest, AnglesBetweenVectorsAreUnsigned) {
  const float half = std::sqrt(0.5f);
  const struct {
    const char* name;
    ExprArg program;
    float c, s;
  } cases[] = {
      {"between vectors", ExprOp(2, {ExprVec(2, 0, 0, 9), ExprVec(1, 1, 0, 0)}), half, half},
      {"between vectors, other side", ExprOp(2, {ExprVec(2, 0, 0, 0), ExprVec(1, -1, 0, 0)}), half, half},
      {"between unit vectors", ExprOp(3, {ExprVec(1, 0, 0, 0), ExprVec(0, -1, 0, 0)}), 0.0f, 1.0f},
      {"literal kept as stored", ExprPair(2, 3), 2.0f, 3.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const datawriters::ExprStream s = datawriters::AssembleExpr(c.program);
    ExprPosition pos = s.words.data();
    float co = 0.0f;
    float sn = 0.0f;
    ExprEvalAnglePair(&pos, nullptr, &co, &sn);
    EXPECT_NEAR(co, c.c, 1e-6f);
    EXPECT_NEAR(sn, c.s, 1e-6f);
    EXPECT_EQ(pos - s.words.data(), static_cast<ptrdiff_t>(s.programWords));
  }
}

TEST(EffectExpressionTest, MatrixOperations) {
  const std::array<float, 16> moved = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
  const std::array<float, 16> counting = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const std::array<float, 16> translate = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
  // The last row shows the order: translating by (1, 2, 3) and then scaling by 2 gives (2, 4, 6),
  // while translating after the scale keeps (1, 2, 3). Scaling after multiplies whole columns, so
  // the corner becomes 5; the plain scale matrix ignores the 9 and keeps 1.
  const struct {
    const char* name;
    ExprArg program;
    std::array<float, 16> expected;
  } cases[] = {
      {"identity", ExprOp(3, {}), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {"multiply", ExprOp(4, {ExprMat(translate), ExprOp(8, {ExprVec(2, 2, 2, 0)})}),
       {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 4, 6, 1}},
      {"scale after scales columns", ExprOp(5, {ExprMat(translate), ExprVec(2, 3, 4, 5)}),
       {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 2, 6, 12, 5}},
      {"translate after", ExprOp(7, {ExprOp(8, {ExprVec(2, 2, 2, 0)}), ExprVec(1, 2, 3, 0)}),
       {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1}},
      {"scale keeps the last element 1", ExprOp(8, {ExprVec(2, 3, 4, 9)}), {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}},
      {"inverse of an affine matrix", ExprOp(10, {ExprMat(moved)}),
       {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, -0.5f, -1, -1.5f, 1}},
      {"transpose", ExprOp(11, {ExprMat(counting)}), {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}},
      {"rotate after: a quarter turn about y", ExprOp(6, {ExprMat(translate), ExprVec(0, 1, 0, 0), ExprPair(0, 1)}),
       {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 3, 2, -1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::array<float, 16> m = ExprRunMatrix(c.program);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], c.expected[i], 1e-6f) << i;
  }
  // A singular matrix leaves the buffer as it was.
  const std::array<float, 16> kept = ExprRunMatrix(ExprOp(10, {ExprOp(8, {ExprVec(0, 1, 1, 1)})}), 7.0f);
  // A scale of 0 along x has no inverse, so the caller gets back whatever its buffer held, here
  // the fill.
  for (float f : kept) EXPECT_EQ(f, 7.0f);
}

TEST(EffectExpressionTest, MatrixRegistersOverlapTheVectorRegisters) {
  const std::array<float, 16> counting = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  struct Case {
    uint32_t statement;
    uint32_t readMatrix;
    uint32_t readRow;  // vector operation of the register holding row 1
  } cases[] = {{4, 15, 29}, {5, 16, 33}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    // do(store matrix register = copy(literal), matrix register)
    const ExprArg store = ExprOp(c.statement, {ExprOp(0, {ExprMat(counting)})});
    const std::array<float, 16> m = ExprRunMatrix(ExprOp(17, {store, ExprOp(c.readMatrix, {})}));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], counting[i]) << i;
    // Row 1 of the counting matrix is 5 to 8. Reading it with a vector operation shows that both
    // kinds of register share their storage.
    const S_VECTOR4 row = ExprRunVector(ExprOp(c.readRow, {}));
    EXPECT_EQ(row.x, 5.0f);
    EXPECT_EQ(row.w, 8.0f);
  }
  // The tests share this thread's registers, and the test on matrix rows expects zeros behind the
  // one value it sets.
  for (int i = 0; i < 48; ++i) ExprRegisters()[i] = 0.0f;
}

TEST(EffectExpressionTest, ReferencesResolveFieldsLinksAndStoredAddresses) {
  struct Block {
    int32_t link;  // self-relative, to `target`
    int32_t pad;
    uint8_t* pointer;
    float before;
    float target[3];
  } b{};
  b.link = static_cast<int32_t>(offsetof(Block, target));
  b.pointer = reinterpret_cast<uint8_t*>(&b.target[1]);
  uint8_t* base = reinterpret_cast<uint8_t*>(&b);
  // Operation 0 gives the address stored in a field, operation 1 the address of the field itself.
  // Four bytes behind the link's target lies target[1]; four behind the stored pointer, which
  // already holds &target[1], lies target[2].
  const struct {
    const char* name;
    ExprArg program;
    const void* expected;
  } cases[] = {
      {"stored address", ExprOp(0, {ExprO(offsetof(Block, pointer))}), &b.target[1]},
      {"field", ExprOp(1, {ExprO(offsetof(Block, before))}), &b.before},
      {"in linked block", ExprOp(2, {ExprO(0), ExprOp(1, {ExprO(4)})}), &b.target[1]},
      {"in pointed block", ExprOp(3, {ExprO(offsetof(Block, pointer)), ExprOp(1, {ExprO(4)})}), &b.target[2]},
      {"linked address", ExprOp(4, {ExprO(0)}), &b.target[0]},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const datawriters::ExprStream s = datawriters::AssembleExpr(c.program);
    ExprPosition pos = s.words.data();
    EXPECT_EQ(ExprEvalReference(&pos, base), c.expected);
    EXPECT_EQ(pos - s.words.data(), static_cast<ptrdiff_t>(s.programWords));
  }
}

TEST(EffectExpressionTest, MatrixFromRowsWritesOnlyComputedRows) {
  const float ctx[4] = {5, 6, 7, 8};
  const ExprArg row = ExprOp(2, {ExprO(0)});
  const ExprArg program =
      ExprOp(12, {row, ExprOp(0, {row}), ExprOp(19, {ExprConst(1), ExprConst(2), ExprConst(3), ExprF(4)}),
                  ExprOp(0, {ExprOp(28, {})})});
  const datawriters::ExprStream s = datawriters::AssembleExpr(program);
  ExprPosition pos = s.words.data();
  float out[16];
  for (float& f : out) f = -1.0f;
  ExprRegisters()[0] = 9.0f;
  const float* m = ExprEvalMatrix(&pos, const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(ctx)), out);
  EXPECT_EQ(m, out);
  EXPECT_EQ(pos - s.words.data(), static_cast<ptrdiff_t>(s.programWords));
  // Row 0 is a context vector returned in place, so nothing is written and the fill stays. The
  // copy writes the same vector as row 1, the composed one fills row 2, and row 3 is register 0,
  // where x alone was set.
  const float expected[16] = {-1, -1, -1, -1, 5, 6, 7, 8, 1, 2, 3, 4, 9, 0, 0, 0};
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(out[i], expected[i]) << i;
  ExprRegisters()[0] = 0.0f;
}

// --- load-time check ---

struct ExprCheckCase {
  const char* name;
  std::vector<uint32_t> words;
  uint32_t programWords;
  EFFECT_PROGRAM_TABLE_ID type;
  bool ok;
};

ExprCheckCase ExprCheckFrom(const char* name, const ExprArg& p, bool ok,
                            EFFECT_PROGRAM_TABLE_ID type = EFFECT_PROGRAM_SCALAR) {
  const datawriters::ExprStream s = datawriters::AssembleExpr(p);
  return {name, s.words, s.programWords, type, ok};
}

TEST(EffectExpressionTest, LoadCheckRefusesBrokenPrograms) {
  const ExprArg withLiteral = ExprOp(39, {ExprOp(4, {ExprOp(1, {datawriters::ExprVectorLiteral({1, 2, 3, 0})}),
                                                     ExprOp(24, {})})});
  // The "with" operation takes eight values at most. 0x40000000 keyframes of 8 bytes make 2^33
  // bytes, which is 0 in 32 bits, so a size computed there would seem to fit.
  std::vector<ExprCheckCase> cases = {
      ExprCheckFrom("valid", withLiteral, true),
      ExprCheckFrom("select", ExprOp(28, {ExprConst(5), ExprN(1),
                                           ExprLen({ExprF(1), ExprLen({ExprConst(2)}), ExprConst(3)})}), true),
      ExprCheckFrom("scalar op 48", ExprOp(48, {}), false),
      ExprCheckFrom("vector op 40", ExprOp(39, {ExprOp(40, {})}), false),
      ExprCheckFrom("with several 8", ExprOp(6, {ExprN(8), ExprConst(1), ExprConst(1), ExprConst(1), ExprConst(1),
                                                  ExprConst(1), ExprConst(1), ExprConst(1), ExprConst(1),
                                                  ExprConst(2)}), true),
      ExprCheckFrom("with several 9", ExprOp(6, {ExprN(9), ExprConst(1), ExprConst(1), ExprConst(1), ExprConst(1),
                                                  ExprConst(1), ExprConst(1), ExprConst(1), ExprConst(1),
                                                  ExprConst(1), ExprConst(2)}), false),
      ExprCheckFrom("matrix", ExprOp(12, {ExprOp(28, {}), ExprOp(29, {}), ExprOp(30, {}), ExprOp(31, {})}), true,
                    EFFECT_PROGRAM_MATRIX),
      ExprCheckFrom("keyframes count past the end", ExprOp(30, {ExprConst(1), ExprN(0x40000000u)}), false),
  };
  ExprCheckCase badLen = ExprCheckFrom("if length too long", ExprOp(27, {ExprConst(1), ExprLen({ExprConst(5)})}),
                                       false);
  // The branch is two words long. The false length of 3 stays inside the data thanks to the word
  // added, so the refusal must come from comparing lengths and not from reaching the end.
  badLen.words[3] = 3;
  badLen.words.push_back(0);
  cases.push_back(badLen);
  ExprCheckCase shortLen = ExprCheckFrom("select length short",
                                         ExprOp(28, {ExprConst(5), ExprN(1),
                                                     ExprLen({ExprF(1), ExprLen({ExprConst(2)}), ExprConst(3)})}),
                                         false);
  // Word 4 is the outer length, behind the operation, the two words of x and the count; one less
  // no longer matches where the default ends.
  shortLen.words[4] -= 1;
  cases.push_back(shortLen);
  ExprCheckCase badLiteral = ExprCheckFrom("literal outside", withLiteral, false);
  badLiteral.words[3] = 4000;
  cases.push_back(badLiteral);
  ExprCheckCase truncated = ExprCheckFrom("truncated", ExprOp(10, {ExprConst(1), ExprConst(2)}), false);
  truncated.words.pop_back();
  truncated.programWords -= 1;
  cases.push_back(truncated);
  // Each negation is valid and the data is whole, so it is the nesting of 100 that is refused.
  ExprArg deep = ExprConst(1);
  for (int i = 0; i < 100; ++i) deep = ExprOp(7, {deep});
  cases.push_back(ExprCheckFrom("too deep", deep, false));

  for (const ExprCheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(c.words.data());
    // Variables inside a 16-byte context.
    const struct {
      const char* name;
      ExprArg program;
      bool ok;
    } contextCases[] = {
        {"last float", ExprVar(12), true},
        {"past the context", ExprVar(16), false},
        {"negative", ExprVar(-4), false},
        {"vector variable", ExprOp(40, {ExprOp(2, {ExprO(0)})}), true},
        {"vector variable past", ExprOp(40, {ExprOp(2, {ExprO(4)})}), false},
        {"linked block", ExprOp(45, {ExprO(0), ExprConst(1)}), false},
        {"with: one float inside", ExprOp(5, {ExprVar(12), ExprVar(0)}), true},
        {"with: past its one float", ExprOp(5, {ExprVar(0), ExprVar(4)}), false},
        {"from node", ExprOp(39, {ExprOp(38, {ExprOp(1, {ExprO(0)})})}), false},
    };
    // Of 16 bytes, a float at 12 is the last that fits, and a four-float vector fits at 0 but at 4
    // would end at 20. Inside "with" the context is the one float computed, so 4 is already too
    // far. Linked blocks and node references are refused here even at offset 0.
    for (const auto& cc : contextCases) {
      const datawriters::ExprStream s = datawriters::AssembleExpr(cc.program);
      const uint8_t* b = reinterpret_cast<const uint8_t*>(s.words.data());
      EXPECT_EQ(ValidateExprProgram(EFFECT_PROGRAM_SCALAR, b, b + 4 * s.words.size(), b, nullptr, 16), cc.ok)
          << cc.name;
    }
    const uint8_t* end = nullptr;
    EXPECT_EQ(ValidateExprProgram(c.type, begin, begin + 4 * c.words.size(), begin, &end), c.ok);
    if (c.ok) {
      // The check is given the whole stream but reports the end of the program itself, before any
      // literal data.
      EXPECT_EQ(end, begin + 4 * c.programWords);
    }
  }
}

}  // namespace
}  // namespace hxgl
