// The demo layer's answers installed over the actor, view, stage and
// gimmick services: real members in place, the rest of each set kept.

#include "game/event/scene/demo_actor_install.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "game/actor/core/actor_services.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_object_tables.h"
#include "game/event/demo/demo_scene_entry.h"
#include "game/event/realm/realm_event_player.h"
#include "game/render/view/view_services.h"
#include "game/stage/gimmick/gimmick_services.h"
#include "game/stage/stage_services.h"
#include "tests/support/scoped_services.h"

namespace {

class DemoActorInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    savedScene_ = gDemoEventScene;
    savedRequest_ = gDemoRequest;
    savedFlags_ = GetGameModeState()->flagsA.load();
    gDemoEventScene = nullptr;
    gDemoRequest = nullptr;
  }
  void TearDown() override {
    gDemoEventScene = savedScene_;
    gDemoRequest = savedRequest_;
    GetGameModeState()->flagsA.store(savedFlags_);
  }

  ScopedServices<&GetActorServices, &InstallActorServices> actor_;
  ScopedServices<&GetViewServices, &InstallViewServices> view_;
  ScopedServices<&GetStageServices, &InstallStageServices> stage_;
  ScopedServices<&GetGimmickServices, &InstallGimmickServices> gimmick_;
  DemoEventScene* savedScene_ = nullptr;
  DemoRequest* savedRequest_ = nullptr;
  uint32_t savedFlags_ = 0;
};

TEST_F(DemoActorInstall, PutsRealMembersInPlaceAndKeepsTheRest) {
  const ActorServices defaults;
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
  EXPECT_NE(actor.eventHidesActor, defaults.eventHidesActor);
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
  int32_t talkWord = 5;
  int32_t costume = 9;
  EXPECT_EQ(actor.eventActorCharacter(300, &talkWord), -1);
  EXPECT_EQ(talkWord, 0);
  EXPECT_FALSE(actor.eventActorCostume(300, &costume));
  EXPECT_EQ(actor.eventActorCode(300), 0);
  EXPECT_EQ(actor.eventKind(), -1);
  EXPECT_EQ(actor.demoEventType(), -1);
  EXPECT_EQ(actor.demoRequestKind(), -1);
  EXPECT_FALSE(actor.demoMessageShown());
  EXPECT_FALSE(actor.isActorTalking(300));
  EXPECT_FALSE(actor.eventHidesActor(300));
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
  EXPECT_EQ(actor.eventKind(), kDemoScenePlaying);

  // The scene counts as type 6 only under an event-scene mode flag.
  GetGameModeState()->flagsA.store(0);
  EXPECT_EQ(actor.demoEventType(), -1);
  EXPECT_FALSE(GetGimmickServices().isDemoEventType6());
  GetGameModeState()->flagsA.store(0x800);
  EXPECT_EQ(actor.demoEventType(), 6);
  EXPECT_TRUE(GetStageServices().isDemoEventType6());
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

}  // namespace
