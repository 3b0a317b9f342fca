// The stage's members that the shell fills from the owners it sees: the
// players' actors, the parts' collision in the collision world, the area
// effects' effect objects and the deferred sun light, each reached through
// the stage operation that asks for it.

#include "game/app/stage_owner_services.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/gfx/material_accessories.h"
#include "game/actor/collision/collision_world_context.h"
#include "game/app/game_services.h"
#include "game/app/game_system.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/effect/effect_handles.h"
#include "game/effect/effect_operate_manager.h"
#include "game/effect/effect_play.h"
#include "game/stage/stage_area_effects.h"
#include "game/stage/stage_environment.h"
#include "game/stage/stage_helpers.h"
#include "game/stage/stage_object_lod.h"
#include "game/stage/stage_services.h"
#include "tests/game/actor/core/scripted_actor.h"
#include "tests/game/effect/effect_fixture.h"
#include "tests/support/gimmick_fixture.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_services.h"

namespace {

using ScopedStageServices = ScopedServices<&GetStageServices, &InstallStageServices>;

// The shell's set is what InstallGameServices puts in, and removing the
// game services brings the defaults back.
TEST(StageOwnerServices, TheShellInstallsThemWithItsOtherStageMembers) {
  const StageServices defaults{};
  GameSystem system;
  InitGameSystem(&system);
  InstallGameServices(&system);
  const StageServices& stage = GetStageServices();
  EXPECT_NE(stage.playerActorPosition, defaults.playerActorPosition);
  EXPECT_NE(stage.createPartCollision, defaults.createPartCollision);
  EXPECT_NE(stage.releasePartCollision, defaults.releasePartCollision);
  EXPECT_NE(stage.submitSunLight, defaults.submitSunLight);
  EXPECT_NE(stage.effectObjectExists, defaults.effectObjectExists);
  EXPECT_NE(stage.stopEffectObject, defaults.stopEffectObject);
  EXPECT_NE(stage.moveEffectObject, defaults.moveEffectObject);
  EXPECT_NE(stage.baseOwnerRecord, defaults.baseOwnerRecord);
  // Without a deferred lighting manager the engine's snow-cover settings
  // keep their values.
  const float rate = hxgl::GetSnowCoverSettings().rateScale;
  float record[kSunLightRecordFloats] = {};
  record[kSunLightRecordFloats - 1] = rate + 7.0f;
  stage.submitSunLight(record);
  EXPECT_EQ(hxgl::GetSnowCoverSettings().rateScale, rate);
  RemoveGameServices();
  EXPECT_EQ(GetStageServices().playerActorPosition, defaults.playerActorPosition);
  EXPECT_EQ(GetStageServices().createPartCollision, defaults.createPartCollision);
}

// A base's holder is its unit's side while the unit stands; a defeated
// unit, a base past the units or no battle data holds nothing.
TEST(StageOwnerServices, ABasesHolderIsItsUnitsSide) {
  ScopedStageServices stage;
  FillStageOwnerServices(&*stage);
  {
    ScopedBattleData battle;
    battle->units[7].side = 1;
    battle->units[8].side = 0;
    battle->units[8].flags = kUnitFlagLeader;
    battle->units[9].side = 0;
    battle->units[9].flags = kUnitFlagDefeated | kUnitFlagLeader;
    struct Case {
      int32_t base, side;
      bool side0, side1, flag4;
    } const cases[] = {{7, 1, false, true, false},
                       {8, 0, true, false, true},
                       {9, kStageNoOwnerSide, false, false, false},
                       {149, kStageNoOwnerSide, false, false, false},
                       {-1, kStageNoOwnerSide, false, false, false}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.base);
      EXPECT_EQ(GetStageBaseOwnerSide(c.base), c.side);
      EXPECT_TRUE(IsObjectOwnedBySide(kStageOwnedAlways, c.base));
      EXPECT_EQ(IsObjectOwnedBySide(kStageOwnedBySide0, c.base), c.side0);
      EXPECT_EQ(IsObjectOwnedBySide(kStageOwnedBySide1, c.base), c.side1);
      EXPECT_EQ(IsBaseFlagSet(c.base), c.flag4);
    }
    int32_t side = -1;
    uint8_t flags = 0;
    EXPECT_FALSE(stage->baseOwnerRecord(150, &side, &flags)) << "past the units";
    EXPECT_FALSE(stage->baseOwnerRecord(7, nullptr, &flags));
  }
  BattleDataBlock* before = GetBattleDataBlock();
  SetBattleDataBlock(nullptr);
  EXPECT_EQ(GetStageBaseOwnerSide(7), kStageNoOwnerSide) << "no battle data";
  SetBattleDataBlock(before);
}

