#include "game/stage/gimmick/gimmick_creator.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "game/stage/gimmick/gimmick_base_flag.h"
#include "game/stage/gimmick/gimmick_ladder.h"
#include "game/stage/gimmick/gimmick_ship_basic.h"
#include "game/stage/gimmick/gimmick_ship_slots.h"
#include "game/stage/stage_environment.h"
#include "game/stage/stage_gimmick_set.h"
#include "game/stage/stage_layout.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_services.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"

namespace {

// A class that remembers what the creator did to it.
class ProbeGimmick : public CGimmickBasic {
 public:
  // Runs the base Attach first and then copies the fields, so the copies show what the creator had
  // stored by the time Attach ran. Both copies start at -2, which differs from the -1 of a missing
  // link number, so an Attach that never ran shows up as well.
  void Attach(StageObjectRecord* owner) override {
    CGimmickBasic::Attach(owner);
    kindAtAttach = kind;
    numberAtAttach = linkId;
  }
  void Activate() override { ++starts; }
  // Sums the steps instead of counting them, so one value shows both that the update arrived and
  // which dt it carried.
  void Update(float dt) override { stepped += dt; }
  GimmickKind kindAtAttach = -2;
  int32_t starts = 0;
  float stepped = 0.0f;
  int32_t numberAtAttach = -2;
};

// Puts the probe's creator in every class entry. Whether a kind is made still depends on its
// class: kind 6 has none and is refused even with this full table. Because each entry builds a
// ProbeGimmick, the tests can static_cast whatever this table made.
GimmickCreatorTable ProbeTable() {
  GimmickCreatorTable table{};
  for (GimmickClassCreator& entry : table) entry = MakeGimmickCreator<ProbeGimmick>();
  return table;
}

// Owns everything a gimmick points to or was allocated from. Teardown releases the gimmicks while
// the set and the allocator are still alive, since members are destroyed only afterwards.
class GimmickCreatorTest : public ::testing::Test {
 protected:
  void SetUp() override { set_ = std::make_unique<StageGimmickSet>(); }
  void TearDown() override { ReleaseStageGimmicks(set_.get(), &allocator_); }

  // An owner of the kind with object index `index` (kept for the test).
  StageObjectRecord* Owner(GimmickKind kind, int32_t index = 0) {
    // The owner keeps a plain pointer to its definition and the gimmick one to its owner. Both
    // records sit in their own heap blocks, so the vectors may grow without moving them and the
    // pointers stay valid.
    auto definition = std::make_unique<StageObjectDefinition>();
    definition->gimmickKind = kind;
    auto owner = std::make_unique<StageObjectRecord>();
    owner->definition = definition.get();
    owner->id = index;
    definitions_.push_back(std::move(definition));
    owners_.push_back(std::move(owner));
    return owners_.back().get();
  }
  // Each call makes a new owner, so two gimmicks never share one. The index becomes the owner's
  // id, which the gate, crate and moving ship lookups use in place of creation order.
  CGimmickBasic* Make(GimmickKind kind, GimmickPlacement placement = {}, int32_t index = 0) {
    return CreateGimmickWith(table_, set_.get(), Owner(kind, index), placement, &allocator_);
  }

  GimmickCreatorTable table_ = ProbeTable();
  TestAllocator allocator_;
  std::unique_ptr<StageGimmickSet> set_;
  std::vector<std::unique_ptr<StageObjectDefinition>> definitions_;
  std::vector<std::unique_ptr<StageObjectRecord>> owners_;
};

// The placement {12, 3, 4} is read as link number 12, group 3, member 4. The first gimmick gets
// slot 0 and the second slot 1, and owner and gimmick must point at each other.
TEST_F(GimmickCreatorTest, CreatesBindsAndTakesTheFirstFreeSlot) {
  CGimmickBasic* a = Make(19, {12, 3, 4});
  ASSERT_NE(a, nullptr);
  auto* probe = static_cast<ProbeGimmick*>(a);
  EXPECT_EQ(probe->kindAtAttach, 19) << "the kind is stored before Attach";
  EXPECT_EQ(probe->numberAtAttach, 12);
  EXPECT_EQ(a->owner, owners_.back().get());
  EXPECT_EQ(owners_.back()->gimmick, a);
  EXPECT_EQ(a->setIndex, 0);
  EXPECT_EQ(a->group, 3);
  EXPECT_EQ(a->member, 4);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
  // Stops the test before back() is called on an empty list, which would be undefined.
  ASSERT_FALSE(allocator_.Tags().empty());
  EXPECT_EQ(allocator_.Tags().back().kind, 41u);
  EXPECT_EQ(set_->byNumber[12], a);

  CGimmickBasic* b = Make(29);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->setIndex, 1);
  EXPECT_EQ(set_->placedCount, 2);
}

