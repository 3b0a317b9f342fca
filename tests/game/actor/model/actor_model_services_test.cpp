// The model services: the Status mode test, the frame from a forward axis
// (orthonormal, blended between the slope and upright, refused where it
// has no side), the ground alignment between two probes with its
// fallbacks, the pitched alignment, and the IK job id going back to its
// ring.

#include "game/actor/model/actor_model_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"

namespace {

using hxgl::S_MATRIX44;
using hxgl::S_VECTOR4;

constexpr float kTol = 1e-4f;

void ExpectVec(const S_VECTOR4& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, kTol);
  EXPECT_NEAR(v.y, y, kTol);
  EXPECT_NEAR(v.z, z, kTol);
}

S_VECTOR4 RowOf(const S_MATRIX44& m, int32_t r) { return {m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]}; }

float DotOf(const S_VECTOR4& a, const S_VECTOR4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

TEST(ActorModelServices, StatusModeTwoNeedsTheInUseBitAndState2) {
  const struct {
    uint8_t flags;
    int32_t state;
    bool expected;
  } cases[] = {{1, 2, true}, {3, 2, true}, {0, 2, false}, {1, 1, false}, {2, 2, false}};
  for (const auto& c : cases) {
    CActModuleStatusBase status;
    status.objectFlags = c.flags;
    status.objectState = c.state;
    EXPECT_EQ(IsStatusModeTwo(&status), c.expected) << int{c.flags} << " " << c.state;
  }
  EXPECT_FALSE(IsStatusModeTwo(nullptr));
}

TEST(ActorModelServices, SharedModelRulesByKindBodyAndMode) {
  const struct {
    uint32_t mode;
    int32_t category, kind, body;
    float material;
    bool playerTextures;
  } cases[] = {
      {0x0, 0, 1, 0, -1.0f, true},     {0x0, 0, 1, 99, -1.0f, true},    {0x0, 0, 1, 100, 0.0f, false},
      {0x0, 0, 1, -1, 0.0f, false},    {0x8, 0, 1, 5, -16.0f, true},    {0x8, 3, 1, 5, -16.0f, false},
      {0x0, 1, 1, 5, 0.0f, false},     {0x2, 0, 1, 5, -1.0f, false},    {0x0, 0, 92, 5, -1.0f, false},
      {0x0, 0, 67, 5, -1.0f, false},   {0x0, 0, 86, 5, -1.0f, false},   {0x0, 0, 87, 5, -1.0f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.mode << " " << c.category << " " << c.kind << " " << c.body);
    EXPECT_EQ(ModelMaterialValue(c.mode, c.category, c.body), c.material);
    EXPECT_EQ(UsesPlayerTextures(c.mode, c.category, c.kind, c.body), c.playerTextures);
  }
  const struct {
    int32_t kind;
    bool detail;
  } details[] = {{22, true},  {23, false}, {24, false}, {25, true},  {28, false}, {29, false}, {30, true},
                 {90, true},  {91, false}, {93, false}, {94, true},  {105, true}, {106, false}, {107, true}};
  for (const auto& c : details) EXPECT_EQ(HasDistanceDetail(c.kind), c.detail) << c.kind;
}

TEST(ActorModelServices, CombinedIndexAndEditShadeValues) {
  const struct {
    int32_t c, a, b, expected;
  } indices[] = {{0, 0, 0, 0},         {2, 3, 4, 2428},  {3599, 149, 7, 3599 * 1200 + 1199},
                 {3600, 0, 0, -1},     {0, 150, 0, -1},  {0, 0, 8, -1},
                 {-1, 0, 0, -1},       {0, -1, 0, -1},   {0, 0, -1, -1}};
  for (const auto& c : indices) EXPECT_EQ(CombinedModelIndex(c.c, c.a, c.b), c.expected) << c.c << " " << c.a;

  const struct {
    uint8_t byte;
    float shade, second;
  } shades[] = {{0, 0.0f, 0.0f}, {3, 0.75f, 0.0f}, {4, 1.0f, 0.0f}, {5, 1.0f, 0.0f}, {9, 1.0f, 0.8f},
                {255, 1.0f, 50.0f}};
  for (const auto& c : shades) {
    float shade = -1.0f, second = -1.0f;
    EditShadeValues(c.byte, &shade, &second);
    EXPECT_FLOAT_EQ(shade, c.shade) << int{c.byte};
    EXPECT_FLOAT_EQ(second, c.second) << int{c.byte};
  }
  EditShadeValues(7, nullptr, nullptr);
}

TEST(ActorModelServices, FixedTableCodesValuesAndPairs) {
  const int32_t codes[][2] = {{-1, -1}, {0, 9}, {3, 12}, {6, 15}, {7, -1}};
  for (const auto& c : codes) EXPECT_EQ(ModelCodeOf(c[0]), c[1]) << c[0];
  const int32_t values[] = {0, 1, 1, 1, 1, 25, 1, 1, 0};
  for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(ModelTableValue(i), values[i]) << i;
  EXPECT_EQ(ModelTableValue(-1), 0);
  EXPECT_EQ(ModelTableValue(9), 0);
  EXPECT_TRUE(IsModelCode27(27));
  EXPECT_FALSE(IsModelCode27(26));

  struct PairCase {
    int32_t kind, type;
    bool allowed;
  };
  const PairCase pairs[] = {
      {1, 0, true},  {1, 1, false}, {1, 2, false}, {1, 3, true},  {2, 0, false}, {2, 2, false},
      {2, 3, true},  {2, -1, true}, {3, 0, true},  {3, 1, false}, {3, 3, false}, {3, 4, true},
      {3, 6, false}, {3, 7, true},  {4, 0, false}, {4, 9, false}, {0, 1, true},  {5, 2, true},
  };
  for (const PairCase& c : pairs) EXPECT_EQ(IsModelPairAllowed(c.kind, c.type), c.allowed) << c.kind << "/" << c.type;

  const int32_t attach[][2] = {{0, 2}, {1, 3}, {2, 4}, {3, 5}, {4, -1}, {5, 2}, {255, 2}};
  for (const auto& c : attach) EXPECT_EQ(ModelAttachCode(static_cast<uint8_t>(c[0])), c[1]) << c[0];
}

class PoseModel final : public CActModuleModelBase {
 public:
  CActModelObjectBase* GetModelObject() override { return hasObject ? &object : nullptr; }
  int32_t GetDetailIndex() override { return detail; }
  int32_t GetFarFlag() override { return far; }
  ~PoseModel() override { object.modelData = nullptr; }  // the test's stand-in data

  CActModelObjectBase object;
  bool hasObject = true;
  int32_t detail = 1;
  int32_t far = 0;
};

TEST(ActorModelServices, SamePoseNeedsOneModelDataDetailAndFarFlag) {
  int dataA = 0, dataB = 0;
  auto* modelA = reinterpret_cast<hxgl::CModelData*>(&dataA);
  auto* modelB = reinterpret_cast<hxgl::CModelData*>(&dataB);
  struct Case {
    const char* name;
    hxgl::CModelData* second;
    int32_t detail, far;
    bool hasObject, same;
  };
  const Case cases[] = {
      {"same", modelA, 1, 0, true, true},       {"other data", modelB, 1, 0, true, false},
      {"other detail", modelA, 2, 0, true, false}, {"other far flag", modelA, 1, 1, true, false},
      {"no object", modelA, 1, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PoseModel a, b;
    a.object.modelData = modelA;
    b.object.modelData = c.second;
    b.detail = c.detail;
    b.far = c.far;
    b.hasObject = c.hasObject;
    EXPECT_EQ(IsSameModelPose(&a, &b), c.same);
    EXPECT_EQ(IsSameModelPose(&b, &a), c.same);
  }
  PoseModel empty, other;
  EXPECT_FALSE(IsSameModelPose(&empty, &other)) << "no model data on either side";
  EXPECT_FALSE(IsSameModelPose(&empty, nullptr));
}

TEST(ActorModelServices, MasterDepthCountsTheChainAndStopsOnALoop) {
  PoseModel a, b, c;
  EXPECT_EQ(ModelMasterDepth(nullptr), 0);
  EXPECT_EQ(ModelMasterDepth(&a), 0);
  a.master = &b;
  b.master = &c;
  EXPECT_EQ(ModelMasterDepth(&a), 2);
  EXPECT_EQ(ModelMasterDepth(&b), 1);
  // A loop is a broken link, not an endless walk.
  c.master = &a;
  EXPECT_EQ(ModelMasterDepth(&a), kActorSlotCount);
}

TEST(ActorModelServices, FrameFromForwardIsOrthonormalAndBlendsTowardUpright) {
  const float r = std::sqrt(0.5f);
  const struct {
    S_VECTOR4 forward;
    float blend;
    S_VECTOR4 side, up, third;
  } cases[] = {
      // Level ground: blend changes nothing.
      {{0, 0, 2, 0}, 0.0f, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}},
      {{0, 0, 1, 0}, 1.0f, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}},
      // A 45-degree climb: blend 0 stands square on the slope (the third
      // axis is the forward), 1 upright (its level part).
      {{0, 1, 1, 0}, 0.0f, {1, 0, 0, 0}, {0, r, -r, 0}, {0, r, r, 0}},
      {{0, 1, 1, 0}, 1.0f, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}},
      {{1, 0, 0, 0}, 0.5f, {0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.forward.y + c.blend);
    S_VECTOR4 side, up, third;
    ASSERT_EQ(BuildFrameFromForward(c.forward, c.blend, &side, &up, &third), 0);
    ExpectVec(side, c.side.x, c.side.y, c.side.z);
    ExpectVec(up, c.up.x, c.up.y, c.up.z);
    ExpectVec(third, c.third.x, c.third.y, c.third.z);
  }
  // Halfway up a slope the up lies between the two and stays a unit
  // vector square to the side.
  S_VECTOR4 side, up, third;
  ASSERT_EQ(BuildFrameFromForward({0, 1, 1, 0}, 0.5f, &side, &up, &third), 0);
  EXPECT_NEAR(DotOf(up, up), 1.0f, kTol);
  EXPECT_NEAR(DotOf(up, side), 0.0f, kTol);
  EXPECT_GT(up.y, r);
  EXPECT_LT(up.z, 0.0f);
}