// A view's position outside the camera mode is its player's actor's; a
// player without an actor, or an empty actor slot, gives none.
class StagePlayerPositionTest : public ScriptedActorTest {
 protected:
  void SetUp() override {
    ScriptedActorTest::SetUp();
    FillStageOwnerServices(&*stage_);
  }
  ScopedStageServices stage_;
};

TEST_F(StagePlayerPositionTest, AViewsPointIsItsPlayersActor) {
  services_->playerActorIndex = [](int32_t player) { return player == 0 ? 3 : 9; };
  GameModeState* mode = GetGameModeState();
  ASSERT_NE(mode, nullptr);
  const uint32_t savedA = mode->flagsA.load();
  const uint32_t savedB = mode->flagsB.load();
  mode->flagsA.store(0);
  mode->flagsB.store(0);
  ScriptedActor* player = Put(3, 5, 11.0f, 12.0f);
  player->position.Position.y = 4.0f;
  player->position.Position.w = 0.0f;
  hxgl::S_VECTOR4 at{};
  ASSERT_TRUE(GetViewCameraPosition(0, &at));
  EXPECT_EQ(at.x, 11.0f);
  EXPECT_EQ(at.y, 4.0f);
  EXPECT_EQ(at.z, 12.0f);
  EXPECT_EQ(at.w, 1.0f) << "a point whatever the actor's w";
  EXPECT_FALSE(GetViewCameraPosition(1, &at)) << "actor slot 9 is empty";
  float out[4] = {};
  EXPECT_FALSE(GetStageServices().playerActorPosition(2, out)) << "no third player";
  EXPECT_FALSE(GetStageServices().playerActorPosition(0, nullptr));
  mode->flagsA.store(savedA);
  mode->flagsB.store(savedB);
}

// The level-of-detail pass makes a part's collision objects in the
// collision world and hands them back once the part has no collision.
class StagePartCollisionTest : public GimmickFixture {
 protected:
  void SetUp() override {
    GimmickFixture::SetUp();
    FillStageOwnerServices(&*stage_);
    for (StagePartDefinition& definition : partDefinitions_) definition.farCollision = 1;
    set_.groups = &owner_;
    set_.groupCount = 1;
  }
  ScopedStageServices stage_;
  StageObjectSet set_;
};

TEST_F(StagePartCollisionTest, TheLevelOfDetailPassMakesAndReleasesThePartsCollision) {
  parts_[1].flags |= kStagePartNoCollision;
  UpdateObjectLevelOfDetail(&set_);
  for (int32_t k = 0; k < 2; ++k) {
    const int32_t id = parts_[0].collisionIds[k];
    ASSERT_NE(id, -1) << "shape " << k;
    EXPECT_NE(GetCollisionObject(id), nullptr);
    EXPECT_EQ(GetCollisionOwnerById(id), 40u) << "owned by the part's object id";
  }
  EXPECT_EQ(parts_[1].collisionIds[0], -1) << "a part without collision gets none";
  EXPECT_NE(parts_[2].collisionIds[0], -1);
  EXPECT_EQ(LiveObjects(), 4);

  parts_[0].flags |= kStagePartNoCollision;
  set_.lodTimer = 0.0f;
  UpdateObjectLevelOfDetail(&set_);
  EXPECT_EQ(parts_[0].collisionIds[0], -1);
  EXPECT_EQ(parts_[0].collisionIds[1], -1);
  EXPECT_EQ(LiveObjects(), 2) << "part 0's two objects wait in the release list";

  // A dynamic part keeps what it has when it loses its collision flag.
  parts_[2].collisionKind = kStagePartCollisionDynamic;
  parts_[2].flags |= kStagePartNoCollision;
  set_.lodTimer = 0.0f;
  UpdateObjectLevelOfDetail(&set_);
  EXPECT_NE(parts_[2].collisionIds[0], -1);
}

}  // namespace

