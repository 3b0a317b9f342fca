/*
 * Checks the queries and setters that reach demo actors, props and event objects by number, then
 * the ones that go through the running event scene. The first tests build bare tables and pass
 * them in. EventSceneFixture instead points the global scene at a small entry of its own, and
 * RoleActorTest adds the actor manager, which hands out actor indices. Tables, entries and scenes
 * hold plain pointers to records that the tests own, so a test can change a record directly and
 * see the change through a query. Much of the checking is about the neutral answer given when
 * nothing is reached.
 */
#include "game/event/demo/demo_actor_queries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/actor/core/actor_factory.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_officer_record.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_object_tables.h"
#include "game/event/demo/demo_scene_entry.h"
#include "game/event/demo/demo_track_records.h"
#include "tests/game/actor/core/actor_fixture.h"

namespace {

// The w component is compared as well, because it separates the two neutral answers: a missing
// position is the point (0, 0, 0, 1), while a missing rotation or vector is all zeros.
void ExpectVector(const hxgl::S_VECTOR4& v, float x, float y, float z, float w) {
  EXPECT_FLOAT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.y, y);
  EXPECT_FLOAT_EQ(v.z, z);
  EXPECT_FLOAT_EQ(v.w, w);
}

// A table with entries registered as the scene and the realm cast register
// them; the entry of officer row 2308 becomes the player entry.
struct TableFixture {
  // 300 and 449 are the first and last valid actor indices, placed in different lists so that both
  // ends of the range and both list kinds are covered.
  TableFixture() {
    Put(300, &first, 0, 100);
    Put(449, &last, 1, 200);
    Put(310, &player, 1, kDemoPlayerRow);
  }
  // The row is not an argument of RegisterDemoActor, so the head has to be filled in before the
  // call for the player row to be recognised. The table keeps the head's address, and later writes
  // to the head show through the table.
  void Put(int32_t index, DemoActorHead* head, int32_t listKind, int32_t row) {
    head->actorIndex = index;
    head->indexAssigned = 1;
    head->listKind = listKind;
    head->characterRow = row;
    RegisterDemoActor(index, table.get(), listKind, head);
  }
  std::unique_ptr<DemoActorTable> table = std::make_unique<DemoActorTable>();
  DemoActorHead first;
  DemoActorHead last;
  DemoActorHead player;
};

TEST(DemoActorQueries, NeutralWithoutTableEntryOrOutsideTheRange) {
  TableFixture f;
  // The same expectations run without a table and with a filled one, so a missing table and a
  // missing entry must give identical answers.
  const DemoActorTable* tables[] = {nullptr, f.table.get()};
  for (const DemoActorTable* table : tables) {
    // Indices just outside the range, and one inside without an entry.
    for (int32_t index : {299, 450, 301}) {
      SCOPED_TRACE(index);
      EXPECT_TRUE(IsDemoActorFree(table, index));
      EXPECT_FALSE(IsDemoActorPlaying(table, index));
      EXPECT_FLOAT_EQ(GetDemoActorScale(table, index), 0.0f);
      EXPECT_FLOAT_EQ(GetDemoActorHold(table, index), -1.0f);
      EXPECT_EQ(GetDemoActorRow(table, index), -1);
      EXPECT_EQ(GetDemoActorEntryIndex(table, index), 0);
      // 77 is a marker: a failed costume query returns false and must leave the caller's variable
      // as it was.
      int32_t costume = 77;
      EXPECT_FALSE(GetDemoActorEntryCostume(table, index, &costume));
      EXPECT_EQ(costume, 77);
      ExpectVector(GetDemoActorPosition(table, index), 0, 0, 0, 1);
      ExpectVector(GetDemoActorRotation(table, index), 0, 0, 0, 0);
      ExpectVector(GetDemoActorVectorA(table, index), 0, 0, 0, 0);
      // Setters on nothing change nothing and do not crash.
      SetDemoActorPlaying(table, index);
      SetDemoActorScale(table, index, 3.0f);
      SetDemoActorVectorA(table, index, {1, 2, 3, 4});
      EXPECT_FALSE(IsDemoActorPlaying(table, index));
    }
  }
}

