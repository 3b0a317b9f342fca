// The model viewer context: which costume a shown officer wears, and when
// showing a person changes nothing.

#include "game/modes/edit/model_viewer_context.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/resource/chara_rsc_requests.h"
#include "game/app/scene_menu_model.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/game_state_root.h"
#include "tests/support/menu_scene_heap.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace model_viewer_context_test {

constexpr int32_t kRow = 70;

class ModelViewerContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(InitGameState());
    viewer_ = ModelViewerContext{};
  }
  void TearDown() override {
    viewer_ = ModelViewerContext{};
    ReleaseGameState();
  }
  static CharacterRecord* Row() { return GetCharacterRecord(GetCharacterTable(), kRow); }

  ScopedProgramHeap heap_{8u << 20};
  ModelViewerContext viewer_;
};

// Officers outside the stored-choice range wear their master row's model
// variant (its byte 57, 0..12), not the appearance costume byte beside it.
TEST_F(ModelViewerContextTest, MasterRowOfficersWearTheirRowsVariant) {
  struct Case {
    int32_t officer;
    int8_t variant;
    int32_t costume;
  };
  for (const Case& c : {Case{100, 5, 5}, Case{837, 12, 12}, Case{2053, 0, 0}, Case{2102, 13, -1}, Case{100, -3, -1}}) {
    SetRootOfficerCharacter(c.officer, kRow);
    Row()->byte35 = c.variant;
    Row()->costume = 9;
    viewer_ = ModelViewerContext{};
    SetViewerPerson(&viewer_, c.officer, false, false);
    EXPECT_EQ(viewer_.officerId, c.officer);
    EXPECT_EQ(viewer_.costume, c.costume) << "officer " << c.officer << " variant " << int{c.variant};
  }
}

TEST_F(ModelViewerContextTest, StoredChoiceOfficersAndTheRest) {
  ASSERT_TRUE(AllocateGameProgressData());
  SetCostumeOf(SelectProgressCopy(GetGameProgressData(), false), 7, 3);
  SetViewerPerson(&viewer_, 7, false, false);
  EXPECT_EQ(viewer_.costume, 3);

  // The same person again changes nothing.
  viewer_.costume = 11;
  SetViewerPerson(&viewer_, 7, false, false);
  EXPECT_EQ(viewer_.costume, 11);

  // Officers between the master-row ranges have no costume of their own.
  SetViewerPerson(&viewer_, 840, false, false);
  EXPECT_EQ(viewer_.officerId, 840);
  EXPECT_EQ(viewer_.costume, -1);

  // A person outside 0..2102 drops what was shown.
  for (int32_t nobody : {-1, 2103}) {
    SetViewerPerson(&viewer_, 7, false, false);
    SetViewerPerson(&viewer_, nobody, false, false);
    EXPECT_EQ(viewer_.officerId, -1) << nobody;
    EXPECT_FALSE(IsViewerContentLoading(&viewer_)) << nobody;
  }
  ReleaseGameProgressData();
}

using PlainActor = CActDataTmpl<CActModuleActionBase, CActModuleCollisionBase, CActModuleInputBase,
                                CActModuleModelBase, CActModuleMotionBase, CActModulePositionBase,
                                CActModuleEffectBase, CActModuleBehaviorBase, CActModuleStatusBase>;

// The mark lands on actor 0 only while the viewer names an officer, and
// never disturbs the actor's other flags.
TEST_F(ModelViewerContextTest, MarkViewerActorFlagsActorZeroOfAShownOfficer) {
  constexpr uint64_t kOtherFlags = 0x10000 | (uint64_t{0x40000} << 32);
  struct Case {
    int32_t officer;
    bool actorInSlot;
    bool marked;
  };
  ActorManager* manager = CreateActorManager();
  ASSERT_NE(manager, nullptr);
  PlainActor actor;
  for (const Case& c : {Case{0, true, true}, Case{2102, true, true}, Case{-1, true, false}, Case{2103, true, false},
                        Case{5, false, false}}) {
    actor.status.flags = kOtherFlags;
    manager->actors[0] = c.actorInSlot ? &actor : nullptr;
    viewer_.officerId = c.officer;
    MarkViewerActor(&viewer_);
    EXPECT_EQ(actor.status.flags.load(), c.marked ? (kOtherFlags | 0x20000) : kOtherFlags) << c.officer;
  }
  // No viewer and no manager leave everything as it is.
  manager->actors[0] = &actor;
  MarkViewerActor(nullptr);
  manager->actors[0] = nullptr;
  DestroyActorSystem();
  MarkViewerActor(&viewer_);
  EXPECT_EQ(actor.status.flags.load(), kOtherFlags);
}

// A soldier in an armour: shown once per slot and variant; a variant of 60
// or more is refused; the loader's variant survives a clear only while it
// is the one asked for.
TEST_F(ModelViewerContextTest, SoldierVariantsShowOncePerSlotAndVariant) {
  SetViewerVariant(&viewer_, 4, 12);
  EXPECT_EQ(viewer_.variantId, 4);
  EXPECT_EQ(viewer_.variant, 12);
  EXPECT_EQ(viewer_.appliedVariant, 12);
  EXPECT_EQ(GetViewerContentKind(&viewer_), 1);

  // The same slot and variant, or a variant out of range, change nothing.
  viewer_.subject = 77;
  SetViewerVariant(&viewer_, 4, 12);
  SetViewerVariant(&viewer_, 5, 60);
  EXPECT_EQ(viewer_.subject, 77);
  EXPECT_EQ(viewer_.variantId, 4);

  ClearViewerContent(&viewer_);
  EXPECT_EQ(viewer_.appliedVariant, 12);
  viewer_.variant = 13;
  ClearViewerContent(&viewer_);
  EXPECT_EQ(viewer_.appliedVariant, -1);
  for (int32_t field : {viewer_.officerId, viewer_.costume, viewer_.variantId, viewer_.subject, viewer_.charaId,
                        viewer_.weapon}) {
    EXPECT_EQ(field, -1);
  }
  EXPECT_EQ(GetViewerContentKind(&viewer_), 5);
}

