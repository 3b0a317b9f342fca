// Whole-record operations of the designers: new soldiers, banners and
// armies, the army slot selection, horse names, the modified-officer test
// and the body choice; and the test battle's set-up from two member lists.

#include "game/modes/edit/edit_record_ops.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/app/edit_table_access.h"
#include "game/app/edit_work_accessors.h"
#include "engine/core/shared_random.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_state_block.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/stage_info_record.h"
#include "game/data/state/table13_record.h"
#include "game/data/state/weapon_record.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/modes/edit/edit_test_battle.h"
#include "game/realm/battle_member_record.h"
#include "sound/managers/se_manager.h"
#include "tests/game/app/edit_work_fixture.h"

namespace {

using EditRecordTest = EditWorkFixture;

// ------------------------------------------------------------ new records

TEST_F(EditRecordTest, NewRecordsTakeTheirFirstContents) {
  // The default mark is one double-byte character; the army's name is cut
  // to twelve bytes without splitting the character that would not fit.
  LoadEditTexts({{298, "\xA4\x40\xA4\x41"}, {287, "Army1\xA4\x40\xA4\x41\xA4\x42\xA4\x43"}});
  // Each record is filled with 0x33 before its init call, so a byte that still reads 0x33
  // afterwards shows the call left it alone, and a byte it must clear cannot pass by already being
  // zero.
  EditSoldierRecord soldier;
  std::memset(&soldier, 0x33, sizeof soldier);
  InitEditSoldierRecord(&soldier);
  const uint8_t* s = reinterpret_cast<const uint8_t*>(&soldier);
  // Bytes 0..6 and 18..19 have to survive the call. Text row 298 holds two double-byte characters,
  // but only the first, A4 40, arrives at bytes 11 and 12; the 0 at byte 13 ends it.
  const uint8_t expectedSoldier[20] = {0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0, 0, 2,
                                       192,  0xA4, 0x40, 0,    1,    0,    48,   0, 0x33, 0x33};
  EXPECT_EQ(std::vector<uint8_t>(s, s + 20), std::vector<uint8_t>(expectedSoldier, expectedSoldier + 20));

  EditFlagRecord flag;
  std::memset(&flag, 0x33, sizeof flag);
  InitEditFlagRecord(&flag);
  const uint8_t* f = reinterpret_cast<const uint8_t*>(&flag);
  // The same mark from row 298 sits at bytes 2 and 3 here with its ending 0 at byte 4. Bytes 0, 1,
  // 7, 8 and 13..15 keep the fill.
  const uint8_t expectedFlag[16] = {0x33, 0x33, 0xA4, 0x40, 0, 207, 0, 0x33, 0x33, 1, 0, 7, 0, 0x33, 0x33, 0x33};
  EXPECT_EQ(std::vector<uint8_t>(f, f + 16), std::vector<uint8_t>(expectedFlag, expectedFlag + 16));

  EditArmyRecord army;
  std::memset(&army, 0x33, sizeof army);
  army.armyWord = 1;
  InitNewEditArmy(&army);
  // "Army1" takes 5 bytes and three double-byte characters 6 more, 11 in all. The fourth character
  // would need bytes 12 and 13, so it is dropped whole and the name ends at 11 bytes instead of
  // 12.
  EXPECT_STREQ(army.name, "Army1\xA4\x40\xA4\x41\xA4\x42");
  for (int16_t officer : army.officers) EXPECT_EQ(officer, -1);
  EXPECT_EQ(army.armyWord, 1);
  EXPECT_EQ(army.flagIndex, 255);
  EXPECT_EQ(army.horseIndex, 255);
  EXPECT_EQ(army.soldierIndex, 255);
  // The fill is still here, so a new army's record is not cleared as a whole: a caller that needs
  // armyBytes set has to do it itself.
  EXPECT_EQ(army.armyBytes[0], 0x33);
}

// ------------------------------------------------------------ army slots

TEST_F(EditRecordTest, SelectingAnUnusedArmyMakesANewModifiedArmy) {
  LoadEditTexts();
  // Selecting a slot that is not in use does three things in order: it copies the unused record to
  // work army 0, makes the new army in the table, then copies that to work army 1. The two copies
  // therefore differ, which is what the modified test reports.
  SelectEditArmySlot(5);
  EXPECT_EQ(GetEditCurrent(EDIT_CURRENT_ARMY), 5);
  EXPECT_TRUE(IsEditArmyUsed(5));
  // The fixture's default texts are "R" and the row number, so this name shows that the new army
  // was named from text row 287.
  EXPECT_STREQ(GetEditTableArmy(5)->name, "R287");
  EXPECT_FALSE(IsEditArmyInUse(GetEditWorkArmy(0)));  // saved before it was made
  EXPECT_EQ(std::memcmp(GetEditWorkArmy(1), GetEditTableArmy(5), sizeof(EditArmyRecord)), 0);
  EXPECT_TRUE(IsEditArmyModified());

  // 40 keeps the army and takes the copies again.
  SelectEditArmySlot(40);
  // The slot was already in use when the copies were taken again, so both now hold the same army
  // and the modified test turns false, although nothing was edited back.
  EXPECT_EQ(GetEditCurrent(EDIT_CURRENT_ARMY), 5);
  EXPECT_FALSE(IsEditArmyModified());

  // -1 leaves no army and copies nothing.
  GetEditTableArmy(5)->officers[0] = 3;
  SelectEditArmySlot(-1);
  EXPECT_EQ(GetEditCurrent(EDIT_CURRENT_ARMY), -1);
  // The table's officers[0] was set to 3 just before the call. Work army 1 still holding the -1
  // from the earlier copy proves that selecting -1 took no new copy.
  EXPECT_EQ(GetEditWorkArmy(1)->officers[0], -1);
}

// The name lookup has three outcomes: a horse in use gives its own name, one not in use gives text
// row 225 even when a name is stored, and a number outside the table gives an empty string. The
// number -1 stands for the current horse, and gives an empty string too while none is set.
TEST_F(EditRecordTest, HorseNames) {
  LoadEditTexts();
  EditHorseRecord* horse = GetEditTableHorse(7);
  ASSERT_TRUE(SetHorseName(&horse->look, "Swift"));
  EXPECT_STREQ(GetEditHorseNameText(7), "R225");  // not in use
  SetEditHorseInUse(horse, true);
  EXPECT_STREQ(GetEditHorseNameText(7), "Swift");
  EXPECT_STREQ(GetEditHorseNameText(-1), "");  // no current horse
  SetEditCurrent(EDIT_CURRENT_HORSE, 7);
  EXPECT_STREQ(GetEditHorseNameText(-1), "Swift");
  EXPECT_STREQ(GetEditHorseNameText(200), "");
}

// ---------------------------------------------------- the modified officer

CharacterRecord* Row(int32_t officer) { return GetCharacterRecord(GetCharacterTable(), 850 + officer); }

// The modified test compares table officer 3 and its master row with work officer 0. The baseline
// has to compare equal first; then one thing at a time is changed and put back.
TEST_F(EditRecordTest, AnOfficerDiffersByRecordLinkOrMasterRow) {
  EditOfficerRecord* officer = GetEditTableOfficer(3);
  ASSERT_TRUE(SetEditOfficerName(&officer->data, "Bo"));
  Row(3)->weapon = 5000;
  Row(3)->lookWords[2] = 470;
  Row(3)->model = 150;
  // The saved copy: the record and the row's appearance block.
  *GetEditWorkOfficer(0) = *officer;
  // This has to follow the assignment of the whole record, which also overwrites the appearance
  // member. In the other order the row's appearance would be lost from the saved copy.
  CopyEditAppearanceFromCharacter(Row(3), &GetEditWorkOfficer(0)->appearance);
  GetEditWorkOfficer(0)->appearance.weapon = -1;      // both read as none
  GetEditWorkOfficer(0)->appearance.lookWords[2] = -1;
  EXPECT_FALSE(IsEditOfficerModified(3));

  // One named change to the record or to the master row. The lambdas capture nothing, so they
  // convert to plain function pointers, and the name tells which change went unnoticed.
  struct Change {
    const char* name;
    void (*apply)(EditOfficerRecord*, CharacterRecord*);
  };
  const Change changes[] = {
      {"name", [](EditOfficerRecord* o, CharacterRecord*) { o->data.name[0] = 'X'; }},
      {"link", [](EditOfficerRecord* o, CharacterRecord*) { o->data.reference = 900; }},
      {"weapon", [](EditOfficerRecord*, CharacterRecord* r) { r->weapon = 4943; }},
      {"word28", [](EditOfficerRecord*, CharacterRecord* r) { r->value18 = 1; }},
      {"model", [](EditOfficerRecord*, CharacterRecord* r) { r->model = 151; }},
      {"part", [](EditOfficerRecord*, CharacterRecord* r) { r->lookWords[0] = 7; }},
  };
  // Record and row are saved by value before each change and restored after it, so the changes do
  // not add up and each must be noticed by itself.
  for (const Change& change : changes) {
    const EditOfficerRecord record = *officer;
    const CharacterRecord row = *Row(3);
    change.apply(officer, Row(3));
    // The weapon change shows where "none" stops: the baseline's 5000 matched a saved -1, but 4943
    // against the same -1 counts as a difference.
    EXPECT_TRUE(IsEditOfficerModified(3)) << change.name;
    *officer = record;
    *Row(3) = row;
  }
  // A clean result here confirms that the loop restored everything, so no case passed because of a
  // leftover from the one before. Officer 1200 lies outside the table and reads as not modified.
  EXPECT_FALSE(IsEditOfficerModified(3));
  EXPECT_FALSE(IsEditOfficerModified(1200));
}

// The choice number depends on the gender flag as well as the model: choice 39 is model 218
// without the flag and 228 with it. Model 159 gives 0 for both genders.
TEST_F(EditRecordTest, BodyChoicesCountWithinTheGendersBands) {
  struct Case {
    bool female;
    int32_t model;
    int32_t choice;
  };
  const Case cases[] = {{false, 170, 11}, {false, 149, 0}, {false, 218, 39}, {false, 159, 0},
                        {true, 150, 0},   {true, 159, 0},  {true, 181, 12},  {true, 228, 39}};
  for (const Case& c : cases) {
    // Flag value 2 marks the officer as female for this lookup. It is set again for each case,
    // since the same officer and row serve them all.
    GetEditTableOfficer(2)->data.flags = c.female ? 2 : 0;
    Row(2)->model = static_cast<int16_t>(c.model);
    EXPECT_EQ(GetEditOfficerBodyChoice(2), c.choice) << c.female << " " << c.model;
  }
  // Model 239 belongs to no band, so both the model index and the voice model come back as -1;
  // callers have to check for that before using either as an index.
  Row(2)->model = 239;
  EXPECT_EQ(GetEditOfficerModelIndex(2), -1);
  EXPECT_EQ(SetEditOfficerVoiceModel(2), -1);
}

// With the sound-effect manager the model's bank is asked for: the
// request waits for the manager's update.
TEST_F(EditRecordTest, TheVoiceModelIsAskedOfTheSoundEffectManager) {
  Row(2)->model = 170;
  // The manager has to exist before the request is made. The bank is checked as idle first, so the
  // busy state afterwards can only come from this request.
  ASSERT_TRUE(CreateSeManager());
  EXPECT_FALSE(IsVoiceTypeBankBusy());
  EXPECT_EQ(SetEditOfficerVoiceModel(2), 170);
  EXPECT_TRUE(IsVoiceTypeBankBusy());
  EXPECT_EQ(GetSeManager()->voiceModel.load(), 170);
  // The manager is shared by the whole program, so it is removed again here. The checks after its
  // creation are EXPECTs, which let the test run on to this line even when one fails.
  DestroySeManager();
}

// ------------------------------------------------------------ test battle

class TestBattleTest : public EditWorkFixture {
 protected:
  // The set-up block and the officers' persons are what filling the sides depends on. Both are
  // made after the base fixture is up and released before it in TearDown.
  void SetUp() override {
    EditWorkFixture::SetUp();
    ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
    // Officers 0..59 have persons (as the master data load maps them);
    // officer 70 has none.
    for (int32_t officer = 0; officer <= 70; ++officer) {
      OfficerRecord* record = GetOfficerRecord(GetOfficerTable(), officer);
      record->index = officer;
      SetRootOfficerPerson(officer, officer < 60 ? officer + 1 : -1);
      // The six values start at the officer's own number, so officer 4 has 4..9 and a slot's bytes
      // tell whose stratagems were copied. The largest, 70 + 5 = 75, still fits in the signed
      // byte.
      int8_t* stratagems = record->live.byteGroup;
      for (int32_t k = 0; k < 6; ++k) stratagems[k] = static_cast<int8_t>(officer + k);
    }
    // With this flag at 0, slot 8 is filled like its neighbours. A test that sets it to 1 changes
    // the filling, which is why TearDown clears it again.
    GetBattleRequest()->pendingFlag = 0;
  }
  void TearDown() override {
    GetBattleRequest()->pendingFlag = 0;
    ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
    EditWorkFixture::TearDown();
  }

