// The loader's request choosers over the loader fixture: candidates with
// demand set by hand, slots whose only open step is one the fit test does
// not weigh (a voice), and, for the fit test, the resource set's tables,
// read marks, motion pool and archive entry sizes.

#include "game/actor/resource/chara_rsc_choosers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include "game/actor/resource/actor_rsc_tables.h"
#include "game/actor/resource/chara_motion_ids.h"
#include "game/actor/resource/chara_rsc_files.h"
#include "game/actor/resource/chara_rsc_handlers.h"
#include "game/actor/resource/chara_rsc_reads.h"
#include "game/data/archive/linkdata_archive.h"
#include "tests/game/actor/resource/chara_rsc_loader_fixture.h"
#include "tests/engine/gfx/recording_test_device.h"

namespace {

// A Vorda-like candidate whose answers the test sets.
class ChooserTestInfo : public CActRscInfoDynamic {
 public:
  bool IsValid() const override { return true; }
  int32_t GetCharaId() const override { return chara; }
  int32_t GetCostume() const override { return costume; }
  int32_t GetAppearanceRow() const override { return row; }
  int32_t GetMotionType() const override { return motionType; }
  int32_t GetWeaponId() const override { return weaponId; }
  int32_t GetWeaponVariant() const override { return 0; }
  int32_t GetAnimalIndex() const override { return animal; }

  int32_t chara = 5000;  // no character record
  int32_t costume = 0;
  int32_t row = 10;
  int32_t motionType = -1;
  int32_t weaponId = -1;
  int32_t animal = -1;
};

constexpr int32_t kVoiceStep = 4;

class ChooserTest : public CharaRscLoaderTest {
 protected:
  void SetUp() override {
    CharaRscLoaderTest::SetUp();
    loader_->groupCounts[CHARA_RSC_GROUP_GALLERY_ZAKO] = 2;
    Start(0);
    loader_->mode = 4;
    loader_->pendingMode = -1;
  }
  void TearDown() override {
    for (int32_t file : touchedFiles_) GetLinkDataFileTable()->entries[file].unpackedSize = 0;
    CharaRscLoaderTest::TearDown();
  }

  // Candidate i: wants its voice step loaded (the fit test weighs nothing)
  // and, with `done`, has step 0 done and releasable on side 0.
  ChooserTestInfo* Candidate(int32_t i, int32_t level, float score, bool done = false, uint32_t flags = 0) {
    ChooserTestInfo* slot = &infos_[i];
    slot->SetState(RscStepWanted(kVoiceStep));
    if (done) slot->SetState(RscStepWanted(0) | RscStepDone(0));
    slot->state = CharaRscDemand{level, score, flags};
    CharaRscCandidateList& list = loader_->candidates;
    list.cells[list.count++] = slot;
    return slot;
  }
  // Makes the slot fail the fit test: its step 0 wants a new Arms model,
  // whose manager has no free entry.
  void CannotFit(ChooserTestInfo* slot) {
    PutAppearance(slot->row, 0, 7);
    PutPair(7, 300, 270);
    slot->SetState(RscStepWanted(0));
    slot->ClearState(RscStepDone(0));
  }

  std::vector<CharaRscRequest> Posted() const {
    std::vector<CharaRscRequest> out;
    for (uint32_t i = 0; i < loader_->requestCount; ++i) {
      if (IsCharaRscRequestKind(loader_->requests[i].kind)) out.push_back(loader_->requests[i]);
    }
    return out;
  }

  void PutTable(int32_t table, int32_t index, uint16_t value) {
    std::memcpy(GetActorRscSet()->tables.bytes + GetActorRscTableLayout(table).offset + 2 * index, &value, 2);
  }
  void PutPair(int32_t pair, int32_t model, int32_t texture) {
    PutTable(RscPairTable, 2 * pair, static_cast<uint16_t>(model));
    PutTable(RscPairTable, 2 * pair + 1, static_cast<uint16_t>(texture));
  }
  void PutAppearance(int32_t row, int32_t costume, int32_t pair) {
    PutTable(AppearanceRscTable, row * kAppearanceRowValues + 3 + costume, static_cast<uint16_t>(pair));
  }
  void SetMotionFileSize(int32_t motion, uint32_t size) {
    const int32_t file = GetMotionFileId(motion);
    GetLinkDataFileTable()->entries[file].unpackedSize = size;
    touchedFiles_.push_back(file);
  }

  ChooserTestInfo infos_[12];
  std::vector<int32_t> touchedFiles_;
};

// ------------------------------------------------------------ the battle ---

// A first candidate at `score`, optionally followed by a near one (score
// 100): a near first candidate stops the walk on itself; a fallback
// (9,000 up to 10,000) does not, so a later near candidate still wins.
TEST_F(ChooserTest, BattleLoadByScore) {
  struct Case {
    float score;
    bool laterNear;
    int32_t loaded;  // the candidate loaded: 0 the first, 1 the later, -1 none
  } cases[] = {
      {8999.0f, false, 0},  {8999.0f, true, 0},    // near: the walk stops on it
      {9000.0f, false, 0},  {9000.0f, true, 1},    // the lowest fallback
      {9999.0f, false, 0},  {9999.0f, true, 1},    // still a fallback
      {10000.0f, false, -1}, {10000.0f, true, 1},  // skipped
      {50000.0f, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.score << (c.laterNear ? " then near" : ""));
    ResetCharaRscRequests(loader_);
    ClearCharaRscCandidates(&loader_->candidates);
    infos_[0].ClearAllState();
    infos_[1].ClearAllState();
    ChooserTestInfo* slots[2] = {Candidate(0, 3, c.score), nullptr};
    if (c.laterNear) slots[1] = Candidate(1, 3, 100.0f);
    EXPECT_EQ(ChooseCharaRscRequests(loader_), c.loaded >= 0);
    const std::vector<CharaRscRequest> posted = Posted();
    ASSERT_EQ(posted.size(), c.loaded >= 0 ? 1u : 0u);
    if (c.loaded >= 0) {
      EXPECT_EQ(posted[0].kind, CHARA_RSC_REQUEST_LOAD);
      EXPECT_EQ(posted[0].slot, slots[c.loaded]);
    }
  }
}

TEST_F(ChooserTest, ANearCandidateStopsTheWalkBeforeALaterFallback) {
  ChooserTestInfo* fallback = Candidate(0, 3, 9500.0f);
  ChooserTestInfo* near = Candidate(1, 3, 100.0f);
  EXPECT_TRUE(ChooseCharaRscRequests(loader_));
  const std::vector<CharaRscRequest> posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].slot, near);
  EXPECT_NE(posted[0].slot, fallback);
}

// An animal candidate is taken at once when it fits, whatever its demand;
// one that does not fit is passed over and never needs room.
TEST_F(ChooserTest, AnAnimalCandidateLoadsAtOnceWhenItFits) {
  for (bool fits : {true, false}) {
    SCOPED_TRACE(fits);
    ResetCharaRscRequests(loader_);
    ClearCharaRscCandidates(&loader_->candidates);
    for (ChooserTestInfo& info : infos_) info.ClearAllState();
    ChooserTestInfo* animal = Candidate(0, 1, 50000.0f);  // a score that is otherwise skipped
    animal->animal = 12;
    if (!fits) CannotFit(animal);
    ChooserTestInfo* near = Candidate(1, 3, 100.0f);
    Candidate(2, 3, 12000.0f, true);  // would give room
    EXPECT_TRUE(ChooseCharaRscRequests(loader_));
    const std::vector<CharaRscRequest> posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].kind, CHARA_RSC_REQUEST_LOAD);
    EXPECT_EQ(posted[0].slot, fits ? animal : near);
  }
  infos_[0].animal = -1;
}

