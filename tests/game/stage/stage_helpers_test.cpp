// The stage's small shared answers: plane geometry, the clip-volume test,
// the views' reference positions under the game modes, base numbers and
// army slots, the stage set shortcuts, the 65,536-bit map and the record
// helpers, each with its out-of-range answers.

#include "game/stage/stage_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/memory/resource.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/render/frame/frame_light_sets.h"
#include "game/render/frame/render_queue.h"
#include "game/stage/stage_object_set.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_services.h"
#include "tests/game/actor/core/scripted_actor.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"
#include "tests/support/release_checks.h"

namespace {

using hxgl::S_MATRIX44;
using hxgl::S_VECTOR4;

constexpr S_MATRIX44 kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

S_MATRIX44 Translation(float x, float y, float z) {
  S_MATRIX44 m = kIdentity;
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  return m;
}

// ---------------------------------------------------------------- geometry

TEST(StageHelpersGeometry, HorizontalMeasuresIgnoreHeight) {
  EXPECT_FLOAT_EQ(GetHorizontalDistance({0, 0, 0, 1}, {3, 900, 4, 1}), 5.0f);
  EXPECT_FLOAT_EQ(GetHorizontalDistance({-3, 0, -4, 1}, {0, -50, 0, 1}), 5.0f);
  EXPECT_FLOAT_EQ(GetHorizontalLength({6, 1000, 8, 0}), 10.0f);
  EXPECT_FLOAT_EQ(GetHorizontalLength({0, 7, 0, 0}), 0.0f);
}

// Boxes against the unit clip volume (x, y in -1..1, z in 0..1 with w 1):
// a box is culled only when every corner lies beyond the same plane; one
// that straddles a plane, or lies beyond two different planes with
// different corners, is kept.
TEST(StageHelpersGeometry, BoxIsCulledOnlyWhenAllCornersShareAnOutsidePlane) {
  struct Case {
    const char* name;
    S_VECTOR4 min, max;
    bool outside;
  };
  const Case cases[] = {
      {"inside", {-0.5f, -0.5f, 0.2f, 1}, {0.5f, 0.5f, 0.8f, 1}, false},
      {"beyond +x", {1.5f, -0.5f, 0.2f, 1}, {2.0f, 0.5f, 0.8f, 1}, true},
      {"beyond -x", {-3.0f, -0.5f, 0.2f, 1}, {-1.5f, 0.5f, 0.8f, 1}, true},
      {"beyond +y", {-0.5f, 1.1f, 0.2f, 1}, {0.5f, 2.0f, 0.8f, 1}, true},
      {"beyond -y", {-0.5f, -2.0f, 0.2f, 1}, {0.5f, -1.1f, 0.8f, 1}, true},
      {"beyond far", {-0.5f, -0.5f, 1.5f, 1}, {0.5f, 0.5f, 2.0f, 1}, true},
      {"behind near", {-0.5f, -0.5f, -2.0f, 1}, {0.5f, 0.5f, -0.1f, 1}, true},
      {"straddles +x", {0.5f, -0.5f, 0.2f, 1}, {2.0f, 0.5f, 0.8f, 1}, false},
      {"encloses the volume", {-5, -5, -5, 1}, {5, 5, 5, 1}, false},
      // Every corner is outside, but x-beyond and y-beyond corners differ.
      {"around a corner", {0.9f, 0.9f, 0.2f, 1}, {3.0f, 3.0f, 0.8f, 1}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsBoxOutsideClipVolume(&kIdentity, &kIdentity, &c.min, &c.max), c.outside) << c.name;
  }
  const S_VECTOR4 lo{-0.5f, -0.5f, 0.2f, 1}, hi{0.5f, 0.5f, 0.8f, 1};
  EXPECT_FALSE(IsBoxOutsideClipVolume(nullptr, &kIdentity, &lo, &hi));
  EXPECT_FALSE(IsBoxOutsideClipVolume(&kIdentity, &kIdentity, nullptr, &hi));
}

// The corners go through b first, then a: with b moving the box away by 10
// and a moving it back, the box is inside; either alone puts it outside.
TEST(StageHelpersGeometry, TheCornersGoThroughBThenA) {
  const S_MATRIX44 away = Translation(10, 0, 0);
  const S_MATRIX44 back = Translation(-10, 0, 0);
  const S_VECTOR4 lo{-0.5f, -0.5f, 0.2f, 1}, hi{0.5f, 0.5f, 0.8f, 1};
  EXPECT_FALSE(IsBoxOutsideClipVolume(&back, &away, &lo, &hi));
  EXPECT_TRUE(IsBoxOutsideClipVolume(&kIdentity, &away, &lo, &hi));
  EXPECT_TRUE(IsBoxOutsideClipVolume(&away, &kIdentity, &lo, &hi));
  // Translations commute, so the order shows only with a scale: moved by
  // 10 then shrunk to a tenth, x runs 0.95..1.05 and straddles the +x
  // plane; shrunk first and then moved, the box lies beyond it.
  S_MATRIX44 tenth = kIdentity;
  tenth.m[0][0] = 0.1f;
  EXPECT_FALSE(IsBoxOutsideClipVolume(&tenth, &away, &lo, &hi)) << "b, then a";
  EXPECT_TRUE(IsBoxOutsideClipVolume(&away, &tenth, &lo, &hi)) << "a, then b";
  // A scale in a only (b identity) must act: a shrunken far box comes in.
  S_MATRIX44 shrink = kIdentity;
  shrink.m[0][0] = 0.1f;
  const S_VECTOR4 farLo{5, -0.5f, 0.2f, 1}, farHi{6, 0.5f, 0.8f, 1};
  EXPECT_FALSE(IsBoxOutsideClipVolume(&shrink, &kIdentity, &farLo, &farHi));
}

// ------------------------------------------------------- views and game

struct ViewFakes {
  S_VECTOR4 cameras[2] = {{100, 10, 0, 1}, {200, 20, 0, 1}};
  S_VECTOR4 players[2] = {{-1, 0, -1, 1}, {-2, 0, -2, 1}};
  bool hasCamera[2] = {true, true};
  bool hasPlayer[2] = {true, false};
  int32_t armyWords[8] = {};
  std::vector<int32_t> armyAsked;
};
ViewFakes g_fakes;

// Base records of the battle data: base 3 held by side 0, base 4 by side
// 1, base 5 by side 1 but marked ownerless, base 6 with an owner word of
// 2, base 7 held by side 0; bases 3, 5 and 7 carry flag bit 4; every other
// base without a record. Every base asked is noted.
struct BaseFakes {
  std::vector<int32_t> asked;
};
BaseFakes g_bases;

bool FakeBaseOwnerRecord(int32_t base, int32_t* side, uint8_t* flags) {
  g_bases.asked.push_back(base);
  const struct {
    int32_t base, side;
    uint8_t flags;
  } records[] = {{3, 0, 0x10}, {4, 1, 0}, {5, 1, 0x11}, {6, 2, 0}, {7, 0, 0x10}};
  for (const auto& r : records) {
    if (r.base != base) continue;
    *side = r.side;
    *flags = r.flags;
    return true;
  }
  return false;
}

class StageHelpersGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_fakes = ViewFakes{};
    GetGameModeState()->flagsA.store(0);
    GetGameModeState()->flagsB.store(0);
    services_->viewCameraPosition = [](int32_t v, float out[4]) {
      const S_VECTOR4& p = g_fakes.cameras[v];
      out[0] = p.x, out[1] = p.y, out[2] = p.z, out[3] = p.w;
      return g_fakes.hasCamera[v];
    };
    services_->playerActorPosition = [](int32_t v, float out[4]) {
      const S_VECTOR4& p = g_fakes.players[v];
      out[0] = p.x, out[1] = p.y, out[2] = p.z, out[3] = p.w;
      return g_fakes.hasPlayer[v];
    };
    services_->armySlotWord = [](int32_t a) {
      g_fakes.armyAsked.push_back(a);
      return g_fakes.armyWords[a];
    };
  }
  void TearDown() override {
    GetGameModeState()->flagsA.store(0);
    GetGameModeState()->flagsB.store(0);
  }
  ScopedServices<&GetStageServices, &InstallStageServices> services_;
};

