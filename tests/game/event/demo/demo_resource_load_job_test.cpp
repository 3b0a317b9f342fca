// The demo resource load job on a real background reader 0: the
// preparation pass, the hand-over during play, ids retried for room, and
// resource packs that are cut short or count more than they hold.

#include "game/event/demo/demo_resource_load_job.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/scene/motion_data.h"
#include "game/actor/resource/act_rsc_list.h"
#include "game/data/archive/back_readers.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_resource_registry.h"
#include "game/event/demo/demo_scene_entry.h"
#include "game/event/demo/demo_services.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/game/event/demo/demo_motion_fixture.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/linkdata_archive_writer.h"
#include "tools/data_writers/linkdata_container_writer.h"

namespace {

constexpr int32_t kDemo = 3;

// Motion i has 10 + i frames, and its place in the pack is the id that list A items ask for.
std::vector<uint8_t> PackA(uint32_t motions) {
  datawriters::LinkDataContainerWriter pack(0);
  for (uint32_t i = 0; i < motions; ++i) pack.Add(DemoMotionFile(static_cast<uint16_t>(10 + i)));
  return pack.Build();
}

// One group container of `motions` motions at sub-file `first`.
std::vector<uint8_t> PackB(uint32_t first, uint32_t motions) {
  // The pack always has kDemoGroupIdSpan sub-files. Every one but `first` is empty, so a job that
  // looks up the wrong group number finds no motions.
  datawriters::LinkDataContainerWriter group(0);
  for (uint32_t i = 0; i < motions; ++i) group.Add(DemoMotionFile(static_cast<uint16_t>(20 + i)));
  datawriters::LinkDataContainerWriter pack(0);
  for (uint32_t i = 0; i < static_cast<uint32_t>(kDemoGroupIdSpan); ++i) {
    pack.Add(i == first ? group.Build() : std::vector<uint8_t>{});
  }
  return pack.Build();
}

// A TestAllocator with a limited largest free block.
class TightAllocator : public TestAllocator {
 public:
  // Only the reported figure is limited; allocation itself works as in the base class. A load that
  // is held back therefore decided so by asking for the room first.
  uint32_t GetMaxFreeBlockSize() override { return room; }
  uint32_t room = 0;
};

class DemoResourceLoadJobTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    // One actor track, cast as officer 100 with body model 5, gives one group whose first number
    // is 5. The packs for list B are built to match.
    entries_[0].actorResourceCount = 1;
    ASSERT_TRUE(CreateDemoSceneEntryLock(&entries_[0]));
    scene_.entries = entries_;
    scene_.currentEntry = 0;
    scene_.state = 2;
    scene_.castOfficers[0] = 100;
    gDemoEventScene = &scene_;
    gDemoCastBodies[0] = {5, -1};
    DemoRequestedDemoId = kDemo;
    // With a span of 10, the preparation pass loads the items of the first frames, and the later
    // ones wait until play comes near them.
    holder_.registry->endTime = 100.0f;
    holder_.registry->preloadSpan = 10.0f;
    gDemoResourceRegistry = holder_.registry.get();
  }

  void TearDown() override {
    // The readers go first: a job still running would use the registry, the scene and the entry's
    // lock, which are taken away below. The globals are then reset so that the next test starts
    // without them.
    ShutdownBackReaders();
    holder_.registry.reset();
    gDemoResourceRegistry = nullptr;
    gDemoEventScene = nullptr;
    gDemoCastBodies[0] = {};
    DemoRequestedDemoId = -1;
    DemoResourcesRequested.store(0);
    DemoResourcesWanted.store(0);
    ReleaseDemoSceneEntryLock(&entries_[0]);
  }

  void Start(const std::vector<uint8_t>& packA, const std::vector<uint8_t>& packB) {
    // Pack A is always stored. An empty pack B is left out of the archive altogether, which is how
    // a test gets a demo with list A only.
    writer_.AddStored(kDemoPackAFileBaseId + kDemo, packA);
    if (!packB.empty()) writer_.AddStored(kDemoPackBFileBaseId + kDemo, packB);
    ASSERT_TRUE(WriteArchive(writer_));
    ASSERT_TRUE(InitFileSystem());
  }

  // Sets the entry's load request, queues the job and polls reader 0 until
  // the job has run and left its slot.
  bool RunJob() {
    // The request has to be set before the kick, as the job is queued on its behalf. The result is
    // false when the kick is refused or the wait gives up.
    SetDemoEntryLoadRequest(&entries_[0]);
    if (!KickDemoEntryLoad(&entries_[0])) return false;
    return WaitFor([] {
      PollBackReaders();
      return !HasBackReadRequest(0, DemoResourceLoadJob);
    });
  }

  bool Has(DemoMotionList* list, int32_t key) {
    // The two lists differ in ownership and in keys. Finding a motion in list A takes a reference,
    // which is released again below so that the check does not keep it alive; the list B lookup
    // takes none. List A is keyed by id, list B by the motion's place within its group.
    hxgl::CMotionData2* motion = list == &r().listA ? FindDemoMotionA(&r(), key) : nullptr;
    if (list == &r().listB) motion = static_cast<hxgl::CMotionData2*>(FindCreatedRscEntry(list, key));
    if (motion != nullptr && list == &r().listA) motion->Release();
    return motion != nullptr;
  }

  DemoResourceRegistry& r() { return *holder_.registry; }

  datawriters::LinkDataArchiveWriter writer_;
  DemoSceneEntry entries_[kDemoSceneEntries];
  DemoEventScene scene_;
  DemoRegistryHolder holder_;
};

