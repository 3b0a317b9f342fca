/*
 * Tests how a stage's flag table finds, counts, damages and locates its bases, and how those bases
 * and their flags are made, attached and released. The first group of cases builds the table by
 * hand, linking each entry to an object and that object to a base, so a query reaches a base
 * through the entry's object. The later cases go through a StageGimmickSet in a fixed order:
 * creating puts base and flag pairs into free slots, attaching binds a pair to objects, and
 * releasing gives the blocks back to the allocator. TestAllocator counts live blocks and can
 * refuse a chosen allocation, which is how ownership and failure are checked.
 */
#include "game/stage/gimmick/stage_base_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/memory/allocator_objects.h"
#include "game/stage/gimmick/gimmick_base_flag.h"
#include "game/stage/gimmick/gimmick_basic.h"
#include "game/stage/gimmick/gimmick_creator.h"
#include "game/stage/gimmick/gimmick_dynamic_base.h"
#include "game/stage/gimmick/gimmick_parts.h"
#include "game/stage/gimmick/stage_flags.h"
#include "game/stage/stage_gimmick_set.h"
#include "tests/support/gimmick_fixture.h"
#include "tests/support/test_allocator.h"

namespace {

using hxgl::S_VECTOR4;

// A flag table whose pole entry i and field entry i each have an object
// with a base of their own (states and keys set by the cases).
class StageBaseTableTest : public ::testing::Test {
 protected:
  // Entry i, object i and base i share an index, so a case can change poleBases_[i] and see the
  // effect through table entry i.
  void SetUp() override {
    for (int32_t i = 0; i < kStagePoleFlags; ++i) Bind(&table_->poles[i], &poleObjects_[i], &poleBases_[i]);
    for (int32_t i = 0; i < kStageFieldFlags; ++i) Bind(&table_->fields[i], &fieldObjects_[i], &fieldBases_[i]);
  }
  // The link runs both ways between object and base. The entry's own base pointer is not set here,
  // so the queries tested with this fixture have to go through entry->object->gimmick. State 0
  // counts as inactive, so a case starts with no active base.
  static void Bind(StageFlagEntry* entry, StageObjectGroup* object, CGimmickBasic* base) {
    object->gimmick = base;
    base->owner = object;
    base->state = 0;
    entry->object = object;
  }

