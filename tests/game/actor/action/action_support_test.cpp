// The action code's support routines other code calls: the effect slots a
// started effect is kept in, the event objects' class, the lead actor's
// blend flag, the motion registry's words, the resource and lock slots, the
// small comparisons, the forwards by actor index and the skill factors.

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/memory/resource.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/action_shared_ops.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/actor_rsc_tables.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/weapon_skill_record.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/game/actor/action/action_fixture.h"

// ------------------------------------------------------------ effect slots

TEST_F(ActionTest, TrackedEffectsTakeTheFirstFreeSlotUntilTheTableIsFull) {
  manager_->stageIds[0] = 900;  // a slot still in use is passed over
  // Slot 0 is taken, so the id lands in slot 1, and its timer starts at 120.
  TrackActorEffect(manager_, 41);
  EXPECT_EQ(manager_->stageIds[0], 900);
  EXPECT_EQ(manager_->stageIds[1], 41);
  EXPECT_EQ(manager_->stageIdTimers[1], 120.0f);

  // Each slot gets its own id, none of them 77, so the search for 77 below cannot match by chance.
  for (int32_t i = 2; i < kStageIdCount; ++i) TrackActorEffect(manager_, 100 + i);
  EXPECT_EQ(manager_->stageIds[kStageIdCount - 1], 100 + kStageIdCount - 1);
  TrackActorEffect(manager_, 77);  // full: dropped
  for (int32_t i = 0; i < kStageIdCount; ++i) EXPECT_NE(manager_->stageIds[i], 77) << "slot " << i;

  TrackActorEffect(nullptr, 5);  // no manager: nothing
}

// ------------------------------------------------------ event object class

TEST_F(ActionTest, OnlyFlaggedEventObjectIdsAreOfTheSecondClass) {
  // Every even id's record carries the flag, out of range or not.
  services_->eventObjectSecondClass = [](int32_t index) { return index % 2 == 0; };
  // The class depends on both the range 1252 to 1701 and the flag. Ids 1250, 1702, 0 and -2 are
  // even, so their records are flagged, yet they stay 120 because they lie outside the range. Ids
  // 1253 and 1701 lie inside but are odd, so they stay 120 too.
  struct Case {
    const char* name;
    int32_t id;
    int32_t objectClass;
  } const cases[] = {
      {"the first event object, flagged", 1252, 121},
      {"an unflagged event object", 1253, 120},
      {"the last event object, unflagged", 1701, 120},
      {"a flagged one inside", 1700, 121},
      {"below the event objects", 1250, 120},
      {"past the event objects", 1702, 120},
      {"a unit actor", 0, 120},
      {"a negative id", -2, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetObjectClassForSlot(c.id), c.objectClass);
  }
}

// No flag hook is installed here, so even 1252, which was 121 in the test above, answers 120.
TEST_F(ActionTest, WithoutTheEventObjectTableEveryIdIsOfTheFirstClass) {
  // The flag's default answer is "unflagged", inside the range and out of it.
  for (const int32_t id : {1252, 1600, 1701, 1251, 1702, 0, -2}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(GetObjectClassForSlot(id), 120);
  }
}

// --------------------------------------------------------- lead blend flag

TEST_F(ActionTest, LeadBlendFlagActsOnSlotZeroOfTheGivenManager) {
  constexpr uint64_t kBlendBit = uint64_t{1} << 14;
  SetLeadActorBlendFlag(manager_, true, true);  // empty slot 0: nothing, not even the mark
  EXPECT_EQ(manager_->holdFlags[0], 0);

  ActionTestActor* lead = Place(0, 0);
  ASSERT_NE(lead, nullptr);
  ActionTestActor* other = Place(0, 1);
  ASSERT_NE(other, nullptr);
  // Bit 40 stands for flags that are none of this routine's business. It must survive both the
  // setting and the clearing, and it also shows that the upper half of the 64-bit word is not cut
  // off.
  lead->action.actionFlags = uint64_t{1} << 40;
  SetLeadActorBlendFlag(manager_, true, false);
  EXPECT_EQ(lead->action.actionFlags, (uint64_t{1} << 40) | kBlendBit);
  EXPECT_EQ(manager_->holdFlags[0], 0) << "no mark asked";
  EXPECT_EQ(other->action.actionFlags & kBlendBit, 0u) << "only slot 0";

  manager_->holdFlags[0] = 0x100;
  // The mark is separate from the blend flag: clearing the flag with the mark asked still adds
  // 0x4, so 0x100 becomes 0x104.
  SetLeadActorBlendFlag(manager_, false, true);
  EXPECT_EQ(lead->action.actionFlags, uint64_t{1} << 40);
  EXPECT_EQ(manager_->holdFlags[0], 0x104) << "the mark is added to the word";

  SetLeadActorBlendFlag(nullptr, true, true);  // no manager: nothing
  EXPECT_EQ(lead->action.actionFlags & kBlendBit, 0u);
}

