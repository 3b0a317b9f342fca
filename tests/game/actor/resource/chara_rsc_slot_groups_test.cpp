// The loader's slot groups: holders, demand, candidates, step phases, the
// group operations and the gallery officers' sharing rule.

#include "tests/game/actor/resource/chara_rsc_loader_fixture.h"

#include "game/actor/core/act_module_status_base.h"
#include "game/battle/mode/game_mode_state.h"

namespace {

using GroupsTest = CharaRscLoaderTest;

// One load-suppress bit for each step. While a step's bit is set the loader may not load it, so
// the whole mask means "load nothing".
constexpr uint64_t kAllLoads = RscStepsMask(RscStepLoadSuppress(0));
// The matching release side: with the whole mask set, nothing already loaded may be given back.
constexpr uint64_t kAllReleases = RscStepsMask(RscStepReleaseSuppress(0));

// Drops the wanted, done and queued bits, so a test can compare the suppress bits for exact
// equality whatever else the state word holds.
uint64_t Suppress(const CActRscInfoBase* slot) { return slot->StateWord() & (kAllLoads | kAllReleases); }

// ---------------------------------------------------------------- holders ---

TEST_F(GroupsTest, HolderCountsSaturateAndTheTableFills) {
  Start(0);
  // The count is planted without real entries behind it. The add leaves it at 255 and the remove
  // still takes one off, giving 254, so a count that has saturated no longer equals adds minus
  // removes.
  loader_->holderCounts[7] = 255;
  CharaRscHolder* holder = AddCharaRscHolder(7, loader_, 2, true);
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(loader_->holderCounts[7], 255);
  RemoveCharaRscHolder(7, loader_, 2);
  EXPECT_EQ(loader_->holderCounts[7], 254);
  // Both ids go back to -1 on removal; an entry left with a valid army would still read as taken.
  EXPECT_EQ(holder->army, -1);
  EXPECT_EQ(holder->charaId, -1);

  // Armies alternate between 140 and 141 by the low bit of the index, so entry 1 belongs to army
  // 141, which the ownership checks below rely on. The first entry was removed above, so the whole
  // table is free to fill.
  for (int32_t i = 0; i < kCharaRscHolderCount; ++i) ASSERT_NE(AddCharaRscHolder(8, loader_, 140 + (i & 1), true), nullptr);
  EXPECT_EQ(AddCharaRscHolder(8, loader_, 1, true), nullptr);
  EXPECT_EQ(loader_->holderCounts[8], kCharaRscHolderCount);
  EXPECT_EQ(AddCharaRscHolder(2360, loader_, 1, false), nullptr);  // no such character
  EXPECT_NE(GetCharaRscHolder(0, loader_), nullptr);
  // Every entry is taken at this point, so null here means the index lies past the table's end.
  // After the clear below, null for index 0 means a free entry instead.
  EXPECT_EQ(GetCharaRscHolder(200, loader_), nullptr);
  EXPECT_TRUE(IsCharaRscHolderOf(GetCharaRscHolder(1, loader_), 141, 8));
  EXPECT_FALSE(IsCharaRscHolderOf(GetCharaRscHolder(1, loader_), 140, 8));
  ClearCharaRscHolders(loader_);
  EXPECT_EQ(GetCharaRscHolder(0, loader_), nullptr);
  EXPECT_EQ(loader_->holderCounts[8], 0);
}

TEST_F(GroupsTest, AFullHolderListHasNoTerminator) {
  Start(0);
  CActVordaRscInfo* slot = Vorda(0, 9);
  // These entries live on the stack, outside the loader's table: linking only stores pointers in
  // the slot's list and leaves the table and its counts alone.
  CharaRscHolder holders[kCharaRscHolderListMax];
  for (CharaRscHolder& holder : holders) ASSERT_TRUE(LinkCharaRscHolder(slot->holders, &holder));
  // With all 100 cells used there is no null cell to stop at, so the count has to be bounded by
  // the list size as well.
  EXPECT_EQ(CountCharaRscHolders(slot->holders), 100);
  CharaRscHolder extra;
  EXPECT_FALSE(LinkCharaRscHolder(slot->holders, &extra));
  // Unlinking closes the gap: the later pointers move down one cell, so holders[1] becomes the
  // first, and the last cell turns null and ends the list again.
  UnlinkCharaRscHolder(slot->holders, &holders[0]);
  EXPECT_EQ(CountCharaRscHolders(slot->holders), 99);
  EXPECT_EQ(slot->holders[0], &holders[1]);
  EXPECT_EQ(slot->holders[99], nullptr);
}

TEST_F(GroupsTest, BindingActorsToHolders) {
  Start(0);
  loader_->mode = 4;
  // Unit n reports character 300 + n, so unit 5 is character 305 and unit 6 is character 306.
  // Binding finds an entry by this character together with the actor's army.
  actorServices_->unitRecord = [](int32_t unit, ActorUnitRecord* out) {
    out->character = 300 + unit;
    return true;
  };
  World().actorArmy[5] = 12;
  CharaRscHolder* holder = AddCharaRscHolder(305, loader_, 12, false);
  BindCharaRscSlotToActor(loader_, 5, true);
  EXPECT_EQ(holder->actor, 5);
  // Passing false takes the actor off but leaves the entry in the table, which is why the entry
  // added later lands in cell 1 and not in cell 0.
  BindCharaRscSlotToActor(loader_, 5, false);
  EXPECT_EQ(holder->actor, -1);
  // Outside mode 7 an actor without a holder binds nothing.
  World().actorArmy[6] = 12;
  BindCharaRscSlotToActor(loader_, 6, true);
  EXPECT_EQ(loader_->holderCounts[306], 0);
  // Mode 7 adds an entry for the unit's army.
  loader_->mode = 7;
  BindCharaRscSlotToActor(loader_, 6, true);
  ASSERT_EQ(loader_->holderCounts[306], 1);
  CharaRscHolder* added = &loader_->holders[1];
  EXPECT_TRUE(IsCharaRscHolderOf(added, 12, 306));
  EXPECT_EQ(added->actor, 6);
  BindCharaRscSlotToActor(loader_, 5, true);
  UnbindCharaRscHolders(loader_);
  EXPECT_EQ(holder->actor, -1);
  EXPECT_EQ(added->actor, -1);
}

// ------------------------------------------------------------------ demand ---

TEST_F(GroupsTest, DemandLevelsByArmy) {
  Start(0);
  struct Case {
    int32_t side;
    uint32_t flagsA;
    uint32_t flagsB;
    int32_t armyChara;
    uint32_t demandFlags;
    int32_t level;
  };
  // Side 1 gives 5, or 6 with flag 0x40 or 0x80; side 0 gives 3, or 4 with 0x40. Side 2 gives
  // nothing by itself: it needs flag 0x400 in the second word, or one of the listed characters.
  // Demand flag 0x2 lifts a side 0 army from 3 to 9.
  const Case cases[] = {
      {1, 0x40, 0, -1, 0, 6},        {1, 0x80, 0, -1, 0, 6},      {1, 0, 0, -1, 0, 5},
      {0, 0x40, 0, -1, 0, 4},        {0, 0, 0, -1, 0, 3},         {2, 0, 0x400, -1, 0, 8},
      {2, 0, 0, 2301, 0, 7},         {2, 0, 0, 2304, 0x80, 2},    {2, 0, 0, 2305, 0x180, 1},
      {0, 0, 0, -1, 0x2, 9},         {2, 0, 0, -1, 0, -1},
  };
  for (const Case& c : cases) {
    Army(4, c.side, c.flagsA, c.flagsB, c.armyChara);
    CharaRscHolder holder{4, -1, 20};
    // The other cells are value-initialised to null, which ends the list after one holder.
    CharaRscHolder* list[kActRscHolderCells] = {&holder};
    CharaRscDemand demand;
    demand.flags = c.demandFlags;
    ComputeCharaRscDemand(loader_, &demand, list);
    EXPECT_EQ(demand.level, c.level) << c.side << " " << c.flagsA << " " << c.armyChara;
    // Level and need are separate results: even the level 9 row leaves the needed bit clear,
    // because nothing in these rows is in view.
    EXPECT_EQ(demand.flags & kRscDemandNeeded, 0u);  // unseen
  }
}

TEST_F(GroupsTest, AbsentArmiesCountOnlyForTheFeaturedOrFavoured) {
  Start(0);
  Army(4, 1, 0x1);  // absent
  CharaRscHolder holder{4, -1, 20};
  CharaRscHolder* list[kActRscHolderCells] = {&holder};
  CharaRscDemand demand;
  ComputeCharaRscDemand(loader_, &demand, list);
  // An absent army yields no level and the largest possible score, so the slot sorts as unwanted
  // and as far away as can be.
  EXPECT_EQ(demand.level, -1);
  EXPECT_EQ(demand.score, FLT_MAX);
  SetCharaRscFavouredChara(20);
  // The same demand object goes through every call. Each call must therefore write the level
  // afresh, or the 8 found here would survive into the later check for -1.
  ComputeCharaRscDemand(loader_, &demand, list);
  EXPECT_EQ(demand.level, 8);
  EXPECT_EQ(demand.score, 0.0f);
  EXPECT_EQ(demand.flags & kRscDemandNeeded, kRscDemandNeeded);
  // The featured character: the view record's, while actor 1,802 exists.
  SetCharaRscFavouredChara(-1);
  World().viewChara = 20;
  ComputeCharaRscDemand(loader_, &demand, list);
  EXPECT_EQ(demand.level, -1);
  Actor(kLastActorIndex);
  ComputeCharaRscDemand(loader_, &demand, list);
  EXPECT_EQ(demand.level, 8);
  // Bit 27 keeps an army present and needed.
  Army(4, 1, 0x1, 1u << 27);
  // Without a featured or favoured character left, the 5 can only be the plain side 1 level, so it
  // shows the army itself being counted although its absent flag is still set.
  World().viewChara = -1;
  ComputeCharaRscDemand(loader_, &demand, list);
  EXPECT_EQ(demand.level, 5);
  EXPECT_EQ(demand.flags & kRscDemandNeeded, kRscDemandNeeded);
}

TEST_F(GroupsTest, TheScoreIsTheNearestEye) {
  Start(0);
  // The army stands at x = 100. The first eye at 0 is 100 away and the second at 90 is 10 away;
  // the score is a plain distance, not a squared one.
  Army(4, 1, 0, 0, -1, {100, 0, 0, 1});
  World().eyes[0] = {0, 0, 0, 1};
  World().eyes[1] = {90, 0, 0, 1};
  CharaRscHolder holder{4, -1, 20};
  CharaRscHolder* list[kActRscHolderCells] = {&holder};
  CharaRscDemand demand;
  ComputeCharaRscDemand(loader_, &demand, list);
  EXPECT_FLOAT_EQ(demand.score, 100.0f);
  // The second eye takes part only with the split screen on. The smaller of 100 and 10 then wins,
  // so the score drops to 10.
  World().split = true;
  ComputeCharaRscDemand(loader_, &demand, list);
  EXPECT_FLOAT_EQ(demand.score, 10.0f);
  // A holder with an actor is seen at its actor's place.
  Actor(33);
  holder.actor = 33;
  ComputeCharaRscDemand(loader_, &demand, list);
  EXPECT_EQ(demand.flags & kRscDemandNeeded, kRscDemandNeeded);
}

TEST_F(GroupsTest, AnimalsNeededByCodeUseOrPlayer) {
  Start(0);
  loader_->mode = 2;
  auto* enabled = &loader_->groups.animal[0];
  enabled->charaId = 1;
  enabled->animalIndex = 3;  // codes 0..4 are always enabled
  auto* used = &loader_->groups.animal[1];
  used->charaId = 2;
  used->animalIndex = 50;
  used->users[0] = 77;
  auto* ridden = &loader_->groups.animal[2];
  ridden->charaId = 3;
  ridden->animalIndex = 60;
  // Actor 40 is a player and rides actor 90, and 90 is among this slot's users. That link raises
  // it to level 9, where a slot with an ordinary user such as 77 gets 6.
  ridden->users[2] = 90;
  auto* unused = &loader_->groups.animal[3];
  unused->charaId = 4;
  unused->animalIndex = 61;
  // A leftover mark from an earlier pass. The evaluation must clear it, or an animal nobody uses
  // would go on counting as wanted.
  unused->state.flags = 0x8;
  World().playerInUse[0] = true;
  World().players[0].actor = 40;
  Actor(40);
  actorServices_->riddenActorIndex = [](int32_t actor) { return actor == 40 ? 90 : -1; };
  EvaluateCharaRscAnimals(loader_);
  EXPECT_EQ(enabled->state.level, 9);
  EXPECT_EQ(used->state.level, 6);
  EXPECT_EQ(used->state.flags & 0x9u, 0x9u);
  EXPECT_EQ(ridden->state.level, 9);
  EXPECT_EQ(unused->state.flags & 0x9u, 0u);
  EXPECT_EQ(unused->state.score, 0.0f);
  // The unused animal is entered as well: evaluation lists each assigned slot and leaves it to the
  // order to put the unwanted ones behind.
  EXPECT_EQ(loader_->candidates.count, 4u);
  // The gallery scenes never count a player's mount.
  SetActorMode(0x4);
  EXPECT_FALSE(IsCharaRscAnimalInUse(ridden));
  SetActorMode(0);
  // This slot has no users at all, so it counts as in use only because a player's mount carries
  // its animal code, 61.
  World().mounts[1] = 61;
  World().playerInUse[1] = true;
  EXPECT_TRUE(IsCharaRscAnimalInUse(unused));
}

// Codes 0 to 4 pass without any mode. Mode bit 0x1 opens higher codes up to 229, but 9 still waits
// for scene type 12, and 10 is refused in scene type 11.
TEST_F(GroupsTest, CharaCodesEnabled) {
  EXPECT_TRUE(IsCharaCodeEnabled(0));
  EXPECT_TRUE(IsCharaCodeEnabled(4));
  EXPECT_FALSE(IsCharaCodeEnabled(5));
  EXPECT_FALSE(IsCharaCodeEnabled(30));
  SetActorMode(0x1);
  EXPECT_TRUE(IsCharaCodeEnabled(229));
  EXPECT_FALSE(IsCharaCodeEnabled(230));
  EXPECT_FALSE(IsCharaCodeEnabled(9));
  World().sceneType = 12;
  EXPECT_TRUE(IsCharaCodeEnabled(9));
  EXPECT_TRUE(IsCharaCodeEnabled(10));
  World().sceneType = 11;
  EXPECT_FALSE(IsCharaCodeEnabled(10));
}

// -------------------------------------------------------------- candidates ---

TEST_F(GroupsTest, CandidatesByLevelThenNeededThenInsertion) {
  CActVordaRscInfo slots[6];
  // Slot 5 leads with level 9. The three slots at level 5 follow: slot 2 first because it is
  // needed, then 1 and 3 in the order they went in. Slot 0 with 3 comes next and slot 4 with -1
  // closes the list.
  const int32_t levels[6] = {3, 5, 5, 5, -1, 9};
  const uint32_t needed[6] = {0, 0, 1, 0, 0, 0};
  for (int32_t i = 0; i < 6; ++i) {
    slots[i].state.level = levels[i];
    slots[i].state.flags = needed[i];
  }
  CActRscInfoBase* cells[6] = {};
  CharaRscCandidateList list{6, 0, cells};
  for (CActVordaRscInfo& slot : slots) InsertCharaRscCandidate(&list, &slot);
  ASSERT_EQ(list.count, 6u);
  const CActRscInfoBase* expected[6] = {&slots[5], &slots[2], &slots[1], &slots[3], &slots[0], &slots[4]};
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(cells[i], expected[i]) << i;

  // A full list keeps its best: a lower one stays out, a higher one pushes
  // the last out.
  CActRscInfoBase* small[2] = {};
  CharaRscCandidateList two{2, 0, small};
  InsertCharaRscCandidate(&two, &slots[1]);
  InsertCharaRscCandidate(&two, &slots[0]);
  // Level -1 ranks below both entries of the full list, so nothing changes. The level 9 slot
  // inserted next goes to the front, moves slot 1 to the second cell and drops slot 0, while the
  // count stays at 2.
  InsertCharaRscCandidate(&two, &slots[4]);
  EXPECT_EQ(small[1], &slots[0]);
  InsertCharaRscCandidate(&two, &slots[5]);
  EXPECT_EQ(two.count, 2u);
  EXPECT_EQ(small[0], &slots[5]);
  EXPECT_EQ(small[1], &slots[1]);
}

TEST_F(GroupsTest, AnimalAndGuardSlotsFitWithoutVordaOrCommon) {
  Start(0, 0, 0, 280, 0, 0, 6);
  // The candidate list needs a cell for every slot of every group: 280 animals plus 6 guards make
  // 286, and the pass below fills exactly that many.
  ASSERT_EQ(loader_->candidates.capacity, 286u);
  for (uint32_t i = 0; i < 280; ++i) {
    loader_->groups.animal[i].charaId = static_cast<int32_t>(i);
    loader_->groups.animal[i].animalIndex = static_cast<int32_t>(i);
  }
  for (uint32_t i = 0; i < 6; ++i) loader_->groups.guard[i].charaId = 2300 + static_cast<int32_t>(i);
  PrepareCharaRscPass(loader_);
  EXPECT_EQ(loader_->candidates.count, 286u);
  EXPECT_EQ(loader_->mode, 4);
}

// ------------------------------------------------------------- step phases ---

TEST_F(GroupsTest, StepPhasesByModeDemandAndType) {
  Start(0);
  // Step 0 may load but not be released, while every other step may be released but not loaded:
  // the slot shrinks to its first step.
  const uint64_t keepModel = (kAllLoads & ~RscStepLoadSuppress(0)) | RscStepReleaseSuppress(0);
  enum Kind { kVorda, kAnimal, kDrop, kDropGone };
  struct Case {
    int32_t mode;
    Kind kind;
    uint32_t flags;
    bool firstBound;
    bool loaded;
    uint64_t expected;
  };
  // In the expected masks, kAllReleases means load and keep, kAllLoads means load nothing and let
  // go, both together freeze the slot, and 0 leaves the steps free both ways. In mode 4 an
  // unneeded slot gets 0 if it is loaded and kAllLoads if it is not; mode 8 gives kAllLoads even
  // to a loaded one.
  const Case cases[] = {
      {1, kVorda, 0x4, false, false, keepModel},
      {5, kVorda, 0x2, false, false, kAllReleases},
      {1, kVorda, 0x40, false, false, 0},
      {1, kVorda, 0, false, false, kAllLoads},
      {1, kAnimal, 0, false, false, kAllLoads | kAllReleases},
      {1, kDrop, 0, false, false, kAllLoads | kAllReleases},
      {2, kVorda, 0x8, false, false, kAllReleases},
      {2, kVorda, 0x10, false, false, keepModel},
      {2, kVorda, 0, true, false, keepModel},
      {2, kVorda, 0, false, false, kAllLoads},
      {2, kAnimal, 0, false, false, kAllLoads},
      {3, kVorda, 0x8, false, false, kAllReleases},
      {3, kVorda, 0x10, false, false, keepModel},
      {3, kVorda, 0x2, false, false, kAllReleases},
      {4, kDrop, 0, false, false, kAllReleases},
      {4, kDropGone, 0, false, false, kAllLoads},
      {4, kVorda, 0x1, false, false, kAllReleases},
      {4, kVorda, 0, false, true, 0},
      {4, kVorda, 0, false, false, kAllLoads},
      {8, kVorda, 0x1, false, false, kAllReleases},
      {8, kVorda, 0, false, true, kAllLoads},
      {9, kDrop, 0, false, false, kAllReleases},
      {0, kVorda, 0, false, false, 0},
      {6, kAnimal, 0, false, false, 0},
      {7, kVorda, 0x4, false, false, 0},
  };
  for (const Case& c : cases) {
    loader_->mode = c.mode;
    CActRscInfoDynamic* slot = nullptr;
    CActVordaRscInfo vorda;
    CActAnimalRscInfo animal;
    CActDropWeaponRscInfo drop;
    // Only the row with firstBound links this holder. In mode 2 a first holder with a real actor,
    // here 50, is enough to keep step 0 without any demand flag.
    CharaRscHolder bound{1, 50, 5};
    switch (c.kind) {
      case kVorda: vorda.charaId = 5; slot = &vorda; break;
      case kAnimal: animal.charaId = 5; animal.animalIndex = 12; slot = &animal; break;
      case kDrop: drop.weaponId = 3; drop.value = 82; slot = &drop; break;
      case kDropGone: drop.weaponId = 3; drop.value = 83; slot = &drop; break;
    }
    slot->state.flags = c.flags;
    if (c.firstBound) slot->holders[0] = &bound;
    slot->SetState(RscStepWanted(0) | RscStepWanted(1));
    if (c.loaded) slot->SetState(RscStepDone(0) | RscStepDone(1));
    // Modes 0, 6 and 7 expect 0, so the old suppress bits have to be cleared even where the mode
    // sets no new ones.
    slot->SetState(RscStepLoadSuppress(8) | RscStepReleaseSuppress(7));  // stale bits go
    UpdateCharaRscSlotPhases(slot, loader_);
    EXPECT_EQ(Suppress(slot), c.expected) << "mode " << c.mode << " kind " << c.kind << " flags " << c.flags;
  }
}

// The predicates look only at wanted steps, and the side bit splits those into two groups that are
// asked about separately.
TEST_F(GroupsTest, StepPredicates) {
  CActVordaRscInfo slot;
  EXPECT_FALSE(AreCharaRscStepsDone(&slot, 0, 9));  // nothing wanted
  // Step 0 is wanted and done on side 0; step 2 is wanted and still open on side 1. So side 1 has
  // something to load, side 0 has something to release, and the range 0 to 1 is complete although
  // the slot is not.
  slot.SetState(RscStepWanted(0) | RscStepWanted(2) | RscStepSide(2) | RscStepDone(0));
  EXPECT_FALSE(IsCharaRscSlotLoaded(&slot));
  EXPECT_TRUE(AreCharaRscStepsDone(&slot, 0, 1));
  EXPECT_TRUE(WantsCharaRscLoad(&slot, 1));
  EXPECT_FALSE(WantsCharaRscLoad(&slot, 0));
  EXPECT_TRUE(WantsCharaRscRelease(&slot, 0));
  EXPECT_TRUE(HasCharaRscDoneStepOnSide(&slot, 0));
  EXPECT_FALSE(HasCharaRscDoneStepOnSide(&slot, 1));
  // A wanted step that may not load is not waited for, so suppressing step 2 makes the slot count
  // as loaded with only step 0 done.
  slot.SetState(RscStepLoadSuppress(2) | RscStepLoadSuppress(4));
  EXPECT_TRUE(IsCharaRscSlotLoaded(&slot));
  uint32_t mask = 0;
  // The mask records which bits were really lifted, so the restore puts back exactly those. Pass
  // the same mask to both calls, with the slot's wanted steps unchanged between them.
  LiftCharaRscLoadSuppress(&slot, &mask);
  EXPECT_EQ(mask, 1u << 2);  // step 4 is not wanted
  EXPECT_FALSE(slot.TestState(RscStepLoadSuppress(2)));
  RestoreCharaRscLoadSuppress(&slot, mask);
  EXPECT_TRUE(slot.TestState(RscStepLoadSuppress(2)));
  // The first argument picks the kind of bit for all steps at once: 3 is load suppress and 4 is
  // release suppress.
  ClearCharaRscStepBits(3, &slot);
  EXPECT_EQ(slot.StateWord() & kAllLoads, 0u);
  SetCharaRscStepBits(4, &slot);
  EXPECT_EQ(slot.StateWord() & kAllReleases, kAllReleases);
}

// -------------------------------------------------------- group operations ---

TEST_F(GroupsTest, PurgeDropsPlaceholderHoldersAndSuppressesEveryLoad) {
  Start(0);
  CActVordaRscInfo* slot = Vorda(0, 5);
  slot->state.flags = kRscDemandNeeded;
  slot->SetState(kAllReleases);
  // Actor 0 marks a placeholder, an entry with no real actor behind it. Both holders of this slot
  // are placeholders, so the purge empties it.
  Hold(slot, 5, 0, 0);
  Hold(slot, 5, 1, 0);
  CActVordaRscInfo* kept = Vorda(1, 6);
  CharaRscHolder* bound = Hold(kept, 6, 2, 44);
  Hold(kept, 6, 3, 0);
  PurgeCharaRscSlots(loader_);
  EXPECT_EQ(CountCharaRscHolders(slot->holders), 0);
  // The release bits set above are gone as well. Had they stayed, the emptied slot could neither
  // load nor give back what it holds.
  EXPECT_EQ(Suppress(slot), kAllLoads);
  EXPECT_EQ(slot->state.flags & kRscDemandNeeded, 0u);
  EXPECT_EQ(CountCharaRscHolders(kept->holders), 1);
  EXPECT_EQ(kept->holders[0], bound);
  // One bound holder is enough to spare the slot: it loses its placeholder but its step bits are
  // left alone.
  EXPECT_EQ(Suppress(kept), 0u);
}

TEST_F(GroupsTest, ReleasingHoldersByIdAndArmy) {
  Start(0);
  CActVordaRscInfo* officer = Vorda(0, 50);
  officer->state.flags = 0x1F | kRscDemandAlways;
  officer->SetState(kAllReleases);
  Hold(officer, 50, 1);
  ReleaseCharaRscHoldersOf(loader_, 50);
  EXPECT_EQ(CountCharaRscHolders(officer->holders), 0);
  // The five low demand bits go with the holders, while the always bit outlives them. Unlike a
  // purge, this release leaves loading allowed.
  EXPECT_EQ(officer->state.flags, kRscDemandAlways);
  EXPECT_EQ(Suppress(officer), 0u);

  auto* common = &loader_->groups.common[0];
  common->charaId = 400;
  Hold(common, 400, 1);
  // A common slot can list holders of other characters than its own. Releasing 401 must take just
  // that entry and leave the one for 400.
  Hold(common, 401, 2);
  ReleaseCharaRscHoldersOf(loader_, 401);
  EXPECT_EQ(CountCharaRscHolders(common->holders), 1);
  EXPECT_EQ(loader_->holderCounts[401], 0);
  ReleaseCharaRscHoldersOf(loader_, 400);
  EXPECT_EQ(CountCharaRscHolders(common->holders), 0);

  CActVordaRscInfo* two = Vorda(1, 60);
  Hold(two, 60, 1);
  Hold(two, 60, 2);
  ReleaseCharaRscHolderOfArmy(loader_, 60, 2);
  EXPECT_EQ(CountCharaRscHolders(two->holders), 1);
  EXPECT_TRUE(two->IsValid());
  ReleaseCharaRscHolderOfArmy(loader_, 60, 1);
  EXPECT_FALSE(two->IsValid());  // its last holder gone: reset
}

// One army may hold a character through several entries; a release frees
// the entry it unlinks, never another list's entry of the same army.
TEST_F(GroupsTest, ReleasingFreesTheUnlinkedEntryOfADuplicatedArmy) {
  Start(0);
  // Vorda: the first table entry of (army 3, character 60) lies in the
  // second slot's list; the release walks the first slot.
  CActVordaRscInfo* first = Vorda(0, 60);
  CActVordaRscInfo* second = Vorda(1, 60);
  // This hold comes first, so it gets the earlier table entry although its slot is the later one.
  // A release that searched the table by army and character would free this entry, still linked in
  // the second slot.
  CharaRscHolder* early = Hold(second, 60, 3);
  CharaRscHolder* late = Hold(first, 60, 3);
  Hold(first, 60, 4);
  ReleaseCharaRscHolderOfArmy(loader_, 60, 3);
  EXPECT_EQ(CountCharaRscHolders(first->holders), 1);
  EXPECT_FALSE(IsCharaRscHolderInUse(*late));
  EXPECT_TRUE(IsCharaRscHolderOf(early, 3, 60));
  EXPECT_EQ(second->holders[0], early);
  // Three holds of character 60 less one release leave 2.
  EXPECT_EQ(loader_->holderCounts[60], 2);
  // The freed entry is the next one handed out; the kept one stays its own.
  EXPECT_EQ(AddCharaRscHolder(61, loader_, 5, false), late);
  EXPECT_TRUE(IsCharaRscHolderOf(early, 3, 60));

  // Common: each slot gives up its own entry of the character.
  auto* commonA = &loader_->groups.common[0];
  auto* commonB = &loader_->groups.common[1];
  commonA->charaId = 400;
  commonB->charaId = 400;
  // Again held in the opposite order to the slots, so freeing by table order would pair each slot
  // with the other's entry.
  CharaRscHolder* inB = Hold(commonB, 400, 1);
  CharaRscHolder* inA = Hold(commonA, 400, 1);
  ReleaseCharaRscHoldersOf(loader_, 400);
  EXPECT_EQ(CountCharaRscHolders(commonA->holders), 0);
  EXPECT_EQ(CountCharaRscHolders(commonB->holders), 0);
  EXPECT_FALSE(IsCharaRscHolderInUse(*inA));
  EXPECT_FALSE(IsCharaRscHolderInUse(*inB));
  EXPECT_EQ(loader_->holderCounts[400], 0);

  FreeCharaRscHolder(loader_, nullptr);  // nothing
  EXPECT_EQ(loader_->holderCounts[400], 0);
}

TEST_F(GroupsTest, HolderArmiesAndSwappedIdsOutsideTheirRanges) {
  Start(0);
  // An entry with such an army would read as free and be handed out twice.
  for (int32_t army : {-1, 100, 139, 142, 250}) {
    EXPECT_EQ(AddCharaRscHolder(7, loader_, army, false), nullptr) << army;
  }
  EXPECT_EQ(loader_->holderCounts[7], 0);
  EXPECT_NE(AddCharaRscHolder(7, loader_, 99, false), nullptr);
  EXPECT_NE(AddCharaRscHolder(7, loader_, 141, false), nullptr);

  // Free slots carry id -1: a swap with -1 or a stray id touches none.
  CActVordaRscInfo* used = Vorda(0, 900);
  struct Swap {
    int32_t a, b;
  };
  // 849 lies just under 850, the base from which read-info owners are counted. Swapping an id with
  // itself must also leave everything as it was.
  for (const Swap& swap : {Swap{-1, 900}, Swap{900, -1}, Swap{849, 900}, Swap{900, 2050}, Swap{900, 900}}) {
    SwapCharaRscIds(loader_, swap.a, swap.b);
    EXPECT_EQ(used->charaId, 900) << swap.a << " " << swap.b;
    for (uint32_t i = 1; i < GetActRscInfoArrayCount(loader_->groups.vorda); ++i) {
      EXPECT_EQ(loader_->groups.vorda[i].charaId, -1) << swap.a << " " << swap.b;
      EXPECT_EQ(loader_->groups.vorda[i].state.flags & kRscDemandRetargeted, 0u);
    }
  }
}

TEST_F(GroupsTest, WatchAndTalkMarksCleared) {
  Start(0);
  CActVordaRscInfo* slot = Vorda(0, 5);
  slot->state.flags = 0x1F;
  ClearCharaRscSlotFlags(loader_, true);
  // The argument selects which pair of marks goes: true clears 0x2 and 0x4, turning 0x1F into
  // 0x19; false clears 0x8 and 0x10, leaving 0x1. The needed bit survives both.
  EXPECT_EQ(slot->state.flags, 0x19u);
  ClearCharaRscSlotFlags(loader_, false);
  EXPECT_EQ(slot->state.flags, 0x1u);
}

TEST_F(GroupsTest, AnimalRequesters) {
  Start(0);
  loader_->mode = 4;
  auto* slot = &loader_->groups.animal[0];
  slot->charaId = 1;
  slot->animalIndex = 20;
  EXPECT_EQ(AddCharaRscAnimalRequester(loader_, 40, 20), -1);  // not an animal id outside modes 2, 8, 9
  EXPECT_EQ(AddCharaRscAnimalRequester(loader_, 160, 20), 0);
  // A repeated request returns the cell the id already has, so one requester never fills two
  // cells.
  EXPECT_EQ(AddCharaRscAnimalRequester(loader_, 160, 20), 0);
  for (int32_t id = 161; id < 176; ++id) EXPECT_EQ(AddCharaRscAnimalRequester(loader_, id, 20), id - 160);
  // Cells 0 to 15 are taken by ids 160 to 175. A full slot answers with the cell count, which a
  // caller must tell apart from the -1 for a refused id and must not use as an index.
  EXPECT_EQ(AddCharaRscAnimalRequester(loader_, 200, 20), kActRscAnimalUserCount);
  RemoveCharaRscAnimalRequester(165);
  EXPECT_EQ(slot->users[5], -1);
  loader_->mode = 2;
  // The new requester goes into the first free cell, the 5 that id 165 gave up, and the others
  // keep their places.
  EXPECT_EQ(AddCharaRscAnimalRequester(loader_, 40, 20), 5);
  slot->SetState(RscStepWanted(0) | RscStepDone(0));
  EXPECT_TRUE(FindAssignedCharaRscSlot(20));
  // A queued slot is not offered as assigned, even with all its wanted steps done.
  slot->SetState(kRscQueued);
  EXPECT_FALSE(FindAssignedCharaRscSlot(20));
}

TEST_F(GroupsTest, DropWeaponSlots) {
  Start(0);
  auto* slot = &loader_->groups.dropWeapon[0];
  slot->weaponId = 300;
  slot->value = 9;
  slot->SetState(RscStepWanted(1) | RscStepDone(1));
  for (int32_t mode : {0, 4, 6, 8}) {
    loader_->mode = mode;
    EXPECT_TRUE(FindCharaRscDropWeaponSlot(300)) << mode;
  }
  loader_->mode = 7;
  EXPECT_FALSE(FindCharaRscDropWeaponSlot(300));
  // The slot is found by its record value, 9, and not by its weapon id. Only the link to the
  // record is cut; the weapon and its done step stay.
  ClearDropWeaponSlotRecord(loader_, 9);
  EXPECT_EQ(slot->value, -1);
  // The pass preparation releases a slot whose record is gone once its
  // weapon steps are not done.
  loader_->mode = 4;
  PrepareCharaRscPass(loader_);
  EXPECT_TRUE(slot->IsValid());
  slot->ClearState(RscStepDone(1));
  PrepareCharaRscPass(loader_);
  EXPECT_FALSE(slot->IsValid());
}

TEST_F(GroupsTest, GuardMarks) {
  Start(0);
  for (int32_t i = 0; i < 2; ++i) {
    Row(2300 + i)->officer = static_cast<int16_t>(10 + i);
    loader_->groups.guard[i].charaId = 2300 + i;
  }
  MarkCharaRscGuards(loader_);
  EXPECT_EQ(loader_->groups.guard[1].state.flags, 0u);  // only with game-mode flag 0x200
  SetGameFlags(0x200, 0);
  // The flag change is only a request until this commit, so marking before it would still see the
  // old flags.
  CommitGameModeRequests();
  MarkCharaRscGuards(loader_);
  EXPECT_EQ(loader_->groups.guard[0].state.flags, 0u);
  EXPECT_EQ(loader_->groups.guard[1].state.flags, kRscDemandGuardB);
  StopCharaRscLoader(loader_);
  Start(0x20);
  for (int32_t i = 0; i < 2; ++i) {
    Row(2303 + i)->officer = static_cast<int16_t>(10 + i);
    loader_->groups.guard[i].charaId = 2303 + i;
  }
  // Under 0x20 only the guard with character 2304 is marked, with the C mark. Once the actor mode
  // is 0, character 2303 gets the B mark instead.
  MarkCharaRscGuards(loader_);
  EXPECT_EQ(loader_->groups.guard[0].state.flags, 0u);
  EXPECT_EQ(loader_->groups.guard[1].state.flags, kRscDemandGuardC);
  SetActorMode(0);
  MarkCharaRscGuards(loader_);
  EXPECT_EQ(loader_->groups.guard[0].state.flags, kRscDemandGuardB);
  RequestClearGameModeFlags(0x200, 0);
  CommitGameModeRequests();
}

TEST_F(GroupsTest, SwappingIdsRetargetsAndResets) {
  Start(0);
  Actor(30);
  manager_->actors[30]->GetStatus()->index = 30;
  CActVordaRscInfo* holdsB = Vorda(0, 901);
  // Actor 0 makes this a placeholder. The swap keeps the entry but resets its actor to -1, and its
  // slot takes the new id with the retargeted mark.
  CharaRscHolder* placeholder = Hold(holdsB, 901, 1, 0);
  CActVordaRscInfo* holdsA = Vorda(1, 900);
  Hold(holdsA, 900, 2, 30);
  // This slot already carries the retargeted mark and has a holder with a real actor. The swap
  // resets it: the holders and flags go, and every load is suppressed under the new id.
  holdsA->state.flags = kRscDemandNeeded | kRscDemandRetargeted;
  // Owners are stored as id - 850, so 900 and 901 appear as 50 and 51. Each must be exchanged
  // once; replacing 50 by 51 and then every 51 by 50 would undo the first change.
  loader_->readInfos.models[0].second = 50;  // owner 900 - 850
  loader_->readInfos.textures[3].second = 51;
  SwapCharaRscIds(loader_, 900, 901);
  EXPECT_EQ(holdsB->charaId, 900);
  EXPECT_EQ(holdsB->state.flags & kRscDemandRetargeted, kRscDemandRetargeted);
  EXPECT_EQ(placeholder->actor, -1);
  EXPECT_EQ(holdsA->charaId, 901);
  EXPECT_EQ(holdsA->state.flags, 0u);
  EXPECT_EQ(CountCharaRscHolders(holdsA->holders), 0);
  EXPECT_EQ(Suppress(holdsA), kAllLoads);
  EXPECT_EQ(loader_->readInfos.models[0].second, 51);
  EXPECT_EQ(loader_->readInfos.textures[3].second, 50);
}

TEST_F(GroupsTest, ArmsModelsNeverPassThirtyTwo) {
  Start(0);
  loader_->groupCounts[CHARA_RSC_GROUP_ARMS] = 1;
  StopCharaRscLoader(loader_);
  Start(0);
  loader_->groupCounts[CHARA_RSC_GROUP_ARMS] = 1;
  // The group arrays take their size from groupCounts when they are allocated, so the changed
  // count has no effect until the groups are freed and allocated again.
  FreeCharaRscGroups(loader_);
  ASSERT_TRUE(AllocateCharaRscGroups(loader_));
  loader_->groups.arms[0].value = 40;  // a free slot with a large model set
  CharaRscArmsModels out;
  GetCharaRscArmsModels(loader_, 5, &out);
  // The slot claims 40 models but the output has a fixed number of cells, so the count must stop
  // there to keep writes inside the array.
  EXPECT_EQ(out.count, kCharaRscArmsModelCells);
  EXPECT_EQ(out.value, 11);
}

TEST_F(GroupsTest, PlayerCostume) {
  Start(0);
  auto* slot = &loader_->groups.player[0];
  CharacterRecord* row = Row(2308);
  row->costume = 2;
  slot->charaId = 2308;
  slot->costume = 2;
  slot->SetState(RscStepWanted(0) | RscStepDone(0));
  // The change is recorded in both the character row and the slot, with the old costume kept
  // aside. Step 0 loses its done bit, and step 11's done bit marks the switch as pending.
  SetCharaRscPlayerCostume(loader_, 0, 5);
  EXPECT_EQ(slot->previousCostume, 2);
  EXPECT_EQ(row->costume, 5);
  EXPECT_EQ(slot->costume, 5);
  EXPECT_TRUE(slot->TestState(RscStepDone(11)));
  EXPECT_FALSE(slot->TestState(RscStepDone(0)));
  SetCharaRscPlayerCostume(loader_, 0, 6);  // step 11 pending: nothing
  EXPECT_EQ(row->costume, 5);
  slot->ClearState(RscStepDone(11));
  // With nothing pending the call gets through, but costume 70 is not stored and the row keeps 5.
  // The refresh count over all three calls is 1.
  SetCharaRscPlayerCostume(loader_, 0, 70);
  EXPECT_EQ(World().refreshes, 1);
  EXPECT_EQ(row->costume, 5);
}

// ---------------------------------------------------- gallery officer sharing ---

TEST_F(GroupsTest, AGalleryOfficerIsSharedOnlyWhileItsListsAreCurrent) {
  Start(0);
  CActGalleryVordaRscInfo* slot = HoldGalleryOfficer(900);
  EXPECT_TRUE(slot->Matches(900, 0));
  EXPECT_TRUE(HasLoaderEntryForId(900));
  EXPECT_FALSE(slot->Matches(901, 0));  // another character
  // The entry was built for weapon 12. A different stored weapon is enough to end sharing, and the
  // lookup by id follows because it answers by the same match.
  slot->storedWeaponId = 13;
  EXPECT_FALSE(slot->Matches(900, 0));
  EXPECT_FALSE(HasLoaderEntryForId(900));
  // The weapon is put back first, so the changed list value alone causes the next mismatch.
  slot->storedWeaponId = 12;
  slot->listE[4] += 1;
  EXPECT_FALSE(slot->Matches(900, 0));
  EXPECT_FALSE(HasLoaderEntryForId(900));
  EXPECT_FALSE(HasLoaderEntryForId(5));  // not an edit character
}

}  // namespace