TEST_F(GimmickCreatorTest, RefusesBadKindsMissingDefinitionAndNoRoom) {
  // Covers a negative kind, kinds within the range that have no class, and 59 and 200, which lie
  // above the last kind, 58.
  for (GimmickKind kind : {-1, 6, 7, 32, 37, 39, 46, 52, 59, 200}) {
    EXPECT_EQ(Make(kind), nullptr) << kind;
  }
  // This record is given no definition, so there is nothing to read a kind from.
  StageObjectRecord bare;
  EXPECT_EQ(CreateGimmickWith(table_, set_.get(), &bare, {}, &allocator_), nullptr);
  // Makes the next allocation fail for an otherwise valid kind 0. The checks below require that
  // the failure leaves no trace: no link on the owner, no count in the set, no block held.
  allocator_.RefuseAllocation(1);
  StageObjectRecord* owner = Owner(0);
  EXPECT_EQ(CreateGimmickWith(table_, set_.get(), owner, {}, &allocator_), nullptr);
  EXPECT_EQ(owner->gimmick, nullptr);
  EXPECT_EQ(set_->placedCount, 0);
  EXPECT_EQ(allocator_.LiveBlocks(), 0);
}

// Allocation alone returns a constructed gimmick that belongs to the caller: the table stays empty
// and the count stays 0. Teardown therefore cannot find it, and the test has to destroy it itself.
TEST_F(GimmickCreatorTest, AllocatingAKindBuildsItsClassWithoutEnteringIt) {
  CGimmickBasic* made = AllocateGimmickOfKindWith(table_, set_.get(), 19, &allocator_);
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<ProbeGimmick*>(made), nullptr) << "built by the class's entry";
  EXPECT_EQ(reinterpret_cast<uintptr_t>(made) % 16, 0u);
  ASSERT_FALSE(allocator_.Tags().empty());
  EXPECT_EQ(allocator_.Tags().back().kind, 41u);
  EXPECT_EQ(set_->placedCount, 0) << "the caller enters it";
  for (CGimmickBasic* slot : set_->table) EXPECT_EQ(slot, nullptr);
  // The object was built in memory from the allocator, so it is ended by an explicit destructor
  // call followed by Free; delete would hand the block to the wrong heap. The destructor comes
  // first because it still needs the memory.
  made->~CGimmickBasic();
  allocator_.Free(made);

  struct Case {
    const char* name;
    GimmickKind kind;
    int32_t placed;
    int32_t refusals;
  };
  const Case cases[] = {{"a kind above 58", 59, 0, 0},
                        {"a negative kind", -1, 0, 0},
                        {"a kind without class", 6, 0, 0},
                        {"a full set", 19, kStageGimmickCapacity, 0},
                        {"no room in the allocator", 19, 0, 1}};
  for (const Case& c : cases) {
    // The full case raises only the count while the table stays empty. A refusal therefore has to
    // come from placedCount and not from a failed search for a hole.
    set_->placedCount = c.placed;
    allocator_.RefuseAllocation(c.refusals);
    EXPECT_EQ(AllocateGimmickOfKindWith(table_, set_.get(), c.kind, &allocator_), nullptr) << c.name;
    EXPECT_EQ(allocator_.LiveBlocks(), 0) << c.name;
    // Clears any refusal still pending, so that it cannot leak into the next case or into the
    // calls after the loop.
    allocator_.RefuseAllocation(0);
  }
  // Undoes the faked count; otherwise the null results below could come from a full set instead of
  // the argument under test.
  set_->placedCount = 0;
  EXPECT_EQ(AllocateGimmickOfKindWith(table_, nullptr, 19, &allocator_), nullptr);
  EXPECT_EQ(AllocateGimmickOfKindWith(table_, set_.get(), 19, nullptr), nullptr);
  GimmickCreatorTable missing = table_;
  // Empties just the entry that kind 19 maps to. The kind still has a class, so the refusal comes
  // from the missing creator.
  missing[static_cast<size_t>(GimmickClassOfKind(19))] = {};
  EXPECT_EQ(AllocateGimmickOfKindWith(missing, set_.get(), 19, &allocator_), nullptr) << "no creator entry";

  // The product builds the kind's own class, of the kind's size.
  CGimmickBasic* ladder = AllocateGimmickOfKind(set_.get(), 12, &allocator_);
  ASSERT_NE(ladder, nullptr);
  EXPECT_NE(dynamic_cast<CGimmickLadder*>(ladder), nullptr);
  ladder->~CGimmickBasic();
  allocator_.Free(ladder);
}

