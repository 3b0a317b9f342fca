#include "game/stage/gimmick/stage_gimmick_queries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <memory>
#include <vector>

#include "game/battle/mode/game_mode_state.h"
#include "game/stage/gimmick/gimmick_creator.h"
#include "game/stage/gimmick/gimmick_gate.h"
#include "game/stage/gimmick/gimmick_gust.h"
#include "game/stage/gimmick/gimmick_ladder.h"
#include "game/stage/gimmick/gimmick_water.h"
#include "game/stage/gimmick/gimmick_param_file.h"
#include "game/stage/stage_helpers.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_services.h"
#include "tests/support/gimmick_fixture.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/gimmick_param_writer.h"

namespace {

// A gimmick that counts its requests and answers them as told.
class AnsweringGimmick : public CGimmickBasic {
 public:
  bool ApplyRequest(int32_t request) override {
    requests.push_back(request);
    return accepts;
  }
  bool IsRequestReached(int32_t request) override { return request == doneRequest; }
  bool HitTest(hxgl::S_VECTOR4*, hxgl::S_VECTOR4*, const hxgl::S_VECTOR4*, const hxgl::S_VECTOR4*, int32_t) override {
    ++hitTests;
    return hits;
  }
  std::vector<int32_t> requests;
  bool accepts = true;
  int32_t doneRequest = -1;
  bool hits = false;
  int32_t hitTests = 0;
};

class StageGimmickQueriesTest : public GimmickFixture {
 protected:
  void TearDown() override {
    // The gimmicks are the test's own; the set only forgets them.
    *set_ = StageGimmickSet{};
    GimmickFixture::TearDown();
  }
  AnsweringGimmick* Answering(GimmickKind kind, int32_t number = -1) {
    answering_.push_back(std::make_unique<AnsweringGimmick>());
    AnsweringGimmick* g = answering_.back().get();
    g->kind = kind;
    g->linkId = number;
    EXPECT_TRUE(RegisterStageGimmick(set_.get(), g));
    return g;
  }
  CGimmickLadder* Ladder(GimmickKind kind) {
    ladders_.push_back(std::make_unique<CGimmickLadder>());
    CGimmickLadder* ladder = ladders_.back().get();
    ladder->kind = kind;
    ladder->state = CGimmickLadder::kStateStanding;
    EXPECT_TRUE(RegisterStageGimmick(set_.get(), ladder));
    return ladder;
  }

