// The model module's frame step: visibility, release, creation, recreate
// requests, registration in the frame's model list and the frames-since-
// created count.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/actor/core/act_data.h"
#include "game/actor/core/act_main_model_object.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_frame_phases.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/actor_work_memory.h"
#include "game/actor/model/act_module_model.h"
#include "game/actor/model/act_module_model_common.h"
#include "game/actor/model/act_module_model_edit.h"
#include "game/actor/model/act_module_model_parts.h"
#include "game/actor/model/actor_fixed_box.h"
#include "game/battle/mode/game_mode_state.h"
#include "tests/game/actor/model/model_manager_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

constexpr uint32_t kOwnerRecreate = 0x20000;
constexpr uint32_t kOwnerSign = 0x80000000u;

// A module whose objects are one stand-in object: creation makes it,
// release drops it; every call is logged.
class SteppedModel : public CActModuleModelCommon {
 public:
  void CreateModelObjects() override {
    log.push_back("create");
    object = &shown;
    flags |= kModelLoaded;
  }
  void ReleaseModelObjects() override {
    log.push_back("release");
    object = nullptr;
    modelData = nullptr;
    flags &= ~kModelLoaded;
  }
  void ResolveModelData() override { log.push_back("resolve"); }
  CActModelObjectBase* GetModelObject() override { return object; }
  CActModelObjectBase* GetDrawModelObject() override { return object; }
  void AllocateSecondFrameBlocks(FrameArena*) override {}
  void BuildSecondSkeletonCommands(ActorSkeletonContext*, int32_t, ActorScaleCache*) override {}
  void SetModelStencilTag(int32_t) override {}
  void SetModelDirtSlot(int32_t) override {}
  void SetModelRimSlot(int32_t) override {}
  void SetModelShadeSlot(int32_t) override {}
  void UpdateSecondModelState() override {}
  void BeginSkeletonCommands(ActorSkeletonContext*, int32_t) override {}

  std::string Log() const {
    std::string out;
    for (const std::string& entry : log) out += (out.empty() ? "" : " ") + entry;
    return out;
  }

  std::vector<std::string> log;
  CActMainModelObject shown;
  CActModelObjectBase* object = nullptr;
};

class ChangingStatus : public CActModuleStatusBase {
 public:
  void RefreshModelParts() override { ++refreshes; }
  int32_t GetCharaId() override { return chara; }
  int32_t GetModelId() override { return body; }
  int32_t refreshes = 0;
  int32_t chara = -1;
  int32_t body = -1;
};

// The partner of an object: its status and its model are read.
using PartnerActor = CActDataTmpl<CActModuleActionBase, CActModuleCollisionBase, CActModuleInputBase, SteppedModel,
                                  CActModuleMotionBase, CActModulePositionBase, CActModuleEffectBase,
                                  CActModuleBehaviorBase, ChangingStatus>;

std::vector<int32_t>* g_contacts = nullptr;

class ModelUpdateTest : public ModelManagerTest {
 protected:
  void SetUp() override {
    ModelManagerTest::SetUp();
    if (HasFatalFailure()) return;
    model_.status = &status_;
    status_.kind = 0;
    status_.index = 5;
    g_contacts = &contacts_;
    services_->recordActorContact = [](int32_t index) { g_contacts->push_back(index); };
    services_->lookHeightScale = [](int32_t chara) { return chara == 7 ? 1.25f : 1.0f; };
    for (CActModuleModelBase*& entry : manager_->frame.drawables) entry = nullptr;
  }
  void TearDown() override {
    GetActorSystemGlobals().frameFlags.store(0);
    GetGameModeState()->flagsA.store(0);
    g_contacts = nullptr;
    ModelManagerTest::TearDown();
  }

  static void SetMode(uint32_t bits) { GetActorSystemGlobals().frameFlags.store(bits); }

