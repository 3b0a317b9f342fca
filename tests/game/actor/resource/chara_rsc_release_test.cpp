// The loader's bulk releases over a started loader: the order and pass of
// the flush's releases, which groups the idle and full releases reach, and
// the gallery officers' release before a new realm game. Each slot's
// voice step (step 4) stands for its resources: the voice-bank fake logs
// which slot released, on which pass, in which mode.

#include "game/actor/resource/chara_rsc_release.h"

#include <chrono>
#include <thread>
#include <vector>

#include "game/actor/resource/act_rsc_list.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "tests/game/actor/resource/chara_rsc_loader_fixture.h"

namespace {

struct VoiceRelease {
  int32_t voice;
  int32_t pass;
  int32_t mode;
  bool pending;
  bool operator==(const VoiceRelease&) const = default;
};

std::vector<VoiceRelease>& ReleaseLog() {
  static std::vector<VoiceRelease> log;
  return log;
}

void PrintTo(const VoiceRelease& r, std::ostream* os) {
  *os << "{voice " << r.voice << ", pass " << r.pass << ", mode " << r.mode << ", pending " << r.pending << "}";
}

class BulkReleaseTest : public CharaRscLoaderTest {
 protected:
  void SetUp() override {
    CharaRscLoaderTest::SetUp();
    InstallCharaRscReleaseServices(&*actorServices_);
    ReleaseLog().clear();
    actorServices_->releaseVoiceBank = [](int32_t voice) {
      const CharaRscLoader* loader = GetCharaRscLoader();
      const ActorRscSet* set = GetActorRscSet();
      ReleaseLog().push_back(
          {voice, loader->pass, loader->mode, set != nullptr && (set->motions.listFlags & kRscListPending) != 0});
    };
  }