TEST_F(ChooserTest, ReleasesStopAtHalfTheRequestCount) {
  ASSERT_EQ(loader_->requestCount, 10u);
  for (int32_t i = 0; i < 8; ++i) {
    ChooserTestInfo* slot = Candidate(i, 2, 80000.0f, true);
    slot->ClearState(RscStepWanted(kVoiceStep));  // wants no load
  }
  EXPECT_TRUE(ChooseCharaRscRequests(loader_));
  const std::vector<CharaRscRequest> posted = Posted();
  ASSERT_EQ(posted.size(), 5u);
  for (const CharaRscRequest& r : posted) EXPECT_EQ(r.kind, CHARA_RSC_REQUEST_RELEASE);
}

TEST_F(ChooserTest, ReleaseNeedsLevelZeroOrAFarScore) {
  struct Case {
    int32_t level;
    float score;
    bool released;
  } cases[] = {{2, 80000.0f, true}, {2, 79999.0f, false}, {0, 10.0f, true}, {1, 10.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score + c.level);
    ResetCharaRscRequests(loader_);
    ClearCharaRscCandidates(&loader_->candidates);
    infos_[0].ClearAllState();
    infos_[0].SetState(0);
    Candidate(0, c.level, c.score, true)->ClearState(RscStepWanted(kVoiceStep));
    EXPECT_EQ(ChooseCharaRscRequests(loader_), c.released);
    EXPECT_EQ(Posted().size(), c.released ? 1u : 0u);
  }
}

TEST_F(ChooserTest, MakingRoomReleasesTheLastNonUrgentFarCandidateWithADoneStep) {
  ChooserTestInfo* needing = Candidate(0, 5, 100.0f);
  CannotFit(needing);
  ChooserTestInfo* early = Candidate(1, 3, 9500.0f, true);
  Candidate(2, 9, 20000.0f, true);                      // urgent: never taken for room
  ChooserTestInfo* last = Candidate(3, 7, 12000.0f, true);  // higher level than the needing one
  Candidate(4, 1, 50000.0f);                           // nothing done: nothing to give
  last->SetState(RscStepsMask(RscStepReleaseSuppress(0)) & ~RscStepReleaseSuppress(0));
  EXPECT_FALSE(CanLoadCharaRscSlot(loader_, needing));
  EXPECT_TRUE(ChooseCharaRscRequests(loader_));
  const std::vector<CharaRscRequest> posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].kind, CHARA_RSC_REQUEST_RELEASE);
  EXPECT_EQ(posted[0].slot, last);
  EXPECT_NE(posted[0].slot, early);
  EXPECT_FALSE(last->TestState(RscStepsMask(RscStepReleaseSuppress(0))));
}

// Without a candidate to stop on, making room takes the far candidate
// (score 9,000 or more, lower level than the needing one), else the near
// one (below 9,000, and a lower level or a score more than 5,000 above the
// needing one's); an urgent needing candidate stops on any non-urgent one.
TEST_F(ChooserTest, MakingRoomWithoutAStopTakesTheFarThenTheNearCandidate) {
  constexpr uint32_t kWatched = 0x2;  // urgent whatever its level
  struct Donor {
    int32_t level;
    float score;
    uint32_t flags;
  };
  struct Case {
    const char* name;
    int32_t needLevel;
    std::vector<Donor> donors;  // candidates 1.., each with a done step
    int32_t released;           // the donor released; -1 none
  } cases[] = {
      {"far only", 5, {{3, 12000.0f, kWatched}}, 0},
      {"far before a later near", 5, {{3, 12000.0f, kWatched}, {3, 500.0f, 0}}, 0},
      {"a far one needs a lower level", 5, {{5, 12000.0f, kWatched}}, -1},
      {"near by a lower level", 5, {{3, 500.0f, 0}}, 0},
      {"near by a score 5,000 above", 5, {{6, 5101.0f, 0}}, 0},
      {"a score only 5,000 above", 5, {{6, 5100.0f, 0}}, -1},
      {"near and urgent", 5, {{3, 500.0f, kWatched}}, 0},
      // From the end: the far one is passed, the walk stops on the one below
      // 9,000 before the far one could be taken.
      {"an urgent need stops on a candidate below 9,000", 9, {{6, 500.0f, 0}, {3, 12000.0f, kWatched}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetCharaRscRequests(loader_);
    ClearCharaRscCandidates(&loader_->candidates);
    for (ChooserTestInfo& info : infos_) info.ClearAllState();
    ChooserTestInfo* needing = Candidate(0, c.needLevel, 100.0f);
    CannotFit(needing);
    std::vector<ChooserTestInfo*> donors;
    for (size_t i = 0; i < c.donors.size(); ++i) {
      const Donor& d = c.donors[i];
      ChooserTestInfo* donor = Candidate(static_cast<int32_t>(i) + 1, d.level, d.score, true, d.flags);
      donor->SetState(RscStepReleaseSuppress(0));
      donors.push_back(donor);
    }
    EXPECT_EQ(ChooseCharaRscRequests(loader_), c.released >= 0);
    const std::vector<CharaRscRequest> posted = Posted();
    ASSERT_EQ(posted.size(), c.released >= 0 ? 1u : 0u);
    if (c.released >= 0) {
      ChooserTestInfo* donor = donors[static_cast<size_t>(c.released)];
      EXPECT_EQ(posted[0].kind, CHARA_RSC_REQUEST_RELEASE);
      EXPECT_EQ(posted[0].slot, donor);
      EXPECT_FALSE(donor->TestState(RscStepReleaseSuppress(0)));
    }
  }
}

TEST_F(ChooserTest, AFittingNearCandidateLoadsAndMakesNoRoom) {
  ChooserTestInfo* near = Candidate(0, 5, 100.0f);
  Candidate(1, 3, 12000.0f, true);
  EXPECT_TRUE(ChooseCharaRscRequests(loader_));
  const std::vector<CharaRscRequest> posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].kind, CHARA_RSC_REQUEST_LOAD);
  EXPECT_EQ(posted[0].slot, near);
}

TEST_F(ChooserTest, PlayersWithTheirPreviousEquipmentDoneReleaseItFirst) {
  CActRscInfoBase* player = &loader_->groups.player[0];
  static_cast<CActPlayerRscInfo*>(player)->charaId = 2308;
  player->SetState(RscStepWanted(9) | RscStepWanted(10) | RscStepDone(9) | RscStepDone(10));
  Candidate(0, 3, 100.0f);
  EXPECT_TRUE(ChooseCharaRscRequests(loader_));
  const std::vector<CharaRscRequest> posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].kind, CHARA_RSC_REQUEST_PLAYER_RELEASE);
  EXPECT_EQ(posted[0].slot, player);
}

