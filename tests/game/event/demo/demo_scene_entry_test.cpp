// The scene entry: the key window and channel rules every track shares,
// the load request flag, and the finders over the tables.

#include "game/event/demo/demo_scene_entry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/actor/core/actor_factory.h"
#include "game/event/demo/demo_event_scene.h"
#include "tests/game/actor/core/actor_fixture.h"
#include "tests/game/event/demo/demo_entry_fixture.h"

namespace {

// Checks the rules that a scene entry's tracks share: which keys a step touches, how a curve row
// turns into a value, and how actor indices and held objects are looked up. The key tests feed
// plain start and end times to the window functions and to ScanDemoKeys. The channel tests read a
// small curve table out of a built scene file, while the finder and query tests fill tracks by
// hand. The query tests work through the globals gDemoEventScene and DemoRequestedDemoId, so their
// fixture has to put both back after each test.
struct WindowCase {
  const char* what;
  float start;
  float end;
  float t;
  float s;
  bool starting;
  bool inWindow;
};

const WindowCase kWindowCases[] = {
    {"starts at t", 10.0f, 20.0f, 10.0f, 1.0f, true, true},
    {"starts inside the step", 10.5f, 20.0f, 10.0f, 1.0f, true, false},
    {"starts at t + s: next step", 11.0f, 20.0f, 10.0f, 1.0f, false, false},
    {"active across the step", 5.0f, 20.0f, 10.0f, 1.0f, false, true},
    {"ended at t", 5.0f, 10.0f, 10.0f, 1.0f, false, false},
    {"whole key inside the step", 10.2f, 10.4f, 10.0f, 1.0f, true, true},
    {"whole key before t", 8.0f, 9.0f, 10.0f, 1.0f, false, false},
};

TEST(DemoKeyWindow, StartAndWindowFollowTheHalfOpenStep) {
  for (const WindowCase& c : kWindowCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IsFrameInStep(c.t, c.s, c.start), c.starting);
    EXPECT_EQ(IsInKeyWindow(c.start, c.end, c.t, c.s), c.inWindow);
  }
}

struct WindowKey {
  float start;
  float end;
};

// Returns the index of the key the scan settles on, or -1. The first lambda hands over a key's
// times, the second notes each key the scan evaluates, in order. `evaluated` is only appended to,
// so a caller that scans twice clears it in between.
int32_t Scan(const std::vector<WindowKey>& keys, float t, float s, std::vector<uint32_t>* evaluated) {
  return ScanDemoKeys(
      static_cast<uint32_t>(keys.size()), t, s,
      [&](uint32_t i, float* start, float* end) {
        *start = keys[i].start;
        *end = keys[i].end;
      },
      [&](uint32_t i) { evaluated->push_back(i); });
}

TEST(DemoKeyWindow, AStartingKeyEndsTheScanOverLaterActiveKeys) {
  std::vector<uint32_t> evaluated;
  // Key 0 active, key 1 starting, key 2 active for the whole step.
  EXPECT_EQ(Scan({{0.0f, 50.0f}, {10.0f, 20.0f}, {0.0f, 100.0f}}, 10.0f, 1.0f, &evaluated), 1);
  // Key 0 comes before the starting key and is still evaluated; only the keys after key 1 are cut
  // off, so the starting key is the last one evaluated.
  EXPECT_EQ(evaluated, (std::vector<uint32_t>{0, 1}));
}

TEST(DemoKeyWindow, WithoutAStartingKeyTheLastActiveKeyWins) {
  std::vector<uint32_t> evaluated;
  EXPECT_EQ(Scan({{0.0f, 50.0f}, {60.0f, 70.0f}, {5.0f, 100.0f}}, 10.0f, 1.0f, &evaluated), 2);
  // Both active keys are evaluated in table order and the result is the later one. Key 1 starts at
  // 60, well past the step, and is passed over.
  EXPECT_EQ(evaluated, (std::vector<uint32_t>{0, 2}));
  evaluated.clear();
  EXPECT_EQ(Scan({{60.0f, 70.0f}}, 10.0f, 1.0f, &evaluated), -1);
  EXPECT_TRUE(evaluated.empty());
}

class DemoChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    datawriters::DemoSceneSpec spec;
    // Two curves give rows 0 and 1, so row 2 is the first row past the table.
    spec.curves = {0.5f, 2.0f};
    ASSERT_TRUE(holder_.Read(spec));
    curves_ = &holder_.entry.curves;
    ASSERT_EQ(curves_->rowCount, 2u);
  }
  DemoEntryHolder holder_;
  const DemoCurveTable* curves_ = nullptr;
};