// Follows the resources through a whole demo: the preparation pass on the reader thread, play
// until the late items fall due, the second pass that loads them, and a release.
TEST_F(DemoResourceLoadJobTest, PreparationLoadsTheFirstFramesAndPlayHandsTheRestOver) {
  Start(PackA(3), PackB(5, 3));
  // Ids 0 and 2 fall within the first ten frames and belong to the preparation pass; id 1 at frame
  // 50 does not.
  const DemoTimedItem itemsA[] = {DemoItem(0.0f, 0), DemoItem(5.0f, 2), DemoItem(50.0f, 1)};
  const uint32_t countA = 3;
  // Group 0 starts at number 5: ids 6 and 7 are its second and third motion.
  const DemoTimedItem itemsB[] = {DemoItem(0.0f, 6, 7), DemoItem(60.0f, 5)};
  const uint32_t countB = 2;
  AddDemoTimedListA(&r(), itemsA, &countA);
  AddDemoTimedListB(&r(), itemsB, &countB);
  r().listBEnabled = 1;
  ASSERT_TRUE(StartBackReaders());

  // The job runs on the reader while the scene steps: it leaves the effect
  // root, and the demo's effect set in it, to the stepping thread.
  ScopedServices<&GetDemoServices, &InstallDemoServices> demo;
  // Atomic because the hook could be called from the reader's thread while this one reads. Being
  // static they outlive a run, so they are set again below.
  static std::atomic<int32_t> setLoads{0};
  static std::atomic<int32_t> setDemo{-1};
  setLoads = 0;
  demo->loadEffectSet = [](int32_t demoId) {
    ++setLoads;
    setDemo = demoId;
    return true;
  };
  // 4 asks for the preparation pass, and the job answers by raising the value to 6 when it is
  // done.
  DemoResourcesRequested.store(4);
  ASSERT_TRUE(RunJob());
  EXPECT_EQ(DemoResourcesRequested.load(), 6);
  EXPECT_EQ(setLoads.load(), 0);
  EXPECT_EQ(setDemo.load(), -1);
  EXPECT_EQ(r().loaded, 1);
  EXPECT_TRUE(Has(&r().listA, 0));
  EXPECT_TRUE(Has(&r().listA, 2));
  EXPECT_FALSE(Has(&r().listA, 1));
  ASSERT_EQ(r().listBEnabled, 1);
  EXPECT_EQ(r().groupFirst[0], 5);
  EXPECT_EQ(r().groupSizes[0], 3u);
  // Keys are numbers within the group: ids 6 and 7 less the first number 5 give 1 and 2. Id 5, key
  // 0, is not due before frame 60.
  EXPECT_TRUE(Has(&r().listB, 1));
  EXPECT_TRUE(Has(&r().listB, 2));
  EXPECT_FALSE(Has(&r().listB, 0));

  // Play reaches frame 61: the rest becomes due and is handed over.
  while (r().clock < 61.0f) TickDemoResources(&r(), 1.0f);
  // The hand-over reports whether it passed anything to the job, so it must be true here, with
  // both late items due.
  ASSERT_TRUE(HandOverDemoResources(&r()));
  // During play the job is asked through this second flag, which it clears to 0 when it has run.
  DemoResourcesWanted.store(1);
  ASSERT_TRUE(RunJob());
  EXPECT_EQ(DemoResourcesWanted.load(), 0);
  EXPECT_TRUE(Has(&r().listA, 1));
  EXPECT_TRUE(Has(&r().listB, 0));
  // Loaded ids leave the handed list; anything left in it would be tried again in the next run.
  EXPECT_EQ(r().handedA.count, 0u);

  // A released motion goes in the next run.
  QueueDemoMotionReleaseA(&r(), 1);
  TickDemoResources(&r(), 1.0f);
  ASSERT_TRUE(RunJob());
  // The release is only queued by the scene's side; the motion leaves the list when the job runs.
  EXPECT_FALSE(Has(&r().listA, 1));
  EXPECT_EQ(setLoads.load(), 0) << "nor does the play pass";
}