TEST(DemoActorQueries, EntryFieldsAtBothEndsOfTheRange) {
  TableFixture f;
  f.first.present = 1;
  f.first.costume = 5;
  // The hold query reads the head's value field. Its neutral answer is -1, so a real hold of 0 can
  // be told from a missing entry.
  f.first.value = 12.5f;
  f.first.position = {1, 2, 3, 1};
  f.first.rotation = {0, 1.5f, 0, 0};
  const DemoActorTable* t = f.table.get();

  EXPECT_FALSE(IsDemoActorFree(t, 300));
  EXPECT_TRUE(IsDemoActorFree(t, 449));  // present byte clear
  EXPECT_EQ(GetDemoActorRow(t, 300), 100);
  EXPECT_EQ(GetDemoActorRow(t, 449), 200);
  EXPECT_EQ(GetDemoActorEntryIndex(t, 449), 449);
  int32_t costume = -1;
  EXPECT_TRUE(GetDemoActorEntryCostume(t, 300, &costume));
  EXPECT_EQ(costume, 5);
  EXPECT_FLOAT_EQ(GetDemoActorHold(t, 300), 12.5f);
  ExpectVector(GetDemoActorPosition(t, 300), 1, 2, 3, 1);
  ExpectVector(GetDemoActorRotation(t, 300), 0, 1.5f, 0, 0);

  SetDemoActorPlaying(t, 449);
  EXPECT_TRUE(IsDemoActorPlaying(t, 449));
  SetDemoActorStopped(t, 449);
  EXPECT_FALSE(IsDemoActorPlaying(t, 449));
  // Stopping leaves 3 in playWord and not 0, so a non-zero word does not mean that the actor is
  // playing.
  EXPECT_EQ(f.last.playWord, 3);

  SetDemoActorScale(t, 300, 1.25f);
  EXPECT_FLOAT_EQ(GetDemoActorScale(t, 300), 1.25f);
}

// The setters' letters are one behind the fields: vector A is stored in vectorB and vector B in
// vectorC. The entry is looked up in the lists, so being filed under its index is not enough to be
// found.
TEST(DemoActorQueries, VectorsAreFoundThroughTheListsNotTheIndexSlots) {
  TableFixture f;
  const DemoActorTable* t = f.table.get();
  // Second list (list kind 1) as well as the first.
  SetDemoActorVectorA(t, 449, {1, 2, 3, 4});
  SetDemoActorVectorB(t, 449, {5, 6, 7, 8});
  ExpectVector(GetDemoActorVectorA(t, 449), 1, 2, 3, 4);
  ExpectVector(f.last.vectorC, 5, 6, 7, 8);
  SetDemoActorVectorA(t, 300, {9, 9, 9, 9});
  ExpectVector(f.first.vectorB, 9, 9, 9, 9);

  // An entry that left its list (but still sits under its index) is no
  // longer reached.
  f.table->lists[0][0] = nullptr;
  // The write finds no list entry and is dropped, so vectorB keeps the four nines from before.
  SetDemoActorVectorA(t, 300, {0, 0, 0, 7});
  ExpectVector(f.first.vectorB, 9, 9, 9, 9);
}