TEST(ActorModelServices, FrameFromForwardRefusesAForwardWithoutASide) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    S_VECTOR4 forward;
    float blend;
  } cases[] = {{{0, 0, 0, 0}, 0.0f},  {{0, 1e-6f, 0, 0}, 0.0f}, {{0, 1, 0, 0}, 0.5f},
               {{0, -3, 0, 0}, 1.0f}, {{nan, 0, 1, 0}, 0.0f},   {{0, 0, 1, 0}, nan}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.forward.y);
    S_VECTOR4 side{9, 9, 9, 9}, up{9, 9, 9, 9}, third{9, 9, 9, 9};
    EXPECT_EQ(BuildFrameFromForward(c.forward, c.blend, &side, &up, &third), -1);
    ExpectVec(side, 9, 9, 9);
  }
}

// Ground at height h(z) = slope * z + base under every point.
struct Slope {
  float slope = 0.0f;
  float base = 0.0f;
  bool miss = false;
  int32_t calls = 0;
};

bool SlopeGround(void* user, const S_VECTOR4& point, const S_VECTOR4& up, float, S_VECTOR4* hit) {
  Slope* s = static_cast<Slope*>(user);
  ++s->calls;
  EXPECT_EQ(up.y, 1.0f);
  if (s->miss) return false;
  *hit = {point.x, s->slope * point.z + s->base, point.z, 1.0f};
  return true;
}

