// The stage's ground and view frusta, the light pass's stage answers and the
// created officers' names as the shell installs them into the effects, the
// light manager, the render queue and the text getters.

#include "game/app/stage_view_answers_shell.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_model_step.h"
#include "game/actor/core/actor_services.h"
#include "game/app/game_services.h"
#include "game/app/game_system.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/game_state_root.h"
#include "game/data/tables/tables_services.h"
#include "game/data/tables/text_tables.h"
#include "game/effect/effect_play.h"
#include "game/effect/effect_services.h"
#include "game/render/frame/frame_light_sets.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/frame/render_queue.h"
#include "game/render/light/light_manager.h"
#include "game/render/light/light_services.h"
#include "game/render/manager/render_mgr.h"
#include "game/render/view/view_services.h"
#include "game/stage/stage_layout.h"
#include "game/stage/stage_object_set.h"
#include "game/stage/stage_environment.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_services.h"
#include "game/stage/stage_settings.h"
#include "game/stage/stage_terrain.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"
#include "tests/game/actor/core/scripted_actor.h"
#include "tests/support/stage_layout_fixture.h"

namespace {

constexpr uint32_t kAnswersHeapBytes = 32u << 20;

// The shell's services over a 4 x 4-cell stage (2,000 units a side)
// installed as set 0, with a render manager for the camera slots.
class StageViewAnswersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(stage_.Make(4, 4));
    if (GetRenderMgr() != nullptr) DestroyRenderMgr();
    manager_ = CreateRenderMgr();
    ASSERT_NE(manager_, nullptr);
    InitGameSystem(&system_);
    InstallGameServices(&system_);
  }
  void TearDown() override {
    RemoveGameServices();
    DestroyRenderMgr();
  }

  ScopedProgramHeap heap_{kAnswersHeapBytes};
  StageLayoutFixture stage_;
  GameSystem system_;
  RenderMgr* manager_ = nullptr;
};

// Camera slot 0 sees the unit box (x and y -1..1, z 0..1) of an identity
// view x projection; the effects, the lights and the actors cull against
// it once the stage has an object set, and nothing is outside without one
// or for a slot past the two.
TEST_F(StageViewAnswersTest, EffectsLightsAndActorsCullWithTheCameraSlotsFrusta) {
  hxgl::S_MATRIX44 identity{};
  for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
  manager_->cameraSlots[0].params.viewProjection = identity;
  const Effect::EffectServices& effects = Effect::GetEffectServices();
  const LightServices& lights = GetLightServices();
  struct Case {
    float x;
    float radius;
    bool inside;
  };
  const Case cases[] = {{0.0f, 0.1f, true}, {5.0f, 0.1f, false}, {5.0f, 4.5f, true}, {-1.2f, 0.1f, false}};

  const hxgl::S_VECTOR4 far{5.0f, 0.0f, 0.5f, 1.0f};
  const ActorServices& actor = GetActorServices();
  hxgl::S_VECTOR4 planes[6];
  ActorSystemGlobals& globals = GetActorSystemGlobals();
  const uint8_t wasActive = globals.viewActive[0].exchange(1);
  EXPECT_TRUE(effects.sphereInView(0, far, 0.1f)) << "no object set, no frustum";
  EXPECT_FALSE(actor.viewFrustumPlanes(0, planes));
  EXPECT_FALSE(IsActorCulledForView(0, &far, 0.1f));
  StageObjectSet objects;
  stage_.root.sets[0].objectSet = &objects;
  for (const Case& c : cases) {
    const hxgl::S_VECTOR4 centre{c.x, 0.0f, 0.5f, 1.0f};
    const float position[3] = {c.x, 0.0f, 0.5f};
    EXPECT_EQ(effects.sphereInView(0, centre, c.radius), c.inside) << c.x << " " << c.radius;
    EXPECT_EQ(lights.sphereInStageFrustum(0, position, c.radius), c.inside) << c.x << " " << c.radius;
    EXPECT_EQ(IsActorCulledForView(0, &centre, c.radius), !c.inside) << c.x << " " << c.radius;
  }
  EXPECT_TRUE(effects.sphereInView(2, far, 0.1f)) << "no third slot";
  EXPECT_TRUE(lights.sphereInStageFrustum(7, &far.x, 0.1f));
  EXPECT_FALSE(actor.viewFrustumPlanes(2, planes));
  EXPECT_FALSE(actor.viewFrustumPlanes(-1, planes));
  globals.viewActive[0].store(wasActive);
  stage_.root.sets[0].objectSet = nullptr;
}