  std::unique_ptr<StageGimmickSet> set_ = std::make_unique<StageGimmickSet>();
  std::vector<std::unique_ptr<AnsweringGimmick>> answering_;
  std::vector<std::unique_ptr<CGimmickLadder>> ladders_;
};

TEST_F(StageGimmickQueriesTest, LaddersAnswerUpToSixtyFourAndCountTheirUsers) {
  for (int32_t i = 0; i < 65; ++i) Ladder(i == 1 ? 12 : 11);
  EXPECT_EQ(GetStageLadderCount(set_.get()), 64);
  EXPECT_EQ(GetStageLadder(set_.get(), 63), ladders_[63].get());
  EXPECT_EQ(GetStageLadder(set_.get(), 64), nullptr);
  EXPECT_EQ(GetStageLadder(set_.get(), -1), nullptr);
  EXPECT_EQ(GetStageLadder(nullptr, 0), nullptr);
  EXPECT_TRUE(IsStageLadderKind12(set_.get(), 1));
  EXPECT_FALSE(IsStageLadderKind12(set_.get(), 0));
  EXPECT_FALSE(IsStageLadderFree(set_.get(), 0));
  ladders_[0]->state = CGimmickLadder::kStateHidden;
  EXPECT_TRUE(IsStageLadderFree(set_.get(), 0));
  ladders_[0]->state = CGimmickLadder::kStateFalling;
  EXPECT_TRUE(IsStageLadderFree(set_.get(), 0));
  EXPECT_TRUE(IsStageLadderFree(set_.get(), 64)) << "no ladder is free";

  AddStageLadderUser(set_.get(), 2);
  AddStageLadderUser(set_.get(), 2);
  RemoveStageLadderUser(set_.get(), 2);
  EXPECT_EQ(GetStageLadderUsers(set_.get(), 2), 1);
  RemoveStageLadderUser(set_.get(), 2);
  RemoveStageLadderUser(set_.get(), 2);
  EXPECT_EQ(GetStageLadderUsers(set_.get(), 2), 0) << "a leave without a climb does not go below 0";
  AddStageLadderUser(set_.get(), 64);
  EXPECT_EQ(GetStageLadderUsers(set_.get(), 64), 0);
}

TEST_F(StageGimmickQueriesTest, ALadderEntryThatIsNoLadderIsNoLadder) {
  // The list takes any gimmick of a ladder kind; one of another class has
  // no user counter to count in.
  AnsweringGimmick* stranger = Answering(11);
  ASSERT_EQ(GetStageLadderCount(set_.get()), 1);
  EXPECT_EQ(GetStageLadder(set_.get(), 0), nullptr);
  AddStageLadderUser(set_.get(), 0);
  EXPECT_EQ(GetStageLadderUsers(set_.get(), 0), 0);
  EXPECT_TRUE(IsStageLadderFree(set_.get(), 0));
  EXPECT_TRUE(stranger->requests.empty());
}

TEST_F(StageGimmickQueriesTest, ActionSequencesShipsAndTheTable) {
  AnsweringGimmick* sequence = Answering(17);
  sequence->owner = &owner_;
  owner_.centre = hxgl::S_VECTOR4{5.0f, 6.0f, 7.0f, 1.0f};
  EXPECT_EQ(GetStageActionSequenceKind(set_.get(), 0), 17);
  EXPECT_EQ(GetStageActionSequenceKind(set_.get(), 1), -1);
  hxgl::S_VECTOR4 centre{};
  ASSERT_TRUE(GetStageActionSequenceCentre(set_.get(), 0, &centre));
  EXPECT_FLOAT_EQ(centre.z, 7.0f);
  EXPECT_FALSE(GetStageActionSequenceCentre(set_.get(), 1, &centre));

  AnsweringGimmick* first = Answering(25);
  // The moving ship of object index 3 is named 3, though it is the first.
  StageObjectRecord shipOwner;
  shipOwner.id = 3;
  answering_.push_back(std::make_unique<AnsweringGimmick>());
  AnsweringGimmick* ship = answering_.back().get();
  ship->kind = 26;
  ship->owner = &shipOwner;
  ASSERT_TRUE(RegisterStageGimmick(set_.get(), ship));
  AnsweringGimmick* third = Answering(35);
  ship->hits = true;
  EXPECT_TRUE(HitTestStageShips(set_.get(), nullptr, nullptr, nullptr, nullptr, -1));
  EXPECT_EQ(first->hitTests, 1);
  EXPECT_EQ(third->hitTests, 0) << "the walk stops at the first hit";
  EXPECT_TRUE(RequestShipListEntry(set_.get(), 2));
  EXPECT_EQ(third->requests, std::vector<int32_t>{2}) << "the third ship of the list takes request 2";
  third->accepts = false;
  EXPECT_FALSE(RequestShipListEntry(set_.get(), 2)) << "a refused request";
  EXPECT_FALSE(RequestShipListEntry(set_.get(), 3)) << "past the list";
  EXPECT_FALSE(RequestShipListEntry(set_.get(), -1));
  EXPECT_FALSE(RequestShipListEntry(nullptr, 0));
  EXPECT_TRUE(first->requests.empty());
  EXPECT_TRUE(IsMoveShipBeforeRequest3(set_.get(), 3));
  EXPECT_FALSE(IsMoveShipBeforeRequest3(set_.get(), 0)) << "no moving ship of object index 0";
  ship->doneRequest = 3;
  EXPECT_FALSE(IsMoveShipBeforeRequest3(set_.get(), 3));
  ship->owner = nullptr;

  EXPECT_EQ(GetStageGimmick(set_.get(), 0), sequence);
  EXPECT_EQ(GetStageGimmick(set_.get(), 511), nullptr);
  EXPECT_EQ(GetStageGimmick(set_.get(), 512), nullptr);
}

TEST_F(StageGimmickQueriesTest, LinkedRequestsReachEveryGimmickOfTheNumber) {
  AnsweringGimmick* a = Answering(29, 5);
  AnsweringGimmick* b = Answering(34, 5);
  AnsweringGimmick* other = Answering(29, 6);
  a->accepts = false;
  EXPECT_TRUE(ApplyLinkedRequest(set_.get(), 5, true));
  EXPECT_EQ(a->requests, std::vector<int32_t>{4});
  EXPECT_EQ(b->requests, std::vector<int32_t>{4});
  EXPECT_TRUE(other->requests.empty());
  b->accepts = false;
  EXPECT_FALSE(ApplyLinkedRequest(set_.get(), 5, false));
  EXPECT_EQ(b->requests.back(), 0);
  EXPECT_FALSE(ApplyLinkedRequest(set_.get(), 200, true));
  EXPECT_FALSE(ApplyLinkedRequest(set_.get(), -1, true));
}

TEST_F(StageGimmickQueriesTest, GatesTakeTheirRequestsByGateIndex) {
  CGimmickGate gate;
  gate.kind = CGimmickGate::kKindSliding;
  owner_.id = 3;
  gate.Attach(&owner_);
  ASSERT_TRUE(RegisterStageGimmick(set_.get(), &gate));
  EXPECT_FALSE(IsStageGateOpen(set_.get(), 0)) << "the gate answers at its object index only";
  EXPECT_TRUE(IsStageGateOpen(set_.get(), 3));
  EXPECT_TRUE(CloseStageGate(set_.get(), 3, false));
  EXPECT_TRUE(IsStageGateClosing(set_.get(), 3));
  EXPECT_FALSE(IsStageGateClosed(set_.get(), 3));
  EXPECT_TRUE(CloseStageGate(set_.get(), 3, true));
  EXPECT_TRUE(IsStageGateClosed(set_.get(), 3));
  EXPECT_TRUE(OpenStageGate(set_.get(), 3, false));
  EXPECT_TRUE(IsStageGateOpening(set_.get(), 3));
  EXPECT_TRUE(CloseAndHoldStageGate(set_.get(), 3, true));
  EXPECT_EQ(gate.state, CGimmickGateBasic::kStateHeld);
  EXPECT_FALSE(OpenStageGate(set_.get(), 4, true));
  EXPECT_FALSE(IsStageGateOpen(set_.get(), -1));

  // Held: the angle poses the leaves. pi/2 and above is open (closure 0),
  // 0 and below closed (closure 1).
  ASSERT_TRUE(SetStageGatePosition(set_.get(), 3, 0.0f));
  const hxgl::S_VECTOR4 closed = parts_[0].position;
  ASSERT_TRUE(SetStageGatePosition(set_.get(), 3, 2.0f));
  const hxgl::S_VECTOR4 open = parts_[0].position;
  EXPECT_NE(closed.x, open.x);
  ASSERT_TRUE(SetStageGatePosition(set_.get(), 3, std::nanf("")));
  EXPECT_EQ(parts_[0].position.x, open.x) << "a NaN angle moves nothing";
  // Not held: nothing moves, the gate still answers.
  gate.SetState(CGimmickGateBasic::kStateOpen);
  const float x = parts_[0].position.x;
  EXPECT_TRUE(SetStageGatePosition(set_.get(), 3, 0.0f));
  EXPECT_EQ(parts_[0].position.x, x);
  EXPECT_FALSE(SetStageGatePosition(set_.get(), 4, 0.0f));
  set_->table[0] = nullptr;
}

TEST_F(StageGimmickQueriesTest, GatesAreNamedByObjectIndexWhateverTheirCreationOrder) {
  // Made in the order 9, 2: gate index 2 must reach the second one made.
  StageObjectRecord owners[2];
  owners[0].id = 9;
  owners[1].id = 2;
  AnsweringGimmick gates[2];
  for (int i = 0; i < 2; ++i) {
    gates[i].kind = 0;
    gates[i].owner = &owners[i];
    ASSERT_TRUE(RegisterStageGimmick(set_.get(), &gates[i]));
  }
  EXPECT_EQ(GetStageGate(set_.get(), 2), &gates[1]);
  EXPECT_EQ(GetStageGate(set_.get(), 9), &gates[0]);
  EXPECT_EQ(GetStageGate(set_.get(), 0), nullptr);
  EXPECT_EQ(GetStageGate(set_.get(), 1), nullptr);
  EXPECT_EQ(GetStageGate(set_.get(), kStageGateCapacity), nullptr);
  EXPECT_TRUE(OpenStageGate(set_.get(), 2, true));
  EXPECT_EQ(gates[1].requests, std::vector<int32_t>{1});
  EXPECT_TRUE(gates[0].requests.empty());
  *set_ = StageGimmickSet{};
}

TEST_F(StageGimmickQueriesTest, AGateEntryThatIsNoGateIsNotPosed) {
  // The gate table takes any gimmick of a gate kind; one that is not of the
  // gate family has no leaves to pose, whatever state it reports.
  StageObjectRecord owner;
  owner.id = 2;
  AnsweringGimmick stranger;
  stranger.kind = 0;
  stranger.owner = &owner;
  ASSERT_TRUE(RegisterStageGimmick(set_.get(), &stranger));
  ASSERT_EQ(GetStageGate(set_.get(), 2), &stranger);
  stranger.state = CGimmickGateBasic::kStateHeld;
  EXPECT_FALSE(SetStageGatePosition(set_.get(), 2, 0.0f));
  EXPECT_EQ(stranger.state, CGimmickGateBasic::kStateHeld);
  *set_ = StageGimmickSet{};
}

// A creator table may make a kind as another class: the queries and
// setters that reach a class's own fields by kind answer as for no such
// gimmick rather than read a stranger as one.
TEST_F(StageGimmickQueriesTest, AStrangerOfAKindIsNotTakenForItsClass) {
  StageObjectRecord owner;
  owner.id = 4;
  AnsweringGimmick stranger;
  stranger.owner = &owner;
  stranger.kind = kGimmickKindGust;
  EXPECT_FALSE(IsViewCameraInGust(&stranger));
  stranger.kind = CGimmickWater::kKind;
  stranger.linkId = 12;
  ASSERT_TRUE(RegisterStageGimmick(set_.get(), &stranger));
  EXPECT_FALSE(SetWaterLevelByLink(set_.get(), 12, 300.0f));
  *set_ = StageGimmickSet{};
}

TEST_F(StageGimmickQueriesTest, ParameterFileWordsNameANumberAndARequest) {
  TestAllocator allocator;
  datawriters::GimmickParamFile f;
  // Word 0: number 5, request 3; word 1: number 6, request 1.
  f.words = {0x00030005u, 0x00010006u};
  const std::vector<uint8_t> bytes = datawriters::BuildGimmickParamFile(f);
  ASSERT_EQ(LoadGimmickParamFile(&set_->paramFile, bytes.data(), static_cast<uint32_t>(bytes.size()), &allocator),
            GIMMICK_PARAM_OK);
  AnsweringGimmick* a = Answering(29, 5);
  AnsweringGimmick* b = Answering(29, 5);
  AnsweringGimmick* c = Answering(29, 6);
  a->owner = &owner_;
  EXPECT_TRUE(ApplyParamWordRequest(set_.get(), 0));
  EXPECT_EQ(a->requests, std::vector<int32_t>{3});
  EXPECT_EQ(b->requests, std::vector<int32_t>{3});
  EXPECT_TRUE(c->requests.empty());
  // The word count names nothing (number -1, request -1).
  EXPECT_FALSE(ApplyParamWordRequest(set_.get(), 2));
  EXPECT_EQ(GetStageParamWordRequest(set_.get(), 2).request, -1);
  EXPECT_EQ(GetStageParamWordRequest(set_.get(), -1).number, -1);
  EXPECT_FALSE(ApplyParamWordRequest(set_.get(), -1));
  EXPECT_EQ(a->requests.size(), 1u);

  EXPECT_TRUE(SetLinkedGimmickDurability(set_.get(), 1, 40.0f));
  EXPECT_FLOAT_EQ(c->durability, 40.0f);
  EXPECT_FLOAT_EQ(c->maximumDurability, 40.0f);
  EXPECT_FLOAT_EQ(a->durability, 0.0f);
  SetLinkedGroupBattleWord(set_.get(), 0, 77);
  EXPECT_EQ(owner_.battleWord, 77);
  a->doneRequest = 3;
  EXPECT_TRUE(IsLinkedRequestReached(set_.get(), 0)) << "the first gimmick of the number answers";
  EXPECT_FALSE(IsLinkedRequestReached(set_.get(), 1));
  ReleaseGimmickParamFile(&set_->paramFile, &allocator);
}

TEST_F(StageGimmickQueriesTest, ReduceDurabilityStopsAtZero) {
  AnsweringGimmick* g = Answering(10);
  g->durability = 5.0f;
  ReduceDurability(g, 3.0f);
  EXPECT_FLOAT_EQ(g->previousDurability, 5.0f);
  EXPECT_FLOAT_EQ(g->durability, 2.0f);
  ReduceDurability(g, 3.0f);
  EXPECT_FLOAT_EQ(g->durability, 0.0f);
  ReduceDurability(nullptr, 1.0f);
}

TEST_F(StageGimmickQueriesTest, ABattleObjectsDamageReachesEveryGimmickBoundToIt) {
  StageObjectRecord camp;
  camp.battleWord = 4;
  StageObjectRecord other;
  other.battleWord = 5;
  StageObjectRecord unbound;  // battle word -1
  AnsweringGimmick* first = Answering(56);
  AnsweringGimmick* second = Answering(56);
  AnsweringGimmick* stranger = Answering(56);
  AnsweringGimmick* loose = Answering(56);
  AnsweringGimmick* orphan = Answering(56);  // no object at all
  first->owner = &camp;
  second->owner = &camp;
  stranger->owner = &other;
  loose->owner = &unbound;
  for (AnsweringGimmick* g : {first, second, stranger, loose, orphan}) g->durability = g->previousDurability = 10.0f;
  first->maximumDurability = 30.0f;
  second->maximumDurability = 99.0f;
  second->durability = 2.0f;

  DamageStageObject(set_.get(), 4, 3.0f);
  EXPECT_FLOAT_EQ(first->previousDurability, 10.0f);
  EXPECT_FLOAT_EQ(first->durability, 7.0f);
  EXPECT_FLOAT_EQ(second->previousDurability, 2.0f);
  EXPECT_FLOAT_EQ(second->durability, 0.0f) << "never below 0";
  for (AnsweringGimmick* g : {stranger, loose, orphan}) EXPECT_FLOAT_EQ(g->durability, 10.0f);
  // The word of an unbound object names no battle object.
  DamageStageObject(set_.get(), -1, 3.0f);
  EXPECT_FLOAT_EQ(loose->durability, 10.0f);
  DamageStageObject(nullptr, 4, 3.0f);

  float most = -1.0f;
  ASSERT_TRUE(GetStageObjectMaxDurability(set_.get(), 4, &most));
  EXPECT_FLOAT_EQ(most, 30.0f) << "the first bound gimmick in table order";
  EXPECT_FALSE(GetStageObjectMaxDurability(set_.get(), 6, &most));
  EXPECT_FALSE(GetStageObjectMaxDurability(set_.get(), -1, &most));
  EXPECT_FLOAT_EQ(most, 30.0f);
}

TEST_F(StageGimmickQueriesTest, GroupDurabilitiesComeFromTheGroupsGimmicks) {
  StageObjectGroup groups[2];
  StageObjectSet objects;
  objects.groups = groups;
  objects.groupCount = 2;
  AnsweringGimmick* g = Answering(10);
  g->durability = 7.0f;
  g->previousDurability = 9.0f;
  g->maximumDurability = 20.0f;
  groups[1].gimmick = g;
  EXPECT_FLOAT_EQ(GetStageObjectGroupDurability(&objects, 1), 7.0f);
  EXPECT_FLOAT_EQ(GetStageObjectGroupPreviousDurability(&objects, 1), 9.0f);
  EXPECT_FLOAT_EQ(GetStageObjectGroupMaxDurability(&objects, 1), 20.0f);
  // A group without gimmick, out of range or no set: 0.
  for (int32_t n : {0, 2, -1}) {
    EXPECT_FLOAT_EQ(GetStageObjectGroupDurability(&objects, n), 0.0f) << n;
    EXPECT_FLOAT_EQ(GetStageObjectGroupMaxDurability(&objects, n), 0.0f) << n;
  }
  EXPECT_FLOAT_EQ(GetStageObjectGroupPreviousDurability(nullptr, 1), 0.0f);
  // The active set's form asks slot 6 (the preview object set without a
  // stage root).
  ASSERT_EQ(GetStageRoot(), nullptr);
  InstallPreviewStageObjectSet(&objects);
  EXPECT_FLOAT_EQ(GetStageObjectGroupDurability(1), 7.0f);
  InstallPreviewStageObjectSet(nullptr);
  EXPECT_FLOAT_EQ(GetStageObjectGroupDurability(1), 0.0f);
}

TEST_F(StageGimmickQueriesTest, OnlyKindThreeGroupsHaveAHeading) {
  StageObjectDefinition gate;
  gate.gimmickKind = 3;
  StageObjectDefinition other;
  other.gimmickKind = 2;
  StageObjectGroup group;
  group.definition = &gate;
  // A quarter turn to the right about y: forward becomes +X.
  const float h = std::sqrt(0.5f);
  group.rotation = hxgl::S_VECTOR4{0.0f, h, 0.0f, h};
  EXPECT_NEAR(GetGroupHeading(&group), std::numbers::pi_v<float> / 2.0f, 1e-5f);
  group.rotation = hxgl::S_VECTOR4{0.0f, 1.0f, 0.0f, 0.0f};  // half a turn
  EXPECT_NEAR(std::fabs(GetGroupHeading(&group)), std::numbers::pi_v<float>, 1e-5f);
  group.rotation = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  EXPECT_FLOAT_EQ(GetGroupHeading(&group), 0.0f);
  group.rotation = hxgl::S_VECTOR4{0.0f, h, 0.0f, h};
  group.definition = &other;
  EXPECT_FLOAT_EQ(GetGroupHeading(&group), 0.0f);
  group.definition = nullptr;
  EXPECT_FLOAT_EQ(GetGroupHeading(&group), 0.0f);
  EXPECT_FLOAT_EQ(GetGroupHeading(nullptr), 0.0f);
  group.definition = &gate;
  group.rotation.y = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FLOAT_EQ(GetGroupHeading(&group), 0.0f);
}

// A gimmick's place is its object's: the position and the turn's matrix;
// its yaw is the angle of the object's forward axis from +X toward +Z,
// asin(z) on the half toward +X and over the whole circle beyond it (an
// axis along -X is +pi, never -pi). Empty slots, slots outside the table
// and gimmicks without an object have none.
TEST_F(StageGimmickQueriesTest, AGimmicksPlaceAndYawAreItsObjects) {
  const float h = std::sqrt(0.5f);
  const float pi = std::numbers::pi_v<float>;
  struct Case {
    const char* name;
    hxgl::S_VECTOR4 rotation;
    float yaw;
    float forwardX, forwardZ;  // the matrix's third row
  };
  const Case cases[] = {
      {"no turn", {0, 0, 0, 1}, pi / 2, 0, 1},
      {"a quarter turn toward +X", {0, h, 0, h}, 0.0f, 1, 0},
      {"an eighth toward +X", {0, 0.38268343f, 0, 0.92387953f}, pi / 4, h, h},
      {"half a turn", {0, 1, 0, 0}, -pi / 2, 0, -1},
      {"a quarter turn toward -X", {0, -h, 0, h}, pi, -1, 0},
      {"an eighth toward -X", {0, -0.38268343f, 0, 0.92387953f}, 3 * pi / 4, -h, h},
      {"three eighths toward -X", {0, -0.92387953f, 0, 0.38268343f}, -3 * pi / 4, -h, -h},
  };
  AnsweringGimmick* gimmick = Answering(2);
  StageObjectGroup group;
  group.position = {100, 20, -300, 1};
  gimmick->owner = &group;
  for (const Case& c : cases) {
    group.rotation = c.rotation;
    EXPECT_NEAR(GetGimmickYaw(set_.get(), 0), c.yaw, 1e-5f) << c.name;
    hxgl::S_VECTOR4 at{};
    hxgl::S_MATRIX44 turn{};
    ASSERT_TRUE(GetGimmickTransform(set_.get(), 0, &at, &turn)) << c.name;
    EXPECT_FLOAT_EQ(at.x, 100.0f);
    EXPECT_FLOAT_EQ(at.z, -300.0f);
    EXPECT_NEAR(turn.m[2][0], c.forwardX, 1e-5f) << c.name;
    EXPECT_NEAR(turn.m[2][2], c.forwardZ, 1e-5f) << c.name;
    EXPECT_NEAR(turn.m[3][0], 0.0f, 1e-6f) << c.name << ": a rotation only";
  }
  EXPECT_TRUE(GetGimmickTransform(set_.get(), 0, nullptr, nullptr));

  hxgl::S_VECTOR4 untouched{7, 7, 7, 7};
  for (int32_t n : {1, 511, 512, -1}) {
    EXPECT_FALSE(GetGimmickTransform(set_.get(), n, &untouched, nullptr)) << n;
    EXPECT_FLOAT_EQ(GetGimmickYaw(set_.get(), n), 0.0f) << n;
  }
  EXPECT_FALSE(GetGimmickTransform(nullptr, 0, &untouched, nullptr));
  EXPECT_FLOAT_EQ(GetGimmickYaw(nullptr, 0), 0.0f);
  gimmick->owner = nullptr;
  EXPECT_FALSE(GetGimmickTransform(set_.get(), 0, &untouched, nullptr));
  EXPECT_FLOAT_EQ(GetGimmickYaw(set_.get(), 0), 0.0f);
  EXPECT_FLOAT_EQ(untouched.x, 7.0f);
}

// View 0's reference positions as the stage services give them.
struct ViewReference {
  hxgl::S_VECTOR4 player{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 camera{0.0f, 0.0f, 0.0f, 1.0f};
  bool hasPlayer = true;
};
ViewReference g_view;

bool ViewPosition(const hxgl::S_VECTOR4& p, bool has, float out[4]) {
  out[0] = p.x, out[1] = p.y, out[2] = p.z, out[3] = p.w;
  return has;
}

TEST_F(StageGimmickQueriesTest, TheViewCameraIsInABlowingGustsBoxBoundsIncluded) {
  g_view = ViewReference{};
  ScopedServices<&GetStageServices, &InstallStageServices> stage;
  stage->playerActorPosition = [](int32_t v, float out[4]) {
    return v == 0 && ViewPosition(g_view.player, g_view.hasPlayer, out);
  };
  stage->viewCameraPosition = [](int32_t v, float out[4]) {
    return v == 0 && ViewPosition(g_view.camera, true, out);
  };
  GetGameModeState()->flagsA.store(0);
  GetGameModeState()->flagsB.store(0);
  CGimmickGust gust;
  gust.kind = kGimmickKindGust;
  gust.state = CGimmickGust::kStateBlowing;
  gust.width = 400.0f;
  gust.length = 1000.0f;
  // The gust's frame: placed at x 1000, so camera x 1000 is its axis.
  gust.inverseFrame.m[3][0] = -1000.0f;
  struct Case {
    float x, z;
    bool inside;
  };
  const Case cases[] = {
      {1000.0f, 500.0f, true}, {1200.0f, 0.0f, true},   {800.0f, 1000.0f, true},
      {1201.0f, 10.0f, false}, {1000.0f, -1.0f, false}, {1000.0f, 1001.0f, false},
  };
  for (const Case& c : cases) {
    g_view.player = hxgl::S_VECTOR4{c.x, 50.0f, c.z, 1.0f};
    EXPECT_EQ(IsViewCameraInGust(&gust), c.inside) << c.x << "," << c.z;
  }
  g_view.player = hxgl::S_VECTOR4{1000.0f, 0.0f, 500.0f, 1.0f};
  ASSERT_TRUE(IsViewCameraInGust(&gust));
  gust.state = CGimmickGust::kStateCalm;
  EXPECT_FALSE(IsViewCameraInGust(&gust)) << "a calm gust";
  gust.state = CGimmickGust::kStateBlowing;
  gust.width = 0.0f;
  EXPECT_FALSE(IsViewCameraInGust(&gust)) << "a gust without its box";
  gust.width = 400.0f;
  g_view.hasPlayer = false;
  EXPECT_FALSE(IsViewCameraInGust(&gust)) << "no camera";
  g_view.hasPlayer = true;
  g_view.player.x = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(IsViewCameraInGust(&gust)) << "a camera that is not a number";
  AnsweringGimmick* notGust = Answering(29);
  notGust->state = CGimmickGust::kStateBlowing;
  EXPECT_FALSE(IsViewCameraInGust(notGust));
  EXPECT_FALSE(IsViewCameraInGust(nullptr));
  // In the camera modes the camera is asked, not the player.
  g_view.player = hxgl::S_VECTOR4{5000.0f, 0.0f, 500.0f, 1.0f};
  g_view.camera = hxgl::S_VECTOR4{1000.0f, 0.0f, 500.0f, 1.0f};
  EXPECT_FALSE(IsViewCameraInGust(&gust)) << "the player stands outside";
  GetGameModeState()->flagsA.store(kStageViewCameraModeA);
  EXPECT_TRUE(IsViewCameraInGust(&gust)) << "the camera stands inside";
  GetGameModeState()->flagsA.store(0);
}

}  // namespace

namespace {

// A ladder object standing on the ground at (x, 0, z), `height` high: part
// 0 has no anchor; part 1 is anchored 50 in front of its foot (towards -z),
// the anchor turned so that its up axis points along -z (its frame scaled
// by 2, as a scaled part's would be).
struct LadderObject {
  StageObjectGroup group;
  StageObjectPart parts[2];
  StagePartDefinition definition;
  StagePartLocator anchor;
  StagePartEffectDefinition bare;
  StagePartEffectDefinition anchored;