  // The work memory laid over the fixture's block with exactly `free`
  // bytes it may still give.
  void LeaveModelMemory(uint32_t free) {
    hxgl::CMemoryAllocator& allocator = manager_->workMemory.allocator;
    uint32_t size = free + 0x1000;
    for (int32_t attempt = 0; attempt < 4; ++attempt) {
      ASSERT_TRUE(allocator.InitOver(memory_, size));
      const uint32_t room = allocator.GetHeapSize() - allocator.GetUsedSize();
      if (room == free) return;
      size = size + free - room;
    }
    FAIL() << "no arena size leaves " << free << " bytes";
  }

  int32_t Registered() const {
    int32_t n = 0;
    for (CActModuleModelBase* entry : manager_->frame.drawables) n += entry == &model_ ? 1 : 0;
    return n;
  }

  ScopedServices<&GetActorServices, &InstallActorServices> services_;
  SteppedModel model_;
  ChangingStatus status_;
  std::vector<int32_t> contacts_;
  alignas(16) static inline uint8_t memory_[0x40000];
};

// Exactly 0x24000 bytes free is short: a sub-set officer waits, an ordinary
// soldier does not; one more block of room lets the officer in.
TEST_F(ModelUpdateTest, ExactlyTheModelMemoryRoomIsShort) {
  SetMode(kActorModeBattle);
  LeaveModelMemory(kModelMemoryRoom);
  ASSERT_FALSE(HasModelMemoryRoom(manager_));
  status_.kind = 13;
  model_.Update();
  EXPECT_EQ(model_.Log(), "") << "hidden: no creation and no model data";
  EXPECT_EQ(Registered(), 0);

  status_.kind = 0;
  model_.Update();
  EXPECT_EQ(model_.Log(), "create resolve");
  EXPECT_EQ(Registered(), 1);

  SteppedModel officer;
  ChangingStatus officerStatus;
  officerStatus.kind = 13;
  officer.status = &officerStatus;
  LeaveModelMemory(kModelMemoryRoom + 16);
  officer.Update();
  EXPECT_EQ(officer.Log(), "create resolve");
}

// A sign-flagged owner gives way like the sub-set; existing objects stay
// whatever the memory.
TEST_F(ModelUpdateTest, ShortMemoryKeepsExistingObjectsAndHidesSignedOwners) {
  SetMode(kActorModeBattle);
  LeaveModelMemory(kModelMemoryRoom);
  status_.SetFlags(kOwnerSign, 0);
  model_.Update();
  EXPECT_EQ(model_.Log(), "");

  model_.CreateModelObjects();
  model_.log.clear();
  status_.kind = 13;
  model_.Update();
  EXPECT_EQ(model_.Log(), "resolve");
  EXPECT_EQ(Registered(), 1);
}

// Objects 94..106 follow their partner while memory is short: hidden
// exactly when the partner gives way and has no objects.
TEST_F(ModelUpdateTest, BoundObjectsFollowTheirPartnerWhenShort) {
  SetMode(kActorModeBattle);
  LeaveModelMemory(kModelMemoryRoom);
  struct Case {
    int32_t partnerKind;
    bool partnerLoaded;
    bool created;
  };
  const Case cases[] = {{13, false, false}, {13, true, true}, {0, false, true}};
  for (const Case& c : cases) {
    auto partner = std::make_unique<PartnerActor>();
    partner->status.kind = c.partnerKind;
    if (c.partnerLoaded) partner->model.CreateModelObjects();
    SteppedModel object;
    ChangingStatus objectStatus;
    objectStatus.kind = 100;
    objectStatus.heldLink = partner.get();
    object.status = &objectStatus;
    object.Update();
    EXPECT_EQ(object.IsLoaded(), c.created) << "partner kind " << c.partnerKind << " loaded " << c.partnerLoaded;
  }
}

