// The store of the work records into the stored edit block, the army
// reference lists and the army edits that keep them right.

#include "game/modes/edit/edit_work_blocks.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "game/app/edit_table_access.h"
#include "game/data/state/edit_data_block.h"
#include "tests/game/app/edit_work_fixture.h"

namespace {

class EditWorkBlocksTest : public EditWorkFixture {
 protected:
  void SetUp() override {
    EditWorkFixture::SetUp();
    ASSERT_NE(GetEditDataBlock(), nullptr);
    // The rebuild drops whatever the lists held and registers the armies in the table, so each
    // test starts with lists that agree with it.
    RebuildArmyReferenceLists();
  }

  // Writes the table record only. The reference lists know nothing of the army until the test
  // calls ReassignEditGroupMembers or RebuildArmyReferenceLists. A design index of 255 stands for
  // no design, and `officers` must fit the record's member array, as its size is not checked.
  static EditArmyRecord* MakeArmy(int32_t n, std::vector<int16_t> officers, uint8_t soldier, uint8_t horse,
                                  uint8_t flag) {
    EditArmyRecord* army = GetEditTableArmy(n);
    std::memset(army, 0, sizeof *army);
    // After the memset each slot would name officer 0, so the empty ones have to be set to -1.
    for (int16_t& o : army->officers) o = -1;
    for (size_t i = 0; i < officers.size(); ++i) army->officers[i] = officers[i];
    // A nonzero word marks the army as in use. Registering and withdrawing both pass over an army
    // where it is 0.
    army->armyWord = 1;
    army->soldierIndex = soldier;
    army->horseIndex = horse;
    army->flagIndex = flag;
    return army;
  }