TEST(DemoActorQueries, PlayerEntry) {
  TableFixture f;
  f.player.position = {3, 0, 4, 1};
  f.player.rotation = {0, 0.5f, 0, 0};
  ExpectVector(GetDemoPlayerPosition(f.table.get()), 3, 0, 4, 1);
  ExpectVector(GetDemoPlayerRotation(f.table.get()), 0, 0.5f, 0, 0);
  // From (3, 0, 4) to the origin: the square root of 9 + 0 + 16 is 5.
  EXPECT_FLOAT_EQ(GetDemoPlayerDistance(f.table.get(), {0, 0, 0, 1}), 5.0f);
  // Without its actor the model answer is the neutral point.
  ExpectVector(GetDemoPlayerModelVector(f.table.get()), 0, 0, 0, 1);

  // Without a player the position falls back to the origin, and the distance is measured from
  // there: (6, 0, 8) gives the square root of 36 + 64, which is 10. The null table below behaves
  // alike, and its point (0, 3, 4) shows that height counts towards the distance.
  f.table->player = nullptr;
  ExpectVector(GetDemoPlayerPosition(f.table.get()), 0, 0, 0, 1);
  ExpectVector(GetDemoPlayerRotation(f.table.get()), 0, 0, 0, 0);
  EXPECT_FLOAT_EQ(GetDemoPlayerDistance(f.table.get(), {6, 0, 8, 1}), 10.0f);  // from the origin
  EXPECT_FLOAT_EQ(GetDemoPlayerDistance(nullptr, {0, 3, 4, 1}), 5.0f);
}

// Prop codes run from 1252 to 1701. Both ends are registered here; 1251 and 1702 lie just outside,
// and 1300 is inside the range but has no prop.
TEST(DemoActorQueries, PropsByCode) {
  auto table = std::make_unique<DemoPropTable>();
  DemoObjectTrack low;
  DemoObjectTrack high;
  low.worldPosition = {1, 2, 3, 1};
  high.worldAngles = {0.1f, 0.2f, 0.3f, 0};
  ASSERT_TRUE(RegisterDemoProp(table.get(), 1252, &low));
  ASSERT_TRUE(RegisterDemoProp(table.get(), 1701, &high));
  ExpectVector(GetDemoPropPosition(table.get(), 1252), 1, 2, 3, 1);
  ExpectVector(GetDemoPropRotation(table.get(), 1701), 0.1f, 0.2f, 0.3f, 0);
  for (int32_t code : {1251, 1702, 1300}) {
    SCOPED_TRACE(code);
    ExpectVector(GetDemoPropPosition(table.get(), code), 0, 0, 0, 1);
    ExpectVector(GetDemoPropRotation(table.get(), code), 0, 0, 0, 0);
  }
  ExpectVector(GetDemoPropPosition(nullptr, 1252), 0, 0, 0, 1);
}

TEST(DemoActorQueries, EventObjectsStartIntoTheRunningList) {
  auto list = std::make_unique<DemoEventObjectList>();
  EXPECT_EQ(CountListEntries(nullptr), 0);
  EXPECT_EQ(CountListEntries(list->running), 0);
  // The vector gets its full size at once and never grows, so the addresses handed to the list
  // stay valid.
  std::vector<DemoEffectTrack> objects(3);
  for (DemoEffectTrack& object : objects) {
    object.kind = 1;
    object.state = 2;
    ASSERT_TRUE(RegisterDemoEventObject(list.get(), &object));
  }
  // StartDemoEventObject takes a place in the timed list, and that list is filled by Update, so
  // Update has to run before the first start.
  list->Update();  // the timed list holds every object in state 2
  ASSERT_EQ(CountListEntries(list->timed), 3);

  // The result is the place taken in the running list, not the place in the timed list: object 2
  // starts first and gets 0, then object 0 gets 1.
  EXPECT_EQ(StartDemoEventObject(list.get(), 2), 0);
  EXPECT_EQ(objects[2].state, 1);
  EXPECT_EQ(StartDemoEventObject(list.get(), 0), 1);
  EXPECT_EQ(list->running[1], &objects[0]);
  EXPECT_EQ(CountListEntries(list->running), 2);
  // No object at that place of the timed list.
  EXPECT_EQ(StartDemoEventObject(list.get(), 3), -1);
  EXPECT_EQ(StartDemoEventObject(list.get(), -1), -1);
  EXPECT_EQ(StartDemoEventObject(nullptr, 0), -1);
}