// A recreate request on an actor that is not visible releases its objects
// (with a contact record) and keeps the request; a visible one recreates
// and clears it.
TEST_F(ModelUpdateTest, RecreateOnAnInvisibleActorReleases) {
  SetMode(kActorModeEditGallery);
  status_.kind = 100;  // without model data: not visible
  status_.index = 42;
  model_.CreateModelObjects();
  model_.log.clear();
  status_.SetFlags(kOwnerRecreate, 0);
  model_.Update();
  EXPECT_EQ(model_.Log(), "release");
  EXPECT_EQ(contacts_, std::vector<int32_t>{42});
  EXPECT_FALSE(model_.IsLoaded());
  EXPECT_NE(status_.FirstFlags() & kOwnerRecreate, 0u);

  static const ActorFixedBox kBox{};
  model_.CreateModelObjects();
  model_.modelData = &kBox;
  model_.log.clear();
  model_.Update();
  EXPECT_EQ(model_.Log(), "release create resolve") << "recreated";
  EXPECT_EQ(status_.FirstFlags() & kOwnerRecreate, 0u);
  EXPECT_EQ(contacts_.size(), 1u);
}

// A creation that makes an object clears the owner's request; in the edit
// display the owner first refreshes its parts.
TEST_F(ModelUpdateTest, CreationClearsTheRequestAfterTheOwnersRefresh) {
  SetMode(kActorModeEditGallery);
  status_.SetFlags(kOwnerRecreate, 0);
  model_.Update();
  EXPECT_EQ(status_.refreshes, 1);
  EXPECT_EQ(model_.Log(), "create resolve");
  EXPECT_EQ(status_.FirstFlags() & kOwnerRecreate, 0u);
}

// A figure from the character loader waits for its character; its height
// scale is its character's.
TEST_F(ModelUpdateTest, LoaderFiguresWaitForTheirCharacter) {
  SetMode(kActorModeEditGallery);
  status_.SetFlags(kOwnerSign, kStatusSecondEditData);
  status_.chara = 7;
  model_.Update();
  EXPECT_EQ(model_.Log(), "") << "the loader holds no character";
  EXPECT_EQ(model_.GetFactorB(), 1.25f);
}

// The count stops at 255 and restarts after a release by the modelless
// flags.
TEST_F(ModelUpdateTest, FramesSinceCreatedStopsAt255AndRestarts) {
  for (int32_t frame = 0; frame < 300; ++frame) {
    for (CActModuleModelBase*& entry : manager_->frame.drawables) entry = nullptr;
    model_.Update();
  }
  EXPECT_EQ(model_.framesSinceCreated, 255);
  status_.SetFlags(0x80, 0);
  model_.Update();
  EXPECT_FALSE(model_.IsLoaded());
  EXPECT_EQ(model_.framesSinceCreated, 0);
  status_.ClearFlags(0x80, 0);
  model_.Update();
  EXPECT_EQ(model_.framesSinceCreated, 1);
}

// The modelless owners: 0x10000, 0x80, and 0x10 with 0x20 (either alone is
// not); a sign-flagged owner also drops model data held without objects.
TEST_F(ModelUpdateTest, ModellessOwnersRelease) {
  struct Case {
    uint32_t flags;
    bool released;
  };
  const Case cases[] = {{0x10000, true}, {0x80, true}, {0x30, true}, {0x10, false}, {0x20, false}};
  for (const Case& c : cases) {
    SteppedModel model;
    ChangingStatus status;
    model.status = &status;
    model.CreateModelObjects();
    model.log.clear();
    status.SetFlags(c.flags, 0);
    model.Update();
    EXPECT_EQ(!model.IsLoaded(), c.released) << std::hex << c.flags;
  }
  static const ActorFixedBox kBox{};
  model_.modelData = &kBox;
  status_.SetFlags(0x80 | kOwnerSign, 0);
  model_.Update();
  EXPECT_EQ(model_.Log(), "release resolve") << "visible owners still resolve their model data";
  EXPECT_EQ(model_.modelData, nullptr);
}

// Event scenes under game-mode flags 0x60 register only actor index 0.
TEST_F(ModelUpdateTest, EventScenesUnderTheGameModeFlagsRegisterOnlyIndexZero) {
  SetMode(kActorModeEvent);
  GetGameModeState()->flagsA.store(0x40);
  model_.Update();
  EXPECT_TRUE(model_.IsLoaded());
  EXPECT_EQ(Registered(), 0);
  EXPECT_EQ(model_.framesSinceCreated, 1);
  status_.index = 0;
  model_.Update();
  EXPECT_EQ(Registered(), 1);
}

