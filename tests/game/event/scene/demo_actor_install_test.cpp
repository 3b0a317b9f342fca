// The demo layer's answers installed over the actor, view, stage and
// gimmick services: real members in place, the rest of each set kept.

#include "game/event/scene/demo_actor_install.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "game/actor/core/actor_services.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_correction.h"
#include "game/event/demo/demo_object_tables.h"
#include "game/event/demo/demo_scene_entry.h"
#include "game/event/realm/realm_event_faces.h"
#include "game/event/realm/realm_event_player.h"
#include "game/render/view/view_services.h"
#include "game/stage/gimmick/gimmick_services.h"
#include "game/stage/stage_services.h"
#include "tests/support/scoped_services.h"

namespace {

// Checks that one install call puts the demo layer's functions into the actor, view, stage and
// gimmick service sets, and that those functions read the demo globals at call time. The tests
// install first with no scene set, then point gDemoEventScene or gRealmEventFaceHolder at local
// objects and expect the same service members to change their answers. Most type, camera and lens
// answers also depend on bits in the game mode's flagsA. Because that state is global, the fixture
// saves it before a test and puts it back afterwards.
class DemoActorInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    savedScene_ = gDemoEventScene;
    savedRequest_ = gDemoRequest;
    // The flags and the requested demo id are saved but not reset, so a test whose result depends
    // on the flags has to store its own value first.
    savedFlags_ = GetGameModeState()->flagsA.load();
    savedFaces_ = gRealmEventFaceHolder;
    savedDemoId_ = DemoRequestedDemoId;
    // With these three pointers null a test starts without scene, request or face holder; the
    // neutral answers expected below rest on that.
    gDemoEventScene = nullptr;
    gDemoRequest = nullptr;
    gRealmEventFaceHolder = nullptr;
  }
  void TearDown() override {
    // The tests leave gDemoEventScene and gRealmEventFaceHolder pointing at their own locals,
    // which are gone once the test body returns, so the old pointers have to come back here.
    gDemoEventScene = savedScene_;
    gDemoRequest = savedRequest_;
    gRealmEventFaceHolder = savedFaces_;
    DemoRequestedDemoId = savedDemoId_;
    GetGameModeState()->flagsA.store(savedFlags_);
  }

  ScopedServices<&GetActorServices, &InstallActorServices> actor_;
  ScopedServices<&GetViewServices, &InstallViewServices> view_;
  ScopedServices<&GetStageServices, &InstallStageServices> stage_;
  ScopedServices<&GetGimmickServices, &InstallGimmickServices> gimmick_;
  DemoEventScene* savedScene_ = nullptr;
  DemoRequest* savedRequest_ = nullptr;
  RealmEventFaceHolder* savedFaces_ = nullptr;
  int32_t savedDemoId_ = -1;
  uint32_t savedFlags_ = 0;
};