TEST_F(ChooserTest, APlayerRefreshComparesTheWeaponsOfLoadedPlayers) {
  auto* player = &loader_->groups.player[0];
  player->charaId = 2308;
  ASSERT_TRUE(player->IsValid());
  World().playerInUse[0] = true;
  World().players[0].hasEquipment = true;
  World().players[0].weaponIds[0] = -1;
  World().players[0].weaponIds[1] = -1;
  loader_->playerRefresh = 1;
  // Step 2 not done: the record's pair is stored and the equipment loads.
  EXPECT_TRUE(ChooseCharaRscRequests(loader_));
  ASSERT_EQ(Posted().size(), 1u);
  EXPECT_EQ(Posted()[0].kind, CHARA_RSC_REQUEST_EQUIPMENT_LOAD);
  EXPECT_EQ(loader_->playerRefresh, 0);
  // Step 2 done with the same pair: nothing; with another: a release.
  ResetCharaRscRequests(loader_);
  player->SetState(RscStepDone(2));
  loader_->playerRefresh = 1;
  EXPECT_FALSE(ChooseCharaRscRequests(loader_));
  player->weaponIds[1] = 7;
  loader_->playerRefresh = 1;
  EXPECT_TRUE(ChooseCharaRscRequests(loader_));
  ASSERT_EQ(Posted().size(), 1u);
  EXPECT_EQ(Posted()[0].kind, CHARA_RSC_REQUEST_EQUIPMENT_RELEASE);
}

TEST_F(ChooserTest, TheWatchReleasesTheFarthestUnwatchedCandidate) {
  loader_->mode = 5;
  loader_->watchedUnit = 3;
  actorServices_->eventKind = [] { return 2; };
  actorServices_->eventCastMotionBytes = [](int32_t) { return 4096; };
  auto idle = [&](int32_t i, int32_t level, float score, uint32_t flags = 0) {
    ChooserTestInfo* slot = Candidate(i, level, score, true, flags);
    slot->ClearState(RscStepWanted(kVoiceStep));
    slot->SetState(RscStepsMask(RscStepReleaseSuppress(0)));  // nothing for step 4 to take
    return slot;
  };
  idle(0, 3, 500.0f);
  ChooserTestInfo* farthest = idle(1, 3, 7000.0f);
  idle(2, 3, 9000.0f, 0x2);                 // watched
  idle(3, 8, 9500.0f);                      // level 8
  idle(4, 3, 9900.0f)->motionType = 200;    // a motion type the watch spares
  idle(5, 3, 7000.0f - 1.0f);
  EXPECT_TRUE(ChooseCharaRscRequests(loader_));
  const std::vector<CharaRscRequest> posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].slot, farthest);
  EXPECT_EQ(posted[0].kind, CHARA_RSC_REQUEST_RELEASE);
  EXPECT_FALSE(farthest->TestState(RscStepsMask(RscStepReleaseSuppress(0))));
  // A satisfied unit releases nothing.
  ResetCharaRscRequests(loader_);
  actorServices_->eventKind = [] { return 13; };
  EXPECT_FALSE(ChooseCharaRscRequests(loader_));
}

TEST_F(ChooserTest, TheWatchPrefersTheLaterOfEqualScoresAndNeverANegativeOne) {
  loader_->mode = 1;
  loader_->watchedUnit = 3;
  actorServices_->eventKind = [] { return 2; };
  actorServices_->eventCastMotionBytes = [](int32_t) { return 4096; };
  struct Case {
    const char* name;
    std::vector<float> scores;
    int32_t released;  // -1 none
  } cases[] = {
      {"a tie", {7000.0f, 7000.0f}, 1},
      {"the larger first", {7001.0f, 7000.0f}, 0},
      {"negative only", {-5.0f, -1.0f}, -1},
      {"negative after zero", {0.0f, -1.0f}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetCharaRscRequests(loader_);
    ClearCharaRscCandidates(&loader_->candidates);
    for (ChooserTestInfo& info : infos_) info.ClearAllState();
    for (size_t i = 0; i < c.scores.size(); ++i) {
      ChooserTestInfo* slot = Candidate(static_cast<int32_t>(i), 3, c.scores[i], true);
      slot->ClearState(RscStepWanted(kVoiceStep));
      slot->SetState(RscStepsMask(RscStepReleaseSuppress(0)));  // nothing for step 4 to take
    }
    EXPECT_EQ(ChooseCharaRscRequests(loader_), c.released >= 0);
    const std::vector<CharaRscRequest> posted = Posted();
    ASSERT_EQ(posted.size(), c.released >= 0 ? 1u : 0u);
    if (c.released >= 0) {
      EXPECT_EQ(posted[0].slot, &infos_[c.released]);
    }
  }
}

TEST_F(ChooserTest, DroppedWeaponsReleaseThenLoadBeforeAnyCandidate) {
  CActDropWeaponRscInfo* kept = &loader_->groups.dropWeapon[0];
  CActDropWeaponRscInfo* gone = &loader_->groups.dropWeapon[1];
  kept->weaponId = 10;
  gone->weaponId = 11;
  kept->SetState(RscStepWanted(2));
  gone->SetState(RscStepWanted(2) | RscStepDone(2));
  Candidate(0, 3, 100.0f);
  EXPECT_TRUE(ChooseCharaRscRequests(loader_));
  const std::vector<CharaRscRequest> posted = Posted();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].slot, gone);
  EXPECT_EQ(posted[0].kind, CHARA_RSC_REQUEST_RELEASE);
  EXPECT_EQ(posted[1].slot, kept);
  EXPECT_EQ(posted[1].kind, CHARA_RSC_REQUEST_LOAD);
}

// -------------------------------------------------------------- the talk ---

TEST_F(ChooserTest, TheTalkReleasesUpToHalfTheRequestsThenLoadsEveryCandidate) {
  loader_->mode = 2;
  for (int32_t i = 0; i < 7; ++i) Candidate(i, 2, 10.0f, true)->ClearState(RscStepWanted(kVoiceStep));
  Candidate(7, 9, 10.0f);
  Candidate(8, 9, 20000.0f);
  EXPECT_TRUE(ChooseCharaRscRequests(loader_));
  const std::vector<CharaRscRequest> posted = Posted();
  ASSERT_EQ(posted.size(), 7u);
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(posted[i].kind, CHARA_RSC_REQUEST_RELEASE);
  EXPECT_EQ(posted[5].slot, &infos_[7]);
  EXPECT_EQ(posted[6].slot, &infos_[8]);
  EXPECT_EQ(posted[6].kind, CHARA_RSC_REQUEST_LOAD);
}