// The manager's model phase steps every registered actor's model, and the
// models with objects end up in the frame's model list in actor order.
TEST_F(ModelUpdateTest, TheModelPhaseRegistersTheModelsWithObjects) {
  auto shown = std::make_unique<PartnerActor>();
  auto hidden = std::make_unique<PartnerActor>();
  hidden->status.SetFlags(0x10000, 0);
  auto second = std::make_unique<PartnerActor>();
  for (PartnerActor* actor : {shown.get(), hidden.get(), second.get()}) actor->model.status = &actor->status;
  manager_->registered[0] = hidden.get();
  manager_->registered[1] = shown.get();
  manager_->registered[2] = second.get();
  UpdateActorsModel();
  EXPECT_EQ(manager_->frame.drawables[0], &shown->model);
  EXPECT_EQ(manager_->frame.drawables[1], &second->model);
  EXPECT_EQ(manager_->frame.drawables[2], nullptr);
  EXPECT_FALSE(hidden->model.IsLoaded());
  for (CActDataBase*& entry : manager_->registered) entry = nullptr;
}

// The one-object module takes its main object from the pool: a dirt object
// for persons of bodies 0..99 outside the kinds 67..86 and 91..93 and not
// in event scenes; an empty pool still leaves the model created. Release
// gives the block back and drops the model data and the draw set-up.
TEST_F(ModelUpdateTest, OneObjectModulesTakeTheirObjectFromThePool) {
  alignas(16) static uint8_t block[kLargestRenderObjectSize];
  struct Case {
    int32_t kind;
    int32_t body;
    uint32_t mode;
    bool dirt;
  };
  const Case cases[] = {{0, 5, 0, true},     {0, 150, 0, false}, {70, 5, 0, false},
                        {92, 5, 0, false},   {0, 5, kActorModeEvent, false}};
  for (const Case& c : cases) {
    SetMode(c.mode);
    manager_->releaseQueue.freeList = block;
    *reinterpret_cast<void**>(block) = nullptr;
    CActModuleModel model;
    ChangingStatus status;
    status.kind = c.kind;
    status.body = c.body;
    model.status = &status;
    model.category = 0;
    model.CreateModelObjects();
    ASSERT_NE(model.mainObject, nullptr) << c.kind;
    EXPECT_EQ(model.mainObject->HasDirt(), c.dirt) << "kind " << c.kind << " body " << c.body;
    EXPECT_TRUE(model.IsLoaded());
    EXPECT_EQ(manager_->releaseQueue.freeList, nullptr);

    model.flags |= kModelDrawReady;
    model.ReleaseModelObjects();
    EXPECT_EQ(model.mainObject, nullptr);
    EXPECT_EQ(model.flags & (kModelLoaded | kModelDrawReady), 0u);
    EXPECT_EQ(manager_->releaseQueue.freeList, static_cast<void*>(block)) << "the block is free again";
  }
  SetMode(0);
  manager_->releaseQueue.freeList = nullptr;
  CActModuleModel model;
  ChangingStatus status;
  model.status = &status;
  model.CreateModelObjects();
  EXPECT_EQ(model.mainObject, nullptr);
  EXPECT_TRUE(model.IsLoaded()) << "an empty pool still counts as created";
  status.SetFlags(kStatusHidden, 0);
  model.ReleaseModelObjects();
  model.CreateModelObjects();
  EXPECT_FALSE(model.IsLoaded()) << "hidden owners get no objects";
}

}  // namespace