// An effect stands on the active terrain: none without a terrain record,
// height 0 and the up normal over a terrain with no height map, and the
// collision surfaces and height grid add nothing where there are none.
TEST_F(StageViewAnswersTest, EffectsStandOnTheActiveStagesGround) {
  const Effect::EffectServices& effects = Effect::GetEffectServices();
  EXPECT_FALSE(effects.collisionWorldUpdating()) << "outside the collision step";
  const hxgl::S_VECTOR4 point{1000.0f, 500.0f, 1000.0f, 1.0f};
  hxgl::S_VECTOR4 normal{9.0f, 9.0f, 9.0f, 9.0f};
  float height = -1.0f;
  EXPECT_FALSE(Effect::GetGroundPoint(point, &normal, &height)) << "no terrain record";

  StageTerrain terrain;
  stage_.root.sets[0].terrain = &terrain;
  ASSERT_TRUE(Effect::GetGroundPoint(point, &normal, &height));
  EXPECT_EQ(height, 0.0f);
  EXPECT_EQ(normal.y, 1.0f);
  float grid = -1.0f;
  EXPECT_FALSE(effects.stageGridHeight(point, &grid)) << "the settings switch no height objects on";
  EXPECT_FALSE(effects.collisionGround(point, &normal, &height)) << "no collision surface";
  EXPECT_FALSE(effects.terrainGround(point, nullptr, &height));
  stage_.root.sets[0].terrain = nullptr;
}

// The light pass reads view 0's ambient kind of the drawn set's settings
// and the layout's 16-bit shadow switch at header byte 46.
TEST_F(StageViewAnswersTest, TheLightPassReadsTheStagesAmbientKindAndShadowSwitch) {
  const RenderFrameServices& frame = GetRenderFrameServices();
  EXPECT_EQ(frame.stageAmbientKind(), -1) << "no settings";
  StageSettings settings;
  stage_.root.sets[0].settings = &settings;
  StoreViewAmbientKind(settings, 0, 7);
  StoreViewAmbientKind(settings, 1, 3);
  EXPECT_EQ(frame.stageAmbientKind(), 7);
  stage_.root.sets[0].settings = nullptr;

  struct Case {
    uint8_t low;
    uint8_t high;
    bool on;
  };
  for (const Case& c : {Case{0, 0, false}, Case{1, 0, true}, Case{0, 1, true}}) {
    stage_.layout.header[kStageHeaderFlag] = c.low;
    stage_.layout.header[kStageHeaderFlag + 1] = c.high;
    EXPECT_EQ(frame.stageShadowSwitch(), c.on) << int{c.low} << " " << int{c.high};
  }
}

// The deferred pass runs on the drawing thread, a frame or two behind the
// stepping side: both answers come from the set of the block being drawn,
// which may still be the set the stepping side has left.
TEST_F(StageViewAnswersTest, TheLightPassReadsTheSetOfTheDrawnBlock) {
  const RenderFrameServices& frame = GetRenderFrameServices();
  if (GetRenderQueue() != nullptr) DestroyRenderQueue();
  RenderQueue* queue = CreateRenderQueue();
  ASSERT_NE(queue, nullptr);
  queue->ResyncForWorker();
  const uint32_t read = queue->GetReadIndex();
  ASSERT_NE(read, queue->GetWriteIndex());

  StageLayout next;
  StageSettings drawnSettings;
  StageSettings nextSettings;
  StoreViewAmbientKind(drawnSettings, 0, 7);
  StoreViewAmbientKind(nextSettings, 0, 3);
  stage_.root.sets[0].settings = &drawnSettings;
  stage_.root.sets[1].layout = &next;
  stage_.root.sets[1].settings = &nextSettings;
  stage_.root.setCount = 2;
  stage_.layout.header[kStageHeaderFlag] = 1;
  for (uint32_t b = 0; b < kStageFrameBuffers; ++b) stage_.root.activeSet[b] = b == read ? 0 : 1;
  EXPECT_TRUE(frame.stageShadowSwitch()) << "the drawn block's set 0 casts shadows";
  EXPECT_EQ(frame.stageAmbientKind(), 7);
  stage_.root.activeSet[read] = 1;
  EXPECT_FALSE(frame.stageShadowSwitch());
  EXPECT_EQ(frame.stageAmbientKind(), 3);

  for (uint32_t b = 0; b < kStageFrameBuffers; ++b) stage_.root.activeSet[b] = 0;
  stage_.root.sets[0].settings = nullptr;
  stage_.root.sets[1].layout = nullptr;
  stage_.root.sets[1].settings = nullptr;
  stage_.root.setCount = 1;
  DestroyRenderQueue();
}

