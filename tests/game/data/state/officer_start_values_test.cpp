// Sections: fixtures, the entry, entry loaders, free-battle start values,
// test-battle start values, person checks.

#include "game/data/state/officer_start_values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "game/data/state/character_record.h"
#include "game/data/state/edit_screen_work_block.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/position_value_hook.h"
#include "game/data/state/state_services.h"
#include "game/data/state/weapon_id_lookup_hook.h"
#include "game/data/tables/serial_stream.h"
#include "tests/game/data/state/game_state_arena_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

// ------------------------------------------------------------------ fixtures

// The whole game state over an arena of the test binary, with no officer
// mapped to a character or person and no neighbouring lookup installed.
class OfficerStartTest : public GameStateArenaTest {
 protected:
  // A fatal assertion only leaves the function it stands in, so the base call is wrapped to stop
  // this function too. Without that, the lines below would go on after a failed base setup.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(GameStateArenaTest::SetUp());
    ASSERT_TRUE(InitGameState());
    ClearRootMaps();
  }
  // The root outlives the tables: the maps are left as the next test expects.
  void TearDown() override {
    ClearRootMaps();
    GameStateArenaTest::TearDown();
  }

  // Both maps get -1, the value that stands for no character and no person. It runs before and
  // after each test because the maps are root state that one test could otherwise hand to the
  // next.
  static void ClearRootMaps() {
    for (int32_t i = 0; i < kOfficerCount; ++i) {
      SetRootOfficerCharacter(i, -1);
      SetRootOfficerPerson(i, -1);
    }
  }

  // These helpers return pointers into the tables themselves, so a value written through them is
  // what the tested functions read, and their results are read back the same way.
  static OfficerRecord* Officer(int32_t i) { return GetOfficerRecord(GetOfficerTable(), i); }
  static OfficerStateBlock* Live(int32_t i) { return &Officer(i)->live; }
  static CharacterRecord* Character(int32_t i) {
    return GetCharacterRecord(GetCharacterTable(), i);
  }

  ScopedServices<&GetStateServices, &InstallStateServices> services_;
};

// An entry whose every field lies in range: link 7, score -20, state 1,
// level 30, class 4, influence 3, extra 9, slots 1, 2, 3, styles 1..3 = 11,
// 12, 13, flags 0xA5.
ScenarioOfficerEntry GoodEntry() {
  // Value-initialising gives the members not set below, word2 and tail, a defined content. The
  // serialise test compares whole entries byte by byte and relies on that.
  ScenarioOfficerEntry entry{};
  entry.link = 7;
  entry.score = -20;
  entry.state = 1;
  entry.level = 30;
  entry.officerClass = 4;
  entry.influence = 3;
  entry.extra = 9;
  entry.weaponSlots[0] = 1;
  entry.weaponSlots[1] = 2;
  entry.weaponSlots[2] = 3;
  entry.style1 = 11;
  entry.style2 = 12;
  entry.style3 = 13;
  entry.flags = 0xA5;
  return entry;
}

// A state block that differs from GoodEntry in every field the entry holds.
OfficerStateBlock StartBlock() {
  OfficerStateBlock block{};
  // The reset has to come before the assignments, since it would overwrite them. Fields not named
  // below keep what the reset gives them.
  ResetOfficerStateBlock(&block);
  block.link = 100;
  block.score = 500;
  block.state = 2;
  block.level = 60;
  block.officerClass = 8;
  block.influence = 20;
  block.extra = 5;
  // 50 and 30 lie inside the accepted ranges and occur nowhere in GoodEntry, so a refused slot or
  // style is recognised by its old value.
  for (int8_t& slot : block.weaponSlots) slot = 50;
  for (int8_t& style : block.styles) style = 30;
  // 0x5A is the bitwise complement of 0xA5, so a copy has to change all eight bits. Merging
  // instead of replacing would show: OR gives 0xFF and AND gives 0.
  block.flags = 0x5A;
  return block;
}

// ----------------------------------------------------------------- the entry