  std::unique_ptr<StageFlagTable> table_ = std::make_unique<StageFlagTable>();
  StageObjectGroup poleObjects_[kStagePoleFlags];
  StageObjectGroup fieldObjects_[kStageFieldFlags];
  CGimmickBasic poleBases_[kStagePoleFlags];
  CGimmickBasic fieldBases_[kStageFieldFlags];
};

TEST_F(StageBaseTableTest, ActiveBasesAreThoseInStatesOneTwoAndFive) {
  const int32_t states[] = {0, 1, 2, 3, 4, 5, -1};
  // The field states sit at entries 30 to 36, far behind the poles. If CountActiveBases took these
  // entries in as well, it would return 3 + 3 = 6 instead of 3.
  for (int32_t i = 0; i < 7; ++i) {
    poleBases_[i].state = states[i];
    fieldBases_[30 + i].state = states[i];
  }
  EXPECT_EQ(CountActiveBases(table_.get()), 3);
  EXPECT_EQ(CountActiveBaseFlags(table_.get()), 3);
  // An entry without object, or an object without base, counts as none.
  table_->poles[1].object = nullptr;
  poleObjects_[2].gimmick = nullptr;
  // Of the active pole bases 1, 2 and 5, the first has lost its object and the second its link
  // from the object, which leaves base 5 alone.
  EXPECT_EQ(CountActiveBases(table_.get()), 1);
  EXPECT_EQ(CountActiveBases(nullptr), 0);
  EXPECT_EQ(CountActiveBaseFlags(nullptr), 0);
}

// This query is narrower than the counts above: states 2 and 5 pass, but state 1 does not. The
// search ends at the first entry with the key, whatever that entry's state is.
TEST_F(StageBaseTableTest, ActiveByKeyAsksTheFirstEntryWithTheKey) {
  table_->poles[3].key = 11;
  poleBases_[3].state = 2;
  table_->fields[5].key = 11;  // a later entry with the key is not asked
  fieldBases_[5].state = 0;
  EXPECT_TRUE(IsBaseActive(table_.get(), 11));
  poleBases_[3].state = 1;
  EXPECT_FALSE(IsBaseActive(table_.get(), 11)) << "state 1 is standing, not taking part";
  // Forty entries from the first group's start: field entries 0..19 too,
  // but not 20..39.
  table_->fields[19].key = 12;
  // Counted from poles[0], fields[19] has index 20 + 19 = 39 and is the last entry searched, while
  // fields[20] has index 40 and is the first left out.
  fieldBases_[19].state = 5;
  table_->fields[20].key = 13;
  fieldBases_[20].state = 5;
  EXPECT_TRUE(IsBaseActive(table_.get(), 12));
  EXPECT_FALSE(IsBaseActive(table_.get(), 13));
  EXPECT_TRUE(IsBaseFlagActive(table_.get(), 13));
  EXPECT_TRUE(IsBaseFlagActive(table_.get(), 12));
  // Field entry 5 does have key 11, but its base is in state 0, so the answer comes from the state
  // and not from a missing key.
  EXPECT_FALSE(IsBaseFlagActive(table_.get(), 11));
  EXPECT_FALSE(IsBaseActive(table_.get(), 99));
  EXPECT_FALSE(IsBaseActive(nullptr, 11));
  EXPECT_FALSE(IsBaseFlagActive(nullptr, 13));
}

TEST_F(StageBaseTableTest, DamageReachesEveryFieldBaseOfTheKeyAndStopsAtZero) {
  table_->fields[2].key = 4;
  table_->fields[9].key = 4;
  table_->poles[0].key = 4;  // pole bases take no damage here
  fieldBases_[2].durability = 10.0f;
  fieldBases_[9].durability = 3.0f;
  poleBases_[0].durability = 10.0f;
  // Both field bases with key 4 are hit by the same 5 points: 10 - 5 leaves 5, and 3 - 5 is held
  // at 0 instead of becoming -2. The value before the hit is kept in previousDurability, and the
  // result tells whether any base had the key.
  EXPECT_TRUE(DamageBaseFlags(table_.get(), 4, 5.0f));
  EXPECT_FLOAT_EQ(fieldBases_[2].durability, 5.0f);
  EXPECT_FLOAT_EQ(fieldBases_[2].previousDurability, 10.0f);
  EXPECT_FLOAT_EQ(fieldBases_[9].durability, 0.0f);
  EXPECT_FLOAT_EQ(fieldBases_[9].previousDurability, 3.0f);
  EXPECT_FLOAT_EQ(poleBases_[0].durability, 10.0f);
  EXPECT_FALSE(DamageBaseFlags(table_.get(), 77, 1.0f));
  EXPECT_FALSE(DamageBaseFlags(nullptr, 4, 1.0f));
}

TEST_F(StageBaseTableTest, CentresAndNearnessComeFromTheBasesObjects) {
  table_->poles[6].key = 21;
  poleObjects_[6].centre = S_VECTOR4{5000.0f, 0.0f, 5000.0f, 1.0f};
  S_VECTOR4 out{-1.0f, -1.0f, -1.0f, -1.0f};
  ASSERT_TRUE(GetBaseCentre(&out, table_.get(), 21));
  EXPECT_FLOAT_EQ(out.x, 5000.0f);
  // The marker values are written again because the successful call above replaced them; otherwise
  // the check for an untouched output could not tell the two calls apart.
  out = S_VECTOR4{-1.0f, -1.0f, -1.0f, -1.0f};
  EXPECT_FALSE(GetBaseCentre(&out, table_.get(), 22));
  EXPECT_FLOAT_EQ(out.x, -1.0f) << "untouched without a match";
  EXPECT_FALSE(GetBaseCentre(nullptr, table_.get(), 21));

  // Nearness: only bases in state 1, 2 or 5; strictly closer than the
  // range (1,000 pole bases, 2,000 field bases).
  const S_VECTOR4 point{5999.0f, 0.0f, 5000.0f, 1.0f};
  // The distance is 5999 - 5000 = 999, inside the range of 1,000, so the idle state alone makes
  // this false.
  EXPECT_FALSE(IsNearActiveBase(table_.get(), &point)) << "the base is idle";
  poleBases_[6].state = 1;
  EXPECT_TRUE(IsNearActiveBase(table_.get(), &point));
  // Here the distance is exactly 1,000, which the strict comparison refuses.
  const S_VECTOR4 edge{6000.0f, 0.0f, 5000.0f, 1.0f};
  EXPECT_FALSE(IsNearActiveBase(table_.get(), &edge));
  fieldObjects_[0].centre = S_VECTOR4{5000.0f, 0.0f, 5000.0f, 1.0f};
  fieldBases_[0].state = 5;
  // The same point that was too far for the pole base is accepted here, as 1,000 is below the
  // field range of 2,000.
  EXPECT_TRUE(IsNearActiveBaseFlag(table_.get(), &edge));
  // At 7000 - 5000 = 2,000 the point lies exactly on the field range and is refused in turn.
  const S_VECTOR4 far{7000.0f, 0.0f, 5000.0f, 1.0f};
  EXPECT_FALSE(IsNearActiveBaseFlag(table_.get(), &far));
  EXPECT_FALSE(IsNearActiveBase(table_.get(), nullptr));
  EXPECT_FALSE(IsNearActiveBaseFlag(nullptr, &edge));
}

// The lookup needs a pole entry with the key, a base of kind 55 and a part whose effect definition
// counts at least one locator. The cases below take these away one at a time and check that each
// loss alone makes it fail.
TEST_F(StageBaseTableTest, ABasesAnchorIsItsFirstAnchoredPartsLocator) {
  // Pole base 4's object: part 0 without an anchor, part 1 anchored 30
  // above its origin, the part standing at (100, 0, 200).
  StagePartLocator anchor;
  anchor.attackId = 0;
  anchor.placement = hxgl::S_MATRIX44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 30, 0, 1}}};
  StagePartDefinition definition;
  definition.locators = &anchor;
  definition.locatorCount = 1;
  // Both parts share one definition holding the locator, so the effect definition's count is what
  // tells the anchored part from the bare one.
  StagePartEffectDefinition bare;
  StagePartEffectDefinition anchored;
  anchored.locatorCount = 1;
  StageObjectPart parts[2];
  for (StageObjectPart& part : parts) {
    part.definition = &definition;
    part.effectDefinition = &bare;
    // Translation is in the fourth row, so the anchor's offset (0, 30, 0) and the part's place
    // (100, 0, 200) add up to the expected (100, 30, 200).
    part.worldMatrix = hxgl::S_MATRIX44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {100, 0, 200, 1}}};
  }
  parts[1].effectDefinition = &anchored;
  poleObjects_[4].firstEntry = parts;
  poleObjects_[4].entryCount = 2;
  poleBases_[4].kind = 55;
  table_->poles[4].key = 9;

  S_VECTOR4 out{-1.0f, -1.0f, -1.0f, -1.0f};
  ASSERT_TRUE(GetBaseAnchor(table_.get(), 9, &out));
  EXPECT_FLOAT_EQ(out.x, 100.0f);
  EXPECT_FLOAT_EQ(out.y, 30.0f);
  EXPECT_FLOAT_EQ(out.z, 200.0f);
  out = S_VECTOR4{-1.0f, -1.0f, -1.0f, -1.0f};
  EXPECT_FALSE(GetBaseAnchor(table_.get(), 10, &out)) << "no base has the key";
  poleBases_[4].kind = 56;
  EXPECT_FALSE(GetBaseAnchor(table_.get(), 9, &out)) << "only a plain dynamic base";
  poleBases_[4].kind = 55;
  parts[1].effectDefinition = &bare;
  EXPECT_FALSE(GetBaseAnchor(table_.get(), 9, &out)) << "no part has an anchor";
  EXPECT_FLOAT_EQ(out.x, -1.0f) << "untouched";
  // A field base of the key is not a pole base.
  parts[1].effectDefinition = &anchored;
  // Taking the key off the pole entry leaves the field entry as its sole holder, with a base and
  // parts that would otherwise satisfy the lookup.
  table_->poles[4].key = -1;
  fieldObjects_[4].firstEntry = parts;
  fieldObjects_[4].entryCount = 2;
  fieldBases_[4].kind = 55;
  table_->fields[4].key = 9;
  EXPECT_FALSE(GetBaseAnchor(table_.get(), 9, &out));
  EXPECT_FALSE(GetBaseAnchor(nullptr, 9, &out));
  EXPECT_FALSE(GetBaseAnchor(table_.get(), 9, nullptr));
}