// On level ground the body's frame is the engine's own frame of its yaw
// (the one every other actor's world matrix is built with): the third row
// is the facing, the side row its right. Turned the other way round the
// body would stand backwards on its probes.
TEST(ActorModelServices, LevelBodyFrameIsTheEngineFrameOfItsYaw) {
  Slope flat;
  GroundProbes probes{1.0f, 1.0f, 10.0f, &SlopeGround, &flat};
  for (float yaw : {0.0f, 0.7f, 1.5707963f, -2.5f}) {
    SCOPED_TRACE(yaw);
    S_MATRIX44 engine{};
    hxgl::MatrixRotationY(&engine, yaw);
    S_MATRIX44 m{};
    AlignBodyToGround({0, 0, 0, 1}, probes, {0, 0, 1, 0}, {0, yaw, 0, 0}, 0.0f, &m);
    for (int32_t r = 0; r < 3; ++r) ExpectVec(RowOf(m, r), engine.m[r][0], engine.m[r][1], engine.m[r][2]);
  }
}

TEST(ActorModelServices, BodyStandsOnTheLineBetweenItsProbes) {
  Slope ground{0.5f, 2.0f};
  GroundProbes probes{3.0f, 1.0f, 100.0f, &SlopeGround, &ground};
  S_MATRIX44 m{};
  AlignBodyToGround({0, 10, 0, 1}, probes, {1, 0, 0, 0}, {0, 0, 0, 0}, 0.0f, &m);
  EXPECT_EQ(ground.calls, 2);
  // Probes at z = 3 and z = -1; the origin lies between them at z = 0,
  // on the ground line: y = 2.
  ExpectVec(RowOf(m, 3), 0.0f, 2.0f, 0.0f);
  EXPECT_EQ(m.m[3][3], 1.0f);
  // The body faces up the slope (1 in 2): the third axis points up it.
  const float n = std::sqrt(1.25f);
  ExpectVec(RowOf(m, 2), 0.0f, 0.5f / n, 1.0f / n);
  ExpectVec(RowOf(m, 0), 1.0f, 0.0f, 0.0f);
  EXPECT_EQ(m.m[0][3], 0.0f);

  // Facing +x (yaw a quarter turn), with the ground flat along x.
  ground.calls = 0;
  AlignBodyToGround({4, 10, 1, 1}, probes, {0, 0, 1, 0}, {0, 1.5707963f, 0, 0}, 0.0f, &m);
  ExpectVec(RowOf(m, 3), 4.0f, 2.5f, 1.0f);
  ExpectVec(RowOf(m, 2), 1.0f, 0.0f, 0.0f);
}