// ------------------------------------------------------- registry accessors

namespace {

// The registry accessors take no table argument and read the global resource set, so the fixture
// creates a real one in the program heap. TearDown has to destroy it again, because the test
// without a set asserts that none exists.
class RegistryWordTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 12 * 1024 * 1024;
  // The file that holds the two weapon-type rows of 125 entries each.
  static constexpr int32_t kWeaponTypeRowsFile = 23055;

  void SetUp() override {
    ASSERT_TRUE(GetProgramHeap().heap.Init(ActionTestArena(), kArenaBytes));
    ASSERT_TRUE(CreateActorRscSet());
  }
  void TearDown() override { DestroyActorRscSet(); }

  // Cells are 16 bits wide, so cell i starts 2 * i bytes into the table. The index is not checked
  // here, and the caller must keep it inside the table.
  static void PutMotionCell(int32_t index, uint16_t value) {
    std::memcpy(GetActorRscSet()->tables.bytes + GetActorRscTableLayout(CharaMotionIdTable).offset + 2 * index, &value,
                2);
  }
};

}  // namespace

TEST_F(RegistryWordTest, MotionWordsReadTheMotionIdTable) {
  const uint32_t cells = GetActorRscTableLayout(CharaMotionIdTable).bytes / 2;
  // More than two cells are needed so that the first, the second and the last are three different
  // ones.
  ASSERT_GT(cells, 2u);
  PutMotionCell(0, 415);
  // 0xFFFF marks an empty cell and reads back as -1, the same answer as an index outside the
  // table.
  PutMotionCell(1, 0xFFFF);
  PutMotionCell(static_cast<int32_t>(cells) - 1, 1296);
  struct Case {
    const char* name;
    int32_t index;
    int32_t word;
  } const cases[] = {
      {"the first cell", 0, 415},
      {"an empty cell", 1, -1},
      {"the last cell", static_cast<int32_t>(cells) - 1, 1296},
      {"past the table", static_cast<int32_t>(cells), -1},
      {"a negative index", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetRegistryMotionWord(c.index), c.word);
  }
}

TEST_F(RegistryWordTest, RowWordsReadWeaponTypeRowsZeroAndOne) {
  // Two rows of 125 entries at two bytes each make 500 bytes, so the second row begins at byte
  // 250.
  uint8_t image[500] = {};
  for (int16_t i = 0; i < 125; ++i) {
    const int16_t first = static_cast<int16_t>(10 + i);
    // Entry 3 of the second row is left unset, to show that a stored -1 comes through as -1.
    const int16_t second = static_cast<int16_t>(i == 3 ? -1 : 2000 + i);
    std::memcpy(image + 2 * i, &first, 2);
    std::memcpy(image + 250 + 2 * i, &second, 2);
  }
  ASSERT_TRUE(PlaceActorRscTableFile(&GetActorRscSet()->tables, kWeaponTypeRowsFile, image, sizeof image));
  // Index 125 of row 0 must give -1. Taken as a plain offset it would run on into row 1 and read
  // 2000.
  struct Case {
    const char* name;
    int32_t index, row, word;
  } const cases[] = {
      {"row 0 first", 0, 0, 10},    {"row 0 last", 124, 0, 134},   {"row 1", 5, 1, 2005},
      {"row 1 unset", 3, 1, -1},    {"row 2", 5, 2, -1},           {"a negative row", 5, -1, -1},
      {"past the row", 125, 0, -1}, {"a negative index", -1, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetRegistryRowWord(c.index, c.row), c.word);
  }
}