TEST_F(StageBaseTableTest, PartnersGoToTheEntryOfTheirIndex) {
  CGimmickBaseFlag flag;
  // 19 and 39 are the last valid indexes of the 20 pole and 40 field entries.
  SetBasePartner(table_.get(), 19, &flag);
  SetBaseFlagPartner(table_.get(), 39, &flag);
  EXPECT_EQ(table_->poles[19].partner, &flag);
  EXPECT_EQ(table_->fields[39].partner, &flag);
  // Outside the groups nothing is written.
  SetBasePartner(table_.get(), 20, &flag);
  SetBasePartner(table_.get(), -1, &flag);
  SetBaseFlagPartner(table_.get(), 40, &flag);
  SetBasePartner(nullptr, 0, &flag);
  // The field entries follow the poles, so a pole index of 20 written without a bounds check would
  // land in fields[0]. The null partner there shows that the index was refused.
  EXPECT_EQ(table_->fields[0].partner, nullptr);
  EXPECT_EQ(table_->poles[0].partner, nullptr);
}

// The model display's banner made in the set's table and attached to its
// object.
class ExtraBaseFlagTest : public GimmickFixture {};

TEST_F(ExtraBaseFlagTest, TheBannerTakesTheFirstFreeSlotAndAttachesAsAKind57Flag) {
  TestAllocator allocator;
  auto set = std::make_unique<StageGimmickSet>();
  CGimmickBasic taken;
  // This gimmick takes slot 0, so the banner has to be given slot 1 and the placed count becomes
  // 2.
  ASSERT_TRUE(RegisterStageGimmick(set.get(), &taken));
  EXPECT_FALSE(AttachExtraBaseFlag(&owner_, set.get())) << "no banner yet";
  CGimmickBaseFlag* flag = CreateExtraBaseFlag(set.get(), &allocator);
  ASSERT_NE(flag, nullptr);
  EXPECT_EQ(set->flags.banner, flag);
  EXPECT_EQ(flag->setIndex, 1);
  EXPECT_EQ(set->placedCount, 2);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(flag) % 16, 0u);
  // The existing banner makes the second call fail, and the block count below shows that the
  // failed call left no allocation behind.
  EXPECT_EQ(CreateExtraBaseFlag(set.get(), &allocator), nullptr) << "one banner";
  EXPECT_EQ(allocator.LiveBlocks(), 1);

  // Attaching gives the banner its owner and kind but no design. Its parts therefore stay hidden
  // until a design is raised.
  ASSERT_TRUE(AttachExtraBaseFlag(&owner_, set.get()));
  EXPECT_EQ(flag->owner, &owner_);
  EXPECT_EQ(flag->kind, kExtraBaseFlagKind);
  EXPECT_EQ(flag->design, CGimmickBaseFlag::kNoDesign);
  EXPECT_NE(parts_[0].flags & kStagePartHidden, 0u) << "its parts wait hidden for a design";
  EXPECT_FALSE(AttachExtraBaseFlag(nullptr, set.get()));

  // The release hands the table's gimmicks back to the allocator. This one lives on the stack, so
  // its slot must be emptied first.
  set->table[0] = nullptr;  // the test's own gimmick
  ReleaseStageGimmicks(set.get(), &allocator);
  EXPECT_EQ(allocator.LiveBlocks(), 0);
  EXPECT_EQ(set->flags.banner, nullptr);
}