// The light manager hands a view's light to the deferred lighting through
// the stage from the drawing thread's passes: the sun record of the frame
// block being drawn (the block being filled may already hold the next
// frame's light), its wetness (the record's last value) scaled by the
// manager's factor.
float g_submittedWetness = -1.0f;
int32_t g_submitted = 0;

TEST_F(StageViewAnswersTest, TheLightManagersViewLightReachesTheDeferredLighting) {
  ScopedServices<&GetStageServices, &InstallStageServices> stage;
  stage->submitSunLight = [](const float* record) {
    g_submittedWetness = record[kSunLightRecordFloats - 1];
    ++g_submitted;
  };
  g_submitted = 0;
  if (GetRenderQueue() != nullptr) DestroyRenderQueue();
  SubmitViewLightScaled(0);
  EXPECT_EQ(g_submitted, 0) << "no render queue";
  RenderQueue* queue = CreateRenderQueue();
  ASSERT_NE(queue, nullptr);
  queue->ResyncForWorker();
  ASSERT_NE(queue->GetReadIndex(), queue->GetWriteIndex());
  GetFrameLightBlock(queue->GetReadIndex())->lightParams[1].snowCover[12] = 2.0f;
  GetFrameLightBlock(queue->GetWriteIndex())->lightParams[1].snowCover[12] = 4.0f;
  SubmitViewLightScaled(1);
  EXPECT_EQ(g_submitted, 1);
  EXPECT_FLOAT_EQ(g_submittedWetness, 0.3f);
  SubmitViewLightByState(1);
  EXPECT_EQ(g_submitted, 2);
  EXPECT_EQ(g_submittedWetness, 0.0f) << "a view state other than 5";
  SubmitViewLightScaled(2);
  EXPECT_EQ(g_submitted, 2) << "no third view";
  DestroyRenderQueue();
}

// Persons 1,020..2,219 are named by their created officers: the own name,
// or the name of the copied character's person; a chain of copies that
// closes on itself answers the empty text rather than running forever.
TEST_F(StageViewAnswersTest, CreatedOfficersAreNamedThroughTheEditOfficerTable) {
  ASSERT_TRUE(AllocateEditOfficerTable());
  ASSERT_TRUE(AllocateCharacterTable());
  EditOfficerTable* table = GetEditOfficerTable();
  EditOfficerData* own = GetEditOfficerEntry(table, 170);  // officer 1,020, person 1,190
  ASSERT_NE(own, nullptr);
  std::strcpy(own->name, "Kasumi");
  EXPECT_STREQ(GetPersonName(1190), "Kasumi");

  // Entry 0 (person 1,020) copies character 900, whose person is 1,021;
  // entry 1 (person 1,021) copies character 901, whose person is 1,020.
  GetEditOfficerEntry(table, 0)->reference = 900;
  GetEditOfficerEntry(table, 1)->reference = 901;
  GetCharacterRecord(GetCharacterTable(), 900)->person = 1021;
  GetCharacterRecord(GetCharacterTable(), 901)->person = 1020;
  EXPECT_STREQ(GetPersonName(1020), "");
  // Once the chain ends in an own name, the copy shows it.
  GetEditOfficerEntry(table, 1)->reference = -1;
  std::strcpy(GetEditOfficerEntry(table, 1)->name, "Ren");
  EXPECT_STREQ(GetPersonName(1020), "Ren");

  ReleaseCharacterTable();
  ReleaseEditOfficerTable();
  EXPECT_STREQ(GetPersonName(1190), "") << "no table";
}