// This uses no fixture, so it depends on earlier tests having destroyed their resource set.
TEST(RegistryWordNoSetTest, WithoutAResourceSetEveryWordIsNone) {
  ASSERT_EQ(GetActorRscSet(), nullptr);
  EXPECT_EQ(GetRegistryMotionWord(0), -1);
  EXPECT_EQ(GetRegistryRowWord(0, 0), -1);
  EXPECT_EQ(GetRegistryRowWord(0, 1), -1);
}

// ------------------------------------------------------- resources and locks

namespace {

// Destroy only counts, so the object can live on the stack and still be examined after its last
// reference has gone.
class CountedSupportResource : public hxgl::CSafeResource {
 public:
  explicit CountedSupportResource(int32_t count) { SetRefCount(count); }
  void Destroy() override { ++destroyed; }
  int32_t destroyed = 0;
};

}  // namespace

// Two slots share a count of 2. The first release brings it to 1 and destroys nothing; the second
// destroys the object. Each release also nulls its own slot, which is why releasing the second
// slot again does nothing.
TEST(ResourceRefTest, ReleaseDropsOneReferenceAndEmptiesTheSlot) {
  CountedSupportResource shared(2);
  hxgl::CSafeResource* first = &shared;
  hxgl::CSafeResource* second = &shared;
  ReleaseResourceRef(&first);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(shared.GetRefCount(), 1);
  EXPECT_EQ(shared.destroyed, 0) << "another slot still holds it";
  ReleaseResourceRef(&second);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(shared.destroyed, 1) << "the last reference destroys it";

  ReleaseResourceRef(&second);  // an empty slot: nothing
  ReleaseResourceRef(nullptr);
  EXPECT_EQ(shared.destroyed, 1);
}

TEST(LeaveLockTest, LeavesTheHeldLockAndIgnoresAnEmptySlot) {
  SystemArena system;
  ASSERT_NE(system.system(), nullptr);
  hxgl::CDX9CriticalSection* lock = hxgl::CDX9CriticalSection::Create(system.system());
  ASSERT_NE(lock, nullptr);
  // The probe runs on another thread because the owner of a critical section may enter it again,
  // so a try from this thread would succeed even while the lock is held.
  auto takenElsewhere = [lock] {
    bool taken = false;
    std::thread other([&] {
      taken = lock->TryEnter();
      // A successful probe gives the lock back at once, or the thread would end still owning it.
      if (taken) lock->Leave();
    });
    other.join();
    return taken;
  };
  lock->Enter();
  EXPECT_FALSE(takenElsewhere());
  // Unlike ReleaseResourceRef, this leaves the pointer in its slot: the lock is still used and
  // released through it at the end.
  LeaveLock(&lock);
  EXPECT_TRUE(takenElsewhere()) << "the lock was left";

  hxgl::CDX9CriticalSection* none = nullptr;
  LeaveLock(&none);
  LeaveLock(nullptr);
  lock->Release();
}

// ------------------------------------------------------ small comparisons

TEST(SupportComparisonTest, TwoThirdsAndNearlyEqualKeepTheirBounds) {
  // The rows fit the test b + 0.666666 * c > a. For the first, 0.5 + 0.666666 is above 1; for the
  // last, 1 - 2 = -1 is not above 0.
  struct Case {
    const char* name;
    float a, b, c;
    bool within;
  } const cases[] = {
      {"well inside", 1.0f, 0.5f, 1.0f, true},
      {"just short of a", 1.0f, 0.0f, 1.5f, false},  // 0.999999 is not above 1
      {"equal is not above", 2.0f, 2.0f, 0.0f, false},
      {"a negative reach", 0.0f, 1.0f, -3.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsWithinTwoThirds(c.a, c.b, c.c), c.within);
  }
  EXPECT_TRUE(NearlyEqual(3.0f, 3.0f));
  // A difference of 1.0e-5 still counts as equal and 2.0e-5 does not, whichever argument is
  // larger.
  EXPECT_TRUE(NearlyEqual(0.0f, 1.0e-5f));
  EXPECT_TRUE(NearlyEqual(-1.0e-5f, 0.0f));
  EXPECT_FALSE(NearlyEqual(0.0f, 2.0e-5f));
  // Equal magnitudes with opposite signs must not match.
  EXPECT_FALSE(NearlyEqual(1.0f, -1.0f));
}