  // Makes a member list in which the first entry carries player mark 1 and last byte 2, and the
  // others 0 in both. The number of officers is not checked against the record's slots; the
  // callers pass at most 20.
  static BattleMemberRecord List(const std::vector<int32_t>& officers, int16_t troops) {
    BattleMemberRecord list;
    InitBattleMemberRecord(&list);
    for (size_t i = 0; i < officers.size(); ++i) {
      list.slots[i] = BattleMemberSlot{static_cast<int16_t>(officers[i]), troops, static_cast<int8_t>(i == 0 ? 1 : 0),
                                       static_cast<uint8_t>(i == 0 ? 2 : 0)};
    }
    return list;
  }
  static const BattleSlot& Member(int32_t side, int32_t i) { return GetBattleSetup()->sides[side].slots[i]; }
  // Compares all bytes of the slot with slot 0 of a newly reset set-up block. It is used for both
  // sides and all positions, so it relies on a reset slot looking the same everywhere.
  static bool IsReset(const BattleSlot& member) {
    BattleSetup fresh{};
    InitFreeBattleSetup(0, &fresh);
    return std::memcmp(&member, &fresh.sides[0].slots[0], sizeof member) == 0;
  }
};

TEST_F(TestBattleTest, ShortListsFillTheirMembersOnly) {
  // Officer 2,103 is no officer and 70 has no person.
  const BattleMemberRecord first = List({4, 2103, 5}, 100);
  const BattleMemberRecord second = List({7, 70}, 300);
  ASSERT_TRUE(FillFreeBattleSidesFromLists(&first, &second));
  // The side value adds up the troops of the members actually placed: officers 4 and 5 with 100
  // each make 200. On side 1 officer 70 is left out, so officer 7's 300 is the whole sum.
  EXPECT_EQ(GetSideValue(GetBattleSetup(), 0), 200);
  EXPECT_EQ(GetSideValue(GetBattleSetup(), 1), 300);
  const BattleSlot& lead = Member(0, 0);
  EXPECT_EQ(lead.officer, 4);
  EXPECT_EQ(lead.firstValue, 100);
  EXPECT_EQ(lead.secondValue, 100);
  EXPECT_EQ(lead.kind, 1);
  EXPECT_EQ(lead.flags, 2);
  EXPECT_EQ(lead.pairBytes[1], 5);
  const int8_t stratagems[6] = {4, 5, 6, 7, 8, 9};
  // The stratagems lie at bytes 8..13 of the slot, and officer 4's are 4..9 from the fixture.
  EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(&lead) + 8, stratagems, 6), 0);
  // A refused entry leaves its slot reset and the later ones do not move up, so officer 5 stays at
  // index 2, its place in the list.
  EXPECT_TRUE(IsReset(Member(0, 1)));
  EXPECT_EQ(Member(0, 2).officer, 5);
  EXPECT_EQ(Member(1, 0).officer, 7);
  EXPECT_TRUE(IsReset(Member(1, 1)));
  for (int32_t i = 3; i < 20; ++i) EXPECT_TRUE(IsReset(Member(0, i))) << i;
}