// Of four groups, the first and last get gimmicks, in slots 0 and 1, and the two skipped ones use
// up no slot. The group with a placement record passes on 7, 2 and 9; the one without ends up with
// -1 as link number and group.
TEST_F(GimmickCreatorTest, AnObjectSetsGroupsGetTheirGimmicksInGroupOrder) {
  StageObjectGroup groups[4];
  StageObjectDefinition lever;
  lever.gimmickKind = 19;
  StageObjectDefinition noClass;
  noClass.gimmickKind = 6;
  const StageObjectPlacement placed{7, 2, 9, -1};
  groups[0].definition = &lever;
  groups[0].placement = &placed;
  groups[1].definition = &noClass;  // a kind without class: passed by
  // groups[2] has no definition: passed by
  groups[3].definition = &lever;    // no placement record
  StageObjectSet objects;
  objects.groups = groups;
  objects.groupCount = 4;
  // The result counts the groups' gimmicks only. The bases made in the same call show up in
  // placedCount but not here.
  EXPECT_EQ(AttachStageGimmicksWith(table_, &objects, set_.get(), nullptr, &allocator_), 2);
  ASSERT_NE(groups[0].gimmick, nullptr);
  EXPECT_EQ(groups[0].gimmick->setIndex, 0);
  EXPECT_EQ(groups[0].gimmick->linkId, 7);
  EXPECT_EQ(groups[0].gimmick->group, 2);
  EXPECT_EQ(groups[0].gimmick->member, 9);
  EXPECT_EQ(groups[1].gimmick, nullptr);
  EXPECT_EQ(groups[2].gimmick, nullptr);
  ASSERT_NE(groups[3].gimmick, nullptr);
  EXPECT_EQ(groups[3].gimmick->setIndex, 1);
  EXPECT_EQ(groups[3].gimmick->linkId, -1);
  EXPECT_EQ(groups[3].gimmick->group, -1);
  // The 20 + 40 base pairs follow the placed gimmicks.
  constexpr int32_t kBaseGimmicks = 2 * (kStagePoleFlags + kStageFieldFlags);
  // 2 * (20 + 40) gives 120 bases, so 122 gimmicks are placed. The bases fill slots 2 to 121, from
  // the first pole's base to the partner of the last field flag.
  EXPECT_EQ(set_->placedCount, 2 + kBaseGimmicks);
  ASSERT_NE(set_->flags.poles[0].base, nullptr);
  EXPECT_EQ(set_->flags.poles[0].base->setIndex, 2);
  EXPECT_EQ(set_->flags.fields[39].partner->setIndex, 1 + kBaseGimmicks);
  // No room: the groups are passed by and nothing is held (the bases made
  // already are not made again).
  objects.groupCount = 1;
  groups[0].gimmick = nullptr;
  // As the bases exist already, the one refused allocation falls on the group's gimmick. The live
  // blocks stay at 122, which includes the gimmick just unlinked from groups[0]: it is still in
  // the set's table and is freed at teardown.
  allocator_.RefuseAllocation(1);
  EXPECT_EQ(AttachStageGimmicksWith(table_, &objects, set_.get(), nullptr, &allocator_), 0);
  EXPECT_EQ(allocator_.LiveBlocks(), 2 + kBaseGimmicks);
  EXPECT_EQ(AttachStageGimmicksWith(table_, nullptr, set_.get(), nullptr, &allocator_), 0);
  EXPECT_EQ(AttachStageGimmicksWith(table_, &objects, nullptr, nullptr, &allocator_), 0);
}

// A return value of 0 does not mean that nothing was made: the 120 bases are placed even when
// there are no groups to walk.
TEST_F(GimmickCreatorTest, AnObjectSetWithoutGroupsStillGetsTheBattleBases) {
  StageObjectSet objects;
  EXPECT_EQ(AttachStageGimmicksWith(table_, &objects, set_.get(), nullptr, &allocator_), 0);
  EXPECT_EQ(set_->placedCount, 2 * (kStagePoleFlags + kStageFieldFlags));
  EXPECT_NE(set_->flags.fields[39].partner, nullptr);
}

TEST_F(GimmickCreatorTest, TheLayoutsShipSlotsAreSetUpBeforeTheShipsAreMade) {
  auto layout = std::make_unique<StageLayout>();
  // Marks every slot unused first, so that just the two slots set to 0 below are configured and
  // can receive a buffer.
  for (int32_t i = 0; i < kShipSlotCount; ++i) layout->header[kStageHeaderShipSlots + i] = 0xFF;  // -1: unused
  layout->header[kStageHeaderShipSlots + 2] = 0;  // a slot with a buffer, for the harbour
  layout->header[kStageHeaderShipSlots + 5] = 0;  // a slot with a buffer and no ship
  ShipSlotRecord slots;
  InitShipSlotRecord(&slots);
  slots.allocator = &allocator_;
  set_->shipSlots = &slots;

  StageObjectDefinition harbourKind;
  harbourKind.gimmickKind = kGimmickKindHarbor;
  // Group 2, member 0 sends the harbour to slots[2].buffer[0]. That slot's buffer must exist
  // before the harbour is created, or it would have nowhere to be filed.
  const StageObjectPlacement placed{-1, 2, 0, -1};
  StageObjectGroup groups[1];
  groups[0].definition = &harbourKind;
  groups[0].placement = &placed;
  StageObjectSet objects;
  objects.groups = groups;
  objects.groupCount = 1;
  EXPECT_EQ(AttachStageGimmicksWith(ProductGimmickCreators(), &objects, set_.get(), layout.get(), &allocator_), 1);
  ASSERT_NE(groups[0].gimmick, nullptr);
  EXPECT_EQ(slots.slots[0].configuration, kShipSlotUnused);
  EXPECT_EQ(slots.slots[0].buffer, nullptr);
  ASSERT_NE(slots.slots[2].buffer, nullptr);
  EXPECT_EQ(static_cast<CGimmickBasic*>(slots.slots[2].buffer[0]), groups[0].gimmick)
      << "the harbour found its slot made";
  EXPECT_EQ(slots.slots[2].active, 1);
  // Slot 5 is configured like slot 2, but no ship or harbour names group 5. Its active value
  // therefore ends at -1, where slot 2 has 1.
  EXPECT_EQ(slots.slots[5].active, -1) << "an empty configured slot is marked";

  // Without a layout the slots are left as they were.
  groups[0].gimmick = nullptr;
  // Remembers the buffer's address and the block count. A second setup of the slots would show as
  // a different pointer or as more than the one extra block, since the bases are not made again
  // either.
  CGimmickShipBasic** const buffer = slots.slots[2].buffer;
  const int32_t blocks = allocator_.LiveBlocks();
  AttachStageGimmicksWith(table_, &objects, set_.get(), nullptr, &allocator_);
  EXPECT_EQ(slots.slots[2].configuration, 0);
  EXPECT_EQ(slots.slots[2].buffer, buffer);
  EXPECT_EQ(slots.slots[0].configuration, kShipSlotUnused);
  EXPECT_EQ(allocator_.LiveBlocks(), blocks + 1) << "one probe gimmick, no slot buffer";
  // The set reaches the slot record through a pointer, and the record is a local of this test, so
  // the buffers have to be returned while it is in scope.
  ReleaseStageGimmicks(set_.get(), &allocator_);
  EXPECT_EQ(slots.slots[2].buffer, nullptr) << "the release gave the buffers back";
}