  LadderObject(float x, float z, float height) {
    anchor.attackId = 3;
    anchor.placement = hxgl::S_MATRIX44{{{1, 0, 0, 0}, {0, 0, -2, 0}, {0, 2, 0, 0}, {0, 0, -50, 1}}};
    definition.locators = &anchor;
    definition.locatorCount = 1;
    anchored.locatorCount = 1;
    group.firstEntry = parts;
    group.entryCount = 2;
    for (StageObjectPart& part : parts) {
      part.owner = &group;
      part.definition = &definition;
      part.effectDefinition = &bare;
      part.centre = hxgl::S_VECTOR4{x, height * 0.5f, z, 1.0f};
      part.worldMin = hxgl::S_VECTOR4{x - 20.0f, 0.0f, z - 5.0f, 1.0f};
      part.worldMax = hxgl::S_VECTOR4{x + 20.0f, height, z + 5.0f, 1.0f};
      part.worldMatrix = hxgl::S_MATRIX44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, 0, z, 1}}};
    }
    parts[1].effectDefinition = &anchored;
  }
};

class LadderSearchTest : public StageGimmickQueriesTest {
 protected:
  CGimmickLadder* Standing(float x, float z, float height = 500.0f) {
    objects_.push_back(std::make_unique<LadderObject>(x, z, height));
    CGimmickLadder* ladder = Ladder(11);
    ladder->owner = &objects_.back()->group;
    return ladder;
  }
  std::vector<std::unique_ptr<LadderObject>> objects_;
};

