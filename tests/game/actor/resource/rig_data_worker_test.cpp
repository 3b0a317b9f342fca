// Rig data from the two rig files through the loader's records to the
// "ApplyRtRig" worker, and the loader's thread changing the records while
// jobs run.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "game/actor/core/rt_rig_context.h"
#include "game/actor/resource/chara_rsc_handlers.h"
#include "game/data/archive/linkdata_archive.h"
#include "game/data/archive/linkdata_container.h"
#include "pf/os/sync.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tools/data_writers/linkdata_container_writer.h"

// While set, the rig set-up's wake event cannot be made: the nothrow
// allocation of an event's size answers null.
std::atomic<bool> g_rigEventAllocationFails{false};

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (g_rigEventAllocationFails.load() && size == sizeof(pf::os::CEvent)) return nullptr;
  return ::operator new(size);
}

namespace {

// One rig data block: every byte `tag`, the header's size word (bytes 8..11)
// saying the whole block.
std::vector<uint8_t> RigBlock(uint8_t tag, uint32_t bytes) {
  std::vector<uint8_t> block(bytes, tag);
  memcpy(block.data() + 8, &bytes, sizeof bytes);
  return block;
}

// The first rig file: sub-file n holds model n's block, tagged n.
std::vector<uint8_t> FirstRigFile(int32_t subFiles) {
  datawriters::LinkDataContainerWriter file(0);
  for (int32_t n = 0; n < subFiles; ++n) file.Add(RigBlock(static_cast<uint8_t>(n), 64 + 4 * static_cast<uint32_t>(n)));
  return file.Build();
}

struct RigWorkerRun {
  RtRigProgramKind kind;
  int32_t rigId;
  uint32_t bytes;
  bool intact;  // every byte past the size word is the model's own tag
};

std::mutex g_rigWorkerRunsLock;
std::vector<RigWorkerRun> g_rigWorkerRuns;
std::atomic<int32_t> g_rigWorkerTorn{0};

// The tag a model's block carries: its sub-file in the first file, 0xA5 for
// the second file's block.
uint8_t RigTagOf(int32_t rigId) { return rigId < 200 ? static_cast<uint8_t>(rigId) : 0xA5; }

void RecordRigWorkerRun(RtRigProgramKind kind, void* data, uint32_t bytes, const RtRigJob* job, void*) {
  const auto* copy = static_cast<const uint8_t*>(data);
  bool intact = bytes >= 12;
  for (uint32_t i = 12; i < bytes; ++i) intact = intact && copy[i] == RigTagOf(job->rigId);
  if (!intact) g_rigWorkerTorn.fetch_add(1);
  std::lock_guard<std::mutex> hold(g_rigWorkerRunsLock);
  g_rigWorkerRuns.push_back({kind, job->rigId, bytes, intact});
}

class RigDataWorkerTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    g_rigWorkerRuns.clear();
    g_rigWorkerTorn = 0;
  }
  void TearDown() override {
    if (context_ != nullptr) RtRigRelease(context_.get());
  }
  // Writes the archive with the two rig files (an empty vector leaves a
  // file out), starts the file system and sets up a rig context.
  void Start(const std::vector<uint8_t>& first, const std::vector<uint8_t>& second) {
    datawriters::LinkDataArchiveWriter writer;
    writer.AddStored(kRigFileIds[0], first);
    writer.AddStored(kRigFileIds[1], second);
    ASSERT_TRUE(WriteArchive(writer));
    ASSERT_TRUE(InitFileSystem());
    context_ = std::make_unique<RtRigContext>();
    ASSERT_TRUE(ApplyRtRig(context_.get(), &RecordRigWorkerRun));
  }
  std::vector<RigWorkerRun> Runs() {
    std::lock_guard<std::mutex> hold(g_rigWorkerRunsLock);
    return g_rigWorkerRuns;
  }

  std::unique_ptr<RtRigContext> context_;
  uint8_t poses_[kRtRigJobCount][48] = {};
};

