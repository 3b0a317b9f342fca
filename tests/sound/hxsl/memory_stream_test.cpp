/*
 * Plays a short in-memory WAV clip through a manager of stream players and checks argument limits,
 * player choice and the life of an entry. A play takes an entry on the in-use list and marks work
 * as pending; frames, rendered quanta and real time then carry it through playing to being freed.
 * The caller supplies the manager's memory, and the clip reads from a caller's buffer, so both
 * have to outlive the manager.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/testkit/clock.h"
#include "sound/hxsl/hxsl_memory_stream_manager.h"
#include "tests/sound/hxsl/core_fixture.h"
#include "tools/data_writers/stream_file_writer.h"

namespace {

// Owns the manager, its memory block and the clip. The destructor body ends the manager first,
// then frees the block it lives in, and only after that do the members and the base fixture go.
class MemoryStreamTest : public CoreFixture {
 protected:
  // Playback here is waited for with real sleeps, so the test clock must follow real time.
  MemoryStreamTest() { pf::testkit::Clock::SetMode(pf::ClockMode::kReal); }
  ~MemoryStreamTest() override {
    if (manager_ != nullptr) hxsl::MemStreamDestroyManager(manager_);
    // Tests that never call MakeManager leave this null, and freeing null does nothing.
    std::free(memory_);
  }

  void MakeManager(uint32_t players) {
    ASSERT_EQ(Create(ShellSettings()), hxsl::kHxslOk);
    settings_.playerCount = players;
    settings_.bufferSize = 0x8000;
    // The size depends on the player count and buffer size, so both are set before this call.
    const uint32_t size = hxsl::GetMemoryStreamManagerSize(&settings_);
    // aligned_alloc wants a size that is a multiple of the alignment, so 100 bytes would become
    // 163 / 64 * 64 = 128. The manager is still told the unrounded size.
    memory_ = std::aligned_alloc(64, (size + 63) / 64 * 64);
    ASSERT_EQ(hxsl::MemStreamCreateManager(core_, memory_, &manager_, &settings_, size), hxsl::kHxslOk);
    datawriters::WavImage image;
    image.channels = 1;
    image.rate = 48000;
    const std::vector<int16_t> tone = datawriters::MakeTestTone(4800, 1, 48000);
    // The image holds bytes and each tone sample is 16 bits, hence twice the count.
    image.samples.resize(tone.size() * 2);
    std::memcpy(image.samples.data(), tone.data(), image.samples.size());
    wav_ = datawriters::BuildWavFile(image);
    ASSERT_EQ(clip_.OpenMemory(wav_.data(), wav_.size()), hxsl::kStrFileOk);
  }

  hxsl::MemoryStreamSettings settings_;
  hxsl::CHxslMemoryStreamManager* manager_ = nullptr;
  void* memory_ = nullptr;
  // Declared before clip_ so that it is destroyed after it: the clip was opened over this buffer.
  std::vector<uint8_t> wav_;
  hxsl::CHxslStrFile clip_;
};

TEST_F(MemoryStreamTest, CreationChecksItsArguments) {
  ASSERT_EQ(Create(ShellSettings()), hxsl::kHxslOk);
  hxsl::MemoryStreamSettings settings;
  settings.playerCount = 5;
  std::vector<uint8_t> block(1 << 20);
  // Starts as a non-null dummy so that the null check after the failed call proves the output was
  // written.
  hxsl::CHxslMemoryStreamManager* manager = reinterpret_cast<hxsl::CHxslMemoryStreamManager*>(1);
  EXPECT_EQ(hxsl::MemStreamCreateManager(core_, block.data(), &manager, &settings, 1 << 20), hxsl::kHxslBadArgument);
  EXPECT_EQ(manager, nullptr);  // cleared first
  settings.playerCount = 2;
  // One byte less than the reported size has to be refused, which pins the limit exactly.
  EXPECT_EQ(hxsl::MemStreamCreateManager(core_, block.data(), &manager, &settings,
                                         hxsl::GetMemoryStreamManagerSize(&settings) - 1),
            hxsl::kHxslBadArgument);
  EXPECT_EQ(hxsl::MemStreamCreateManager(core_, block.data(), nullptr, &settings, 1 << 20), hxsl::kHxslBadArgument);
  EXPECT_EQ(hxsl::MemStreamCreateManager(nullptr, block.data(), &manager, &settings, 1 << 20), hxsl::kHxslBadArgument);
  // Buffer sizes whose total passes 32 bits are refused, never wrapped to a
  // small block (one near 4 GiB, and four of 1 GiB).
  struct Case {
    uint32_t players;
    uint32_t bufferSize;
  };
  // Four times 0x40000000 is 2^32, which is 0 in 32 bits, and 0xFFFFFFF8 leaves room for just
  // seven more bytes. A size of 0 is how the query reports the refusal.
  for (const Case c : {Case{1, 0xFFFFFFF8u}, Case{4, 0x40000000u}}) {
    settings.playerCount = c.players;
    settings.bufferSize = c.bufferSize;
    EXPECT_EQ(hxsl::GetMemoryStreamManagerSize(&settings), 0u) << c.players;
    EXPECT_EQ(hxsl::MemStreamCreateManager(core_, block.data(), &manager, &settings, 1 << 20), hxsl::kHxslBadArgument)
        << c.players;
    EXPECT_EQ(manager, nullptr);
  }
}

TEST_F(MemoryStreamTest, PlaysTakeFreePlayersByMaskAndStealTheOldest) {
  MakeManager(2);
  hxsl::MemStreamPlayRequest request;
  uint32_t handles[3] = {};
  ASSERT_EQ(hxsl::MemStreamPlay(&clip_, manager_, 0, 0, &request, &handles[0]), hxsl::kHxslOk);
  ASSERT_EQ(hxsl::MemStreamPlay(&clip_, manager_, 0, 0, &request, &handles[1]), hxsl::kHxslOk);
  ASSERT_EQ(hxsl::MemStreamPlay(&clip_, manager_, 0, 0, &request, &handles[2]), hxsl::kHxslOk);
  // The low byte of a handle is the player's index. The bits above it differ between plays, so the
  // handle of a stolen play does not match its successor.
  EXPECT_EQ(handles[0] & 0xFF, 0u);
  EXPECT_EQ(handles[1] & 0xFF, 1u);
  EXPECT_EQ(handles[2] & 0xFF, 0u);  // stolen: in use longest
  EXPECT_NE(handles[2] >> 8, handles[0] >> 8);
  // Stealing reuses an entry, so the count stays at two. The newest play sits at the tail, which
  // makes player 1 the head and the next to be stolen.
  EXPECT_EQ(manager_->inUseList.count, 2u);
  EXPECT_EQ(manager_->inUseList.tail->index, 0u);
  // No player behind the mask; a file not in memory; out-of-range values.
  EXPECT_EQ(hxsl::MemStreamPlay(&clip_, manager_, 0x4, 0, &request, nullptr), hxsl::kHxslBadArgument);
  hxsl::CHxslStrFile closed;
  EXPECT_EQ(hxsl::MemStreamPlay(&closed, manager_, 0, 0, &request, nullptr), hxsl::kHxslBadArgument);
  hxsl::MemStreamPlayRequest wild = request;
  wild.pan = 1.5f;
  EXPECT_EQ(hxsl::MemStreamPlay(&clip_, manager_, 0, 0, &wild, nullptr), hxsl::kHxslBadArgument);
  hxsl::MemStreamPlayRequest3D far;
  far.minDistance = 10.0f;
  far.maxDistance = 5.0f;
  EXPECT_EQ(hxsl::MemStreamPlay3D(&clip_, manager_, 0, 0, &far, nullptr), hxsl::kHxslBadArgument);
  // Setting a position leaves 2D entries alone.
  const hxsl::Vec4 at{1.0f, 2.0f, 3.0f, 0.0f};
  ASSERT_EQ(hxsl::MemStreamSetPosition(manager_, 0, &at), hxsl::kHxslOk);
  EXPECT_EQ(manager_->inUseList.head->pending & hxsl::kEntry3DUpdate, 0u);
  EXPECT_EQ(manager_->inUseList.head->emitter.position.x, 0.0f);
  hxsl::MemoryStreamInfo info;
  // A stale value shows that the output is cleared even though player 5 does not exist and the
  // call fails.
  info.state = 77;
  EXPECT_EQ(hxsl::StreamGetInfo(manager_, 5, &info), hxsl::kHxslBadArgument);
  EXPECT_EQ(info.state, 0u);
  EXPECT_EQ(info.volume, 0.0f);
}

TEST_F(MemoryStreamTest, VolumeAndPauseReachOnlyThePlayingEntriesInTheMask) {
  MakeManager(2);
  hxsl::MemStreamPlayRequest request;
  ASSERT_EQ(hxsl::MemStreamPlay(&clip_, manager_, 0x1, 0, &request, nullptr), hxsl::kHxslOk);
  hxsl::MemoryStreamEntry* playing = manager_->inUseList.head;
  ASSERT_NE(playing, nullptr);
  // The play itself has already set pending bits, so the later check compares against this
  // snapshot, not against zero.
  const uint32_t before = playing->pending;
  // Player 1 plays nothing; player 0 is outside the mask.
  ASSERT_EQ(hxsl::MemStreamSetVolume(manager_, 0x2, 0.5f), hxsl::kHxslOk);
  ASSERT_EQ(hxsl::MemStreamPause(manager_, 0x2, true), hxsl::kHxslOk);
  EXPECT_EQ(playing->pending, before);
  EXPECT_FALSE(playing->pause);
  ASSERT_EQ(hxsl::MemStreamSetVolume(manager_, 0x1, 0.5f), hxsl::kHxslOk);
  // A mask of 0 selects all players, not none.
  ASSERT_EQ(hxsl::MemStreamPause(manager_, 0, true), hxsl::kHxslOk);
  EXPECT_EQ(playing->volume, 0.5f);
  EXPECT_TRUE(playing->pause);
  // Both requests must be pending together; setting one bit may not drop the other.
  EXPECT_EQ(playing->pending & (hxsl::kEntryVolume | hxsl::kEntryPause), hxsl::kEntryVolume | hxsl::kEntryPause);
  EXPECT_EQ(hxsl::MemStreamSetVolume(manager_, 0, 1.5f), hxsl::kHxslBadArgument);
  EXPECT_EQ(hxsl::MemStreamPause(nullptr, 0, true), hxsl::kHxslBadArgument);
}

TEST_F(MemoryStreamTest, AClipPlaysThroughItsPlayerAndItsEntryIsFreedAfterwards) {
  MakeManager(2);
  hxsl::MemStreamPlayRequest request;
  request.pan = -0.5f;
  uint32_t handle = 0;
  ASSERT_EQ(hxsl::MemStreamPlay(&clip_, manager_, 0x2, 0, &request, &handle), hxsl::kHxslOk);
  EXPECT_EQ(handle & 0xFF, 1u);
  // The clip counts as in use from the moment the play is accepted, before any sound, until its
  // entry is freed.
  EXPECT_TRUE(clip_.IsInUse());
  hxsl::MemoryStreamInfo info;
  ASSERT_EQ(hxsl::StreamGetInfo(manager_, 1, &info), hxsl::kHxslOk);
  EXPECT_EQ(info.state & 0x3, 3u);  // the play is pending
  bool started = false;
  bool freed = false;
  // Each pass lets the core handle a frame, moves the audio on and yields real time to other
  // threads. The pass limit turns a stuck player into a failure, not a hang.
  for (int i = 0; i < 3000 && !freed; ++i) {
    hxsl::ProcessFrame(core_, 0);
    capture_.RenderQuanta(2);
    hxsl::StreamGetInfo(manager_, 1, &info);
    started = started || (info.state & 0x3u) == hxsl::kChannelPlaying;  // playing, no longer pending
    // An empty list counts only once playing was seen, so a play that is dropped without starting
    // does not pass.
    freed = started && manager_->inUseList.count == 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(freed);
  EXPECT_FALSE(clip_.IsInUse());
  float peak = 0.0f;
  for (const float s : capture_.Master()) peak = std::max(peak, std::fabs(s));
  EXPECT_GT(peak, 0.05f);
  // Stopping entries that play nothing changes nothing.
  EXPECT_EQ(hxsl::MemStreamStop(manager_, 0, 100), hxsl::kHxslOk);
  // The last argument is range-checked even when nothing is playing.
  EXPECT_EQ(hxsl::MemStreamStop(manager_, 0, 40000), hxsl::kHxslBadArgument);
}

}  // namespace