// Either camera mode word picks the camera; otherwise the view's player.
TEST_F(StageHelpersGameTest, TheViewPositionFollowsTheCameraOnlyInTheCameraModes) {
  struct Case {
    uint32_t a, b;
    int32_t view;
    bool found;
    float x;
  };
  const Case cases[] = {
      {0, 0, 0, true, -1},         {0x1000, 0, 0, true, 100}, {0, 0x2, 0, true, 100},
      {0, 0x100, 1, true, 200},    {0, 0, 1, false, 0},       {0x800, 0x1, 0, true, -1},
      {0x1000, 0, 2, false, 0},    {0x1000, 0, -1, false, 0},
  };
  for (const Case& c : cases) {
    GetGameModeState()->flagsA.store(c.a);
    GetGameModeState()->flagsB.store(c.b);
    S_VECTOR4 out{7, 7, 7, 7};
    EXPECT_EQ(GetViewCameraPosition(c.view, &out), c.found) << c.a << " " << c.b << " view " << c.view;
    EXPECT_FLOAT_EQ(out.x, c.found ? c.x : 7.0f) << "a view without a source leaves out alone";
  }
}

TEST_F(StageHelpersGameTest, CameraDistanceIsThreeDimensionalAndFarWithoutACamera) {
  EXPECT_FLOAT_EQ(GetViewCameraDistance(0, {100, 13, 4, 1}), 5.0f);
  g_fakes.hasCamera[1] = false;
  EXPECT_EQ(GetViewCameraDistance(1, {200, 20, 0, 1}), FLT_MAX);
  EXPECT_EQ(GetViewCameraDistance(2, {0, 0, 0, 1}), FLT_MAX);
  EXPECT_EQ(GetViewCameraDistance(-1, {0, 0, 0, 1}), FLT_MAX);
}

