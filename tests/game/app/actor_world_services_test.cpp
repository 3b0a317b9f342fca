// The actor services the shell fills from the world's owners: the render
// manager's scene and views, the render queue's cameras, the stage's
// settings and collision heights, the animal records, the frame rate, the
// effect root's action manager and shared packs, the light manager's point
// lights and class periods, and the edit table's officers.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/core/frame_timer.h"
#include "engine/core/memory/program_heap.h"
#include "game/actor/core/act_module_effect_base.h"
#include "game/actor/core/actor_services.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/app/game_services.h"
#include "game/app/game_system.h"
#include "game/data/state/animal_record.h"
#include "game/effect/action_effect_manager.h"
#include "game/effect/effect_root.h"
#include "game/render/frame/frame_light_sets.h"
#include "game/render/frame/render_queue.h"
#include "game/render/light/light_manager.h"
#include "game/render/manager/render_mgr.h"
#include "game/stage/stage_environment.h"
#include "game/stage/stage_layout.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_settings.h"
#include "tests/game/actor/collision/stage_collision_world.h"
#include "tests/support/stage_layout_fixture.h"

namespace {

// The shell's services over a program heap of the test's.
class ActorWorldServicesTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeapBytes = 24u << 20;

  void SetUp() override {
    alignas(16) static uint8_t heap[kHeapBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(heap, kHeapBytes));
    InitGameSystem(&system_);
    InstallGameServices(&system_);
  }
  void TearDown() override {
    if (GetEditTable() != nullptr) DestroyEditTable();
    if (GetLightManager() != nullptr) DestroyLightManager();
    if (Effect::g_pEffectRoot != nullptr) Effect::DestroyEffectRoot();
    if (GetRenderQueue() != nullptr) DestroyRenderQueue();
    if (GetRenderMgr() != nullptr) DestroyRenderMgr();
    RemoveGameServices();
    GetProgramHeap().heap.Init(nullptr, 0);
  }

  GameSystem system_;
};

// An attack's element turns the trails 13 and 23 into the element type's
// pair; type 4 has no second effect, type 6 and other effects keep theirs.
TEST_F(ActorWorldServicesTest, AnElementTurnsTheTrailsIntoItsPair) {
  const ActorServices& actor = GetActorServices();
  struct Case {
    int32_t type;
    int32_t effect;
    int32_t wantEffect;
    int32_t wantSecond;
  } const cases[] = {{0, 13, 14, 15}, {1, 23, 16, 17}, {7, 13, 16, 17}, {2, 13, 18, 19}, {3, 23, 20, 21},
                     {4, 13, 22, -1}, {5, 23, 37, 38}, {6, 13, 13, -1}, {0, 300, 300, -1}};
  for (const Case& c : cases) {
    int32_t effect = c.effect;
    int32_t second = -1;
    actor.elementEffectPair(c.type, &effect, &second);
    EXPECT_EQ(effect, c.wantEffect) << c.type << " " << c.effect;
    EXPECT_EQ(second, c.wantSecond) << c.type << " " << c.effect;
  }
}

// A footstep effect is the action manager's surface hit of its type: the
// row of the type, the column of the ground material (8: in the air). The
// effect numbers map through the effect root's remap table.
TEST_F(ActorWorldServicesTest, TheMotionEventsFootstepsAreSurfaceHitsOfTheActionManager) {
  const ActorServices& actor = GetActorServices();
  EXPECT_EQ(actor.remapEffectId(2650), 2650);
  EXPECT_EQ(actor.remapEffectId(2651), 1934) << "the second view's screen effects";
  EXPECT_EQ(actor.remapEffectId(2681), -1);
  struct Type {
    int32_t effect;
    int32_t type;
  };
  for (const Type& c : {Type{1420, 0}, Type{1427, 1}, Type{1448, 4}, Type{1421, -1}, Type{41, -1}}) {
    EXPECT_EQ(actor.footstepTypeOfEffect(c.effect), c.type) << c.effect;
  }

  ActionEffectRequest request;
  request.ownerKey = 30;
  request.attach = 0;
  actor.requestFootstep(1, 8, &request);  // no root: nothing, and no fault
  ASSERT_NE(Effect::CreateEffectRoot(), nullptr);
  Effect::CActionEffectManager& manager = Effect::g_pEffectRoot->actionManager;
  struct Step {
    int32_t key;
    int32_t material;
    int32_t id;
  };
  for (const Step& c : {Step{30, 8, 1431}, Step{31, 2, 1429}, Step{32, 0, 1427}}) {
    request.ownerKey = c.key;
    actor.requestFootstep(1, c.material, &request);
    const Effect::ActionEffectEntry* entry = manager.FindEntryOfKind(1, c.key);
    ASSERT_NE(entry, nullptr) << c.material;
    EXPECT_EQ(entry->ids[0], c.id) << c.material;
  }
  request.ownerKey = 33;
  actor.requestFootstep(5, 0, &request);
  actor.requestFootstep(1, 16, &request);
  actor.requestFootstep(1, 0, nullptr);
  for (uint32_t kind = 0; kind < 6; ++kind) EXPECT_EQ(manager.FindEntryOfKind(kind, 33), nullptr) << kind;
}

