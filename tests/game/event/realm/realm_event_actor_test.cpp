// What the moves of a realm event scene ask of the cast's actors: the
// head turn of a look, its release, and the steering of a walk, seen on
// scripted actors standing at the members' demo actor indices.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/actor_rsc_tables.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_state_root.h"
#include "game/event/realm/realm_event_camera.h"
#include "game/event/realm/realm_event_cast.h"
#include "game/event/realm/realm_event_player.h"
#include "tests/game/actor/core/scripted_actor.h"
#include "tests/game/event/realm/realm_event_fixture.h"

namespace {

class RealmEventActorTest : public ScriptedActorTest {
 protected:
  void SetUp() override {
    ScriptedActorTest::SetUp();
    datawriters::RealmEventPackWriter pack = EmptyPack();
    world_->scenes[0] = {0, 0, 0, 0.0f, 0.0f, -1, 0};
    // x, z, reserved, target, snap, motion, facing, type, look, delay
    pack.moves[0] = {-1, -1, 0, 1, -1, -1, -1, -1, 100, -1};  // look ahead
    pack.moves[1] = {-1, -1, 0, 1, -1, -1, -1, -1, 2, -1};    // look at member 2
    pack.moves[2] = {-1, -1, 0, 1, -1, -1, -1, -1, 101, -1};  // stop looking
    pack.moves[3] = {-1, -1, 0, 1, -1, -1, -1, -1, 9, -1};    // look at nobody
    pack.moves[4] = {400, 0, 0, 1, -1, -1, -1, 0, -1, -1};    // walk
    pack.moves[5] = {0, 400, 0, 2, -1, -1, -1, 1, -1, -1};    // run
    // entry, point, start anchor, end anchor, duration, kind, delay, group
    pack.cameras[0] = {0, 2, 1, 2, 30, 7, 4, -1};
    NameSources(&pack, 0, 5, -1);
    pack.sourceTables = {Rows({{1, 100}, {2, 101}})};
    ASSERT_TRUE(world_->Attach(0, pack));
    BuildFirstEventCast(0, record());
    ASSERT_EQ(record()->castCount, 2);
    for (int32_t i = 0; i < 2; ++i) {
      record()->cast[i].head.actorIndex = 300 + i;
      record()->cast[i].head.indexAssigned = 1;
      actor_[i] = Put(300 + i, 20);
    }
  }

  RealmEventRecord* record() { return &world_->records[0]; }

  std::unique_ptr<RealmEventWorld> world_ = std::make_unique<RealmEventWorld>();
  ScriptedActor* actor_[2] = {};
};

TEST_F(RealmEventActorTest, LooksTurnTheHeadAndStopReleasesIt) {
  ApplyEventMove(record(), 0);
  ApplyEventMove(record(), 1);
  ApplyEventMove(record(), 3);
  const std::vector<ScriptedModel::Effector>& effectors = actor_[0]->model.effectors;
  ASSERT_EQ(effectors.size(), 2u) << "a look at a member not in the cast does nothing";
  EXPECT_EQ(effectors[0].kind, 8);
  EXPECT_EQ(effectors[0].target.x, 300.0f) << "the looking actor";
  EXPECT_EQ(effectors[0].target.y, -1.0f) << "ahead";
  EXPECT_EQ(effectors[1].target.y, 301.0f) << "member 2's actor";
  EXPECT_TRUE(actor_[0]->model.releasedEffectors.empty());
  ApplyEventMove(record(), 2);
  EXPECT_EQ(actor_[0]->model.releasedEffectors, std::vector<int32_t>{8});
  EXPECT_TRUE(actor_[1]->model.effectors.empty());
}

TEST_F(RealmEventActorTest, WalksSteerTheActorAndStopItWhenDone) {
  ApplyEventMove(record(), 4);
  ApplyEventMove(record(), 5);
  UpdateCastWalks(record());
  using Steer = std::pair<float, uint32_t>;
  ASSERT_EQ(actor_[0]->input.directions.size(), 1u);
  EXPECT_NEAR(actor_[0]->input.directions[0].first, 3.14159265f / 2.0f, 1e-5f);
  EXPECT_EQ(actor_[0]->input.directions[0].second, 3600u) << "a walk";
  ASSERT_EQ(actor_[1]->input.directions.size(), 1u);
  EXPECT_NEAR(actor_[1]->input.directions[0].first, 0.0f, 1e-5f);
  EXPECT_EQ(actor_[1]->input.directions[0].second, 14400u) << "a run";
  SnapCastToTarget(record());
  EXPECT_EQ(actor_[0]->input.directions.back(), (Steer{kEventWalkHeadingAtRest, 0u})) << "stopped";
  EXPECT_EQ(actor_[1]->input.directions.back(), (Steer{kEventWalkHeadingAtRest, 0u}));
}

}  // namespace