TEST_F(GimmickCreatorTest, AFullStageCreatesNoMore) {
  // The assertion sits inside the loop so that an early refusal reports the index at which it
  // happened.
  for (int32_t i = 0; i < kStageGimmickCapacity; ++i) ASSERT_NE(Make(29), nullptr) << i;
  EXPECT_EQ(Make(29), nullptr);
  EXPECT_EQ(allocator_.LiveBlocks(), kStageGimmickCapacity);
  // A freed slot is taken again first.
  CGimmickBasic* freed = set_->table[5];
  // Takes a gimmick out by hand. The owner link is cleared first because it is reached through the
  // gimmick, which is gone after the next two lines. Both the table entry and the count must
  // change: the count decides whether the set is full, the entry marks which slot is free.
  freed->owner->gimmick = nullptr;
  freed->~CGimmickBasic();
  allocator_.Free(freed);
  set_->table[5] = nullptr;
  --set_->placedCount;
  CGimmickBasic* again = Make(29);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->setIndex, 5);
}

TEST_F(GimmickCreatorTest, EveryKindWithAClassGetsItsGimmickInTheProduct) {
  // A gap in the product table would leave such objects without behaviour
  // (no base object passes for a missing class).
  for (GimmickKind kind = 0; kind < kGimmickKindCount; ++kind) {
    // Kinds without a class are the subject of the next test, which expects size 0 for them.
    if (GimmickClassOfKind(kind) == GIMMICK_CLASS_NONE) continue;
    EXPECT_NE(GetGimmickKindSize(kind), 0u) << kind;
  }
  StageObjectRecord* owner = Owner(48);
  CGimmickBasic* envSwitch = CreateGimmick(set_.get(), owner, {}, &allocator_);
  ASSERT_NE(envSwitch, nullptr);
  EXPECT_EQ(envSwitch->state, 0);
  EXPECT_EQ(envSwitch->kind, 48);
}

TEST_F(GimmickCreatorTest, KindsWithoutAClassGetNothingInTheProduct) {
  // No base object passes for a kind the stage data names without a class.
  int32_t classless = 0;
  // Runs from -1 up to and including kGimmickKindCount, one step outside the table at each end.
  // Those two alone give a count of 2, so the check for more than 2 proves that a classless kind
  // inside the table was tried too.
  for (GimmickKind kind = -1; kind <= kGimmickKindCount; ++kind) {
    if (GimmickClassOfKind(kind) != GIMMICK_CLASS_NONE) continue;
    ++classless;
    StageObjectRecord* owner = Owner(kind);
    EXPECT_EQ(GetGimmickKindSize(kind), 0u) << kind;
    EXPECT_EQ(CreateGimmick(set_.get(), owner, {}, &allocator_), nullptr) << kind;
    EXPECT_EQ(owner->gimmick, nullptr) << kind;
  }
  EXPECT_GT(classless, 2) << "the kinds without a class, and those outside the table";
  EXPECT_EQ(set_->placedCount, 0);
  EXPECT_EQ(allocator_.LiveBlocks(), 0);
}

