/*
 * Checks that one call to ReleaseRealmWorkArea frees the realm singletons, leaves two others in
 * place and may be repeated. The tests create blocks by id on the fixture's heap, release them and
 * look at the pointers through the generic and the typed getters. Free byte counts taken before
 * and after show whether a block leaked.
 */
#include "game/data/state/realm_work_area.h"

#include <gtest/gtest.h>

#include "game/data/state/game_singletons.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "tests/game/data/state/singleton_heap_fixture.h"

namespace {

class RealmWorkAreaTest : public SingletonHeapTest {
 protected:
  // Singletons outlast a test body, so every id is released here, before the base fixture takes
  // down its own state.
  void TearDown() override {
    for (int32_t id = 0; id < GAME_SINGLETON_COUNT; ++id) ReleaseGameSingleton(id);
    SingletonHeapTest::TearDown();
  }
};

bool StaysWithTheRelease(int32_t id) {
  return id == GAME_SINGLETON_BATTLE_SETUP || id == GAME_SINGLETON_EDIT_SCENARIO;
}

TEST_F(RealmWorkAreaTest, ReleaseFreesEveryRealmBlockAndKeepsTheOthers) {
  const uint32_t freeBefore = Heap().GetFreeBytes();
  for (int32_t id = 0; id < GAME_SINGLETON_COUNT; ++id) ASSERT_TRUE(CreateGameSingleton(id)) << id;
  // The addresses are kept to show that the survivors are the same blocks and not new ones.
  void* setup = GetGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
  void* scenario = GetGameSingleton(GAME_SINGLETON_EDIT_SCENARIO);

  ReleaseRealmWorkArea();

  for (int32_t id = 0; id < GAME_SINGLETON_COUNT; ++id) {
    SCOPED_TRACE(id);
    EXPECT_EQ(GetGameSingleton(id) != nullptr, StaysWithTheRelease(id));
  }
  EXPECT_EQ(GetGameSingleton(GAME_SINGLETON_BATTLE_SETUP), setup);
  EXPECT_EQ(GetGameSingleton(GAME_SINGLETON_EDIT_SCENARIO), scenario);
  // The record getters read the null pointers as none.
  EXPECT_EQ(GetRealmPlayerRecord(), nullptr);
  EXPECT_EQ(GetRealmCalendarBlock(), nullptr);
  EXPECT_EQ(GetInfluenceTable(), nullptr);
  EXPECT_EQ(GetLandRecord(0), nullptr);

  // A second release finds nothing to free; the two kept blocks are all
  // that the heap still holds.
  ReleaseRealmWorkArea();
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
  ReleaseGameSingleton(GAME_SINGLETON_EDIT_SCENARIO);
  EXPECT_EQ(Heap().GetFreeBytes(), freeBefore);
  EXPECT_TRUE(Heap().Verify());
}

TEST_F(RealmWorkAreaTest, ReleaseSkipsBlocksThatWereNeverMade) {
  // One block exists and the rest are null, so the release has to pass over missing ones.
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_LAND_TABLE));
  ReleaseRealmWorkArea();
  EXPECT_EQ(GetLandTable(), nullptr);
  EXPECT_TRUE(Heap().Verify());
}

}  // namespace