TEST_F(ExtraBaseFlagTest, NoBannerWithoutRoom) {
  TestAllocator allocator;
  auto set = std::make_unique<StageGimmickSet>();
  // The argument is the ordinal of the allocation to refuse, so 1 makes the banner's own
  // allocation fail. The set must then look as if nothing had been tried.
  allocator.RefuseAllocation(1);
  EXPECT_EQ(CreateExtraBaseFlag(set.get(), &allocator), nullptr);
  EXPECT_EQ(set->placedCount, 0);
  std::vector<std::unique_ptr<CGimmickBasic>> full;
  // Filling every slot tests the other reason for failure: memory is to be had, but the table has
  // no place left.
  for (int32_t i = 0; i < kStageGimmickCapacity; ++i) {
    full.push_back(std::make_unique<CGimmickBasic>());
    ASSERT_TRUE(RegisterStageGimmick(set.get(), full.back().get()));
  }
  EXPECT_EQ(CreateExtraBaseFlag(set.get(), &allocator), nullptr);
  EXPECT_EQ(allocator.LiveBlocks(), 0);
  EXPECT_EQ(CreateExtraBaseFlag(nullptr, &allocator), nullptr);
  *set = StageGimmickSet{};
}


// The battle's 20 + 40 base pairs made in the set's table and attached to
// their objects.
class StageBaseObjectsTest : public GimmickFixture {
 protected:
  // The release has to come before the block count is read, and both before the parent's teardown.
  // A case that registers gimmicks of its own must take them out of the table by then.
  void TearDown() override {
    ReleaseStageGimmicks(set_.get(), &allocator_);
    EXPECT_EQ(allocator_.LiveBlocks(), 0) << "every base and flag given back";
    GimmickFixture::TearDown();
  }
  // Fills the table but for `free` slots with gimmicks of the test's own.
  void FillTable(int32_t free) {
    // ASSERT_TRUE returns from this helper alone, so a failed registration marks the case as
    // failed but does not stop it.
    for (int32_t i = 0; i < kStageGimmickCapacity - free; ++i) {
      taken_.push_back(std::make_unique<CGimmickBasic>());
      ASSERT_TRUE(RegisterStageGimmick(set_.get(), taken_.back().get()));
    }
  }
  // Takes the test's own gimmicks out of the set by hand, so that the release does not hand memory
  // to the allocator that it never gave out. It reads each gimmick's setIndex, so it must run
  // before taken_ is cleared.
  void ForgetTaken() {
    for (const auto& gimmick : taken_) {
      set_->table[gimmick->setIndex] = nullptr;
      --set_->placedCount;
    }
  }