// A weapon type's effect set is the effect root's shared pack of that
// number: a failed load keeps its reservation until the release gives it
// back; types of 125 and more, or without a root, reserve nothing.
TEST_F(ActorWorldServicesTest, TheWeaponTypeEffectSetsAreTheEffectRootsSharedPacks) {
  const ActorServices& actor = GetActorServices();
  EXPECT_FALSE(actor.loadWeaponTypeEffect(3)) << "no root";
  actor.releaseSharedEffect(3);
  ASSERT_NE(Effect::CreateEffectRoot(), nullptr);
  const Effect::SEffectPacks& packs = Effect::g_pEffectRoot->packs;
  const auto holders = [&packs](int32_t key) {
    uint32_t count = 0;
    for (const Effect::SharedPackSlot& slot : packs.SharedSlots) {
      if (slot.refCount > 0 && slot.sharedKey == key) count += slot.refCount;
    }
    return count;
  };
  EXPECT_FALSE(actor.loadWeaponTypeEffect(3)) << "the pack file cannot be read here";
  EXPECT_EQ(holders(3), 1u) << "the reservation stays";
  EXPECT_TRUE(actor.loadWeaponTypeEffect(3)) << "a held set only counts one more";
  EXPECT_EQ(holders(3), 2u);
  actor.releaseSharedEffect(3);
  actor.releaseSharedEffect(3);
  EXPECT_EQ(holders(3), 0u);
  EXPECT_FALSE(actor.loadWeaponTypeEffect(125));
  EXPECT_FALSE(actor.loadWeaponTypeEffect(-1));
  EXPECT_EQ(holders(125) + holders(-1), 0u);
}

// The models resolve against the render manager's scene; the second view
// is drawn while split view is on and slot 0 leaves it room.
TEST_F(ActorWorldServicesTest, TheNodeRegistryAndTheSecondViewAreTheRenderManagers) {
  const ActorServices& actor = GetActorServices();
  EXPECT_EQ(actor.actorNodeRegistry(), nullptr) << "no manager";
  EXPECT_FALSE(actor.secondViewShown());
  RenderMgr* manager = CreateRenderMgr();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(actor.actorNodeRegistry(), RenderScene());
  EXPECT_EQ(actor.actorNodeRegistry(), manager->scene);
  struct Case {
    uint8_t split;
    uint8_t fullHeight;
    bool shown;
  };
  for (const Case& c : {Case{1, 0, true}, Case{1, 1, false}, Case{0, 0, false}}) {
    manager->splitView = c.split;
    manager->cameraSlots[0].fullHeight = c.fullHeight;
    EXPECT_EQ(actor.secondViewShown(), c.shown) << int{c.split} << " " << int{c.fullHeight};
  }
}

// The rim light's direction is the view camera of the render queue's
// block, eye to target, of unit length.
TEST_F(ActorWorldServicesTest, TheViewCameraDirectionIsTheQueuedCameraOfTheBlock) {
  const ActorServices& actor = GetActorServices();
  hxgl::S_VECTOR4 out{9.0f, 9.0f, 9.0f, 9.0f};
  EXPECT_FALSE(actor.viewCameraDirection(0, 0, &out)) << "no queue";
  RenderQueue* queue = CreateRenderQueue();
  ASSERT_NE(queue, nullptr);
  hxgl::CCamera first;
  hxgl::CCamera second;
  first.params.eye = {0.0f, 0.0f, 0.0f, 1.0f};
  first.params.target = {0.0f, 0.0f, 10.0f, 1.0f};
  first.params.up = {0.0f, 1.0f, 0.0f, 0.0f};
  second.params = first.params;
  second.params.eye = {3.0f, 4.0f, 0.0f, 1.0f};
  second.params.target = {0.0f, 0.0f, 0.0f, 1.0f};
  const hxgl::CCamera* const cameras[kRenderQueueViews] = {&first, &second};
  queue->CaptureCameras(2, cameras);
  ASSERT_TRUE(actor.viewCameraDirection(0, 2, &out));
  EXPECT_NEAR(out.z, 1.0f, 1e-6f);
  EXPECT_EQ(out.w, 0.0f);
  ASSERT_TRUE(actor.viewCameraDirection(1, 5, &out)) << "blocks count modulo 3";
  EXPECT_NEAR(out.x, -0.6f, 1e-6f);
  EXPECT_NEAR(out.y, -0.8f, 1e-6f);
  // A camera whose eye is its target has no direction.
  second.params.target = second.params.eye;
  queue->CaptureCameras(2, cameras);
  out = {9.0f, 9.0f, 9.0f, 9.0f};
  EXPECT_FALSE(actor.viewCameraDirection(1, 2, &out));
  EXPECT_FALSE(actor.viewCameraDirection(2, 2, &out));
  EXPECT_FALSE(actor.viewCameraDirection(-1, 2, &out));
  EXPECT_EQ(out.x, 9.0f);
  EXPECT_FALSE(actor.viewCameraDirection(0, 2, nullptr));
}

