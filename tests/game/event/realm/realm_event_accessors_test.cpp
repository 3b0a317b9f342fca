/*
 * Checks the small getters and setters through which other code reads and steers the realm event
 * player. Most go through the global gDemoRequest: from the current or a given scene row to its
 * slot, from the slot to its record, and from there to a table row. A break in that chain, or an
 * index out of range, gives -1 in each output, while a setter refuses or does nothing. The tests
 * build a RealmEventWorld for the request, scenes and records, and vary one link of the chain at a
 * time.
 */
#include "game/event/realm/realm_event_accessors.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/event/realm/realm_event_files.h"
#include "game/event/realm/realm_event_player.h"
#include "game/event/realm/realm_event_record.h"
#include "tests/game/event/realm/realm_event_fixture.h"

namespace {

TEST(RealmEventAccessors, NeutralWithoutThePlayer) {
  // The checks up to the restore at the end are all EXPECT, which do not leave the test on
  // failure. An ASSERT here could skip the restore and leave the global null for later tests.
  DemoRequest* saved = gDemoRequest;
  gDemoRequest = nullptr;
  EXPECT_FALSE(IsRealmEventWaitingFirstCast());
  EXPECT_FALSE(IsRealmEventSwitchingScene());
  EXPECT_FALSE(IsRealmEventInState9Or10());
  EXPECT_FALSE(SetRealmEventSubstitute(0, 1, 1));
  // Starting from 5 shows that the getter writes -1 itself when there is no request, rather than
  // leaving its outputs untouched.
  int32_t a = 5;
  int32_t b = 5;
  GetRealmEventSubstitute(0, &a, &b);
  EXPECT_EQ(a, -1);
  EXPECT_EQ(b, -1);
  EXPECT_EQ(GetRealmEventLastAnswer(), -1);
  EXPECT_EQ(GetRealmEventSceneCastSet(0), -1);
  EXPECT_EQ(GetCurrentRealmEventSceneLeading(), -1);
  GetRealmEventCastSetWords(0, &a, &b);
  EXPECT_EQ(a, -1);
  EXPECT_EQ(b, -1);
  GetRealmEventValuePair(0, &a, &b);
  EXPECT_EQ(a, -1);
  EXPECT_EQ(b, -1);
  SetRealmEventRequestedScene(3);  // nothing to write to
  SetRealmEventHoldTimer(2.0f);
  EXPECT_EQ(GetEventStepEntry(nullptr, 0), nullptr);
  EXPECT_EQ(GetEventStepLink(nullptr, 0), nullptr);
  gDemoRequest = saved;
}

TEST(RealmEventAccessors, StateTests) {
  RealmEventWorld world;
  for (int32_t state = -1; state <= 15; ++state) {
    world.request->state = state;
    EXPECT_EQ(IsRealmEventWaitingFirstCast(), state == 4) << state;
    EXPECT_EQ(IsRealmEventSwitchingScene(), state == 5 || state == 6) << state;
    EXPECT_EQ(IsRealmEventInState9Or10(), state == 9 || state == 10) << state;
  }
}

TEST(RealmEventAccessors, SubstitutesTakeOnlyValidPairs) {
  RealmEventWorld world;
  struct Case {
    int32_t n, row, costume;
    bool stored;
  };
  // The accepted limits, each met by a case on one side and passed on the other: slots 0 to 7,
  // rows -1 to 2359, costumes -1 to 12. The refused pairs for slot 1 run one after another, so a
  // single wrong store would show up in the read below.
  const Case cases[] = {
      {0, 2359, 12, true}, {7, -1, -1, true},  {-1, 5, 5, false}, {8, 5, 5, false},
      {1, 2360, 0, false}, {1, -2, 0, false},  {1, 0, 13, false}, {1, 0, -2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " " << c.row << " " << c.costume);
    EXPECT_EQ(SetRealmEventSubstitute(c.n, c.row, c.costume), c.stored);
    int32_t row = 0;
    int32_t costume = 0;
    GetRealmEventSubstitute(c.n, &row, &costume);
    // A refused pair leaves the slot as it was (the -1 of construction).
    EXPECT_EQ(row, c.stored ? c.row : -1);
    EXPECT_EQ(costume, c.stored ? c.costume : -1);
  }
}

TEST(RealmEventAccessors, SceneRowsAndTheirRecords) {
  RealmEventWorld world;
  // The first three columns are the leading value, the slot and the cast set. Row 255 is the last
  // scene row, and 63 the last cast set.
  world.scenes[255] = {42, 1, 63, 0.0f, 0.0f, -1, 0};
  world.scenes[3] = {7, 1, 2, 0.0f, 0.0f, -1, 0};
  world.records[1].tables.castSets[2].words[1] = 11;
  world.records[1].tables.castSets[2].words[2] = 12;
  EXPECT_EQ(GetRealmEventSceneCastSet(255), 63);
  EXPECT_EQ(GetRealmEventSceneCastSet(256), -1);
  EXPECT_EQ(GetRealmEventSceneCastSet(-1), -1);
  world.request->currentScene = 3;
  EXPECT_EQ(GetCurrentRealmEventSceneLeading(), 7);
  world.request->currentScene = 256;
  EXPECT_EQ(GetCurrentRealmEventSceneLeading(), -1);

  int32_t second = 0;
  int32_t third = 0;
  // Scene 3 names slot 1 and cast set 2, so the words come from castSets[2] of record 1. Words 1
  // and 2 are returned, not word 0.
  GetRealmEventCastSetWords(3, &second, &third);
  EXPECT_EQ(second, 11);
  EXPECT_EQ(third, 12);
  // A slot outside 0..49, a slot without a record, a cast set outside 0..63.
  struct Case {
    int32_t slot, castSet;
  };
  for (const Case& c : {Case{50, 2}, Case{-1, 2}, Case{5, 2}, Case{1, 64}, Case{1, -1}}) {
    world.scenes[3].slot = c.slot;
    world.scenes[3].castSet = c.castSet;
    GetRealmEventCastSetWords(3, &second, &third);
    EXPECT_EQ(second, -1) << c.slot << " " << c.castSet;
    EXPECT_EQ(third, -1) << c.slot << " " << c.castSet;
  }

  SetRealmEventRequestedScene(9);
  EXPECT_EQ(world.request->requestedScene, 9);
  SetRealmEventHoldTimer(6.5f);
  EXPECT_FLOAT_EQ(world.request->holdTimer, 6.5f);
}

TEST(RealmEventAccessors, ValuePairNeedsASlotARowAndAWordBelowEight) {
  RealmEventWorld world;
  RealmEventTable table;
  RealmEventValueRow rows[2] = {};
  // A row is two halves of eight, and word n is paired with word n + 8: word 7 gives 107 and 115.
  // The row is picked by the current scene, here 1.
  for (int32_t i = 0; i < 16; ++i) rows[1].values[i] = 100 + i;
  table.valueRows = rows;
  table.valueRowCount = 2;
  world.request->table = &table;
  world.request->currentSlot = 49;
  world.request->currentScene = 1;
  int32_t first = 0;
  int32_t second = 0;
  GetRealmEventValuePair(7, &first, &second);
  EXPECT_EQ(first, 107);
  EXPECT_EQ(second, 115);
  struct Case {
    int32_t n, slot, scene;
  };
  // Each case breaks one condition: the word is not in 0..7, the slot is not in 0..49, or scene 2
  // lies past the two rows of the table.
  for (const Case& c : {Case{8, 49, 1}, Case{-1, 49, 1}, Case{0, 50, 1}, Case{0, -1, 1}, Case{0, 0, 2}}) {
    world.request->currentSlot = c.slot;
    world.request->currentScene = c.scene;
    GetRealmEventValuePair(c.n, &first, &second);
    EXPECT_EQ(first, -1) << c.n << " " << c.slot << " " << c.scene;
    EXPECT_EQ(second, -1) << c.n << " " << c.slot << " " << c.scene;
  }
  // The table is declared after the world and so is destroyed first; the request must not keep
  // pointing at it.
  world.request->table = nullptr;
}

TEST(RealmEventAccessors, StepRowsByKey) {
  RealmEventRecord record;
  // These two take the record directly and need no player. The key is the row index itself, from 0
  // to 255.
  EXPECT_EQ(GetEventStepEntry(&record, 0), &record.tables.steps[0]);
  EXPECT_EQ(GetEventStepLink(&record, 255), &record.tables.stepLinks[255]);
  EXPECT_EQ(GetEventStepEntry(&record, 256), nullptr);
  EXPECT_EQ(GetEventStepLink(&record, -1), nullptr);
}

}  // namespace
