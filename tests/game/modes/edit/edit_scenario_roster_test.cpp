// The scenario roster over a small realm with the minimum officer count
// read from the parameter file: which slot an added officer takes and
// what its addition or replacement writes, when a created officer may
// leave the scenario and what its removal writes, and the selectable
// flags with their snapshot.

#include "game/modes/edit/edit_scenario_roster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/officer_record.h"
#include "game/realm/edit_officer_sync.h"
#include "tests/game/realm/realm_param_world.h"

namespace {

// Removal has to leave this many officers in play. With 3 as the minimum, an officer may leave
// when 4 are in play and not when 3 are.
constexpr int32_t kMinimumInPlay = 3;

// A created officer exists in two places here: the stored record in the edit data block, reached
// by Created(), and the scenario slot it is added to, reached by SlotData(). The two numbers are
// independent. Stored officer 7 may sit in slot 1, and then its realm officer is 850 + 1 = 851,
// not 857.
class EditScenarioRoster : public realm_world::RealmParamWorld {
 protected:
  void SetUp() override {
    RealmParamWorld::SetUp();
    // The remainder 999 tells truncation from rounding: 3999 rounded would give 4, and the removal
    // case with 4 officers in play would then be refused.
    Start({{kMinimumOfficersParam, kMinimumInPlay * 1000 + 999}});  // truncated to 3
    ASSERT_NE(GetEditOfficerTable(), nullptr);
    // With every officer out of play, the counts that removal checks depend only on what a test
    // puts in play itself.
    for (int32_t officer = 0; officer < kOfficerCount; ++officer) Officer(officer)->live.state = 0;
  }
  static OfficerRecord* Officer(int32_t officer) { return GetOfficerRecord(GetOfficerTable(), officer); }
  static EditOfficerData* SlotData(int32_t slot) { return GetEditOfficerEntry(GetEditOfficerTable(), slot); }
  // Slot `slot` holds a created officer in play, standing in `land`.
  static void UseSlot(int32_t slot, int32_t land = -1) {
    // The entry is written directly, without the add functions. The link 7 and the name "Kept"
    // differ from a reset entry, so a test can see whether a slot was left alone or cleared.
    SetEditOfficerInUse(SlotData(slot), true);
    SlotData(slot)->reference = 7;
    std::strcpy(SlotData(slot)->name, "Kept");
    Officer(850 + slot)->live.state = 1;
    Officer(850 + slot)->live.extra = static_cast<int8_t>(land);
  }
  static void InPlay(int32_t first, int32_t count) {
    // The tests start at officer 100, well below 850, so these officers count towards the minimum
    // without belonging to any created slot.
    for (int32_t officer = first; officer < first + count; ++officer) Officer(officer)->live.state = 1;
  }
  static EditOfficerRecord& Created(int32_t created) { return GetEditDataBlock()->officers[created]; }
  // Stored created officer `created` in use as the officer files leave
  // it: it names its own realm officer 850 + created.
  static void StoreCreated(int32_t created, const char* name) {
    EditOfficerRecord& record = Created(created);
    // Initialising comes first, so each field not set below holds its initial value and the fields
    // set below are not lost.
    EditOfficer::InitWithParts(&record);
    SetEditOfficerInUse(&record.data, true);
    std::strcpy(record.data.name, name);
    // A link other than -1, so that a new slot which wrongly copied it would show.
    record.data.reference = 30;
    record.appearance.officer = static_cast<int16_t>(850 + created);
  }
  // The first three values live in the look part and the fourth in the officer part. The fourth is
  // unsigned, so only its upper limit can be broken.
  static void Stats(int32_t created, int16_t stat1, int16_t stat2, int16_t stat3, uint16_t wordB) {
    EditOfficerRecord& record = Created(created);
    record.appearance.stats[0] = stat1;
    record.appearance.stats[1] = stat2;
    record.appearance.stats[2] = stat3;
    record.officer.wordB = wordB;
  }
};

TEST_F(EditScenarioRoster, AnAddedOfficerTakesTheFirstFreeSlot) {
  EXPECT_EQ(FindFreeScenarioSlot(), 0);
  UseSlot(0);
  // Slots 0 and 2 leave a gap at 1, which shows that the search returns the lowest free slot and
  // not the one after the last used.
  UseSlot(2);
  EXPECT_EQ(FindFreeScenarioSlot(), 1);
  for (int32_t slot = 0; slot < kScenarioCreatedSlots; ++slot) UseSlot(slot);
  EXPECT_EQ(FindFreeScenarioSlot(), -1) << "system text " << kTextNoFreeScenarioSlot;
  // The entry table goes on past the scenario's slots. Freeing the entry just behind them proves
  // that the search stops at its own limit and not at the table's end.
  SetEditOfficerInUse(SlotData(kScenarioCreatedSlots), false);
  EXPECT_EQ(FindFreeScenarioSlot(), -1) << "slot 850 is no scenario slot";
}

TEST_F(EditScenarioRoster, ANewCreatedOfficerTakesTheFirstFreeSlotAndItsValues) {
  UseSlot(0);
  StoreCreated(7, "Seven");
  Stats(7, 300, 400, 500, 600);
  // When the officer is not in the scenario yet, this call does more than decide: it also stores
  // the officer, so the slot is already filled when it returns.
  const CreatedOfficerAddition added = DecideCreatedOfficer(7);
  EXPECT_EQ(added.slot, 1);
  EXPECT_FALSE(added.replaces);
  EXPECT_EQ(added.text, 0);
  const EditOfficerData* slot = SlotData(1);
  EXPECT_TRUE(IsEditOfficerInUse(slot));
  EXPECT_STREQ(slot->name, "Seven");
  EXPECT_EQ(slot->reference, -1) << "a new slot copies no master officer";
  EXPECT_EQ(Officer(851)->live.state, 1);
  // Stat 3, stat 1, stat 2 and the officer block's second word.
  EXPECT_EQ(Officer(851)->live.statW1, 500);
  EXPECT_EQ(Officer(851)->live.statW2, 300);
  EXPECT_EQ(Officer(851)->live.statW3, 400);
  EXPECT_EQ(Officer(851)->live.statW4, 600);
  const CharacterRecord* character = GetCharacterRecord(GetCharacterTable(), 851);
  // The person number follows the slot: 1020 + 1.
  EXPECT_EQ(character->person, 1021);
  EXPECT_EQ(character->officer, 851) << "the slot's look names the slot's own officer";
  EXPECT_EQ(Officer(851)->master.wordB, 600);
  // The stored look names officer 857. Storing it points the look at 851 first, otherwise the
  // officer part would land on another slot's officer.
  EXPECT_EQ(Officer(857)->master.wordB, 0) << "the created officer's number names no officer here";
  EXPECT_EQ(FindCreatedOfficerSlot(7), 1);
}

// Adding directly asks nothing and takes a new slot each time, which gives two copies in slots 0
// and 1. The decision then finds the later copy and leaves the writing to the confirm call.
TEST_F(EditScenarioRoster, AnOfficerAlreadyInTheScenarioIsReplacedOnlyOnConfirmAndKeepsItsLink) {
  StoreCreated(7, "Seven");
  ASSERT_EQ(AddCreatedOfficer(7), 0);
  ASSERT_EQ(AddCreatedOfficer(7), 1) << "added twice straight, as a save from before could hold";
  // 12 differs both from the stored record's 30 and from a new slot's -1, so finding it after the
  // replacement proves that the slot's own link was kept. Neither this change nor the one to the
  // option stops the officer from being recognised.
  SlotData(1)->reference = 12;
  Created(7).data.option103 = 9;  // changed in the editor since, the same officer still
  Stats(7, 20, 30, 40, 50);
  const CreatedOfficerAddition asked = DecideCreatedOfficer(7);
  EXPECT_EQ(asked.slot, 1) << "the last slot that holds the officer";
  EXPECT_TRUE(asked.replaces);
  EXPECT_EQ(asked.text, 0);
  EXPECT_NE(SlotData(1)->option103, 9) << "nothing written before the answer";
  EXPECT_FALSE(IsEditOfficerInUse(SlotData(2))) << "no new slot taken";

  // The confirm call tests the slot again instead of relying on the earlier decision: it must be
  // in use and hold this same officer, or nothing is replaced.
  EXPECT_FALSE(ConfirmReplaceCreatedOfficer(7, 2)) << "a slot not in use";
  StoreCreated(8, "Eight");
  EXPECT_FALSE(ConfirmReplaceCreatedOfficer(8, 1)) << "a slot holding another officer";
  ASSERT_TRUE(ConfirmReplaceCreatedOfficer(7, 1));
  EXPECT_EQ(SlotData(1)->option103, 9);
  EXPECT_EQ(SlotData(1)->reference, 12) << "the master link stays";
  // From the stats 20, 30, 40 and 50, the third goes to the first live value, and the officer
  // part's 50 goes to the fourth.
  EXPECT_EQ(Officer(851)->live.statW1, 40);
  EXPECT_EQ(Officer(851)->live.statW4, 50);
  EXPECT_NE(SlotData(0)->option103, 9) << "the other copy is left";
}

TEST_F(EditScenarioRoster, WithEverySlotInUseANewOfficerIsRefused) {
  for (int32_t slot = 0; slot < kScenarioCreatedSlots; ++slot) UseSlot(slot);
  StoreCreated(7, "Seven");
  // A copy of the first entry, compared byte for byte afterwards, shows that a refused addition
  // does not overwrite a slot in use.
  const EditOfficerData before = *SlotData(0);
  const CreatedOfficerAddition refused = DecideCreatedOfficer(7);
  EXPECT_EQ(refused.slot, -1);
  EXPECT_FALSE(refused.replaces);
  EXPECT_EQ(refused.text, kTextNoFreeScenarioSlot);
  EXPECT_EQ(std::memcmp(SlotData(0), &before, sizeof before), 0);
  EXPECT_EQ(AddCreatedOfficer(7), -1);
}

TEST_F(EditScenarioRoster, OnlyStoredCreatedOfficersInUseCanBeAdded) {
  StoreCreated(7, "");
  // StoreCreated marks the record as in use, so the flag has to be cleared after it.
  SetEditOfficerInUse(&Created(7).data, false);
  // An unused slot's reset record equals an unnamed record: never a match.
  EXPECT_EQ(FindCreatedOfficerSlot(7), -1);
  // Numbers on both sides of the valid range and an unused record are refused with text -1, which
  // keeps them apart from a full scenario, where the text is a real message number.
  for (const int32_t created : {-1, 7, 850}) {
    const CreatedOfficerAddition refused = DecideCreatedOfficer(created);
    EXPECT_EQ(refused.slot, -1) << created;
    EXPECT_EQ(refused.text, -1) << created;
    EXPECT_EQ(AddCreatedOfficer(created), -1) << created;
  }
  // Slot 0 is the first free one, so a wrongly accepted officer would have shown up here and in
  // officer 850.
  EXPECT_FALSE(IsEditOfficerInUse(SlotData(0)));
  EXPECT_EQ(Officer(850)->live.state, 0);
}

// The first and fourth live values accept 0 to 1000, the second and third 1 to 1000. A value
// outside its range is skipped, not clamped: a first stat of 0 leaves the second live value at 8,
// while a third stat of 0 is written as 0.
TEST_F(EditScenarioRoster, TheValuesAreTakenOnlyWithinTheirRanges) {
  struct Case {
    const char* name;
    int16_t stat1, stat2, stat3;
    uint16_t wordB;
    uint16_t w1, w2, w3, w4;  // expected; the officer starts at 7, 8, 9, 10
  };
  const Case cases[] = {
      {"all in range", 1, 1, 0, 0, 0, 1, 1, 0},
      {"the tops", 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000},
      {"above", 1001, 1001, 1001, 1001, 7, 8, 9, 10},
      {"zero where 1 is the least", 0, 0, 0, 0, 0, 8, 9, 0},
      {"negative", -1, -1, -1, 0, 7, 8, 9, 0},
  };
  StoreCreated(7, "Seven");
  for (const Case& c : cases) {
    OfficerStateBlock& live = Officer(853)->live;
    // Four different start values, set again for each case, tell a kept value from a written one
    // and from one that went to the wrong place.
    live.statW1 = 7;
    live.statW2 = 8;
    live.statW3 = 9;
    live.statW4 = 10;
    Stats(7, c.stat1, c.stat2, c.stat3, c.wordB);
    CopyCreatedOfficerValues(7, 3);
    EXPECT_EQ(live.statW1, c.w1) << c.name;
    EXPECT_EQ(live.statW2, c.w2) << c.name;
    EXPECT_EQ(live.statW3, c.w3) << c.name;
    EXPECT_EQ(live.statW4, c.w4) << c.name;
  }
  // Without a stored record: 0, 1, 1, the fourth left.
  Officer(853)->live.statW4 = 10;
  CopyCreatedOfficerValues(850, 3);
  EXPECT_EQ(Officer(853)->live.statW1, 0);
  EXPECT_EQ(Officer(853)->live.statW2, 1);
  EXPECT_EQ(Officer(853)->live.statW3, 1);
  EXPECT_EQ(Officer(853)->live.statW4, 10);
  // Slot 850 would reach officer 850 + 850 = 1700, so a mark there shows whether the slot's limit
  // is checked.
  Officer(1700)->live.statW1 = 5;
  for (const int32_t slot : {-1, 850}) CopyCreatedOfficerValues(7, slot);
  EXPECT_EQ(Officer(1700)->live.statW1, 5) << "slot 850 is no scenario slot";
}

// Land 0 is a real place, so only a negative land counts as not placed. Both placed cases have
// enough officers in play, which leaves the placement as their only reason for refusal.
TEST_F(EditScenarioRoster, RemovalIsRefusedForPlacedOfficersAndASmallCast) {
  struct Case {
    const char* name;
    int32_t slot;
    int32_t land;
    int32_t othersInPlay;
    int32_t result;
  };
  // The slot's own officer is in play too, so in play = others + 1.
  const Case cases[] = {
      {"allowed", 4, -1, kMinimumInPlay, 0},
      {"at the minimum", 4, -1, kMinimumInPlay - 1, kTextTooFewOfficersInPlay},
      {"below the minimum", 4, -1, 0, kTextTooFewOfficersInPlay},
      {"placed", 4, 0, kMinimumInPlay, kTextCreatedOfficerPlaced},
      {"placed in land 23", 4, 23, kMinimumInPlay, kTextCreatedOfficerPlaced},
      {"slot -1", -1, -1, kMinimumInPlay, -1},
      {"slot 850", 850, -1, kMinimumInPlay, -1},
      {"slot not in use", 5, -1, kMinimumInPlay, -1},
  };
  for (const Case& c : cases) {
    // The realm is rebuilt by hand for each case, because the framework does so only once per test
    // and the officers in play would otherwise add up from case to case.
    TearDown();
    SetUp();
    UseSlot(4, c.land);
    InPlay(100, c.othersInPlay);
    EXPECT_EQ(CheckRemoveCreatedOfficer(c.slot), c.result) << c.name;
    const EditOfficerData before = *SlotData(4);
    const int8_t state = Officer(854)->live.state;
    // The confirm call makes the same check itself and succeeds just where the check gave 0. A
    // refusal has to leave both the slot's entry and the officer's state as they were.
    EXPECT_EQ(ConfirmRemoveCreatedOfficer(c.slot), c.result == 0) << c.name;
    if (c.result != 0) {
      EXPECT_EQ(std::memcmp(SlotData(4), &before, sizeof before), 0) << c.name;
      EXPECT_EQ(Officer(854)->live.state, state) << c.name;
    }
  }
}

TEST_F(EditScenarioRoster, RemovalResetsTheSlotAndTakesTheOfficerOutOfTheScenario) {
  UseSlot(4);
  UseSlot(5);
  // Five officers are in play with the two slots, so four remain after the removal.
  InPlay(100, kMinimumInPlay);
  ASSERT_TRUE(ConfirmRemoveCreatedOfficer(4));
  const EditOfficerData* data = SlotData(4);
  EXPECT_FALSE(IsEditOfficerInUse(data));
  EXPECT_EQ(data->reference, -1) << "no master link left behind";
  EXPECT_EQ(data->name[0], '\0');
  EXPECT_EQ(Officer(854)->live.state, 0);
  EXPECT_EQ(FindFreeScenarioSlot(), 0);
  EXPECT_TRUE(IsEditOfficerInUse(SlotData(5))) << "the neighbour stays";
  EXPECT_EQ(Officer(855)->live.state, 1);
  // Four are still in play, enough for another removal, so this refusal comes from the empty slot
  // and not from the minimum.
  EXPECT_FALSE(ConfirmRemoveCreatedOfficer(4)) << "already removed";
}

TEST_F(EditScenarioRoster, CancellingTheSelectableListRestoresEveryFlag) {
  // Officers 0 and 2102 are the two ends of the valid range.
  ASSERT_TRUE(ToggleSelectableOfficer(0));
  ASSERT_TRUE(ToggleSelectableOfficer(2102));
  EXPECT_EQ(CountSelectableOfficers(), 2);
  const auto snapshot = std::make_unique<SelectableSnapshot>();
  // A snapshot that was not taken must be refused, since copying its empty flags would clear both
  // officers just selected.
  EXPECT_FALSE(RestoreSelectableSnapshot(snapshot.get())) << "nothing taken";
  EXPECT_TRUE(IsOfficerSelectable(0));

  TakeSelectableSnapshot(snapshot.get());
  ASSERT_TRUE(ToggleSelectableOfficer(0));
  ASSERT_TRUE(ToggleSelectableOfficer(900));
  ASSERT_TRUE(ToggleSelectableOfficer(901));
  EXPECT_FALSE(IsOfficerSelectable(0));
  // One of the two was switched off and two were added: 2 - 1 + 2 = 3.
  EXPECT_EQ(CountSelectableOfficers(), 3);
  ASSERT_TRUE(RestoreSelectableSnapshot(snapshot.get()));
  EXPECT_TRUE(IsOfficerSelectable(0));
  EXPECT_TRUE(IsOfficerSelectable(2102));
  EXPECT_FALSE(IsOfficerSelectable(900));
  EXPECT_FALSE(IsOfficerSelectable(901));
  EXPECT_FALSE(snapshot->taken) << "the snapshot is cleared";
  EXPECT_FALSE(RestoreSelectableSnapshot(snapshot.get()));

  // Keeping (event 11) leaves the toggles and only the snapshot goes.
  TakeSelectableSnapshot(snapshot.get());
  ASSERT_TRUE(ToggleSelectableOfficer(900));
  ClearSelectableSnapshot(snapshot.get());
  EXPECT_FALSE(RestoreSelectableSnapshot(snapshot.get()));
  EXPECT_TRUE(IsOfficerSelectable(900));

  for (const int32_t officer : {-1, 2103}) {
    EXPECT_FALSE(ToggleSelectableOfficer(officer)) << officer;
    EXPECT_FALSE(IsOfficerSelectable(officer)) << officer;
  }
  // Officers 0, 2102 and 900 remain selected, so the numbers out of range changed no flag.
  EXPECT_EQ(CountSelectableOfficers(), 3);
}

TEST_F(EditScenarioRoster, TheSelectableFlagIsBitZeroAlone) {
  Officer(30)->live.flags = 0xFE;
  EXPECT_FALSE(IsOfficerSelectable(30));
  ASSERT_TRUE(ToggleSelectableOfficer(30));
  EXPECT_EQ(Officer(30)->live.flags, 0xFF);
  const auto snapshot = std::make_unique<SelectableSnapshot>();
  TakeSelectableSnapshot(snapshot.get());
  ASSERT_TRUE(ToggleSelectableOfficer(30));
  // The flags are now 0xFC, with bits 0 and 1 clear. Restoring sets bit 0 alone and gives 0xFD,
  // while putting the whole saved byte back would give 0xFF.
  Officer(30)->live.flags = static_cast<uint8_t>(Officer(30)->live.flags & ~0x02);
  ASSERT_TRUE(RestoreSelectableSnapshot(snapshot.get()));
  EXPECT_EQ(Officer(30)->live.flags, 0xFD) << "the other bits keep what they are now";
}

}  // namespace