// The talk's own part: the Talk slot first; when it posted nothing, the
// gallery soldiers' releases, and only without one the first soldier load.
TEST_F(ChooserTest, TheTalkServesItsTalkSlotThenTheGallerySoldiers) {
  loader_->mode = 2;
  CActTalkRscInfo* talk = &loader_->groups.talk[0];
  CActGalleryZakoRscInfo* loaded = &loader_->groups.galleryZako[0];
  CActGalleryZakoRscInfo* wanted = &loader_->groups.galleryZako[1];
  Row(101);
  Row(102);
  loaded->charaId = 101;
  wanted->charaId = 102;
  loaded->SetState(RscStepWanted(kVoiceStep) | RscStepDone(kVoiceStep));
  wanted->SetState(RscStepWanted(kVoiceStep));
  talk->valid = 1;
  talk->SetState(RscStepWanted(kVoiceStep));
  EXPECT_TRUE(ChooseCharaRscRequests(loader_));
  ASSERT_EQ(Posted().size(), 1u);
  EXPECT_EQ(Posted()[0].slot, talk);
  EXPECT_EQ(Posted()[0].kind, CHARA_RSC_REQUEST_LOAD);
  // The talk slot loaded and kept: the soldier release, not its load.
  ResetCharaRscRequests(loader_);
  talk->SetState(RscStepDone(kVoiceStep) | RscStepReleaseSuppress(kVoiceStep));
  talk->ClearState(kRscQueued);
  EXPECT_TRUE(ChooseCharaRscRequests(loader_));
  ASSERT_EQ(Posted().size(), 1u);
  EXPECT_EQ(Posted()[0].slot, loaded);
  EXPECT_EQ(Posted()[0].kind, CHARA_RSC_REQUEST_RELEASE);
  // Nothing to release: the first soldier that wants a load.
  ResetCharaRscRequests(loader_);
  loaded->ClearState(RscStepDone(kVoiceStep) | kRscQueued);
  loaded->SetState(RscStepDone(kVoiceStep) | RscStepReleaseSuppress(kVoiceStep));
  EXPECT_TRUE(ChooseCharaRscRequests(loader_));
  ASSERT_EQ(Posted().size(), 1u);
  EXPECT_EQ(Posted()[0].slot, wanted);
  EXPECT_EQ(Posted()[0].kind, CHARA_RSC_REQUEST_LOAD);
  talk->valid = 0;
}

TEST_F(ChooserTest, TheTalkPreparationDropsIdleSlotsAndPhasesTheGallerySoldiers) {
  CActVordaRscInfo* idle = &loader_->groups.vorda[0];
  CActVordaRscInfo* held = &loader_->groups.vorda[1];
  Row(100);
  idle->charaId = held->charaId = 100;
  ASSERT_NE(Hold(held, 100, 3, 9), nullptr);
  CActGalleryZakoRscInfo* needed = &loader_->groups.galleryZako[0];
  CActGalleryZakoRscInfo* unneeded = &loader_->groups.galleryZako[1];
  Row(101);
  needed->charaId = unneeded->charaId = 101;
  ASSERT_NE(Hold(needed, 101, 4, 10), nullptr);
  ASSERT_NE(Hold(unneeded, 101, 5, 11), nullptr);
  needed->state.flags = kRscDemandNeeded;
  unneeded->SetState(RscStepReleaseSuppress(3));
  PrepareCharaRscTalk(loader_);
  EXPECT_FALSE(idle->IsValid());
  EXPECT_TRUE(held->IsValid());
  const uint64_t releaseSuppress = RscStepsMask(RscStepReleaseSuppress(0));
  const uint64_t loadSuppress = RscStepsMask(RscStepLoadSuppress(0));
  EXPECT_EQ(needed->StateWord() & (releaseSuppress | loadSuppress), releaseSuppress);
  EXPECT_EQ(unneeded->StateWord() & (releaseSuppress | loadSuppress), loadSuppress);
}

// ----------------------------------------------------------- the gallery ---

TEST_F(ChooserTest, TheGalleryReleasesBeforeItLoadsOneSlotAPass) {
  loader_->mode = 8;
  CActGalleryVordaRscInfo* officer = &loader_->groups.galleryVorda[0];
  CActGalleryZakoRscInfo* soldier = &loader_->groups.galleryZako[0];
  Row(100);
  Row(101);
  officer->charaId = 100;
  soldier->charaId = 101;
  officer->SetState(RscStepWanted(kVoiceStep));
  soldier->SetState(RscStepWanted(kVoiceStep) | RscStepDone(kVoiceStep));
  EXPECT_TRUE(ChooseCharaRscRequests(loader_));
  ASSERT_EQ(Posted().size(), 1u);
  EXPECT_EQ(Posted()[0].slot, soldier);
  EXPECT_EQ(Posted()[0].kind, CHARA_RSC_REQUEST_RELEASE);
  ResetCharaRscRequests(loader_);
  soldier->ClearState(RscStepDone(kVoiceStep) | kRscQueued);
  EXPECT_TRUE(ChooseCharaRscRequests(loader_));
  ASSERT_EQ(Posted().size(), 1u);
  EXPECT_EQ(Posted()[0].slot, officer);
  EXPECT_EQ(Posted()[0].kind, CHARA_RSC_REQUEST_LOAD);
}

// ------------------------------------------------------------- the event ---

// Step 1 of the event chooser, before any holder: a player whose step 11
// is done gets its release (kind 3) and then its load (kind 2); otherwise
// the second player, while not fully loaded, gets a load (kind 0).
TEST_F(ChooserTest, TheEventSceneServesThePlayersFirst) {
  loader_->mode = 7;
  Row(101)->officer = 6;
  CharaRscHolder* holder = AddCharaRscHolder(101, loader_, 4, false);
  ASSERT_NE(holder, nullptr);
  holder->actor = 12;
  CActPlayerRscInfo* first = &loader_->groups.player[0];
  CActPlayerRscInfo* second = &loader_->groups.player[1];
  first->charaId = 2308;
  second->charaId = 2309;
  first->SetState(RscStepWanted(11) | RscStepDone(11));
  second->SetState(RscStepWanted(kVoiceStep));
  EXPECT_TRUE(ChooseCharaRscRequests(loader_));
  ASSERT_EQ(Posted().size(), 2u);
  EXPECT_EQ(Posted()[0].slot, first);
  EXPECT_EQ(Posted()[0].kind, CHARA_RSC_REQUEST_PLAYER_RELEASE);
  EXPECT_EQ(Posted()[1].slot, first);
  EXPECT_EQ(Posted()[1].kind, CHARA_RSC_REQUEST_PLAYER_LOAD);
  // Step 11 no longer done: the second player loads, and nothing else.
  ResetCharaRscRequests(loader_);
  first->ClearState(RscStepDone(11) | kRscQueued);
  EXPECT_TRUE(ChooseCharaRscRequests(loader_));
  ASSERT_EQ(Posted().size(), 1u);
  EXPECT_EQ(Posted()[0].slot, second);
  EXPECT_EQ(Posted()[0].kind, CHARA_RSC_REQUEST_LOAD);
  // Fully loaded: the holders' turn.
  ResetCharaRscRequests(loader_);
  second->SetState(RscStepDone(kVoiceStep));
  second->ClearState(kRscQueued);
  ChooseCharaRscRequests(loader_);
  for (const CharaRscRequest& r : Posted()) EXPECT_NE(r.slot, static_cast<CActRscInfoBase*>(second));
}

TEST_F(ChooserTest, InTheEventSceneOnlyHoldersWithAnActorClaimVordaSlots) {
  loader_->mode = 7;
  Row(100)->officer = 5;
  Row(101)->officer = 6;
  CharaRscHolder* unbound = AddCharaRscHolder(100, loader_, 3, false);
  ASSERT_NE(unbound, nullptr);
  unbound->actor = -1;
  CharaRscHolder* bound = AddCharaRscHolder(101, loader_, 4, false);
  ASSERT_NE(bound, nullptr);
  bound->actor = 12;
  ChooseCharaRscRequests(loader_);
  int32_t claimed = 0;
  for (uint32_t i = 0; i < loader_->groupCounts[CHARA_RSC_GROUP_VORDA]; ++i) {
    const CActVordaRscInfo& slot = loader_->groups.vorda[i];
    if (!slot.IsValid()) continue;
    ++claimed;
    EXPECT_EQ(slot.charaId, 101);
    EXPECT_EQ(slot.holders[0], bound);
  }
  EXPECT_EQ(claimed, 1);
}