TEST_F(GimmickCreatorTest, EntersTheEventLists) {
  // Gates go to the entry of their object index, not their creation order.
  CGimmickBasic* gate0 = Make(2, {}, 5);
  // This gate is made second but has object index 0, so it must land in entry 0, while the earlier
  // one sits in entry 5.
  CGimmickBasic* gate1 = Make(0, {}, 0);
  CGimmickBasic* farGate = Make(1, {}, kStageGateCapacity);
  CGimmickBasic* notGate = Make(19);
  CGimmickBasic* ladder = Make(12);
  CGimmickBasic* sequence = Make(17);
  // Group 15, member 15 is the last pair accepted here: group 16 further down finds no place in
  // byGroup. The object index 33 is what FindMovingShipByObject later looks for.
  CGimmickBasic* ship = Make(26, {-1, 15, 15}, 33);
  CGimmickBasic* harbour = Make(35, {-1, 2, 0});
  CGimmickBasic* dummy = Make(27, {-1, 2, 1});
  CGimmickBasic* gust = Make(43);
  // A group out of range must keep this gimmick out of byGroup only; it still joins the ship list
  // as its fourth entry.
  CGimmickBasic* badGroup = Make(25, {-1, 16, 0});
  CGimmickBasic* inOrder = Make(45);
  CGimmickBasic* crate = Make(10, {}, 3);
  CGimmickBasic* firstCrate = Make(40, {}, 0);
  CGimmickBasic* farCrate = Make(40, {}, 20);
  CGimmickBasic* secondInOrder = Make(45);
  // The number 200 has no entry in byNumber. The gimmick is still created, and the loop at the end
  // makes sure that no entry names it.
  CGimmickBasic* highNumber = Make(29, {200, -1, 0});

  // The count is the highest used index plus one, 5 + 1 = 6, although just two gates are listed.
  // Entries in between, such as 1, are null, so code walking the list must expect gaps.
  EXPECT_EQ(set_->gates.count, 6);
  EXPECT_EQ(set_->gates.items[5], gate0);
  EXPECT_EQ(set_->gates.items[0], gate1);
  EXPECT_EQ(set_->gates.items[1], nullptr);
  EXPECT_EQ(FindStageGateIndex(set_.get(), gate0), 5);
  EXPECT_EQ(FindStageGateIndex(set_.get(), gate1), 0);
  EXPECT_EQ(FindStageGateIndex(set_.get(), farGate), -1) << "gate indexes end at 63";
  EXPECT_EQ(FindStageGateIndex(set_.get(), notGate), -1);
  EXPECT_EQ(set_->ladders.count, 1);
  EXPECT_EQ(set_->ladders.items[0], ladder);
  EXPECT_EQ(set_->actionSequences.items[0], sequence);
  EXPECT_EQ(set_->byGroup[15][15], ship);
  EXPECT_EQ(set_->byGroup[2][0], harbour);
  EXPECT_EQ(set_->byGroup[2][1], dummy);
  ASSERT_EQ(set_->shipsHarboursGusts.count, 4);  // 26, 35, 43, 25; not 27
  EXPECT_EQ(set_->shipsHarboursGusts.items[0], ship);
  EXPECT_EQ(set_->shipsHarboursGusts.items[2], gust);
  EXPECT_EQ(set_->shipsHarboursGusts.items[3], badGroup);
  EXPECT_EQ(FindMovingShipByObject(set_.get(), 33), ship);
  EXPECT_EQ(FindMovingShipByObject(set_.get(), 34), nullptr);
  EXPECT_EQ(set_->breaksByIndex[3], crate);
  EXPECT_EQ(set_->breaksByIndex[0], firstCrate);
  // Object index 20 lies outside this list. The crate must be left out altogether, not filed under
  // some other index.
  for (CGimmickBasic* c : set_->breaksByIndex) EXPECT_NE(c, farCrate);
  // Kind 45 keeps its own order, and a crate of index 0 made after the
  // first of them takes nothing from it.
  ASSERT_EQ(set_->breaksInOrderCount, 2);
  EXPECT_EQ(set_->breaksInOrder[0], inOrder);
  EXPECT_EQ(set_->breaksInOrder[1], secondInOrder);
  for (CGimmickBasic* n : set_->byNumber) EXPECT_NE(n, highNumber);
}

TEST_F(GimmickCreatorTest, ReleaseFreesEveryBlockWithoutReadingTheFreedOwners) {
  Make(29);
  Make(10, {}, 1);
  Make(26, {4, 1, 1}, 2);
  ASSERT_EQ(allocator_.LiveBlocks(), 3);
  // The stage frees its objects before its gimmicks: releasing must not
  // touch the owners (the sanitizer reports a read of a freed one).
  owners_.clear();
  // Each gimmick's owner pointer dangles at this point. Release must work from the table and the
  // gimmicks alone and may not clear the owners' back links.
  ReleaseStageGimmicks(set_.get(), &allocator_);
  EXPECT_EQ(allocator_.LiveBlocks(), 0);
  EXPECT_EQ(set_->placedCount, 0);
  EXPECT_EQ(set_->byNumber[4], nullptr);
  EXPECT_EQ(set_->movingShipCount, 0);
  // The emptied set is usable again straight away and hands out slot 0 first.
  EXPECT_EQ(Make(29)->setIndex, 0);
}