TEST_F(StageHelpersGameTest, OnlyTheFirstViewAndAShownSecondViewAreRenderKinds) {
  static bool shown;
  services_->secondViewActive = [] { return shown; };
  const struct {
    int32_t kind;
    bool shown, enabled;
  } cases[] = {{0, false, true}, {0, true, true},  {1, false, false}, {1, true, true},
               {2, true, false}, {-1, true, false}, {1 << 20, true, false}};
  for (const auto& c : cases) {
    shown = c.shown;
    EXPECT_EQ(IsRenderKindEnabled(c.kind), c.enabled) << c.kind << " shown " << c.shown;
  }
}

TEST_F(StageHelpersGameTest, MainGameModeOnlyNeedsTwoPlayersWithTheViewSplit) {
  const struct {
    uint32_t a;
    bool main, unsplit;
  } cases[] = {{0, false, false},
               {0x1, true, false},
               {0x800001, false, true},
               {0x800000, false, true},
               {0x1001, true, false}};
  for (const auto& c : cases) {
    GetGameModeState()->flagsA.store(c.a);
    EXPECT_EQ(IsMainGameModeOnly(), c.main) << std::hex << c.a;
    EXPECT_EQ(TestGameModeFlag800000(), c.unsplit) << std::hex << c.a;
  }
}

// With no actor linking them (the actor core's own tests cover the links),
// numbers in range stand for themselves; outside 0..299 there is no base.
TEST_F(StageHelpersGameTest, BaseNumbersOutsideTheirRangeAreNoBase) {
  const struct {
    int32_t n, base;
  } cases[] = {{-5, 150}, {-1, 150}, {300, 150}, {100000, 150}, {160, 160}, {0, 0}, {299, 299}, {42, 42}};
  for (const auto& c : cases) EXPECT_EQ(MapBaseNumber(c.n), c.base) << c.n;
}

// The mode picks the side that must hold the base; a base without a
// record, marked ownerless, or outside the records is held by nobody, so
// only mode 1 shows there. Base numbers of unlinked actors (150..299)
// stand for themselves and have no record; the battle data is never asked
// about a base outside 0..149.
TEST_F(StageHelpersGameTest, AnObjectBelongsWithItsBaseByItsModeAndTheHoldingSide) {
  g_bases = BaseFakes{};
  services_->baseOwnerRecord = &FakeBaseOwnerRecord;
  const struct {
    int32_t base, owner;
    bool always, side0, side1;
  } cases[] = {
      {3, 0, true, true, false},   {4, 1, true, false, true},    {5, 2, true, false, false},
      {6, 2, true, false, false},  {0, 2, true, false, false},   {149, 2, true, false, false},
      {-1, 2, true, false, false}, {160, 2, true, false, false}, {300, 2, true, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetStageBaseOwnerSide(c.base), c.owner) << c.base;
    EXPECT_EQ(IsObjectOwnedBySide(kStageOwnedAlways, c.base), c.always) << c.base;
    EXPECT_EQ(IsObjectOwnedBySide(kStageOwnedBySide0, c.base), c.side0) << c.base;
    EXPECT_EQ(IsObjectOwnedBySide(kStageOwnedBySide1, c.base), c.side1) << c.base;
    for (int32_t mode : {0, 4, -1}) EXPECT_FALSE(IsObjectOwnedBySide(mode, c.base)) << c.base << " mode " << mode;
  }
  for (int32_t asked : g_bases.asked) {
    EXPECT_GE(asked, 0);
    EXPECT_LT(asked, kStageBaseRecords);
  }
}

// Bit 4 counts only on a base with an owner: base 5 carries it but is
// ownerless. Indices that name no base record answer false without asking.
TEST_F(StageHelpersGameTest, TheBaseFlagIsReadOnlyFromAnOwnedBase) {
  g_bases = BaseFakes{};
  services_->baseOwnerRecord = &FakeBaseOwnerRecord;
  const struct {
    int32_t base;
    bool flag;
  } cases[] = {{3, true}, {7, true}, {4, false}, {5, false}, {6, false}, {0, false},
               {149, false}, {160, false}, {-1, false}, {300, false}, {100000, false}};
  for (const auto& c : cases) EXPECT_EQ(IsBaseFlagSet(c.base), c.flag) << c.base;
  for (int32_t asked : g_bases.asked) {
    EXPECT_GE(asked, 0);
    EXPECT_LT(asked, kStageBaseRecords);
  }
}

// A mount or arms actor stands for the unit that rides or works it; one
// without a rider, or with a rider outside the units, stands for itself.
class StageHelpersBaseTest : public ScriptedActorTest {};