namespace Effect::test {
namespace {

// An area sub-effect's effect object is stopped with a fade and moved with
// its drift on the effect root; a handle naming no object reaches nothing.
class StageAreaEffectObjectTest : public EffectRootTest {
 protected:
  void SetUp() override {
    EffectRootTest::SetUp();
    FillStageOwnerServices(&*stage_);
    stage_->gimmickDriftAt = [](const float*, float out[4]) {
      out[0] = 5.0f;
      out[1] = 0.0f;
      out[2] = -2.0f;
      out[3] = 0.0f;
      return true;
    };
    ASSERT_TRUE(root_->SetUpMemory());
    g_frame.exists = true;  // the operations wait in the deferred queue
  }
  const EffectOperateRecord* Deferred(int32_t kind, const CNormalEffectObject* object) const {
    for (uint32_t i = 0; i < CEffectOperateManager::kRecordCount; ++i) {
      const EffectOperateRecord* record = root_->queueB.GetRecord(i);
      if (record->kind == kind && record->object == object) return record;
    }
    return nullptr;
  }
  ScopedStageServices stage_;
};

TEST_F(StageAreaEffectObjectTest, TheSubEffectsObjectIsMovedAndStoppedOnTheRoot) {
  const uint32_t* reference = CreateAndPlayAtPosition(40, hxgl::S_VECTOR4{10.0f, 0.0f, 20.0f, 1.0f}, 1.0f);
  ASSERT_NE(reference, nullptr);
  CNormalEffectObject* object = FindEffectObject(*reference);
  ASSERT_NE(object, nullptr);
  StageAreaEffectEntry entry;
  StageAreaSubEffect& slot = entry.slots[0];
  slot.effect = static_cast<int32_t>(*reference);
  slot.position = hxgl::S_VECTOR4{10.0f, 0.0f, 20.0f, 1.0f};
  ASSERT_TRUE(GetStageServices().effectObjectExists(slot.effect));

  MoveAreaSubEffect(&slot);
  const EffectOperateRecord* move = Deferred(EOP_SET_MATRIX, object);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->matrix.m[3][0], 15.0f);
  EXPECT_EQ(move->matrix.m[3][2], 18.0f);
  EXPECT_EQ(move->matrix.m[3][3], 1.0f);

  StopAreaSubEffect(&entry, 0, false);
  const EffectOperateRecord* stop = Deferred(EOP_STOP, object);
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(stop->fade, 1);
  EXPECT_EQ(slot.effect, kAreaNoEffect);

  // A second object of the same effect has an instance serial in its
  // handle; its sub-effect still stops it.
  const uint32_t* second = CreateAndPlayAtPosition(40, hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(HandleSerial(*second), 0u);
  CNormalEffectObject* secondObject = FindEffectObject(*second);
  ASSERT_NE(secondObject, nullptr);
  entry.slots[1].effect = static_cast<int32_t>(*second);
  StopAreaSubEffect(&entry, 1, false);
  EXPECT_NE(Deferred(EOP_STOP, secondObject), nullptr);

  // Handles that name no object: nothing is queued.
  const uint32_t queued = root_->queueB.GetQueuedCount();
  const StageServices& stage = GetStageServices();
  const float point[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  for (const int32_t handle : {-1, static_cast<int32_t>(MakeEffectHandle(40, 5)), 41}) {
    EXPECT_FALSE(stage.effectObjectExists(handle)) << handle;
    stage.stopEffectObject(handle);
    stage.moveEffectObject(handle, point);
  }
  stage.moveEffectObject(static_cast<int32_t>(*reference), nullptr);
  EXPECT_EQ(root_->queueB.GetQueuedCount(), queued);
}

}  // namespace
}  // namespace Effect::test