TEST_F(TestBattleTest, FullListsFillEveryMember) {
  std::vector<int32_t> a, b;
  for (int32_t i = 0; i < 20; ++i) {
    a.push_back(i);
    b.push_back(30 + i);
  }
  const BattleMemberRecord first = List(a, 10);
  const BattleMemberRecord second = List(b, 20);
  ASSERT_TRUE(FillFreeBattleSidesFromLists(&first, &second));
  // Twenty members of 10 troops make 200 and twenty of 20 make 400. Officers 0..19 and 30..49 all
  // have persons, so no entry is dropped.
  EXPECT_EQ(GetSideValue(GetBattleSetup(), 0), 200);
  EXPECT_EQ(GetSideValue(GetBattleSetup(), 1), 400);
  EXPECT_EQ(Member(0, 19).officer, 19);
  EXPECT_EQ(Member(1, 19).officer, 49);

  // A second filling starts from reset sides.
  const BattleMemberRecord none = List({}, 0);
  // The empty list has to wipe the twenty members of the first filling, so side 0 comes to 0 and
  // its slot 19 is reset again. A null list makes the call return false.
  ASSERT_TRUE(FillFreeBattleSidesFromLists(&none, &second));
  EXPECT_EQ(GetSideValue(GetBattleSetup(), 0), 0);
  EXPECT_TRUE(IsReset(Member(0, 19)));
  EXPECT_FALSE(FillFreeBattleSidesFromLists(&none, nullptr));
}