// The timed list is filled by hand here, without registering or updating. With every running slot
// taken, the start returns the slot count, one past the last usable place, and still sets the
// object's state to 1. A result of 0 or more therefore does not prove that the object was stored.
TEST(DemoActorQueries, FullRunningListStillMarksTheObjectStarted) {
  auto list = std::make_unique<DemoEventObjectList>();
  std::vector<DemoEffectTrack> running(kDemoEventObjectSlots);
  for (int32_t i = 0; i < kDemoEventObjectSlots; ++i) list->running[i] = &running[i];
  DemoEffectTrack object;
  object.state = 2;
  list->timed[0] = &object;
  EXPECT_EQ(CountListEntries(list->running), kDemoEventObjectSlots);
  EXPECT_EQ(StartDemoEventObject(list.get(), 0), kDemoEventObjectSlots);
  EXPECT_EQ(object.state, 1);
  EXPECT_EQ(list->running[kDemoEventObjectSlots], nullptr);  // the list's end stays
}

// ------------------------------------------------ event-scene actor tests

// A running event scene whose current entry (demo 22) has two actor tracks
// (indices 300 and 301, both bound) and two first-table objects.
class EventSceneFixture : public ::testing::Test {
 protected:
  // The vectors are sized before their data pointers go into the entry, since growing them later
  // would leave the entry with stale addresses. The entry's demo id and the requested id are both
  // 22, which the scene queries need in order to answer.
  void SetUp() override {
    savedScene_ = gDemoEventScene;
    savedDemoId_ = DemoRequestedDemoId;
    actors_.resize(2);
    for (int32_t i = 0; i < 2; ++i) {
      actors_[i].head.actorIndex = 300 + i;
      actors_[i].head.indexAssigned = 1;
    }
    actors_[0].head.slotActor = 1;
    actors_[0].head.shown = 1;
    actors_[0].head.reserved[1] = 1;  // link 1 names object 1
    actors_[0].head.reserved[2] = 5;  // beyond the table
    objects_.resize(2);
    objects_[1].visible = 1;
    cameraMotions_.resize(1);
    entry_.actors = actors_.data();
    entry_.actorCount = 2;
    entry_.objects = objects_.data();
    entry_.objectCount = 2;
    entry_.cameraMotions = cameraMotions_.data();
    entry_.cameraMotionCount = 1;
    scene_.entries = &entry_;
    scene_.entryDemoIds[0] = 22;
    scene_.currentEntry = 0;
    scene_.state = kDemoScenePlaying;
    scene_.actorTable = table_.get();
    // byIndex counts from actor index 300, so slot 0 is actor 300. The heads are not put into the
    // table's lists, so the setters that search the lists reach nothing until a test adds a head
    // there.
    table_->byIndex[0] = &actors_[0].head;
    table_->byIndex[1] = &actors_[1].head;
    gDemoEventScene = &scene_;
    DemoRequestedDemoId = 22;
  }
  // The scene is a member of the fixture, so the global must stop pointing at it before the
  // fixture is destroyed.
  void TearDown() override {
    gDemoEventScene = savedScene_;
    DemoRequestedDemoId = savedDemoId_;
  }

  std::vector<DemoActorTrack> actors_;
  std::vector<DemoObjectTrack> objects_;
  std::vector<DemoCameraMotionTrack> cameraMotions_;
  DemoSceneEntry entry_;
  DemoEventScene scene_;
  std::unique_ptr<DemoActorTable> table_ = std::make_unique<DemoActorTable>();
  DemoEventScene* savedScene_ = nullptr;
  int32_t savedDemoId_ = -1;
};