// A subject is built again even when it is shown (the designers change a
// horse under its subject); a character id shown already is left alone.
TEST_F(ModelViewerContextTest, SubjectsReloadCharacterIdsDoNot) {
  SetViewerSubject(&viewer_, 40);
  EXPECT_EQ(viewer_.subject, 40);
  EXPECT_EQ(GetViewerContentKind(&viewer_), 2);
  viewer_.variantId = 3;
  SetViewerSubject(&viewer_, 40);
  EXPECT_EQ(viewer_.subject, 40);
  EXPECT_EQ(viewer_.variantId, -1);
  SetViewerSubject(&viewer_, -1);
  EXPECT_EQ(viewer_.subject, -1);

  SetViewerCharaId(&viewer_, 200);
  EXPECT_EQ(viewer_.charaId, 200);
  viewer_.variantId = 3;
  SetViewerCharaId(&viewer_, 200);
  EXPECT_EQ(viewer_.variantId, 3);
}

int32_t g_vehiclesSpawned = 0;

// No subject and no character id only drop what was shown: no preview
// actor is spawned for them.
TEST_F(ModelViewerContextTest, NoSubjectOrCharacterIdSpawnsNothing) {
  ScopedServices<&GetActorServices, &InstallActorServices> actors;
  g_vehiclesSpawned = 0;
  actors->setUnitCharacter = [](int32_t, int32_t) {
    ++g_vehiclesSpawned;
    return true;
  };
  SetViewerCharaId(&viewer_, 200);
  SetViewerCharaId(&viewer_, -1);
  EXPECT_EQ(viewer_.charaId, -1);
  SetViewerSubject(&viewer_, 40);
  SetViewerSubject(&viewer_, -1);
  EXPECT_EQ(viewer_.subject, -1);
  EXPECT_EQ(g_vehiclesSpawned, 2);
  EXPECT_EQ(GetViewerContentKind(&viewer_), 5);
}

// Without an officer there is nothing to wait for; an officer's answer is
// the loader's, and without a loader it is not ready.
TEST_F(ModelViewerContextTest, ViewerActorResourcesWaitOnlyForAnOfficer) {
  EXPECT_TRUE(RequestViewerActorRsc(nullptr));
  EXPECT_TRUE(RequestViewerActorRsc(&viewer_));
  viewer_.officerId = 2103;
  EXPECT_TRUE(RequestViewerActorRsc(&viewer_));
  SetRootOfficerCharacter(100, kRow);
  viewer_.officerId = 100;
  EXPECT_EQ(RequestViewerActorRsc(&viewer_), IsOfficerCharaRscReady(100));
  EXPECT_FALSE(RequestViewerActorRsc(&viewer_)) << "no loader runs here";
}

TEST_F(ModelViewerContextTest, OfficerLoadedWithoutAnOfficer) {
  EXPECT_TRUE(IsViewerOfficerLoaded(nullptr));
  EXPECT_TRUE(IsViewerOfficerLoaded(&viewer_));
  viewer_.weapon = 10;
  EXPECT_EQ(GetViewerContentKind(&viewer_), 3);
  EXPECT_FALSE(IsViewerContentLoading(&viewer_));
  viewer_.weapon = -1;
  viewer_.item = 41;
  EXPECT_EQ(GetViewerContentKind(&viewer_), 4);
}

// An edit officer's look changes under the same person, so a reload builds
// him again each time; without it the second call changes nothing.
TEST_F(ModelViewerContextTest, EditOfficersReloadOnlyWhenAsked) {
  SetViewerPerson(&viewer_, 900, true, false);
  ASSERT_EQ(viewer_.officerId, 900);
  viewer_.costume = 11;
  SetViewerPerson(&viewer_, 900, false, false);
  EXPECT_EQ(viewer_.costume, 11);
  SetViewerPerson(&viewer_, 900, true, false);
  EXPECT_EQ(viewer_.costume, -1);
  EXPECT_EQ(viewer_.previousPerson, -1);
}

// A page's camera reaches the model display: its camera mode with both of
// its flag bytes; a preset the display has not leaves it as it was.
TEST(ModelViewerCameraTest, APagesCameraReachesTheModelDisplay) {
  ModelViewerContext viewer;
  SetViewerCamera(&viewer, 8, 0);  // no display: the context alone
  EXPECT_EQ(viewer.cameraPreset, 8);
  EXPECT_EQ(viewer.cameraFlags, 0);

  MenuSceneHeap scene;
  scene.Start(64u << 20);
  CModelDispMgr* display = CreateModelDispMgr();
  ASSERT_NE(display, nullptr);
  struct Case {
    int32_t preset;
    uint16_t flags;
    int32_t mode;
    uint8_t instant;
  };
  for (const Case& c : {Case{2, 257, 2, 1}, Case{8, 0, 8, 0}, Case{0, 257, 0, 1}, Case{15, 0, 0, 1}}) {
    SetViewerCamera(&viewer, c.preset, c.flags);
    EXPECT_EQ(viewer.cameraPreset, c.preset);
    EXPECT_EQ(viewer.cameraFlags, c.flags);
    EXPECT_EQ(display->cameraMode, c.mode) << c.preset;
    EXPECT_EQ(display->instant, c.instant) << c.preset;
    EXPECT_EQ(display->refresh, c.instant) << c.preset;
  }
  ReleaseModelDispMgr();
  scene.Stop();
}

}  // namespace model_viewer_context_test