TEST_F(DemoChannelTest, RowsAtOrAboveTheCountAreUnsetAndNotScaled) {
  const uint32_t rows = DemoRowCount(curves_, 0);
  EXPECT_FLOAT_EQ(DemoChannel(curves_, rows, 1, 3.0f), 2.0f);
  EXPECT_FLOAT_EQ(DemoChannel(curves_, rows, 2, 3.0f), -1.0f);
  EXPECT_FLOAT_EQ(DemoChannel(curves_, rows, 0xFFFF, 3.0f, 0.0f), 0.0f);
  // Row 1 holds 2 and comes back as 200. The unset value below must stay -1 and not be multiplied,
  // or a caller testing for -1 would miss it.
  EXPECT_FLOAT_EQ(DemoScaledChannel(curves_, rows, 1, 3.0f, kDemoDistanceScale), 200.0f);
  EXPECT_FLOAT_EQ(DemoScaledChannel(curves_, rows, 2, 3.0f, kDemoDistanceScale), -1.0f);
}

TEST_F(DemoChannelTest, PreviewReadsUnsetForTestedRowsAndZeroForUntested) {
  const uint32_t rows = DemoRowCount(curves_, 1);
  EXPECT_EQ(rows, 0u);
  // With a row count of 0 even row 0, which the table has, counts as unset. EvalDemoCurve gets no
  // row count to test, so there the preview flag itself has to give 0 in place of the stored 2.
  EXPECT_FLOAT_EQ(DemoChannel(curves_, rows, 0, 3.0f), -1.0f);
  EXPECT_FLOAT_EQ(EvalDemoCurve(curves_, 1, 1, 3.0f), 0.0f);
  EXPECT_FLOAT_EQ(EvalDemoCurve(curves_, 0, 1, 3.0f), 2.0f);
}

TEST(DemoSceneEntryState, LoadRequestIsTakenOnceAndClearedOnRelease) {
  DemoSceneEntry entry;
  CreateDemoSceneEntryLock(&entry);
  EXPECT_FALSE(TakeDemoEntryLoadRequest(&entry));
  SetDemoEntryLoadRequest(&entry);
  EXPECT_TRUE(TakeDemoEntryLoadRequest(&entry));
  EXPECT_FALSE(TakeDemoEntryLoadRequest(&entry));
  // The request is set again before the release, so the last check shows that releasing clears it
  // and that taking works with a null lock.
  SetDemoEntryLoadRequest(&entry);
  ReleaseDemoSceneEntryLock(&entry);
  EXPECT_EQ(entry.lock, nullptr);
  EXPECT_FALSE(TakeDemoEntryLoadRequest(&entry));
}

TEST(DemoSceneEntryState, ResetGivesTheInitialValues) {
  TestAllocator allocator;
  DemoSceneEntry entry;
  // Both fields start with values other than the expected ones, so a reset that skipped them would
  // fail.
  entry.actorCount = 4;
  entry.endFade = 0.0f;
  ResetDemoSceneEntry(&entry, &allocator, 0.25f);
  EXPECT_EQ(entry.actorCount, 0u);
  EXPECT_EQ(entry.curves.allocator, &allocator);
  EXPECT_FLOAT_EQ(entry.motionValueA, 64.0f);
  EXPECT_FLOAT_EQ(entry.motionValueB, 20000.0f);
  EXPECT_FLOAT_EQ(entry.endFade, 1.0f);
  EXPECT_FLOAT_EQ(entry.placement.m[2][2], 1.0f);
  EXPECT_FLOAT_EQ(entry.secondMatrix.m[3][3], 1.0f);
}

// The finders take demo actor indices from the actor manager's ring.
class DemoFinderTest : public ActorCoreTest {
 protected:
  void SetUp() override {
    ActorCoreTest::SetUp();
    // A fresh ring makes 300 the first index handed out. Tracks 0 and 2 share slot 3, which lets
    // the tests tell a first match from a later one.
    ResetPool2IndexRing(manager_);
    tracks_[0].slot = 3;
    tracks_[0].actorKey = 40;
    tracks_[1].pairFlag = 1;
    tracks_[1].actorKey = 41;
    tracks_[1].head.shown = 1;
    tracks_[2].slot = 3;
    entry_.actors = tracks_;
    entry_.actorCount = 3;
  }
  DemoActorTrack tracks_[3];
  DemoSceneEntry entry_;
};

TEST_F(DemoFinderTest, AnIndexIsTakenOnceOnTheFirstUseOfATrack) {
  // Indices follow the order of first use, not the table order: track 1 is asked for first and
  // takes 300, then track 0 takes 301.
  EXPECT_EQ(FindDemoActorIndexByKeyB(&entry_, 1), 300);
  EXPECT_EQ(FindDemoActorIndexByKeyA(&entry_, 3), 301);
  EXPECT_EQ(FindDemoActorIndexByKeyA(&entry_, 3), 301);  // the first match, again
  EXPECT_EQ(FindDemoActorIndexByKeyB(&entry_, 1), 300);
  EXPECT_EQ(FindDemoActorIndexByKeyA(&entry_, 4), -1);
  // Track 2 has slot 3 as well, but the search stops at track 0, so track 2 never uses up an
  // index.
  EXPECT_EQ(tracks_[2].head.indexAssigned, 0);
}