TEST_F(StageHelpersBaseTest, ALinkedActorMapsToItsUnit) {
  ScriptedActor* unit = Put(7, 5);
  ScriptedActor* stranger = Put(200, 20);
  ScriptedActor* mount = Put(160, 47);
  ScriptedActor* arms = Put(170, 44);
  Put(180, 47);  // no rider
  mount->status.rider = unit;
  arms->status.rider = stranger;
  const struct {
    int32_t n, base;
  } cases[] = {{160, 7}, {170, 170}, {180, 180}, {190, 190}, {7, 7}, {300, 150}, {-5, 150}};
  for (const auto& c : cases) EXPECT_EQ(MapBaseNumber(c.n), c.base) << c.n;

  // Through the link, the mount's base number is its rider's base.
  ScopedServices<&GetStageServices, &InstallStageServices> services;
  services->baseOwnerRecord = &FakeBaseOwnerRecord;
  EXPECT_EQ(GetStageBaseOwnerSide(160), 0);
  EXPECT_TRUE(IsObjectOwnedBySide(kStageOwnedBySide0, 160));
  EXPECT_FALSE(IsObjectOwnedBySide(kStageOwnedBySide1, 160));
  EXPECT_EQ(GetStageBaseOwnerSide(170), kStageNoOwnerSide) << "a rider outside the units links no base";
  EXPECT_TRUE(IsBaseFlagSet(160)) << "the mount reads its rider's base 7";
  EXPECT_FALSE(IsBaseFlagSet(180)) << "a mount without a rider names no base record";
}

TEST_F(StageHelpersBaseTest, AnActorsPositionOrTheDefaultPoint) {
  Put(12, 5, 300.0f, -40.0f);
  struct Case {
    int32_t actor;
    hxgl::S_VECTOR4 expected;
  };
  const Case cases[] = {
      {12, {300.0f, 0.0f, -40.0f, 1.0f}},
      {13, {0.0f, 0.0f, 0.0f, 1.0f}},  // an empty slot
      {-1, {0.0f, 0.0f, 0.0f, 1.0f}},
      {100000, {0.0f, 0.0f, 0.0f, 1.0f}},
      {INT32_MIN, {0.0f, 0.0f, 0.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    hxgl::S_VECTOR4 out{9.0f, 9.0f, 9.0f, 9.0f};
    GetActorPositionOrDefault(c.actor, &out);
    EXPECT_EQ(out.x, c.expected.x) << c.actor;
    EXPECT_EQ(out.y, c.expected.y) << c.actor;
    EXPECT_EQ(out.z, c.expected.z) << c.actor;
    EXPECT_EQ(out.w, c.expected.w) << c.actor;
  }
  GetActorPositionOrDefault(12, nullptr);
}

TEST_F(StageHelpersGameTest, ArmySlotsAreActiveForWordsOneToSixInSlotsZeroToFour) {
  const int32_t words[] = {0, 1, 6, 7, -1};
  for (int32_t a = 0; a < 5; ++a) g_fakes.armyWords[a] = words[a];
  const bool active[] = {false, true, true, false, false};
  for (int32_t a = 0; a < 5; ++a) EXPECT_EQ(IsArmySlotActive(a), active[a]) << a;
  g_fakes.armyWords[5] = 1;
  g_fakes.armyAsked.clear();
  EXPECT_FALSE(IsArmySlotActive(5)) << "slot 5 is never active whatever the data";
  EXPECT_FALSE(IsArmySlotActive(-1));
  EXPECT_TRUE(g_fakes.armyAsked.empty()) << "no slot outside 0..4 is read";
}

// The actor's attack as the fake actor core holds it; `has` false: none.
struct AttackFake {
  bool has = true;
  StageActorAttackRecord record;
  int32_t asked = -2;
};
AttackFake g_attack;

bool FakeAttackRecord(int32_t actor, StageActorAttackRecord* out) {
  g_attack.asked = actor;
  if (!g_attack.has) return false;
  *out = g_attack.record;
  return true;
}

class StageHelpersAttackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_attack = AttackFake{};
    g_attack.record.direction = {0, 0, 1, 0};
    g_attack.record.position = {10, 20, 30, 1};
    g_attack.record.owner = 1;
    g_attack.record.power = 37.9f;
    g_attack.record.word = 77;
    services_->actorAttackRecord = &FakeAttackRecord;
  }
  ScopedServices<&GetStageServices, &InstallStageServices> services_;
};

