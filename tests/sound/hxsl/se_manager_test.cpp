#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "pf/audio/backend.h"
#include "sound/hxsl/hxsl_se_manager.h"
#include "platform/testkit/clock.h"
#include "tests/sound/hxsl/core_fixture.h"
#include "tools/data_writers/se_bank_writer.h"

namespace {

using datawriters::SeBankImage;
using datawriters::SeCueImage;
using datawriters::SeWaveImage;

std::vector<int16_t> Ramp(size_t frames) {
  std::vector<int16_t> samples;
  for (size_t i = 0; i < frames; ++i) samples.push_back(static_cast<int16_t>(100 * static_cast<int>(i) - 3000));
  return samples;
}

SeWaveImage RampWave(size_t frames) {
  SeWaveImage w;
  w.data = datawriters::Pcm16Bytes(Ramp(frames));
  return w;
}

class SeManagerTest : public CoreFixture {
 protected:
  void SetUp() override {
    // A bank change waits for the engine's passes in real time (up to
    // 100 ms), which a manual clock would never let pass.
    pf::testkit::Clock::SetMode(pf::ClockMode::kFast);
    ASSERT_EQ(Create(ShellSettings()), hxsl::kHxslOk);
    settings_.bankRows = 2;
    settings_.banksPerRow = 2;
    settings_.voices = 4;
    settings_.slots2D = 2;
    settings_.slots3D = 2;
    size_ = hxsl::GetSeManagerMemorySize(settings_) + static_cast<uint32_t>(sizeof(hxsl::CHxslSeManager)) + 16;
    memory_ = std::aligned_alloc(16, (size_ + 15) / 16 * 16);
    ASSERT_EQ(hxsl::SeCreateManager(core_, memory_, &manager_, &settings_, size_), hxsl::kHxslOk);
  }
  void TearDown() override {
    hxsl::SeDestroyManager(manager_);
    std::free(memory_);
  }
  // Installs `image` at (row, column); the blocks live as long as the test.
  int32_t Install(const SeBankImage& image, uint32_t row = 0, uint32_t column = 0) {
    banks_.push_back(datawriters::BuildSeBank(image));
    const datawriters::SeBankBlocks& b = banks_.back();
    return hxsl::SeRegisterBank(manager_, row, column,
                                {b.header.data(), static_cast<uint32_t>(b.header.size()), b.data.data(),
                                 static_cast<uint32_t>(b.data.size())});
  }
  static SeBankImage OneCue(const SeCueImage& cue) {
    SeBankImage bank;
    bank.cues = {cue};
    return bank;
  }
  // One frame step, then one pass of the output.
  void Frame() {
    ASSERT_EQ(hxsl::ProcessFrame(core_, 0), hxsl::kHxslOk);
    capture_.RenderQuanta(1);
  }
  int32_t Status(uint32_t handle) {
    int32_t status = -1;
    hxsl::SeGetStatus(manager_, handle, &status);
    return status;
  }
  uint32_t ActiveSounds() {
    uint32_t n = 0;
    for (hxsl::SeSound* s = manager_->Scheduler().ActiveHead(); s != nullptr; s = s->next) ++n;
    return n;
  }
  static hxsl::SePlayRequest Request(uint8_t cue = 0) {
    hxsl::SePlayRequest r;
    r.cue = cue;
    return r;
  }