TEST_F(DemoFinderTest, ShownAssignsEveryTrackInOrder) {
  EXPECT_TRUE(IsDemoActorShown(&entry_, 301));
  EXPECT_FALSE(IsDemoActorShown(&entry_, 300));
  // Neither question above was about track 2, yet it already has its index: the walk numbers the
  // tracks 300, 301, 302 instead of stopping at the one asked for.
  EXPECT_EQ(tracks_[2].head.actorIndex, 302);
  EXPECT_FALSE(IsDemoActorShown(&entry_, 303));
  EXPECT_FALSE(IsDemoActorShown(nullptr, 300));
}

TEST(DemoFinders, ActorResourceFollowsTheActorsLinkCode) {
  DemoActorTrack actors[2];
  actors[0].actorKey = 7;
  actors[1].actorKey = 9;
  DemoActorResourceTrack resources[2];
  int32_t first = 0;
  int32_t second = 0;
  resources[0].linkCode = 9;
  resources[0].heldObject = &first;
  resources[1].linkCode = 7;
  resources[1].heldObject = &second;
  DemoSceneEntry entry;
  entry.actors = actors;
  entry.actorCount = 2;
  entry.actorResources = resources;
  entry.actorResourceCount = 2;
  // The resources stand in the opposite order to the actors, so matching by position would fail.
  // Index 300 is actor 0 with key 7, and link code 7 belongs to resource 1.
  EXPECT_EQ(FindDemoActorResource(300, &entry), &second);
  EXPECT_EQ(FindDemoActorResource(301, &entry), &first);
  EXPECT_EQ(FindDemoActorResource(299, &entry), nullptr);
  EXPECT_EQ(FindDemoActorResource(302, &entry), nullptr);
  entry.actorResourceCount = 0;
  EXPECT_EQ(FindDemoActorResource(300, &entry), nullptr);
}

class DemoEventSceneQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    held_.linkCode = 5;
    held_.heldObject = &object_;
    actor_.actorKey = 5;
    // Only entry 2 is filled and it is made the current one, so a query that read another entry
    // would come back empty.
    entries_[2].actors = &actor_;
    entries_[2].actorCount = 1;
    entries_[2].actorResources = &held_;
    entries_[2].actorResourceCount = 1;
    scene_.entries = entries_;
    scene_.entryDemoIds[2] = 17;
    scene_.currentEntry = 2;
  }
  void TearDown() override {
    // The tests point this global at the fixture's own scene_, which is destroyed with the
    // fixture.
    gDemoEventScene = nullptr;
    DemoRequestedDemoId = -1;
  }
  int32_t object_ = 0;
  DemoActorTrack actor_;
  DemoActorResourceTrack held_;
  DemoSceneEntry entries_[kDemoSceneEntries];
  DemoEventScene scene_;
};

TEST_F(DemoEventSceneQueries, NeutralWithoutASceneOrARequestedDemo) {
  DemoRequestedDemoId = 3;
  EXPECT_EQ(GetDemoCurEntryDemoId(), -1);
  EXPECT_EQ(GetDemoActorResource(300), nullptr);
  EXPECT_EQ(GetDemoCurEntryActorResourceCount(), 0u);
  EXPECT_EQ(GetDemoCastOfficer(0), -1);
  gDemoEventScene = &scene_;
  // -1 and 40 are the nearest refused ids on either side; 39 is accepted below.
  for (int32_t id : {-1, 40}) {
    DemoRequestedDemoId = id;
    EXPECT_EQ(GetDemoActorResource(300), nullptr);
    EXPECT_EQ(GetDemoCurEntryActorResourceCount(), 0u);
  }
  DemoRequestedDemoId = 39;
  EXPECT_EQ(GetDemoCurEntryDemoId(), 17);
  EXPECT_EQ(GetDemoActorResource(300), &object_);
  EXPECT_EQ(GetDemoCurEntryActorResourceCount(), 1u);
  scene_.currentEntry = -1;
  EXPECT_EQ(GetDemoCurEntryDemoId(), -1);
  EXPECT_EQ(GetDemoActorResource(300), nullptr);
}

TEST_F(DemoEventSceneQueries, CastOfficersTakeOnlySlotsAndOfficersInRange) {
  gDemoEventScene = &scene_;
  struct Case {
    int32_t officer;
    int32_t slot;
    int32_t stored;  // read back from the slot (or slot 0 for a bad slot)
  };
  // The cases run in order on one scene and build on each other. Officers -1 to 2102 are stored;
  // 2103 and -2 leave slot 4 at the 0 written before them. For the bad slots 9 and -1, slot 0 is
  // read and must still hold -1.
  const Case cases[] = {{2102, 8, 2102}, {0, 4, 0}, {-1, 8, -1}, {2103, 4, 0}, {-2, 4, 0}, {5, 9, -1}, {5, -1, -1}};
  for (const Case& c : cases) {
    SetDemoCastOfficer(c.officer, c.slot);
    const int32_t readSlot = c.slot >= 0 && c.slot <= 8 ? c.slot : 0;
    EXPECT_EQ(GetDemoCastOfficer(readSlot), c.stored) << c.officer << " in " << c.slot;
  }
  EXPECT_EQ(GetDemoCastOfficer(9), -1);
  EXPECT_EQ(GetDemoCastOfficer(-1), -1);
}

}  // namespace