// Each filter against the flag bit it names: a record with only that bit
// passes it and no other bit filter; the side filter compares owners.
// Gimmick kinds 10, 40 and 45 take only attacks marked in the second byte.
TEST_F(StageHelpersAttackTest, EachFilterPassesOnlyTheAttacksItNames) {
  struct Case {
    const char* name;
    uint8_t first, second;
    int32_t owner, filter, kind, side;
    bool passes;
  };
  const Case cases[] = {
      {"any attack", 0, 0, 1, 0, 0, 0, true},
      {"first bit 0 set", 0x1, 0, 1, 1, 0, 0, true},
      {"first bit 0 clear, bit 1 set", 0x2, 0, 1, 1, 0, 0, false},
      {"first bit 1 set", 0x2, 0, 1, 2, 0, 0, true},
      {"first bit 1 clear, bit 0 set", 0x1, 0, 1, 2, 0, 0, false},
      {"second bit 2 set", 0, 0x4, 1, 3, 0, 0, true},
      {"second bit 2 clear, first bit 2 set", 0x4, 0, 1, 3, 0, 0, false},
      {"first bit 2 set", 0x4, 0, 1, 4, 0, 0, true},
      {"first bit 2 clear, second bit 2 set", 0, 0x4, 1, 4, 0, 0, false},
      {"owned by another side", 0, 0, 1, 5, 0, 0, true},
      {"owned by the same side", 0, 0, 1, 5, 0, 1, false},
      {"filter past the list", 0xFF, 0xFF, 1, 6, 0, 0, false},
      {"negative filter", 0xFF, 0xFF, 1, -1, 0, 0, false},
      {"kind 10 unmarked", 0, 0, 1, 0, 10, 0, false},
      {"kind 40 unmarked", 0xFF, 0xFE, 1, 0, 40, 0, false},
      {"kind 45 unmarked", 0, 0, 1, 0, 45, 0, false},
      {"kind 45 marked", 0, 0x1, 1, 0, 45, 0, true},
      {"kind 10 marked but filtered out", 0, 0x1, 1, 1, 10, 0, false},
      {"kind 11 needs no mark", 0, 0, 1, 0, 11, 0, true},
  };
  for (const Case& c : cases) {
    g_attack.record.flags[0] = c.first;
    g_attack.record.flags[1] = c.second;
    g_attack.record.owner = c.owner;
    S_VECTOR4 direction{9, 9, 9, 9};
    S_VECTOR4 position{9, 9, 9, 9};
    int32_t owner = 99, power = 99, word = 99;
    EXPECT_EQ(GetActorAttackInfo(12, c.filter, c.kind, c.side, &direction, &position, &owner, &power, &word),
              c.passes)
        << c.name;
    EXPECT_EQ(g_attack.asked, 12) << c.name;
    if (c.passes) {
      EXPECT_FLOAT_EQ(direction.z, 1.0f) << c.name;
      EXPECT_FLOAT_EQ(position.y, 20.0f) << c.name;
      EXPECT_EQ(owner, c.owner) << c.name;
      EXPECT_EQ(power, 37) << c.name;
      EXPECT_EQ(word, 77) << c.name;
    } else {
      EXPECT_EQ(word, -1) << c.name << ": the word is cleared even when the call fails";
      EXPECT_FLOAT_EQ(direction.x, 9.0f) << c.name;
      EXPECT_EQ(owner, 99) << c.name;
      EXPECT_EQ(power, 99) << c.name;
    }
  }
}

// Without an attack nothing but the word is written; a power that is not
// a number or lies beyond the int range still converts to a defined value;
// null outputs are skipped.
TEST_F(StageHelpersAttackTest, MissingAttacksAndUnrulyPowersGiveDefinedAnswers) {
  g_attack.has = false;
  int32_t owner = 5, word = 5;
  EXPECT_FALSE(GetActorAttackInfo(3, 0, 0, 0, nullptr, nullptr, &owner, nullptr, &word));
  EXPECT_EQ(word, -1);
  EXPECT_EQ(owner, 5);

  g_attack.has = true;
  const struct {
    float power;
    int32_t result;
  } powers[] = {{-2.9f, -2},
                {0.99f, 0},
                {std::nanf(""), 0},
                {3e9f, INT32_MAX},
                {-3e9f, INT32_MIN},
                {HUGE_VALF, INT32_MAX},
                {-HUGE_VALF, INT32_MIN}};
  for (const auto& p : powers) {
    g_attack.record.power = p.power;
    int32_t power = 1;
    EXPECT_TRUE(GetActorAttackInfo(3, 0, 0, 0, nullptr, nullptr, nullptr, &power, nullptr)) << p.power;
    EXPECT_EQ(power, p.result) << p.power;
  }

  InstallStageServices(nullptr);
  word = 5;
  EXPECT_FALSE(GetActorAttackInfo(3, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, &word))
      << "the default actor core reports no attacks";
  EXPECT_EQ(word, -1);
}

TEST_F(StageHelpersGameTest, TheBattleSceneTakesVectorsAndAnswersStates) {
  static float handed[5];
  services_->handBattleSceneVector = [](const float v[4], int32_t word) {
    for (int32_t k = 0; k < 4; ++k) handed[k] = v[k];
    handed[4] = static_cast<float>(word);
  };
  services_->battleSceneState = [](int32_t n) { return n == 3; };
  const float vector[4] = {1, 2, 3, 4};
  ForwardStageEffectVector(9, vector);
  EXPECT_EQ(std::vector<float>(handed, handed + 5), (std::vector<float>{1, 2, 3, 4, 9}));
  handed[0] = -1;
  ForwardStageEffectVector(9, nullptr);
  EXPECT_EQ(handed[0], -1.0f) << "a null vector is not handed on";
  EXPECT_EQ(TestBattleSceneState(3), 0);
  EXPECT_EQ(TestBattleSceneState(4), -1);
}