  // Slot i of `group` shows character `chara`, whose voice is `voice`, with
  // its voice step done on side `side`.
  CActRscInfoBase* Voiced(int32_t group, uint32_t i, int32_t chara, int32_t voice, int32_t side) {
    Row(chara)->model = static_cast<int16_t>(voice);
    CActRscInfoBase* slot = GetCharaRscGroupSlot(loader_, group, i);
    switch (group) {
      case CHARA_RSC_GROUP_PLAYER: static_cast<CActPlayerRscInfo*>(slot)->charaId = chara; break;
      case CHARA_RSC_GROUP_VORDA: static_cast<CActVordaRscInfo*>(slot)->charaId = chara; break;
      case CHARA_RSC_GROUP_GALLERY_VORDA: static_cast<CActGalleryVordaRscInfo*>(slot)->charaId = chara; break;
      case CHARA_RSC_GROUP_COMMON: static_cast<CActCommonRscInfo*>(slot)->charaId = chara; break;
      case CHARA_RSC_GROUP_GUARD: static_cast<CActGuardRscInfo*>(slot)->charaId = chara; break;
      default: ADD_FAILURE() << "no voiced slot in group " << group; break;
    }
    slot->SetState(RscStepWanted(4) | RscStepDone(4) | (side == 1 ? RscStepSide(4) : 0));
    return slot;
  }
  static bool VoiceDone(const CActRscInfoBase* slot) { return slot->TestState(RscStepDone(4)); }
};

// Guard, Common, Vorda and the players on side 1; then the pending bits
// go, pass 0 in mode 6, Guard alone, and Guard, Common, Vorda and the
// players again.
TEST_F(BulkReleaseTest, TheFlushReleasesSideOneThenSideZeroInItsGroupOrder) {
  Start(kActorModeBattle, 2, 2, 0, 0, 0, 2);
  struct Voices {
    int32_t group;
    int32_t base;
  };
  const Voices groups[] = {{CHARA_RSC_GROUP_GUARD, 40}, {CHARA_RSC_GROUP_COMMON, 30}, {CHARA_RSC_GROUP_VORDA, 20},
                           {CHARA_RSC_GROUP_PLAYER, 10}};
  std::vector<CActRscInfoBase*> slots;
  for (const Voices& g : groups) {
    // Slot 0 holds its voice on side 1 (voice base + 1), slot 1 on side 0.
    slots.push_back(Voiced(g.group, 0, 100 + g.base + 1, g.base + 1, 1));
    slots.push_back(Voiced(g.group, 1, 100 + g.base, g.base, 0));
  }
  SetActorRscPending(GetActorRscSet(), true);

  FlushActorSystem();

  const std::vector<VoiceRelease> expected = {
      {41, 1, 6, true},  {31, 1, 6, true},  {21, 1, 6, true},  {11, 1, 6, true},
      {40, 0, 6, false}, {30, 0, 6, false}, {20, 0, 6, false}, {10, 0, 6, false},
  };
  EXPECT_EQ(ReleaseLog(), expected);
  for (const CActRscInfoBase* slot : slots) EXPECT_FALSE(VoiceDone(slot));
  // The pending bits stay clear until the next pass-0 load sets them.
  EXPECT_EQ(GetActorRscSet()->motions.listFlags & kRscListPending, 0u);
}

// The loader's job walks the slots on reader 0 while the scene waits in
// state 3; a flush then waits for the walk before it releases anything.
TEST_F(BulkReleaseTest, AFlushDuringTheWalkWaitsForIt) {
  ASSERT_TRUE(StartBackReaders());
  Start(kActorModeBattle, 2, 2, 0, 0, 0, 2);
  World().ticks = 100;
  CActRscInfoBase* vorda = Voiced(CHARA_RSC_GROUP_VORDA, 0, 121, 21, 1);
  World().posts = {{vorda, CHARA_RSC_REQUEST_LOAD}};
  World().gate = false;
  ASSERT_TRUE(FramesUntilWalking());
  EXPECT_TRUE(EndWaitsForTheWalk([] { FlushActorSystem(); }));
  EXPECT_EQ(World().walks.load(), 1);
  ASSERT_EQ(ReleaseLog().size(), 1u);
  EXPECT_FALSE(VoiceDone(vorda));
}

// A flush while the batch still waits for its job (counting down, the job
// asked for, or queued and not yet started) completes the batch itself: no
// walk of it follows the release, which would load side 0 of the slots
// just given back.
TEST_F(BulkReleaseTest, AFlushBeforeTheJobStartsLeavesNoWalkOfTheOldBatch) {
  ASSERT_TRUE(StartBackReaders());
  struct Case {
    const char* name;
    int32_t state;
    bool queued;
    void (*flush)();
  };
  const Case cases[] = {{"counting down, actor flush", 2, false, &FlushActorSystem},
                        {"counting down, loader flush", 2, false, &FlushCharaRscLoader},
                        {"job asked for, actor flush", 3, false, &FlushActorSystem},
                        {"job asked for, loader flush", 3, false, &FlushCharaRscLoader},
                        {"job queued, actor flush", 3, true, &FlushActorSystem},
                        {"job queued, loader flush", 3, true, &FlushCharaRscLoader}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(kActorModeBattle, 2, 2, 0, 0, 0, 2);
    World().ticks = 100;
    World().walks = 0;
    CActRscInfoBase* vorda = Voiced(CHARA_RSC_GROUP_VORDA, 0, 121, 21, 0);
    World().posts = {{vorda, CHARA_RSC_REQUEST_LOAD}};
    ASSERT_TRUE(FramesUntil(c.state));
    if (c.queued) {
      UpdateCharaRscLoaderJob(loader_);
      ASSERT_EQ(GetBackReadResult(0, &RunCharaRscJob), kBackReadQueued);
    }

    c.flush();
    World().posts.clear();
    for (int32_t i = 0; i < 100; ++i) {
      Frame();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }

    EXPECT_EQ(World().walks.load(), 0);
    EXPECT_FALSE(vorda->TestState(RscStepDone(0)));
    EXPECT_FALSE(vorda->TestState(kRscQueued));
    EXPECT_EQ(loader_->state.load(), 0);
    StopCharaRscLoader(loader_);
  }
}

// The loader's own flush keeps the Vorda slots and the players' side 1: it
// releases the idle groups' side 1, then the scene release's side 0.
TEST_F(BulkReleaseTest, TheLoaderFlushReleasesTheIdleSideOneThenTheSceneReleasesSideZero) {
  Start(kActorModeBattle, 2, 2, 0, 0, 0, 2);
  CActRscInfoBase* commonOne = Voiced(CHARA_RSC_GROUP_COMMON, 0, 131, 31, 1);
  CActRscInfoBase* commonZero = Voiced(CHARA_RSC_GROUP_COMMON, 1, 130, 30, 0);
  CActRscInfoBase* vordaOne = Voiced(CHARA_RSC_GROUP_VORDA, 0, 121, 21, 1);
  CActRscInfoBase* playerOne = Voiced(CHARA_RSC_GROUP_PLAYER, 0, 111, 11, 1);
  CActRscInfoBase* playerZero = Voiced(CHARA_RSC_GROUP_PLAYER, 1, 110, 10, 0);
  SetActorRscPending(GetActorRscSet(), true);

  FlushCharaRscLoader();

  const std::vector<VoiceRelease> expected = {{31, 1, 6, true}, {30, 0, 6, false}, {10, 0, 6, false}};
  EXPECT_EQ(ReleaseLog(), expected);
  EXPECT_FALSE(VoiceDone(commonOne));
  EXPECT_FALSE(VoiceDone(commonZero));
  EXPECT_FALSE(VoiceDone(playerZero));
  EXPECT_TRUE(VoiceDone(vordaOne));
  EXPECT_TRUE(VoiceDone(playerOne));
  EXPECT_EQ(GetActorRscSet()->motions.listFlags & kRscListPending, 0u);
}

// The loader's flush keeps the Arms group's side 1 (the next scene keeps its
// weapons); its scene release gives back side 0. The tear-down takes both.
TEST_F(BulkReleaseTest, TheLoaderFlushKeepsTheArmsSideOneTheTearDownTakesIt) {
  struct Case {
    const char* name;
    void (*release)();
    bool sideOneReleased;
  };
  const Case cases[] = {{"loader flush", &FlushCharaRscLoader, false}, {"tear-down", &ReleaseAllActorRsc, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    loader_->groupCounts[CHARA_RSC_GROUP_ARMS] = 1;
    Start(kActorModeBattle, 1, 1, 0, 0, 0, 1);
    auto* arms = static_cast<CActArmsRscInfo*>(GetCharaRscGroupSlot(loader_, CHARA_RSC_GROUP_ARMS, 0));
    ASSERT_NE(arms, nullptr);
    Row(160);
    arms->charaId = 160;
    arms->SetState(RscStepWanted(1) | RscStepDone(1) | RscStepWanted(2) | RscStepDone(2) | RscStepSide(2));

    c.release();

    EXPECT_FALSE(arms->TestState(RscStepDone(1)));
    EXPECT_EQ(arms->TestState(RscStepDone(2)), !c.sideOneReleased);
    StopCharaRscLoader(loader_);
  }
}

TEST_F(BulkReleaseTest, TheFlushWithoutALoaderReleasesNothing) {
  DestroyCharaRscLoader();
  loader_ = nullptr;
  FlushActorSystem();
  FlushCharaRscLoader();
  EXPECT_TRUE(ReleaseLog().empty());
}

// The scene release leaves the Vorda and Guard slots loaded; the tear-down
// reaches every group.
TEST_F(BulkReleaseTest, TheIdleReleaseLeavesVordaAndGuardTheFullReleaseTakesThem) {
  struct Case {
    const char* name;
    void (*release)(CharaRscLoader*);
    bool vordaAndGuardReleased;
  };
  const Case cases[] = {{"idle", &ReleaseIdleCharaRscSlots, false},
                        {"all", &ReleaseAllCharaRscSlots, true},
                        {"scene release", &ResetActorRscSetPending, false},
                        {"tear-down", &ReleaseResidentCharaRsc, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(kActorModeBattle, 1, 1, 0, 1, 0, 1);
    CActRscInfoBase* vorda = Voiced(CHARA_RSC_GROUP_VORDA, 0, 120, 20, 0);
    CActRscInfoBase* guard = Voiced(CHARA_RSC_GROUP_GUARD, 0, 140, 40, 0);
    CActRscInfoBase* common = Voiced(CHARA_RSC_GROUP_COMMON, 0, 130, 30, 0);
    CActRscInfoBase* gallery = Voiced(CHARA_RSC_GROUP_GALLERY_VORDA, 0, 150, 50, 0);
    loader_->pass = 0;
    loader_->mode = 6;
    c.release(loader_);
    EXPECT_FALSE(VoiceDone(common));
    EXPECT_FALSE(VoiceDone(gallery));
    EXPECT_EQ(VoiceDone(vorda), !c.vordaAndGuardReleased);
    EXPECT_EQ(VoiceDone(guard), !c.vordaAndGuardReleased);
    StopCharaRscLoader(loader_);
  }
}

TEST_F(BulkReleaseTest, AGalleryOfficerGivesUpItsHoldersAndIsResetEvenWhenItHoldsNothing) {
  Start(kActorModeGallery, 0, 0, 0, 2, 0, 0);
  Actor(7);
  auto* held = static_cast<CActGalleryVordaRscInfo*>(Voiced(CHARA_RSC_GROUP_GALLERY_VORDA, 0, 150, 50, 0));
  held->state.flags |= kRscDemandNeeded;
  held->SetState(RscStepsMask(RscStepReleaseSuppress(0)));
  CharaRscHolder* holder = Hold(held, 150, 3, 7);
  ASSERT_NE(holder, nullptr);
  ASSERT_EQ(loader_->holderCounts[150], 1);
  auto* empty = static_cast<CActGalleryVordaRscInfo*>(GetCharaRscGroupSlot(loader_, CHARA_RSC_GROUP_GALLERY_VORDA, 1));
  empty->charaId = 151;
  Row(151);
  empty->SetState(RscStepWanted(0));

  ReleaseGalleryVordaSlots(loader_);

  // Released although its releases were suppressed before.
  ASSERT_EQ(ReleaseLog().size(), 1u);
  EXPECT_EQ(ReleaseLog()[0].voice, 50);
  EXPECT_EQ(HoldFlags(7) & kRscHoldReleaseStarted, kRscHoldReleaseStarted);
  EXPECT_EQ(holder->army, -1);
  EXPECT_EQ(holder->actor, -1);
  EXPECT_EQ(holder->charaId, -1);
  EXPECT_EQ(loader_->holderCounts[150], 0);
  for (const CActGalleryVordaRscInfo* slot : {held, empty}) {
    EXPECT_FALSE(slot->IsValid());
    EXPECT_EQ(slot->StateWord(), 0u);
    EXPECT_EQ(slot->holders[0], nullptr);
    EXPECT_EQ(slot->state.flags & kRscDemandNeeded, 0u);
  }
}

// The handler gives back only the loader's current side; the reset then
// clears both sides' done bits, so both sides are released first, whatever
// pass the loader was on, and the pass is left as it was.
TEST_F(BulkReleaseTest, AGalleryOfficerGivesBackBothSidesBeforeItsReset) {
  for (int32_t pass : {0, 1}) {
    SCOPED_TRACE(pass);
    ReleaseLog().clear();
    Start(kActorModeGallery, 0, 0, 0, 2, 0, 0);
    CActRscInfoBase* sideOne = Voiced(CHARA_RSC_GROUP_GALLERY_VORDA, 0, 151, 51, 1);
    CActRscInfoBase* sideZero = Voiced(CHARA_RSC_GROUP_GALLERY_VORDA, 1, 150, 50, 0);
    loader_->pass = pass;

    ReleaseGalleryVordaSlots(loader_);

    const std::vector<VoiceRelease> expected = {{51, 1, loader_->mode, false}, {50, 0, loader_->mode, false}};
    EXPECT_EQ(ReleaseLog(), expected);
    EXPECT_EQ(loader_->pass, pass);
    EXPECT_EQ(sideOne->StateWord(), 0u);
    EXPECT_EQ(sideZero->StateWord(), 0u);
    StopCharaRscLoader(loader_);
  }
}

}  // namespace