TEST_F(LadderSearchTest, TheNearestAnchoredPartGivesItsClimbLineAndLadderNumber) {
  Standing(0.0f, 1000.0f);
  Standing(0.0f, 1400.0f, 800.0f);
  StageLadderAnchor found;
  const hxgl::S_VECTOR4 nearFirst{0.0f, 0.0f, 1150.0f, 1.0f};
  ASSERT_TRUE(FindNearestLadderEntry(&nearFirst, set_.get(), false, &found));
  EXPECT_EQ(found.ladder, 0);
  // The climb starts at the anchor, ends on the top of the part's box over
  // its centre and faces along the anchor's up axis, brought to length 1.
  EXPECT_FLOAT_EQ(found.bottom.y, 0.0f);
  EXPECT_FLOAT_EQ(found.bottom.z, 950.0f);
  EXPECT_FLOAT_EQ(found.bottom.w, 1.0f);
  EXPECT_FLOAT_EQ(found.top.y, 500.0f);
  EXPECT_FLOAT_EQ(found.top.z, 1000.0f);
  EXPECT_FLOAT_EQ(found.axis.x, 0.0f);
  EXPECT_FLOAT_EQ(found.axis.y, 0.0f);
  EXPECT_FLOAT_EQ(found.axis.z, -1.0f);
  EXPECT_FLOAT_EQ(found.axis.w, 0.0f);

  // Height does not count, only x and z.
  const hxgl::S_VECTOR4 nearSecond{0.0f, 5000.0f, 1250.0f, 1.0f};
  ASSERT_TRUE(FindNearestLadderEntry(&nearSecond, set_.get(), false, &found));
  EXPECT_EQ(found.ladder, 1);
  EXPECT_FLOAT_EQ(found.top.y, 800.0f);

  // Strictly closer than 500.
  const hxgl::S_VECTOR4 justIn{0.0f, 0.0f, 1899.0f, 1.0f};
  EXPECT_TRUE(FindNearestLadderEntry(&justIn, set_.get(), false, &found));
  const hxgl::S_VECTOR4 edge{0.0f, 0.0f, 1900.0f, 1.0f};
  found = StageLadderAnchor{};
  EXPECT_FALSE(FindNearestLadderEntry(&edge, set_.get(), false, &found));
  EXPECT_EQ(found.ladder, -1) << "untouched when none is found";
  const hxgl::S_VECTOR4 nowhere{std::numeric_limits<float>::quiet_NaN(), 0.0f, 1000.0f, 1.0f};
  EXPECT_FALSE(FindNearestLadderEntry(&nowhere, set_.get(), false, &found));
  EXPECT_FALSE(FindNearestLadderEntry(nullptr, set_.get(), false, &found));
  EXPECT_FALSE(FindNearestLadderEntry(&nearFirst, nullptr, false, &found));
  EXPECT_FALSE(FindNearestLadderEntry(&nearFirst, set_.get(), false, nullptr));
}