TEST(ScenarioOfficerEntryApply, CopiesInRangeFieldsAndKeepsTheOthers) {
  // Each case spoils a good entry through change, and check then looks at the block that entry was
  // applied to. A refused field keeps the StartBlock value, a copied one shows the entry's.
  struct Case {
    const char* what;
    std::function<void(ScenarioOfficerEntry&)> change;
    std::function<void(const OfficerStateBlock&)> check;
  };
  const Case cases[] = {
      {"in range", [](ScenarioOfficerEntry&) {},
       [](const OfficerStateBlock& b) {
         EXPECT_EQ(b.link, 7);
         EXPECT_EQ(b.score, -20);
         EXPECT_EQ(b.state, 1);
         EXPECT_EQ(b.level, 30);
         EXPECT_EQ(b.officerClass, 4);
         EXPECT_EQ(b.influence, 3);
         EXPECT_EQ(b.extra, 9);
         EXPECT_EQ(b.weaponSlots[0], 1);
         EXPECT_EQ(b.weaponSlots[1], 2);
         EXPECT_EQ(b.weaponSlots[2], 3);
         // Entry order 1, 3, 2 into style bytes 1, 2, 3.
         EXPECT_EQ(b.styles[0], 11);
         EXPECT_EQ(b.styles[1], 12);
         EXPECT_EQ(b.styles[2], 13);
         EXPECT_EQ(b.flags, 0xA5);
       }},
      {"level 99", [](ScenarioOfficerEntry& e) { e.level = 99; },
       [](const OfficerStateBlock& b) { EXPECT_EQ(b.level, 60); }},
      {"level 98", [](ScenarioOfficerEntry& e) { e.level = 98; },
       [](const OfficerStateBlock& b) { EXPECT_EQ(b.level, 98); }},
      {"influence 40", [](ScenarioOfficerEntry& e) { e.influence = 40; },
       [](const OfficerStateBlock& b) { EXPECT_EQ(b.influence, 20); }},
      {"influence -1", [](ScenarioOfficerEntry& e) { e.influence = -1; },
       [](const OfficerStateBlock& b) { EXPECT_EQ(b.influence, -1); }},
      {"slot 1 81", [](ScenarioOfficerEntry& e) { e.weaponSlots[1] = 81; },
       [](const OfficerStateBlock& b) {
         // Slots are judged one by one: 81 is refused and leaves 50 in the middle slot, while the
         // neighbours 1 and 3 are still copied.
         EXPECT_EQ(b.weaponSlots[0], 1);
         EXPECT_EQ(b.weaponSlots[1], 50);
         EXPECT_EQ(b.weaponSlots[2], 3);
       }},
      {"slot -1 and 80",
       [](ScenarioOfficerEntry& e) {
         // -1 and 80 are the two ends of the accepted slot range, and both must arrive unchanged.
         e.weaponSlots[0] = -1;
         e.weaponSlots[2] = 80;
       },
       [](const OfficerStateBlock& b) {
         EXPECT_EQ(b.weaponSlots[0], -1);
         EXPECT_EQ(b.weaponSlots[2], 80);
       }},
      {"link 2103", [](ScenarioOfficerEntry& e) { e.link = 2103; },
       [](const OfficerStateBlock& b) { EXPECT_EQ(b.link, 100); }},
      {"link -1", [](ScenarioOfficerEntry& e) { e.link = -1; },
       [](const OfficerStateBlock& b) { EXPECT_EQ(b.link, -1); }},
      {"link -2", [](ScenarioOfficerEntry& e) { e.link = -2; },
       [](const OfficerStateBlock& b) { EXPECT_EQ(b.link, 100); }},
      {"score 10000", [](ScenarioOfficerEntry& e) { e.score = 10000; },
       [](const OfficerStateBlock& b) { EXPECT_EQ(b.score, 500); }},
      {"score -10000", [](ScenarioOfficerEntry& e) { e.score = -10000; },
       [](const OfficerStateBlock& b) { EXPECT_EQ(b.score, 500); }},
      {"score -9999", [](ScenarioOfficerEntry& e) { e.score = -9999; },
       [](const OfficerStateBlock& b) { EXPECT_EQ(b.score, -9999); }},
      {"style 42 and -5",
       [](ScenarioOfficerEntry& e) {
         // 42 is above the style range, so the old 30 stays. The lower side is looser than for
         // slots: -5 is copied as it is.
         e.style1 = 42;
         e.style2 = -5;
       },
       [](const OfficerStateBlock& b) {
         EXPECT_EQ(b.styles[0], 30);
         EXPECT_EQ(b.styles[1], -5);
       }},
      {"bytes always copied",
       [](ScenarioOfficerEntry& e) {
         e.state = 255;
         e.officerClass = 200;
         e.extra = 255;
         e.flags = 0;
       },
       [](const OfficerStateBlock& b) {
         // The entry's bytes are unsigned and the block's are signed, so the same bits read
         // differently: 255 becomes -1 and 200 becomes 200 - 256 = -56. No range check stands in
         // the way for these fields.
         EXPECT_EQ(b.state, -1);
         EXPECT_EQ(b.officerClass, -56);
         EXPECT_EQ(b.extra, -1);
         // Zero replaces the starting 0x5A, which shows that flags are overwritten and not added
         // to the old ones.
         EXPECT_EQ(b.flags, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Entry and block are built anew for each case, so a field changed in one case can't decide
    // the result of the next.
    ScenarioOfficerEntry entry = GoodEntry();
    c.change(entry);
    OfficerStateBlock block = StartBlock();
    ApplyScenarioOfficerEntry(&block, &entry);
    c.check(block);
  }
}

// One function both writes and reads, directed by the archive's mode. Modes 0 and 1 are the write
// and read sides of one byte order, modes 2 and 3 those of the other.
TEST(ScenarioOfficerEntrySerialise, RoundTripsInEveryModeAndRefusesShortStreams) {
  ScenarioOfficerEntry entry = GoodEntry();
  // These members play no part in the apply test but must survive the stream. 0x1234 has two
  // different bytes, so swapping them on only one side would be noticed.
  entry.word2 = 0x1234;
  entry.tail[0] = 0xEE;
  entry.tail[1] = 0x11;
  for (const auto& [write, read] : {std::pair{0, 1}, std::pair{2, 3}}) {
    SCOPED_TRACE(write);
    // An entry takes exactly 20 bytes in the stream; the refusal check further down uses a buffer
    // one byte shorter.
    uint8_t buffer[20];
    CArchive out;
    ASSERT_TRUE(out.Open(buffer, sizeof buffer, write));
    ASSERT_TRUE(SerializeScenarioOfficerEntry(out, &entry));
    // The link word leads, in the mode's byte order.
    EXPECT_EQ(buffer[write == 0 ? 0 : 1], 7);
    // Single bytes sit at the same offset in both byte orders, so these two checks need no choice
    // by mode, unlike the link word: 7 is stored as 07 00 in mode 0 and as 00 07 in mode 2.
    EXPECT_EQ(buffer[6], 1);   // state
    EXPECT_EQ(buffer[14], 11);  // style byte 1
    CArchive in;
    ASSERT_TRUE(in.Open(buffer, sizeof buffer, read));
    ScenarioOfficerEntry back{};
    ASSERT_TRUE(SerializeScenarioOfficerEntry(in, &back));
    // Comparing the whole object also covers word2 and tail, which a check of the applied fields
    // alone would miss.
    EXPECT_EQ(std::memcmp(&back, &entry, sizeof entry), 0);
  }
  uint8_t shortBuffer[19] = {};
  CArchive in;
  ASSERT_TRUE(in.Open(shortBuffer, sizeof shortBuffer, 1));
  const ScenarioOfficerEntry good = GoodEntry();
  ScenarioOfficerEntry kept = good;
  // A refused read must leave the target as it was. The buffer is all zeros, so even a few fields
  // read before the failure would differ from the good entry.
  EXPECT_FALSE(SerializeScenarioOfficerEntry(in, &kept));
  EXPECT_EQ(std::memcmp(&kept, &good, sizeof good), 0);
}

// ------------------------------------------------------------ entry loaders

// Entry i: link i, level 1 + i % 90, every other field in range.
std::vector<ScenarioOfficerEntry> NumberedEntries(size_t count) {
  // Starting from copies of the good entry keeps the other fields acceptable, so only link and
  // level tell the entries apart.
  std::vector<ScenarioOfficerEntry> entries(count, GoodEntry());
  for (size_t i = 0; i < count; ++i) {
    entries[i].link = static_cast<int16_t>(i);
    // The remainder keeps levels between 1 and 90, below the refused 99. Entry 849, for example,
    // gets 1 + 849 % 90 = 1 + 39 = 40.
    entries[i].level = static_cast<uint8_t>(1 + i % 90);
  }
  return entries;
}

using Loader = bool (*)(OfficerTable*, std::span<const ScenarioOfficerEntry>);

// The three loaders differ in where entry 0 lands: officer 0, 850 or 1702. The expected pairs
// probe both sides of each boundary, so an area shifted by one officer fails.
TEST_F(OfficerStartTest, LoadersPlaceEntriesAndClearTheRest) {
  struct Expect {
    int32_t officer;
    int32_t entry;  // -1: cleared, -2: untouched
  };
  struct Case {
    const char* what;
    Loader loader;
    std::vector<Expect> expects;
  };
  const Case cases[] = {
      {"LoadRealmOfficers", LoadRealmOfficers, {{0, 0}, {849, 849}, {850, -2}}},
      {"InitRealmOfficers",
       InitRealmOfficers,
       {{849, -2}, {850, 0}, {1699, 849}, {1700, -1}, {2049, -1}, {2050, -2}}},
      {"InitRealmOfficersLate",
       InitRealmOfficersLate,
       {{849, -2}, {850, -1}, {1701, -1}, {1702, 0}, {2007, 305}, {2008, -1}, {2049, -1},
        {2050, -2}}},
  };
  const std::vector<ScenarioOfficerEntry> entries = NumberedEntries(850);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The probed officers are refilled before each loader, because the loaders share one table and
    // would otherwise show the results of the previous case.
    for (const Expect& e : c.expects) *Live(e.officer) = StartBlock();
    ASSERT_TRUE(c.loader(GetOfficerTable(), entries));
    for (const Expect& e : c.expects) {
      SCOPED_TRACE(e.officer);
      const OfficerStateBlock& b = *Live(e.officer);
      if (e.entry >= 0) {
        EXPECT_EQ(b.link, e.entry);
        // The level confirms the link by a second route: officer 2007 takes entry 2007 - 1702 =
        // 305, whose level is 1 + 305 % 90 = 36.
        EXPECT_EQ(b.level, 1 + e.entry % 90);
        EXPECT_EQ(b.flags, 0xA5);
      } else if (e.entry == -1) {
        EXPECT_EQ(b.level, 0);
        EXPECT_EQ(b.link, -1);
        EXPECT_EQ(b.score, 0);
        EXPECT_EQ(b.state, -1);
        EXPECT_EQ(b.officerClass, -1);
        EXPECT_EQ(b.influence, -1);
        EXPECT_EQ(b.extra, -1);
        for (const int8_t style : b.styles) EXPECT_EQ(style, -1);
        EXPECT_EQ(b.flags, 0x5A);  // a cleared start keeps its flags and slots
        EXPECT_EQ(b.weaponSlots[0], 50);
      } else {
        EXPECT_EQ(b.link, 100);
        EXPECT_EQ(b.level, 60);
      }
    }
  }
}

// Unlike the realm loaders, these leave link and the other start values alone. Officers 1700 to
// 2049 have no entry in the edit list, and the two ends probed there end at level 0 with link
// still 100.
TEST_F(OfficerStartTest, LevelLoadersTakeOnlyTheLevelAndClearPercentages) {
  std::vector<ScenarioOfficerEntry> entries = NumberedEntries(850);
  entries[1].level = 99;  // out of range: the level stays, the percentages do not
  struct Case {
    const char* what;
    Loader loader;
    int32_t officer;
    int32_t level;  // expected
    bool cleared;   // percentages cleared
  };
  const Case cases[] = {
      {"edit 850", LoadEditOfficerLevels, 850, 1, true},
      {"edit 851", LoadEditOfficerLevels, 851, 60, true},
      {"edit 1699", LoadEditOfficerLevels, 1699, 1 + 849 % 90, true},
      {"edit 1700", LoadEditOfficerLevels, 1700, 0, true},
      {"edit 2049", LoadEditOfficerLevels, 2049, 0, true},
      {"edit 2050", LoadEditOfficerLevels, 2050, 60, false},
      {"edit 849", LoadEditOfficerLevels, 849, 60, false},
      {"regular 0", LoadOfficerLevels, 0, 1, true},
      {"regular 1", LoadOfficerLevels, 1, 60, true},
      {"regular 849", LoadOfficerLevels, 849, 1 + 849 % 90, true},
      {"regular 850", LoadOfficerLevels, 850, 60, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only one officer is checked per case although the loader works on the whole table, so it is
    // enough to refill this block.
    OfficerStateBlock* block = Live(c.officer);
    *block = StartBlock();
    // A non-zero start is needed to tell cleared percentages from untouched ones.
    for (uint8_t& p : block->percentages) p = 40;
    ASSERT_TRUE(c.loader(GetOfficerTable(), entries));
    EXPECT_EQ(block->level, c.level);
    EXPECT_EQ(block->percentages[0], c.cleared ? 0 : 40);
    EXPECT_EQ(block->percentages[3], c.cleared ? 0 : 40);
    EXPECT_EQ(block->link, 100);  // nothing but the level and percentages
  }
}

// A refusal has to come before the first write. A loader that stopped halfway through a short list
// would leave a table mixed from old and new officers.
TEST_F(OfficerStartTest, ShortListsAndMissingTablesAreRefusedWhole) {
  const std::vector<ScenarioOfficerEntry> entries = NumberedEntries(850);
  // The span only views the vector, and the shorter lists are cut from it, so entries must live
  // and stay unresized as long as the cases are used.
  const std::span<const ScenarioOfficerEntry> all(entries);
  struct Case {
    const char* what;
    Loader loader;
    OfficerTable* table;
    std::span<const ScenarioOfficerEntry> list;
    bool accepted;
  };
  // The late loader fills officers 1702 to 2007, which makes 306 entries, so 305 is refused and
  // 306 accepted. The others need all 850. The case without a table passes a full list, leaving
  // the null pointer as the only reason to refuse.
  const Case cases[] = {
      {"realm 849", LoadRealmOfficers, GetOfficerTable(), all.first(849), false},
      {"init 849", InitRealmOfficers, GetOfficerTable(), all.first(849), false},
      {"late 305", InitRealmOfficersLate, GetOfficerTable(), all.first(305), false},
      {"late 306", InitRealmOfficersLate, GetOfficerTable(), all.first(306), true},
      {"edit levels 0", LoadEditOfficerLevels, GetOfficerTable(), {}, false},
      {"levels 849", LoadOfficerLevels, GetOfficerTable(), all.first(849), false},
      {"no table", LoadRealmOfficers, nullptr, all, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // These officers fall into the different areas the loaders write, so one set of probes serves
    // all cases.
    for (int32_t officer : {0, 850, 1702, 2049}) *Live(officer) = StartBlock();
    EXPECT_EQ(c.loader(c.table, c.list), c.accepted);
    // An accepted load is meant to change the table; the placement test above covers what it
    // writes.
    if (c.accepted) continue;
    for (int32_t officer : {0, 850, 1702, 2049}) {
      EXPECT_EQ(Live(officer)->link, 100) << officer;
      EXPECT_EQ(Live(officer)->level, 60) << officer;
    }
  }
}

// -------------------------------------------------- free-battle start values

// Grade-0 weapons exist for every type but 50, as 10 x type; the grade-1
// weapons of types 83 and 30 are 901 and 902.
int32_t FakeWeaponLookup(int32_t type, int32_t grade, int32_t variant) {
  // Answers exist for variant 0 only, so a request for another variant would turn up as -1.
  if (variant != 0) return -1;
  if (grade == 0) return type == 50 ? -1 : 10 * type;
  if (grade == 1 && type == 83) return 901;
  if (grade == 1 && type == 30) return 902;
  return -1;
}

// The first weapon is the type's own grade-0 weapon, or 901 if there is none. The second is 901
// too, except for type 83, which gets type 30's 902 instead of its own grade-1 weapon.
TEST_F(OfficerStartTest, FreeBattleWeaponsFollowTheCharactersWeaponType) {
  services_->weaponIdLookup = FakeWeaponLookup;
  struct Case {
    int32_t weaponType;
    int32_t first;
    int32_t second;
  };
  const Case cases[] = {
      {83, 830, 902},  // the grade-0 weapon of 83, then type 30's grade-1 weapon
      {7, 70, 901},
      {50, 901, 901},  // no grade-0 weapon: the stand-by weapon
      {200, 901, 901},  // a type above 124 has no weapon of its own
      {0, 0, 901},
  };
  int32_t officer = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weaponType);
    // Officer and character numbers differ on purpose, 10 and 310 for example, so using one as the
    // index of the other finds the wrong record.
    const int32_t character = 300 + officer;
    SetRootOfficerCharacter(officer, character);
    Character(character)->weaponType = static_cast<int16_t>(c.weaponType);
    // The fake lookup gives neither 4000 nor 4001 for the types used here, so finding the expected
    // ids proves that both words were rewritten.
    Live(officer)->weapons[0] = 4000;
    Live(officer)->weapons[1] = 4001;
    ++officer;
  }
  // One call sets up all officers, so the cases are first spread over officers 10 to 14 and
  // checked in a second loop that counts in the same order.
  SetUpFreeBattleOfficers();
  officer = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weaponType);
    EXPECT_EQ(Live(officer)->weapons[0], c.first);
    EXPECT_EQ(Live(officer)->weapons[1], c.second);
    ++officer;
  }
}