TEST_F(EventSceneFixture, WaitIsOverOnceTheCameraMotionCountedDown) {
  cameraMotions_[0].changeCounter = 1;
  EXPECT_FALSE(IsDemoEntryWaitOver(300));
  cameraMotions_[0].changeCounter = 0;
  EXPECT_TRUE(IsDemoEntryWaitOver(300));
  EXPECT_FALSE(IsDemoEntryWaitOver(301));  // not a slot actor
  EXPECT_FALSE(IsDemoEntryWaitOver(302));  // no track
  // From here one condition at a time is broken and then restored: the entry's demo id, the
  // requested id and finally the scene's state. The counter stays at 0, so each refusal comes from
  // that one condition.
  scene_.entryDemoIds[0] = 21;
  EXPECT_FALSE(IsDemoEntryWaitOver(300));
  scene_.entryDemoIds[0] = 22;
  DemoRequestedDemoId = 40;
  EXPECT_FALSE(IsDemoEntryWaitOver(300));
  DemoRequestedDemoId = 22;
  scene_.state = kDemoSceneStateNone;
  EXPECT_FALSE(IsDemoEntryWaitOver(300));
}

TEST_F(EventSceneFixture, TrackQueryIsTheShownByte) {
  EXPECT_EQ(QueryDemoTrack(300), 1);
  // Track 301 exists with its shown byte clear, and its 0 is the same answer as when no scene is
  // running.
  EXPECT_EQ(QueryDemoTrack(301), 0);
  DemoRequestedDemoId = -1;
  EXPECT_EQ(QueryDemoTrack(300), 0);
  DemoRequestedDemoId = 22;
  gDemoEventScene = nullptr;
  EXPECT_EQ(QueryDemoTrack(300), 0);
}

// Hidden is the fallback here: the answer is false only when the link leads to an object whose
// visible byte is set. IsDemoActorPropShown differs, since it answers shown for slots and indices
// outside the ranges.
TEST_F(EventSceneFixture, TrackObjectHiddenFollowsTheLinkedObjectsVisibleByte) {
  EXPECT_FALSE(IsDemoTrackObjectHidden(300, 1));
  objects_[1].visible = 0;
  EXPECT_TRUE(IsDemoTrackObjectHidden(300, 1));
  objects_[1].visible = 1;
  // Links that reach no object, a link number outside 0..7, indices
  // outside the range, and a realm-event entry are all hidden.
  EXPECT_TRUE(IsDemoTrackObjectHidden(300, 0));
  EXPECT_TRUE(IsDemoTrackObjectHidden(300, 2));
  EXPECT_TRUE(IsDemoTrackObjectHidden(300, 8));
  EXPECT_TRUE(IsDemoTrackObjectHidden(299, 1));
  EXPECT_TRUE(IsDemoTrackObjectHidden(450, 1));
  actors_[0].head.listKind = 1;
  EXPECT_TRUE(IsDemoTrackObjectHidden(300, 1));
}

// Two kinds of failure give opposite answers. For one of the scene's own actors with a slot in
// 0..7, a link that reaches no object means not shown. When the index, the slot or the record
// itself is missing, the scene does not decide and the prop counts as shown.
TEST_F(EventSceneFixture, PropShownAnswersTheSceneOnlyForItsOwnActors) {
  struct Case {
    const char* name;
    int32_t index;
    int32_t slot;
    bool want;
  };
  objects_[1].visible = 0;
  const Case hidden[] = {
      {"linked object hidden", 300, 1, false},
      {"link beyond the table", 300, 2, false},
      {"no link", 300, 0, false},
      {"track without links", 301, 1, false},
      {"slot below 0", 300, -1, true},
      {"slot 8", 300, 8, true},
      {"index 299", 299, 1, true},
      {"index 450", 450, 1, true},
      {"no record", 302, 1, true},
  };
  for (const Case& c : hidden) EXPECT_EQ(IsDemoActorPropShown(c.index, c.slot), c.want) << c.name;
  objects_[1].visible = 1;
  EXPECT_TRUE(IsDemoActorPropShown(300, 1));
  // The object is hidden again, so the true answers that follow cannot come from its visible byte.
  objects_[1].visible = 0;
  // The scene has no say: a realm-event record, or no running entry.
  actors_[0].head.listKind = 1;
  EXPECT_TRUE(IsDemoActorPropShown(300, 1));
  actors_[0].head.listKind = 0;
  DemoRequestedDemoId = 40;
  EXPECT_TRUE(IsDemoActorPropShown(300, 1));
  DemoRequestedDemoId = 22;
  scene_.state = kDemoSceneStateNone;
  EXPECT_TRUE(IsDemoActorPropShown(300, 1));
}

