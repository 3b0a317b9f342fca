// Save captions over loaded text tables: the realm caption's date,
// position, mode and setting texts, what empties it, and the captions of
// the edit-officer and edit-scenario saves.

#include "game/data/save/save_caption.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/data/save/save_services.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_scenario_header.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "tests/game/data/tables/text_table_fixture.h"

namespace {

constexpr int32_t kPlayerOfficer = 5;
constexpr int32_t kPlayerPerson = 100;  // main text row 612
constexpr uint16_t kBaseYear = 1190;

int32_t g_position = 0;
// The text getters' services of the running test, for the cases that
// change them.
TablesServices* g_texts = nullptr;

class SaveCaptionTest : public TextTableFixture {
 protected:
  void SetUp() override {
    TextTableFixture::SetUp();
    // Tables just long enough for the rows a caption reads: system rows
    // 14..18, 423 and 523..532, text table 1 rows 45 and 46, main row 612.
    LoadNumberedTextTables({4, 50, 4, 4, 600, 700, 3, 3, 4});
    ASSERT_TRUE(InitGameState());

    g_texts = &*tablesServices_;
    g_texts->officerPerson = [](int32_t officer) { return officer == kPlayerOfficer ? kPlayerPerson : -1; };
    g_position = 0;
    GetBattleRequest()->requestKind = 0;
    saveServices_->officerPosition = [](int32_t officer) { return officer == kPlayerOfficer ? g_position : -1; };
    SetRealmPlayerOfficer(GetRealmPlayerRecord(), kPlayerOfficer);
    // The master data load gives each officer record its own index.
    PlayerRecord()->index = kPlayerOfficer;
    SetCalendar(kBaseYear, 1, 0);
  }
  void TearDown() override {
    g_texts = nullptr;
    GetBattleRequest()->requestKind = kBattleRequestKindNone;
    ReleaseGameState();
    TextTableFixture::TearDown();
  }

  static OfficerRecord* PlayerRecord() { return GetOfficerRecord(GetOfficerTable(), kPlayerOfficer); }

  static void SetCalendar(uint16_t baseYear, uint16_t months, uint8_t setting) {
    auto* calendar = static_cast<uint8_t*>(GetGameSingleton(GAME_SINGLETON_REALM_CALENDAR));
    ASSERT_NE(calendar, nullptr);
    std::memcpy(calendar + 3864, &baseYear, 2);
    std::memcpy(calendar + 3866, &months, 2);
    calendar[3870] = setting;
  }

  static std::string Caption(int32_t type) {
    char caption[1024];
    std::memset(caption, 'x', sizeof(caption));
    BuildSaveCaptionText(type, caption, sizeof(caption));
    return caption;
  }

  ScopedServices<&GetSaveServices, &InstallSaveServices> saveServices_;
};

TEST_F(SaveCaptionTest, RealmCaptionShowsDatePositionModeAndSetting) {
  struct Case {
    const char* name;
    uint16_t months;
    uint8_t setting;
    int32_t position;
    int32_t mode;
    const char* expected;
  } const kCases[] = {
      {"first month of the base year", 1, 0, 0, 0, "M612 1190/ 1(1) S523 B46 S14"},
      {"no month counted yet", 0, 0, 0, 0, "M612 1190/12(0) S523 B46 S14"},
      {"twelfth month", 12, 1, 9, 1, "M612 1190/12(12) S532 B45 S15"},
      {"the year wraps", 13, 5, 3, 0, "M612 1191/ 1(13) S526 B46 S423"},
      {"two years on", 26, 4, 1, 0, "M612 1192/ 2(26) S524 B46 S18"},
      {"no position, no mode, no setting", 2, 6, 10, 2, "M612 1190/ 2(2)   "},
      {"negative position and mode", 2, 0, -1, -1, "M612 1190/ 2(2)   S14"},
  };
  for (const Case& c : kCases) {
    SetCalendar(kBaseYear, c.months, c.setting);
    g_position = c.position;
    GetBattleRequest()->requestKind = static_cast<int16_t>(c.mode);
    EXPECT_EQ(Caption(1), c.expected) << c.name;
    EXPECT_EQ(Caption(2), c.expected) << c.name;
  }
}

// The name is that of the officer the player's record holds: a record the
// master data never filled names nobody (person -1).
TEST_F(SaveCaptionTest, RealmCaptionNamesTheOfficerThroughItsRecord) {
  PlayerRecord()->index = -1;
  EXPECT_EQ(Caption(1), "M511 1190/ 1(1) S523 B46 S14");
}

TEST_F(SaveCaptionTest, RealmCaptionIsEmptyWithoutAPlayerName) {
  struct Case {
    const char* name;
    void (*change)();
    void (*restore)();
  } const kCases[] = {
      {"no officer chosen", [] { GetRealmPlayerRecord()->playerOfficer = -1; },
       [] { SetRealmPlayerOfficer(GetRealmPlayerRecord(), kPlayerOfficer); }},
      // A created officer's person without a name source names nobody.
      {"officer without a name",
       [] { g_texts->officerPerson = [](int32_t) { return 1500; }; },
       [] {
         g_texts->officerPerson = [](int32_t officer) { return officer == kPlayerOfficer ? kPlayerPerson : -1; };
       }},
      {"no realm player record", [] { ReleaseGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD); },
       [] {
         ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD));
         SetRealmPlayerOfficer(GetRealmPlayerRecord(), kPlayerOfficer);
       }},
      {"no calendar", [] { ReleaseGameSingleton(GAME_SINGLETON_REALM_CALENDAR); },
       [] { ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_REALM_CALENDAR)); }},
  };
  ASSERT_NE(Caption(1), "");
  for (const Case& c : kCases) {
    c.change();
    EXPECT_EQ(Caption(1), "") << c.name;
    c.restore();
  }
}

TEST_F(SaveCaptionTest, EditCaptionsNameTheOfficerOrTheScenario) {
  EditOfficerRecord* officer = GetEditSpareOfficer(GetEditDataBlock());
  ASSERT_NE(officer, nullptr);
  ASSERT_TRUE(SetEditOfficerName(&officer->data, "\xb1\x69\xa4\x54"));
  EXPECT_EQ(Caption(3), "\xb1\x69\xa4\x54\n");
  // A loaded name may fill its 13 bytes without a terminator.
  std::memset(officer->data.name, 'N', sizeof(officer->data.name));
  EXPECT_EQ(Caption(3), std::string(13, 'N').append("\n"));

  EditScenarioHeader* header = GetEditScenarioHeader();
  ASSERT_NE(header, nullptr);
  std::memset(header->title, 'T', sizeof(header->title));
  header->settings[0] = 'S';
  EXPECT_EQ(Caption(5), std::string(21, 'T').append("\n"));

  for (int32_t type : {0, 4, 6, 7, 8, 9, 10, 11, 12, -1}) EXPECT_EQ(Caption(type), "") << type;
}

TEST_F(SaveCaptionTest, EditCaptionsAreEmptyWithoutTheirTables) {
  ReleaseGameState();
  EXPECT_EQ(Caption(3), "");
  EXPECT_EQ(Caption(5), "");
  EXPECT_EQ(Caption(1), "");
}

}  // namespace