TEST_F(DemoActorInstall, PutsRealMembersInPlaceAndKeepsTheRest) {
  // A default-constructed set supplies the pointers to compare with: a member that differs from
  // its default has been replaced by the install.
  const ActorServices defaults;
  // Taken before the install, since the set in use may already hold something other than the
  // default; the member must come out unchanged, whatever it was.
  int32_t (*const keptSelector)() = GetActorServices().gameModeSelector;
  InstallDemoActorQueries();
  const ActorServices& actor = GetActorServices();
  EXPECT_NE(actor.eventActorCode, defaults.eventActorCode);
  EXPECT_NE(actor.eventActorCostume, defaults.eventActorCostume);
  EXPECT_NE(actor.eventActorCharacter, defaults.eventActorCharacter);
  EXPECT_NE(actor.eventKind, defaults.eventKind);
  EXPECT_NE(actor.demoEventType, defaults.demoEventType);
  EXPECT_NE(actor.demoRequestKind, defaults.demoRequestKind);
  EXPECT_NE(actor.demoMessageShown, defaults.demoMessageShown);
  EXPECT_NE(actor.isActorTalking, defaults.isActorTalking);
  EXPECT_NE(actor.isEventActorTalking, defaults.isEventActorTalking);
  EXPECT_NE(actor.isEventActorTalkSecondStage, defaults.isEventActorTalkSecondStage);
  EXPECT_NE(actor.eventActorTalkValue, defaults.eventActorTalkValue);
  EXPECT_NE(actor.eventHidesActor, defaults.eventHidesActor);
  EXPECT_NE(actor.demoActorPosition, defaults.demoActorPosition);
  EXPECT_NE(actor.demoActorRotation, defaults.demoActorRotation);
  EXPECT_NE(actor.eventObjectPosition, defaults.eventObjectPosition);
  EXPECT_NE(actor.eventObjectRotation, defaults.eventObjectRotation);
  EXPECT_NE(actor.setDemoActorHeadPosition, defaults.setDemoActorHeadPosition);
  EXPECT_NE(actor.setDemoActorHeadAngles, defaults.setDemoActorHeadAngles);
  EXPECT_NE(actor.isDemoActorPropShown, defaults.isDemoActorPropShown);
  EXPECT_NE(actor.hideDemoActorProp, defaults.hideDemoActorProp);
  EXPECT_NE(actor.prepareEventWeapon, defaults.prepareEventWeapon);
  EXPECT_NE(actor.eventWeaponNode, defaults.eventWeaponNode);
  EXPECT_NE(actor.eventWeaponId, defaults.eventWeaponId);
  EXPECT_NE(actor.playEventEffectsOnModel, defaults.playEventEffectsOnModel);
  EXPECT_NE(actor.stopEventEffectsOfOwner, defaults.stopEventEffectsOfOwner);
  EXPECT_EQ(actor.gameModeSelector, keptSelector);
  const ViewServices view;
  EXPECT_NE(GetViewServices().demoLeadActor, view.demoLeadActor);
  EXPECT_NE(GetViewServices().demoEventType6Or7, view.demoEventType6Or7);
  EXPECT_NE(GetStageServices().isDemoEventType6, StageServices{}.isDemoEventType6);
  EXPECT_NE(GetGimmickServices().isDemoEventType6, GimmickServices{}.isDemoEventType6);
}

TEST_F(DemoActorInstall, InstalledMembersAnswerNeutrallyWithoutDemoObjects) {
  InstallDemoActorQueries();
  const ActorServices& actor = GetActorServices();
  // Starts at 5 so that the 0 expected afterwards proves the call writes its output even when it
  // finds no actor.
  int32_t talkWord = 5;
  int32_t costume = 9;
  EXPECT_EQ(actor.eventActorCharacter(300, &talkWord), -1);
  EXPECT_EQ(talkWord, 0);
  EXPECT_FALSE(actor.eventActorCostume(300, &costume));
  // The neutral value differs by member: the code answers 0, while the character, kinds and talk
  // value answer -1. Callers have to test for the right one.
  EXPECT_EQ(actor.eventActorCode(300), 0);
  EXPECT_EQ(actor.eventKind(), -1);
  EXPECT_EQ(actor.demoEventType(), -1);
  EXPECT_EQ(actor.demoRequestKind(), -1);
  EXPECT_FALSE(actor.demoMessageShown());
  EXPECT_FALSE(actor.isActorTalking(300));
  EXPECT_FALSE(actor.isEventActorTalking(300));
  EXPECT_FALSE(actor.isEventActorTalkSecondStage(300));
  EXPECT_EQ(actor.eventActorTalkValue(300), -1);
  EXPECT_FALSE(actor.eventHidesActor(300));
  // A missing actor or object still yields a usable point with w = 1, not an all-zero vector.
  EXPECT_EQ(actor.demoActorPosition(300).w, 1.0f);
  EXPECT_EQ(actor.eventObjectPosition(1252).w, 1.0f);
  EXPECT_EQ(actor.eventObjectRotation(1252).y, 0.0f);
  // Shown is the neutral answer here, so an actor without demo data keeps its props.
  EXPECT_TRUE(actor.isDemoActorPropShown(300, 0));
  // These setters return nothing to compare; the check is that they come back normally with no
  // table to write to.
  actor.hideDemoActorProp(300, 0);
  actor.setDemoActorHeadPosition(300, hxgl::S_VECTOR4{1.0f, 2.0f, 3.0f, 1.0f});
  // Without the event-object lists there is nothing to play or stop.
  actor.playEventEffectsOnModel(300, nullptr);
  actor.stopEventEffectsOfOwner(300);
  EXPECT_EQ(actor.eventWeaponNode(300, 0), -1);
  hxgl::S_VECTOR4 position{};
  hxgl::S_VECTOR4 rotation{};
  EXPECT_FALSE(GetViewServices().demoLeadActor(&position, &rotation));
  EXPECT_FALSE(GetViewServices().demoEventType6Or7());
  EXPECT_FALSE(GetStageServices().isDemoEventType6());
}