TEST_F(EventSceneFixture, HidingAPropClearsTheObjectItsLinkNames) {
  HideDemoActorProp(300, 1);
  EXPECT_EQ(objects_[1].visible, 0);
  EXPECT_FALSE(IsDemoActorPropShown(300, 1));
  // Nothing is reached: a link beyond the table, no link, a slot or an
  // index outside the ranges, a track without links, a realm-event entry,
  // no running entry.
  struct Case {
    const char* name;
    int32_t index;
    int32_t slot;
  };
  const Case unreached[] = {{"link beyond the table", 300, 2}, {"no link", 300, 0}, {"slot 8", 300, 8},
                            {"slot -1", 300, -1},              {"index 299", 299, 1}, {"index 450", 450, 1},
                            {"track without links", 301, 1}};
  // Both objects are made visible before each case, so a write that lands on the wrong object is
  // caught as well as one that should not happen at all.
  for (const Case& c : unreached) {
    objects_[1].visible = 1;
    objects_[0].visible = 1;
    HideDemoActorProp(c.index, c.slot);
    EXPECT_EQ(objects_[1].visible, 1) << c.name;
    EXPECT_EQ(objects_[0].visible, 1) << c.name;
  }
  actors_[0].head.listKind = 1;
  HideDemoActorProp(300, 1);
  EXPECT_EQ(objects_[1].visible, 1) << "a realm-event entry";
  // The list kind is restored first, leaving the scene's state as the one thing that stops the
  // call.
  actors_[0].head.listKind = 0;
  scene_.state = kDemoSceneStateNone;
  HideDemoActorProp(300, 1);
  EXPECT_EQ(objects_[1].visible, 1) << "no running entry";
}

TEST_F(EventSceneFixture, ActorsReportTheirHeadAndEventObjectsReadTheirProp) {
  // The head setters find their entry through the lists, so actor 300 is added to one while actor
  // 301 is left out on purpose.
  table_->lists[0][0] = &actors_[0].head;
  const hxgl::S_VECTOR4 head{1.0f, 2.0f, 3.0f, 1.0f};
  const hxgl::S_VECTOR4 angles{0.1f, 0.2f, 0.3f, 0.0f};
  SetDemoActorHeadPosition(300, head);
  SetDemoActorHeadAngles(300, angles);
  // The head position ends up in vectorB, the field that GetDemoActorVectorA reads, and the head
  // angles in vectorC.
  EXPECT_EQ(actors_[0].head.vectorB.y, 2.0f);
  EXPECT_EQ(actors_[0].head.vectorC.z, 0.3f);
  EXPECT_EQ(GetDemoActorVectorA(table_.get(), 300).x, 1.0f);
  SetDemoActorHeadPosition(301, head);  // not in a list: no entry to keep it
  EXPECT_EQ(actors_[1].head.vectorB.y, 0.0f);

  auto props = std::make_unique<DemoPropTable>();
  DemoObjectTrack prop;
  prop.worldPosition = hxgl::S_VECTOR4{5.0f, 6.0f, 7.0f, 1.0f};
  prop.worldAngles = hxgl::S_VECTOR4{0.0f, 1.5f, 0.0f, 0.0f};
  // byCode counts from code 1252, so code 1300 sits in slot 48.
  props->byCode[1300 - 1252] = &prop;
  scene_.propTable = props.get();
  EXPECT_EQ(GetEventObjectPosition(1300).z, 7.0f);
  EXPECT_EQ(GetEventObjectRotation(1300).y, 1.5f);
  // 1301 is a valid code without a prop, 1251 and 1702 lie just outside the range, and 300 is an
  // actor index. Each gives the neutral point, whose w is 1.
  for (int32_t index : {1301, 1251, 1702, 300}) {
    EXPECT_EQ(GetEventObjectPosition(index).w, 1.0f) << index;
    EXPECT_EQ(GetEventObjectPosition(index).x, 0.0f) << index;
    EXPECT_EQ(GetEventObjectRotation(index).y, 0.0f) << index;
  }
  scene_.propTable = nullptr;
  EXPECT_EQ(GetEventObjectPosition(1300).z, 0.0f) << "no prop table";
}