TEST_F(LadderSearchTest, HiddenUnanchoredAndUnturnedPartsAndInactiveLaddersAreNotFound) {
  CGimmickLadder* ladder = Standing(0.0f, 1000.0f);
  LadderObject& object = *objects_.back();
  const hxgl::S_VECTOR4 point{0.0f, 0.0f, 1000.0f, 1.0f};
  StageLadderAnchor found;
  // Only ladders a player is near (state 1) when only active ones count.
  EXPECT_FALSE(FindNearestLadderEntry(&point, set_.get(), true, &found));
  ladder->state = CGimmickLadder::kStateNear;
  EXPECT_TRUE(FindNearestLadderEntry(&point, set_.get(), true, &found));
  ladder->state = CGimmickLadder::kStateHidden;
  EXPECT_TRUE(FindNearestLadderEntry(&point, set_.get(), false, &found)) << "any state otherwise";

  // A part without an anchor is passed by, however near: the anchored part
  // further away is taken.
  object.parts[1].centre.z = 1300.0f;
  ASSERT_TRUE(FindNearestLadderEntry(&point, set_.get(), false, &found));
  EXPECT_FLOAT_EQ(found.top.z, 1300.0f);
  object.parts[1].flags |= kStagePartHidden;
  EXPECT_FALSE(FindNearestLadderEntry(&point, set_.get(), false, &found)) << "hidden";
  // GetLadderAnchor takes the first anchored part, shown or not.
  ASSERT_TRUE(GetLadderAnchor(0, set_.get(), &found));
  EXPECT_EQ(found.ladder, 0);
  EXPECT_FLOAT_EQ(found.bottom.z, 950.0f);
  EXPECT_FALSE(GetLadderAnchor(1, set_.get(), &found));
  EXPECT_FALSE(GetLadderAnchor(64, set_.get(), &found));

  // An anchor of id -1 is none; one whose frame has no up axis left (or
  // one that is not a number) gives no facing and no climb.
  object.parts[1].flags = 0;
  object.anchor.attackId = -1;
  EXPECT_FALSE(FindNearestLadderEntry(&point, set_.get(), false, &found));
  object.anchor.attackId = 3;
  object.anchor.placement.m[1][2] = 0.0f;
  EXPECT_FALSE(FindNearestLadderEntry(&point, set_.get(), false, &found));
  object.anchor.placement.m[1][2] = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(GetLadderAnchor(0, set_.get(), &found));

  // A ladder without an object has no parts to climb.
  ladder->owner = nullptr;
  EXPECT_FALSE(GetLadderAnchor(0, set_.get(), &found));
}