namespace {

// A bare module for the scale step: only its scales and flags are read.
class ScaledModel : public SteppedModel {};

// Classes 0..9 give 60..150 percent; any other class leaves the size alone.
TEST(ModelScaleStep, SizeClassesOutsideTheTableAreNotUsed) {
  const int32_t percents[] = {60, 70, 80, 90, 100, 110, 120, 130, 140, 150};
  for (int32_t c = 0; c < 10; ++c) EXPECT_EQ(SizeClassPercent(c), percents[c]) << c;
  for (int32_t c : {-1, 10, 127}) EXPECT_EQ(SizeClassPercent(c), 100) << c;
  EXPECT_EQ(CharacterSizeClass(-1), -1);
}

// The height scale of a soldier with a character takes its size class; an
// officer's does not, except for the kinds 82..86; kinds outside the
// scaled ones keep their height scale.
TEST(ModelScaleStep, TheHeightScaleTakesTheSizeClassOfNonOfficers) {
  struct Case {
    int32_t kind;
    bool officer;
    int32_t chara;
    float height;
  };
  const Case cases[] = {{0, false, 10, 1.2f * 0.8f}, {0, true, 10, 1.2f},      {84, true, 10, 1.2f * 0.8f},
                        {0, false, -1, 1.2f},        {0, false, 2360, 1.2f},   {46, false, 10, 0.5f}};
  for (const Case& c : cases) {
    ScaledModel model;
    model.factorB = 0.5f;
    ModelScaleInputs in;
    in.kind = c.kind;
    in.officer = c.officer;
    in.charaId = c.chara;
    in.sizeClass = 2;
    in.heightScale = 1.2f;
    model.ApplyScaleStep(in);
    EXPECT_FLOAT_EQ(model.GetFactorB(), c.height) << "kind " << c.kind << " chara " << c.chara;
  }
}

// The overall scale: percent 100 keeps 1.0 and clears 0x400; another
// percent sets it, times the size class for the class ids that take it.
TEST(ModelScaleStep, TheLookPercentSetsTheOverallScale) {
  struct Case {
    uint16_t percent;
    int32_t classId;
    float overall;
    bool flag;
  };
  const Case cases[] = {{100, 150, 1.0f, false}, {80, 50, 0.8f, true},         {80, 100, 0.8f * 1.5f, true},
                        {80, 837, 0.8f * 1.5f, true}, {80, 838, 0.8f, true}, {80, 2092, 0.8f * 1.5f, true}};
  for (const Case& c : cases) {
    ScaledModel model;
    model.flags = c.flag ? 0u : kModelFactorA;
    ModelScaleInputs in;
    in.kind = 0;
    in.lookPercent = c.percent;
    in.classId = c.classId;
    in.sizeClass = 9;
    model.ApplyScaleStep(in);
    EXPECT_FLOAT_EQ(model.GetFactorA(), c.overall) << c.percent << " class " << c.classId;
    EXPECT_EQ(model.IsFlag10Set(), c.flag) << c.percent << " class " << c.classId;
  }
}

// Kinds 57..66 whose look asks for it draw unscaled and without outline;
// the outline otherwise follows the rule given.
TEST(ModelScaleStep, UnitScaleKindsStopBeforeTheOutline) {
  ScaledModel model;
  model.flags = kModelFactorA | kModelFactorB;
  model.factorA = 2.0f;
  model.factorB = 2.0f;
  ModelScaleInputs in;
  in.kind = 60;
  in.lookAsksUnitScale = true;
  in.outline = true;
  in.lookPercent = 80;
  model.ApplyScaleStep(in);
  EXPECT_EQ(model.GetFactorA(), 1.0f);
  EXPECT_EQ(model.GetFactorB(), 1.0f);
  EXPECT_EQ(model.flags & (kModelFactorA | kModelFactorB), 0u);

  in.kind = 30;  // the look flag only counts for 57..66
  model.ApplyScaleStep(in);
  EXPECT_TRUE(model.IsFlag20Set());
  EXPECT_FLOAT_EQ(model.GetFactorA(), 0.8f);
}

}  // namespace