// The realm's lookup is asked only inside its argument ranges, and an
// answer that is no weapon id never reaches an officer's weapon words.
TEST(WeaponIdLookup, ArgumentsAndAnswersAreChecked) {
  ScopedServices<&GetStateServices, &InstallStateServices> services;
  // The formula would also answer for arguments out of range, such as 2500 for type 125. An
  // expected -1 there can therefore only come from the check in FindWeaponId.
  services->weaponIdLookup = [](int32_t type, int32_t grade, int32_t variant) {
    if (type == 1) return 4944;
    if (type == 2) return -7;
    return type * 20 + grade * 2 + variant;
  };
  struct Case {
    // Accepted are types 0 to 124, grades 0 to 7 and variants 0 to 2. The highest grade and
    // variant give 3 * 20 + 7 * 2 + 2 = 76.
    int32_t type, grade, variant;
    int32_t expected;
  };
  constexpr Case kCases[] = {
      {3, 7, 2, 76},    {0, 0, 0, 0},    {124, 0, 0, 2480},  {125, 0, 0, -1},
      {-1, 0, 0, -1},   {3, 8, 0, -1},   {3, -1, 0, -1},     {3, 0, 3, -1},
      {3, 0, -1, -1},   {1, 0, 0, -1},   {2, 0, 0, -1},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(FindWeaponId(c.type, c.grade, c.variant), c.expected)
        << c.type << ", " << c.grade << ", " << c.variant;
  }
  // The same arguments gave 76 above, so the -1 is due to the missing lookup alone.
  services->weaponIdLookup = nullptr;
  EXPECT_EQ(FindWeaponId(3, 7, 2), -1) << "no lookup installed";
}