// The climb runs from the anchor up to the box top: a part whose anchor
// sits at or above its box top has no line to climb (the officers'
// projection would send one standing inside it up a ladder that goes down,
// and take it at its top at once), so it is passed by like a part without
// an anchor and a ladder further away is taken.
TEST_F(LadderSearchTest, APartAnchoredAtOrAboveItsTopGivesNoClimbLine) {
  Standing(0.0f, 1000.0f);
  LadderObject& high = *objects_.back();
  Standing(0.0f, 1300.0f);
  const hxgl::S_VECTOR4 point{0.0f, 0.0f, 1000.0f, 1.0f};
  StageLadderAnchor found;
  for (const float anchorY : {600.0f, 500.0f}) {
    high.anchor.placement.m[3][1] = anchorY;
    ASSERT_TRUE(FindNearestLadderEntry(&point, set_.get(), false, &found)) << anchorY;
    EXPECT_EQ(found.ladder, 1) << anchorY;
    EXPECT_GT(found.top.y, found.bottom.y) << anchorY;
    EXPECT_FALSE(GetLadderAnchor(0, set_.get(), &found)) << anchorY;
  }
  high.anchor.placement.m[3][1] = 499.0f;
  ASSERT_TRUE(FindNearestLadderEntry(&point, set_.get(), false, &found));
  EXPECT_EQ(found.ladder, 0);
  EXPECT_FLOAT_EQ(found.bottom.y, 499.0f);
}

