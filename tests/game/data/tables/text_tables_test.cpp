/*
 * Loads generated text tables and checks which table and row each getter reads. A cell spells its
 * table's letter and its row number, so an expected "M517" means row 517 of the main table, and a
 * wrong offset shows up as another number. Names that do not come from these tables go through
 * function pointers in tablesServices_, which a test sets to small local sources. A getter gives
 * an empty string, not null, when its table is not loaded, its row is missing or its source has no
 * text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "tests/game/data/tables/text_table_fixture.h"

namespace {

// In the order of kTextTablePrefixes. The counts have to reach the last rows the getter cases ask
// for, such as L511 of 512 and T399 of 400.
constexpr int32_t kRowCounts[kTextTableCount] = {100, 100, 100, 512, kSystemTextRows, kMainTextRows, 3, 3, 400};

// Takes the number of tables so that a file with fewer than nine can be built.
Bytes LanguageEntry(uint32_t tableCount) {
  datawriters::LinkDataContainerWriter entry(0);
  entry.SetAlignment(16);
  for (uint32_t i = 0; i < tableCount; ++i) entry.Add(NumberedTextTable(kTextTablePrefixes[i], kRowCounts[i]));
  return entry.Build();
}

class TextTablesTest : public TextTableFixture {
 protected:
  // A true result does not mean that tables were loaded, since a malformed file reports success
  // too. Tests have to ask AreTextTablesLoaded as well.
  void LoadWith(const Bytes& file4) {
    writer_.AddStored(kTextTableFileId, file4);
    OpenArchive();
    EXPECT_TRUE(LoadTextTables());
  }
};

// The getter is kept as a callable so that the same case can run before the load, after it and
// after the unload.
struct GetterCase {
  const char* name;
  std::function<const char*()> get;
  const char* expected;  // after the load
};

// Most rows are a fixed start plus the id. Persons start at 512, so 5 gives M517 and -1 gives
// M511; positions start at 523, so -1 to 9 give S522 to S532. Weapons start at 2,752:
// GetWeaponName(10) gives M2762, but 5000 is out of its range and gives M2751, the row for -1,
// while GetWeaponNameById does not limit the id and gives M7752. Cases of additional content and
// of users' names are empty here because no source is set.
const GetterCase kGetterCases[] = {
    {"system 0", [] { return GetSystemText(0); }, "S0"},
    {"system last", [] { return GetSystemText(3685); }, "S3685"},
    {"system past", [] { return GetSystemText(3686); }, ""},
    {"system negative", [] { return GetSystemText(-1); }, ""},
    {"position -1", [] { return GetPositionName(-1); }, "S522"},
    {"position 9", [] { return GetPositionName(9); }, "S532"},
    {"position 10", [] { return GetPositionName(10); }, ""},
    {"position far below", [] { return GetPositionName(-600); }, ""},
    {"influence 3", [] { return GetInfluenceName(3); }, "S750"},
    {"influence 12", [] { return GetInfluenceName(12); }, "S747"},
    {"influence user without names", [] { return GetInfluenceName(20); }, ""},
    {"influence 56", [] { return GetInfluenceName(56); }, ""},
    {"row 2690 signed", [] { return GetSystemTextRow2690(-2); }, "S2688"},
    {"row 2690 past", [] { return GetSystemTextRow2690(100); }, ""},
    {"row 3061 last", [] { return GetSystemTextRow3061(255); }, "S3316"},
    {"from 547 to the end", [] { return GetSystemTextFrom547(3138); }, "S3685"},
    {"from 547 past the table", [] { return GetSystemTextFrom547(3139); }, ""},
    {"list A 6", [] { return GetSystemTextListA(6); }, "S424"},
    {"list A 7", [] { return GetSystemTextListA(7); }, ""},
    {"list B 5", [] { return GetSystemTextListB(5); }, "S423"},
    {"main last", [] { return GetMainText(22745); }, "M22745"},
    {"main past", [] { return GetMainText(22746); }, ""},
    {"weapon record 5000", [] { return GetWeaponName(5000); }, "M2751"},
    {"weapon record 10", [] { return GetWeaponName(10); }, "M2762"},
    {"weapon by id unbounded", [] { return GetWeaponNameById(5000); }, "M7752"},
    {"unbounded past the table", [] { return GetEventText(7000); }, ""},
    {"animal of a record index 300", [] { return GetAnimalNameOf(300); }, ""},
    {"animal record 300", [] { return GetAnimalNameOfRecord(300); }, "M13170"},
    {"stratagem 128", [] { return GetStratagemName(128); }, ""},
    {"land 23", [] { return GetLandName(23); }, "M22709"},
    {"land 24", [] { return GetLandName(24); }, ""},
    {"pair second", [] { return GetMainTextPair18209(1, true); }, "M18350"},
    {"person 90", [] { return GetPersonName(90); }, ""},
    {"person 2250", [] { return GetPersonName(2250); }, ""},
    {"person -1", [] { return GetPersonName(-1); }, "M511"},
    {"person 5", [] { return GetPersonName(5); }, "M517"},
    {"officer without a map", [] { return GetOfficerNameAlt(7); }, "M511"},
    {"stage first form", [] { return GetStageName(4, false); }, "M14055"},
    {"stage second form", [] { return GetStageName(4, true); }, "M14655"},
    {"stage of additional content", [] { return GetStageName(130, false); }, ""},
    {"bgm title of additional content", [] { return GetBgmTitle(700); }, ""},
    {"bgm comment", [] { return GetBgmComment(3); }, "M19432"},
    {"costume of a set", [] { return GetCostumeName(2, 3); }, "M16603"},
    {"costume 8", [] { return GetCostumeName(8, 0); }, "M16625"},
    {"costume 48", [] { return GetCostumeName(48, 0); }, ""},
    {"short B 46", [] { return GetShortTextB(46); }, "B46"},
    {"short C 100", [] { return GetShortTextC(100); }, ""},
    {"platform message 12", [] { return GetPlatformMessageText(12); }, "B12"},
    {"platform message 100", [] { return GetPlatformMessageText(100); }, ""},
    {"platform message -1", [] { return GetPlatformMessageText(-1); }, ""},
    {"list 511", [] { return GetListText(511); }, "L511"},
    {"settings 399", [] { return GetSettingsText(399); }, "T399"},
    {"single A", [] { return GetSingleTextA(); }, "X2"},
    {"single B", [] { return GetSingleTextB(); }, "Y2"},
};

TEST_F(TextTablesTest, EveryGetterIsEmptyBeforeTheLoadAndReadsItsRowAfter) {
  for (const GetterCase& c : kGetterCases) EXPECT_STREQ(c.get(), "") << c.name;
  LoadWith(LanguageContainer(LanguageEntry(kTextTableCount)));
  ASSERT_TRUE(AreTextTablesLoaded());
  for (const GetterCase& c : kGetterCases) EXPECT_STREQ(c.get(), c.expected) << c.name;
  // After the unload the getters must give empty strings again instead of pointers into the
  // released tables.
  UnloadTextTables();
  for (const GetterCase& c : kGetterCases) EXPECT_STREQ(c.get(), "") << c.name << " after unload";
}

TEST_F(TextTablesTest, MalformedFileLeavesTheTablesUnloadedButReportsSuccess) {
  struct Case {
    const char* name;
    Bytes file;
  };
  const Bytes eightTables = LanguageContainer(LanguageEntry(8));
  // Two complete languages: each entry is good by itself, and only their number is wrong.
  datawriters::LinkDataContainerWriter twoLanguages(0);
  twoLanguages.Add(LanguageEntry(kTextTableCount)).Add(LanguageEntry(kTextTableCount));
  const Case cases[] = {
      {"eight tables", eightTables},
      {"two languages", twoLanguages.Build()},
      {"not a container", Bytes{1, 2, 3}},
  };
  for (const Case& c : cases) {
    // A new writer for each case; otherwise file 4 of the case before would still be in the
    // archive.
    writer_ = datawriters::LinkDataArchiveWriter();
    if (!c.file.empty()) writer_.AddStored(kTextTableFileId, c.file);
    // The file system has to be closed before OpenArchive writes the next archive and starts it
    // again.
    ShutdownFileSystem();
    OpenArchive();
    EXPECT_TRUE(LoadTextTables()) << c.name;
    EXPECT_FALSE(AreTextTablesLoaded()) << c.name;
    EXPECT_STREQ(GetSystemText(0), "") << c.name;
  }
}

TEST_F(TextTablesTest, TableThatIsNoXLTableRefusesTheLanguage) {
  datawriters::LinkDataContainerWriter entry(0);
  for (uint32_t i = 0; i < kTextTableCount; ++i) {
    Bytes table = NumberedTextTable(kTextTablePrefixes[i], 4);
    // Only the first byte of the main table is spoiled. The system table is whole, yet its text is
    // empty below: one bad table refuses all nine.
    if (i == TEXT_TABLE_MAIN) table[0] = 'Q';
    entry.Add(table);
  }
  LoadWith(LanguageContainer(entry.Build()));
  EXPECT_FALSE(AreTextTablesLoaded());
  EXPECT_STREQ(GetSystemText(1), "");
}

// Sources that stand in for the game-state tables and the additional
// content registry.
const char* EditName(int32_t person) { return person == 1500 ? "edit" : nullptr; }
// Officer 1 is person 40, so the name is main row 512 + 40 = 552. Officer 2 gives a person past
// the valid ones and any other officer gives -1; both end at row 511.
int32_t OfficerPerson(int32_t officer) { return officer == 1 ? 40 : officer == 2 ? 2300 : -1; }
const char* ForceName(int32_t force) { return force == 4 ? "force4" : nullptr; }
// Every additional-content text, each kind its own; none for id 131.
const char* Dlc(DLC_TEXT_ID kind, int32_t n) {
  // Indexed by the kind, so "d3" in a result tells which kind the getter asked for.
  static constexpr const char* kTexts[] = {"d0", "d1", "d2", "d3", "d4", "d5", "d6"};
  return n == 131 ? nullptr : kTexts[kind];
}

TEST_F(TextTablesTest, NamesFromOtherTablesGoThroughTheirSources) {
  LoadWith(LanguageContainer(LanguageEntry(kTextTableCount)));
  tablesServices_->editOfficerName = EditName;
  tablesServices_->officerPerson = OfficerPerson;
  tablesServices_->userForceName = ForceName;
  tablesServices_->dlcText = Dlc;
  EXPECT_STREQ(GetPersonName(1500), "edit");
  // The source returns null for 1501, and the getter turns that into an empty string.
  EXPECT_STREQ(GetPersonName(1501), "");
  EXPECT_STREQ(GetOfficerNameAlt(1), "M552");
  EXPECT_STREQ(GetOfficerNameAlt(2), "M511");  // person 2,300 is none
  EXPECT_STREQ(GetOfficerNameAlt(2103), "M511");
  // Influence 20 reaches the source as force 4, which is 16 lower; 21 becomes a force without a
  // name.
  EXPECT_STREQ(GetInfluenceName(20), "force4");
  EXPECT_STREQ(GetInfluenceName(21), "");
  EXPECT_STREQ(GetStageName(130, true), "d0");
  EXPECT_STREQ(GetStageName(131, true), "");
}

// Each getter hands its own id range to the additional-content texts and
// reads the main table outside it.
TEST_F(TextTablesTest, AdditionalContentRangesAndTheMainRowsAroundThem) {
  LoadWith(LanguageContainer(LanguageEntry(kTextTableCount)));
  tablesServices_->dlcText = Dlc;
  // Each range is tested at both ends and just outside: stages 120 to 255, lands 140 to 179, music
  // 700 to 849 and the last two getters 52 to 80. Main rows keep counting by id across the gap:
  // land 139 is row 15,990 and land 180 is 15,990 + 41 = 16,031. The last two getters have no main
  // rows after their range, so 81 is empty.
  const GetterCase cases[] = {
      {"stage name 120", [] { return GetStageName(120, false); }, "d0"},
      {"stage name 255", [] { return GetStageName(255, true); }, "d0"},
      {"stage name 119", [] { return GetStageName(119, true); }, "M14770"},
      {"stage name 256", [] { return GetStageName(256, false); }, "M14307"},
      {"stage text 120", [] { return GetStageText(120); }, "d1"},
      {"stage text 119", [] { return GetStageText(119); }, "M15370"},
      {"stage text 256", [] { return GetStageText(256); }, "M15507"},
      {"land 140", [] { return GetFreeBattleLandName(140); }, "d2"},
      {"land 179", [] { return GetFreeBattleLandName(179); }, "d2"},
      {"land 139", [] { return GetFreeBattleLandName(139); }, "M15990"},
      {"land 180", [] { return GetFreeBattleLandName(180); }, "M16031"},
      {"bgm title 700", [] { return GetBgmTitle(700); }, "d3"},
      {"bgm title 849", [] { return GetBgmTitle(849); }, "d3"},
      {"bgm title 699", [] { return GetBgmTitle(699); }, "M19278"},
      {"bgm title 850", [] { return GetBgmTitle(850); }, "M19429"},
      {"bgm comment 849", [] { return GetBgmComment(849); }, "d4"},
      {"bgm comment 699", [] { return GetBgmComment(699); }, "M20128"},
      {"bgm comment 850", [] { return GetBgmComment(850); }, "M20279"},
      {"22486 52", [] { return GetMainTextRow22486(52); }, "d5"},
      {"22486 80", [] { return GetMainTextRow22486(80); }, "d5"},
      {"22486 51", [] { return GetMainTextRow22486(51); }, "M22537"},
      {"22486 81", [] { return GetMainTextRow22486(81); }, ""},
      {"22486 -1", [] { return GetMainTextRow22486(-1); }, ""},
      {"22586 52", [] { return GetMainTextRow22586(52); }, "d6"},
      {"22586 0", [] { return GetMainTextRow22586(0); }, "M22586"},
      {"22586 81", [] { return GetMainTextRow22586(81); }, ""},
      {"stage without its text", [] { return GetStageText(131); }, ""},
  };
  for (const GetterCase& c : cases) EXPECT_STREQ(c.get(), c.expected) << c.name;
}

// Persons 10 and 11 have a model of their own and 900 and 901 one from the edit source; 12 and
// 2500 have none in either, to reach the fallback.
int32_t CharacterModel(int32_t person) { return person == 10 ? 3 : person == 11 ? 104 : -1; }
int32_t EditModel(int32_t person) { return person == 900 ? 189 : person == 901 ? 60 : -1; }

TEST_F(TextTablesTest, CharacterColumnTextPicksTheModelsColumn) {
  // Six number columns and 132 text columns make 138, so the first text is column 6. Each text
  // cell names its own column, which makes the chosen column the result.
  std::vector<uint8_t> kinds = {XL_KIND_INT16, XL_KIND_INT8, XL_KIND_INT8, XL_KIND_INT8, XL_KIND_INT8, XL_KIND_INT8};
  std::vector<datawriters::XLCell> cellsTemplate(6, 0);
  for (int i = 0; i < 132; ++i) kinds.push_back(XL_KIND_TEXT);
  datawriters::XLTableWriter writer(kinds);
  const int32_t persons[] = {10, 11, 900, 901, 2500, 12};
  for (int32_t person : persons) {
    std::vector<datawriters::XLCell> cells = cellsTemplate;
    // Column 0 holds the person, from which the model is looked up; the other number cells stay 0.
    cells[0] = person;
    for (int i = 6; i < 138; ++i) cells.push_back("c" + std::to_string(i));
    writer.AddRow(cells);
  }
  const Bytes image = writer.Build();
  CXLSBinary table;
  ASSERT_TRUE(table.Attach(image.data(), static_cast<uint32_t>(image.size())));
  tablesServices_->characterModel = CharacterModel;
  tablesServices_->editOfficerModel = EditModel;
  struct Case {
    int32_t row;
    bool perCharacter;
    const char* expected;
  };
  // Without perCharacter the answer is column 6. With it, model 3 gives 6 + 3 = 9, and model 189
  // of person 900 gives 97 + GetKeyCodeTable(189) = 97 + 3 = 100. Persons without a model in rows
  // 4 and 5 fall back to column 6, and row 6 is past the table and gives an empty string.
  const Case cases[] = {
      {0, false, "c6"},  {0, true, "c9"},   {1, true, "c93"},  {2, true, "c100"},  // 97 + P[0]
      {3, true, "c8"},   {4, true, "c6"},   {5, true, "c6"},   {6, true, ""},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(GetCharacterColumnText(&table, c.row, c.perCharacter), c.expected) << c.row << c.perCharacter;
  }
  // A null table is allowed and reads as empty.
  EXPECT_STREQ(GetCharacterColumnText(nullptr, 0, false), "");
}

}  // namespace