// ------------------------------------------------------ stage set shortcuts

TEST(StageHelpersSets, TheActiveObjectEntryCountFollowsTheActiveSet) {
  InstallStageRoot(nullptr);
  InstallPreviewStageObjectSet(nullptr);
  EXPECT_EQ(GetActiveObjectEntryCount(), 0) << "no set";
  StageRoot root;
  StageObjectSet objects[2];
  objects[0].entryCount = 12;
  objects[1].entryCount = 30;
  root.sets[1].objectSet = &objects[1];
  root.sets[3].objectSet = &objects[0];
  root.defaultSet = 1;
  InstallStageRoot(&root);
  EXPECT_EQ(GetActiveObjectEntryCount(), 30);
  root.defaultSet = 3;
  EXPECT_EQ(GetActiveObjectEntryCount(), 12);
  root.defaultSet = 2;
  EXPECT_EQ(GetActiveObjectEntryCount(), 0) << "a set without objects";
  InstallStageRoot(nullptr);
  AddSetModelsToScene(nullptr);
  AddSetModelsToScene(&root.sets[0]);  // no model set: nothing to add
}

// ---------------------------------------------------------- frame buffers

// Without a render queue every per-buffer record is read at its first
// copy; with one, only the value of the block being written grows, frame
// after frame as the queue moves on.
TEST(StageHelpersFrameBuffers, OnlyTheValueOfTheBufferBeingFilledGrows) {
  ASSERT_EQ(GetRenderQueue(), nullptr);
  EXPECT_EQ(GetFillBuffer(), 0);
  float values[3] = {1.0f, 2.0f, 3.0f};
  AddToFillBufferValue(values, 0.5f);
  EXPECT_EQ(std::vector<float>(values, values + 3), (std::vector<float>{1.5f, 2.0f, 3.0f}));
  AddToFillBufferValue(nullptr, 0.5f);

  // The queue's frame arenas come from the program heap.
  ScopedProgramHeap heap(64u << 20);
  ASSERT_TRUE(heap.ok());
  RenderQueue* queue = CreateRenderQueue();
  ASSERT_NE(queue, nullptr);
  std::vector<int32_t> seen;
  for (int32_t frame = 0; frame < 4; ++frame) {
    ASSERT_TRUE(queue->BeginFrameBuffer());
    const int32_t block = GetFillBuffer();
    ASSERT_EQ(block, static_cast<int32_t>(queue->GetWriteIndex()));
    seen.push_back(block);
    float record[3] = {10.0f, 20.0f, 30.0f};
    float expected[3] = {10.0f, 20.0f, 30.0f};
    expected[block] += 2.25f;
    AddToFillBufferValue(record, 2.25f);
    EXPECT_EQ(std::vector<float>(record, record + 3), std::vector<float>(expected, expected + 3)) << frame;
    queue->EndFrameBuffer();
  }
  DestroyRenderQueue();
  std::sort(seen.begin(), seen.end());
  EXPECT_NE(seen.front(), seen.back()) << "the frames went through more than one buffer";
}

// Record number (view + 2 x buffer) x 3 + k names view v's record k of
// buffer b; a new queue draws buffer 2 first, so (1, second) is number 17.
TEST(StageHelpersFrameBuffers, TheDrawViewRecordIsTheViewsFirstOrThirdRecordOfTheBufferBeingDrawn) {
  ASSERT_EQ(GetRenderQueue(), nullptr);
  EXPECT_EQ(GetDrawBuffer(), 0);
  EXPECT_EQ(GetDrawViewRecord(0, false), nullptr) << "no queue, no records";
  ScopedProgramHeap heap(64u << 20);
  ASSERT_TRUE(heap.ok());
  ASSERT_NE(CreateRenderQueue(), nullptr);
  ASSERT_EQ(GetDrawBuffer(), 2);
  const struct {
    int32_t view;
    bool second;
    int32_t number;
  } cases[] = {{1, true, 17}, {1, false, 15}, {0, true, 14}, {0, false, 12}};
  for (const auto& c : cases) {
    const int32_t buffer = c.number / 6, view = c.number / 3 % 2, k = c.number % 3;
    ASSERT_EQ(buffer, GetDrawBuffer());
    EXPECT_EQ(GetDrawViewRecord(c.view, c.second), &GetFrameLightBlock(buffer)->viewLightRecords[view][k])
        << c.number;
  }
  for (int32_t view : {-1, 2, 1000}) {
    EXPECT_EQ(GetDrawViewRecord(view, false), nullptr) << view;
    EXPECT_EQ(GetDrawViewRecord(view, true), nullptr) << view;
  }
  DestroyRenderQueue();
}

// ------------------------------------------------------------ record helpers