TEST_F(StageGimmickQueriesTest, TheOperableGimmickIsTheFirstInStateTwoWithinFiveHundred) {
  StageObjectRecord far;
  far.position = hxgl::S_VECTOR4{0.0f, 500.0f, 0.0f, 1.0f};
  StageObjectRecord near;
  near.position = hxgl::S_VECTOR4{300.0f, 0.0f, 399.0f, 1.0f};
  StageObjectRecord nearer;
  nearer.position = hxgl::S_VECTOR4{10.0f, 0.0f, 0.0f, 1.0f};
  AnsweringGimmick* idle = Answering(29);
  idle->owner = &nearer;
  idle->state = 1;
  AnsweringGimmick* unowned = Answering(29);
  unowned->state = 2;
  AnsweringGimmick* above = Answering(29);
  above->owner = &far;
  above->state = 2;
  AnsweringGimmick* first = Answering(29);
  first->owner = &near;
  first->state = 2;
  AnsweringGimmick* second = Answering(29);
  second->owner = &nearer;
  second->state = 2;

  const hxgl::S_VECTOR4 point{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 at{};
  int32_t index = -5;
  int32_t value = -5;
  // The first in table order, not the nearest; the gimmick 500 above the
  // point is not within 500.
  ASSERT_TRUE(FindOperableGimmickNear(set_.get(), &point, &at, &index, &value));
  EXPECT_EQ(index, 3);
  EXPECT_FLOAT_EQ(at.x, 300.0f);
  EXPECT_FLOAT_EQ(at.z, 399.0f);
  EXPECT_EQ(value, -1);
  first->state = 3;
  EXPECT_TRUE(FindOperableGimmickNear(set_.get(), &point, nullptr, &index, nullptr));
  EXPECT_EQ(index, 4);
  second->state = 0;
  index = -5;
  EXPECT_FALSE(FindOperableGimmickNear(set_.get(), &point, &at, &index, &value));
  EXPECT_EQ(index, -5) << "untouched";
  EXPECT_FALSE(FindOperableGimmickNear(nullptr, &point, &at, &index, &value));
  EXPECT_FALSE(FindOperableGimmickNear(set_.get(), nullptr, &at, &index, &value));
}

}  // namespace