TEST(ActorModelServices, WithoutGroundTheProbesStandForThemselvesAndTheDirectionServes) {
  // No ground: the probes are their own points, the line is level.
  Slope none;
  none.miss = true;
  GroundProbes probes{2.0f, 2.0f, 50.0f, &SlopeGround, &none};
  S_MATRIX44 m{};
  AlignBodyToGround({1, 5, 1, 1}, probes, {1, 0, 0, 0}, {0, 0, 0, 0}, 0.0f, &m);
  ExpectVec(RowOf(m, 3), 1.0f, 5.0f, 1.0f);
  ExpectVec(RowOf(m, 2), 0.0f, 0.0f, 1.0f);
  // Probes at the origin give no line: the caller's direction is used.
  GroundProbes point{0.0f, 0.0f, 50.0f, nullptr, nullptr};
  AlignBodyToGround({1, 5, 1, 1}, point, {1, 0, 0, 0}, {0, 0, 0, 0}, 0.0f, &m);
  ExpectVec(RowOf(m, 2), 1.0f, 0.0f, 0.0f);
  ExpectVec(RowOf(m, 3), 1.0f, 5.0f, 1.0f);
  // Nor a direction: upright along the facing.
  AlignBodyToGround({1, 5, 1, 1}, point, {0, 0, 0, 0}, {0, 0, 0, 0}, 0.0f, &m);
  ExpectVec(RowOf(m, 2), 0.0f, 0.0f, 1.0f);
  ExpectVec(RowOf(m, 1), 0.0f, 1.0f, 0.0f);
  AlignBodyToGround({1, 5, 1, 1}, point, {0, 0, 0, 0}, {0, 0, 0, 0}, 0.0f, nullptr);
}