  TestAllocator allocator_;
  std::unique_ptr<StageGimmickSet> set_ = std::make_unique<StageGimmickSet>();
  std::vector<std::unique_ptr<CGimmickBasic>> taken_;
};

TEST_F(StageBaseObjectsTest, PairsTakeConsecutiveSlotsFromTheFirstFreeOne) {
  // With slot 0 taken, pair i has its base in slot 1 + 2i and its flag in the slot after. Pole 19
  // gives 1 + 38 = 39. Field n is pair 20 + n, so field 0 gives 41 and field 39 gives 1 + 118 =
  // 119.
  CGimmickBasic first;
  ASSERT_TRUE(RegisterStageGimmick(set_.get(), &first));
  ASSERT_EQ(CreateStageBaseObjects(set_.get(), &allocator_), kStagePoleFlags + kStageFieldFlags);
  EXPECT_EQ(set_->placedCount, 1 + 2 * (kStagePoleFlags + kStageFieldFlags));
  struct Case {
    const StageFlagEntry* entry;
    int32_t baseSlot;
  };
  const Case cases[] = {{&set_->flags.poles[0], 1},
                        {&set_->flags.poles[19], 39},
                        {&set_->flags.fields[0], 41},
                        {&set_->flags.fields[39], 119}};
  for (const Case& c : cases) {
    ASSERT_NE(c.entry->base, nullptr);
    ASSERT_NE(c.entry->partner, nullptr);
    EXPECT_EQ(c.entry->base->setIndex, c.baseSlot);
    EXPECT_EQ(c.entry->partner->setIndex, c.baseSlot + 1) << "the flag in the next slot";
    EXPECT_EQ(set_->table[c.baseSlot], c.entry->base);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c.entry->base) % 16, 0u);
    EXPECT_EQ(c.entry->object, nullptr) << "not attached yet";
  }
  // Unattached bases count as none and keep their entries from the flag
  // objects the loading adds.
  EXPECT_EQ(CountActiveBases(&set_->flags), 0);
  // All 20 pole entries have no object yet and are still refused, so holding a base is enough to
  // make an entry taken.
  EXPECT_FALSE(AddStageFlagEntry(&set_->flags, false, 5, &owner_, set_->flags.poles[0].partner));
  // A second pass makes nothing for entries that hold their base.
  EXPECT_EQ(CreateStageBaseObjects(set_.get(), &allocator_), 0);
  EXPECT_EQ(allocator_.LiveBlocks(), 2 * (kStagePoleFlags + kStageFieldFlags));
  // The stack gimmick leaves the table, and the count with it, before TearDown releases what
  // remains.
  set_->table[0] = nullptr;
  --set_->placedCount;
}