TEST(StageHelpersRecords, TheBitMapHasExactlyItsBitsAndRefusesOthers) {
  // Guard bytes on both sides catch a write outside the map.
  std::vector<uint8_t> bytes(kStageFlagMapBytes + 2, 0);
  uint8_t* map = bytes.data() + 1;
  const int32_t set[] = {0, 7, 8, 255, 256 * 17 + 3, 65535};
  for (int32_t n : set) SetBitInMap(n, map);
  for (int32_t n : set) EXPECT_TRUE(TestBitInMap(n, map)) << n;
  const int32_t clear[] = {1, 6, 9, 254, 65534};
  for (int32_t n : clear) EXPECT_FALSE(TestBitInMap(n, map)) << n;
  EXPECT_EQ(map[0], 0x81);
  EXPECT_EQ(map[kStageFlagMapBytes - 1], 0x80);
  const int32_t outside[] = {65536, 65543, 1 << 30, -1, -65536};
  for (int32_t n : outside) {
    SetBitInMap(n, map);
    EXPECT_FALSE(TestBitInMap(n, map)) << n;
  }
  EXPECT_EQ(bytes.front(), 0) << "nothing written before the map";
  EXPECT_EQ(bytes.back(), 0) << "nothing written past the map";
  EXPECT_FALSE(TestBitInMap(3, nullptr));
  SetBitInMap(3, nullptr);
}

// Word n / 32, bit n % 32; an n past the last word, or negative, has no
// bit and must not read the word after the set.
TEST(StageHelpersRecords, ARecordBitSetAnswersItsOwnBitsOnly) {
  const uint32_t words[3] = {0x80000001u, 0x00000100u, 0x40000000u};
  const struct {
    int32_t n;
    bool set;
  } cases[] = {{0, true}, {1, false}, {31, true}, {32, false}, {40, true}, {41, false}, {94, true}, {95, false},
               {96, false}, {1 << 30, false}, {-1, false}, {-32, false}};
  for (const auto& c : cases) EXPECT_EQ(BitSetTest(words, 3, c.n), c.set) << c.n;
  EXPECT_FALSE(BitSetTest(words, 2, 94)) << "a shorter set has no word 2";
  EXPECT_FALSE(BitSetTest(words, 0, 0));
  EXPECT_FALSE(BitSetTest(nullptr, 3, 0));
  // The same bits as the byte map reads them (little-endian words).
  EXPECT_EQ(BitSetTest(words, 3, 40), TestBitInMap(40, reinterpret_cast<const uint8_t*>(words)));
}

// The square form names the same bits as z * 256 + x, and a square off
// the map (one coordinate outside 0..255) is no square: it must not alias
// to a square of the next or the previous row.
TEST(StageHelpersRecords, SquaresOfTheMapAreTheirBitsAndOffMapSquaresNone) {
  std::vector<uint8_t> bytes(kStageFlagMapBytes + 2, 0);
  uint8_t* map = bytes.data() + 1;
  const struct {
    int32_t x, z;
  } on[] = {{0, 0}, {255, 0}, {0, 1}, {17, 200}, {255, 255}};
  for (const auto& c : on) SetBit256(c.x, c.z, map);
  for (const auto& c : on) {
    EXPECT_TRUE(TestBit256(c.x, c.z, map)) << c.x << "," << c.z;
    EXPECT_TRUE(TestBitInMap(c.z * 256 + c.x, map)) << c.x << "," << c.z;
  }
  EXPECT_FALSE(TestBit256(1, 0, map));
  EXPECT_FALSE(TestBit256(17, 201, map));

  const struct {
    int32_t x, z;
  } off[] = {{256, 0}, {-1, 1}, {0, 256}, {0, -1}, {-256, 2}, {511, 200}};
  std::vector<uint8_t> before(bytes);
  for (const auto& c : off) {
    SetBit256(c.x, c.z, map);
    EXPECT_FALSE(TestBit256(c.x, c.z, map)) << c.x << "," << c.z;
  }
  EXPECT_EQ(bytes, before) << "an off-map square writes nothing";
  // (256, 0) and (-1, 1) would be bits 256 and 255 if they were folded.
  std::vector<uint8_t> fresh(kStageFlagMapBytes, 0);
  SetBit256(256, 0, fresh.data());
  SetBit256(-1, 1, fresh.data());
  EXPECT_FALSE(TestBit256(0, 1, fresh.data()));
  EXPECT_FALSE(TestBit256(255, 0, fresh.data()));
  EXPECT_FALSE(TestBit256(0, 0, nullptr));
  SetBit256(0, 0, nullptr);
}

// The vector comes back to its allocator once, the holder is cleared, and
// a second release (or a holder that holds none) frees nothing more.
TEST(StageHelpersRecords, AVectorRecordIsZeroedAndFreedOnce) {
  ZeroCheckingAllocator allocator;
  auto* vector = static_cast<float*>(allocator.AllocAligned(16, 16, kGameWorkTag));
  for (int32_t k = 0; k < 4; ++k) vector[k] = 1.0f + static_cast<float>(k);
  ExpectZeroedAndFreedOnce(&allocator, vector, &ReleaseVectorRecord);

  // A caller's own vector (no allocator) is zeroed and let go, not freed.
  float own[4] = {5, 6, 7, 8};
  float* ownHolder = own;
  ReleaseVectorRecord(nullptr, &ownHolder);
  EXPECT_EQ(ownHolder, nullptr);
  EXPECT_EQ(std::vector<float>(own, own + 4), (std::vector<float>{0, 0, 0, 0}));
}