TEST_F(GimmickCreatorTest, StartAndUpdateReachEveryPlacedGimmick) {
  auto* a = static_cast<ProbeGimmick*>(Make(29));
  auto* b = static_cast<ProbeGimmick*>(Make(30));
  // Only the table entry goes; the gimmick itself stays alive, so its untouched counter can be
  // checked below.
  set_->table[0] = nullptr;  // a hole in the table is skipped
  StartStageGimmicks(set_.get());
  UpdateStageGimmicks(set_.get(), 0.25f);
  UpdateStageGimmicks(set_.get(), 0.25f);
  EXPECT_EQ(a->starts, 0);
  EXPECT_EQ(b->starts, 1);
  // Two steps of 0.25 add up to exactly 0.5 in binary floating point, so an exact comparison is
  // sound.
  EXPECT_EQ(b->stepped, 0.5f);
  // Puts the gimmick back so that the release at teardown finds and frees it.
  set_->table[0] = a;
  StartStageGimmicks(nullptr);
  UpdateStageGimmicks(nullptr, 1.0f);
}

// Kinds 8, 9, 50 and 51 must go to state 2. The lever and the fire stand for the rest: one was
// never given a state and one is already in state 0, and both must keep what they have.
TEST_F(GimmickCreatorTest, ASetSwitchSwitchesOnOnlyTheEffectGimmicks) {
  const GimmickKind effects[] = {8, 9, 50, 51};
  std::vector<CGimmickBasic*> made;
  for (GimmickKind kind : effects) made.push_back(Make(kind));
  CGimmickBasic* lever = Make(29);
  CGimmickBasic* fire = Make(14);
  fire->SetState(0);
  set_->table[made[1]->setIndex] = nullptr;  // a hole in the table is skipped
  StartEffectGimmicksForSetSwitch(set_.get());
  for (size_t i = 0; i < made.size(); ++i) {
    // Index 1 is the kind 9 gimmick taken out of the table above. The switch works through the
    // table, so this one keeps its first state.
    EXPECT_EQ(made[i]->state, i == 1 ? kGimmickStateNone : 2) << "kind " << effects[i];
  }
  EXPECT_EQ(lever->state, kGimmickStateNone);
  EXPECT_EQ(fire->state, 0);
  set_->table[made[1]->setIndex] = made[1];
  StartEffectGimmicksForSetSwitch(nullptr);
}

}  // namespace

// Removes one gimmick of each listed sort and checks every list it was entered in. A pointer left
// behind in any of them would refer to freed memory.
TEST_F(GimmickCreatorTest, RemovingOneGimmickLeavesNoListNamingIt) {
  ShipSlotRecord slots;
  InitShipSlotRecord(&slots);
  int8_t configuration[kShipSlotCount];
  for (int8_t& c : configuration) c = -1;
  // Configures slot 3 alone, matching the ship's group 3 below; its member number 4 selects
  // buffer[4].
  configuration[3] = 0;
  slots.allocator = &allocator_;
  ASSERT_TRUE(SetupShipSlots(&slots, configuration));
  set_->shipSlots = &slots;
  // The product's classes: the ship slots file only real ships.
  auto make = [&](GimmickKind kind, GimmickPlacement placement, int32_t index) {
    return CreateGimmick(set_.get(), Owner(kind, index), placement, &allocator_);
  };
  CGimmickBasic* gate = make(0, {}, 7);
  CGimmickBasic* lowGate = make(1, {}, 2);
  CGimmickBasic* ladder = make(11, {}, 0);
  CGimmickBasic* otherLadder = make(12, {}, 0);
  CGimmickBasic* ship = make(26, {9, 3, 4}, 12);
  CGimmickBasic* inOrder = make(45, {}, 0);
  CGimmickBasic* crate = make(10, {}, 6);
  ASSERT_TRUE(gate && lowGate && ladder && otherLadder && ship && inOrder && crate);
  ASSERT_EQ(slots.slots[3].buffer[4], static_cast<CGimmickShipBasic*>(ship));
  const int32_t placed = set_->placedCount;
  const int32_t live = allocator_.LiveBlocks();

  // The owner and the slot are read before the removal, because the ship may not be touched once
  // it is freed.
  StageObjectRecord* shipOwner = ship->owner;
  const int32_t shipSlot = ship->setIndex;
  ASSERT_TRUE(RemoveStageGimmick(set_.get(), ship, &allocator_));
  EXPECT_EQ(set_->table[shipSlot], nullptr);
  EXPECT_EQ(set_->placedCount, placed - 1);
  EXPECT_EQ(allocator_.LiveBlocks(), live - 1);
  EXPECT_EQ(shipOwner->gimmick, nullptr);
  EXPECT_EQ(set_->byNumber[9], nullptr);
  EXPECT_EQ(set_->byGroup[3][4], nullptr);
  EXPECT_EQ(set_->shipsHarboursGusts.count, 0);
  EXPECT_EQ(set_->movingShipCount, 0);
  EXPECT_EQ(FindMovingShipByObject(set_.get(), 12), nullptr);
  EXPECT_EQ(slots.slots[3].buffer[4], nullptr) << "the ramps would join a freed ship";

  // The highest gate going shrinks the gate count to the next one; the
  // ladders close up in their order.
  ASSERT_TRUE(RemoveStageGimmick(set_.get(), gate, &allocator_));
  // With the gate of index 7 gone, the highest one left has index 2, so the count drops from 8 to
  // 3. The remaining gate keeps its entry, since gates are found by object index; the ladder list,
  // by contrast, moves its second entry up to position 0.
  EXPECT_EQ(set_->gates.count, 3);
  EXPECT_EQ(set_->gates.items[2], lowGate);
  ASSERT_TRUE(RemoveStageGimmick(set_.get(), ladder, &allocator_));
  ASSERT_EQ(set_->ladders.count, 1);
  EXPECT_EQ(set_->ladders.items[0], otherLadder);
  ASSERT_TRUE(RemoveStageGimmick(set_.get(), inOrder, &allocator_));
  EXPECT_EQ(set_->breaksInOrderCount, 0);
  ASSERT_TRUE(RemoveStageGimmick(set_.get(), crate, &allocator_));
  EXPECT_EQ(set_->breaksByIndex[6], nullptr);

  // A gimmick the set does not hold, or one already gone, changes nothing.
  CGimmickBasic outsider;
  EXPECT_FALSE(RemoveStageGimmick(set_.get(), &outsider, &allocator_));
  // Gives the outsider a valid slot number that belongs to the low gate. Removal must therefore
  // compare the pointer in that slot and not trust setIndex, or it would take out the wrong
  // gimmick.
  outsider.setIndex = lowGate->setIndex;
  EXPECT_FALSE(RemoveStageGimmick(set_.get(), &outsider, &allocator_)) << "another gimmick's slot";
  EXPECT_EQ(set_->table[lowGate->setIndex], lowGate);
  EXPECT_FALSE(RemoveStageGimmick(nullptr, lowGate, &allocator_));
  EXPECT_FALSE(RemoveStageGimmick(set_.get(), nullptr, &allocator_));
  // Ship, gate, ladder, ordered crate and indexed crate are gone, five in all. The refused calls
  // in between must not have changed the count.
  EXPECT_EQ(set_->placedCount, placed - 5);
  // The lowest freed slot (the first gate's) is the next one taken.
  CGimmickBasic* again = make(29, {}, 0);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->setIndex, 0);
  ReleaseStageGimmicks(set_.get(), &allocator_);
  EXPECT_EQ(allocator_.LiveBlocks(), 0);
}