TEST_F(ChooserTest, AnEventHolderJoinsALoadedVordaSlotWhichIsReleasedOnceNobodyShowsIt) {
  loader_->mode = 7;
  Row(101)->officer = 6;
  CActVordaRscInfo* slot = &loader_->groups.vorda[0];
  slot->charaId = 101;
  slot->SetState(RscStepWanted(kVoiceStep) | RscStepDone(kVoiceStep));
  ASSERT_TRUE(IsCharaRscSlotLoaded(slot));
  ASSERT_NE(Actor(12), nullptr);
  CharaRscHolder* holder = AddCharaRscHolder(101, loader_, 4, false);
  ASSERT_NE(holder, nullptr);
  holder->actor = 12;
  EXPECT_FALSE(ChooseCharaRscRequests(loader_));
  EXPECT_EQ(slot->holders[0], holder);
  EXPECT_EQ(HoldFlags(12) & kRscHoldLoaded, kRscHoldLoaded);
  // A second pass does not append it again.
  ChooseCharaRscRequests(loader_);
  EXPECT_EQ(CountCharaRscHolders(slot->holders), 1);
  holder->actor = -1;
  EXPECT_TRUE(ChooseCharaRscRequests(loader_));
  ASSERT_EQ(Posted().size(), 1u);
  EXPECT_EQ(Posted()[0].slot, slot);
  EXPECT_EQ(Posted()[0].kind, CHARA_RSC_REQUEST_RELEASE);
}

// The event chooser answers by its last posting; a load it posted before a
// release that found no free entry still runs in this pass.
TEST_F(ChooserTest, APostedLoadRunsEvenWhenALaterPostingOfThePassFails) {
  loader_->mode = 7;
  loader_->requestCount = 1;
  Row(101)->officer = 6;
  Row(102)->officer = 7;
  Row(102)->kind = 5;  // another look: the holder of 101 does not join its slot
  CActVordaRscInfo* loaded = &loader_->groups.vorda[0];
  loaded->charaId = 102;
  loaded->SetState(RscStepWanted(kVoiceStep) | RscStepDone(kVoiceStep));
  CharaRscHolder* holder = AddCharaRscHolder(101, loader_, 4, false);
  ASSERT_NE(holder, nullptr);
  holder->actor = 12;
  EXPECT_TRUE(ChooseCharaRscRequests(loader_));
  ASSERT_EQ(Posted().size(), 1u);
  EXPECT_EQ(Posted()[0].kind, CHARA_RSC_REQUEST_LOAD);
  EXPECT_EQ(Posted()[0].slot->GetCharaId(), 101);
  EXPECT_FALSE(loaded->TestState(kRscQueued));
  loader_->requestCount = 10;
}

TEST_F(ChooserTest, TheEventCompletionGivesUpUnfinishedSlotsNobodyShows) {
  loader_->mode = 7;
  Row(100)->officer = 5;
  CActVordaRscInfo* slot = &loader_->groups.vorda[0];
  slot->charaId = 100;
  slot->SetState(RscStepWanted(0));
  ASSERT_TRUE(slot->IsValid());
  CharaRscHolder* holder = Hold(slot, 100, 3, -1);
  ASSERT_NE(holder, nullptr);
  CompleteCharaRscEventSlots(loader_);
  EXPECT_FALSE(slot->IsValid());
  EXPECT_FALSE(IsCharaRscHolderInUse(*holder));
  EXPECT_EQ(loader_->holderCounts[100], 0);
}

// A load can stop half way (steps 0 and 1 done, step 2 failed): a slot
// given up then still holds references. It is released, not reset, and
// given up once the release has run.
TEST_F(ChooserTest, ASlotGivenUpWithDoneStepsIsReleasedFirst) {
  struct Case {
    const char* name;
    int32_t mode;
    bool holder;  // the event completion: a holder without an actor
  } cases[] = {{"event completion", 7, true}, {"talk preparation", 2, false}};
  Row(100)->officer = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetCharaRscRequests(loader_);
    loader_->mode = c.mode;
    CActVordaRscInfo* slot = &loader_->groups.vorda[0];
    slot->charaId = 100;
    // Step 0 done (its release suppressed by the phase), step 1 open.
    slot->SetState(RscStepWanted(0) | RscStepDone(0) | RscStepReleaseSuppress(0) | RscStepWanted(1));
    CharaRscHolder* holder = c.holder ? Hold(slot, 100, 3, -1) : nullptr;
    if (c.holder) {
      ASSERT_NE(holder, nullptr);
      CompleteCharaRscEventSlots(loader_);
    } else {
      PrepareCharaRscTalk(loader_);
    }
    ASSERT_TRUE(slot->IsValid());
    ASSERT_EQ(Posted().size(), 1u);
    EXPECT_EQ(Posted()[0].slot, slot);
    EXPECT_EQ(Posted()[0].kind, CHARA_RSC_REQUEST_RELEASE);
    EXPECT_FALSE(slot->TestState(RscStepReleaseSuppress(0)));
    if (c.holder) {
      EXPECT_TRUE(IsCharaRscHolderInUse(*holder));
    }
    // Released: the next pass gives it up.
    ResetCharaRscRequests(loader_);
    slot->ClearState(RscStepDone(0) | kRscQueued);
    if (c.holder) {
      CompleteCharaRscEventSlots(loader_);
    } else {
      PrepareCharaRscTalk(loader_);
    }
    EXPECT_FALSE(slot->IsValid());
    EXPECT_TRUE(Posted().empty());
    if (c.holder) {
      EXPECT_FALSE(IsCharaRscHolderInUse(*holder));
    }
  }
}

// Of the Common slots, the completion gives up only those the event scene
// claimed.
TEST_F(ChooserTest, TheEventCompletionGivesUpOnlyTheCommonSlotsItClaimed) {
  loader_->mode = 7;
  Row(200)->kind = 500;
  CActCommonRscInfo* claimed = &loader_->groups.common[0];
  CActCommonRscInfo* other = &loader_->groups.common[1];
  claimed->charaId = other->charaId = 200;
  claimed->costume = 0;
  other->costume = 1;
  claimed->SetState(RscStepWanted(0) | kRscEventClaimed);
  other->SetState(RscStepWanted(0));
  CharaRscHolder* holder = Hold(claimed, 200, 3, -1);
  ASSERT_NE(holder, nullptr);
  CompleteCharaRscEventSlots(loader_);
  EXPECT_FALSE(claimed->IsValid());
  EXPECT_FALSE(IsCharaRscHolderInUse(*holder));
  EXPECT_TRUE(other->IsValid());
}

