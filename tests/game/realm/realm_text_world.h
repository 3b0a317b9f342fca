#pragma once
// RealmTextWorld: the whole game state with the game parameter file and a
// text file read from a generated archive, and officers named through the
// game-state root's person map, for the realm rules that show texts.

#include <gtest/gtest.h>

#include <cstdint>

#include "game/data/state/game_state_root.h"
#include "game/data/state/master_data_load.h"
#include "game/data/tables/tables_services.h"
#include "game/data/tables/text_tables.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/master_archive_writer.h"

namespace realm_world {

class RealmTextWorld : public ArchiveFixture {
 protected:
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