TEST_F(EventSceneFixture, ActorReadiness) {
  // Indices outside the demo actors are ready, as are actors without an entry.
  EXPECT_TRUE(IsDemoActorReady(299));
  EXPECT_TRUE(IsDemoActorReady(1252));
  EXPECT_TRUE(IsDemoActorReady(302));
  // An event-scene entry without a held motion is ready even while present.
  actors_[0].head.present = 1;
  EXPECT_TRUE(IsDemoActorReady(300));
  // The motion's content does not matter, only that the pointer is set. An event-scene entry waits
  // when it has a held motion and is present at the same time, so clearing either one makes it
  // ready.
  int32_t motion = 0;
  actors_[0].head.heldMotion = &motion;
  EXPECT_FALSE(IsDemoActorReady(300));
  actors_[0].head.present = 0;
  EXPECT_TRUE(IsDemoActorReady(300));
  // A realm-event entry waits while present.
  actors_[1].head.listKind = 1;
  actors_[1].head.present = 1;
  EXPECT_FALSE(IsDemoActorReady(301));
  // Not being ready does not make an actor blocked or disallowed; the three questions are answered
  // separately.
  EXPECT_TRUE(IsDemoActorAllowed(301));
  EXPECT_FALSE(IsDemoActorBlocked(301));
}

// Role actors: tracks take demo actor indices from the manager's ring on
// first use, so the index a query answers shows which track it chose.
class RoleActorTest : public ActorCoreTest {
 protected:
  // Resetting the ring makes 300 the next index handed out, and the tests below rely on that
  // number.
  void SetUp() override {
    ActorCoreTest::SetUp();
    ResetPool2IndexRing(manager_);
    savedScene_ = gDemoEventScene;
    // Codes just outside both ranges come first, then the last code of
    // each range, then codes that come too late to be chosen.
    const int32_t codes[] = {-1, 10, 9, 4, 0, 5};
    // Codes come in fives per slot: 0 to 4 belong to slot 0 and 5 to 9 to slot 1. Searching in
    // track order, slot 0 finds code 4 at place 3 before code 0, and slot 1 finds code 9 at place
    // 2 before code 5.
    for (int32_t i = 0; i < kTracks; ++i) tracks_[i].actorCode = codes[i];
    entry_.actors = tracks_;
    entry_.actorCount = kTracks;
    scene_.entries = &entry_;
    scene_.currentEntry = 0;
    scene_.state = kDemoScenePlaying;
  }
  // This undoes the setup in reverse, with the base class last. The edit data is released even
  // after tests that never allocated it.
  void TearDown() override {
    gDemoEventScene = savedScene_;
    ReleaseEditDataBlock();
    ActorCoreTest::TearDown();
  }

  // This must equal the number of codes in SetUp, because the loop there reads one code for each
  // track.
  static constexpr int32_t kTracks = 6;
  DemoActorTrack tracks_[kTracks];
  DemoSceneEntry entry_;
  DemoEventScene scene_;
  DemoEventScene* savedScene_ = nullptr;
};

