#pragma once
// RealmTextWorld: the whole game state with the game parameter file and a
// text file read from a generated archive, and officers named through the
// game-state root's person map, for the realm rules that show texts;
// all of it released when the fixture goes.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "game/data/state/game_state_root.h"
#include "game/data/state/master_data_load.h"
#include "game/data/tables/tables_services.h"
#include "game/data/tables/text_tables.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/game/data/tables/text_table_fixture.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/master_archive_writer.h"

namespace realm_world {

// The text file of one language: system row r reads `systemRows`' text
// for r, else "S" + r; every other table is numbered (NumberedTextTable),
// the main table whole, so main row r reads "M" + r.
inline Bytes RealmTextFile(const std::map<int32_t, std::string>& systemRows) {
  datawriters::XLTableWriter system({XL_KIND_TEXT});
  for (int32_t r = 0; r < kSystemTextRows; ++r) {
    const auto set = systemRows.find(r);
    system.AddRow({set != systemRows.end() ? set->second : "S" + std::to_string(r)});
  }
  datawriters::LinkDataContainerWriter entry(0);
  entry.SetAlignment(16);
  const int32_t rows[kTextTableCount] = {4, 4, 4, 4, 0, kMainTextRows, 4, 4, 4};
  for (uint32_t i = 0; i < kTextTableCount; ++i) {
    entry.Add(i == 4 ? system.Build() : NumberedTextTable(kTextTablePrefixes[i], rows[i]));
  }
  return LanguageContainer(entry.Build());
}

class RealmTextWorld : public ArchiveFixture {
 protected:
  // What StartWithTexts loaded lives in the fixture's heap arena, which the
  // base frees next: it is released here whatever a subclass's teardown
  // did, so no later test finds the tables marked loaded over freed memory.
  ~RealmTextWorld() override {
    ReleaseFixedTables47And49();
    UnloadTextTables();
    ReleaseGameState();
  }

  // `master` (its parameters set) with `textFile` as the text file and an
  // empty second parameter file, written and opened; the parameter files,
  // the text tables and the game state loaded.
  void StartWithTexts(datawriters::MasterArchiveWriter* master, const Bytes& textFile) {
    master->SetParameter(kParameterFileBId, 0, 0);
    master->AddFile(kTextTableFileId, textFile);
    ASSERT_TRUE(WriteArchive(master->Build()));
    ASSERT_TRUE(InitFileSystem());
    ASSERT_TRUE(LoadFixedTables47And49());
    ASSERT_TRUE(LoadTextTables());
    tablesServices_->officerPerson = [](int32_t officer) { return GetRootOfficerPerson(officer); };
    ASSERT_TRUE(InitGameState());
  }

  ScopedServices<&GetTablesServices, &InstallTablesServices> tablesServices_;
};

}  // namespace realm_world