TEST_F(OfficerStartTest, FreeBattleWithoutTheWeaponLookupKeepsWeapons) {
  SetRootOfficerCharacter(5, 5);
  Character(5)->weaponType = 7;
  Character(5)->stats[0] = 200;
  Live(5)->weapons[0] = 4000;
  Live(5)->weapons[1] = 4001;
  SetUpFreeBattleOfficers();
  EXPECT_EQ(Live(5)->weapons[0], 4000);
  EXPECT_EQ(Live(5)->weapons[1], 4001);
  // A missing lookup skips the weapons only; the character's first stat still reaches W2.
  EXPECT_EQ(Live(5)->statW2, 200);
}

TEST_F(OfficerStartTest, FreeBattleStatsAndFlagsFromCharacterAndMaster) {
  struct Case {
    const char* what;
    // The stats do not land in order: stat 1 goes to W2, stat 2 to W3 and stat 3 to W1. Values
    // above 1000 or below 0 leave the word at 77, and 1000 itself is taken.
    int16_t stats[3];  // character stats 1..3
    // Negative values all end as -1 in the state block, so -128 does not survive. Others are
    // copied and also set the flag bit of that number, up to bit 127.
    int8_t group2[2];
    uint16_t w1, w2, w3;  // expected
    int8_t byteGroup[2];  // expected state block byte group 0..1
  };
  const Case cases[] = {
      {"in range", {300, 400, 500}, {5, 127}, 500, 300, 400, {5, 127}},
      // Stat 1 of 0 leaves W2; stat 3 of 0 is copied into W1.
      {"zeros", {0, 0, 0}, {-1, 0}, 0, 77, 77, {-1, 0}},
      {"too high", {1001, 1000, 1001}, {-128, -1}, 77, 77, 1000, {-1, -1}},
      {"negative", {-1, -5, -1}, {-1, -1}, 77, 77, 77, {-1, -1}},
  };
  int32_t officer = 20;
  for (const Case& c : cases) {
    SetRootOfficerCharacter(officer, 1000 + officer);
    CharacterRecord* character = Character(1000 + officer);
    for (int32_t i = 0; i < 3; ++i) character->stats[i] = c.stats[i];
    Officer(officer)->master.byteGroup2[0] = c.group2[0];
    Officer(officer)->master.byteGroup2[1] = c.group2[1];
    OfficerStateBlock* b = Live(officer);
    // 77 is none of the stats used, so a word that still holds it was not written.
    b->statW1 = b->statW2 = b->statW3 = 77;
    ++officer;
  }
  Live(30)->statW1 = 55;  // an officer without a character
  SetUpFreeBattleOfficers();
  officer = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const OfficerStateBlock& b = *Live(officer);
    EXPECT_EQ(b.statW1, c.w1);
    EXPECT_EQ(b.statW2, c.w2);
    EXPECT_EQ(b.statW3, c.w3);
    for (int32_t e = 0; e < 2; ++e) {
      EXPECT_EQ(b.byteGroup[e], c.byteGroup[e]) << e;
      if (c.group2[e] >= 0) {
        EXPECT_TRUE(TestOfficerFlag128(&b, c.group2[e])) << e;
      }
    }
    ++officer;
  }
  // Only the master's values set bits: officer 21's flag set stays empty
  // but for bit 0.
  for (int32_t bit = 1; bit < 128; ++bit) EXPECT_FALSE(TestOfficerFlag128(Live(21), bit));
  EXPECT_EQ(Live(30)->statW1, 55);
}