TEST_F(DemoResourceLoadJobTest, HandOversDuringRunningJobsAreNeitherLostNorLoadedTwice) {
  Start(PackA(40), {});
  std::vector<DemoTimedItem> items;
  // One item for each frame, so each of the 40 steps below has something new to pass on while an
  // earlier run may still be going.
  for (int32_t i = 0; i < 40; ++i) items.push_back(DemoItem(static_cast<float>(i), i));
  const uint32_t count = 40;
  AddDemoTimedListA(&r(), items.data(), &count);
  r().endTime = 40.0f;
  // Without a preload span, the items are left to fall due during play instead of being loaded in
  // the preparation pass.
  r().preloadSpan = 0.0f;
  ASSERT_TRUE(StartBackReaders());
  DemoResourcesRequested.store(4);
  ASSERT_TRUE(RunJob());
  ASSERT_EQ(DemoResourcesRequested.load(), 6);

  // Every frame hands its item over and kicks the job, whether or not the
  // last run has finished; the reader keeps one slot for it.
  for (int32_t frame = 0; frame < 40; ++frame) {
    TickDemoResources(&r(), 1.0f);
    // The request is set only when something was handed over, but the kick below comes every
    // frame, so a request made while the job was busy gets another chance.
    if (HandOverDemoResources(&r())) SetDemoEntryLoadRequest(&entries_[0]);
    KickDemoEntryLoad(&entries_[0]);
    PollBackReaders();
  }
  // Drains what is left. The wait ends only when no run holds the slot and a further hand-over
  // finds nothing; if it does find something, a new run is started and the wait goes on.
  ASSERT_TRUE(WaitFor([this] {
    PollBackReaders();
    if (HasBackReadRequest(0, DemoResourceLoadJob)) return false;
    if (!HandOverDemoResources(&r())) return true;
    SetDemoEntryLoadRequest(&entries_[0]);
    KickDemoEntryLoad(&entries_[0]);
    return false;
  }));
  // The count and the ids have to be checked together: 40 entries with all 40 ids present means
  // that each was loaded exactly once.
  EXPECT_EQ(r().listA.usedCount, 40u);
  for (int32_t i = 0; i < 40; ++i) EXPECT_TRUE(Has(&r().listA, i)) << i;
}

TEST_F(DemoResourceLoadJobTest, AFinishedRunStillInItsSlotIsNotQueuedAgain) {
  Start(PackA(1), {});
  ASSERT_TRUE(StartBackReaders());
  // Without a notify the finished run keeps its slot until someone takes it.
  ASSERT_TRUE(RequestBackRead(0, DemoResourceLoadJob, nullptr, kDemoResourceLoadPriority));
  ASSERT_TRUE(WaitFor([] {
    PollBackReaders();
    return GetBackReadResultLocked(0, DemoResourceLoadJob) == kBackReadDone;
  }));

  SetDemoEntryLoadRequest(&entries_[0]);
  // The kick still reports success, but the result stays at done, so the old run was neither
  // replaced nor queued a second time.
  EXPECT_TRUE(KickDemoEntryLoad(&entries_[0]));
  EXPECT_EQ(GetBackReadResultLocked(0, DemoResourceLoadJob), kBackReadDone);
}