TEST_F(RigDataWorkerTest, JobsRunOverTheDataTheLoaderReadFromTheRigFiles) {
  const std::vector<uint8_t> whole = FirstRigFile(176);
  std::vector<uint8_t> cutData = whole;  // the table whole, the last blocks cut off
  cutData.resize(whole.size() - 200);
  std::vector<uint8_t> cutTable = whole;  // not even the table fits
  cutTable.resize(100);
  const std::vector<uint8_t> second = datawriters::LinkDataContainerWriter(0).Add(RigBlock(0xA5, 96)).Build();
  const struct {
    const char* name;
    std::vector<uint8_t> first;
    bool firstOpen;
    bool model100;
    bool model175;
  } cases[] = {
      {"whole", whole, true, true, true},
      {"no sub-files", datawriters::LinkDataContainerWriter(0).Build(), false, false, false},
      {"table cut", cutTable, false, false, false},
      {"last blocks cut", cutData, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.first, second);
    EXPECT_EQ(context_->data.containers[0] != nullptr, c.firstOpen);
    ASSERT_NE(context_->data.containers[1], nullptr);
    EXPECT_EQ(AcquireRigData(100, &context_->data), c.model100);
    EXPECT_EQ(AcquireRigData(175, &context_->data), c.model175);
    ASSERT_TRUE(AcquireRigData(9605, &context_->data));
    // A record is taken only by a read that succeeded, sized by it.
    int32_t taken = 0;
    for (const RigRecord& r : context_->data.records) {
      if (!IsRigId(r.modelId)) continue;
      ++taken;
      EXPECT_EQ(r.size, r.modelId == 9605 ? 96u : 64u + 4u * static_cast<uint32_t>(r.modelId));
    }
    EXPECT_EQ(taken, 1 + (c.model100 ? 1 : 0) + (c.model175 ? 1 : 0));

    ASSERT_EQ(PostRtRigJob(context_.get(), poses_[0], 110, 100), 0);
    ASSERT_EQ(PostRtRigJob(context_.get(), poses_[1], 110, 175), 1);
    ASSERT_EQ(PostRtRigJob(context_.get(), poses_[2], 111, 9605), 2);
    DrainRtRigWorker(context_.get());
    std::vector<RigWorkerRun> expected;
    if (c.model100) expected.push_back({RtRigProgramKind::kB, 100, 464, true});
    if (c.model175) expected.push_back({RtRigProgramKind::kB, 175, 764, true});
    expected.push_back({RtRigProgramKind::kA, 9605, 96, true});
    const std::vector<RigWorkerRun> runs = Runs();
    ASSERT_EQ(runs.size(), expected.size());
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].kind, expected[i].kind);
      EXPECT_EQ(runs[i].rigId, expected[i].rigId);
      EXPECT_EQ(runs[i].bytes, expected[i].bytes);
      EXPECT_TRUE(runs[i].intact);
    }
    ReleaseRigData(100, &context_->data);
    ReleaseRigData(175, &context_->data);
    ReleaseRigData(9605, &context_->data);
    for (const RigRecord& r : context_->data.records) EXPECT_FALSE(IsRigId(r.modelId));
    RtRigRelease(context_.get());
    context_.reset();
    ShutdownFileSystem();
    g_rigWorkerRuns.clear();
  }
}

// The loader acquires and releases rig data on its own thread while the
// frames post jobs and drain them: a release must never free the bytes a
// job is copying, nor a job see a record half written.
TEST_F(RigDataWorkerTest, TheLoaderThreadChangesTheRecordsWhileJobsRun) {
  Start(FirstRigFile(176), datawriters::LinkDataContainerWriter(0).Add(RigBlock(0xA5, 96)).Build());
  RigDataArea* area = &context_->data;
  ASSERT_TRUE(AcquireRigData(9605, area));  // held throughout
  std::atomic<bool> done{false};
  std::atomic<int32_t> failed{0};
  std::thread loader([&] {
    for (int32_t round = 0; round < 300; ++round) {
      const int32_t a = 100 + round % 8;
      const int32_t b = 150 + round % 5;
      if (!AcquireRigData(a, area)) failed.fetch_add(1);
      if (!AcquireRigData(b, area)) failed.fetch_add(1);
      ReleaseRigData(a, area);
      ReleaseRigData(b, area);
    }
    done.store(true);
  });
  int32_t frames = 0;
  while (!done.load() || frames < 20) {
    for (int32_t j = 0; j < kRtRigJobCount; ++j) {
      const int32_t rigId = j % 3 == 0 ? 9605 : (j % 3 == 1 ? 100 + j % 8 : 150 + j % 5);
      PostRtRigJob(context_.get(), poses_[j], 110, rigId);
    }
    DrainRtRigWorker(context_.get());
    ++frames;
  }
  loader.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(g_rigWorkerTorn.load(), 0);
  // The held model's jobs ran every frame.
  int32_t held = 0;
  for (const RigWorkerRun& run : Runs()) held += run.rigId == 9605 ? 1 : 0;
  EXPECT_EQ(held, frames * (kRtRigJobCount / 3));
  ReleaseRigData(9605, area);
  for (const RigRecord& r : area->records) EXPECT_FALSE(IsRigId(r.modelId));
}