TEST_F(RoleActorTest, AGivenEntrysFirstSlot0TrackIsBoundOnce) {
  EXPECT_EQ(GetDemoEntryRoleActor(&entry_), 300);
  EXPECT_EQ(GetDemoEntryRoleActor(&entry_), 300);  // bound once, the same index
  EXPECT_EQ(tracks_[3].head.actorIndex, 300);
  // Tracks that were passed over or never reached must not use up an index.
  for (int32_t i : {0, 1, 2, 4, 5}) EXPECT_EQ(tracks_[i].head.indexAssigned, 0) << i;
  EXPECT_EQ(GetDemoEntryRoleActor(nullptr), -1);
  // This entry shares the tracks but ends before code 4, so no slot 0 track is found and nothing
  // gets bound.
  DemoSceneEntry none;
  none.actors = tracks_;
  none.actorCount = 3;  // codes -1, 10, 9 only
  EXPECT_EQ(GetDemoEntryRoleActor(&none), -1);
  EXPECT_EQ(tracks_[2].head.indexAssigned, 0);
}

TEST_F(RoleActorTest, TheCurrentEntryAnswersForSlots0And1) {
  // No event scene, then a scene without a current entry.
  EXPECT_EQ(GetDemoEventCurEntry(), -1);
  EXPECT_EQ(GetDemoEventRoleActor(), -1);
  gDemoEventScene = &scene_;
  scene_.currentEntry = -1;
  EXPECT_EQ(GetDemoEventCurEntry(), -1);
  EXPECT_EQ(GetDemoEventRoleActor(), -1);
  scene_.currentEntry = 0;
  // The failed queries above took nothing from the ring, so the first success still gets 300.
  // Indices follow the order of the calls, not the order of the tracks: code 9 is asked for first
  // and code 4 then gets 301.
  EXPECT_EQ(GetDemoEventRoleActor(), 300);  // code 9
  EXPECT_EQ(tracks_[2].head.actorIndex, 300);
  EXPECT_EQ(GetDemoEventCurEntry(), 301);  // code 4
  EXPECT_EQ(tracks_[3].head.actorIndex, 301);
}

// The bands are -4 and below for 1, -3 to 3 for 0, and 4 and above for 2. The byte is stored
// unsigned, so -4 is held as 252 and would fall into band 2 if it were not read back as signed.
TEST_F(RoleActorTest, EditOfficerBuildClassBandsTheSignedVoiceByte) {
  EXPECT_EQ(GetEditOfficerBuildClass(850), 0);  // no edit data
  ASSERT_TRUE(AllocateEditDataBlock());
  // Edit officers start at id 850, so record 5 belongs to officer 855.
  EditOfficerRecord* record = GetEditOfficerRecord(GetEditDataBlock(), 5);
  ASSERT_NE(record, nullptr);
  struct Case {
    int8_t voice;
    int32_t band;
  };
  for (const Case& c : {Case{-128, 1}, Case{-4, 1}, Case{-3, 0}, Case{0, 0}, Case{3, 0}, Case{4, 2}, Case{127, 2}}) {
    record->data.option103 = static_cast<uint8_t>(c.voice);
    EXPECT_EQ(GetEditOfficerBuildClass(855), c.band) << int{c.voice};
  }
  // Only edit officers have one; officers past the block's records neither.
  record->data.option103 = static_cast<uint8_t>(int8_t{-9});
  EXPECT_EQ(GetEditOfficerBuildClass(5), 0);
  EXPECT_EQ(GetEditOfficerBuildClass(849), 0);
  EXPECT_EQ(GetEditOfficerBuildClass(2050), 0);
  EXPECT_EQ(GetEditOfficerBuildClass(1700), 0);
}

}  // namespace