// -------------------------------------------------- test-battle start values

PositionValueInfo g_positionInfo{};
// The fake query notes its arguments here so the test can check what was asked. -1 marks that no
// call has come yet.
int32_t g_positionAsked[2] = {-1, -1};

bool FakePositionQuery(int32_t position, int32_t level, PositionValueInfo* out) {
  g_positionAsked[0] = position;
  g_positionAsked[1] = level;
  *out = g_positionInfo;
  return true;
}

// Each word is the position's value plus a character stat, crossed as in free battle: 10 + 300 =
// 310, 20 + 100 = 120, 30 + 200 = 230. Sums out of range leave the old word, but W4 adds wordB to
// itself and is capped: 990 + 50 gives 1000.
TEST_F(OfficerStartTest, TestBattleValuesFromPositionAndCharacter) {
  services_->positionValue = FakePositionQuery;
  constexpr int32_t kKept = -1;  // the word keeps its starting 77 (total: 5)
  struct Case {
    const char* what;
    bool hasCharacter;
    PositionValueInfo info;
    uint16_t w4;
    uint16_t wordB;
    // The expected words are signed and wider than the real ones so that kKept can be told from
    // any real result.
    int32_t total, w1, w2, w3, w4After;  // expected
  };
  // The character's stats 1..3 are 100, 200, 300.
  const Case cases[] = {
      {"sums", true, {1234, {10, 20, 30}}, 990, 50, 1234, 310, 120, 230, 1000},
      {"no character", false, {999999, {10, 20, 30}}, 10, 5, 999999, 10, 20, 30, 15},
      {"out of range", true, {1000000, {701, -100, 701}}, 0, 999, kKept, kKept, kKept, 901, 999},
      {"lowest", true, {-1, {-300, -99, -199}}, 1000, 999, kKept, 0, 1, 1, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t officer = 40;
    // All cases share officer 40, so the mapping is set or removed each time and the fields below
    // are refilled. Otherwise W4 would keep adding to the last result.
    SetRootOfficerCharacter(officer, c.hasCharacter ? 40 : -1);
    Character(40)->stats[0] = 100;
    Character(40)->stats[1] = 200;
    Character(40)->stats[2] = 300;
    OfficerRecord* record = Officer(officer);
    record->master.wordB = c.wordB;
    const uint8_t values[4] = {50, 120, 0, 100};
    std::memcpy(record->master.valueGroup, values, 4);
    OfficerStateBlock* b = &record->live;
    b->level = 3;
    b->total = 5;
    b->statW1 = b->statW2 = b->statW3 = 77;
    b->statW4 = c.w4;
    g_positionInfo = c.info;
    ASSERT_TRUE(ApplyEditBattleOfficerValues(officer));
    EXPECT_EQ(g_positionAsked[0], 5);
    // The query is asked for level 49 and not for the 3 the block held, and the same 49 is then
    // stored in the block.
    EXPECT_EQ(g_positionAsked[1], 49);
    EXPECT_EQ(b->level, 49);
    EXPECT_EQ(b->total, uint32_t(c.total == kKept ? 5 : c.total));
    EXPECT_EQ(b->statW1, c.w1 == kKept ? 77 : c.w1);
    EXPECT_EQ(b->statW2, c.w2 == kKept ? 77 : c.w2);
    EXPECT_EQ(b->statW3, c.w3 == kKept ? 77 : c.w3);
    EXPECT_EQ(b->statW4, c.w4After);
    // Percentages come from the master's value group with a ceiling of 100, so 120 becomes 100 and
    // the others pass unchanged.
    const uint8_t capped[4] = {50, 100, 0, 100};
    EXPECT_EQ(std::memcmp(b->percentages, capped, 4), 0);
  }
}

TEST_F(OfficerStartTest, TestBattleRefusedWithoutPositionValuesOrOfficer) {
  OfficerStateBlock* b = Live(40);
  b->level = 3;
  b->statW4 = 10;
  EXPECT_FALSE(ApplyEditBattleOfficerValues(40));  // no query installed
  // W4 grows by addition, so a refused call that had already written it would spoil the next one.
  // Level and W4 must both be as before.
  EXPECT_EQ(b->level, 3);
  EXPECT_EQ(b->statW4, 10);
  services_->positionValue = [](int32_t, int32_t, PositionValueInfo*) { return false; };
  EXPECT_FALSE(ApplyEditBattleOfficerValues(40));
  EXPECT_EQ(b->level, 3);
  // With a working query installed, only the officer number can cause the next two refusals; -1
  // and 2103 lie just outside the range.
  services_->positionValue = FakePositionQuery;
  EXPECT_FALSE(ApplyEditBattleOfficerValues(-1));
  EXPECT_FALSE(ApplyEditBattleOfficerValues(2103));
}

// --------------------------------------------------------------- person checks

int32_t g_editScreenFlags[kEditScreenOfficerCount] = {};
int32_t FakeEditScreenFlags(int32_t n) { return g_editScreenFlags[n]; }

TEST_F(OfficerStartTest, OfficerHasPersonThroughTheRootMap) {
  OfficerRecord* record = Officer(12);
  EXPECT_FALSE(OfficerHasPerson(record));  // index not loaded yet
  record->index = 12;
  EXPECT_FALSE(OfficerHasPerson(record));  // no person
  // The answer now changes without touching the record, which shows that the person is looked up
  // in the root map through the record's index.
  SetRootOfficerPerson(12, 2269);
  EXPECT_TRUE(OfficerHasPerson(record));
  EXPECT_FALSE(IsOfficerPersonActive(record));
  // Having a person is not enough to be active: the live state must be 1 as well.
  record->live.state = 1;
  EXPECT_TRUE(IsOfficerPersonActive(record));
  EXPECT_FALSE(OfficerHasPerson(nullptr));
  EXPECT_FALSE(IsOfficerPersonActive(nullptr));
}

TEST_F(OfficerStartTest, PersonUsableByRange) {
  static constexpr EditScreenWorkBlockView kView{nullptr, FakeEditScreenFlags, nullptr};
  services_->editScreenWorkBlock = kView;
  // The array is global and would carry flags from one test to another, so it is emptied before
  // the few entries are set.
  std::fill(std::begin(g_editScreenFlags), std::end(g_editScreenFlags), 0);
  // Created person p uses flag word p - 850, so word 0 belongs to 850 and word 849 to 1699. Only
  // bit 0 decides: 2 is not usable, while 0x8001 is, despite its other bit.
  g_editScreenFlags[0] = 1;
  g_editScreenFlags[1] = 2;
  g_editScreenFlags[849] = 0x8001;
  g_editScreenFlags[850] = 1;  // person 1,700: outside the created range

  // An officer that passes every test: person, class 0..9, state 1, and a
  // character of rank 0..3.
  const auto makeUsable = [](int32_t p, int32_t character) {
    // The index must be filled in as well as the map, because the person lookup starts from the
    // record's own index. Class 9 and rank 3 are the highest accepted values.
    Officer(p)->index = p;
    SetRootOfficerPerson(p, p);
    SetRootOfficerCharacter(p, character);
    Officer(p)->live.officerClass = 9;
    Officer(p)->live.state = 1;
    Character(character)->index = character;
    Character(character)->rank = 3;
  };
  // Persons 83, 90, 99, 838 and 849 get records that pass all other tests, so their refusal can
  // only come from their number.
  for (int32_t p : {0, 82, 83, 90, 99, 100, 837, 838, 849}) makeUsable(p, 1000 + p);

  struct Case {
    const char* what;
    int32_t person;
    std::function<void()> change;
    bool usable;
  };
  const Case cases[] = {
      {"0", 0, [] {}, true},
      {"82", 82, [] {}, true},
      {"83", 83, [] {}, false},
      {"90 whatever its record holds", 90, [] {}, false},
      {"99", 99, [] {}, false},
      {"100", 100, [] {}, true},
      {"837", 837, [] {}, true},
      {"838", 838, [] {}, false},
      {"849", 849, [] {}, false},
      {"created 850", 850, [] {}, true},
      {"created 851", 851, [] {}, false},
      {"created 1699", 1699, [] {}, true},
      {"1700", 1700, [] {}, false},
      {"-1", -1, [] {}, false},
      {"2270", 2270, [] {}, false},
      {"no person", 100, [] { SetRootOfficerPerson(100, -1); }, false},
      {"class 10", 100, [] { Officer(100)->live.officerClass = 10; }, false},
      {"class -1", 100, [] { Officer(100)->live.officerClass = -1; }, false},
      {"state 0", 100, [] { Officer(100)->live.state = 0; }, false},
      {"no character", 100, [] { SetRootOfficerCharacter(100, -1); }, false},
      {"rank 4", 100, [] { Character(1100)->rank = 4; }, false},
      {"rank -1", 100, [] { Character(1100)->rank = -1; }, false},
      {"special row", 100,
       [] {
         // Character 2308 is accepted with rank 4, although the same rank on character 1100 is
         // refused, so the rank limit does not hold for this row.
         SetRootOfficerCharacter(100, 2308);
         Character(2308)->index = 2308;
         Character(2308)->rank = 4;
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // This undoes what the previous case did to person 100, including its character mapping, and
    // must run before change, or it would wipe out the case's own damage.
    makeUsable(100, 1100);
    c.change();
    EXPECT_EQ(IsPersonUsable(c.person), c.usable);
  }
  services_->editScreenWorkBlock = {};
  // Person 850 was usable above with the same flag word, so the refusal comes from the removed
  // view.
  EXPECT_FALSE(IsPersonUsable(850));  // without the edit screens' block
}

}  // namespace
