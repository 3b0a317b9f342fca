// A new scenario's initial settings over a small realm with the minimum
// officer count read from the parameter file: the window's rows and
// values, the count the check makes for each setting, and what applying
// them writes into the realm, the scenario's slots and its texts.

#include "game/modes/edit/edit_scenario_settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "game/data/state/character_record.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/edit_scenario_header.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_scenario_texts.h"
#include "tests/game/data/tables/text_table_fixture.h"
#include "tests/game/realm/realm_param_world.h"

namespace edit_scenario_settings_test {

constexpr int32_t kMinimum = 3;
constexpr int32_t kLinkedFamous = 5;     // master row naming officer 1
constexpr int32_t kLinkedRegular = 200;  // master row naming officer 100

InitialScenarioSettings With(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
  InitialScenarioSettings settings{};
  const int32_t rows[kScenarioSettingRows] = {a, b, c, d, e};
  std::memcpy(settings.settings, rows, sizeof rows);
  return settings;
}

// Officers 1 and 2 (famous) and 100 and 101 in play; created officer 0
// plain, 1 marked and linked to a famous master row, 2 linked to a
// regular one; created officer 3 not in use.
class EditScenarioSettings : public realm_world::RealmParamWorld {
 protected:
  void SetUp() override {
    RealmParamWorld::SetUp();
    Start({{kScenarioMinimumOfficersParam, kMinimum * 1000}});
    ASSERT_NE(GetEditDataBlock(), nullptr);
    ASSERT_NE(GetEditOfficerTable(), nullptr);
    ASSERT_NE(GetEditScenarioHeader(), nullptr);
    for (int32_t officer = 0; officer < kOfficerCount; ++officer) Officer(officer)->live.state = 0;
    for (int32_t officer : {1, 2, 100, 101}) InPlay(officer);
    GetCharacterRecord(GetCharacterTable(), kLinkedFamous)->officer = 1;
    GetCharacterRecord(GetCharacterTable(), kLinkedRegular)->officer = 100;
    Create(0, false, -1);
    Create(1, true, kLinkedFamous);
    Create(2, false, kLinkedRegular);
  }
  static OfficerRecord* Officer(int32_t officer) { return GetOfficerRecord(GetOfficerTable(), officer); }
  static void InPlay(int32_t officer) {
    SetRootOfficerPerson(officer, officer < 850 ? officer : 1020 + officer - 850);
    Officer(officer)->index = officer;
    Officer(officer)->live.state = 1;
  }
  static void Create(int32_t i, bool marked, int16_t link) {
    EditOfficerRecord& record = GetEditDataBlock()->officers[i];
    EditOfficer::InitWithParts(&record);
    SetEditOfficerInUse(&record.data, true);
    if (marked) record.data.flags |= 0x4;
    record.data.reference = link;
    record.appearance.officer = static_cast<int16_t>(850 + i);
    SetRootOfficerPerson(850 + i, 1020 + i);
    Officer(850 + i)->index = 850 + i;
  }
  static const EditOfficerData* Slot(int32_t i) { return GetEditOfficerEntry(GetEditOfficerTable(), i); }
};

TEST_F(EditScenarioSettings, RowsToggleOrStepThroughTheirValues) {
  struct Case {
    int32_t row;
    int32_t step;
    int32_t from;
    int32_t to;
  };
  const Case cases[] = {
      {0, 1, 0, 1}, {0, 1, 1, 0}, {1, -1, 0, 1}, {1, -1, 1, 0},
      {2, 1, 0, 1}, {3, 1, 2, 0}, {4, -1, 0, 2}, {4, -1, 2, 1}, {2, 1, 7, 1},
  };
  for (const Case& c : cases) {
    InitialScenarioSettings settings{};
    settings.settings[c.row] = c.from;
    EXPECT_TRUE(StepScenarioSetting(&settings, c.row, c.step));
    EXPECT_EQ(settings.settings[c.row], c.to) << c.row << " " << c.step << " from " << c.from;
  }
  InitialScenarioSettings settings{};
  EXPECT_FALSE(StepScenarioSetting(&settings, kScenarioSettingsOkRow, 1));
  EXPECT_FALSE(StepScenarioSetting(nullptr, 0, 1));
}

TEST_F(EditScenarioSettings, TheWindowDecidesOnlyOnTheOkRow) {
  CEditScenarioInitSettingWin window;
  int32_t told = 0;
  SetWindowCallback(&window, &told, [](void* owner) { ++*static_cast<int32_t*>(owner); });
  window.Activate(kTransitionOpenAtOnce);
  InitialScenarioSettings* settings = window.Settings();
  settings->cursorRow = 0;
  EXPECT_FALSE(window.OnDecide());
  EXPECT_EQ(told, 0);
  EXPECT_FALSE(window.OnUp(false)) << "no wrap on a held key";
  EXPECT_TRUE(window.OnUp(true));
  EXPECT_EQ(settings->cursorRow, kScenarioSettingsOkRow);
  EXPECT_TRUE(window.OnDown(true));
  EXPECT_EQ(settings->cursorRow, 0);
  EXPECT_TRUE(window.OnRight(false));
  EXPECT_EQ(settings->settings[0], 1);
  EXPECT_TRUE(window.OnPadBit3());
  EXPECT_EQ(settings->cursorRow, kScenarioSettingsOkRow);
  EXPECT_FALSE(window.OnRight(false)) << "the OK row has no value";
  EXPECT_TRUE(window.OnDecide());
  EXPECT_EQ(window.decided, 1);
  EXPECT_TRUE(window.OnCancel());
  EXPECT_EQ(window.decided, 0);
  EXPECT_EQ(told, 2);
}

TEST_F(EditScenarioSettings, TheCheckCountsWhoWouldStart) {
  struct Case {
    InitialScenarioSettings settings;
    int32_t count;
    int32_t text;
  };
  const Case cases[] = {
      {With(0, 0, 0, 0, 0), 5, 0},              // the linked two take places
      {With(1, 1, 1, 0, 0), 0, kTextNoOfficerSource},
      {With(1, 1, 0, 1, 1), 3, 0},              // every link cleared
      {With(1, 1, 0, 0, 0), 1, kTextTooFewOfficers},
      {With(1, 1, 2, 1, 1), 1, kTextTooFewOfficers},  // the marked one only
      {With(0, 1, 0, 2, 2), 4, 0},              // the marked one keeps its link
      {With(1, 0, 2, 2, 0), 2, kTextTooFewOfficers},
  };
  for (const Case& c : cases) {
    const int32_t* r = c.settings.settings;
    SCOPED_TRACE(std::to_string(r[0]) + std::to_string(r[1]) + std::to_string(r[2]) + std::to_string(r[3]) +
                 std::to_string(r[4]));
    if (c.text != kTextNoOfficerSource) {
      EXPECT_EQ(CountInitialScenarioOfficers(c.settings), c.count);
    }
    int32_t minimum = -1;
    EXPECT_EQ(ValidateInitialSettings(c.settings, &minimum), c.text);
    EXPECT_EQ(minimum, c.text == kTextTooFewOfficers ? kMinimum : -1);
  }
}

TEST_F(EditScenarioSettings, ApplyingPreparesTheRealmTheSlotsAndTheTexts) {
  struct Case {
    InitialScenarioSettings settings;
    bool joined[3];
    int16_t links[3];
    int8_t states[3];  // of officers 850..852 afterwards (0: never joined)
    int8_t famous;     // officer 1's state afterwards
    int8_t regular;    // officer 100's
  };
  const Case cases[] = {
      {With(0, 0, 0, 0, 0), {true, true, true}, {-1, kLinkedFamous, kLinkedRegular}, {1, 1, 1}, -1, -1},
      {With(0, 0, 0, 0, 1), {true, true, true}, {-1, kLinkedFamous, -1}, {1, 1, 1}, -1, 1},
      {With(1, 0, 1, 0, 0), {false, false, false}, {-1, -1, -1}, {0, 0, 0}, -1, 1},
      {With(0, 0, 2, 2, 2), {false, true, false}, {-1, kLinkedFamous, -1}, {0, 1, 0}, -1, 1},
      // A link kept to an officer taken out takes the created officer out
      // with it, as the check counted.
      {With(0, 1, 0, 1, 0), {true, true, true}, {-1, -1, kLinkedRegular}, {1, 1, -1}, 1, -1},
  };
  for (const Case& c : cases) {
    const int32_t* r = c.settings.settings;
    SCOPED_TRACE(std::to_string(r[0]) + std::to_string(r[1]) + std::to_string(r[2]) + std::to_string(r[3]) +
                 std::to_string(r[4]));
    for (int32_t officer = 0; officer < kOfficerCount; ++officer) Officer(officer)->live.state = 0;
    for (int32_t officer : {1, 2, 100, 101, 853}) InPlay(officer);
    std::strcpy(GetEditOfficerEntry(GetEditOfficerTable(), 5)->name, "Old");
    std::memset(GetEditScenarioHeader()->title, 'x', kEditScenarioTitleBytes);
    InitialScenarioSettings settings = c.settings;
    ApplyInitialSettings(&settings);
    EXPECT_EQ(settings.prepared, 1);
    EXPECT_EQ(Officer(2)->live.state, r[0] == 1 ? -1 : 1);
    EXPECT_EQ(Officer(101)->live.state, r[1] == 1 ? -1 : 1);
    EXPECT_EQ(Officer(853)->live.state, -1) << "created officers leave the realm first";
    EXPECT_EQ(Slot(5)->name[0], 0) << "the scenario's slots are reset";
    for (int32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(IsEditOfficerInUse(Slot(i)), c.joined[i]) << i;
      EXPECT_EQ(Slot(i)->reference, c.links[i]) << i;
      EXPECT_EQ(Officer(850 + i)->live.state, c.states[i]) << i;
    }
    // A kept link puts the created officer in its master officer's place.
    EXPECT_EQ(Officer(1)->live.state, c.famous);
    EXPECT_EQ(Officer(100)->live.state, c.regular);
    EXPECT_STREQ(reinterpret_cast<const char*>(GetEditScenarioHeader()->title), GetSystemText(kScenarioDefaultTitleText))
        << "the title is reset";
  }
}

TEST_F(EditScenarioSettings, TheMinimumIsSplicedIntoTheTextNotUsedAsAFormat) {
  char out[64] = {};
  FormatScenarioCountText(kTextTooFewOfficers, 12, out, sizeof out);
  // The text tables are not loaded here: the empty text has no "%d".
  EXPECT_STREQ(out, GetSystemText(kTextTooFewOfficers));
  FormatScenarioCountText(kTextTooFewOfficers, 12, nullptr, 0);
}

}  // namespace edit_scenario_settings_test