  static std::vector<int32_t> Armies(int32_t kind, int32_t entry) {
    std::vector<int32_t> out;
    const ArmyReferenceList* list = GetEditSavedEntry(kind, entry);
    // The list is a ring with the list object itself as sentinel, so the walk ends on coming back
    // to it. The keys come out in the order they were added.
    for (const ArmyReferenceNode* node = list->next; node != list; node = node->next) out.push_back(node->key);
    return out;
  }
};

// ========================================================== the stored block

TEST_F(EditWorkBlocksTest, StoringCopiesTheSavedPartsOnly) {
  EditTableBlock& work = GetEditTable()->block;
  work.officers[3].data.flags = 0x41;
  // The work table is larger than the stored block: officer 850 and flag 20 are work records with
  // no stored counterpart. The highest stored index of the soldiers and horses is used to catch a
  // copy that stops one short.
  work.officers[kEditOfficerCount].data.flags = 0x42;  // officer 850 has no stored record
  work.soldiers[kEditSoldierCount - 1].text[0] = 'S';
  work.horses[kEditHorseCount - 1].look.name[0] = 'H';
  work.flags[0].bytes[12 - 5] = 9;
  work.flags[kEditFlagCount].bytes[12 - 5] = 9;  // flag 20 is not stored and keeps its byte
  work.armies[39].name[0] = 'A';

  ASSERT_TRUE(SyncEditWorkBlocks(0));
  const EditDataBlock* stored = GetEditDataBlock();
  EXPECT_EQ(GetStoredEditOfficer(3)->data.flags, 0x41);
  EXPECT_EQ(GetStoredEditOfficer(kEditOfficerCount), nullptr);
  EXPECT_EQ(stored->soldiers[kEditSoldierCount - 1].text[0], 'S');
  EXPECT_EQ(stored->horses[kEditHorseCount - 1].look.name[0], 'H');
  EXPECT_EQ(stored->armies[39].name[0], 'A');
  // Storing is not a plain copy out: it also changes its source, so the work flag loses this byte
  // along with the stored one.
  EXPECT_EQ(work.flags[0].bytes[12 - 5], 0) << "cleared in the work record too";
  EXPECT_EQ(stored->flags[0].bytes[12 - 5], 0);
  EXPECT_EQ(work.flags[kEditFlagCount].bytes[12 - 5], 9);
}

TEST_F(EditWorkBlocksTest, TheModeDecidesWhetherItStores) {
  EditTableBlock& work = GetEditTable()->block;
  struct Case {
    int32_t mode;
    int32_t modeWord;
    bool stores;
  };
  // Modes 0 and 1 store even with word 7, which stops mode 2. Mode -1 leaves the choice to the
  // word: 1 stores and 2 does not.
  const Case cases[] = {
      {0, 7, true},  {1, 7, true},  {2, 0, true},   {-1, 1, true},
      {2, 7, false}, {-1, 2, false},
      // The reset's -1 names no mode: a save must still carry the edits.
      {-1, -1, true},
  };
  for (const Case& c : cases) {
    work.current[EDIT_CURRENT_EXTRA] = c.modeWord;
    work.officers[0].data.flags = 0;
    // Mode 0 first puts a known 0 into the stored record under the same mode word. A 5 found there
    // afterwards can only come from the call under test.
    ASSERT_TRUE(SyncEditWorkBlocks(0));
    work.officers[0].data.flags = 5;
    EXPECT_EQ(SyncEditWorkBlocks(c.mode), c.stores) << c.mode << " " << c.modeWord;
    EXPECT_EQ(GetStoredEditOfficer(0)->data.flags, c.stores ? 5 : 0) << c.mode << " " << c.modeWord;
  }
}

TEST_F(EditWorkBlocksTest, NothingStoresWithoutTheTable) {
  DestroyEditTable();
  EXPECT_FALSE(SyncEditWorkBlocks(0));
  EXPECT_FALSE(IsEditFileInAnyArmy(EDIT_KIND_OFFICER, 0));
  EXPECT_FALSE(WithdrawEditGroup(0));
  // These two return nothing, so the check is that they come back at all without a table.
  ReassignEditGroupMembers(0);
  ApplyEditOfficerData(EDIT_KIND_ARMY, 0);
  // The fixture's own tear-down then runs with a table in place, as it does after the other tests.
  ASSERT_TRUE(CreateEditTable());
}

// ================================================================= one list

TEST_F(EditWorkBlocksTest, AListTakesAtMostItsCapacityAndReusesFreedNodes) {
  ArmyReferenceList* list = GetEditSavedEntry(EDIT_KIND_OFFICER, 0);
  // Armies 0..39 fill the list, and the adds of 40..44 are dropped without a sign to the caller.
  for (int32_t army = 0; army < 45; ++army) AddArmyToList(list, army);
  EXPECT_EQ(CountArmyReferences(list), 40) << "a full list drops the add";
  EXPECT_EQ(FindListNodeByKey(40, list), nullptr);
  EXPECT_EQ(list->cursor, list->next);

  // Remove the cursor's node, the last node and a middle one.
  list->cursor = FindListNodeByKey(39, list);
  EXPECT_EQ(RemoveArmyNode(list, list->cursor), 39);
  EXPECT_EQ(list->cursor, list->next) << "past the last node the cursor goes to the first";
  EXPECT_EQ(RemoveArmyNode(list, FindListNodeByKey(10, list)), 10);
  EXPECT_EQ(CountArmyReferences(list), 38);
  // AddArmyToList does not look for duplicates: 30 and 31 are already in the list and go in a
  // second time. They take the two freed nodes, 38 + 2 = 40, and 32 finds the list full.
  AddArmyToList(list, 30);
  AddArmyToList(list, 31);
  AddArmyToList(list, 32);
  EXPECT_EQ(CountArmyReferences(list), 40);
  std::vector<int32_t> expected;
  for (int32_t a = 0; a < 39; ++a) {
    if (a != 10) expected.push_back(a);
  }
  expected.push_back(30);
  expected.push_back(31);
  EXPECT_EQ(Armies(EDIT_KIND_OFFICER, 0), expected) << "the two freed nodes came back in order";

  // Foreign nodes and the sentinel are refused; the list stays whole.
  ArmyReferenceNode stranger;
  // A successful removal returns the node's army number, so -1 is free to mean refused.
  EXPECT_EQ(RemoveArmyNode(list, &stranger), -1);
  EXPECT_EQ(RemoveArmyNode(list, list), -1);
  EXPECT_EQ(RemoveArmyNode(list, nullptr), -1);
  EXPECT_EQ(RemoveArmyNode(list, FindListNodeByKey(0, GetEditSavedEntry(EDIT_KIND_OFFICER, 1))), -1);
  EXPECT_EQ(CountArmyReferences(list), 40);

  // 30 and 31 stand twice in `expected` and twice in the list. Each lookup finds the first node
  // left with that key, so the loop still empties the list.
  for (int32_t a : expected) RemoveArmyNode(list, FindListNodeByKey(a, list));
  EXPECT_EQ(CountArmyReferences(list), 0);
  // An empty list has no cursor, and its links point back at the list itself.
  EXPECT_EQ(list->cursor, nullptr);
  EXPECT_EQ(list->next, list);
  EXPECT_EQ(list->prev, list);
  EXPECT_EQ(FindListNodeByKey(0, list), nullptr);
}

TEST_F(EditWorkBlocksTest, AListGetsItsPoolOnTheFirstAdd) {
  // A list made outside the table has no nodes yet, so lookup, removal and the empty check all
  // have to work before any pool exists.
  ArmyReferenceList bare;
  EXPECT_EQ(FindListNodeByKey(3, &bare), nullptr);
  EXPECT_EQ(RemoveArmyNode(&bare, bare.next), -1);
  EXPECT_TRUE(bare.IsEmpty());
  AddArmyToList(&bare, 3);
  EXPECT_EQ(CountArmyReferences(&bare), 1);
  EXPECT_NE(FindListNodeByKey(3, &bare), nullptr);
  // The first add sets up both buffers, each with the capacity of 40 in its first word.
  EXPECT_EQ(bare.bufferA.words[0], kArmyReferenceCapacity);
  EXPECT_EQ(bare.bufferB.words[0], kArmyReferenceCapacity);
}

// ===================================================== the lists of the table

TEST_F(EditWorkBlocksTest, RegisteringAndWithdrawingFollowTheArmy) {
  // 849, 49, 149 and 19 are the last officer, soldier, horse and flag that have a list. 850 is one
  // past the officers, -1 is an empty slot and 12 fills two slots.
  MakeArmy(5, {12, 849, 850, -1, 12}, 49, 149, 19);
  ReassignEditGroupMembers(5);
  EXPECT_EQ(Armies(EDIT_KIND_OFFICER, 12), std::vector<int32_t>{5}) << "a member twice is registered once";
  EXPECT_TRUE(IsArmyInReferenceList(849, 5, EDIT_KIND_OFFICER));
  EXPECT_TRUE(IsArmyInReferenceList(49, 5, EDIT_KIND_SOLDIER));
  EXPECT_TRUE(IsArmyInReferenceList(149, 5, EDIT_KIND_HORSE));
  EXPECT_TRUE(IsArmyInReferenceList(19, 5, EDIT_KIND_FLAG));
  EXPECT_TRUE(IsEditFileInAnyArmy(EDIT_KIND_FLAG, 19));
  EXPECT_FALSE(IsEditFileInAnyArmy(EDIT_KIND_FLAG, 18));

  // No design index, or one past what the lists cover, registers nothing.
  MakeArmy(6, {}, 100, 255, 42);
  ReassignEditGroupMembers(6);
  MakeArmy(7, {}, 60, 170, 30);
  ReassignEditGroupMembers(7);
  // Soldier 49 is still registered by army 5. The loop shows that 100 and 60 were dropped and not
  // folded onto some valid soldier, and the horse check below does the same for index 0.
  for (int32_t s = 0; s < kEditSoldierCount; ++s) EXPECT_EQ(IsEditFileInAnyArmy(EDIT_KIND_SOLDIER, s), s == 49) << s;
  EXPECT_FALSE(IsEditFileInAnyArmy(EDIT_KIND_HORSE, 0));

  // An army not in use is neither registered nor withdrawn.
  MakeArmy(8, {1}, 0, 0, 0)->armyWord = 0;
  ReassignEditGroupMembers(8);
  EXPECT_FALSE(IsEditFileInAnyArmy(EDIT_KIND_OFFICER, 1));
  GetEditTableArmy(5)->armyWord = 0;
  // The call answers true although it withdrew nothing, so the result does not tell whether any
  // reference was removed.
  EXPECT_TRUE(WithdrawEditGroup(5));
  EXPECT_TRUE(IsArmyInReferenceList(12, 5, EDIT_KIND_OFFICER));

  // Withdrawing removes the first match of each list only.
  GetEditTableArmy(5)->armyWord = 1;
  // The direct add skips the duplicate check, so officer 12's list now holds army 5 twice. The
  // army also names 12 in two slots, yet withdrawing takes out a single node and one is left.
  AddArmyToList(GetEditSavedEntry(EDIT_KIND_OFFICER, 12), 5);
  EXPECT_TRUE(WithdrawEditGroup(5));
  EXPECT_EQ(Armies(EDIT_KIND_OFFICER, 12), std::vector<int32_t>{5});
  EXPECT_FALSE(IsArmyInReferenceList(849, 5, EDIT_KIND_OFFICER));
  EXPECT_FALSE(IsArmyInReferenceList(149, 5, EDIT_KIND_HORSE));

  // -1 and kinds without lists answer false.
  EXPECT_FALSE(IsArmyInReferenceList(-1, 5, EDIT_KIND_OFFICER));
  EXPECT_FALSE(IsArmyInReferenceList(12, -1, EDIT_KIND_OFFICER));
  EXPECT_FALSE(IsArmyInReferenceList(12, 5, EDIT_KIND_ARMY));
  EXPECT_FALSE(IsEditFileInAnyArmy(EDIT_KIND_OFFICER, -1));
  EXPECT_FALSE(IsEditFileInAnyArmy(EDIT_KIND_ARMY, 0));
  // The army comes first here and the list entry second, the reverse of IsArmyInReferenceList.
  // This removes the reference left over above, and the repeat finds nothing and does no harm.
  RemoveArmyReference(5, 12, EDIT_KIND_OFFICER);
  EXPECT_FALSE(IsEditFileInAnyArmy(EDIT_KIND_OFFICER, 12));
  RemoveArmyReference(5, 12, EDIT_KIND_OFFICER);
  AddArmyReference(9, 12, EDIT_KIND_OFFICER);
  // Unlike AddArmyToList, this one checks first, so army 9 is listed once.
  AddArmyReference(9, 12, EDIT_KIND_OFFICER);
  EXPECT_EQ(Armies(EDIT_KIND_OFFICER, 12), std::vector<int32_t>{9});
}

TEST_F(EditWorkBlocksTest, TheRebuildRegistersEveryArmyInUse) {
  MakeArmy(0, {3}, 1, 2, 3);
  MakeArmy(39, {3, 4}, 1, 255, 255);
  // Army 20 does not use horse 7, so a rebuild that only added references would leave this one
  // standing.
  AddArmyToList(GetEditSavedEntry(EDIT_KIND_HORSE, 7), 20);  // stale
  RebuildArmyReferenceLists();
  // The armies are taken in rising number, which gives each list that order.
  EXPECT_EQ(Armies(EDIT_KIND_OFFICER, 3), (std::vector<int32_t>{0, 39}));
  EXPECT_EQ(Armies(EDIT_KIND_SOLDIER, 1), (std::vector<int32_t>{0, 39}));
  EXPECT_EQ(Armies(EDIT_KIND_HORSE, 2), std::vector<int32_t>{0});
  EXPECT_FALSE(IsEditFileInAnyArmy(EDIT_KIND_HORSE, 7));
}

// ============================================================== copies back

TEST_F(EditWorkBlocksTest, AnArmyCopyMovesItsReferences) {
  MakeArmy(2, {10}, 0, 0, 0);
  RebuildArmyReferenceLists();
  SetEditCurrent(EDIT_CURRENT_ARMY, 2);
  EditArmyRecord* copy = GetEditWorkArmy(1);
  *copy = *GetEditTableArmy(2);
  copy->officers[0] = 11;
  copy->flagIndex = 255;
  // The references to drop are known only from the table record as it was, with officer 10 and
  // flag 0. They have to be withdrawn before the copy overwrites it, and the new members
  // registered after. Soldier 0 is in both versions and must come out registered.
  ApplyEditOfficerData(EDIT_KIND_ARMY, 1);
  EXPECT_EQ(GetEditTableArmy(2)->officers[0], 11);
  EXPECT_FALSE(IsEditFileInAnyArmy(EDIT_KIND_OFFICER, 10));
  EXPECT_TRUE(IsArmyInReferenceList(11, 2, EDIT_KIND_OFFICER));
  EXPECT_FALSE(IsEditFileInAnyArmy(EDIT_KIND_FLAG, 0));
  EXPECT_TRUE(IsArmyInReferenceList(0, 2, EDIT_KIND_SOLDIER));
}

TEST_F(EditWorkBlocksTest, ADesignCopyGoesToTheCurrentSlotOfItsKind) {
  SetEditCurrent(EDIT_CURRENT_SOLDIER, 4);
  SetEditCurrent(EDIT_CURRENT_HORSE, 5);
  SetEditCurrent(EDIT_CURRENT_FLAG, 6);
  GetEditWorkSoldier(2)->text[0] = 's';
  GetEditWorkHorse(1)->look.name[0] = 'h';
  GetEditWorkFlag(0)->text[0] = 'f';
  // The kind picks both the work slots read and the current number written to. The second argument
  // is the work slot, so soldier copy 2 lands in table record 4.
  ApplyEditOfficerData(EDIT_KIND_SOLDIER, 2);
  ApplyEditOfficerData(EDIT_KIND_HORSE, 1);
  ApplyEditOfficerData(EDIT_KIND_FLAG, 0);
  EXPECT_EQ(GetEditTableSoldier(4)->text[0], 's');
  EXPECT_EQ(GetEditTableHorse(5)->look.name[0], 'h');
  EXPECT_EQ(GetEditTableFlag(6)->text[0], 'f');

  // Another kind, a copy outside the work slots or no current record
  // changes nothing.
  ApplyEditOfficerData(EDIT_KIND_COUNT, 0);
  ApplyEditOfficerData(EDIT_KIND_SOLDIER, kEditWorkSlotCount);
  SetEditCurrent(EDIT_CURRENT_SOLDIER, -1);
  // The new letter would show in record 4 if the copy still went to the earlier slot.
  GetEditWorkSoldier(2)->text[0] = 't';
  ApplyEditOfficerData(EDIT_KIND_SOLDIER, 2);
  EXPECT_EQ(GetEditTableSoldier(4)->text[0], 's');
}

TEST_F(EditWorkBlocksTest, AnOfficerCopyGoesToTheCurrentOfficer) {
  SetEditCurrent(EDIT_CURRENT_OFFICER, 7);
  GetEditWorkOfficer(2)->data.flags = 0x21;
  ApplyEditOfficerData(EDIT_KIND_OFFICER, 2);
  EXPECT_EQ(GetEditTableOfficer(7)->data.flags, 0x21);
}

// ==================================================================== saving

TEST_F(EditWorkBlocksTest, TheSaveStoresTheWorkBlocksFirst) {
  GetEditTable()->block.armies[1].name[0] = 'Z';
  StartEditDataSave();
  // The letter was written to the work table alone, so finding it here shows that starting a save
  // runs the store itself.
  EXPECT_EQ(GetEditDataBlock()->armies[1].name[0], 'Z');
}

}  // namespace
