#pragma once
// CommandWorld: a realm for the command effects and the command classes,
// with the game parameter file and the text file read from a generated
// archive. System text rows read "S" + their number and main rows "M" +
// theirs, except the command rows a case sets (SystemRows); officer n has
// person n, so its name is main row 512 + n. Officers join with Officer;
// the player is SetPlayerOfficer's; Row writes definition rows.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/app/frame.h"
#include "game/app/game_system.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/realm_table2_record.h"
#include "game/data/state/state_services.h"
#include "game/data/state/work_record220.h"
#include "game/data/tables/tables_services.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/command_pool.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_influence_changes.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/game/data/tables/text_table_fixture.h"
#include "tests/game/realm/commands/command_row_writer.h"
#include "tests/game/realm/realm_text_world.h"
#include "tests/game/realm/realm_world.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/master_archive_writer.h"

namespace command_world {

using command_rows::Row;
using command_rows::RowWriter;

// The player, the officer a command aims at, the player's influence and
// another one, as the cases use them.
inline constexpr int32_t kPlayer = 40;
inline constexpr int32_t kTarget = 12;
inline constexpr int32_t kHome = 3;
inline constexpr int32_t kOther = 5;

// The officer's name as the text tables give it.
inline std::string Name(int32_t officer) { return "M" + std::to_string(512 + officer); }

class CommandWorld : public realm_world::RealmTextWorld {
 protected:
  void SetUp() override {
    RealmTextWorld::SetUp();
    datawriters::MasterArchiveWriter master;
    for (const auto& [i, value] : parameters_) master.SetParameter(kParameterFileAId, i, value);
    ASSERT_NO_FATAL_FAILURE(StartWithTexts(&master, realm_world::RealmTextFile(systemRows_)));
    for (int32_t i = 0; i < kOfficerCount; ++i) {
      SetRootOfficerCharacter(i, -1);
      SetRootOfficerPerson(i, -1);
    }
    ClearLordTable();
    GetRealmCalendarBlock()->monthCount = 7;
    RealmPlayerRecord* player = GetRealmPlayerRecord();
    for (int16_t& entry : player->officerList) entry = -1;
    player->officerPair[0] = -1;
    player->officerPair[1] = -1;
    player->secondOfficer = -1;
  }
  void TearDown() override {
    GetGameSystem()->currentFrame.store(nullptr);
    DestroyCommandPool();
    ReleaseFixedTables47And49();
    UnloadTextTables();
    ReleaseGameState();
  }

  // The text of the current frame's message window.
  static std::string MessageText() {
    const char* text = CurrentFrame()->CurrentMessageWindow().text;
    return text != nullptr ? text : "";
  }
  static OfficerRecord* Rec(int32_t officer) { return GetRealmOfficer(officer); }
  static InfluenceRecord* Influence(int32_t i) { return GetInfluenceRecord(GetInfluenceTable(), i); }
  // An officer in play (with a person) of `influence` (-1 none) at
  // `position` in `land`, following `link`.
  static void Officer(int32_t officer, int32_t influence, int8_t position, int32_t land, int32_t link = -1) {
    realm_world::Serve(officer, influence);
    Rec(officer)->live.officerClass = position;
    Rec(officer)->live.extra = static_cast<int8_t>(land);
    Rec(officer)->live.link = static_cast<int16_t>(link);
  }
  static void Rule(int32_t influence, int32_t officer, int32_t land, int8_t position = 1) {
    Officer(officer, influence, position, land);
    Influence(influence)->leader = static_cast<int16_t>(officer);
    Hold(land, officer);
  }
  static void Hold(int32_t land, int32_t officer) {
    GetLandRecord(land)->rulingOfficer = static_cast<int16_t>(officer);
  }
  // No land held, no facility, no good offered by any land.
  static void ClearLandsForShops() {
    for (int32_t land = 0; land < kLandCount; ++land) {
      Hold(land, -1);
      GetLandRecord(land)->stateBytes[0] = kLandStateNone;
      GetLandRecord(land)->stateBytes[1] = kLandStateNone;
      RealmTable2Record* side = GetRealmTable2Record(GetRealmTable2(), land);
      for (int8_t& item : side->two) item = -1;
      for (int16_t& stratagem : side->words) stratagem = -1;
    }
  }
  static void Partners(int32_t first, int32_t second) {
    GetRealmPlayerRecord()->officerPair[0] = static_cast<int16_t>(first);
    GetRealmPlayerRecord()->officerPair[1] = static_cast<int16_t>(second);
  }

  // Parameters (thousandths) and system rows; a derived fixture adds to
  // them in its constructor, before SetUp writes the archive.
  std::vector<std::pair<uint32_t, int32_t>> parameters_ = {{148, 3000}, {152, 4000}, {153, 6000}, {81, 2000}};
  std::map<int32_t, std::string> systemRows_;

 private:
  ScopedServices<&GetStateServices, &InstallStateServices> services_;
};

}  // namespace command_world
