#include "engine/effect/field_operator.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/effect/effect_node_fields.h"
#include "tools/data_writers/xf1g_node_writer.h"

namespace hxgl {
namespace {

using datawriters::Xf1gNode;

// A record of floats; the operators read time at 0 and write at 32.
constexpr int32_t kOpTime = 0;
constexpr int32_t kOpLife = 4;
constexpr int32_t kOpScale = 8;
constexpr int32_t kOpTarget = 32;

struct OperatorUnderTest {
  explicit OperatorUnderTest(const Xf1gNode& node) : bytes(node.bytes.begin(), node.bytes.end()) {
    BeginFieldOperator(bytes.data());
  }
  float Step(float t, float dt) {
    SetNodeFloat(record, kOpTime, t);
    FieldOperatorRowOf(bytes.data()).Update(bytes.data(), record, record, dt);
    return NodeFloat(record, kOpTarget);
  }
  bool Alive(float t) {
    SetNodeFloat(record, kOpTime, t);
    return FieldOperatorRowOf(bytes.data()).IsAlive(bytes.data(), record, record);
  }
  std::vector<uint8_t> bytes;
  alignas(16) uint8_t record[128] = {};
};

TEST(FieldOperatorTest, ImpulseTrackWritesTheValuesOfEachWindowThenDies) {
  OperatorUnderTest op(datawriters::ImpulseOperator(5, kOpTarget, kOpTime, -1, 0.0f, {{0.0f, 3.0f}, {0.5f, 7.0f}}));
  EXPECT_FLOAT_EQ(op.Step(0.0f, 0.5f), 3.0f);
  EXPECT_TRUE(op.Alive(0.5f));
  EXPECT_FLOAT_EQ(op.Step(0.5f, 0.5f), 7.0f);
  EXPECT_FLOAT_EQ(op.Step(1.0f, 0.5f), 0.0f);
  EXPECT_FALSE(op.Alive(1.0f));
}

TEST(FieldOperatorTest, LoopedImpulseWindowWrapsPastThePeriod) {
  OperatorUnderTest op(datawriters::ImpulseOperator(15, kOpTarget, kOpTime, -1, 1.0f, {{0.1f, 2.0f}, {0.5f, 9.0f}}));
  EXPECT_FLOAT_EQ(op.Step(0.95f, 0.2f), 2.0f);
  EXPECT_FLOAT_EQ(op.Step(2.45f, 0.1f), 9.0f);  // 2.45 mod 1 = 0.45
  // Kind 16 scales by the field at +20.
  OperatorUnderTest scaled(datawriters::ImpulseOperator(16, kOpTarget, kOpTime, kOpScale, 1.0f, {{0.1f, 2.0f}}));
  SetNodeFloat(scaled.record, kOpScale, 4.0f);
  EXPECT_FLOAT_EQ(scaled.Step(0.95f, 0.2f), 8.0f);
}

TEST(FieldOperatorTest, WrappersConvertWrapAndMoveAlongARow) {
  // Inner: a kind-0 ramp C + D clamp01(B t + A) with B = 0, so the level is
  // C + D A; the inner target is at 36.
  auto level = [](float v) { return datawriters::CurveOperator(0, 36, kOpTime, -1, -1, 0.0f,
                                                               datawriters::ParamCurveNode(0, {1.0f, 0.0f, 0.0f, v})); };
  OperatorUnderTest full(datawriters::WrapperOperator(7, kOpTarget, level(1.0f)));
  full.Step(0.0f, 0.1f);
  EXPECT_EQ(full.record[kOpTarget], 255);
  OperatorUnderTest over(datawriters::WrapperOperator(7, kOpTarget, level(1.01f)));
  over.Step(0.0f, 0.1f);
  EXPECT_EQ(over.record[kOpTarget], 1);  // 257 keeps its low byte

  OperatorUnderTest wrap(datawriters::WrapperOperator(13, kOpTarget, level(3.5f)));
  wrap.Step(0.0f, 0.1f);
  EXPECT_NEAR(NodeFloat(wrap.record, 36), 3.5f - 6.2831853f, 1e-5f);

  // Kind 22: row 1 of the matrix at 64 times the change is added to row 3.
  OperatorUnderTest move(datawriters::WrapperOperator(22, 64, level(2.0f)));
  SetNodeFloat(move.record, 36, 0.5f);
  SetNodeFloat(move.record, 64 + 16 + 4, 3.0f);  // row 1 = (0, 3, 0, 0)
  move.Step(0.0f, 0.1f);
  EXPECT_FLOAT_EQ(NodeFloat(move.record, 64 + 48 + 4), 4.5f);
}

TEST(FieldOperatorTest, LoopedCurvesEvaluateAtTheTimeModuloThePeriod) {
  // A ramp with slope 1 reads its time back: kinds 9..12 at t = 2.5, P = 1
  // (life 1, scale 1) give 0.5.
  const Xf1gNode curve = datawriters::ParamCurveNode(0, {0.0f, 1.0f, 0.0f, 1.0f});
  for (int32_t kind : {9, 10, 11, 12}) {
    OperatorUnderTest op(datawriters::CurveOperator(kind, kOpTarget, kOpTime, kOpLife, kOpScale, 1.0f, curve));
    SetNodeFloat(op.record, kOpLife, 1.0f);
    SetNodeFloat(op.record, kOpScale, 1.0f);
    EXPECT_FLOAT_EQ(op.Step(2.5f, 0.1f), 0.5f) << kind;
  }
  // Kind 1 runs on the life fraction: t 1 of life 4.
  OperatorUnderTest life(datawriters::CurveOperator(1, kOpTarget, kOpTime, kOpLife, -1, 0.0f, curve));
  SetNodeFloat(life.record, kOpLife, 4.0f);
  EXPECT_FLOAT_EQ(life.Step(1.0f, 0.1f), 0.25f);
}

TEST(FieldOperatorTest, DegenerateLoopsAndScalesWriteNumbers) {
  const Xf1gNode ramp = datawriters::ParamCurveNode(0, {0.0f, 1.0f, 0.0f, 1.0f});
  // A period of 0 holds the time at 0; an endless one keeps the time.
  struct Case {
    float period, t, want;
  } cases[] = {{0.0f, 2.5f, 0.0f}, {INFINITY, 0.25f, 0.25f}, {-INFINITY, 0.25f, 0.25f}};
  for (const Case& c : cases) {
    OperatorUnderTest op(datawriters::CurveOperator(9, kOpTarget, kOpTime, -1, -1, c.period, ramp));
    EXPECT_FLOAT_EQ(op.Step(c.t, 0.1f), c.want) << c.period;
  }
  // Kind 11 with a scale of 0 around an approach, which reads the field:
  // T / K would be inf and K x inf NaN; every level scaled by 0 is 0.
  const Xf1gNode approach = datawriters::ParamCurveNode(1, {0.0f, 2.0f, 1.0f, 3.0f});
  OperatorUnderTest around(datawriters::CurveOperator(11, kOpTarget, kOpTime, -1, kOpScale, 1.0f, approach));
  SetNodeFloat(around.record, kOpTarget, 1.0f);
  SetNodeFloat(around.record, kOpScale, 0.0f);
  EXPECT_EQ(around.Step(0.5f, 0.1f), 0.0f);
  // Looped impulses with a period of 0: the window [0, dt) counts once.
  OperatorUnderTest impulses(datawriters::ImpulseOperator(15, kOpTarget, kOpTime, -1, 0.0f, {{0.05f, 2.0f}}));
  EXPECT_FLOAT_EQ(impulses.Step(3.0f, 0.1f), 2.0f);
}

TEST(FieldOperatorTest, ALifeOfZeroWritesNumbers) {
  // A particle of no life is at the end of it from birth: the ramp of
  // slope 1 reads 1 (0 after the loop of 1), the approach a number.
  const Xf1gNode ramp = datawriters::ParamCurveNode(0, {0.0f, 1.0f, 0.0f, 1.0f});
  const Xf1gNode approach = datawriters::ParamCurveNode(1, {0.0f, 2.0f, 1.0f, 3.0f});
  for (const Xf1gNode* curve : {&ramp, &approach}) {
    for (int32_t kind : {1, 3, 10, 12}) {
      OperatorUnderTest op(datawriters::CurveOperator(kind, kOpTarget, kOpTime, kOpLife, kOpScale, 1.0f, *curve));
      SetNodeFloat(op.record, kOpLife, 0.0f);
      SetNodeFloat(op.record, kOpScale, 1.0f);
      for (float t : {0.0f, 1.0f}) {
        const float written = op.Step(t, 0.1f);
        EXPECT_TRUE(std::isfinite(written)) << kind << " at " << t;
        if (curve == &ramp) {
          EXPECT_FLOAT_EQ(written, kind < 10 ? 1.0f : 0.0f) << kind << " at " << t;
        }
      }
    }
  }
}

TEST(FieldOperatorTest, BeginAndEndKeepTheNestedFlagsApart) {
  OperatorUnderTest op(datawriters::WrapperOperator(
      13, kOpTarget,
      datawriters::CurveOperator(0, 36, kOpTime, -1, -1, 0.0f, datawriters::ParamCurveNode(0, {0, 0, 0, 0}))));
  uint8_t* node = op.bytes.data();
  // Outer, inner operator and the inner's curve are each begun once.
  EXPECT_EQ(NodeWord(node, 12), 1u);
  EXPECT_EQ(NodeWord(node, 16 + 12), 1u);
  EXPECT_EQ(NodeWord(node, 16 + 32 + 12), 1u);
  EndFieldOperator(node);
  EXPECT_EQ(NodeWord(node, 12), 0u);
  EXPECT_EQ(NodeWord(node, 16 + 12), 0u);
  EXPECT_EQ(NodeWord(node, 16 + 32 + 12), 0u);
}

TEST(FieldOperatorTest, EveryKindOfTheTableRuns) {
  for (int32_t kind : {29, -1}) EXPECT_FALSE(IsFieldOperatorSupported(kind)) << kind;
  for (int32_t kind = 0; kind < 29; ++kind) EXPECT_TRUE(IsFieldOperatorSupported(kind)) << kind;
}

// Program operands of the operator tests.
datawriters::ExprArg OpTimePlusOne() {
  using namespace datawriters;
  return ExprOp(10, {ExprOp(1, {ExprO(kOpTime)}), ExprOp(0, {ExprF(1.0f)})});
}
std::array<float, 16> OpIdentityWith(uint32_t at, float value) {
  std::array<float, 16> m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  m[at] = value;
  return m;
}

TEST(FieldOperatorTest, ScalarProgramsSetOrRateTheField) {
  using namespace datawriters;
  OperatorUnderTest set(ProgramNode(4, kOpTarget, OpTimePlusOne()));
  EXPECT_FLOAT_EQ(set.Step(2.0f, 0.5f), 3.0f);
  EXPECT_TRUE(set.Alive(1e6f));
  OperatorUnderTest rate(ProgramNode(6, kOpTarget, OpTimePlusOne()));
  SetNodeFloat(rate.record, kOpTarget, 10.0f);
  EXPECT_FLOAT_EQ(rate.Step(2.0f, 0.5f), 11.5f);  // += (2 + 1) x 0.5
}

TEST(FieldOperatorTest, VectorAndMatrixProgramsWriteReadFromWhereTheResultLies) {
  using namespace datawriters;
  // Kind 17 from a variable: the program's result is the record's own
  // floats, not the buffer, and still reaches the target.
  OperatorUnderTest copy(ProgramNode(17, kOpTarget, ExprOp(2, {ExprO(80)})));
  for (uint32_t i = 0; i < 4; ++i) SetNodeFloat(copy.record, 80 + 4 * i, 1.0f + i);
  copy.Step(0.0f, 0.5f);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(NodeFloat(copy.record, kOpTarget + 4 * i), 1.0f + i) << i;
  // Kind 18: += literal x dt.
  OperatorUnderTest rate(ProgramNode(18, kOpTarget, ExprOp(1, {ExprVectorLiteral({2, 4, 6, 8})})));
  SetNodeFloat(rate.record, kOpTarget, 1.0f);
  rate.Step(0.0f, 0.5f);
  EXPECT_FLOAT_EQ(NodeFloat(rate.record, kOpTarget), 2.0f);
  EXPECT_FLOAT_EQ(NodeFloat(rate.record, kOpTarget + 12), 4.0f);
  // Kind 19 writes the matrix.
  OperatorUnderTest matrix(ProgramNode(19, kOpTarget, ExprOp(1, {ExprMatrixLiteral(OpIdentityWith(12, 7.0f))})));
  matrix.Step(0.0f, 0.5f);
  EXPECT_FLOAT_EQ(NodeFloat(matrix.record, kOpTarget + 48), 7.0f);
  EXPECT_FLOAT_EQ(NodeFloat(matrix.record, kOpTarget + 60), 1.0f);
}

TEST(FieldOperatorTest, MatrixProgramsBuildTheirRowsInTheTargetItself) {
  using namespace datawriters;
  // Kind 19 from rows: three computed rows and a bare variable as the last.
  // The target is the program's own buffer, so the row it leaves unwritten
  // keeps the record's position.
  const ExprArg row0 = ExprOp(0, {ExprOp(1, {ExprVectorLiteral({0, 1, 0, 0})})});
  const ExprArg row1 = ExprOp(19, {ExprOp(0, {ExprF(-1)}), ExprOp(0, {ExprF(0)}), ExprOp(0, {ExprF(0)}), ExprF(0)});
  const ExprArg row2 = ExprOp(0, {ExprOp(1, {ExprVectorLiteral({0, 0, 1, 0})})});
  OperatorUnderTest rows(ProgramNode(19, kOpTarget, ExprOp(12, {row0, row1, row2, ExprOp(2, {ExprO(112)})})));
  const float position[4] = {5, 6, 7, 1};
  std::memcpy(rows.record + kOpTarget + 48, position, sizeof(position));
  rows.Step(0.0f, 0.5f);
  const float expected[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
  for (uint32_t i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(NodeFloat(rows.record, kOpTarget + 4 * i), expected[i]) << i;
  // A vector program that writes its buffer writes the target in place
  // even when it reads the target: normalise the field itself.
  OperatorUnderTest unit(ProgramNode(17, kOpTarget, ExprOp(3, {ExprOp(2, {ExprO(kOpTarget)})})));
  const float v[4] = {3, 0, 4, 9};
  std::memcpy(unit.record + kOpTarget, v, sizeof(v));
  unit.Step(0.0f, 0.5f);
  EXPECT_FLOAT_EQ(NodeFloat(unit.record, kOpTarget), 0.6f);
  EXPECT_FLOAT_EQ(NodeFloat(unit.record, kOpTarget + 8), 0.8f);
  EXPECT_FLOAT_EQ(NodeFloat(unit.record, kOpTarget + 12), 9.0f);
}

TEST(FieldOperatorTest, MatrixRatesStepTheMatrixAndTheVector) {
  using namespace datawriters;
  // Kind 20 on the identity: M has a translation rate 2 in x and a last
  // element 5; one step of 0.5 is I + 0.5 M with the last element 1.
  std::array<float, 16> rateOfM = {};
  rateOfM[12] = 2.0f;
  rateOfM[15] = 5.0f;
  OperatorUnderTest step(ProgramNode(20, kOpTarget, ExprOp(1, {ExprMatrixLiteral(rateOfM)})));
  const std::array<float, 16> identity = OpIdentityWith(0, 1.0f);
  std::memcpy(step.record + kOpTarget, identity.data(), 64);
  SetNodeFloat(step.record, kOpTarget + 16, 3.0f);  // row 1 = (3, 1, 0, 0)
  step.Step(0.0f, 0.5f);
  EXPECT_FLOAT_EQ(NodeFloat(step.record, kOpTarget + 48), 1.0f);  // row 3 x
  EXPECT_FLOAT_EQ(NodeFloat(step.record, kOpTarget + 60), 1.0f);  // last element
  EXPECT_FLOAT_EQ(NodeFloat(step.record, kOpTarget + 16), 3.0f);  // row 1 kept
  EXPECT_FLOAT_EQ(NodeFloat(step.record, kOpTarget), 1.0f);
  // Kind 26: v = (1, 0, 0, 1); M row 0 = (0, 2, 0, 0), last element 7
  // taken as 0: v += (v M) dt = (0, 2, 0, 0) x 0.5.
  std::array<float, 16> turn = {};
  turn[1] = 2.0f;
  turn[15] = 7.0f;
  OperatorUnderTest vector(ProgramNode(26, kOpTarget, ExprOp(1, {ExprMatrixLiteral(turn)})));
  SetNodeFloat(vector.record, kOpTarget, 1.0f);
  SetNodeFloat(vector.record, kOpTarget + 12, 1.0f);
  vector.Step(0.0f, 0.5f);
  EXPECT_FLOAT_EQ(NodeFloat(vector.record, kOpTarget), 1.0f);
  EXPECT_FLOAT_EQ(NodeFloat(vector.record, kOpTarget + 4), 1.0f);
  EXPECT_FLOAT_EQ(NodeFloat(vector.record, kOpTarget + 12), 1.0f);
}

}  // namespace
}  // namespace hxgl