TEST_F(ChooserTest, TheEventSceneClaimsACommonSlotAndReleasesItWhenNobodyShowsIt) {
  loader_->mode = 7;
  Row(200)->kind = 500;  // no officer, a common appearance row
  ASSERT_NE(Actor(20), nullptr);
  CharaRscHolder* holder = AddCharaRscHolder(200, loader_, 3, false);
  ASSERT_NE(holder, nullptr);
  holder->actor = 20;
  EXPECT_TRUE(ChooseCharaRscRequests(loader_));
  CActCommonRscInfo* slot = &loader_->groups.common[0];
  ASSERT_TRUE(slot->IsValid());
  EXPECT_EQ(slot->charaId, 200);
  EXPECT_TRUE(slot->TestState(kRscEventClaimed));
  EXPECT_EQ(slot->holders[0], holder);
  ASSERT_EQ(Posted().size(), 1u);
  EXPECT_EQ(Posted()[0].kind, CHARA_RSC_REQUEST_LOAD);
  // Loaded, and its actor gone: the slot is released.
  CompleteCharaRscRequests(loader_, true);
  for (int32_t k = 0; k < kRscStepCount; ++k) {
    if (slot->TestState(RscStepWanted(k))) slot->SetState(RscStepDone(k));
  }
  ASSERT_TRUE(IsCharaRscSlotLoaded(slot));
  holder->actor = -1;
  EXPECT_TRUE(ChooseCharaRscRequests(loader_));
  ASSERT_EQ(Posted().size(), 1u);
  EXPECT_EQ(Posted()[0].slot, slot);
  EXPECT_EQ(Posted()[0].kind, CHARA_RSC_REQUEST_RELEASE);
}

TEST_F(ChooserTest, AnEventCommonSlotStaysWhileAnyOfItsHoldersShowsIt) {
  loader_->mode = 7;
  Row(200)->kind = 500;  // no officer, a common appearance row
  ASSERT_NE(Actor(20), nullptr);
  ASSERT_NE(Actor(21), nullptr);
  CharaRscHolder* first = AddCharaRscHolder(200, loader_, 3, false);
  CharaRscHolder* second = AddCharaRscHolder(200, loader_, 4, false);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  first->actor = 20;
  second->actor = 21;
  EXPECT_TRUE(ChooseCharaRscRequests(loader_));
  CActCommonRscInfo* slot = &loader_->groups.common[0];
  ASSERT_TRUE(slot->IsValid());
  CompleteCharaRscRequests(loader_, true);
  for (int32_t k = 0; k < kRscStepCount; ++k) {
    if (slot->TestState(RscStepWanted(k))) slot->SetState(RscStepDone(k));
  }
  ASSERT_TRUE(IsCharaRscSlotLoaded(slot));
  // The loaded slot takes the second holder too, once, and tells its actor.
  EXPECT_FALSE(ChooseCharaRscRequests(loader_));
  EXPECT_FALSE(ChooseCharaRscRequests(loader_));
  ASSERT_EQ(CountCharaRscHolders(slot->holders), 2);
  EXPECT_EQ(slot->holders[1], second);
  EXPECT_EQ(HoldFlags(21) & kRscHoldLoaded, kRscHoldLoaded);
  EXPECT_FALSE(loader_->groups.common[1].IsValid());
  // The first actor goes: the second still shows the slot.
  first->actor = -1;
  EXPECT_FALSE(ChooseCharaRscRequests(loader_));
  EXPECT_TRUE(Posted().empty());
  second->actor = -1;
  EXPECT_TRUE(ChooseCharaRscRequests(loader_));
  ASSERT_EQ(Posted().size(), 1u);
  EXPECT_EQ(Posted()[0].slot, slot);
  EXPECT_EQ(Posted()[0].kind, CHARA_RSC_REQUEST_RELEASE);
}

// ----------------------------------------------------------- the galleries ---

bool (*g_chooserBaseEditHook)(EditWorkBlockView*) = nullptr;

TEST_F(ChooserTest, TheEditGalleryCopiesTheSelectedOfficerOverThePreviewWhenItLoads) {
  loader_->mode = 9;
  g_chooserBaseEditHook = services_->editWorkBlock;
  services_->editWorkBlock = [](EditWorkBlockView* view) {
    const bool ok = g_chooserBaseEditHook(view);
    view->currentOfficer = 4;
    return ok;
  };
  std::memset(static_cast<void*>(&edit_->officers[4]), 0x5A, sizeof(EditOfficerRecord));
  CActGalleryVordaRscInfo* slot = &loader_->groups.galleryVorda[0];
  Row(100)->officer = 5;
  slot->charaId = 100;
  slot->SetState(RscStepWanted(kVoiceStep));
  ASSERT_TRUE(slot->IsValid());
  // Nothing to load: the preview stays.
  slot->SetState(RscStepDone(kVoiceStep));
  ChooseCharaRscRequests(loader_);
  EXPECT_NE(std::memcmp(&edit_->preview, &edit_->officers[4], sizeof(EditOfficerRecord)), 0);
  ResetCharaRscRequests(loader_);
  slot->ClearState(RscStepDone(kVoiceStep) | kRscQueued);
  EXPECT_TRUE(ChooseCharaRscRequests(loader_));
  ASSERT_EQ(Posted().size(), 1u);
  EXPECT_EQ(Posted()[0].kind, CHARA_RSC_REQUEST_LOAD);
  EXPECT_EQ(std::memcmp(&edit_->preview, &edit_->officers[4], sizeof(EditOfficerRecord)), 0);
}

// After the edit officer's own load: its release, then every soldier
// release, then one animal release, then one soldier load before any
// animal load; each pass stops at the first step that posted.
TEST_F(ChooserTest, TheEditGalleryReleasesBeforeItLoadsSoldiersThenAnimals) {
  loader_->mode = 9;
  CActGalleryVordaRscInfo* officer = &loader_->groups.galleryVorda[0];
  CActGalleryZakoRscInfo* soldiers[2] = {&loader_->groups.galleryZako[0], &loader_->groups.galleryZako[1]};
  CActAnimalRscInfo* animal = &loader_->groups.animal[0];
  Row(100)->officer = 5;
  Row(101);
  Row(102);
  Row(103);
  officer->charaId = 100;
  soldiers[0]->charaId = 101;
  soldiers[1]->charaId = 102;
  animal->charaId = 103;
  ASSERT_TRUE(animal->IsValid());
  const uint64_t loadedVoice = RscStepWanted(kVoiceStep) | RscStepDone(kVoiceStep);
  officer->SetState(loadedVoice);
  for (CActGalleryZakoRscInfo* soldier : soldiers) soldier->SetState(loadedVoice);
  animal->SetState(loadedVoice);
  auto pass = [&](std::vector<const CActRscInfoBase*> slots, int32_t kind) {
    ResetCharaRscRequests(loader_);
    for (CActRscInfoBase* s : {static_cast<CActRscInfoBase*>(officer), static_cast<CActRscInfoBase*>(soldiers[0]),
                               static_cast<CActRscInfoBase*>(soldiers[1]), static_cast<CActRscInfoBase*>(animal)}) {
      s->ClearState(kRscQueued);
    }
    EXPECT_TRUE(ChooseCharaRscRequests(loader_));
    const std::vector<CharaRscRequest> posted = Posted();
    ASSERT_EQ(posted.size(), slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
      EXPECT_EQ(posted[i].slot, slots[i]);
      EXPECT_EQ(posted[i].kind, kind);
    }
  };
  {
    SCOPED_TRACE("the officer's release");
    pass({officer}, CHARA_RSC_REQUEST_RELEASE);
  }
  officer->ClearAllState();
  officer->charaId = -1;
  {
    SCOPED_TRACE("every soldier release");
    pass({soldiers[0], soldiers[1]}, CHARA_RSC_REQUEST_RELEASE);
  }
  soldiers[0]->ClearState(RscStepDone(kVoiceStep));
  soldiers[1]->ClearState(RscStepDone(kVoiceStep));
  {
    SCOPED_TRACE("the animal release");
    pass({animal}, CHARA_RSC_REQUEST_RELEASE);
  }
  animal->ClearState(RscStepDone(kVoiceStep));
  {
    SCOPED_TRACE("one soldier load");
    pass({soldiers[0]}, CHARA_RSC_REQUEST_LOAD);
  }
  soldiers[0]->SetState(RscStepDone(kVoiceStep) | RscStepReleaseSuppress(kVoiceStep));
  soldiers[1]->SetState(RscStepDone(kVoiceStep) | RscStepReleaseSuppress(kVoiceStep));
  {
    SCOPED_TRACE("then the animal load");
    pass({animal}, CHARA_RSC_REQUEST_LOAD);
  }
}

