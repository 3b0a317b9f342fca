#include "tests/game/realm/realm_text_world.h"

#include <gtest/gtest.h>

#include "game/data/state/game_state_root.h"
#include "game/data/state/master_data_load.h"
#include "game/data/tables/text_tables.h"
#include "tools/data_writers/master_archive_writer.h"

namespace {

// A world whose test loads everything and whose class adds no teardown of
// its own: what it loaded lives in its heap arena, which goes with it.
class BareTextWorld : public realm_world::RealmTextWorld {
 public:
  void Load() {
    SetUp();
    datawriters::MasterArchiveWriter master;
    StartWithTexts(&master, realm_world::RealmTextFile({}));
  }
  void TestBody() override {}
};

TEST(RealmTextWorldTest, UnloadsWhatItLoadedBeforeItsArenaGoes) {
  {
    BareTextWorld world;
    ASSERT_NO_FATAL_FAILURE(world.Load());
    ASSERT_TRUE(AreTextTablesLoaded());
    ASSERT_TRUE(AreFixedTables47And49Loaded());
    ASSERT_NE(GetGameStateRoot(), nullptr);
  }
  // Anything still marked loaded here would point into the freed arena.
  EXPECT_FALSE(AreTextTablesLoaded());
  EXPECT_FALSE(AreFixedTables47And49Loaded());
  EXPECT_EQ(GetGameStateRoot(), nullptr);
}

}  // namespace