// The actor manager's reset releases the rig (and a later set-up makes it
// again) while the loader's thread acquires and releases rig data: a loader
// must never enter the lock the release drops nor read a sub-file of a file
// it closes. Loaders that meet a closing area back out with nothing held.
TEST_F(RigDataWorkerTest, AFailedSetUpLeavesNoFilesForTheLoader) {
  datawriters::LinkDataArchiveWriter writer;
  writer.AddStored(kRigFileIds[0], FirstRigFile(176));
  writer.AddStored(kRigFileIds[1], datawriters::LinkDataContainerWriter(0).Add(RigBlock(0xA5, 96)).Build());
  ASSERT_TRUE(WriteArchive(writer));
  ASSERT_TRUE(InitFileSystem());
  context_ = std::make_unique<RtRigContext>();
  g_rigEventAllocationFails.store(true);
  const bool setUp = ApplyRtRig(context_.get(), &RecordRigWorkerRun);
  g_rigEventAllocationFails.store(false);
  ASSERT_FALSE(setUp);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(context_->data.containers[i], nullptr) << i;
    EXPECT_FALSE(context_->files[i].IsLoaded()) << i;
  }
  // The area is open, but there is nothing to read: no record is filled.
  EXPECT_FALSE(AcquireRigData(100, &context_->data));
  for (const RigRecord& r : context_->data.records) EXPECT_FALSE(IsRigId(r.modelId));
  ASSERT_TRUE(ApplyRtRig(context_.get(), &RecordRigWorkerRun));
  EXPECT_TRUE(AcquireRigData(100, &context_->data));
  ReleaseRigData(100, &context_->data);
}

// A rig release closes the area and waits while a loader is inside; the
// loader's own end lets it finish.
TEST_F(RigDataWorkerTest, AReleaseWaitsForTheLoaderInside) {
  Start(FirstRigFile(8), datawriters::LinkDataContainerWriter(0).Add(RigBlock(0xA5, 96)).Build());
  RigDataArea* area = &context_->data;
  ASSERT_TRUE(BeginRigDataRead(area));
  std::atomic<bool> released{false};
  std::thread closer([&] {
    RtRigRelease(context_.get());
    released.store(true);
  });
  while (area->closing.load() == 0) std::this_thread::yield();
  // The closer stays in its wait for as long as the reader is inside.
  for (int32_t i = 0; i < 200; ++i) {
    EXPECT_FALSE(released.load());
    std::this_thread::yield();
  }
  EndRigDataRead(area);
  closer.join();
  EXPECT_TRUE(released.load());
  EXPECT_EQ(area->closing.load(), 0);
}

TEST_F(RigDataWorkerTest, TheLoaderThreadRunsWhileTheRigIsReleasedAndSetUpAgain) {
  Start(FirstRigFile(176), datawriters::LinkDataContainerWriter(0).Add(RigBlock(0xA5, 96)).Build());
  RigDataArea* area = &context_->data;
  std::atomic<bool> stop{false};
  std::atomic<int32_t> acquired{0};
  // Over a set-up area every acquire of these models succeeds (one record
  // at a time): a failed one met a closing or closed area and backed out.
  std::atomic<int32_t> backedOut{0};
  std::thread loader([&] {
    for (int32_t round = 0; !stop.load(); ++round) {
      const int32_t model = round % 2 == 0 ? 100 + round % 8 : 9605;
      if (AcquireRigData(model, area)) {
        acquired.fetch_add(1);
        ReleaseRigData(model, area);
      } else {
        backedOut.fetch_add(1);
      }
    }
  });
  // At least 40 cycles, and on until the loader has met the closed area;
  // a window never hit fails below rather than running for minutes.
  constexpr int32_t kMostRigCycles = 4000;
  for (int32_t cycle = 0; cycle < 40 || (backedOut.load() == 0 && cycle < kMostRigCycles); ++cycle) {
    for (int32_t j = 0; j < 4; ++j) PostRtRigJob(context_.get(), poses_[j], 110, 100 + j);
    DrainRtRigWorker(context_.get());
    RtRigRelease(context_.get());
    if (!ApplyRtRig(context_.get(), &RecordRigWorkerRun)) {
      stop.store(true);
      loader.join();
      FAIL() << "the rig could not be set up again";
    }
  }
  // Let the loader go on over a set-up area until it has read some; a
  // loader that never gets in fails below instead of hanging the suite.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (acquired.load() < 20 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  stop.store(true);
  loader.join();
  EXPECT_GE(acquired.load(), 20) << "the loader never read over a set-up area";
  EXPECT_GT(backedOut.load(), 0) << "the loader never met a closing area";
  EXPECT_EQ(area->readers.load(), 0);
  EXPECT_EQ(g_rigWorkerTorn.load(), 0);
  // Every acquire was released or cleared by a rig release.
  for (const RigRecord& r : area->records) EXPECT_FALSE(IsRigId(r.modelId));
  // A closed area turns loaders away; an open one takes them again.
  area->closing.store(1);
  EXPECT_FALSE(AcquireRigData(100, area));
  EXPECT_EQ(area->readers.load(), 0);
  area->closing.store(0);
  EXPECT_TRUE(AcquireRigData(100, area));
  ReleaseRigData(100, area);
}

}  // namespace