namespace {

std::vector<std::pair<int32_t, ActorHudEntry>>* g_gauges = nullptr;
int32_t g_sceneType = -1;

class GaugeStatus : public ChangingStatus {
 public:
  int32_t GetSide() override { return 1; }
  float GetLife() override { return life; }
  float GetMaxLife() override { return 200.9f; }
  float life = 57.7f;
};

class ModelGaugeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_gauges = &gauges_;
    g_sceneType = -1;
    services_->addHudGauge = [](int32_t view, const ActorHudEntry* e) { g_gauges->emplace_back(view, *e); };
    services_->sceneRecordType = [] { return g_sceneType; };
    services_->eventGaugeMarker = [](int32_t index) { return index == 9 ? 33 : -1; };
    services_->gaugeRelation = [](int32_t view, int32_t) { return view == 0 ? 4 : 5; };
    model_.status = &status_;
    model_.CreateModelObjects();
    model_.RequestFrameBlocks();  // drawn this frame
    model_.framesSinceCreated = 12;
    status_.kind = 20;
    status_.index = 8;
    status_.chara = 300;
  }
  void TearDown() override { g_gauges = nullptr; }

  ScopedServices<&GetActorServices, &InstallActorServices> services_;
  std::vector<std::pair<int32_t, ActorHudEntry>> gauges_;
  SteppedModel model_;
  GaugeStatus status_;
};

TEST_F(ModelGaugeTest, AnOrdinaryActorShowsItsLifeAndRelation) {
  status_.SetFlags(0x100000, 0);
  model_.AddHudEntry(1);
  ASSERT_EQ(gauges_.size(), 1u);
  const ActorHudEntry& e = gauges_[0].second;
  EXPECT_EQ(gauges_[0].first, 1);
  EXPECT_EQ(e.framesSinceCreated, 12);
  EXPECT_EQ(e.actorIndex, 8);
  EXPECT_EQ(e.charaId, 300);
  EXPECT_EQ(e.side, 1);
  EXPECT_EQ(e.life, 57);
  EXPECT_EQ(e.maxLife, 200);
  EXPECT_EQ(e.relation, 5);
  EXPECT_TRUE(e.statusFlag);
}

TEST_F(ModelGaugeTest, TheOwnersFlagsSkipTheEntryByView) {
  struct Case {
    uint32_t flags;
    int32_t view;
    bool shown;
  };
  const Case cases[] = {{0x10, 0, false},       {0x10, 1, true},        {0x20, 1, false},      {0x40, 0, false},
                        {0x20000000, 0, false}, {0x20000000, 1, true},  {0x40000000, 1, false}, {0x1, 0, false},
                        {0x1, 1, true},         {0x2, 1, false},        {0x800000, 1, false}};
  for (const Case& c : cases) {
    gauges_.clear();
    status_.ClearFlags(0xFFFFFFFFu, 0);
    status_.SetFlags(c.flags, 0);
    model_.AddHudEntry(c.view);
    EXPECT_EQ(gauges_.size(), c.shown ? 1u : 0u) << std::hex << c.flags << " view " << c.view;
  }
}

TEST_F(ModelGaugeTest, OnlyDrawnModelsOfTheGaugeKindsQualify) {
  status_.kind = 47;
  model_.AddHudEntry(0);
  EXPECT_TRUE(gauges_.empty()) << "kinds past 46";
  status_.kind = 46;
  model_.flags &= ~kModelFrameBlocksWanted;
  model_.AddHudEntry(0);
  EXPECT_TRUE(gauges_.empty()) << "not drawn this frame";
  status_.life = std::numeric_limits<float>::quiet_NaN();
  model_.RequestFrameBlocks();
  model_.AddHudEntry(0);
  ASSERT_EQ(gauges_.size(), 1u);
  EXPECT_EQ(gauges_[0].second.life, 0) << "an unreadable life shows empty";
}

TEST_F(ModelGaugeTest, LivesTruncateAndStopAtTheIntegerRangesEnds) {
  const struct {
    float life;
    int32_t shown;
  } cases[] = {{2147483520.0f, 2147483520},  // the largest float below 2^31 fits
               {2147483648.0f, INT32_MAX},
               {-2147483648.0f, INT32_MIN},
               {-5e9f, INT32_MIN},
               {-7.9f, -7}};
  for (const auto& c : cases) {
    gauges_.clear();
    status_.life = c.life;
    model_.AddHudEntry(0);
    ASSERT_EQ(gauges_.size(), 1u);
    EXPECT_EQ(gauges_[0].second.life, c.shown) << c.life;
  }
}