class CountedReference : public hxgl::CSafeResource {
 public:
  explicit CountedReference(int32_t count) { SetRefCount(count); }
  void Destroy() override { ++destroyed; }
  int32_t destroyed = 0;
};

TEST(StageHelpersRecords, ReferenceRecordsDropTheirReferencesOnce) {
  CountedReference a(2);
  CountedReference b(1);
  ZeroCheckingAllocator allocator;
  auto* two = static_cast<TwoReferencesRecord*>(allocator.AllocAligned(sizeof(TwoReferencesRecord), 16, kGameWorkTag));
  *two = TwoReferencesRecord{&a, &b, 77};
  ExpectZeroedAndFreedOnce(&allocator, two, &ReleaseTwoReferencesRecord);
  EXPECT_EQ(a.GetRefCount(), 1) << "a reference shared elsewhere stays";
  EXPECT_EQ(b.destroyed, 1) << "the last reference goes with the record";

  // A record with one reference missing, held by its caller (no allocator).
  TwoReferencesRecord own{nullptr, &a, 5};
  TwoReferencesRecord* ownHolder = &own;
  ReleaseTwoReferencesRecord(nullptr, &ownHolder);
  EXPECT_EQ(ownHolder, nullptr);
  EXPECT_EQ(a.destroyed, 1);
  EXPECT_EQ(own.second, nullptr);
  EXPECT_EQ(own.word, 0);

  CountedReference c(1);
  TestAllocator single;
  auto* one = static_cast<ReferenceRecord*>(single.AllocAligned(sizeof(ReferenceRecord), 16, kGameWorkTag));
  *one = ReferenceRecord{&c, 4, 9};
  ReferenceRecord* holder = one;
  ReleaseReferenceRecord(&single, &holder);
  EXPECT_EQ(holder, nullptr);
  EXPECT_EQ(c.destroyed, 1);
  EXPECT_EQ(single.LiveBlocks(), 0);
  ReleaseReferenceRecord(&single, &holder);
  ReleaseReferenceRecord(&single, nullptr);
  EXPECT_EQ(single.BadFrees(), 0);
  ReferenceRecord kept{nullptr, 3, 8};
  ReferenceRecord* keptHolder = &kept;
  ReleaseReferenceRecord(nullptr, &keptHolder);
  EXPECT_EQ(kept.index, -1);
  EXPECT_EQ(kept.word, 0);
}

TEST(StageHelpersRecords, ElementsWordsAndFolds) {
  alignas(16) uint8_t array[64] = {};
  EXPECT_EQ(GetElementAddress(array, 0), array);
  EXPECT_EQ(GetElementAddress(array, 3), array + 48);
  EXPECT_EQ(GetElementAddress(nullptr, 3), nullptr);
  EXPECT_EQ(GetElementAddress(array, -1), nullptr);

  const int32_t table[] = {5, -6, 7};
  const struct {
    int32_t n, word;
  } words[] = {{0, 5}, {1, -6}, {2, 7}, {3, 0}, {-1, 0}};
  for (const auto& c : words) EXPECT_EQ(GetWordAt(table, 3, c.n), c.word) << c.n;
  EXPECT_EQ(GetWordAt(nullptr, 3, 0), 0);

  const struct {
    int32_t in, out;
  } folds[] = {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 4}, {-1, -1}};
  for (const auto& c : folds) EXPECT_EQ(FoldMovingState(c.in), c.out) << c.in;

  float vector[5] = {1, 2, 3, 4, 9};
  ClearVectorRecord(vector);
  EXPECT_EQ(std::vector<float>(vector, vector + 5), (std::vector<float>{0, 0, 0, 0, 9}));
  ClearVectorRecord(nullptr);
}

// The fixed records callers fall back on hold exactly their constants, and
// each getter always hands out the same record.
TEST(StageHelpersRecords, DefaultRecordsHoldTheirConstants) {
  const struct {
    const char* name;
    const float* (*get)();
    std::vector<float> values;
  } cases[] = {
      {"colour", &GetDefaultColourRecord, {1, 1, 1, 0, 0, 0, 0, 0}},
      {"zero vector", &GetZeroVectorRecord, {0, 0, 0, 0}},
      {"transform", &GetDefaultTransformRecord, {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1}},
      {"offset", &GetDefaultOffsetRecord, {0, 0, 0, 0, 0, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    const float* record = c.get();
    ASSERT_NE(record, nullptr) << c.name;
    EXPECT_EQ(std::vector<float>(record, record + c.values.size()), c.values) << c.name;
    EXPECT_EQ(c.get(), record) << c.name;
  }
}

}  // namespace
