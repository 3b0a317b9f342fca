// Sections: the edit-mode work block double, body-size factor, reference
// comparison, record resets.

#include "game/data/state/edit_work_officer_ops.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "game/data/state/edit_army_record.h"
#include "game/data/state/edit_design_records.h"
#include "game/data/state/edit_group_hook.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_work_block_hook.h"
#include "tests/game/data/state/state_rules_fixture.h"

namespace {

// ------------------------------------------------ the work block double

constexpr int32_t kWorkArmies = 10;

// The shell's block as the tests lay it out: selector 2 has size 1.5 and
// element 4 value 4 size 2.0, so the base of a default officer is 3.0.
// Shape triples: variant 0 below / at or above the middle 0.5 / 2.0,
// variant 1 0.25 / 4.0 (the outer values are never read).
struct WorkBlock {
  EditOfficerRecord officers[kEditWorkOfficerCount];
  EditSoldierRecord soldiers[kEditWorkSoldierCount];
  EditHorseRecord horses[kEditWorkHorseCount];
  EditFlagRecord flags[kEditWorkFlagCount];
  EditArmyRecord armies[kWorkArmies];
  EditOfficerRecord reference;
  float selectorSizes[3] = {1.0f, 1.0f, 1.5f};
  float styleSizes[kEditStyleSizeCount] = {1.0f, 1.0f, 1.0f, 1.0f, 2.0f};
  float triples[kEditShapeTripleCount][3] = {
      {9.0f, 0.5f, 9.0f}, {9.0f, 2.0f, 9.0f}, {9.0f, 0.25f, 9.0f}, {9.0f, 4.0f, 9.0f}};
};

WorkBlock* g_block = nullptr;
int32_t g_reapplied = -1;
bool g_reapplyWorks = true;

bool DescribeBlock(EditWorkBlockView* view) {
  if (g_block == nullptr) return false;
  *view = {g_block->officers, g_block->soldiers, g_block->horses,   g_block->flags,
           g_block->armies,   kWorkArmies,       &g_block->reference, g_block->selectorSizes,
           3,                 g_block->styleSizes, g_block->triples};
  return true;
}

class EditWorkTest : public state_rules::StateRulesTest {
 protected:
  void SetUp() override {
    StateRulesTest::SetUp();
    block_ = std::make_unique<WorkBlock>();
    for (EditOfficerRecord& officer : block_->officers) EditOfficer::InitWithParts(&officer);
    EditOfficer::InitWithParts(&block_->reference);
    g_block = block_.get();
    g_reapplied = -1;
    g_reapplyWorks = true;
    services_->editWorkBlock = DescribeBlock;
    services_->editGroupReapply = [](int32_t group) {
      g_reapplied = group;
      return g_reapplyWorks;
    };
  }
  void TearDown() override {
    g_block = nullptr;
    StateRulesTest::TearDown();
  }
  std::unique_ptr<WorkBlock> block_;
};

// ------------------------------------------------------- body-size factor

TEST_F(EditWorkTest, ShapeFactorBlendsTowardTheTriplesMiddleValue) {
  struct Case {
    uint8_t element2;
    bool variant;
    float factor;
  };
  const Case cases[] = {
      {10, false, 3.0f},  {0, false, 1.5f},  {20, false, 6.0f}, {0, true, 0.75f},
      {20, true, 12.0f},  {5, false, 2.25f}, {15, true, 7.5f},
      // t = 0.3 rounds to single precision before 1 - t is formed: a double
      // throughout would give 3.9000001.
      {13, false, 0x1.f33332p+1f},
  };
  EditOfficerRecord& officer = block_->officers[7];
  for (const Case& c : cases) {
    officer.data.colourStyle[2] = c.element2;
    SetEditOfficerBodyVariant(&officer.data, c.variant);
    EXPECT_EQ(GetEditOfficerShapeFactor(&officer), c.factor) << int{c.element2} << c.variant;
    EXPECT_EQ(GetWorkOfficerShapeFactor(7), c.factor) << int{c.element2} << c.variant;
  }
}

TEST_F(EditWorkTest, ShapeFactorRoundsTheBlendsProductBeforeTheSum) {
  // m = 0.7 and a middle value of 1.1: m x 1.1 rounded to single precision
  // first gives 1.0699999; the sum taken in double would give 1.0700001.
  block_->triples[0][1] = 1.1f;
  EditOfficerRecord& officer = block_->officers[7];
  officer.data.colourStyle[2] = 3;
  EXPECT_EQ(GetWorkOfficerShapeFactor(7), 0x1.9ae146p+1f);
}

TEST_F(EditWorkTest, ShapeFactorWithoutSizesIsOne) {
  EditOfficerRecord& officer = block_->officers[7];
  officer.data.colourStyle[2] = 0;
  officer.data.selector = 3;  // the block has sizes for 0..2 only
  EXPECT_EQ(GetEditOfficerShapeFactor(&officer), 1.0f);
  officer.data.selector = 2;
  officer.data.colourStyle[4] = 5;
  EXPECT_EQ(GetEditOfficerShapeFactor(&officer), 1.0f);
  officer.data.colourStyle[4] = 4;
  EXPECT_EQ(GetEditOfficerShapeFactor(nullptr), 1.0f);
  EXPECT_EQ(GetWorkOfficerShapeFactor(kEditWorkOfficerCount), 1.0f);
  g_block = nullptr;
  EXPECT_EQ(GetEditOfficerShapeFactor(&officer), 1.0f);
  EXPECT_EQ(GetWorkOfficerShapeFactor(7), 1.0f);
}

TEST_F(EditWorkTest, ASoldiersFactorReadsItsOwnSignedBytes) {
  struct Case {
    int8_t size, style, selector;
    float factor;
  };
  const Case cases[] = {
      {10, 4, 2, 3.0f},  {0, 4, 2, 1.5f},   {20, 4, 2, 6.0f},  // variant 0's pair only
      {10, 0, 0, 1.0f},  {10, 4, 3, 1.0f},  {10, 5, 2, 1.0f},  // sizes it has not
      {10, -1, 2, 1.0f}, {10, 4, -2, 1.0f},                     // a negative index names none
  };
  EditSoldierRecord& soldier = block_->soldiers[6];
  for (const Case& c : cases) {
    soldier.bytes[2] = static_cast<uint8_t>(c.size);
    soldier.bytes[4] = static_cast<uint8_t>(c.style);
    soldier.bytes[7] = static_cast<uint8_t>(c.selector);
    EXPECT_EQ(GetWorkSoldierShapeFactor(6), c.factor) << int{c.size} << " " << int{c.style} << " " << int{c.selector};
  }
  EXPECT_EQ(GetWorkSoldierShapeFactor(kEditWorkSoldierCount), 1.0f);
  EXPECT_EQ(GetWorkSoldierShapeFactor(-1), 1.0f);
  g_block = nullptr;
  EXPECT_EQ(GetWorkSoldierShapeFactor(6), 1.0f);
}

// ---------------------------------------------------- reference comparison

TEST_F(EditWorkTest, UnchangedMeansTheReferencesLook) {
  EXPECT_TRUE(IsWorkOfficerUnchanged(3));
  block_->officers[3].data.partBytes2[0] = 9;  // not part of the look
  block_->officers[3].data.selector = 1;
  EXPECT_TRUE(IsWorkOfficerUnchanged(3));
  block_->officers[3].data.partBytes1[4] = 9;
  EXPECT_FALSE(IsWorkOfficerUnchanged(3));
  block_->officers[4].data.appearanceWords[13] = 5;
  EXPECT_FALSE(IsWorkOfficerUnchanged(4));
  EXPECT_FALSE(IsWorkOfficerUnchanged(kEditWorkOfficerCount));
  g_block = nullptr;
  EXPECT_FALSE(IsWorkOfficerUnchanged(0));
}

// ------------------------------------------------------------ record resets

// Records `0` and `count - 1` of a part take the part's defaults (bytes
// the defaults leave alone keep the 0x77 they held); `count` and -1 are
// refused.
template <typename Record>
void ExpectDesignReset(int32_t type, Record* records, int32_t count, void (*reset)(Record*)) {
  Record expected;
  std::memset(&expected, 0x77, sizeof(expected));
  reset(&expected);
  for (int32_t index : {0, count - 1}) {
    std::memset(&records[index], 0x77, sizeof(Record));
    EXPECT_TRUE(ResetEditWorkRecord(type, index)) << type << "/" << index;
    EXPECT_EQ(std::memcmp(&records[index], &expected, sizeof(Record)), 0) << type << "/" << index;
  }
  EXPECT_FALSE(ResetEditWorkRecord(type, count)) << type;
  EXPECT_FALSE(ResetEditWorkRecord(type, -1)) << type;
}

TEST_F(EditWorkTest, DesignRecordsTakeTheirDefaults) {
  ExpectDesignReset(EDIT_WORK_SOLDIER, block_->soldiers, kEditWorkSoldierCount, ResetEditSoldier);
  ExpectDesignReset(EDIT_WORK_HORSE, block_->horses, kEditWorkHorseCount, InitEditSlotRecord);
  ExpectDesignReset(EDIT_WORK_FLAG, block_->flags, kEditWorkFlagCount, ResetEditFlag);
  EXPECT_FALSE(ResetEditWorkRecord(5, 0));
  EXPECT_FALSE(ResetEditWorkRecord(-1, 0));

  EditHorseRecord horseDefault;
  std::memset(&horseDefault, 0x77, sizeof(horseDefault));
  InitEditSlotRecord(&horseDefault);
  std::memset(&block_->horses[40], 0x77, sizeof(EditHorseRecord));
  EXPECT_TRUE(ResetEditWorkHorse40());
  EXPECT_EQ(std::memcmp(&block_->horses[40], &horseDefault, sizeof(horseDefault)), 0);
  g_block = nullptr;
  EXPECT_FALSE(ResetEditWorkHorse40());
}

TEST_F(EditWorkTest, ArmyIsEmptiedOnlyAfterItsGroupIsApplied) {
  EditArmyRecord& army = block_->armies[9];
  std::memset(&army, 0x11, sizeof(army));
  g_reapplyWorks = false;
  EXPECT_FALSE(ResetEditWorkRecord(EDIT_WORK_ARMY, 9));
  EXPECT_EQ(g_reapplied, 9);
  EXPECT_EQ(army.officers[0], 0x1111);

  services_->editGroupReapply = nullptr;
  EXPECT_FALSE(ResetEditWorkRecord(EDIT_WORK_ARMY, 9));
  EXPECT_EQ(army.officers[0], 0x1111);

  services_->editGroupReapply = [](int32_t group) {
    g_reapplied = group;
    return true;
  };
  g_reapplied = -1;
  EXPECT_FALSE(ResetEditWorkRecord(EDIT_WORK_ARMY, kWorkArmies));
  EXPECT_EQ(g_reapplied, -1);  // no group applied for an army that is not there
  EXPECT_TRUE(ResetEditWorkRecord(EDIT_WORK_ARMY, 9));
  EXPECT_EQ(army.officers[0], -1);
  EXPECT_EQ(army.armyWord, 0);
  EXPECT_EQ(army.flagIndex, kArmyNoIndex);
  EXPECT_EQ(army.armyBytes[0], 0x11);  // kept by the empty army
}

TEST_F(EditWorkTest, OfficerIsRebuiltFromItsCharacter) {
  CharacterRecord* character = Character(kCreatedCharacterFirst + 3);
  character->rank = 2;
  character->byte35 = 12;
  EditOfficerRecord& officer = block_->officers[3];
  std::memset(&officer, 0x22, sizeof(officer));
  ASSERT_TRUE(ResetEditWorkRecord(EDIT_WORK_OFFICER, 3));

  EXPECT_EQ(officer.data.selector, 2);  // the empty data part
  EXPECT_EQ(officer.appearance.rank, 2);
  EXPECT_EQ(officer.appearance.byte35, 12);
  EXPECT_EQ(officer.appearance.officer, kCreatedCharacterFirst + 3);
  const int16_t stats[7] = {1, 1, 0, 0, 0, 1, 1};
  for (int32_t s = 0; s < 7; ++s) EXPECT_EQ(officer.appearance.stats[s], stats[s]) << s;
  // Written through to the character as well.
  EXPECT_EQ(character->officer, kCreatedCharacterFirst + 3);
  EXPECT_EQ(character->stats[0], 1);

  // Only the created officers of the edit data block are rebuilt this way.
  std::memset(&block_->officers[850], 0x22, sizeof(EditOfficerRecord));
  EXPECT_FALSE(ResetEditWorkRecord(EDIT_WORK_OFFICER, 850));
  EXPECT_EQ(block_->officers[850].data.selector, 0x22);
}

TEST_F(EditWorkTest, OfficerRebuildNeedsNoRoomOnTheProgramHeap) {
  // The edit screens run with the heap nearly full; rebuilding one record
  // must not depend on room for anything larger than that record.
  std::vector<void*> filler;
  while (void* block = GetProgramHeap().heap.AllocObject(64 * 1024)) filler.push_back(block);
  ASSERT_LT(GetProgramHeap().heap.GetFreeBytes(), 128u * 1024u);

  EditOfficerRecord& officer = block_->officers[5];
  std::memset(&officer, 0x22, sizeof(officer));
  const bool rebuilt = ResetEditWorkRecord(EDIT_WORK_OFFICER, 5);
  for (void* block : filler) GetProgramHeap().heap.Free(block);
  ASSERT_TRUE(rebuilt);
  EXPECT_EQ(officer.appearance.officer, kCreatedCharacterFirst + 5);
  EXPECT_EQ(Character(kCreatedCharacterFirst + 5)->officer, kCreatedCharacterFirst + 5);
}

}  // namespace