TEST_F(ModelGaugeTest, EventScenesShowTheirActorsWithFixedValues) {
  g_sceneType = 8;
  model_.AddHudEntry(0);
  EXPECT_TRUE(gauges_.empty()) << "kind 20 is no event actor";
  status_.kind = 50;
  model_.AddHudEntry(0);
  EXPECT_TRUE(gauges_.empty()) << "index 8 takes no part";
  status_.index = 9;
  model_.AddHudEntry(0);
  ASSERT_EQ(gauges_.size(), 1u);
  const ActorHudEntry& e = gauges_[0].second;
  EXPECT_EQ(e.side, 0);
  EXPECT_EQ(e.life, 1);
  EXPECT_EQ(e.maxLife, 1);
  EXPECT_EQ(e.statusValues[0], 0);
  EXPECT_EQ(e.statusValues[1], 0);
  EXPECT_EQ(e.relation, 1);
  EXPECT_EQ(e.eventMarker, 33);
}

}  // namespace

namespace {

CActModelObjectBase* g_detached = nullptr;
int32_t g_detachCount = 0;

// Release detaches the effects of the main object (the body part) first,
// except in the gallery's model display; it drops the draw set-up too.
TEST_F(ModelUpdateTest, ReleaseDetachesTheMainObjectsEffects) {
  services_->detachModelEffects = [](CActModelObjectBase* object) {
    g_detached = object;
    ++g_detachCount;
  };
  alignas(16) static uint8_t block[kLargestRenderObjectSize];
  for (uint32_t mode : {0u, static_cast<uint32_t>(kActorModeGallery)}) {
    SetMode(mode);
    g_detached = nullptr;
    g_detachCount = 0;
    manager_->releaseQueue.freeList = block;
    *reinterpret_cast<void**>(block) = nullptr;
    CActModuleModel model;
    ChangingStatus status;
    model.status = &status;
    model.CreateModelObjects();
    CActModelObjectBase* main = model.mainObject;
    ASSERT_NE(main, nullptr);
    model.ReleaseModelObjects();
    EXPECT_EQ(g_detachCount, mode == 0 ? 1 : 0) << mode;
    EXPECT_EQ(g_detached, mode == 0 ? main : nullptr) << mode;
  }

  SetMode(0);
  g_detachCount = 0;
  CActModuleModelParts parts;  // no body: nothing to detach
  parts.flags = kModelLoaded | kModelDrawReady;
  parts.ReleaseModelObjects();
  EXPECT_EQ(g_detachCount, 0);
  EXPECT_EQ(parts.flags & (kModelLoaded | kModelDrawReady), 0u);
}

}  // namespace

namespace {

// The edit figure's cloth: creation in the edit display warms it up for
// 2.0, every later frame step there starts without warm-up; elsewhere the
// warm-up is left alone.
TEST_F(ModelUpdateTest, TheEditFigureWarmsItsClothUpOnCreation) {
  for (uint32_t mode : {static_cast<uint32_t>(kActorModeEditGallery), 0u}) {
    SetMode(mode);
    CActModuleModelEdit figure;
    ChangingStatus status;
    figure.status = &status;
    figure.SetClothWarmUp(0.5f);
    figure.CreateModelObjects();
    const float created = mode != 0 ? 2.0f : 0.5f;
    for (float warmUp : figure.partClothWarmUp) EXPECT_EQ(warmUp, created) << mode;
    figure.flags |= kModelLoaded;  // created: the step makes nothing new
    figure.Update();
    const float stepped = mode != 0 ? 0.0f : 0.5f;
    for (float warmUp : figure.partClothWarmUp) EXPECT_EQ(warmUp, stepped) << mode;
    EXPECT_EQ(figure.clothWarmUp, stepped) << mode;
    figure.flags &= ~kModelLoaded;
  }
}

}  // namespace