// The weather the actors see is view 0's ambient kind of the stage
// settings; the offset pass reads each view's kind and hands the drawn
// block's light to the deferred lighting.
TEST_F(ActorWorldServicesTest, TheStageWeatherAndViewModesAreTheSettingsAmbientKinds) {
  const ActorServices& actor = GetActorServices();
  EXPECT_EQ(actor.submitViewLightToDeferred, &SubmitDrawnViewLightToDeferred);
  StageRoot* before = GetStageRoot();
  InstallStageRoot(nullptr);
  EXPECT_EQ(actor.stageWeatherMode(), -1) << "no stage";
  EXPECT_EQ(actor.stageSetViewMode(0), -1);
  StageRoot root;
  StageSettings settings;
  root.sets[0].settings = &settings;
  root.stageNumber[0] = 3;
  root.setCount = 1;
  root.defaultSet = 0;
  InstallStageRoot(&root);
  EXPECT_EQ(actor.stageWeatherMode(), -1) << "settings without weather";
  StoreViewAmbientKind(settings, 0, 4);
  StoreViewAmbientKind(settings, 1, 5);
  EXPECT_EQ(actor.stageWeatherMode(), 4);
  EXPECT_EQ(actor.stageSetViewMode(0), 4);
  EXPECT_EQ(actor.stageSetViewMode(1), 5);
  EXPECT_EQ(actor.stageSetViewMode(2), -1);
  EXPECT_EQ(actor.stageSetViewMode(-1), -1);
  InstallStageRoot(before);
}

// A mount's burst limit is the unsigned word at byte 14 of its animal
// record; a number without a record has none.
TEST_F(ActorWorldServicesTest, TheBurstLimitIsTheAnimalRecordsWordAtByte14) {
  const ActorServices& actor = GetActorServices();
  const bool ownTable = GetAnimalTable() == nullptr;
  if (ownTable) {
    EXPECT_EQ(actor.vehicleBurstThreshold(0), -1) << "no table";
    ASSERT_TRUE(AllocateAnimalTable());
  }
  AnimalRecord* record = GetAnimalRecord(GetAnimalTable(), 279);
  ASSERT_NE(record, nullptr);
  const auto* bytes = reinterpret_cast<uint8_t*>(record);
  record->stats[3] = 40000;  // above the signed range: read unsigned
  EXPECT_EQ(bytes[14] | (bytes[15] << 8), 40000);
  EXPECT_EQ(actor.vehicleBurstThreshold(279), 40000);
  EXPECT_EQ(actor.vehicleBurstThreshold(280), -1);
  EXPECT_EQ(actor.vehicleBurstThreshold(-1), -1);
  if (ownTable) ReleaseAnimalTable();
}

// The ticks a frame advances follow the current frame rate.
TEST_F(ActorWorldServicesTest, TheFrameStepIsTheCurrentRatesTicks) {
  const int32_t before = GetCurrentTicksPerFrame();
  ASSERT_TRUE(SetCurrentFrameRate(2));
  EXPECT_EQ(GetActorServices().frameStepCount(), 2u);
  ASSERT_TRUE(SetCurrentFrameRate(1));
  EXPECT_EQ(GetActorServices().frameStepCount(), 1u);
  if (before >= 1) SetCurrentFrameRate(before);
}