// With the pending flag set, slot 8 is held back on both sides. On side 0 it becomes a copy of the
// marked member's troops and stratagems without an officer number; on side 1 it stays reset.
// Officer 18, entry 8 of both lists, is not fielded.
TEST_F(TestBattleTest, TheSecondPlayerTakesMember8FromTheFirstPlayer) {
  std::vector<int32_t> a;
  for (int32_t i = 0; i < 12; ++i) a.push_back(10 + i);
  BattleMemberRecord first = List(a, 50);
  // The list helper marks entry 0. Moving the mark to entry 2, with 70 troops instead of 50, shows
  // that the copy follows the mark and not the first slot.
  first.slots[0].playerMark = 0;
  first.slots[2].playerMark = 1;  // the first player
  first.slots[2].troops = 70;
  const BattleMemberRecord second = List(a, 5);
  GetBattleRequest()->pendingFlag = 1;
  ASSERT_TRUE(FillFreeBattleSidesFromLists(&first, &second));
  const BattleSlot& member = Member(0, 8);
  EXPECT_EQ(member.officer, -1);
  EXPECT_EQ(member.kind, 2);
  EXPECT_EQ(member.firstValue, 70);
  EXPECT_EQ(member.secondValue, 70);
  EXPECT_EQ(reinterpret_cast<const int8_t*>(&member)[8], 12);  // officer 12's first stratagem
  EXPECT_TRUE(IsReset(Member(1, 8)));
  // Eleven members of 50 and 70 on side 0, the copy counted once more.
  EXPECT_EQ(GetSideValue(GetBattleSetup(), 0), 10 * 50 + 70 + 70);
  // Twelve entries less the held-back entry 8 leave eleven of 5 troops, 55 in all; no copy is
  // added on this side.
  EXPECT_EQ(GetSideValue(GetBattleSetup(), 1), 11 * 5);
}