namespace {

struct ColourAsk {
  int32_t source;
  int32_t chara;
  int32_t part;
};
std::vector<ColourAsk>* g_colourAsks = nullptr;

uint32_t BuiltFrame() { return RenderFrameBeingBuilt() % kActorFrameBuffers; }

// The one-object module registers its owner's part colour of the owner's
// group; without the look flag it draws with no colour row.
TEST_F(ModelUpdateTest, TheDrawColourIsTheOwnersGroupColour) {
  std::vector<ColourAsk> asks;
  g_colourAsks = &asks;
  services_->charaPartColour = [](int32_t source, int32_t chara, int32_t part, hxgl::S_VECTOR4* out) {
    g_colourAsks->push_back({source, chara, part});
    *out = hxgl::S_VECTOR4{0.25f, 0.5f, 0.75f, 1.0f};
    return true;
  };
  class ObjectStatus : public ChangingStatus {
   public:
    int32_t GetResourceId() override { return resource; }
    int32_t resource = -1;
  };
  struct Case {
    int32_t kind;
    int32_t resource;
    int32_t group;
  };
  const Case cases[] = {{0, -1, 1}, {47, -1, 2}, {90, -1, 2}, {100, 3599, 3}};
  for (const Case& c : cases) {
    asks.clear();
    CActModuleModel model;
    CActMainModelObject main;
    ObjectStatus status;
    status.kind = c.kind;
    status.resource = c.resource;
    status.chara = 17;
    status.SetFlags(0, kStatusSecondEditData);
    model.status = &status;
    model.mainObject = &main;
    model.UpdateColours();
    ASSERT_EQ(asks.size(), 1u) << c.kind;
    EXPECT_EQ(asks[0].source, c.group) << c.kind;
    EXPECT_EQ(asks[0].chara, 17);
    const int16_t row = main.colourIndex[BuiltFrame()];
    ASSERT_GE(row, 0) << c.kind;
    EXPECT_EQ(manager_->drawSet.frames[BuiltFrame()].colours[row].y, 0.5f);

    status.ClearFlags(0, kStatusSecondEditData);
    model.UpdateColours();
    EXPECT_EQ(main.colourIndex[BuiltFrame()], kNoColourIndex) << "no look: no colour row";
    model.mainObject = nullptr;
  }
  g_colourAsks = nullptr;
}

// The parts module asks group 0 with each part's number; in the edit
// display it waits for the loader to hold the character.
TEST_F(ModelUpdateTest, EachPartTakesItsOwnColour) {
  std::vector<ColourAsk> asks;
  g_colourAsks = &asks;
  services_->charaPartColour = [](int32_t source, int32_t chara, int32_t part, hxgl::S_VECTOR4* out) {
    g_colourAsks->push_back({source, chara, part});
    *out = hxgl::S_VECTOR4{0.1f * static_cast<float>(part), 0.0f, 0.0f, 1.0f};
    return true;
  };
  CActModuleModelParts parts;
  CActMainModelObject objects[2];
  parts.partSlots[0] = &objects[0];
  parts.partSlots[3] = &objects[1];
  ChangingStatus status;
  status.chara = 4;
  status.SetFlags(0, kStatusSecondEditData);
  parts.status = &status;
  parts.UpdateColours();
  ASSERT_EQ(asks.size(), static_cast<size_t>(kModelPartCount));
  for (int32_t p = 0; p < kModelPartCount; ++p) {
    EXPECT_EQ(asks[p].source, 0);
    EXPECT_EQ(asks[p].part, p);
  }
  const int16_t row = objects[1].colourIndex[BuiltFrame()];
  ASSERT_GE(row, 0);
  EXPECT_FLOAT_EQ(manager_->drawSet.frames[BuiltFrame()].colours[row].x, 0.3f);
  EXPECT_FLOAT_EQ(parts.partColour[3].x, 0.3f);

  asks.clear();
  SetMode(kActorModeEditGallery);
  parts.UpdateColours();
  EXPECT_TRUE(asks.empty()) << "the loader holds no character";
  g_colourAsks = nullptr;
  for (CActModelObjectBase*& slot : parts.partSlots) slot = nullptr;
}

}  // namespace