// A pair needs two slots and two allocations, base first and flag second. With three free slots
// one pair fits and the third slot stays empty. Refusing allocation 2 hits the first flag, so its
// base is returned and no pair remains; refusing allocation 3 hits the second base after one
// complete pair.
TEST_F(StageBaseObjectsTest, MakingStopsWithoutHalfAPair) {
  struct Case {
    const char* name;
    int32_t freeSlots;
    int32_t refuseAllocation;  // 0: none refused
    int32_t pairs;
  };
  const Case cases[] = {
      {"three slots hold one pair", 3, 0, 1},
      {"one slot holds none", 1, 0, 0},
      {"the first flag refused", kStageGimmickCapacity, 2, 0},
      {"the second base refused", kStageGimmickCapacity, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillTable(c.freeSlots);
    allocator_.RefuseAllocation(c.refuseAllocation);
    EXPECT_EQ(CreateStageBaseObjects(set_.get(), &allocator_), c.pairs);
    const int32_t ours = kStageGimmickCapacity - c.freeSlots;
    EXPECT_EQ(set_->placedCount, ours + 2 * c.pairs);
    EXPECT_EQ(allocator_.LiveBlocks(), 2 * c.pairs) << "a refused pair's base is given back";
    // Pairs are made in entry order, so the index equal to the number of pairs is the first entry
    // that must hold neither base nor flag.
    EXPECT_EQ(set_->flags.poles[c.pairs].base, nullptr);
    EXPECT_EQ(set_->flags.poles[c.pairs].partner, nullptr);
    // Slot `ours` is the first one behind the test's gimmicks. With no free slots that index would
    // lie past the end of the table, hence the second condition.
    if (c.pairs == 0 && c.freeSlots > 0) {
      EXPECT_EQ(set_->table[ours], nullptr);
    }
    // The order matters: slots are emptied while the gimmicks still exist, then the gimmicks are
    // destroyed, and then the set releases the pairs that are left. Clearing the refusal last
    // gives the next case a working allocator.
    ForgetTaken();
    taken_.clear();
    ReleaseStageGimmicks(set_.get(), &allocator_);
    allocator_.RefuseAllocation(0);
  }
  EXPECT_EQ(CreateStageBaseObjects(nullptr, &allocator_), 0);
  EXPECT_EQ(CreateStageBaseObjects(set_.get(), nullptr), 0);
}

TEST_F(StageBaseObjectsTest, AttachingBindsTheBaseAndItsFlagWithTheirKinds) {
  ASSERT_EQ(CreateStageBaseObjects(set_.get(), &allocator_), kStagePoleFlags + kStageFieldFlags);
  StageFlagTable* table = &set_->flags;
  struct Case {
    bool field;
    int32_t n;
    GimmickKind kind;
    int32_t collisionGroup;
  };
  // Pole bases and field bases get different kinds, and the kind decides the collision group of
  // the object's parts. The first and last index of both groups are covered.
  const Case cases[] = {{false, 0, kGimmickKindDynamicPlain, kGimmickCollisionGroupPlainDynamic},
                        {false, 19, kGimmickKindDynamicPlain, kGimmickCollisionGroupPlainDynamic},
                        {true, 0, kFieldBaseKind, kGimmickCollisionGroup},
                        {true, 39, kFieldBaseKind, kGimmickCollisionGroup}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.field ? "field " : "pole ") << c.n);
    StageObjectGroup flagGroup;
    // One object serves all the cases, so its gimmick and collision group are put back first.
    // Without this, a value left by the previous case could pass for the work of this one.
    owner_.gimmick = nullptr;
    parts_[0].collisionGroup = -1;
    const bool attached = c.field ? AttachFieldBaseObject(table, c.n, &owner_, &flagGroup)
                                  : AttachBaseObject(table, c.n, &owner_, &flagGroup);
    ASSERT_TRUE(attached);
    const StageFlagEntry& entry = c.field ? table->fields[c.n] : table->poles[c.n];
    EXPECT_EQ(entry.base->kind, c.kind);
    EXPECT_EQ(entry.base->owner, &owner_);
    EXPECT_EQ(owner_.gimmick, entry.base);
    EXPECT_EQ(entry.object, &owner_);
    EXPECT_EQ(entry.base->state, CGimmickDynamicBase::kIdle);
    EXPECT_EQ(parts_[0].collisionGroup, c.collisionGroup) << "the attach read the kind";
    EXPECT_EQ(entry.partner->kind, kBaseFlagKind);
    EXPECT_EQ(entry.partner->owner, &flagGroup);
    EXPECT_EQ(flagGroup.gimmick, entry.partner);
    EXPECT_EQ(entry.base->objectNumber, c.n) << "the entry's index is the base's number";
    EXPECT_EQ(entry.partner->objectNumber, c.n);
  }
  // An attached base is the table's: standing, it counts. (The cases above
  // shared one object, so the check takes an object of its own.)
  StageObjectGroup own;
  // Both entries still point to owner_, whose gimmick is by now the base of field entry 39.
  // Clearing them leaves entry 5 as the one pole entry with an object.
  table->poles[0].object = nullptr;
  table->poles[19].object = nullptr;
  ASSERT_TRUE(AttachBaseObject(table, 5, &own, nullptr));
  EXPECT_EQ(CountActiveBases(table), 0);
  table->poles[5].base->state = CGimmickDynamicBase::kStanding;
  EXPECT_EQ(CountActiveBases(table), 1);
}

// The callback below captures nothing, so the numbers it receives need storage with static
// lifetime. The list outlives a case and has to be cleared before use.
std::vector<int32_t>& DestroyedBaseNumbers() {
  static std::vector<int32_t> numbers;
  return numbers;
}