// The opening's demo battles: an even count fields one player, an odd one
// two; every side slot and request word comes from the stage and the draws.
class OpeningDemoBattleTest : public TestBattleTest {
 protected:
  // The demo draws from officers 0..82, while the base set-up leaves 60..70 without a person.
  // Giving all 83 one, after the base set-up, keeps a drawn officer from being dropped.
  void SetUp() override {
    TestBattleTest::SetUp();
    for (int32_t officer = 0; officer <= 82; ++officer) {
      GetOfficerRecord(GetOfficerTable(), officer)->index = officer;
      SetRootOfficerPerson(officer, officer + 1);
    }
  }
  // The next demo built is one of `players` players.
  static void CountFor(int32_t players) {
    // An even count means one player and an odd one two, so a single step always reaches the other
    // parity. With the count at 4, asking for two players moves it to 5.
    if (static_cast<int32_t>(GetOpeningDemoCount() % 2) + 1 != players) AdvanceOpeningDemoCount();
  }
  static bool OnSide(int32_t side, int32_t officer) {
    for (const BattleSlot& slot : GetBattleSetup()->sides[side].slots) {
      if (slot.officer == officer) return true;
    }
    return false;
  }
};

TEST_F(OpeningDemoBattleTest, AnEvenCountFieldsOnePlayerAndTheDrawsFollowTheirOrder) {
  StageInfoRecord* stage = GetStageInfoRecord(GetStageInfoTable(), 0);
  ASSERT_NE(stage, nullptr);
  stage->byte7 = 0;
  for (int8_t& b : stage->bytes16) b = 9;
  stage->bytes16[3] = 6;  // the only 0..7 byte: taken without a draw
  CountFor(1);
  SetRandomSeed(12345);
  // The draws replayed: field, officer A, two shuffles of 82 officers
  // (81 steps each), then the seed and the season.
  const int32_t fields[3] = {9, 17, 23};
  const int32_t field = fields[NextRandom() % 3];
  // The replay has to take its draws in the same order as the builder, since each one moves the
  // shared generator. The two shuffles after it use 2 * 81 = 162 draws.
  const int32_t a = static_cast<int32_t>(NextRandom() % 83);
  for (int32_t i = 0; i < 2 * 81; ++i) NextRandom();
  const int32_t seed = static_cast<int32_t>(NextRandom() % 10000);
  const int32_t season = static_cast<int32_t>(NextRandom() & 3);
  const uint32_t after = GetRandomSeed();
  // The replay used up the draws, so the same seed is set again and the builder starts from the
  // same state.
  SetRandomSeed(12345);

  BuildOpeningDemoBattle();
  // Equal end states show that the builder made as many draws as the replay; one more or one less
  // would leave another state even if the results above it agreed.
  EXPECT_EQ(GetRandomSeed(), after);
  const BattleRequest* request = GetBattleRequest();
  EXPECT_EQ(request->requestKind, 2);
  EXPECT_EQ(request->pendingFlag, 0);
  EXPECT_EQ(request->timeLimitSeconds, -1) << "a time byte of 0 sets no limit";
  EXPECT_EQ(request->playerCount, 1);
  EXPECT_EQ(request->playerOfficer[0], a);
  EXPECT_EQ(request->stageId, field);
  EXPECT_EQ(request->environmentRow, 6);
  EXPECT_EQ(request->season, season);
  EXPECT_EQ(request->battleId, 0);
  EXPECT_EQ(request->levelBasis, 31);
  EXPECT_EQ(request->battleLevel, 5);
  EXPECT_EQ(request->seed, seed);

  const BattleStateBlock* block = GetBattleStateBlock();
  EXPECT_EQ(block->params.slot, 0);
  EXPECT_EQ(block->flags, 0);
  EXPECT_EQ(block->params.flags & 0x2, 0);
  EXPECT_EQ(block->params.group1[0], 5);
  EXPECT_EQ(block->params.group2[0], 0);

  const BattleSetup* setup = GetBattleSetup();
  EXPECT_EQ(setup->params.battleType, 0);
  EXPECT_EQ(setup->params.secondWord, field);
  EXPECT_EQ(setup->params.firstWord, 0);
  const BattleSlot& lead = Member(0, 0);
  EXPECT_EQ(lead.firstValue, 2000);
  EXPECT_EQ(lead.kind, 1);
  EXPECT_EQ(lead.flags, 2);
  EXPECT_EQ(Member(0, 1).kind, 2);
  EXPECT_EQ(Member(0, 1).flags, 0);
  EXPECT_EQ(Member(1, 0).kind, 0);
  EXPECT_EQ(Member(1, 0).flags, 2);
  // Eight slots a side are filled and the other twelve stay reset. The player's officer is taken
  // out of the 83 first, which leaves the 82 that the shuffles mix.
  for (int32_t side = 0; side < 2; ++side) {
    for (int32_t i = 0; i < 8; ++i) {
      EXPECT_GE(Member(side, i).officer, 0) << side << " " << i;
      EXPECT_LE(Member(side, i).officer, 82) << side << " " << i;
      EXPECT_EQ(Member(side, i).secondValue, 2000);
    }
    for (int32_t i = 8; i < 20; ++i) EXPECT_TRUE(IsReset(Member(side, i))) << side << " " << i;
    EXPECT_FALSE(OnSide(side, a)) << "the player's officer leads no side";
  }
}