TEST_F(ActionTest, ChainTestsCompareTheChainCountInclusively) {
  ActionTestActor* actor = Place(0, 5);
  ASSERT_NE(actor, nullptr);
  actor->action.chainCount = 3;
  EXPECT_TRUE(IsChainAtLeast(&actor->action, 3));
  EXPECT_FALSE(IsChainAtLeast(&actor->action, 4));
  EXPECT_TRUE(IsChainAtMost(&actor->action, 3));
  EXPECT_FALSE(IsChainAtMost(&actor->action, 2));
  // A count of zero meets both bounds at zero, so an actor without a chain passes either test.
  actor->action.chainCount = 0;
  EXPECT_TRUE(IsChainAtLeast(&actor->action, 0));
  EXPECT_TRUE(IsChainAtMost(&actor->action, 0));
}

TEST_F(ActionTest, ClearNodeTimersZeroesAllElevenTimers) {
  ActionTestActor* actor = Place(0, 5);
  ASSERT_NE(actor, nullptr);
  // Every timer starts above zero, so one that was skipped would show.
  for (int32_t i = 0; i < kNodeTimerCount; ++i) actor->action.nodeTimers[i] = 1.5f + static_cast<float>(i);
  actor->action.ClearNodeTimers();
  for (int32_t i = 0; i < kNodeTimerCount; ++i) EXPECT_EQ(actor->action.nodeTimers[i], 0.0f) << "timer " << i;
}

// ------------------------------------------------- indexed actor routines

namespace {

struct UnitForwardLog {
  std::vector<int32_t> marked;
  std::vector<int32_t> cleared;
};
// The hooks below capture nothing and so need a log at file scope. It outlives a test, which is
// why the test starts by resetting it.
UnitForwardLog g_unitForwards;

}  // namespace

// Unit actors are the indices 0 to 149, so 149 is passed on and 150 is not. For the value, an
// index outside the range must give -1 and not the hook's own answer, which would be 160 for 150.
TEST_F(ActionTest, UnitRecordForwardsServeOnlyUnitActorIndices) {
  g_unitForwards = UnitForwardLog{};
  services_->setUnitRecordMark = [](int32_t index) { g_unitForwards.marked.push_back(index); };
  services_->clearUnitWords = [](int32_t index) { g_unitForwards.cleared.push_back(index); };
  services_->unitArmyByte = [](int32_t index) { return 10 + index; };
  for (int32_t index : {-1, 0, 149, 150, 300}) {
    MarkUnitRecord(index);
    ClearUnitWords(index);
  }
  EXPECT_EQ(g_unitForwards.marked, (std::vector<int32_t>{0, 149}));
  EXPECT_EQ(g_unitForwards.cleared, (std::vector<int32_t>{0, 149}));
  struct Case {
    int32_t index, value;
  } const cases[] = {{0, 10}, {149, 159}, {150, -1}, {-1, -1}, {1252, -1}};
  for (const Case& c : cases) EXPECT_EQ(GetUnitRecordValue(c.index), c.value) << c.index;
}

TEST_F(ActionTest, DefeatFlagsAndDistancesOfActorsByIndex) {
  ActionTestActor* a = Place(0, 5);
  ActionTestActor* b = Place(0, 300);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  SetDefeatFlagByIndex(5, true);
  // The mask covers both defeat bits, so the comparison also proves that the opposite one is
  // clear: true leaves 0x40000000, false leaves 0x20000000.
  EXPECT_EQ(a->status.FirstFlags() & 0x60000000u, 0x40000000u);
  SetDefeatFlagByIndex(300, false);
  EXPECT_EQ(b->status.FirstFlags() & 0x60000000u, 0x20000000u);
  SetDefeatFlagByIndex(6, true);  // an empty slot: nothing
  SetDefeatFlagByIndex(-1, true);

  a->position.Position = {1.0f, 2.0f, 3.0f, 1.0f};
  // The differences are 3, 4 and 0, hence a distance of 5. Counting w, which differs by 6, would
  // give about 7.8.
  b->position.Position = {4.0f, 6.0f, 3.0f, 7.0f};  // w takes no part
  EXPECT_FLOAT_EQ(GetActorDistance(5, 300), 5.0f);
  EXPECT_FLOAT_EQ(GetActorDistance(300, 5), 5.0f);
  EXPECT_EQ(GetActorDistance(5, 5), 0.0f);
  EXPECT_EQ(GetActorDistance(5, 6), 0.0f) << "an empty slot";
  // The slot count is the first index past the end and is answered with 0. A zero distance can
  // therefore mean a missing actor as well as two at the same spot.
  EXPECT_EQ(GetActorDistance(kActorSlotCount, 5), 0.0f);
}

