// The designers' viewer operations: what they write into the edited
// record, which copy they restore, what the viewer is asked to show, and
// the file lists' pose-cache references.

#include "game/modes/edit/edit_design_viewer.h"

#include <cstring>

#include <gtest/gtest.h>

#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/data/appearance/counted_id_table.h"
#include "game/data/state/edit_design_records.h"
#include "game/modes/edit/edit_param_desc.h"
#include "game/modes/edit/model_viewer_context.h"
#include "tests/game/app/edit_work_fixture.h"

namespace edit_design_viewer_test {

constexpr int32_t kHorseList = 2;

class EditDesignViewerTest : public EditWorkFixture {
 protected:
  void SetUp() override {
    EditWorkFixture::SetUp();
    *GetModelViewerContext() = ModelViewerContext{};
    *GetCountedIdTable() = CountedIdTable{};
  }
  void TearDown() override {
    *GetModelViewerContext() = ModelViewerContext{};
    *GetCountedIdTable() = CountedIdTable{};
    EditWorkFixture::TearDown();
  }
  static int32_t References(int32_t list, int32_t id) {
    for (const CountedIdEntry& e : GetCountedIdTable()->lists[list]) {
      if (e.inUse != 0 && e.id == id) return e.count;
    }
    return 0;
  }
};

// The type is clamped, the model id follows the horse-model table only for
// real model ids (and -1), and the viewer is asked for the horse again.
TEST_F(EditDesignViewerTest, HorseTypeSetsTheModelIdByTheTable) {
  struct Case {
    int32_t type;
    int16_t entry;
    uint8_t storedType;
    uint16_t model;
  };
  for (const Case& c : {Case{3, 2710, 3, 2710}, Case{99, 2917, 57, 2917}, Case{-4, -1, 0, 0xFFFF},
                        Case{5, 2918, 5, 1234}, Case{6, -2, 6, 1234}}) {
    EditHorseRecord* horse = GetEditTableHorse(7);
    SetEditHorseInUse(horse, true);
    horse->look.bytes[0] = 20;
    horse->words28[1] = 1234;
    GetEditHorseModels()[c.storedType] = c.entry;
    GetModelViewerContext()->subject = -1;
    SetEditHorseType(7, c.type);
    EXPECT_EQ(horse->look.bytes[0], c.storedType) << c.type;
    EXPECT_EQ(horse->words28[1], c.model) << c.type;
    EXPECT_EQ(GetModelViewerContext()->subject, 37) << c.type;
  }
  // The type already stored changes nothing, not even the viewer.
  GetModelViewerContext()->subject = -1;
  SetEditHorseType(7, 6);
  EXPECT_EQ(GetModelViewerContext()->subject, -1);
}

TEST_F(EditDesignViewerTest, HorseSlidersWriteOnlyTheirCoatByte) {
  EditHorseRecord* horse = GetEditTableHorse(4);
  ResetHorseLook(&horse->look);
  EditSliderDesc slider;
  struct Case {
    int32_t code;
    int32_t value;
    int32_t byte;  // record byte changed, -1 none
    int32_t stored;
  };
  for (const Case& c : {Case{34, 3, 16, 3}, Case{40, 9, 22, 4}, Case{37, -2, 19, 0}, Case{33, 4, -1, 0},
                        Case{41, 4, -1, 0}}) {
    ResetHorseLook(&horse->look);
    EditHorseRecord before = *horse;
    slider.code = c.code;
    slider.value = c.value;
    ApplyEditHorseSlider(&slider, 4);
    if (c.byte >= 0) {
      EXPECT_EQ(horse->look.bytes[c.byte - 15], c.stored) << c.code;
      before.look.bytes[c.byte - 15] = horse->look.bytes[c.byte - 15];
    }
    EXPECT_EQ(std::memcmp(&before, horse, sizeof(before)), 0) << c.code;
  }
  ApplyEditHorseSlider(nullptr, 4);
}

// Each copy goes back whole into the current horse; copies 2 and 3 show
// the horse again, which numbers its animal row after its master row,
// copy 1 only marks it.
TEST_F(EditDesignViewerTest, HorseCopiesGoBackIntoTheCurrentHorse) {
  SetEditCurrent(EDIT_CURRENT_HORSE, 12);
  EditHorseRecord* horse = GetEditTableHorse(12);
  void (*const reverts[])() = {RevertEditHorseToCopy1, RevertEditHorseToCopy2, RevertEditHorseToCopy3};
  for (int32_t copy = 0; copy < 3; ++copy) {
    std::memset(horse, 0x11, sizeof(*horse));
    std::memset(GetEditWorkHorse(copy), 0x20 + copy, sizeof(EditHorseRecord));
    SetEditHorseInUse(GetEditWorkHorse(copy), true);
    GetModelViewerContext()->subject = -1;
    reverts[copy]();
    EditHorseRecord expected = *GetEditWorkHorse(copy);
    if (copy != 0) expected.dwords64[1] = 42;
    EXPECT_EQ(std::memcmp(horse, &expected, sizeof(*horse)), 0) << copy;
    EXPECT_EQ(GetModelViewerContext()->subject, copy == 0 ? -1 : 42) << copy;
  }
}

// Opening a soldier: an unused slot becomes a new soldier after the entry
// copy was taken, so the entry copy still shows it unused; a slot of 50 or
// more keeps the current soldier; -1 leaves none.
TEST_F(EditDesignViewerTest, ShowEditSoldierTakesTheCopiesAroundTheNewSoldier) {
  EditSoldierRecord* soldier = GetEditTableSoldier(3);
  std::memset(soldier, 0, sizeof(*soldier));
  ShowEditSoldier(3);
  EXPECT_EQ(GetEditCurrent(EDIT_CURRENT_SOLDIER), 3);
  EXPECT_TRUE(IsEditSoldierInUse(soldier));
  EXPECT_FALSE(IsEditSoldierInUse(GetEditWorkSoldier(0)));
  EXPECT_EQ(std::memcmp(GetEditWorkSoldier(1), soldier, sizeof(*soldier)), 0);
  EXPECT_EQ(GetModelViewerContext()->variantId, 3);
  EXPECT_EQ(GetModelViewerContext()->variant, soldier->bytes[5]);

  ShowEditSoldier(50);
  EXPECT_EQ(GetEditCurrent(EDIT_CURRENT_SOLDIER), 3);
  ShowEditSoldier(-1);
  EXPECT_EQ(GetEditCurrent(EDIT_CURRENT_SOLDIER), -1);
}

TEST_F(EditDesignViewerTest, SoldierArmourAndBodyShapeKeepTheirRanges) {
  EditSoldierRecord* soldier = GetEditTableSoldier(2);
  soldier->bytes[5] = 4;
  soldier->bytes[7] = 1;
  SetEditSoldierArmour(2, 60);
  SetEditSoldierBodyShape(2, 6);
  EXPECT_EQ(soldier->bytes[5], 4);
  EXPECT_EQ(soldier->bytes[7], 1);
  SetEditSoldierArmour(2, 59);
  SetEditSoldierBodyShape(2, 5);
  EXPECT_EQ(soldier->bytes[5], 59);
  EXPECT_EQ(soldier->bytes[7], 5);
  EXPECT_EQ(GetModelViewerContext()->variant, 59);
}

// A preview that moves on releases the slot it showed and takes one
// reference of the new slot; an unused slot hides the model but keeps its
// reference.
TEST_F(EditDesignViewerTest, FileListPreviewMovesItsReference) {
  SetEditHorseInUse(GetEditTableHorse(1), true);
  SetEditHorseInUse(GetEditTableHorse(2), false);
  int32_t shown = -1;
  ShowHorseInFileList(&shown, 1);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(References(kHorseList, 1), 1);
  EXPECT_EQ(GetModelViewerContext()->visible, 1);
  EXPECT_EQ(GetModelViewerContext()->subject, 31);

  ShowHorseInFileList(&shown, 2);
  EXPECT_EQ(References(kHorseList, 1), 0);
  EXPECT_EQ(References(kHorseList, 2), 1);
  EXPECT_EQ(GetModelViewerContext()->visible, 0);

  // Another holder of slot 1 keeps it cached across the preview's moves.
  ASSERT_TRUE(AddCountedId(1, GetCountedIdTable(), kHorseList));
  ShowHorseInFileList(&shown, 1);
  ShowHorseInFileList(&shown, 2);
  EXPECT_EQ(References(kHorseList, 1), 1);
  EXPECT_EQ(References(kHorseList, 2), 1);
  ShowHorseInFileList(nullptr, 1);
}

// A preview turned away by a full cache holds nothing: moving on later
// must not release the reference another holder took for that slot.
TEST_F(EditDesignViewerTest, APreviewTurnedAwayByAFullCacheReleasesNothing) {
  SetEditHorseInUse(GetEditTableHorse(1), true);
  CountedIdTable* table = GetCountedIdTable();
  for (CountedIdEntry& entry : table->lists[kHorseList]) {
    entry.id = -1;
    entry.inUse = 0;
    entry.count = 0;
  }
  for (int32_t id = 0; id < kCountedIdEntries; ++id) ASSERT_TRUE(AddCountedId(100 + id, table, kHorseList));
  int32_t shown = -1;
  ShowHorseInFileList(&shown, 1);
  EXPECT_EQ(shown, -1);
  ReleaseCountedId(100, table, kHorseList);
  int32_t other = -1;
  ShowHorseInFileList(&other, 1);
  ASSERT_EQ(References(kHorseList, 1), 1);
  ShowHorseInFileList(&shown, 101);  // the first preview moves on
  EXPECT_EQ(References(kHorseList, 1), 1);
}

// An empty filtered list asks for slot -1: the preview lets go of what it
// showed and hides the model, but no -1 entry enters the cache.
TEST_F(EditDesignViewerTest, APreviewOfNoSlotHoldsNothing) {
  SetEditHorseInUse(GetEditTableHorse(1), true);
  SetEditSoldierInUse(GetEditTableSoldier(1), true);
  int32_t horse = -1;
  int32_t soldier = -1;
  ShowHorseInFileList(&horse, 1);
  ShowSoldierInFileList(&soldier, 1);
  ShowHorseInFileList(&horse, -1);
  ShowSoldierInFileList(&soldier, -1);
  EXPECT_EQ(horse, -1);
  EXPECT_EQ(soldier, -1);
  EXPECT_EQ(GetModelViewerContext()->visible, 0);
  for (int32_t list : {kHorseList, kHorseList - 1}) {
    EXPECT_EQ(References(list, 1), 0) << list;
    EXPECT_EQ(References(list, -1), 0) << list;
  }
}

// Opening a banner works as opening a soldier: the entry copy still shows
// an unused slot, the page copy the new banner; a slot above 41 keeps the
// current banner. The stage's banner takes the design.
TEST_F(EditDesignViewerTest, ShowEditFlagTakesTheCopiesAroundTheNewFlag) {
  SetEditCurrent(EDIT_CURRENT_FLAG, 9);
  EditFlagRecord* flag = GetEditTableFlag(9);
  std::memset(flag, 0, sizeof(*flag));
  ShowEditFlag(9);
  EXPECT_TRUE(IsEditFlagInUse(flag));
  EXPECT_FALSE(IsEditFlagInUse(GetEditWorkFlag(0)));
  EXPECT_EQ(std::memcmp(GetEditWorkFlag(1), flag, sizeof(*flag)), 0);

  std::memset(GetEditWorkFlag(2), 0x33, sizeof(EditFlagRecord));
  RevertEditFlagToCopy3();
  EXPECT_EQ(std::memcmp(GetEditWorkFlag(2), flag, sizeof(*flag)), 0);
  RevertEditFlagToCopy1();
  EXPECT_FALSE(IsEditFlagInUse(flag));

  // Another slot opens the current banner again, its copies taken anew.
  ShowEditFlag(42);
  EXPECT_EQ(GetEditCurrent(EDIT_CURRENT_FLAG), 9);
  EXPECT_TRUE(IsEditFlagInUse(flag));
  ShowEditFlag(-1);
  EXPECT_EQ(GetEditCurrent(EDIT_CURRENT_FLAG), -1);
}

}  // namespace edit_design_viewer_test