namespace edit_scenario_count_text_test {

// System text 1297 as the archive gives it, with a second "%d" and a "%s"
// that must stay text.
class ScenarioCountText : public TextTableFixture {
 protected:
  void SetUp() override {
    // The program heap the file system and the tables live on.
    TextTableFixture::SetUp();
    datawriters::LinkDataContainerWriter entry(0);
    entry.SetAlignment(16);
    for (uint32_t i = 0; i < kTextTableCount; ++i) {
      if (i != TEXT_TABLE_SYSTEM) {
        entry.Add(NumberedTextTable(kTextTablePrefixes[i], 4));
        continue;
      }
      datawriters::XLTableWriter system({XL_KIND_TEXT});
      for (int32_t r = 0; r < kTextTooFewOfficers; ++r) system.AddRow({"S"});
      system.AddRow({"At least %d, not %s or %d%%"});
      entry.Add(system.Build());
    }
    writer_.AddStored(kTextTableFileId, LanguageContainer(entry.Build()));
    OpenArchive();
    ASSERT_TRUE(LoadTextTables());
  }
};

TEST_F(ScenarioCountText, TheMinimumReplacesTheFirstPercentDOnly) {
  struct Case {
    size_t size;
    const char* text;
  };
  const Case cases[] = {
      {64, "At least 12, not %s or %d%%"},
      {9, "At least"},  // cut within the buffer
  };
  for (const Case& c : cases) {
    char out[64];
    std::memset(out, 'z', sizeof out);
    FormatScenarioCountText(kTextTooFewOfficers, 12, out, c.size);
    EXPECT_STREQ(out, c.text) << c.size;
  }
}

}  // namespace edit_scenario_count_text_test