TEST_F(OpeningDemoBattleTest, AnOddCountFieldsTwoDifferentPlayersWithTheirRowsWeapons) {
  StageInfoRecord* stage = GetStageInfoRecord(GetStageInfoTable(), 0);
  ASSERT_NE(stage, nullptr);
  // The time byte counts minutes: 3 gives the 180 seconds expected below, while 0 in the test
  // before gave -1.
  stage->byte7 = 3;
  for (int8_t& b : stage->bytes16) b = -1;
  // Two stage bytes now lie in 0..7, so the environment row has to be drawn between their values 2
  // and 4.
  stage->bytes16[1] = 2;
  stage->bytes16[5] = 4;
  for (int32_t officer = 0; officer <= 82; ++officer) {
    SetRootOfficerCharacter(officer, officer);
    CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), officer);
    row->stats[0] = 21;
    row->stats[1] = 22;
    row->stats[2] = 23;
    // Each row has its own weapon number, so a copied one names the officer it came from. The
    // officer's own weapon starts at -1 to make the copy visible.
    row->weapon = static_cast<int16_t>(100 + officer);
    GetOfficerRecord(GetOfficerTable(), officer)->live.weapons[0] = -1;
  }
  for (uint32_t seed : {1u, 2u, 3u, 99u, 4000u}) {
    CountFor(2);
    SetRandomSeed(seed);
    BuildOpeningDemoBattle();
    const BattleRequest* request = GetBattleRequest();
    const int32_t a = request->playerOfficer[0];
    const int32_t b = request->playerOfficer[1];
    EXPECT_EQ(request->playerCount, 2);
    EXPECT_NE(a, b) << seed;
    EXPECT_GE(b, 0);
    EXPECT_LE(b, 82);
    EXPECT_EQ(request->timeLimitSeconds, 180);
    EXPECT_TRUE(request->environmentRow == 2 || request->environmentRow == 4) << request->environmentRow;
    EXPECT_TRUE(request->stageId == 9 || request->stageId == 17 || request->stageId == 23);
    for (int32_t side = 0; side < 2; ++side) {
      EXPECT_FALSE(OnSide(side, a));
      EXPECT_FALSE(OnSide(side, b));
    }
    for (int32_t officer = 0; officer <= 82; ++officer) {
      OfficerRecord* record = GetOfficerRecord(GetOfficerTable(), officer);
      // The row's three values arrive shifted by one place: statW1 takes stats[2], statW2 stats[0]
      // and statW3 stats[1], so 21, 22, 23 become 23, 21, 22.
      EXPECT_EQ(record->live.statW1, 23);
      EXPECT_EQ(record->live.statW2, 21);
      EXPECT_EQ(record->live.statW3, 22);
      const bool player = officer == a || officer == b;
      EXPECT_EQ(record->live.weapons[0], player ? 100 + officer : -1) << officer;
      // The weapon is put back to -1 so that a player of this seed is not mistaken for one of the
      // next.
      record->live.weapons[0] = -1;
    }
  }
}

