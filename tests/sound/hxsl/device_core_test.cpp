/*
 * Tests the device core from creation to shutdown: argument checks, the audio graph, the engine
 * callback, listener and panner state, the registry of players and the numbering of operation
 * sets. The fixture's Create builds a core in a block it owns and destroys the previous one first,
 * so a test can loop over settings. Setters only store checked values in the core; ProcessFrame
 * later carries listener changes into the panner. Most tests then read the core's fields directly,
 * or count live engines to see what a failure or a stop left.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include "pf/os/interlocked.h"
#include "pf/os/wait.h"
#include "sound/hxsl/hxsl_device_core.h"
#include "tests/sound/hxsl/core_fixture.h"

namespace {

using hxsl::CHxslDeviceCore;

class DeviceCoreTest : public CoreFixture {};

TEST_F(DeviceCoreTest, CreationChecksItsArgumentsAndTheBlockSize) {
  const hxsl::DeviceSettings settings = ShellSettings();
  // A junk address that is never followed; it only makes visible that a refused call overwrites
  // the pointer with null.
  CHxslDeviceCore* core = reinterpret_cast<CHxslDeviceCore*>(0x10);
  EXPECT_EQ(hxsl::CreateDeviceCore(&settings, Block(), BlockBytes(settings), nullptr), hxsl::kHxslBadArgument);
  EXPECT_EQ(hxsl::CreateDeviceCore(&settings, nullptr, BlockBytes(settings), &core), hxsl::kHxslBadArgument);
  EXPECT_EQ(core, nullptr) << "the out pointer is cleared first";
  // One byte less than the core and its effects need is already refused, so the size has to come
  // from the same settings.
  EXPECT_EQ(hxsl::CreateDeviceCore(&settings, Block(), BlockBytes(settings) - 1, &core), hxsl::kHxslBadArgument);
  EXPECT_TRUE(pf::audio::LiveEngines().empty());
  ASSERT_EQ(Create(settings), hxsl::kHxslOk);
  EXPECT_EQ(static_cast<void*>(core_), Block());
  EXPECT_TRUE(core_->IsStarted());
}

TEST_F(DeviceCoreTest, OnlyTwoSixOrEightChannelsAndFourGroupsStart) {
  struct Case {
    uint32_t channels;
    uint8_t groups;
    int32_t result;
  };
  // Each refused row breaks one rule: 4, 1 and 0 are not offered channel counts, and 5 groups is
  // one more than the limit. The good rows cover both ends of the group range, 0 and 4.
  const Case cases[] = {{2, 1, 0}, {6, 0, 0}, {8, 4, 0}, {4, 1, -5}, {1, 1, -5}, {0, 0, -5}, {2, 5, -5}};
  for (const Case& c : cases) {
    hxsl::DeviceSettings settings = ShellSettings();
    settings.channelCount = c.channels;
    settings.groupCount = c.groups;
    EXPECT_EQ(Create(settings), c.result) << c.channels << " channels, " << int{c.groups} << " groups";
    if (c.result != 0) {
      EXPECT_EQ(core_, nullptr);
      EXPECT_TRUE(pf::audio::LiveEngines().empty()) << "refused before any thread or engine exists";
    }
    Destroy();
  }
}

TEST_F(DeviceCoreTest, StartingTwiceKeepsTheFirstGraph) {
  ASSERT_EQ(Create(ShellSettings()), hxsl::kHxslOk);
  pf::audio::CEngine* engine = capture_.Engine();
  ASSERT_NE(engine, nullptr);
  const size_t voices = engine->Voices().size();
  hxsl::DeviceSettings other = ShellSettings();
  // Three groups would need a different graph, so an unchanged engine, voice count and stored
  // group count prove that the second start touched nothing.
  other.groupCount = 3;
  EXPECT_EQ(core_->Start(other, nullptr), hxsl::kHxslBusy);
  EXPECT_EQ(capture_.Engine(), engine);
  EXPECT_EQ(engine->Voices().size(), voices);
  EXPECT_EQ(core_->settings.groupCount, 1);
}

TEST_F(DeviceCoreTest, WithoutAnOutputDeviceTheStartFailsAndLeavesNothing) {
  // The settings are good here, so the start gets past its argument checks and fails only when the
  // engine needs an output.
  capture_.RemoveDevice();
  EXPECT_EQ(Create(ShellSettings()), hxsl::kHxslPlatformFailure);
  EXPECT_EQ(core_, nullptr);
  EXPECT_TRUE(pf::audio::LiveEngines().empty()) << "the audio thread released the engine";
}

TEST_F(DeviceCoreTest, DestroyingTheCoreReleasesTheGraphOnItsThread) {
  ASSERT_EQ(Create(ShellSettings()), hxsl::kHxslOk);
  EXPECT_EQ(pf::audio::LiveEngines().size(), 1u);
  // The engine has to be gone by the time this returns, because the caller may free the core's
  // block right after it.
  Destroy();
  EXPECT_TRUE(pf::audio::LiveEngines().empty());
}

TEST_F(DeviceCoreTest, TheEngineCallbackCountsPassesAndWakesWaiters) {
  ASSERT_EQ(Create(ShellSettings()), hxsl::kHxslOk);
  capture_.RenderQuanta(3);
  // One rendered quantum is one engine pass, and the count starts at 0 with the core, so three
  // quanta give exactly 3.
  EXPECT_EQ(pf::os::Load(core_->engineCallback.passCount), 3);
  // A thread waiting for the engine to run once more is let go by a pass.
  std::atomic<bool> woken{false};
  std::thread waiter([&] {
    pf::os::WaitOne(&*core_->engineCallback.event, pf::os::kInfinite);
    woken = true;
  });
  // The waiter may not have reached its wait when the first passes run, and would miss their
  // pulses. Passes are therefore repeated, with a yield to let it get there, and the limit keeps a
  // broken wakeup from looping for ever.
  for (int i = 0; i < 100000 && !woken.load(); ++i) {
    capture_.RenderQuanta(1);
    std::this_thread::yield();
  }
  if (!woken.load()) {
    // A pulse only wakes a thread already waiting: let a late waiter go
    // rather than hang.
    core_->engineCallback.event->Set();
    waiter.join();
    FAIL() << "no pass woke the waiter";
  }
  waiter.join();
  EXPECT_FALSE(core_->engineCallback.event->IsSet()) << "a pulse leaves the event reset";
}

TEST_F(DeviceCoreTest, EntryPointsAnswerNotStartedBeforeTheStart) {
  // Constructed in place but not started. The fixture's own pointer stays null, so its cleanup
  // does not touch this core and the test has to run the destructor itself.
  CHxslDeviceCore* core = new (Block()) CHxslDeviceCore();
  EXPECT_EQ(hxsl::ProcessFrame(core, 0), hxsl::kHxslNotStarted);
  hxsl::Listener listener;
  EXPECT_EQ(hxsl::SetListener(core, &listener, hxsl::kListenerAll), hxsl::kHxslNotStarted);
  EXPECT_EQ(hxsl::SetPannerDistance(core, 250.0f, 1.0f), hxsl::kHxslNotStarted);
  // The made-up address is never followed, since the call is refused before the manager is used.
  EXPECT_EQ(core->RegisterSeManager(reinterpret_cast<hxsl::CHxslSeManager*>(0x100)), hxsl::kHxslNotStarted);
  EXPECT_EQ(hxsl::GetEngine(core), nullptr);
  core->~CHxslDeviceCore();
}

TEST_F(DeviceCoreTest, TheStartSetsTheListenerDefaultsAndTheSpeakerAngles) {
  struct Case {
    uint32_t requested;
    uint32_t deviceChannels;
    uint32_t mask;
    float front;
    float rear;
  };
  // The angles are in radians: 0.7853982 and 2.3561945 are 45 and 135 degrees, 0.5235988 and
  // 1.9198622 are 30 and 110. Eight channels asked for on a stereo output still get the 45 and 135
  // pair, as do two channels on an eight-channel output; six on six gets the other pair.
  const Case cases[] = {
      {2, 2, 0x3, 0.7853982f, 2.3561945f},
      {8, 2, 0x3, 0.7853982f, 2.3561945f},
      {6, 6, 0x3F, 0.5235988f, 1.9198622f},
      {2, 8, 0x63F, 0.7853982f, 2.3561945f},
  };
  for (const Case& c : cases) {
    // The output is changed while no core is running, as the start reads its channel layout to
    // choose the angles.
    capture_.SetDevice(c.deviceChannels, c.mask);
    hxsl::DeviceSettings settings = ShellSettings();
    settings.channelCount = c.requested;
    ASSERT_EQ(Create(settings), hxsl::kHxslOk);
    EXPECT_EQ(core_->panner.speakerAngles[1], c.front) << c.requested << " on " << c.deviceChannels;
    EXPECT_EQ(core_->panner.speakerAngles[3], c.rear);
    EXPECT_EQ(core_->panner.front.z, -1.0f);
    EXPECT_EQ(core_->panner.top.y, 1.0f);
    EXPECT_EQ(core_->panner.speedOfSound, 343.5f);
    // The defaults go straight into the panner, so no listener change is left waiting for the
    // first frame.
    EXPECT_EQ(core_->listener.dirtyMask, 0u);
    EXPECT_EQ(core_->cpuFeatures & 8, 8u);
    Destroy();
  }
}

TEST_F(DeviceCoreTest, SetListenerStoresOnlyValidSelectedFields) {
  ASSERT_EQ(Create(ShellSettings()), hxsl::kHxslOk);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(hxsl::SetListener(core_, nullptr, 0), hxsl::kHxslOk) << "mask 0 returns at once";
  // 0x80 & 0x7F is 0, so this is the same as mask 0 and the null listener is not read.
  EXPECT_EQ(hxsl::SetListener(core_, nullptr, 0x80), hxsl::kHxslOk) << "only the low 7 bits count";

  hxsl::Listener listener;
  listener.position = {1.0f, 2.0f, 3.0f, 0.0f};
  listener.velocity = {nan, 0.0f, 0.0f, 0.0f};
  listener.distanceScale = 2.0f;
  // A NaN in a field not selected does not matter.
  EXPECT_EQ(hxsl::SetListener(core_, &listener, hxsl::kListenerPosition | hxsl::kListenerDistanceScale), 0);
  EXPECT_EQ(core_->listener.position.y, 2.0f);
  EXPECT_EQ(core_->listener.distanceScale, 2.0f);
  // The mask remembers exactly which fields were stored, for the next frame to apply.
  EXPECT_EQ(core_->listener.dirtyMask, hxsl::kListenerPosition | hxsl::kListenerDistanceScale);

  struct Bad {
    const char* what;
    uint32_t mask;
    void (*spoil)(hxsl::Listener&);
  };
  // The velocity in the base listener is already NaN, so the first row needs no change. The
  // lambdas capture nothing, which lets them convert to plain function pointers.
  const Bad bad[] = {
      {"NaN velocity", hxsl::kListenerVelocity | hxsl::kListenerPosition, [](hxsl::Listener&) {}},
      {"infinite top", hxsl::kListenerTop,
       [](hxsl::Listener& l) { l.top.x = std::numeric_limits<float>::infinity(); }},
      {"zero scale", hxsl::kListenerDistanceScale, [](hxsl::Listener& l) { l.distanceScale = 0.0f; }},
      {"rolloff above 10", hxsl::kListenerRolloff, [](hxsl::Listener& l) { l.rolloffFactor = 10.5f; }},
      {"negative doppler", hxsl::kListenerDoppler, [](hxsl::Listener& l) { l.dopplerFactor = -0.1f; }},
  };
  for (const Bad& b : bad) {
    hxsl::Listener spoilt = listener;
    // The first row selects the position together with the bad velocity. If fields were stored one
    // by one as they passed, 9 would show up; the check of all selected fields has to finish
    // before any is written.
    spoilt.position = {9.0f, 9.0f, 9.0f, 0.0f};
    b.spoil(spoilt);
    EXPECT_EQ(hxsl::SetListener(core_, &spoilt, b.mask), hxsl::kHxslBadArgument) << b.what;
    EXPECT_EQ(core_->listener.position.x, 1.0f) << b.what << ": nothing is stored";
  }
  hxsl::Listener edges = listener;
  // Both limits belong to the valid range: 10 is accepted where 10.5 was not, and 0 where -0.1 was
  // not.
  edges.rolloffFactor = 10.0f;
  edges.dopplerFactor = 0.0f;
  EXPECT_EQ(hxsl::SetListener(core_, &edges, hxsl::kListenerRolloff | hxsl::kListenerDoppler), 0);
}

TEST_F(DeviceCoreTest, TheFrameAppliesAChangedListenerUnderBit24Only) {
  ASSERT_EQ(Create(ShellSettings()), hxsl::kHxslOk);
  hxsl::Listener listener;
  listener.position = {1.0f, 2.0f, 3.0f, 0.0f};
  listener.front = {0.0f, 0.0f, -1.0f, 0.0f};
  listener.top = {0.0f, 1.0f, 0.0f, 0.0f};
  listener.distanceScale = 2.0f;
  // Selecting everything means every field has to be valid, which is why front, top and the scale
  // are filled in here.
  ASSERT_EQ(hxsl::SetListener(core_, &listener, hxsl::kListenerAll), 0);
  // The flags are not 0, so only the named work is done. The change stays marked in the mask and
  // is applied by a later frame instead of being lost.
  EXPECT_EQ(hxsl::ProcessFrame(core_, hxsl::kFrameSoundEffects), 0);
  EXPECT_EQ(core_->listener.dirtyMask, 0x7Fu) << "without bit 24 the listener waits";
  EXPECT_EQ(core_->panner.position.x, 0.0f);

  EXPECT_EQ(hxsl::ProcessFrame(core_, hxsl::kFrameListener), 0);
  EXPECT_EQ(core_->listener.dirtyMask, 0u);
  EXPECT_EQ(core_->panner.position.z, 3.0f);
  // The distance scale divides the speed of sound, 343.5 / 2 = 171.75.
  EXPECT_EQ(core_->panner.speedOfSound, 343.5f / 2.0f);
  // Facing -z with y up is the identity turn; the translation moves the
  // listener to the origin.
  EXPECT_EQ(core_->panner.matrix[0][0], 1.0f);
  EXPECT_EQ(core_->panner.matrix[1][1], 1.0f);
  EXPECT_EQ(core_->panner.matrix[2][2], 1.0f);
  // The translation is in the last row, as the negated position: (1, 2, 3) becomes -1, -2, -3.
  EXPECT_EQ(core_->panner.matrix[3][0], -1.0f);
  EXPECT_EQ(core_->panner.matrix[3][1], -2.0f);
  EXPECT_EQ(core_->panner.matrix[3][2], -3.0f);
  EXPECT_EQ(core_->panner.matrix[3][3], 1.0f);

  // Flags 0 are all flags.
  listener.position = {5.0f, 0.0f, 0.0f, 0.0f};
  // Only the position is selected, so front and top keep their earlier values and the turn stays
  // the identity. That leaves the matrix entry at plainly -5.
  ASSERT_EQ(hxsl::SetListener(core_, &listener, hxsl::kListenerPosition), 0);
  EXPECT_EQ(hxsl::ProcessFrame(core_, 0), 0);
  EXPECT_EQ(core_->panner.position.x, 5.0f);
  EXPECT_EQ(core_->panner.matrix[3][0], -5.0f);
}

TEST_F(DeviceCoreTest, ThePannerDistanceTakesAnOffRadiusOrAValidOne) {
  ASSERT_EQ(Create(ShellSettings()), hxsl::kHxslOk);
  struct Case {
    float radius;
    float factor;
    int32_t result;
    float centreZ;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The centre is radius times factor: 100 * -0.5 = -50. A radius of -1 switches the distance off
  // and leaves the centre at 0 whatever the factor. A radius of 0 is refused, as is 1e-38, which
  // lies below the smallest normal float. The factor 1.5 is out of range where 1 is not.
  const Case cases[] = {{250.0f, 1.0f, 0, 250.0f}, {100.0f, -0.5f, 0, -50.0f}, {-1.0f, 0.5f, 0, 0.0f},
                        {0.0f, 1.0f, -5, 0.0f},    {1e-38f, 1.0f, -5, 0.0f},   {250.0f, 1.5f, -5, 0.0f},
                        {nan, 1.0f, -5, 0.0f},     {250.0f, nan, -5, 0.0f}};
  for (const Case& c : cases) {
    // Switches the distance off before each case, so that a refused call must leave the centre at
    // 0 and cannot pass or fail on a value from the case before.
    core_->panner.SetPanDistance(-1.0f, 0.0f);
    EXPECT_EQ(hxsl::SetPannerDistance(core_, c.radius, c.factor), c.result) << c.radius << ", " << c.factor;
    EXPECT_EQ(core_->panner.panCentre.z, c.centreZ);
    if (c.result == 0) {
      EXPECT_EQ(core_->panner.panRadius, c.radius);
    }
  }
}

TEST_F(DeviceCoreTest, TheRegistryHasOneSeSlotFourStreamSlotsAndOneMemorySlot) {
  ASSERT_EQ(Create(ShellSettings()), hxsl::kHxslOk);
  // The elements only lend distinct addresses. The registry stores and compares the pointers, so
  // no real manager is needed as long as no frame runs with them registered.
  int tokens[8] = {};
  auto se = [&](int i) { return reinterpret_cast<hxsl::CHxslSeManager*>(&tokens[i]); };
  auto stream = [&](int i) { return reinterpret_cast<hxsl::CHxslStreamPlayer*>(&tokens[i]); };
  auto memory = [&](int i) { return reinterpret_cast<hxsl::CHxslMemoryStreamManager*>(&tokens[i]); };
  EXPECT_EQ(core_->RegisterSeManager(nullptr), hxsl::kHxslBadArgument);
  EXPECT_EQ(core_->RegisterSeManager(se(0)), 0);
  EXPECT_EQ(core_->RegisterSeManager(se(1)), hxsl::kHxslBusy);
  // A successful registration returns the slot number, 0 to 3, so any result that is not negative
  // means success here.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(core_->RegisterStreamManager(stream(i)), i);
  EXPECT_EQ(core_->RegisterStreamManager(stream(4)), hxsl::kHxslBusy);
  EXPECT_EQ(core_->RegisterMemoryStreamManager(memory(5)), 0);
  EXPECT_EQ(core_->UnregisterStreamManager(stream(2)), 2);
  EXPECT_EQ(core_->UnregisterStreamManager(stream(2)), hxsl::kHxslBadArgument) << "no longer registered";
  EXPECT_EQ(core_->RegisterStreamManager(stream(6)), 2) << "the freed slot is taken again";
  // This one was turned away as busy earlier, so it does not own the slot and cannot empty it for
  // the first.
  EXPECT_EQ(core_->UnregisterSeManager(se(1)), hxsl::kHxslBadArgument);
  EXPECT_EQ(core_->UnregisterMemoryStreamManager(nullptr), hxsl::kHxslBadArgument);
  // Stopping clears every registration.
  core_->Stop();
  EXPECT_EQ(core_->seManager, nullptr);
  EXPECT_EQ(core_->memoryStreamManager, nullptr);
  for (hxsl::CHxslStreamPlayer* player : core_->streamPlayers) EXPECT_EQ(player, nullptr);
}

TEST_F(DeviceCoreTest, GetEngineAddsAReference) {
  ASSERT_EQ(Create(ShellSettings()), hxsl::kHxslOk);
  pf::audio::CEngine* engine = hxsl::GetEngine(core_);
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine, capture_.Engine());
  // Release returns the count that remains. The caller has to give back the reference it got, or
  // the engine would outlive the core.
  EXPECT_EQ(engine->Release(), 1u) << "the core keeps its own";
}

TEST_F(DeviceCoreTest, GroupLimitersTakeOneUntilTheDetectorMeasures) {
  ASSERT_EQ(Create(ShellSettings()), hxsl::kHxslOk);
  // The sign bit marks a detector that has not measured yet. Testing the bit instead of comparing
  // with zero also tells -0 from 0, and 0 counts as a measurement below.
  EXPECT_TRUE(std::signbit(core_->detectorOutput));
  core_->groupBlocks[0][0] = 0.6666667f;
  core_->groupBlocks[0][1] = -24.0f;
  float parameters[5];
  // While the detector is unmeasured the first parameter comes out as 1 in place of the stored
  // 0.6666667; the second, -24, is passed through either way.
  core_->GroupLimiterParameters(0, parameters);
  EXPECT_EQ(parameters[0], 1.0f);
  EXPECT_EQ(parameters[1], -24.0f);
  EXPECT_EQ(parameters[4], 1.0f);
  // Stands in for the detector's first result. With the sign bit clear, the stored 0.6666667 is
  // used from now on.
  pf::os::Store(core_->detectorOutput, 0.0f);
  core_->GroupLimiterParameters(0, parameters);
  EXPECT_EQ(parameters[0], 0.6666667f);
}

TEST_F(DeviceCoreTest, OperationSetsSkipZeroAndAllOnes) {
  ASSERT_EQ(Create(ShellSettings()), hxsl::kHxslOk);
  EXPECT_EQ(hxsl::NextOperationSet(core_), 1u);
  // Two steps short of all ones: the next number is 0xFFFFFFFE, then 0xFFFFFFFF is skipped, the
  // counter wraps to 0, that is skipped too, and 1 comes out.
  core_->operationSetCounter = 0xFFFFFFFDu;
  EXPECT_EQ(hxsl::NextOperationSet(core_), 0xFFFFFFFEu);
  EXPECT_EQ(hxsl::NextOperationSet(core_), 1u);
}

}  // namespace
