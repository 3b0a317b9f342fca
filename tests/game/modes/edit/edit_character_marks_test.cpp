// The edit menu's already-used marks: an entry is marked when an edit
// officer holds the character of the entry's officer; every rebuild starts
// from clear marks.

#include "game/modes/edit/edit_character_marks.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/game_state_root.h"
#include "game/modes/edit/edit_menu_work.h"
#include "tests/game/data/state/state_rules_fixture.h"

namespace {

class EditCharacterMarks : public state_rules::StateRulesTest {
 protected:
  void SetUp() override {
    StateRulesTest::SetUp();
    ASSERT_TRUE(CreateEditTable());
    work_ = CreateEditMenuWork();
    ASSERT_NE(work_, nullptr);
  }
  void TearDown() override {
    ReleaseEditMenuWork();
    DestroyEditTable();
    StateRulesTest::TearDown();
  }
  static void Hold(int32_t editOfficer, int32_t character) {
    GetEditTableOfficer(editOfficer)->data.reference = static_cast<int16_t>(character);
  }

  EditMenuWork* work_ = nullptr;
};

TEST_F(EditCharacterMarks, TheRecordStartsWithoutOfficersAndIsMadeOnce) {
  EXPECT_EQ(CreateEditMenuWork(), work_);
  for (int32_t i = 0; i < kEditMenuCharaEntries; ++i) {
    ASSERT_EQ(work_->entryOfficers[i], -1);
    ASSERT_EQ(work_->used[i], 0);
  }
}

TEST_F(EditCharacterMarks, AnEntryIsMarkedWhenAnEditOfficerHoldsItsOfficersCharacter) {
  SetRootOfficerCharacter(100, 500);
  SetRootOfficerCharacter(101, 501);
  SetRootOfficerCharacter(102, 2359);
  SetRootOfficerCharacter(103, -1);  // no character
  work_->entryOfficers[0] = 100;
  work_->entryOfficers[1] = 101;
  work_->entryOfficers[2] = 102;
  work_->entryOfficers[3] = 103;
  work_->entryOfficers[4] = 2103;  // no officer
  work_->entryOfficers[814] = 100;  // two entries of one officer: both marked
  work_->used[5] = 1;               // a stale mark goes
  Hold(0, 500);
  Hold(849, 2359);  // the last edit officer looked at
  Hold(850, 501);   // beyond the 850: not looked at
  Hold(1, -1);      // an edit officer without a character marks nothing
  Hold(2, 2360);    // outside the characters: nothing

  MarkUsedEditCharacters();

  const uint8_t expected[] = {1, 0, 1, 0, 0, 0};
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(work_->used[i], expected[i]) << "entry " << i;
  EXPECT_EQ(work_->used[814], 1);

  // A character given up is unmarked by the next rebuild.
  Hold(0, -1);
  MarkUsedEditCharacters();
  EXPECT_EQ(work_->used[0], 0);
  EXPECT_EQ(work_->used[814], 0);
  EXPECT_EQ(work_->used[2], 1);
}

TEST_F(EditCharacterMarks, WithoutTheEditTableNothingIsMarked) {
  SetRootOfficerCharacter(100, 0);
  work_->entryOfficers[0] = 100;
  work_->used[0] = 1;
  DestroyEditTable();
  MarkUsedEditCharacters();
  EXPECT_EQ(work_->used[0], 0);
}

}  // namespace

// The link command: a used slot takes an entry's character only while no
// slot holds it, and the marks follow every link made or cleared.
TEST_F(EditCharacterMarks, ALinkTakesAFreeCharacterOfAUsedSlotOnly) {
  SetRootOfficerCharacter(100, 500);
  SetRootOfficerCharacter(101, -1);
  work_->entryOfficers[0] = 100;
  work_->entryOfficers[1] = 101;   // an officer without a character
  work_->entryOfficers[2] = 2103;  // no officer
  auto use = [](int32_t slot) { SetEditOfficerInUse(&GetEditTableOfficer(slot)->data, true); };
  for (int32_t slot : {0, 1, 849}) {
    Hold(slot, -1);
    use(slot);
  }
  Hold(2, -1);  // slot 2 stays unused

  struct Case {
    const char* what;
    int32_t slot;
    int32_t entry;
  };
  const Case refused[] = {
      {"an unused slot", 2, 0},
      {"a slot outside the files", 850, 0},
      {"an entry without a character", 0, 1},
      {"an entry without an officer", 0, 2},
      {"an entry outside the list", 0, kEditMenuCharaEntries},
      {"a negative entry", 0, -1},
  };
  for (const Case& c : refused) {
    EXPECT_FALSE(LinkEditOfficerCharacter(c.slot, c.entry)) << c.what;
  }
  EXPECT_EQ(GetEditTableOfficer(0)->data.reference, -1);
  EXPECT_EQ(GetEditTableOfficer(2)->data.reference, -1);
  EXPECT_EQ(work_->used[0], 0);

  ASSERT_TRUE(LinkEditOfficerCharacter(849, 0));
  EXPECT_EQ(GetEditTableOfficer(849)->data.reference, 500);
  EXPECT_TRUE(HasEditOfficerLink(849));
  EXPECT_EQ(work_->used[0], 1);
  // Taken: neither another slot nor the same one links it again, even
  // with the mark gone stale.
  work_->used[0] = 0;
  EXPECT_FALSE(LinkEditOfficerCharacter(0, 0));
  EXPECT_FALSE(LinkEditOfficerCharacter(849, 0));
  EXPECT_EQ(GetEditTableOfficer(0)->data.reference, -1);

  EXPECT_FALSE(ClearEditOfficerLink(0)) << "no link to clear";
  EXPECT_FALSE(ClearEditOfficerLink(2)) << "unused";
  work_->used[0] = 1;
  ASSERT_TRUE(ClearEditOfficerLink(849));
  EXPECT_EQ(GetEditTableOfficer(849)->data.reference, -1);
  EXPECT_FALSE(HasEditOfficerLink(849));
  EXPECT_EQ(work_->used[0], 0);
  // Free again for another slot.
  EXPECT_TRUE(LinkEditOfficerCharacter(1, 0));
}