// ------------------------------------------------------------ the fit test ---

TEST_F(ChooserTest, ModelAndTextureFitWhenMarkedOrWhenTheirManagerHasRoom) {
  ChooserTestInfo* slot = &infos_[0];
  CannotFit(slot);  // Arms model 300, texture 270: no free entry
  EXPECT_FALSE(CanLoadCharaRscSlot(loader_, slot));
  ASSERT_EQ(BeginTextureRead(-1, 270, &loader_->readInfos), CHARA_RSC_READ_NEW);
  EXPECT_FALSE(CanLoadCharaRscSlot(loader_, slot));  // the model still needs room
  ASSERT_EQ(BeginModelRead(-1, 300, &loader_->readInfos), CHARA_RSC_READ_NEW);
  EXPECT_TRUE(CanLoadCharaRscSlot(loader_, slot));
  // A step already done, or on the other side, is not weighed.
  EndModelRead(&loader_->readInfos, 300, -1);
  slot->SetState(RscStepSide(0));
  EXPECT_TRUE(CanLoadCharaRscSlot(loader_, slot));
}

TEST_F(ChooserTest, NewModelsAndTexturesNeedTheManagersFreeEntries) {
  hxgl::CDX9GraphicsDevice* device = MakeRecordingTestDevice("ChooserFitTest");
  ASSERT_NE(device, nullptr);
  ActorRscSet* set = GetActorRscSet();
  constexpr int32_t kWeaponCategory = 5;
  SetUpActorRscList(set, kWeaponCategory, 0, 2);
  SetUpActorRscManager(set, kWeaponCategory, 0, 2, 1, false);
  ASSERT_EQ(GetModelRscFreeCount(&set->weaponModels), 2u);
  ASSERT_EQ(set->weaponTextures.CountFreeGroups(), 2u);

  // Step 0: a new pair of the weapon managers fits while they have room.
  ChooserTestInfo* slot = &infos_[0];
  PutAppearance(slot->row, 0, 7);
  PutPair(7, 1400, 6300);
  slot->SetState(RscStepWanted(0));
  EXPECT_TRUE(CanLoadCharaRscSlot(loader_, slot));
  slot->ClearState(RscStepWanted(0));

  // Step 2: weapon 12's parts name models 1400, 1401, 1401 and textures
  // 6300, 6301, 6302: two new models fit two free entries, three new
  // textures do not, until one is already being read.
  for (int32_t i = 0; i < 8; ++i) PutTable(WeaponRscRowTable, 12 * 8 + i, 0xFFFF);
  const int32_t models[3] = {1400, 1401, 1401};
  for (int32_t i = 0; i < 3; ++i) {
    PutTable(WeaponRscRowTable, 12 * 8 + i, static_cast<uint16_t>(100 + i));
    PutTable(WeaponPartPairTable, 100 + i, static_cast<uint16_t>(20 + i));
    PutPair(20 + i, models[i], 6300 + i);
  }
  slot->weaponId = 12;
  slot->SetState(RscStepWanted(2));
  EXPECT_FALSE(CanLoadCharaRscSlot(loader_, slot));
  ASSERT_EQ(BeginTextureRead(-1, 6302, &loader_->readInfos), CHARA_RSC_READ_NEW);
  EXPECT_TRUE(CanLoadCharaRscSlot(loader_, slot));

  ResetActorRscSet(set);
  while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
}

TEST_F(ChooserTest, MotionSetsLoadedAreTheMadeEntriesOfTheSixIds) {
  CharacterRecord* row = Row(100);
  row->typeCode = 150;
  // Slot 0 by the weapon-type cell, slots 1..5 by motion type 150's rows.
  for (int32_t r = 0; r < 8; ++r) PutTable(CharaMotionIdTable, r * kMotionTypeRowLength + 150, 600 + r);
  int32_t ids[kCharaMotionSlotCount];
  GetCharaMotionIds(100, ids);
  EXPECT_EQ(CheckCharacterMotionSetsLoaded(100), 0u) << "nothing loaded";
  ActorRscSet* set = GetActorRscSet();
  ASSERT_NE(set, nullptr);
  const bool ownList = set->motions.capacity == 0;
  if (ownList) InitRscEntryList(&set->motions, 4);
  alignas(16) static uint8_t bytes[64];
  uint32_t expected = 0;
  for (int32_t t : {1, 3}) {
    ASSERT_TRUE(ids[t] >= 0 && ids[t] <= kCharaMotionLastId) << t;
    ASSERT_TRUE(AddRscEntry(&set->motions, sizeof bytes, bytes, ids[t]));
    expected |= 1u << t;
  }
  EXPECT_EQ(CheckCharacterMotionSetsLoaded(100), 0u) << "entries still waiting to be made";
  for (int32_t i = 0; i < set->motions.capacity; ++i) {
    ActRscEntry* entry = set->motions.entries[i];
    if (entry != nullptr && (entry->id == ids[1] || entry->id == ids[3])) entry->state |= kRscEntryCreated;
  }
  // Every slot of an id that two slots share reads as loaded.
  for (int32_t t = 0; t < kCharaMotionSlotCount; ++t) {
    if (ids[t] == ids[1] || ids[t] == ids[3]) expected |= 1u << t;
  }
  EXPECT_EQ(CheckCharacterMotionSetsLoaded(100), expected);
  EXPECT_EQ(CheckCharacterMotionSetsLoaded(2400), 0u) << "no such character";
  for (int32_t i = 0; i < set->motions.capacity; ++i) {
    ActRscEntry* entry = set->motions.entries[i];
    if (entry != nullptr && (entry->id == ids[1] || entry->id == ids[3])) entry->state &= ~kRscEntryCreated;
  }
  ReleaseRscEntryById(&set->motions, ids[1]);
  ReleaseRscEntryById(&set->motions, ids[3]);
  if (ownList) FreeRscEntryList(&set->motions);
}