TEST_F(OpeningDemoBattleTest, TheCountAlternatesThePlayerCount) {
  const uint32_t start = GetOpeningDemoCount();
  SetRandomSeed(5);
  BuildOpeningDemoBattle();
  const int32_t first = GetBattleRequest()->playerCount;
  AdvanceOpeningDemoCount();
  // One build and one advance move the count by exactly 1, so building does not advance it. The
  // caller has to do that, or the next demo has the same number of players.
  EXPECT_EQ(GetOpeningDemoCount(), start + 1);
  BuildOpeningDemoBattle();
  // Whatever parity the count started with, one build has one player and the other two, so the sum
  // is 3.
  EXPECT_EQ(first + GetBattleRequest()->playerCount, 3);
}

// The test battle of edit officer file 0 (officer 850): its row takes the
// stored file's ability type, the realm officers their rows' parameters,
// and the battle request, state block and set-up block the test stage.
TEST_F(TestBattleTest, ATestBattleOfAnEditOfficerIsPreparedOnTheTestStage) {
  Table13Record* type = GetTable13Record(GetTable13Table(), 3);
  ASSERT_NE(type, nullptr);
  const int16_t values[7] = {300, 2000, 0, 1400, 250, 0, 500};  // 2000 and the second 0 out of range
  // Words 0 and 3 go to stats of the same number, but word 4 goes to stats[5] and word 6 to
  // stats[7], as the checks after the call show.
  for (int32_t i = 0; i < 7; ++i) type->words[i] = values[i];
  GetEditOfficerRecord(GetEditDataBlock(), 0)->data.officerClass = 3;
  GetEditTableOfficer(0)->data.officerClass = 3;
  GetEditTableOfficer(0)->appearance.weaponType = 7;
  SetRootOfficerCharacter(850, 850);
  SetRootOfficerCharacter(5, 5);
  SetRootOfficerCharacter(90, 90);
  CharacterRecord* row5 = GetCharacterRecord(GetCharacterTable(), 5);
  row5->stats[0] = 11;
  row5->stats[1] = 12;
  row5->stats[2] = 13;
  *GetCharacterRecord(GetCharacterTable(), 90) = *row5;
  // Kept by value to compare after the call. Officer 90 has the same row values as officer 5, so
  // an unchanged record cannot be explained by a different row.
  const OfficerRecord officer90 = *GetOfficerRecord(GetOfficerTable(), 90);
  WeaponRecord* weapon = GetWeaponRecord(GetWeaponTable(), 1998);
  // The type matches the officer's weaponType of 7 and the grade is 2. Lowering the grade to 1
  // further down makes the choice pass over this weapon for number 2000.
  weapon->type = 7;
  weapon->grade = 2;
  StageInfoRecord* stage = GetStageInfoRecord(GetStageInfoTable(), kEditTestStage);
  stage->value2 = 33;
  stage->byte7 = 0;
  stage->bytes16[0] = 9;
  SetRandomSeed(1);

  ASSERT_TRUE(PrepareEditTestBattle(0));
  const CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), 850);
  EXPECT_EQ(row->stats[0], 300);
  EXPECT_EQ(row->stats[3], 1400);
  EXPECT_EQ(row->stats[5], 250);
  EXPECT_EQ(row->stats[7], 500);
  const OfficerRecord* officer5 = GetOfficerRecord(GetOfficerTable(), 5);
  EXPECT_EQ(officer5->live.statW1, 13);
  EXPECT_EQ(officer5->live.statW2, 11);
  EXPECT_EQ(officer5->live.statW3, 12);
  EXPECT_EQ(std::memcmp(GetOfficerRecord(GetOfficerTable(), 90), &officer90, sizeof officer90), 0)
      << "officers 83..99 keep theirs";
  const OfficerRecord* officer = GetOfficerRecord(GetOfficerTable(), 850);
  EXPECT_EQ(officer->live.weapons[0], 1998);
  EXPECT_EQ(officer->live.weapons[1], 727) << "727 exactly after weapon 1998";

  const BattleRequest* request = GetBattleRequest();
  EXPECT_EQ(request->requestKind, 2);
  EXPECT_EQ(request->timeLimitSeconds, -1) << "time byte 0: no limit";
  EXPECT_EQ(request->playerCount, 1);
  EXPECT_EQ(request->playerOfficer[0], 850);
  EXPECT_EQ(request->stageId, 33);
  EXPECT_EQ(request->environmentRow, -1) << "9 is no 0..7 byte";
  EXPECT_EQ(request->battleId, kEditTestStage);
  EXPECT_EQ(request->levelBasis, 16);
  EXPECT_EQ(request->battleLevel, 2);
  // One draw from seed 1: (1103515245 + 12345) >> 16 is 16838, and its remainder by 10000 is 6838.
  // No other draw may come before it.
  EXPECT_EQ(request->seed, static_cast<int32_t>(((1u * 1103515245u + 12345u) >> 16) % 10000u));
  const BattleParamRecord& params = GetBattleStateBlock()->params;
  EXPECT_EQ(params.group1[0], 2);
  EXPECT_EQ(params.group2[0], kEditTestStage);
  EXPECT_EQ(params.group3[0][0], 850);
  EXPECT_EQ(params.group3[0][1], -1);
  const BattleSetup* setup = GetBattleSetup();
  EXPECT_EQ(setup->params.battleType, 12);
  EXPECT_EQ(setup->params.firstWord, kEditTestStage);
  EXPECT_EQ(setup->params.secondWord, 33);
  EXPECT_EQ(Member(0, 0).officer, 850);
  EXPECT_EQ(Member(0, 0).kind, 1);
  EXPECT_EQ(Member(0, 0).pairBytes[1], 5);
  EXPECT_EQ(setup->params.spare, 255);

  // A time byte gives its limit; another first weapon the second 1999.
  stage->byte7 = 3;
  stage->bytes16[0] = 4;
  weapon->grade = 1;
  WeaponRecord* later = GetWeaponRecord(GetWeaponTable(), 2000);
  later->type = 7;
  later->grade = 2;
  // The checks below read through the request and officer pointers taken after the first call, so
  // they rely on the second call refilling the same blocks in place.
  ASSERT_TRUE(PrepareEditTestBattle(0));
  EXPECT_EQ(request->timeLimitSeconds, 180);
  EXPECT_EQ(request->environmentRow, 4);
  EXPECT_EQ(officer->live.weapons[0], 2000);
  EXPECT_EQ(officer->live.weapons[1], 1999);
}

TEST_F(TestBattleTest, NoTestBattleOutsideTheOfficerFilesOrWithoutTheSetUpBlock) {
  // A successful preparation writes 2 here, so the 4 shows at the end whether a refused call
  // touched the request.
  GetBattleRequest()->requestKind = 4;
  for (const int32_t n : {-1, 850}) EXPECT_FALSE(PrepareEditTestBattle(n)) << n;
  // TearDown releases this singleton once more, so a second release has to be tolerated.
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
  EXPECT_FALSE(PrepareEditTestBattle(0));
  EXPECT_EQ(GetBattleRequest()->requestKind, 4) << "nothing changed";
}

}  // namespace