// The surface under a point is the stage object whose collision surface
// the height cast meets; none where no surface lies below.
TEST_F(ActorWorldServicesTest, TheCollisionSurfaceIsTheStageObjectTheHeightCastHits) {
  StageLayoutFixture stage;
  ASSERT_TRUE(stage.Make(8, 8));
  const ActorServices* shell = &GetActorServices();
  ActorServices services = *shell;
  StageCollisionWorld world(&services);
  ASSERT_TRUE(world.Ready());
  InstallActorServices(&services);
  StageObjectParameters ground;
  ground.heightKind = 1;
  ASSERT_GE(world.AddBox({0, 0, 0, 1}, {200, 100, 200, 1}, ground), 0);
  ASSERT_GE(world.AddBox({1000, 400, 1000, 1}, {1500, 500, 1500, 1}, ground), 0);
  StageCollisionWorld::Step();
  for (const float x : {150.0f, 1250.0f}) {
    const auto bit = static_cast<uint32_t>(x / 100.0f) * kStageBitMapFineSide + static_cast<uint32_t>(x / 100.0f);
    stage.layout.bitMaps[kStageBitMap1Offset + bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
  }
  struct Case {
    hxgl::S_VECTOR4 point;
    int32_t surface;
  };
  const Case cases[] = {
      {{150, 300, 150, 1}, 0},
      {{1250, 600, 1250, 1}, 1},
      {{1250, 20, 1250, 1}, -1},  // below the slab
      {{3000, 600, 3000, 1}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(services.collisionSurfaceAt(&c.point), c.surface) << c.point.x;
  EXPECT_EQ(services.collisionSurfaceAt(nullptr), -1);
  InstallActorServices(shell);
}

}  // namespace

namespace {

// The actors' follow lights are the light manager's point lights (the
// light kind its attenuation preset, the colour set its colour preset)
// and a hit marker lasts its display kind's class period; without a
// manager no light registers and no marker lasts. A full pool is no light,
// so an entry asks again.
TEST_F(ActorWorldServicesTest, FollowLightsAndHitMarkersUseTheLightManager) {
  const ActorServices& actor = GetActorServices();
  if (GetLightManager() != nullptr) DestroyLightManager();
  const hxgl::S_VECTOR4 at{1.0f, 2.0f, 3.0f, 1.0f};
  EXPECT_EQ(actor.addDynamicLight(&at, 1, 2, 3), -1) << "no light manager";
  EXPECT_FLOAT_EQ(actor.hitMarkerTime(2), 0.0f);
  actor.moveDynamicLight(0, &at);
  actor.releaseDynamicLight(0);

  LightManager* lights = CreateLightManager();
  ASSERT_NE(lights, nullptr);
  lights->InitDefaults();
  lights->lightClasses[2].onTime = 12.0f;
  lights->lightClasses[2].offTime = 18.0f;
  lights->lightClasses[16].onTime = 5.0f;
  struct Marker {
    int32_t kind;
    float time;
  };
  for (const Marker& c : {Marker{2, 30.0f}, Marker{16, 5.0f + lights->lightClasses[16].offTime}, Marker{17, 0.0f},
                          Marker{-1, 0.0f}}) {
    EXPECT_FLOAT_EQ(actor.hitMarkerTime(c.kind), c.time) << c.kind;
  }

  const int32_t light = actor.addDynamicLight(&at, 1, 2, 3);
  ASSERT_GE(light, 0);
  EXPECT_EQ(lights->PointLiveCount(), 1u);
  EXPECT_EQ(lights->GetPointLight(light)->lightClass, 3);
  const hxgl::S_VECTOR4 to{10.0f, 20.0f, 30.0f, 1.0f};
  actor.moveDynamicLight(light, &to);
  EXPECT_EQ(lights->GetPointLight(light)->position[1], 20.0f);
  EXPECT_EQ(lights->GetPointLight(light)->basePosition[2], 30.0f);
  actor.moveDynamicLight(-1, &to);
  actor.releaseDynamicLight(-1);
  EXPECT_EQ(lights->PointLiveCount(), 1u) << "no light -1";
  actor.releaseDynamicLight(light);
  EXPECT_EQ(lights->PointLiveCount(), 0u) << "freed at once, not faded";
  EXPECT_EQ(actor.addDynamicLight(nullptr, 1, 2, 3), -1);

  for (uint32_t i = 0; i < kFramePointLights; ++i) ASSERT_GE(actor.addDynamicLight(&at, 0, 0, -1), 0) << i;
  EXPECT_EQ(actor.addDynamicLight(&at, 0, 0, -1), -1) << "the pool is full";
  DestroyLightManager();
}

// The record flag of an edit actor's character is the body variant bit of
// its edit officer; a record the table does not hold reads clear.
TEST_F(ActorWorldServicesTest, AnEditActorsRecordFlagIsItsEditOfficersBodyVariant) {
  const ActorServices& actor = GetActorServices();
  if (GetEditTable() != nullptr) DestroyEditTable();
  EXPECT_FALSE(actor.characterRecordFlag(5)) << "no edit table";
  ASSERT_TRUE(CreateEditTable());
  SetEditOfficerBodyVariant(&GetEditTableOfficer(5)->data, true);
  SetEditOfficerBodyVariant(&GetEditTableOfficer(1199)->data, true);
  struct Case {
    int32_t record;
    bool flag;
  };
  for (const Case& c : {Case{5, true}, Case{6, false}, Case{1199, true}, Case{1200, false}, Case{-1, false}}) {
    EXPECT_EQ(actor.characterRecordFlag(c.record), c.flag) << c.record;
  }
  DestroyEditTable();
}

}  // namespace