TEST_F(StageBaseObjectsTest, ALostBaseIsToldToTheBattleByItsOwnEntry) {
  ASSERT_EQ(CreateStageBaseObjects(set_.get(), &allocator_), kStagePoleFlags + kStageFieldFlags);
  DestroyedBaseNumbers().clear();
  services_->battleObjectDestroyed = [](int32_t number) { DestroyedBaseNumbers().push_back(number); };
  StageObjectGroup flagGroup;
  // Index 7 is used because an object number left at zero would look right for entry 0.
  ASSERT_TRUE(AttachFieldBaseObject(&set_->flags, 7, &owner_, &flagGroup));
  CGimmickDynamicBase* base = set_->flags.fields[7].base;
  ASSERT_TRUE(base->SetState(CGimmickDynamicBase::kStanding));
  ASSERT_TRUE(base->SetState(CGimmickDynamicBase::kActive));
  base->durability = 0.0f;
  // Two steps take the active base without durability back to idle. Comparing with a list of one
  // number also proves that the battle is told once and not on both steps.
  base->Update(1.0f / 60.0f);
  base->Update(1.0f / 60.0f);
  EXPECT_EQ(base->state, CGimmickDynamicBase::kIdle);
  EXPECT_EQ(DestroyedBaseNumbers(), std::vector<int32_t>{7}) << "not the number of the first base";
}

TEST_F(StageBaseObjectsTest, AttachingRefusesWhatItCannotBind) {
  StageFlagTable* table = &set_->flags;
  EXPECT_FALSE(AttachBaseObject(table, 0, &owner_, nullptr)) << "no base made yet";
  ASSERT_EQ(CreateStageBaseObjects(set_.get(), &allocator_), kStagePoleFlags + kStageFieldFlags);
  EXPECT_FALSE(AttachBaseObject(table, -1, &owner_, nullptr));
  EXPECT_FALSE(AttachBaseObject(table, kStagePoleFlags, &owner_, nullptr));
  EXPECT_FALSE(AttachFieldBaseObject(table, kStageFieldFlags, &owner_, nullptr));
  // The flag's group is valid here and the base's object is not. The checks below show that the
  // call fails as a whole, without binding the flag alone.
  EXPECT_FALSE(AttachBaseObject(table, 2, nullptr, &owner_));
  EXPECT_FALSE(AttachBaseObject(nullptr, 2, &owner_, nullptr));
  EXPECT_EQ(owner_.gimmick, nullptr);
  EXPECT_EQ(table->poles[2].partner->owner, nullptr) << "nothing changed by a refusal";
  // Without a flag group the flag waits unattached.
  ASSERT_TRUE(AttachBaseObject(table, 2, &owner_, nullptr));
  EXPECT_EQ(table->poles[2].partner->owner, nullptr);
  EXPECT_EQ(table->poles[2].partner->kind, kGimmickKindNone);
}


TEST_F(StageBaseObjectsTest, AttachingElsewhereLeavesNoObjectClaimingTheBase) {
  ASSERT_EQ(CreateStageBaseObjects(set_.get(), &allocator_), kStagePoleFlags + kStageFieldFlags);
  StageFlagTable* table = &set_->flags;
  StageObjectGroup first;
  StageObjectGroup firstFlag;
  StageObjectGroup second;
  StageObjectGroup secondFlag;
  // Attaching a base again has to clear the link from its former object, and likewise for the
  // flag, so that just one object points to each.
  ASSERT_TRUE(AttachBaseObject(table, 3, &first, &firstFlag));
  ASSERT_TRUE(AttachBaseObject(table, 3, &second, &secondFlag));
  EXPECT_EQ(second.gimmick, table->poles[3].base);
  EXPECT_EQ(secondFlag.gimmick, table->poles[3].partner);
  // The objects left behind would otherwise steer a base and a flag that
  // now stand on other objects.
  EXPECT_EQ(first.gimmick, nullptr);
  EXPECT_EQ(firstFlag.gimmick, nullptr);
  // An object that took a gimmick of its own since keeps it.
  CGimmickBasic own;
  second.gimmick = &own;
  // Attaching overwrites the gimmick the object had. When the field base moves on to `first`,
  // `second` still points to that base and is therefore cleared to null, not given `own` back.
  ASSERT_TRUE(AttachFieldBaseObject(table, 0, &second, nullptr));
  ASSERT_TRUE(AttachFieldBaseObject(table, 0, &first, nullptr));
  EXPECT_EQ(second.gimmick, nullptr) << "the field base it took is gone";
  second.gimmick = &own;
  // Pole base 3 was last attached to `second`, whose gimmick has since been replaced. The old
  // object is cleared only while it still points to the base that is leaving.
  ASSERT_TRUE(AttachBaseObject(table, 3, &first, nullptr));
  EXPECT_EQ(second.gimmick, &own);
}