// The per-character texts pick their column by the character's model: an
// officer's character through the game-state root's map (a created
// officer's is its own record), its model only when 0..238.
TEST(OfficerModelAnswersTest, TheTextsReadTheOfficersCharacterModels) {
  ScopedProgramHeap heap(48u << 20);
  ASSERT_TRUE(heap.ok());
  ASSERT_TRUE(InitGameState());
  GameSystem system;
  InitGameSystem(&system);
  InstallGameServices(&system);
  const TablesServices& tables = GetTablesServices();
  SetRootOfficerCharacter(5, 7);
  SetRootOfficerCharacter(900, 900);
  SetRootOfficerCharacter(6, -1);
  struct Case {
    int32_t character;
    int16_t model;
    int32_t expected;
  };
  for (const Case& c : {Case{7, 100, 100}, Case{7, 238, 238}, Case{7, 239, -1}, Case{7, -1, -1}}) {
    GetCharacterRecord(GetCharacterTable(), c.character)->model = c.model;
    EXPECT_EQ(tables.characterModel(5), c.expected) << c.model;
  }
  GetCharacterRecord(GetCharacterTable(), 900)->model = 190;
  EXPECT_EQ(tables.editOfficerModel(900), 190);
  EXPECT_EQ(tables.characterModel(6), -1) << "an officer without a character";
  EXPECT_EQ(tables.characterModel(2103), -1) << "no such officer";
  RemoveGameServices();
  ReleaseGameState();
}

// The close-ups frame the player by its actor's model height scale; a
// player without an actor stands at 1.
class ActorModelViewAnswersTest : public ScriptedActorTest {};

TEST_F(ActorModelViewAnswersTest, TheCamerasReadThePlayersModelHeightScale) {
  services_->playerActorIndex = [](int32_t player) { return player == 0 ? 4 : -1; };
  ScriptedActor* player = Put(4, 20);
  player->model.heightScale = 0.85f;
  ViewServices view;
  FillActorModelViewServices(&view);
  EXPECT_FLOAT_EQ(view.actorHeightScale(0), 0.85f);
  EXPECT_EQ(view.actorHeightScale(1), 1.0f) << "no actor";
  EXPECT_EQ(view.actorHeightScale(2), 1.0f) << "no such player";
}

}  // namespace

namespace {

// Two real cameras on the camera slots, looking opposite ways from one eye:
// the actors cull against each slot's own frustum, so what lies in front of
// one camera is kept for its view and culled for the other.
TEST_F(StageViewAnswersTest, ActorsCullWithEachCameraSlotsRealView) {
  const hxgl::S_VECTOR4 eye{0.0f, 100.0f, -500.0f, 1.0f};
  const hxgl::S_VECTOR4 up{0.0f, 1.0f, 0.0f, 0.0f};
  const float fieldOfView = 0.8f;
  manager_->cameraSlots[0].Setup(eye, hxgl::S_VECTOR4{0.0f, 100.0f, 500.0f, 1.0f}, up, 0.0f, fieldOfView, 10.0f,
                                 20000.0f, 16.0f / 9.0f, 0.0f);
  manager_->cameraSlots[1].Setup(eye, hxgl::S_VECTOR4{0.0f, 100.0f, -1500.0f, 1.0f}, up, 0.0f, fieldOfView, 10.0f,
                                 20000.0f, 16.0f / 9.0f, 0.0f);
  StageObjectSet objects;
  stage_.root.sets[0].objectSet = &objects;
  ActorSystemGlobals& globals = GetActorSystemGlobals();
  const uint8_t wasActive[2] = {globals.viewActive[0].exchange(1), globals.viewActive[1].exchange(1)};
  const uint32_t wasFlags = globals.frameFlags.exchange(0);

  struct Case {
    hxgl::S_VECTOR4 centre;
    float radius;
    bool culled[2];
  };
  const Case cases[] = {
      {{0.0f, 0.0f, 0.0f, 1.0f}, 50.0f, {false, true}},         // ahead of slot 0
      {{0.0f, 0.0f, -2000.0f, 1.0f}, 50.0f, {true, false}},     // ahead of slot 1
      {{300.0f, 50.0f, 1500.0f, 1.0f}, 10.0f, {false, true}},   // off the axis, still inside slot 0
      {{5000.0f, 100.0f, -400.0f, 1.0f}, 10.0f, {true, true}},  // beside the eye: in neither
      {{0.0f, 100.0f, 30000.0f, 1.0f}, 10.0f, {true, true}},    // past slot 0's far plane
  };
  for (const Case& c : cases) {
    for (int32_t view = 0; view < 2; ++view) {
      EXPECT_EQ(IsActorCulledForView(view, &c.centre, c.radius), c.culled[view])
          << "view " << view << " at " << c.centre.x << " " << c.centre.y << " " << c.centre.z;
    }
  }

  globals.frameFlags.store(wasFlags);
  globals.viewActive[0].store(wasActive[0]);
  globals.viewActive[1].store(wasActive[1]);
  stage_.root.sets[0].objectSet = nullptr;
}

}  // namespace