  hxsl::SeSettings settings_;
  uint32_t size_ = 0;
  void* memory_ = nullptr;
  hxsl::CHxslSeManager* manager_ = nullptr;
  std::vector<datawriters::SeBankBlocks> banks_;
};

TEST_F(SeManagerTest, APlayedCueReachesTheOutputAndItsHandleFollowsItToTheEnd) {
  SeCueImage cue;
  cue.layers = {RampWave(96)};
  ASSERT_EQ(Install(OneCue(cue)), hxsl::kHxslOk);
  uint32_t handle = 0;
  const hxsl::SePlayRequest request = Request();
  ASSERT_EQ(hxsl::SePlay(manager_, &request, &handle), hxsl::kHxslOk);
  EXPECT_GE(handle, 0x10000u);
  EXPECT_EQ(Status(handle), 3) << "start pending until the frame";

  const size_t before = capture_.Master().size() / 2;
  Frame();
  EXPECT_EQ(Status(handle), 1);
  // Pan (0, 0): half on each front speaker and half on each side one; the
  // main bus folds the side at 0.707 into the front, and the mastering
  // voice takes 1/sqrt(2).
  const float k = (0.5f + 0.5f * 0.707f) * 0.70710677f;
  const std::vector<float> out = capture_.Master();
  const std::vector<int16_t> wave = Ramp(96);
  for (size_t i = 0; i < wave.size(); ++i) {
    EXPECT_NEAR(out[(before + i) * 2], wave[i] / 32768.0f * k, 2e-6) << i;
    EXPECT_NEAR(out[(before + i) * 2 + 1], wave[i] / 32768.0f * k, 2e-6) << i;
  }
  // The main bus's equaliser at unity leaves only a tail of rounding.
  EXPECT_NEAR(out[(before + 96) * 2], 0.0f, 1e-5) << "the wave ended";

  Frame();
  EXPECT_EQ(Status(handle), 0) << "ended, still held";
  EXPECT_EQ(ActiveSounds(), 0u);
  EXPECT_EQ(manager_->Scheduler().FreeVoiceCount(), 4u);
  ASSERT_EQ(hxsl::SeRelease(manager_, handle), hxsl::kHxslOk);
  EXPECT_EQ(Status(handle), 0);
  EXPECT_EQ(hxsl::SeStop(manager_, handle), hxsl::kHxslBadHandle) << "a released handle";
  Frame();
  // The slot went back to its free list; the next play takes the other
  // free slot first.
  uint32_t next = 0;
  ASSERT_EQ(hxsl::SePlay(manager_, &request, &next), hxsl::kHxslOk);
  EXPECT_NE(next & 0xFFFF, handle & 0xFFFF);
}

TEST_F(SeManagerTest, ALoopingWaveStartedPastItsEndBeginsAtTheWrappedPlaceInItsLoop) {
  SeCueImage cue;
  SeWaveImage looped = RampWave(100);
  looped.flags = hxsl::kSeWaveLoop;
  looped.loopStart = 10;
  looped.playEnd = 90;
  cue.layers = {looped};
  ASSERT_EQ(Install(OneCue(cue)), hxsl::kHxslOk);
  hxsl::SePlayRequest request = Request();
  request.elapsed = 2;  // 96 frames at 48 kHz: past the play end of 90
  ASSERT_EQ(hxsl::SePlay(manager_, &request, nullptr), hxsl::kHxslOk);
  const size_t before = capture_.Master().size() / 2;
  Frame();
  // 10 + (96 - 10) mod 80 = 16, then on round the loop from 10.
  const float k = (0.5f + 0.5f * 0.707f) * 0.70710677f;
  const std::vector<float> out = capture_.Master();
  const std::vector<int16_t> wave = Ramp(100);
  const size_t expectedFrames[] = {16, 17, 89, 10, 11};
  const size_t outputFrames[] = {0, 1, 73, 74, 75};
  for (size_t i = 0; i < std::size(expectedFrames); ++i) {
    EXPECT_NEAR(out[(before + outputFrames[i]) * 2], wave[expectedFrames[i]] / 32768.0f * k, 1e-5) << i;
  }
}

TEST_F(SeManagerTest, SlotKindsHandlesAndArgumentsAreCheckedAsTheyCome) {
  SeCueImage cue;
  cue.layers = {RampWave(48)};
  ASSERT_EQ(Install(OneCue(cue)), hxsl::kHxslOk);
  const hxsl::SePlayRequest request = Request();
  uint32_t a = 0;
  uint32_t b = 0;
  uint32_t c = 0;
  ASSERT_EQ(hxsl::SePlay(manager_, &request, &a), hxsl::kHxslOk);
  ASSERT_EQ(hxsl::SePlay(manager_, &request, &b), hxsl::kHxslOk);
  EXPECT_EQ(hxsl::SePlay(manager_, &request, &c), hxsl::kHxslNoFreeSlot);
  EXPECT_EQ(c, 0u);
  uint32_t d = 0;
  ASSERT_EQ(hxsl::SePlay3D(manager_, &request, &d), hxsl::kHxslOk) << "3D slots are their own";
  EXPECT_EQ(hxsl::SeSetPosition(manager_, a, 1.0f, 2.0f, 3.0f), hxsl::kHxslBadHandle) << "a 2D handle";
  EXPECT_EQ(hxsl::SeSetPosition(manager_, d, 1.0f, 2.0f, 3.0f), hxsl::kHxslOk);
  EXPECT_EQ(hxsl::SeSetPosition(manager_, d, NAN, 2.0f, 3.0f), hxsl::kHxslBadArgument);
  EXPECT_EQ(hxsl::SeSetVolume(manager_, 0xDEAD0001u, 1.5f), hxsl::kHxslBadArgument) << "volume checked first";
  EXPECT_EQ(hxsl::SeSetVolume(manager_, 0xDEAD0001u, 0.5f), hxsl::kHxslBadHandle);
  EXPECT_EQ(hxsl::SeSetVolume(manager_, a & 0xFFFF, 0.5f), hxsl::kHxslBadHandle) << "serial 0";
  int32_t status = 7;
  EXPECT_EQ(hxsl::SeGetStatus(manager_, 0xDEAD0001u, &status), hxsl::kHxslBadHandle);
  EXPECT_EQ(status, 0) << "written before the handle is checked";
  EXPECT_EQ(hxsl::SeGetStatus(manager_, a, nullptr), hxsl::kHxslBadArgument);
  hxsl::SePlayRequest far = request;
  far.position.x = INFINITY;
  EXPECT_EQ(hxsl::SePlay3D(manager_, &far, &c), hxsl::kHxslBadArgument);

  // Stopped in the frame it was asked for: it never starts.
  ASSERT_EQ(hxsl::SeStop(manager_, b), hxsl::kHxslOk);
  EXPECT_EQ(Status(b), 0);
  Frame();
  EXPECT_EQ(ActiveSounds(), 2u) << "a and d play; b never started";
  ASSERT_EQ(hxsl::SeRelease(manager_, b), hxsl::kHxslOk);
  Frame();
  // b's slot was recycled and taken again: its old handle is stale.
  uint32_t again = 0;
  ASSERT_EQ(hxsl::SePlay(manager_, &request, &again), hxsl::kHxslOk);
  EXPECT_EQ(again & 0xFFFF, b & 0xFFFF);
  EXPECT_EQ(hxsl::SeStop(manager_, b), hxsl::kHxslBadHandle);
  EXPECT_EQ(hxsl::SeStop(manager_, again), hxsl::kHxslOk);
}

TEST_F(SeManagerTest, ACuesInstanceLimitStopsTheOldestOrYields) {
  for (const bool yields : {false, true}) {
    SCOPED_TRACE(yields);
    SeCueImage cue;
    cue.maxInstances = 1;
    cue.options = yields ? hxsl::kSeCueYields : 0;
    cue.layers = {RampWave(4800)};
    ASSERT_EQ(Install(OneCue(cue)), hxsl::kHxslOk);
    const hxsl::SePlayRequest request = Request();
    uint32_t first = 0;
    uint32_t second = 0;
    ASSERT_EQ(hxsl::SePlay(manager_, &request, &first), hxsl::kHxslOk);
    Frame();
    ASSERT_EQ(hxsl::SePlay(manager_, &request, &second), hxsl::kHxslOk);
    Frame();
    Frame();
    EXPECT_EQ(Status(first), yields ? 1 : 0);
    EXPECT_EQ(Status(second), yields ? 0 : 1);
    EXPECT_EQ(ActiveSounds(), 1u);
    hxsl::SeStop(manager_, first);
    hxsl::SeStop(manager_, second);
    hxsl::SeRelease(manager_, first);
    hxsl::SeRelease(manager_, second);
    Frame();
    Frame();
  }
}

// Every voice is held by a sound of priority 50: a newcomer takes them only
// when it ranks at least as high, and a yielding one must rank above.
TEST_F(SeManagerTest, AFullPoolIsStolenOnlyByACueOfEqualOrHigherPriority) {
  struct Case {
    const char* name;
    uint8_t priority;
    uint8_t options;
    bool steals;
  };
  const Case cases[] = {
      {"lower", 40, 0, false},
      {"equal", 50, 0, true},
      {"equal but yielding", 50, hxsl::kSeCueYields, false},
      {"higher and yielding", 51, hxsl::kSeCueYields, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeCueImage holder;
    holder.priority = 50;
    holder.layers = {RampWave(48000), RampWave(48000), RampWave(48000), RampWave(48000)};
    SeCueImage newcomer;
    newcomer.priority = c.priority;
    newcomer.options = c.options;
    newcomer.layers = {RampWave(48000)};
    SeBankImage bank;
    bank.cues = {holder, newcomer};
    ASSERT_EQ(Install(bank), hxsl::kHxslOk);
    const hxsl::SePlayRequest first = Request(0);
    const hxsl::SePlayRequest second = Request(1);
    uint32_t held = 0;
    uint32_t late = 0;
    ASSERT_EQ(hxsl::SePlay(manager_, &first, &held), hxsl::kHxslOk);
    Frame();
    ASSERT_EQ(Status(held), 1);
    ASSERT_EQ(hxsl::SePlay(manager_, &second, &late), hxsl::kHxslOk);
    Frame();
    Frame();
    EXPECT_EQ(Status(held), c.steals ? 0 : 1);
    EXPECT_EQ(Status(late), c.steals ? 1 : 0);
    EXPECT_EQ(ActiveSounds(), 1u);
    for (const uint32_t h : {held, late}) {
      hxsl::SeStop(manager_, h);
      hxsl::SeRelease(manager_, h);
    }
    Frame();
    Frame();
  }
}

// A random cue of three groups whose layers carry groups 0 and 2 only: the
// draw that names group 1 finds no layer and starts nothing.
TEST_F(SeManagerTest, ARandomGroupWithoutLayersStartsNothing) {
  SeCueImage cue;
  cue.options = hxsl::kSeCueRandomLayers;
  cue.randomGroups = 3;
  SeWaveImage groupZero = RampWave(4800);
  SeWaveImage groupTwo = RampWave(4800);
  groupTwo.randomGroup = 2;
  cue.layers = {groupZero, groupTwo};
  ASSERT_EQ(Install(OneCue(cue)), hxsl::kHxslOk);
  // A generator state for each draw.
  uint32_t seeds[3] = {};
  bool found[3] = {};
  for (uint32_t seed = 1; seed < 100000 && !(found[0] && found[1] && found[2]); ++seed) {
    uint32_t state = seed;
    const uint32_t v = hxsl::SeRandomScaled(&state, 2);
    ASSERT_LE(v, 2u);
    if (!found[v]) {
      found[v] = true;
      seeds[v] = seed;
    }
  }
  ASSERT_TRUE(found[0] && found[1] && found[2]);
  for (uint32_t draw = 0; draw < 3; ++draw) {
    SCOPED_TRACE(draw);
    manager_->Scheduler().Generator() = seeds[draw];
    const hxsl::SePlayRequest request = Request();
    uint32_t handle = 0;
    ASSERT_EQ(hxsl::SePlay(manager_, &request, &handle), hxsl::kHxslOk);
    Frame();
    EXPECT_EQ(ActiveSounds(), draw == 1 ? 0u : 1u);
    EXPECT_EQ(Status(handle), draw == 1 ? 0 : 1);
    hxsl::SeStop(manager_, handle);
    hxsl::SeRelease(manager_, handle);
    Frame();
    Frame();
  }
}

TEST_F(SeManagerTest, ABankIsStoppedBeforeItIsReplacedAndABadOneLeavesThePositionEmpty) {
  SeCueImage cue;
  cue.layers = {RampWave(48000)};
  ASSERT_EQ(Install(OneCue(cue)), hxsl::kHxslOk);
  const hxsl::SePlayRequest request = Request();
  uint32_t handle = 0;
  ASSERT_EQ(hxsl::SePlay(manager_, &request, &handle), hxsl::kHxslOk);
  Frame();
  EXPECT_EQ(ActiveSounds(), 1u);

  SeBankImage bad = OneCue(cue);
  datawriters::SeBankBlocks blocks = datawriters::BuildSeBank(bad);
  blocks.header[0] = 'X';
  banks_.push_back(blocks);
  EXPECT_EQ(hxsl::SeRegisterBank(manager_, 0, 0,
                                 {banks_.back().header.data(), static_cast<uint32_t>(banks_.back().header.size()),
                                  banks_.back().data.data(), static_cast<uint32_t>(banks_.back().data.size())}),
            hxsl::kHxslBadBank);
  EXPECT_EQ(ActiveSounds(), 0u) << "the old bank's sound was stopped first";
  hxsl::SeBankPair pair;
  ASSERT_EQ(hxsl::SeGetBank(manager_, &pair, 0, 0), hxsl::kHxslOk);
  EXPECT_EQ(pair.header, nullptr);
  EXPECT_EQ(hxsl::SeGetBank(manager_, &pair, 2, 0), hxsl::kHxslBadArgument);
  EXPECT_EQ(hxsl::SeRegisterBank(manager_, 0, 2, {}), hxsl::kHxslBadArgument);
  Frame();
  EXPECT_EQ(Status(handle), 0);
  // A play of the empty position is refused by the scheduler: not playing.
  uint32_t refused = 0;
  ASSERT_EQ(hxsl::SePlay(manager_, &request, &refused), hxsl::kHxslOk);
  Frame();
  EXPECT_EQ(Status(refused), 0);
}

// A cue whose table entry is 0 is no cue: every start of it is refused,
// as is a cue past the table, while its neighbours play.
TEST_F(SeManagerTest, ACueOffsetOfZeroRefusesEveryStartOfThatCue) {
  SeCueImage cue;
  cue.layers = {RampWave(32)};
  SeBankImage bank;
  bank.cues = {cue, std::nullopt, cue};
  ASSERT_EQ(Install(bank), hxsl::kHxslOk);
  auto& scheduler = manager_->Scheduler();
  hxsl::SeRequestCopy request;
  for (int i = 0; i < 2; ++i) {
    request.cue = 1;
    EXPECT_EQ(scheduler.StartSound(request, false), hxsl::kHxslBadArgument);
  }
  request.cue = 3;
  EXPECT_EQ(scheduler.StartSound(request, false), hxsl::kHxslBadArgument);
  EXPECT_EQ(ActiveSounds(), 0u);
  request.cue = 2;
  EXPECT_EQ(scheduler.StartSound(request, false), hxsl::kHxslOk);
  EXPECT_EQ(ActiveSounds(), 1u);
  Frame();
}

TEST_F(SeManagerTest, ABankChangeDuringTheFrameStepWaitsForItInsteadOfBlockingIt) {
  SeCueImage cue;
  cue.layers = {RampWave(4800)};
  ASSERT_EQ(Install(OneCue(cue)), hxsl::kHxslOk);
  const datawriters::SeBankBlocks other = datawriters::BuildSeBank(OneCue(cue));
  const hxsl::SePlayRequest request = Request();
  ASSERT_EQ(hxsl::SePlay(manager_, &request, nullptr), hxsl::kHxslOk);
  std::atomic<int32_t> loaded{-100};
  bool stepped = false;
  {
    // The frame step between its first and its fourth part: the start is
    // handed over and its layer not started yet. A loader installs a bank
    // of another row meanwhile.
    core_->lock.Enter();
    manager_->PushCommands();
    std::thread loader([&] {
      loaded = hxsl::SeRegisterBank(manager_, 1, 0,
                                    {other.header.data(), static_cast<uint32_t>(other.header.size()),
                                     other.data.data(), static_cast<uint32_t>(other.data.size())});
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The step's fourth part must get the manager; bounded, so a loader
    // holding it (and waiting for the library lock held here) fails the
    // test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline) {
      if (manager_->Lock().TryEnter()) {
        stepped = true;
        manager_->UpdateAndCollect();
        manager_->Lock().Leave();
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(stepped) << "the loader held the manager while waiting for the library lock";
    core_->lock.Leave();  // the frame step ends; the loader goes on
    loader.join();
  }
  EXPECT_EQ(loaded.load(), hxsl::kHxslOk);
  EXPECT_EQ(ActiveSounds(), 1u);
}

TEST_F(SeManagerTest, BankChangesRunAgainstFramesAndListenerMovesOnTwoThreads) {
  SeCueImage cue;
  cue.layers = {RampWave(48000)};
  ASSERT_EQ(Install(OneCue(cue)), hxsl::kHxslOk);
  const datawriters::SeBankBlocks other = datawriters::BuildSeBank(OneCue(cue));
  std::atomic<bool> done{false};
  std::atomic<int32_t> failures{0};
  std::thread loader([&] {
    for (int i = 0; i < 40 && !done; ++i) {
      const int32_t a = hxsl::SeRegisterBank(manager_, 1, 0,
                                             {other.header.data(), static_cast<uint32_t>(other.header.size()),
                                              other.data.data(), static_cast<uint32_t>(other.data.size())});
      const int32_t b = hxsl::SeUnregisterBank(manager_, 1, 0);
      if (a != hxsl::kHxslOk || b != hxsl::kHxslOk) ++failures;
    }
  });
  hxsl::SePlayRequest request = Request();
  request.position = {1.0f, 0.0f, 2.0f, 0.0f};
  request.minDistance = 1.0f;
  request.maxDistance = 10.0f;
  hxsl::Listener listener;
  listener.front = {0.0f, 0.0f, 1.0f, 0.0f};
  listener.top = {0.0f, 1.0f, 0.0f, 0.0f};
  for (int i = 0; i < 60; ++i) {
    uint32_t handle = 0;
    if (hxsl::SePlay3D(manager_, &request, &handle) == hxsl::kHxslOk) hxsl::SeRelease(manager_, handle);
    listener.position.x = static_cast<float>(i % 7);
    ASSERT_EQ(hxsl::SetListener(core_, &listener, hxsl::kListenerPosition | hxsl::kListenerFront), hxsl::kHxslOk);
    ASSERT_EQ(hxsl::ProcessFrame(core_, 0), hxsl::kHxslOk);
    capture_.RenderQuanta(1);
  }
  done = true;
  loader.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST_F(SeManagerTest, ALayersVoiceIsReusedOnlyForAdpcmOfTheSameBlockLayout) {
  // Two ADPCM waves of one block align: 12 samples per block, then a
  // looping one of 52. Decoded with the first's layout the second would
  // have 12 frames, its loop end past them, and be refused.
  SeWaveImage shortBlocks;
  shortBlocks.codec = 1;
  shortBlocks.blockAlign = 32;
  shortBlocks.samplesPerBlock = 12;
  shortBlocks.data.assign(32, 0);
  SeWaveImage longBlocks = shortBlocks;
  longBlocks.samplesPerBlock = 52;
  longBlocks.flags = hxsl::kSeWaveLoop;
  SeCueImage first;
  first.layers = {shortBlocks};
  SeCueImage second;
  second.layers = {longBlocks};
  SeBankImage bank;
  bank.cues = {first, second};
  ASSERT_EQ(Install(bank), hxsl::kHxslOk);
  // Every voice of the pool gets the first layout (the free voices go
  // round in order).
  for (uint32_t i = 0; i < settings_.voices; ++i) {
    uint32_t handle = 0;
    const hxsl::SePlayRequest request = Request(0);
    ASSERT_EQ(hxsl::SePlay(manager_, &request, &handle), hxsl::kHxslOk);
    Frame();
    Frame();
    EXPECT_EQ(Status(handle), 0) << i;
    ASSERT_EQ(hxsl::SeRelease(manager_, handle), hxsl::kHxslOk);
    Frame();
  }
  uint32_t looping = 0;
  const hxsl::SePlayRequest request = Request(1);
  ASSERT_EQ(hxsl::SePlay(manager_, &request, &looping), hxsl::kHxslOk);
  Frame();
  Frame();
  EXPECT_EQ(Status(looping), 1) << "the looping wave plays on its own blocks";
}

TEST_F(SeManagerTest, ExtremePitchesAndElapsedTimesStartInsideTheWaveOrAreRefused) {
  SeCueImage cue;
  SeWaveImage looped = RampWave(100);
  looped.flags = hxsl::kSeWaveLoop;
  looped.loopStart = 10;
  cue.layers = {looped};
  SeCueImage once;
  once.layers = {RampWave(100)};
  SeBankImage bank;
  bank.cues = {cue, once};
  ASSERT_EQ(Install(bank), hxsl::kHxslOk);
  for (const float pitch : {std::nanf(""), INFINITY, -INFINITY}) {
    hxsl::SePlayRequest request = Request();
    request.pitch = pitch;
    EXPECT_EQ(hxsl::SePlay(manager_, &request, nullptr), hxsl::kHxslBadArgument) << pitch;
    EXPECT_EQ(hxsl::SePlay3D(manager_, &request, nullptr), hxsl::kHxslBadArgument) << pitch;
  }
  struct Case {
    uint8_t cue;
    float pitch;
    uint32_t elapsed;
    int32_t status;  // after one frame
  };
  const Case cases[] = {
      {0, 100.0f, 1, 1},           // far past 2^32 frames: wrapped into the loop
      {0, 0.0f, 0xFFFFFF00u, 1},   // the longest elapsed time, wrapped as well
      {0, 200.0f, 0, 1},           // from the start whatever the pitch
      {0, -200.0f, 5, 1},          // a pitch of nothing starts at the start
      {1, 200.0f, 1, 0},           // past the end of a wave that does not loop
  };
  for (const Case& c : cases) {
    hxsl::SePlayRequest request = Request(c.cue);
    request.pitch = c.pitch;
    request.elapsed = c.elapsed;
    uint32_t handle = 0;
    ASSERT_EQ(hxsl::SePlay(manager_, &request, &handle), hxsl::kHxslOk);
    Frame();
    EXPECT_EQ(Status(handle), c.status) << c.pitch << " " << c.elapsed;
    hxsl::SeStop(manager_, handle);
    hxsl::SeRelease(manager_, handle);
    Frame();
    Frame();
  }
}

TEST_F(SeManagerTest, PanAndSpeakerPlacementWriteTheVoicesRows) {
  SeCueImage panned;
  panned.layers = {RampWave(48000)};
  SeCueImage lowFrequency = panned;
  lowFrequency.layers[0].speaker = 0x8;
  lowFrequency.layers[0].lowFrequencyPercent = 50;
  SeBankImage bank;
  bank.cues = {panned, lowFrequency};
  ASSERT_EQ(Install(bank), hxsl::kHxslOk);
  hxsl::SePlayRequest left = Request(0);
  left.pan = -1.0f;
  ASSERT_EQ(hxsl::SePlay(manager_, &left, nullptr), hxsl::kHxslOk);
  const hxsl::SePlayRequest lfe = Request(1);
  ASSERT_EQ(hxsl::SePlay(manager_, &lfe, nullptr), hxsl::kHxslOk);
  Frame();
  ASSERT_EQ(ActiveSounds(), 2u);
  hxsl::SeSound* first = manager_->Scheduler().ActiveHead();
  hxsl::SeSound* second = first->next;
  float row[8] = {};
  first->layers->output.inUse->GetOutputMatrix(core_->mainBus, 1, 8, row);
  const float f = std::cos(0.78539816f);
  // Pan (-1, 0): front and side left; the low-frequency speaker gets the
  // wave's level (100%) whatever the pan.
  const float expectedLeft[8] = {f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, f, 0.0f};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(row[i], expectedLeft[i], 1e-6) << i;
  EXPECT_EQ(first->layers->output.reverbLeft, 1.0f);
  EXPECT_NEAR(first->layers->output.reverbRight, 0.0f, 1e-7);
  second->layers->output.inUse->GetOutputMatrix(core_->mainBus, 1, 8, row);
  const float expectedLfe[8] = {0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(row[i], expectedLfe[i]) << i;
  // The right channel hears nothing of the left-panned sound, and the
  // fold-down drops the low-frequency channel.
  const std::vector<float> out = capture_.Master();
  for (size_t i = 1; i < 40; ++i) EXPECT_EQ(out[out.size() - 2 * i + 1], 0.0f);
}

TEST(SeScheduling, TheGeneratorAndTheFadeRamp) {
  uint32_t state = 12345;
  EXPECT_EQ(hxsl::SeRandomOffset(&state, 0, 77), 77u);
  EXPECT_EQ(state, 12345u) << "range 0 draws nothing";
  for (int i = 0; i < 200; ++i) {
    const uint32_t v = hxsl::SeRandomOffset(&state, 5, 10);
    EXPECT_GE(v, 10u);
    EXPECT_LE(v, 15u);
    EXPECT_LE(hxsl::SeRandomScaled(&state, 2), 2u);
  }
  hxsl::SeFadeRamp ramp;
  ramp.from = 0.0f;
  ramp.to = 1.0f;
  ramp.current = 0.0f;
  ramp.duration = 1000;
  EXPECT_FALSE(hxsl::SeFadeRamp::Evaluate(ramp, 0)) << "start pending";
  ramp.start = 100;
  ramp.startPending = 0;
  EXPECT_TRUE(hxsl::SeFadeRamp::Evaluate(ramp, 350));
  EXPECT_FLOAT_EQ(ramp.current, 0.25f);
  hxsl::SeFadeRamp::Hold(ramp, 600);
  EXPECT_FLOAT_EQ(ramp.from, 0.5f);
  EXPECT_EQ(ramp.duration, 500u);
  EXPECT_EQ(ramp.startPending, 1);
  ramp.start = 2000;
  ramp.startPending = 0;
  EXPECT_TRUE(hxsl::SeFadeRamp::Evaluate(ramp, 2250));
  EXPECT_FLOAT_EQ(ramp.current, 0.75f);
  EXPECT_TRUE(hxsl::SeFadeRamp::Evaluate(ramp, 2600));
  EXPECT_EQ(ramp.current, 1.0f);
  EXPECT_EQ(ramp.duration, 0u);
}

}  // namespace

TEST(SeVoiceContext, OnlyTheCurrentSubmissionsEndClearsTheLayersPlayingFlag) {
  // The pass delivers a buffer's end after it lets go of the engine; the
  // layer may have been reused for a new sound meanwhile.
  hxsl::CSeVoice::SVoiceContext context;
  void* first = context.Begin();
  void* second = context.Begin();
  ASSERT_NE(first, second);
  context.OnBufferEnd(first);
  context.OnStreamEnd();
  EXPECT_TRUE(context.Playing()) << "a stale end left the new sound playing";
  context.OnBufferEnd(nullptr);
  EXPECT_TRUE(context.Playing());
  context.OnBufferEnd(second);
  EXPECT_FALSE(context.Playing());
  void* third = context.Begin();
  context.End();
  EXPECT_FALSE(context.Playing());
  context.OnBufferEnd(third);
  EXPECT_FALSE(context.Playing());
}