TEST_F(DemoResourceLoadJobTest, IdsWithoutRoomStayForTheNextRun) {
  Start(PackA(2), {});
  TightAllocator tight;
  // The loader asks this allocator for its room, which starts at 0, so nothing fits at first. No
  // reader is started here; the load functions run directly on the test's thread.
  r().loadAllocator = &tight;
  const DemoTimedItem items[] = {DemoItem(0.0f, 0), DemoItem(0.0f, 1)};
  const uint32_t count = 2;
  AddDemoTimedListA(&r(), items, &count);
  DemoResourcesRequested.store(4);
  ASSERT_TRUE(LoadDemoEntryResources(&r()));
  EXPECT_EQ(r().listA.usedCount, 0u);
  // Running out of room is not a failure: the call above succeeds, and both ids stay in the handed
  // list.
  EXPECT_EQ(r().handedA.count, 2u);

  tight.room = 1u << 20;
  // The second try needs no new hand-over, since the ids were never taken off the list.
  LoadDemoListA(&r());
  EXPECT_TRUE(Has(&r().listA, 0));
  EXPECT_TRUE(Has(&r().listA, 1));
  EXPECT_EQ(r().handedA.count, 0u);
  holder_.registry.reset();  // the motions go back before `tight` does
  EXPECT_EQ(tight.LiveBlocks(), 0);
}

// Both lists' passes in one: list B only while the registry enables it.
TEST_F(DemoResourceLoadJobTest, TheListsLoadTogetherListBOnlyWhenEnabled) {
  Start(PackA(3), PackB(5, 3));
  const DemoTimedItem itemsA[] = {DemoItem(0.0f, 0), DemoItem(50.0f, 1)};
  const uint32_t countA = 2;
  const DemoTimedItem itemsB[] = {DemoItem(0.0f, 6, 7), DemoItem(60.0f, 5)};
  const uint32_t countB = 2;
  AddDemoTimedListA(&r(), itemsA, &countA);
  AddDemoTimedListB(&r(), itemsB, &countB);
  DemoResourcesRequested.store(4);
  ASSERT_TRUE(LoadDemoEntryResources(&r()));
  // This test never sets the flag itself, so the load must have enabled list B on finding its
  // pack.
  ASSERT_EQ(r().listBEnabled, 1);
  while (r().clock < 61.0f) TickDemoResources(&r(), 1.0f);
  ASSERT_TRUE(HandOverDemoResources(&r()));
  ASSERT_NE(r().handedA.count, 0u);
  // List B's ids are handed over in two lists, so the sum is kept to show that neither changes
  // while list B is off.
  const uint32_t handedB = r().handedB1.count + r().handedB2.count;
  ASSERT_NE(handedB, 0u);

  r().listBEnabled = 0;
  LoadDemoLists(&r());
  EXPECT_TRUE(Has(&r().listA, 1));
  EXPECT_EQ(r().handedA.count, 0u);
  EXPECT_EQ(r().handedB1.count + r().handedB2.count, handedB) << "list B waits while disabled";
  EXPECT_FALSE(Has(&r().listB, 0));
  r().listBEnabled = 1;
  // Enabling the list is enough: the ids kept from before are loaded without another hand-over.
  LoadDemoLists(&r());
  EXPECT_EQ(r().handedB1.count + r().handedB2.count, 0u);
  EXPECT_TRUE(Has(&r().listB, 0));
  LoadDemoLists(nullptr);
}

TEST_F(DemoResourceLoadJobTest, BadPacksAreRefusedOrLoadNothing) {
  std::vector<uint8_t> cut = PackA(2);
  // Half the file keeps the table at its front, but the second motion's bytes lie past the end.
  cut.resize(cut.size() / 2);
  std::vector<uint8_t> overCounted = PackA(2);
  overCounted[0] = 0xFF;  // a count far past the table
  overCounted[1] = 0xFF;
  // Demo 6 gets two bytes, too few for even a count. Demo 7 gets a good pack A beside a group
  // container without motions.
  writer_.AddStored(kDemoPackAFileBaseId + 4, cut)
      .AddStored(kDemoPackAFileBaseId + 5, overCounted)
      .AddStored(kDemoPackAFileBaseId + 6, {1, 0})
      .AddStored(kDemoPackAFileBaseId + 7, PackA(1))
      .AddStored(kDemoPackBFileBaseId + 7, PackB(5, 0));  // an empty group container
  ASSERT_TRUE(WriteArchive(writer_));
  ASSERT_TRUE(InitFileSystem());
  const DemoTimedItem items[] = {DemoItem(0.0f, 0), DemoItem(0.0f, 1)};
  const uint32_t count = 2;
  AddDemoTimedListA(&r(), items, &count);

  // The cut pack keeps its table but not its second motion; the rest are
  // refused whole.
  struct Case {
    int32_t demo;
    bool accepted;
  };
  // Demo 4 is accepted although its second motion is lost, since a missing motion is dealt with
  // singly while a bad table refuses the pack. Nothing is stored for 27 and -1.
  for (const Case c : {Case{4, true}, Case{5, false}, Case{6, false}, Case{27, false}, Case{-1, false}}) {
    SCOPED_TRACE(c.demo);
    DemoRequestedDemoId = c.demo;
    EXPECT_EQ(LoadDemoEntryResources(&r()), c.accepted);
    EXPECT_FALSE(Has(&r().listA, 1));
  }
  // An empty group container disables list B; list A still loads.
  DemoRequestedDemoId = 7;
  ASSERT_TRUE(LoadDemoEntryResources(&r()));
  // A bad list B does not fail the load: the call succeeds and only switches that list off.
  EXPECT_EQ(r().listBEnabled, 0);
  EXPECT_TRUE(Has(&r().listA, 0));
}