TEST_F(DemoActorInstall, InstalledMembersReadTheSceneTable) {
  InstallDemoActorQueries();
  auto table = std::make_unique<DemoActorTable>();
  DemoActorHead member;
  member.characterRow = kDemoPlayerRow;
  member.listKind = 1;
  member.costume = 4;
  member.actorIndex = 449;
  member.position = {5, 0, 6, 1};
  // The table is indexed from kDemoActorIndexFirst, so actor 449 sits at 449 minus that constant.
  // The same member is also the player, so the lookup by index and the lead actor query both lead
  // to position (5, 0, 6).
  table->byIndex[449 - kDemoActorIndexFirst] = &member;
  table->player = &member;
  DemoSceneEntry entry;
  DemoEventScene scene;
  scene.entries = &entry;
  scene.currentEntry = 0;
  scene.state = kDemoScenePlaying;
  scene.actorTable = table.get();
  gDemoEventScene = &scene;

  const ActorServices& actor = GetActorServices();
  int32_t talkWord = 0;
  EXPECT_EQ(actor.eventActorCharacter(449, &talkWord), kDemoPlayerRow);
  EXPECT_EQ(talkWord, 1);
  int32_t costume = -1;
  EXPECT_TRUE(actor.eventActorCostume(449, &costume));
  EXPECT_EQ(costume, 4);
  EXPECT_EQ(actor.eventActorCode(449), 449);
  // The event kind is the scene's raw state, whereas the event type below is worked out from state
  // and mode flags together.
  EXPECT_EQ(actor.eventKind(), kDemoScenePlaying);
  EXPECT_FLOAT_EQ(actor.demoActorPosition(449).z, 6.0f);
  EXPECT_EQ(actor.demoActorPosition(448).w, 1.0f) << "no entry there";

  // The scene counts as type 6 only under an event-scene mode flag.
  GetGameModeState()->flagsA.store(0);
  // The scene is still playing here; clearing the flags alone turns the type into -1.
  EXPECT_EQ(actor.demoEventType(), -1);
  EXPECT_FALSE(GetGimmickServices().isDemoEventType6());
  GetGameModeState()->flagsA.store(0x800);
  EXPECT_EQ(actor.demoEventType(), 6);
  EXPECT_TRUE(GetStageServices().isDemoEventType6());
  // Under the same flag the state picks the type: playing gives 6, the skip question gives 7. The
  // stage query accepts only 6, the view query takes both.
  scene.state = kDemoSceneSkipQuestion;
  EXPECT_EQ(actor.demoEventType(), 7);
  EXPECT_TRUE(GetViewServices().demoEventType6Or7());
  EXPECT_FALSE(GetStageServices().isDemoEventType6());

  hxgl::S_VECTOR4 position{};
  hxgl::S_VECTOR4 rotation{};
  EXPECT_TRUE(GetViewServices().demoLeadActor(&position, &rotation));
  EXPECT_FLOAT_EQ(position.x, 5.0f);
  EXPECT_FLOAT_EQ(position.z, 6.0f);
}