TEST_F(RealmEventActorTest, CameraAnchorsCarryThePointsToTheirMembersActors) {
  RealmEventCameraAnchor& point = world_->request->cameraAnchors[2];
  for (int32_t i = 0; i < 12; ++i) point.values[i] = 10 * (i + 1);
  actor_[0]->position.Position = hxgl::S_VECTOR4{500.0f, 20.0f, -300.0f, 1.0f};
  actor_[1]->position.Position = hxgl::S_VECTOR4{-40.0f, 0.0f, 80.0f, 1.0f};

  StartEventCamera(record(), 0);
  const EventPendingCamera& pending = record()->pendingCamera;
  ASSERT_EQ(pending.entry, &record()->tables.cameras[0]);
  // Start: member 1 (actor 300); end: member 2 (actor 301).
  EXPECT_FLOAT_EQ(pending.startEye.x, 510.0f);
  EXPECT_FLOAT_EQ(pending.startEye.y, 40.0f);
  EXPECT_FLOAT_EQ(pending.startEye.z, -270.0f);
  EXPECT_FLOAT_EQ(pending.startTarget.x, 540.0f);
  EXPECT_FLOAT_EQ(pending.startTarget.z, -240.0f);
  EXPECT_FLOAT_EQ(pending.endEye.x, 30.0f);
  EXPECT_FLOAT_EQ(pending.endEye.z, 170.0f);
  EXPECT_FLOAT_EQ(pending.endTarget.y, 110.0f);
  EXPECT_FLOAT_EQ(pending.endTarget.w, 1.0f);
}

// Shots are framed for a standard body: a member half that height moves
// both points by (2 - 0.5)(1 - 0.5) of its anchor node's offset first.
TEST_F(RealmEventActorTest, CameraAnchorsAllowForTheMembersBodyHeight) {
  ASSERT_TRUE(InitGameState());
  ASSERT_TRUE(CreateActorRscSet());
  constexpr int32_t kCharacter = 70;
  constexpr int32_t kBody = 7;
  SetRootOfficerCharacter(record()->cast[0].head.characterRow, kCharacter);
  GetCharacterRecord(GetCharacterTable(), kCharacter)->kind = kBody;
  const int16_t percent = 50;
  std::memcpy(GetActorRscSet()->tables.bytes + GetActorRscTableLayout(2).offset + kBody * 22, &percent, 2);
  RealmEventCameraAnchor& point = world_->request->cameraAnchors[2];
  for (int32_t i = 0; i < 12; ++i) point.values[i] = 10 * (i + 1);
  actor_[0]->position.Position = hxgl::S_VECTOR4{500.0f, 20.0f, -300.0f, 1.0f};
  actor_[0]->model.drawable = true;
  actor_[0]->model.node12.m[3][0] = 540.0f;  // 40 to the side
  actor_[0]->model.node12.m[3][1] = 120.0f;  // 100 up
  actor_[0]->model.node12.m[3][2] = -300.0f;
  actor_[0]->model.node12.m[3][3] = 1.0f;

  StartEventCamera(record(), 0);
  const EventPendingCamera& pending = record()->pendingCamera;
  ASSERT_EQ(pending.entry, &record()->tables.cameras[0]);
  EXPECT_FLOAT_EQ(pending.startEye.x, 10.0f - 30.0f + 500.0f);
  EXPECT_FLOAT_EQ(pending.startEye.y, 20.0f - 75.0f + 20.0f);
  EXPECT_FLOAT_EQ(pending.startEye.z, 30.0f - 300.0f);
  EXPECT_FLOAT_EQ(pending.startTarget.y, 50.0f - 75.0f + 20.0f);
  EXPECT_FLOAT_EQ(pending.endEye.x, 70.0f) << "member 2's model is not drawn: its node is its position";
  DestroyActorRscSet();
  // The tables live on the program heap the next test starts afresh.
  ReleaseGameState();
}

// The stage hides whatever stands past x = 100; the centres it was asked
// about are kept to show where the body sphere sits.
static std::vector<hxgl::S_VECTOR4>& AskedCastCentres() {
  static std::vector<hxgl::S_VECTOR4> centres;
  return centres;
}

TEST_F(RealmEventActorTest, MembersOutOfSightAreUnseenAndStandAsPlaced) {
  AskedCastCentres().clear();
  services_->stageOcclusionTest = [](const hxgl::S_VECTOR4* centre, int32_t view, float radius) {
    EXPECT_EQ(view, 0);
    EXPECT_FLOAT_EQ(radius, 5.0f) << "half the body height";
    AskedCastCentres().push_back(*centre);
    return centre->x > 100.0f;
  };
  ActorSystemGlobals& globals = GetActorSystemGlobals();
  globals.viewActive[0] = 1;
  actor_[1]->position.Position = hxgl::S_VECTOR4{500.0f, 20.0f, 0.0f, 1.0f};
  for (int32_t i = 0; i < 2; ++i) {
    record()->cast[i].unseen = 1 - i;
    record()->cast[i].source.facing = 90;
    record()->cast[i].head.rotation.y = 0.25f;
  }

  UpdateCastVisibility(record());
  EXPECT_EQ(record()->cast[0].unseen, 0);
  EXPECT_FLOAT_EQ(record()->cast[0].head.rotation.y, 0.25f) << "a member in sight keeps its facing";
  EXPECT_EQ(record()->cast[1].unseen, 1);
  EXPECT_NEAR(record()->cast[1].head.rotation.y, 3.14159265f / 2.0f, 1e-5f) << "back to the source's degrees";
  ASSERT_EQ(AskedCastCentres().size(), 2u);
  EXPECT_FLOAT_EQ(AskedCastCentres()[1].y, 25.0f) << "the position raised by half the body height";

  // Without camera view 0 nobody can be seen.
  globals.viewActive[0] = 0;
  UpdateCastVisibility(record());
  EXPECT_EQ(record()->cast[0].unseen, 1);
  EXPECT_NEAR(record()->cast[0].head.rotation.y, 3.14159265f / 2.0f, 1e-5f);

  // A member whose actor is gone is left alone.
  record()->cast[0].unseen = 0;
  manager_->actors[300] = nullptr;
  UpdateCastVisibility(record());
  EXPECT_EQ(record()->cast[0].unseen, 0);
  manager_->actors[300] = actor_[0];
}