TEST_F(DemoResourceLoadJobTest, MoreCastGroupsThanTheTablesHoldDisableListB) {
  Start(PackA(1), PackB(5, 3));
  for (int32_t i = 0; i < kDemoCastSlots; ++i) {
    // Every slot gets the same body, so each track finds a filled group and only the number of
    // tracks can make a difference.
    scene_.castOfficers[i] = 100 + i;
    gDemoCastBodies[i] = {5, -1};
  }
  struct Case {
    uint32_t tracks;
    uint8_t listB;
  };
  // Nine groups fit and the tenth does not. Going over the limit turns list B off as a whole
  // instead of loading the first nine, and the load still succeeds.
  for (const Case c : {Case{9, 1}, Case{10, 0}}) {
    SCOPED_TRACE(c.tracks);
    entries_[0].actorResourceCount = c.tracks;
    ASSERT_TRUE(LoadDemoEntryResources(&r()));
    EXPECT_EQ(r().listBEnabled, c.listB);
  }
  // TearDown resets slot 0 only, so the other bodies have to be cleared here or they would reach
  // the next test.
  for (DemoCastBody& body : gDemoCastBodies) body = {};
  entries_[0].actorResourceCount = 1;
}

TEST(DemoGroupNumbering, BodiesGiveTheirGroupsFirstNumber) {
  struct Case {
    int32_t model;
    int32_t costume;
    int32_t first;
  };
  // Models up to 82 are their own number, and those from 100 follow at 83, so 107 gives 90
  // whatever its costume. From 149 the numbers start at 91, with 40 for each costume: 150 in
  // costume 2 gives 91 + 1 + 80 = 172. Models 83 and 300 have no number and return the fallback,
  // 77.
  const Case cases[] = {{0, -1, 0},     {82, -1, 82},         {100, -1, 83},         {107, 3, 90},
                        {149, 0, 91},   {150, 2, 172},        {189, 0, 3 + 91},      {228, 1, 17 + 40 + 91},
                        {83, 0, 77},    {300, 0, 77}};
  for (const Case& c : cases) EXPECT_EQ(DemoGroupFirstNumber(c.model, c.costume, 77), c.first) << c.model;
}

TEST(DemoGroupContainer, ItemsOutsideTheBytesAreRefused) {
  datawriters::LinkDataContainerWriter group(0);
  group.Add({1, 2, 3}).Add({4, 5});
  std::vector<uint8_t> bytes = group.Build();
  uint32_t size = 0;
  EXPECT_EQ(CountDemoGroupMotions(bytes.data(), static_cast<uint32_t>(bytes.size())), 2u);
  // The size comes back through the last argument: the second item holds 2 bytes. Index 2 is one
  // past the last item and gives null.
  ASSERT_NE(FindDemoGroupMotion(bytes.data(), static_cast<uint32_t>(bytes.size()), 1, &size), nullptr);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(FindDemoGroupMotion(bytes.data(), static_cast<uint32_t>(bytes.size()), 2, &size), nullptr);
  // Cut before the second item's bytes.
  EXPECT_EQ(FindDemoGroupMotion(bytes.data(), static_cast<uint32_t>(bytes.size() - 1), 1, &size), nullptr);
  // Three bytes cannot hold the count, so the container is taken as empty, and a null one
  // likewise.
  EXPECT_EQ(CountDemoGroupMotions(bytes.data(), 3), 0u);
  EXPECT_EQ(CountDemoGroupMotions(nullptr, 0), 0u);
}

}  // namespace