TEST_F(DemoActorInstall, TheCastTestTheTalkClockAndTheEventCameraAnswerFromTheObjects) {
  InstallDemoActorQueries();
  const ActorServices& actor = GetActorServices();
  const ViewServices& view = GetViewServices();
  float clock = -1.0f;
  DemoEventCamera camera;
  // Filled with 9 so that an anchor call without a scene can be seen to leave its outputs alone;
  // with the scene set, x becomes 100.
  hxgl::S_VECTOR4 position{9, 9, 9, 9};
  hxgl::S_VECTOR4 rotation{9, 9, 9, 9};
  // No scene, no face holder: what the motion view expects of no event.
  EXPECT_FALSE(actor.demoTalkClock(&clock));
  EXPECT_FALSE(actor.isInEventSceneCast(2134));
  EXPECT_FALSE(view.demoEventCamera(&camera));
  view.demoEventAnchor(&position, &rotation);
  EXPECT_FLOAT_EQ(position.x, 9.0f);
  EXPECT_FLOAT_EQ(view.demoEventHeightOffset(), 0.0f);
  EXPECT_FLOAT_EQ(view.demoEventNear(), 64.0f);
  EXPECT_FLOAT_EQ(view.demoEventScale(), 0.86f);
  // With no event the installed function must agree with the default one, so installing the demo
  // layer does not change the ordinary view scale.
  EXPECT_FLOAT_EQ(view.demoEventScale(), ViewServices{}.demoEventScale());

  RealmEventFaceHolder faces;
  // The talk clock comes from the face holder alone: gDemoEventScene is still null when 120 is
  // read back.
  faces.timer = 120.0f;
  gRealmEventFaceHolder = &faces;
  EXPECT_TRUE(actor.demoTalkClock(&clock));
  EXPECT_FLOAT_EQ(clock, 120.0f);

  int motion = 0;
  DemoActorTrack tracks[2];
  // Three cases for the cast test: row 2134 is found, row 700 has a track but is refused because
  // of its binding, and row 701 has no track.
  tracks[0].head.characterRow = 2134;
  tracks[1].head.characterRow = 700;
  tracks[1].head.unitBinding = 5;  // bound to no unit
  DemoSceneEntry entry;
  entry.actors = tracks;
  entry.actorCount = 2;
  // Only the address of motion matters; the camera query must hand back this same pointer as its
  // track.
  entry.cameraMotion = &motion;
  entry.motionValueA = 32.0f;
  entry.motionValueB = 5000.0f;
  entry.cameraValue = 1.5f;
  entry.endPosition = 100000.0f;  // far from the end: the blend is the camera value
  entry.endFade = 0.5f;
  // An identity matrix with the translation in its fourth row: the anchor then lies at x = 100, z
  // = -20 with a rotation of 0 about y.
  for (int32_t i = 0; i < 4; ++i) {
    for (int32_t j = 0; j < 4; ++j) entry.placement.m[i][j] = i == j ? 1.0f : 0.0f;
  }
  entry.placement.m[3][0] = 100.0f;
  entry.placement.m[3][2] = -20.0f;
  DemoEventScene scene;
  scene.entries = &entry;
  scene.currentEntry = 0;
  scene.entryCount = 1;
  scene.state = kDemoScenePlaying;
  scene.playStep = 2.0f;
  // The pointer refers to a member of the same scene object, so a copy of the scene would still
  // point into this one. The height offset of 12 is read through it.
  scene.correction = &scene.loadedCorrection;
  scene.loadedCorrection.correction = 12.0f;
  gDemoEventScene = &scene;
  DemoRequestedDemoId = 3;
  GetGameModeState()->flagsA.store(0x800 | 0x80000);

  EXPECT_TRUE(actor.isInEventSceneCast(2134));
  EXPECT_FALSE(actor.isInEventSceneCast(700));
  EXPECT_FALSE(actor.isInEventSceneCast(701));
  ASSERT_TRUE(view.demoEventCamera(&camera));
  EXPECT_EQ(static_cast<const void*>(camera.track), static_cast<const void*>(&motion));
  // With a playStep of 2 the product comes to 0.5.
  EXPECT_FLOAT_EQ(camera.timeStep, 0.5f * 2.0f * 0.5f);
  EXPECT_FLOAT_EQ(camera.anchorPosition.x, 100.0f);
  EXPECT_FLOAT_EQ(camera.anchorPosition.z, -20.0f);
  view.demoEventAnchor(&position, &rotation);
  EXPECT_FLOAT_EQ(position.x, 100.0f);
  EXPECT_FLOAT_EQ(rotation.y, 0.0f);
  EXPECT_FLOAT_EQ(view.demoEventHeightOffset(), 12.0f);
  // Near and far come from motionValueA and motionValueB, replacing the neutral near of 64.
  EXPECT_FLOAT_EQ(view.demoEventNear(), 32.0f);
  EXPECT_FLOAT_EQ(view.demoEventFar(), 5000.0f);
  EXPECT_FLOAT_EQ(view.demoEventScale(), 1.5f);

  // Without the event-scene flag the scene is not played: neutral again.
  GetGameModeState()->flagsA.store(0x80000);
  EXPECT_FALSE(view.demoEventCamera(&camera));
  EXPECT_FLOAT_EQ(view.demoEventNear(), 64.0f);
  EXPECT_FLOAT_EQ(view.demoEventScale(), 0.86f);
  // The entry points at the local tracks array, so the link is cut before these locals go out of
  // scope.
  entry.actors = nullptr;
  entry.actorCount = 0;
}

}  // namespace