TEST_F(ChooserTest, MotionsFitTheLastFreeBlockOfTheMotionPool) {
  ChooserTestInfo* slot = &infos_[0];
  slot->chara = 100;
  CharacterRecord* row = Row(100);
  row->typeCode = 150;
  for (int32_t r = 0; r < 8; ++r) PutTable(CharaMotionIdTable, r * kMotionTypeRowLength + 150, 500);
  int32_t ids[kCharaMotionSlotCount];
  GetCharaMotionIds(100, ids);
  uint32_t uses = 0;
  for (int32_t id : ids) uses += id == 500 ? 1 : 0;
  ASSERT_GT(uses, 0u);
  slot->SetState(RscStepWanted(1));
  // The arena rounds its size up to 32 bytes.
  SetMotionFileSize(500, 1024);
  MotionBlockPool& pool = GetActorRscSet()->motions.poolA;
  ASSERT_TRUE(InitMotionArena(1024 * uses, &pool));
  EXPECT_TRUE(CanLoadCharaRscSlot(loader_, slot));
  SetMotionFileSize(500, 1025);
  EXPECT_FALSE(CanLoadCharaRscSlot(loader_, slot));
  // Marked motions cost nothing; a pool whose last block is in use takes
  // only a slot that needs nothing.
  ASSERT_NE(OpenBlock(&pool, 9), nullptr);
  EXPECT_FALSE(CanLoadCharaRscSlot(loader_, slot));
  ASSERT_EQ(BeginMotionRead(&loader_->readInfos, 500), CHARA_RSC_READ_NEW);
  EXPECT_TRUE(CanLoadCharaRscSlot(loader_, slot));
  ReleaseBlock(&pool, 9);
  FreeMotionArena(&pool);
}

// A reader holds the file-system lock for a whole file read; the fit test,
// run under the loader's lock on the scene thread, must not wait for it.
TEST_F(ChooserTest, TheMotionFitTestDoesNotWaitForTheFileSystemLock) {
  ChooserTestInfo* slot = &infos_[0];
  slot->chara = 100;
  Row(100)->typeCode = 150;
  for (int32_t r = 0; r < 8; ++r) PutTable(CharaMotionIdTable, r * kMotionTypeRowLength + 150, 500);
  slot->SetState(RscStepWanted(1));
  SetMotionFileSize(500, 64);
  MotionBlockPool& pool = GetActorRscSet()->motions.poolA;
  ASSERT_TRUE(InitMotionArena(4096, &pool));
  EnterFileSystemLock();  // a reader in the middle of its read
  std::promise<bool> fits;
  std::future<bool> answer = fits.get_future();
  std::thread scene([&] { fits.set_value(CanLoadCharaRscSlot(loader_, slot)); });
  // Bounded, so a fit test that waits fails here instead of hanging.
  const bool answered = answer.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  LeaveFileSystemLock();
  scene.join();
  EXPECT_TRUE(answered);
  EXPECT_TRUE(answer.get());
  FreeMotionArena(&pool);
}

TEST_F(ChooserTest, BuiltInMotionsCostNothingUnlessTheFirstIsAskedFor) {
  ChooserTestInfo* slot = &infos_[0];
  slot->chara = 100;
  Row(100)->typeCode = 150;
  for (int32_t r = 0; r < 8; ++r) PutTable(CharaMotionIdTable, r * kMotionTypeRowLength + 150, 80);
  slot->SetState(RscStepWanted(1));
  SetMotionFileSize(80, 1000);
  EXPECT_TRUE(CanLoadCharaRscSlot(loader_, slot));  // no pool at all: room 0
  slot->state.flags = 0x20;
  EXPECT_FALSE(CanLoadCharaRscSlot(loader_, slot));
}

// ----------------------------------------------------------- watched unit ---

TEST_F(ChooserTest, TheWatchedUnitNeedsItsCastMotionMemory) {
  actorServices_->eventKind = [] { return 2; };
  actorServices_->eventCastMotionBytes = [](int32_t unit) { return unit == 3 ? 4096 : 0; };
  ActorRscSet* set = GetActorRscSet();
  EXPECT_TRUE(IsCharaRscWatchedUnitSatisfied(27, set));
  EXPECT_TRUE(IsCharaRscWatchedUnitSatisfied(-1, set));
  EXPECT_FALSE(IsCharaRscWatchedUnitSatisfied(3, set));
  EXPECT_TRUE(IsCharaRscWatchedUnitSatisfied(4, set));
  MotionBlockPool& pool = set->motions.poolA;
  ASSERT_TRUE(InitMotionArena(4096, &pool));
  EXPECT_TRUE(IsCharaRscWatchedUnitSatisfied(3, set));
  ASSERT_NE(OpenBlock(&pool, 9), nullptr);
  EXPECT_FALSE(IsCharaRscWatchedUnitSatisfied(3, set));
  EXPECT_TRUE(IsCharaRscWatchedUnitSatisfied(4, set));
  actorServices_->eventKind = [] { return 13; };
  EXPECT_TRUE(IsCharaRscWatchedUnitSatisfied(3, set));
  ReleaseBlock(&pool, 9);
  FreeMotionArena(&pool);
}

// ------------------------------------------------------ the production family ---

// The family's watch test asks about the loader's own watched unit.
TEST_F(ChooserTest, TheProgramsLoaderWatchesItsWatchedUnit) {
  DestroyCharaRscLoader();
  CharaRscLoader* loader = CreateCharaRscLoader();
  ASSERT_NE(loader, nullptr);
  loader_ = loader;
  ASSERT_NE(loader->ops.isWatchSatisfied, nullptr);
  actorServices_->eventKind = [] { return 2; };
  actorServices_->eventCastMotionBytes = [](int32_t unit) { return unit == 3 ? 4096 : 0; };
  loader->watchedUnit = 3;
  EXPECT_FALSE(loader->ops.isWatchSatisfied(loader));
  loader->watchedUnit = 4;
  EXPECT_TRUE(loader->ops.isWatchSatisfied(loader));
}

}  // namespace

namespace {

int32_t g_chooserVoiceLoads = 0;

// The production family end to end: the gallery preparation and chooser
// pick the soldier, the walker loads it on reader 0, the completion clears
// its queued bit.
TEST_F(CharaRscLoaderTest, TheProgramsLoaderLoadsAGallerySoldierThroughItsChooserAndWalker) {
  DestroyCharaRscLoader();
  loader_ = CreateCharaRscLoader();
  ASSERT_NE(loader_, nullptr);
  ASSERT_TRUE(StartBackReaders());
  g_chooserVoiceLoads = 0;
  actorServices_->loadVoiceBank = [](int32_t) {
    ++g_chooserVoiceLoads;
    return true;
  };
  loader_->groupCounts[CHARA_RSC_GROUP_GALLERY_ZAKO] = 1;
  Start(kActorModeGallery);
  ASSERT_EQ(loader_->mode, 8);
  World().ticks = 100;
  Row(101);
  CActGalleryZakoRscInfo* soldier = &loader_->groups.galleryZako[0];
  soldier->charaId = 101;
  ASSERT_NE(Hold(soldier, 101, 4, 10), nullptr);
  soldier->state.flags = kRscDemandNeeded;
  soldier->SetState(RscStepWanted(kVoiceStep));
  ASSERT_TRUE(FramesUntil(3));
  ASSERT_TRUE(FramesUntil(0));
  EXPECT_TRUE(soldier->TestState(RscStepDone(kVoiceStep)));
  EXPECT_FALSE(soldier->TestState(kRscQueued));
  EXPECT_EQ(g_chooserVoiceLoads, 1);
}

}  // namespace