// Fills each of the special lists before the release, so that a count or entry left over would be
// noticed by the checks or by the gimmick made afterwards.
TEST_F(GimmickCreatorTest, ReleasingAndMakingAgainStartsFromEmptyLists) {
  Make(45);
  Make(45);
  Make(10, {}, 2);
  Make(11);
  Make(17);
  Make(26, {3, 1, 1}, 4);
  Make(0, {}, 9);
  ReleaseStageGimmicks(set_.get(), &allocator_);
  EXPECT_EQ(set_->placedCount, 0);
  EXPECT_EQ(set_->breaksInOrderCount, 0);
  for (CGimmickBasic* g : set_->breaksInOrder) EXPECT_EQ(g, nullptr);
  for (CGimmickBasic* g : set_->breaksByIndex) EXPECT_EQ(g, nullptr);
  EXPECT_EQ(set_->ladders.count, 0);
  EXPECT_EQ(set_->actionSequences.count, 0);
  EXPECT_EQ(set_->shipsHarboursGusts.count, 0);
  EXPECT_EQ(set_->movingShipCount, 0);
  EXPECT_EQ(set_->gates.count, 0);
  for (CGimmickBasic* g : set_->byNumber) EXPECT_EQ(g, nullptr);
  // The next load counts its kind-45 crates from the first entry again.
  CGimmickBasic* first = Make(45);
  // A count surviving from the two earlier crates of this kind would fail here.
  ASSERT_EQ(set_->breaksInOrderCount, 1);
  EXPECT_EQ(set_->breaksInOrder[0], first);
  EXPECT_EQ(first->setIndex, 0);
}

TEST(GimmickConstruction, BuildsTheKindsClassInTheGivenMemoryOrNothing) {
  // One buffer serves all kinds in turn. It is static to stay off the stack and aligned to 16
  // bytes, the alignment the creator tests expect of a gimmick.
  alignas(16) static uint8_t memory[4096];
  for (GimmickKind kind = -1; kind <= kGimmickKindCount; ++kind) {
    const uint32_t size = GetGimmickKindSize(kind);
    CGimmickBasic* made = ConstructGimmickOfKind(kind, memory);
    if (GimmickClassOfKind(kind) == GIMMICK_CLASS_NONE) {
      EXPECT_EQ(made, nullptr) << kind;
      continue;
    }
    ASSERT_LE(size, sizeof(memory)) << kind;
    // The base pointer must equal the start of the memory, because callers pass that same pointer
    // to Free.
    ASSERT_EQ(static_cast<void*>(made), static_cast<void*>(memory)) << kind;
    EXPECT_EQ(made->kind, kGimmickKindNone) << "the creator sets the kind, not the constructor";
    EXPECT_EQ(made->setIndex, -1);
    EXPECT_EQ(made->state, kGimmickStateNone);
    EXPECT_EQ(made->owner, nullptr);
    // Ends the object before the next kind is constructed over the same bytes.
    made->~CGimmickBasic();
  }
  EXPECT_NE(dynamic_cast<CGimmickLadder*>(ConstructGimmickOfKind(11, memory)), nullptr);
  // The construction above kept no pointer, so launder obtains a valid one to the object now
  // living in the buffer.
  std::launder(reinterpret_cast<CGimmickBasic*>(memory))->~CGimmickBasic();
  EXPECT_EQ(ConstructGimmickOfKind(11, nullptr), nullptr);
  GimmickCreatorTable missing{};
  EXPECT_EQ(ConstructGimmickOfKindWith(missing, 11, memory), nullptr) << "no creator entry";
}