TEST_F(StageBaseObjectsTest, TheSlotValueIsThatOfTheFirstPoleBaseWithTheKey) {
  ASSERT_EQ(CreateStageBaseObjects(set_.get(), &allocator_), kStagePoleFlags + kStageFieldFlags);
  StageFlagTable* table = &set_->flags;
  table->poles[4].key = 21;
  table->poles[9].key = 21;  // a later entry with the key is not asked
  table->poles[9].base->slotValue = 3;
  table->fields[0].key = 22;  // field entries are not searched
  table->fields[0].base->slotValue = 4;
  struct Case {
    int32_t key;
    int32_t value;
  };
  EXPECT_EQ(GetBaseSlotValue(table, 21), -1) << "no value given yet";
  table->poles[4].base->slotValue = 8;
  // Key 22 belongs to a field entry, -1 is the key that marks free entries, and 99 is held by
  // none; all three give the same -1 as a base without a value.
  for (const Case& c : {Case{21, 8}, Case{22, -1}, Case{-1, -1}, Case{99, -1}}) {
    EXPECT_EQ(GetBaseSlotValue(table, c.key), c.value) << c.key;
  }
  // Entry 9 also has key 21, with value 3, yet the result is -1: a first match without a base ends
  // the search instead of passing it on.
  table->poles[4].base = nullptr;  // an entry whose base was not made
  EXPECT_EQ(GetBaseSlotValue(table, 21), -1);
  // In an empty set pair i starts at slot 2i, so the base of pole 4 is found again in slot 8.
  table->poles[4].base = static_cast<CGimmickDynamicBase*>(set_->table[8]);
  EXPECT_EQ(GetBaseSlotValue(nullptr, 21), -1);
}

// A base given an object group of its own at run time hands the group
// back on its reset and leaves the group's effect gimmick reset; one
// without the allocator only forgets the group.
TEST(DynamicBaseResetTest, OwnedGroupIsGivenBackAndItsGimmickReset) {
  TestAllocator allocator;
  CGimmickBasic carried;
  // The fields are given values other than their defaults, so the checks after the reset can show
  // that they were really put back.
  carried.state = 3;
  carried.kind = kGimmickKindEffectWaiting;
  CGimmickDynamicBase base;
  base.ownedGroup = NewOnAllocator<StageObjectGroup>(&allocator, kGameWorkTag);
  ASSERT_NE(base.ownedGroup, nullptr);
  base.ownedGroup->gimmick = &carried;
  base.groupAllocator = &allocator;
  base.slotValue = 7;
  base.timerDefaults[1] = 0.5f;
  base.kind = CGimmickDynamicBase::kKindBattleObject;
  ASSERT_EQ(allocator.LiveBlocks(), 1);

  // The group's gimmick has to be reached before the group is freed, because the pointer to it is
  // stored in the freed block.
  base.Reset();
  EXPECT_EQ(allocator.LiveBlocks(), 0);
  EXPECT_EQ(base.ownedGroup, nullptr);
  EXPECT_EQ(base.groupAllocator, nullptr);
  EXPECT_EQ(carried.state, kGimmickStateNone);
  EXPECT_EQ(carried.kind, kGimmickKindNone);
  EXPECT_EQ(base.kind, kGimmickKindNone);
  EXPECT_EQ(base.slotValue, -1);
  EXPECT_EQ(base.timerDefaults[1], CGimmickDynamicBase::kTimerDefault);

  // A group whose gimmick is the base itself: the base is not reset twice
  // through it, and a group without allocator is not freed.
  StageObjectGroup own;
  own.gimmick = &base;
  base.ownedGroup = &own;
  // The first reset cleared groupAllocator, so this group, which lives on the stack, is merely
  // forgotten. Its own gimmick pointer stays as it was.
  base.Reset();
  EXPECT_EQ(base.ownedGroup, nullptr);
  EXPECT_EQ(own.gimmick, &base);

  // The flag's reset is the same shared reset.
  CGimmickBaseFlag flag;
  flag.ownedGroup = NewOnAllocator<StageObjectGroup>(&allocator, kGameWorkTag);
  flag.groupAllocator = &allocator;
  flag.Reset();
  EXPECT_EQ(allocator.LiveBlocks(), 0);
  EXPECT_EQ(flag.ownedGroup, nullptr);
}

}  // namespace