// ---------------------------------------------------- mode and skill words

TEST(ModeFlagFreeTest, OnlyFlagsFourEightAndTheHighBitCount) {
  GameModeState* state = GetGameModeState();
  // The mode state is global, so its flags are saved here and put back at the end. The loop uses
  // only non-fatal checks, so a failed case does not skip the restore.
  const uint32_t saved = state->flagsA.load();
  // Three bits block: 0x4, 0x8 and 0x400000. The neighbours 0x200000 and 0x800000 do not, and
  // 0xFFBFFFF3 is every bit except those three.
  struct Case {
    uint32_t flags;
    bool free;
  } const cases[] = {{0, true},     {0x4, false},        {0x8, false}, {0x400000, false},
                     {0x3, true},   {0x200000, true},    {0x800000, true}, {0xFFBFFFF3u, true}};
  for (const Case& c : cases) {
    state->flagsA.store(c.flags);
    EXPECT_EQ(IsFreeOfModeFlags(), c.free) << std::hex << c.flags;
  }
  state->flagsA.store(saved);
}

namespace {

// One level for each of the two player slots, at file scope because the hook that reads it
// captures nothing. SetUp zeroes both so that no test inherits levels.
int32_t g_speedSkillLevel[2] = {};

// The base SetUp runs before the hook is installed in services_, and TearDown undoes things in
// reverse, freeing the skill table before the base cleans up.
class SkillFactorTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    ASSERT_TRUE(AllocateWeaponSkillTable());
    g_speedSkillLevel[0] = g_speedSkillLevel[1] = 0;
    services_->playerWeaponSkillLevel = [](int32_t slot, int32_t skill) {
      // Only skill 7 on slots 0 and 1 has a level. Asking for another skill would yield 0 and so
      // fail the speed checks below.
      return skill == 7 && (slot == 0 || slot == 1) ? g_speedSkillLevel[slot] : 0;
    };
  }
  void TearDown() override {
    ReleaseWeaponSkillTable();
    ActionTest::TearDown();
  }
  // Only the first word of the skill's record is written, and that is the one the factors scale
  // by.
  static void SkillValue(int32_t skill, int16_t v) {
    GetWeaponSkillRecord(GetWeaponSkillTable(), skill)->words[0] = v;
  }
};

}  // namespace

TEST_F(SkillFactorTest, SkillFactorsScaleTheLevelByTheSkillTableValue) {
  SkillValue(43, 15);
  SkillValue(42, 6);
  SkillValue(7, 20);
  // Skill 43's value works as a percentage for each level added to 1: 4 * 15 = 60 percent gives
  // 1.6.
  EXPECT_FLOAT_EQ(GetSkill43Factor(0), 1.0f);
  EXPECT_FLOAT_EQ(GetSkill43Factor(4), 1.6f);
  EXPECT_FLOAT_EQ(GetSkill42Value(0), 0.0f);
  // Skill 42 gives a plain product, 5 * 6 = 30, with no base of 1, so level 0 yields 0.
  EXPECT_FLOAT_EQ(GetSkill42Value(5), 30.0f);

  EXPECT_FLOAT_EQ(GetSideSpeedFactor(0), 1.0f) << "without the skill";
  g_speedSkillLevel[0] = 3;
  g_speedSkillLevel[1] = 1;
  // The level now comes from the hook: 3 * 20 percent gives 1.6 for side 0, and 1 * 20 percent
  // gives 1.2 for side 1.
  EXPECT_FLOAT_EQ(GetSideSpeedFactor(0), 1.6f);
  EXPECT_FLOAT_EQ(GetSideSpeedFactor(1), 1.2f);
  EXPECT_FLOAT_EQ(GetSideSpeedFactor(2), 1.0f) << "a side that is no player's";
  EXPECT_FLOAT_EQ(GetSideSpeedFactor(-1), 1.0f);
}