namespace store_slot {

// A created officer stored into a scenario slot: its data part into the
// slot's entry, its look over character 850 + slot with person 1020 +
// slot, its officer part over the officer its look names; slots outside
// 0..1199 and a null record write nothing.
class EditScenarioStoreSlot : public realm_world::RealmParamWorld {
 protected:
  void SetUp() override {
    RealmParamWorld::SetUp();
    Start({});
    ASSERT_NE(GetEditOfficerTable(), nullptr);
    ASSERT_NE(GetCharacterTable(), nullptr);
  }
  static EditOfficerRecord Created(int32_t officer) {
    EditOfficerRecord record;
    EditOfficer::InitWithParts(&record);
    SetEditOfficerInUse(&record.data, true);
    std::strcpy(record.data.name, "Made");
    // Unlike an addition to the scenario, storing a slot directly keeps the record's link, so 42
    // is expected in the entry.
    record.data.reference = 42;
    record.appearance.person = 5;
    record.appearance.model = 77;
    record.appearance.officer = static_cast<int16_t>(officer);
    record.officer.wordB = 321;
    return record;
  }
};

TEST_F(EditScenarioStoreSlot, TheThreePartsGoToTheSlotItsCharacterAndItsOfficer) {
  struct Case {
    int32_t slot;
    int32_t officer;  // named by the look part
    bool officerWritten;
  };
  // Slot 0 with officer 860 shows that the officer part follows the number in the look and not the
  // slot. Officers -1 and 2103 lie just outside the table: their officer part is dropped, while
  // the entry and the character are still written.
  const Case cases[] = {{0, 860, true}, {849, 1699, true}, {1199, 2102, true}, {3, -1, false}, {4, 2103, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    // Set back for each case, so that a 321 found below was written in this pass.
    for (int32_t officer : {860, 1699, 2102}) GetOfficerRecord(GetOfficerTable(), officer)->master.wordB = 1;
    const EditOfficerRecord record = Created(c.officer);
    StoreEditOfficerSlot(c.slot, &record);
    const EditOfficerData* entry = GetEditOfficerEntry(GetEditOfficerTable(), c.slot);
    EXPECT_STREQ(entry->name, "Made");
    EXPECT_EQ(entry->reference, 42);
    const CharacterRecord* character = GetCharacterRecord(GetCharacterTable(), 850 + c.slot);
    EXPECT_EQ(character->person, 1020 + c.slot);
    EXPECT_EQ(character->model, 77);
    EXPECT_EQ(record.appearance.person, 5) << "the record itself is left as it is";
    if (c.officerWritten) {
      EXPECT_EQ(GetOfficerRecord(GetOfficerTable(), c.officer)->master.wordB, 321);
    }
  }
}

TEST_F(EditScenarioStoreSlot, NothingIsWrittenForAnotherSlotOrNoRecord) {
  const EditOfficerRecord record = Created(860);
  GetOfficerRecord(GetOfficerTable(), 860)->master.wordB = 1;
  const EditOfficerData before = *GetEditOfficerEntry(GetEditOfficerTable(), 0);
  // The record itself is good and names officer 860, so the slot number alone has to stop all of
  // its parts from being written.
  for (int32_t slot : {-1, 1200}) StoreEditOfficerSlot(slot, &record);
  StoreEditOfficerSlot(0, nullptr);
  EXPECT_EQ(std::memcmp(GetEditOfficerEntry(GetEditOfficerTable(), 0), &before, sizeof before), 0);
  EXPECT_EQ(GetOfficerRecord(GetOfficerTable(), 860)->master.wordB, 1);
}

}  // namespace store_slot