TEST(GimmickShipList, HoldsTheChainedAndMovingShipsHarboursAndGusts) {
  for (GimmickKind kind = -1; kind <= kGimmickKindCount; ++kind) {
    const bool expected = kind == 25 || kind == 26 || kind == 35 || kind == 43;
    EXPECT_EQ(IsShipListKind(kind), expected) << kind;
  }
  CGimmickBasic gimmick;
  gimmick.kind = 43;
  EXPECT_TRUE(IsShipListKind(&gimmick));
  gimmick.kind = 27;
  EXPECT_FALSE(IsShipListKind(&gimmick)) << "the dummy ship carries nobody";
  // The cast names the pointer overload; a null gimmick simply counts as not being on the list.
  EXPECT_FALSE(IsShipListKind(static_cast<const CGimmickBasic*>(nullptr)));
}

// The size is what the allocation has to cover. Kinds 0 and 1, like 11 and 12, share a class and
// so a size, and 0 marks a kind that cannot be made, whether inside the table or outside it.
TEST(GimmickKindSize, KindsOfOneClassShareItsSizeAndOthersHaveNone) {
  EXPECT_EQ(GetGimmickKindSize(0), GetGimmickKindSize(1));
  EXPECT_GT(GetGimmickKindSize(0), sizeof(CGimmickBasic));
  EXPECT_EQ(GetGimmickKindSize(11), GetGimmickKindSize(12));
  EXPECT_EQ(GetGimmickKindSize(6), 0u) << "a kind without a class";
  EXPECT_EQ(GetGimmickKindSize(59), 0u);
  EXPECT_EQ(GetGimmickKindSize(-1), 0u);
}

namespace {

// The stage's life cycle with the library's passes installed as the shell
// installs them: a gimmick made from a set's object heap is stepped by the
// frame's first step, started again when the objects reset, and released
// from that heap before the heap goes.
TEST(GimmickStageLifeCycle, TheStageStepsStartsAndReleasesItsGimmicksThroughTheLibrary) {
  // 4 << 20 is 4,194,304 bytes, too much for the stack. As a static it also outlives the test,
  // which matters because the program heap is shared and keeps pointing at it.
  alignas(16) static uint8_t arena[4u << 20];
  ASSERT_TRUE(GetProgramHeap().heap.Init(arena, sizeof(arena)));
  // Taken after Init but before the stage root exists, so the comparison at the end covers
  // everything the stage allocates in between.
  const uint32_t freeBefore = GetProgramHeap().heap.GetFreeBytes();
  ScopedServices<&GetStageServices, &InstallStageServices> services;
  services->updateGimmickSet = &UpdateGimmickSet;
  // Looks the set up at the time of the call, so it acts on the stage current at the reset.
  services->restartGimmicks = [] { StartStageGimmicks(GetCurStageSetSlot7()); };
  services->releaseGimmickSet = &ReleaseStageGimmicks;
  InstallStageRoot(nullptr);
  StageRoot::Create(1);
  StageRoot* root = GetStageRoot();
  ASSERT_NE(root, nullptr);
  StageSet& set = root->sets[0];
  ASSERT_TRUE(PrepareStageObjectSet(set.objectSet));
  ASSERT_TRUE(PrepareStageSettings(set.settings));
  root->stageNumber[0] = 150;
  root->defaultSet = 0;
  StageObjectDefinition definition;
  definition.gimmickKind = 5;
  StageObjectRecord owner;
  owner.definition = &definition;
  // The allocator is the one of the set's own object heap, so the gimmick's block lies inside that
  // heap and must be returned before the heap is destroyed.
  auto* probe = static_cast<ProbeGimmick*>(
      CreateGimmickWith(ProbeTable(), set.gimmickSet, &owner, GimmickPlacement{}, set.objectSet->allocator));
  ASSERT_NE(probe, nullptr);
  EXPECT_GT(set.objectSet->heap.GetUsedSize(), 0u);

  StageRoot::Update(0.5f);
  EXPECT_EQ(probe->stepped, 0.5f);
  StageRoot::ResetObjects();
  EXPECT_EQ(probe->starts, 1);
  // The probe is destroyed here and may not be read afterwards, so its counters are checked above.
  // The owner and its definition are locals and outlive this call.
  StageRoot::Destroy();
  EXPECT_EQ(GetStageRoot(), nullptr);
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), freeBefore) << "the gimmick went back before its heap";
}

}  // namespace