TEST(ActorModelServices, PitchTurnsTheAxesAboutTheSideAndShiftsThePivot) {
  Slope flat;
  GroundProbes probes{1.0f, 1.0f, 10.0f, &SlopeGround, &flat};
  const S_VECTOR4 origin{0, 0, 0, 1};
  S_MATRIX44 level{};
  AlignBodyToGround(origin, probes, {0, 0, 1, 0}, {0, 0, 0, 0}, 0.0f, &level);
  S_MATRIX44 m{};
  // Off: the plain alignment.
  AlignBodyToGroundPitched(origin, probes, {0, 0, 1, 0}, {0, 0, 0, 0}, 0.0f, BodyPitch{false, 0.3f, 1.0f, 2.0f}, &m);
  for (int32_t r = 0; r < 4; ++r) ExpectVec(RowOf(m, r), level.m[r][0], level.m[r][1], level.m[r][2]);

  // 0.2 x 2 = 0.4 radians about the side (+x), the front lifted; the
  // pivot shift moves the body back along its turned forward.
  AlignBodyToGroundPitched(origin, probes, {0, 0, 1, 0}, {0, 0, 0, 0}, 0.0f, BodyPitch{true, 0.2f, 2.0f, 4.0f}, &m);
  const float c = std::cos(0.4f);
  const float s = std::sin(0.4f);
  ExpectVec(RowOf(m, 0), 1.0f, 0.0f, 0.0f);
  ExpectVec(RowOf(m, 1), 0.0f, c, -s);
  ExpectVec(RowOf(m, 2), 0.0f, s, c);
  const float shift = 2.0f * std::tan(0.4f);
  ExpectVec(RowOf(m, 3), 0.0f, -s * shift, -c * shift);
  EXPECT_EQ(m.m[3][3], 1.0f);

  // A quarter turn keeps the translation.
  AlignBodyToGroundPitched(origin, probes, {0, 0, 1, 0}, {0, 0, 0, 0}, 0.0f, BodyPitch{true, 1.5707964f, 1.0f, 4.0f},
                           &m);
  ExpectVec(RowOf(m, 3), 0.0f, 0.0f, 0.0f);
}

TEST(ActorModelServices, ReleasedJobIdGoesBackToItsRingUnlessFull) {
  FbIkRing<int32_t, 2> ring;
  CActFuncModelFbIkInter ik;
  ik.blendState = 3;
  ik.pendingWord = 7;
  ik.jobId = 5;
  ReleaseInterIkJobId(&ik, &ring);
  EXPECT_EQ(ik.blendState, 0);
  EXPECT_EQ(ik.pendingWord, -1);
  EXPECT_EQ(ik.jobId, -1);
  ASSERT_EQ(ring.count, 1u);
  EXPECT_EQ(ring.items[0], 5);

  // No id: nothing goes back.
  ik.blendState = 1;
  ReleaseInterIkJobId(&ik, &ring);
  EXPECT_EQ(ik.blendState, 0);
  EXPECT_EQ(ring.count, 1u);

  // A full ring loses the id, and the object still lets it go.
  ik.jobId = 6;
  ReleaseInterIkJobId(&ik, &ring);
  ik.jobId = 8;
  ReleaseInterIkJobId(&ik, &ring);
  EXPECT_EQ(ik.jobId, -1);
  ASSERT_EQ(ring.count, 2u);
  int32_t taken = 0;
  ring.Take(&taken);
  EXPECT_EQ(taken, 5);
  ring.Take(&taken);
  EXPECT_EQ(taken, 6);
  ReleaseInterIkJobId<2>(nullptr, &ring);
}

}  // namespace
