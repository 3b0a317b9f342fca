/*
 * These tests drive the audio engine one processing pass at a time and check when deferred calls
 * take effect, which voice graphs and arguments are refused, and how callbacks and the engine's
 * lifetime behave around a pass. The fixture makes an engine with a stereo mastering voice; the
 * tests add submix buses, queue changes under a set number, commit that set and then render quanta
 * through the capture. A committed change shows only after such a render, so the order of set,
 * commit, render and read is what each timing test is about. Results come back through the
 * getters, the voice list and the call log.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "pf/audio.h"
#include "pf/audio/backend.h"
#include "pf/pf.h"
#include "platform/testkit/audio_capture.h"
#include "platform/testkit/sandbox.h"

namespace {

using pf::audio::CEngine;
using pf::audio::CVoice;

// The counts are plain ints because the tests read them only after RenderQuanta has returned.
class CountingCallback : public pf::audio::IEngineCallback {
 public:
  void OnProcessingPassStart() override { ++starts; }
  void OnProcessingPassEnd() override { ++ends; }
  void OnCriticalError(pf::HResult) override {}
  int starts = 0;
  int ends = 0;
};

class AudioEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pf::audio::CreateEngine(&engine_), pf::S_OK);
    ASSERT_EQ(engine_->CreateMasteringVoice(&master_, 2, 48000, 0, 0, nullptr), pf::S_OK);
  }
  // gtest runs TearDown even when an ASSERT in SetUp has failed, so the engine may never have been
  // created. The buses a test leaves behind are not destroyed one by one before the release.
  void TearDown() override {
    if (engine_ != nullptr) engine_->Release();
  }
  // Uses EXPECT because ASSERT needs a function that returns void. A failed creation therefore
  // records a failure and hands back whatever is in `bus`, which starts as null. Leaving `sends`
  // null routes the bus to the mastering voice.
  CVoice* MakeBus(uint32_t channels, uint32_t stage, const pf::audio::VoiceSends* sends = nullptr) {
    CVoice* bus = nullptr;
    EXPECT_EQ(engine_->CreateSubmixVoice(&bus, channels, 48000, 0, stage, sends, nullptr), pf::S_OK);
    return bus;
  }

  // Members are destroyed in reverse order, so the capture goes before the sandbox. The engine has
  // been released by then, since TearDown runs before either destructor.
  pf::testkit::Sandbox sandbox_;
  pf::testkit::AudioCapture capture_;
  CEngine* engine_ = nullptr;
  CVoice* master_ = nullptr;
};

// The volume steps through 1.0, 0.25, 0.5 and 0.75. Both deferred calls are made up front under
// different sets, so each value read shows exactly which set has been applied so far.
TEST_F(AudioEngineTest, AnOperationSetAppliesOnlyAtThePassAfterItsCommit) {
  CVoice* bus = MakeBus(8, 0x0F000000);
  ASSERT_EQ(bus->SetVolume(0.25f, 7), pf::S_OK);
  ASSERT_EQ(bus->SetVolume(0.5f, 9), pf::S_OK);
  float volume = 0.0f;
  bus->GetVolume(&volume);
  EXPECT_EQ(volume, 1.0f);
  capture_.RenderQuanta(1);
  bus->GetVolume(&volume);
  EXPECT_EQ(volume, 1.0f) << "an uncommitted set never applies";

  ASSERT_EQ(engine_->CommitChanges(7), pf::S_OK);
  bus->GetVolume(&volume);
  EXPECT_EQ(volume, 1.0f) << "a committed set waits for the next pass";
  capture_.RenderQuanta(1);
  bus->GetVolume(&volume);
  EXPECT_EQ(volume, 0.25f);

  // Set 9 is still waiting; commit-all takes it.
  ASSERT_EQ(engine_->CommitChanges(pf::audio::kCommitAll), pf::S_OK);
  capture_.RenderQuanta(1);
  bus->GetVolume(&volume);
  EXPECT_EQ(volume, 0.5f);

  // Set 0 is at once.
  ASSERT_EQ(bus->SetVolume(0.75f, pf::audio::kCommitNow), pf::S_OK);
  bus->GetVolume(&volume);
  EXPECT_EQ(volume, 0.75f);
}

// Both arrays wait in set 5 and aim at the same channels, so the result depends on order: call
// order leaves 0.3 and 0.4, the reverse would leave 0.1 and 0.2. The volume call shows that a
// different kind of call in the set lands at the same pass.
TEST_F(AudioEngineTest, ASetsCallsApplyTogetherInCallOrder) {
  CVoice* bus = MakeBus(2, 0x08000000);
  const float first[2] = {0.1f, 0.2f};
  const float second[2] = {0.3f, 0.4f};
  ASSERT_EQ(bus->SetChannelVolumes(2, first, 5), pf::S_OK);
  ASSERT_EQ(bus->SetChannelVolumes(2, second, 5), pf::S_OK);
  ASSERT_EQ(bus->SetVolume(0.5f, 5), pf::S_OK);
  engine_->CommitChanges(5);
  capture_.RenderQuanta(1);
  float channels[2] = {};
  float volume = 0.0f;
  bus->GetChannelVolumes(2, channels);
  bus->GetVolume(&volume);
  EXPECT_EQ(channels[0], 0.3f);
  EXPECT_EQ(channels[1], 0.4f);
  EXPECT_EQ(volume, 0.5f);
}

TEST_F(AudioEngineTest, CallsApplyInCallOrderAcrossSetsAndCommits) {
  CVoice* bus = MakeBus(8, 0x0F000000);
  CVoice* other = MakeBus(8, 0x0F000000);
  float volume = 0.0f;
  // A set-0 call after a committed one is the later call, so it stays.
  ASSERT_EQ(bus->SetVolume(0.25f, 7), pf::S_OK);
  ASSERT_EQ(other->SetVolume(0.5f, 7), pf::S_OK);
  ASSERT_EQ(engine_->CommitChanges(7), pf::S_OK);
  ASSERT_EQ(bus->SetVolume(0.0f, pf::audio::kCommitNow), pf::S_OK);
  bus->GetVolume(&volume);
  EXPECT_EQ(volume, 0.0f);
  other->GetVolume(&volume);
  EXPECT_EQ(volume, 1.0f) << "another voice's committed call still waits for the pass";
  capture_.RenderQuanta(1);
  bus->GetVolume(&volume);
  EXPECT_EQ(volume, 0.0f) << "the older committed call does not come back";
  other->GetVolume(&volume);
  EXPECT_EQ(volume, 0.5f);

  // Two sets committed in the opposite order within one quantum.
  ASSERT_EQ(bus->SetVolume(0.2f, 1), pf::S_OK);
  ASSERT_EQ(bus->SetVolume(0.3f, 2), pf::S_OK);
  // Set 2 is committed first, yet its 0.3 must win because its SetVolume call came after the 0.2
  // one. Applying by commit order would end on 0.2.
  ASSERT_EQ(engine_->CommitChanges(2), pf::S_OK);
  ASSERT_EQ(engine_->CommitChanges(1), pf::S_OK);
  capture_.RenderQuanta(1);
  bus->GetVolume(&volume);
  EXPECT_EQ(volume, 0.3f);

  // A call still waiting for its commit is not pulled forward by set 0.
  ASSERT_EQ(bus->SetVolume(0.6f, 3), pf::S_OK);
  ASSERT_EQ(bus->SetVolume(0.7f, pf::audio::kCommitNow), pf::S_OK);
  // The 0.6 call is older than the 0.7 one but was still uncommitted when 0.7 applied, so it
  // survives and wins at the next pass. In the first part the older call had already been
  // committed, and the immediate one replaced it.
  ASSERT_EQ(engine_->CommitChanges(3), pf::S_OK);
  capture_.RenderQuanta(1);
  bus->GetVolume(&volume);
  EXPECT_EQ(volume, 0.6f);
}

TEST_F(AudioEngineTest, SendsFollowTheProcessingStages) {
  CVoice* main = MakeBus(8, 0x0F000000);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->Sends(), std::vector<CVoice*>{master_}) << "no send list: the mastering voice";
  const pf::audio::SendDescriptor toMain{0, main};
  const pf::audio::VoiceSends sends{1, &toMain};
  CVoice* group = MakeBus(8, 0x0A000000, &sends);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->Sends(), std::vector<CVoice*>{main});

  // A bus feeds only a later stage.
  CVoice* late = nullptr;
  // `late` has the same stage as its target `main`, so equal stages are refused too: the target's
  // stage must be strictly greater.
  EXPECT_EQ(engine_->CreateSubmixVoice(&late, 8, 48000, 0, 0x0F000000, &sends, nullptr), pf::E_INVALIDARG);
  EXPECT_EQ(late, nullptr);
  // A list with a count of zero means no sends at all, unlike a null list, which means the
  // mastering voice.
  const pf::audio::VoiceSends nowhere{0, nullptr};
  CVoice* detector = MakeBus(1, 0x08000000, &nowhere);
  EXPECT_TRUE(detector->Sends().empty());

  // A voice others send to stays.
  main->DestroyVoice();
  // Still four: the mastering voice, main, group and detector. Main can go only once group, which
  // sends to it, has been destroyed, and then the mastering voice and detector remain.
  EXPECT_EQ(engine_->Voices().size(), 4u);
  group->DestroyVoice();
  main->DestroyVoice();
  EXPECT_EQ(engine_->Voices().size(), 2u);
}

TEST_F(AudioEngineTest, ADestroyedVoicesWaitingChangesGoWithIt) {
  CVoice* bus = MakeBus(2, 0x08000000);
  ASSERT_EQ(bus->SetVolume(0.5f, 3), pf::S_OK);
  bus->DestroyVoice();
  engine_->CommitChanges(3);
  capture_.RenderQuanta(1);  // nothing left to touch the freed voice
  EXPECT_EQ(engine_->Voices(), std::vector<CVoice*>{master_});
}

TEST_F(AudioEngineTest, TheOutputMatrixMustMatchBothVoices) {
  CVoice* main = MakeBus(8, 0x0F000000);
  std::vector<float> levels(16, 0.5f);
  EXPECT_EQ(main->SetOutputMatrix(master_, 8, 2, levels.data()), pf::S_OK);
  std::vector<float> read(16, 0.0f);
  main->GetOutputMatrix(master_, 8, 2, read.data());
  EXPECT_EQ(read, levels);
  EXPECT_EQ(main->SetOutputMatrix(master_, 8, 6, levels.data()), pf::E_INVALIDARG);
  EXPECT_EQ(main->SetOutputMatrix(master_, 6, 2, levels.data()), pf::E_INVALIDARG);
  CVoice* other = MakeBus(2, 0x0F000000);
  // `other` has two channels, so the 8 by 2 shape fits and the missing send is the only ground for
  // refusal.
  EXPECT_EQ(main->SetOutputMatrix(other, 8, 2, levels.data()), pf::E_INVALIDARG) << "not a send of this voice";
  const std::vector<pf::audio::AudioCall> log = engine_->CallLog();
  ASSERT_FALSE(log.empty());
  // A refused call is logged as well, together with its result.
  EXPECT_EQ(log.back().op, "SetOutputMatrix");
  EXPECT_EQ(log.back().result, pf::E_INVALIDARG);
}

TEST_F(AudioEngineTest, CallsOutOfOrderAndAbsentEffectsFail) {
  CVoice* second = nullptr;
  // Failure codes are negative, so this accepts any of them. The fixture has already made the
  // engine's one mastering voice.
  EXPECT_LT(engine_->CreateMasteringVoice(&second, 2, 48000, 0, 0, nullptr), 0);
  EXPECT_EQ(second, nullptr);
  CVoice* main = MakeBus(8, 0x0F000000);
  const float parameters[5] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
  // The bus was made without an effect chain, so index 0 names no effect.
  EXPECT_EQ(main->SetEffectParameters(0, parameters, sizeof(parameters)), pf::E_INVALIDARG);
  const pf::audio::AudioCall call = engine_->CallLog().back();
  EXPECT_EQ(call.op, "SetEffectParameters");
  EXPECT_EQ(call.values, std::vector<float>(parameters, parameters + 5)) << "the log keeps what was given";
  // A chain entry without an effect is refused.
  pf::audio::EffectDescriptor effect;
  const pf::audio::EffectChain chain{1, &effect};
  CVoice* withChain = nullptr;
  EXPECT_EQ(engine_->CreateSubmixVoice(&withChain, 2, 48000, 0, 0x08000000, nullptr, &chain), pf::E_INVALIDARG);
  EXPECT_EQ(main->SetVolume(1e30f), pf::E_INVALIDARG);
}

TEST_F(AudioEngineTest, PassesRunTheCallbacksUntilUnregistered) {
  CountingCallback callback;
  ASSERT_EQ(engine_->RegisterForCallbacks(&callback), pf::S_OK);
  capture_.RenderQuanta(3);
  EXPECT_EQ(callback.starts, 3);
  EXPECT_EQ(callback.ends, 3);
  EXPECT_EQ(engine_->PassCount(), 3u);
  engine_->UnregisterForCallbacks(&callback);
  capture_.RenderQuanta(2);
  EXPECT_EQ(callback.ends, 3);
}

TEST(AudioDevice, TheCaptureDeviceIsWhatTheEnginesReport) {
  pf::testkit::Sandbox sandbox;
  pf::testkit::AudioCapture capture;
  // The device is set before the engine exists, and the engine then reports it. The mask 0x63F has
  // eight bits set, one for each of the eight channels.
  capture.SetDevice(8, 0x63F);
  CEngine* engine = nullptr;
  ASSERT_EQ(pf::audio::CreateEngine(&engine), pf::S_OK);
  EXPECT_EQ(capture.Engine(), engine);
  pf::audio::DeviceDetails details;
  ASSERT_EQ(engine->GetDeviceDetails(0, &details), pf::S_OK);
  EXPECT_EQ(details.channels, 8u);
  EXPECT_EQ(details.channelMask, 0x63Fu);
  EXPECT_EQ(engine->GetDeviceDetails(1, &details), pf::E_INVALIDARG);
  capture.RemoveDevice();
  CVoice* master = nullptr;
  EXPECT_LT(engine->CreateMasteringVoice(&master, 2, 48000, 0, 0, nullptr), 0);
  EXPECT_EQ(engine->GetDeviceCount(), 0u);
  engine->Release();
  EXPECT_EQ(capture.Engine(), nullptr);
}

TEST(AudioDevice, WithoutTheTestKitsCaptureNoCallIsLogged) {
  pf::testkit::Sandbox sandbox;
  CEngine* engine = nullptr;
  ASSERT_EQ(pf::audio::CreateEngine(&engine), pf::S_OK);
  CVoice* master = nullptr;
  ASSERT_EQ(engine->CreateMasteringVoice(&master, 2, 48000, 0, 0, nullptr), pf::S_OK);
  ASSERT_EQ(master->SetVolume(0.5f), pf::S_OK);
  EXPECT_TRUE(engine->CallLog().empty());
  float volume = 0.0f;
  master->GetVolume(&volume);
  EXPECT_EQ(volume, 0.5f) << "the calls themselves still apply";
  {
    pf::testkit::AudioCapture capture;
    ASSERT_EQ(master->SetVolume(0.25f), pf::S_OK);
    // Exactly one entry: the calls made before the capture existed are not logged after the fact,
    // and logging starts for an engine that is already running.
    ASSERT_EQ(engine->CallLog().size(), 1u);
    EXPECT_EQ(engine->CallLog()[0].op, "SetVolume");
  }
  engine->Release();
}

// Holds a lock during the pass that the releasing thread holds too.
class LockingCallback : public pf::audio::IEngineCallback {
 public:
  // Stays inside the pass until the other thread owns the lock, then blocks on that lock itself.
  // If Release waited for the pass to end, each thread would wait for the other for good.
  void OnProcessingPassStart() override {
    inPass = true;
    while (!otherHoldsLock.load()) std::this_thread::yield();
    std::lock_guard<std::mutex> guard(lock);
  }
  void OnProcessingPassEnd() override {}
  void OnCriticalError(pf::HResult) override {}
  std::mutex lock;
  std::atomic<bool> inPass{false};
  std::atomic<bool> otherHoldsLock{false};
};

TEST(AudioDevice, AnEngineReleasedDuringAPassGoesWhenThePassEnds) {
  pf::testkit::Sandbox sandbox;
  pf::testkit::AudioCapture capture;
  CEngine* engine = nullptr;
  ASSERT_EQ(pf::audio::CreateEngine(&engine), pf::S_OK);
  LockingCallback callback;
  ASSERT_EQ(engine->RegisterForCallbacks(&callback), pf::S_OK);
  // The last release runs on a thread holding the lock a callback wants:
  // it must not wait for the pass.
  std::thread releaser([&] {
    while (!callback.inPass.load()) std::this_thread::yield();
    // The guard is held until the lambda ends, so Release has returned before the callback can get
    // the lock. The last reference is thus gone while the first pass is still running.
    std::lock_guard<std::mutex> guard(callback.lock);
    callback.otherHoldsLock = true;
    engine->Release();
  });
  capture.RenderQuanta(2);
  // Joining first ensures the thread is done with the callback and engine it captured by
  // reference, before they go out of scope.
  releaser.join();
  EXPECT_TRUE(pf::audio::LiveEngines().empty());
}

TEST(AudioDevice, AnotherBackendThanCaptureIsNoDevice) {
  pf::testkit::Sandbox sandbox;
  // Changes only the backend name in a copy of the current configuration, so the other settings
  // stay as the sandbox left them.
  pf::Config config = pf::GetConfig();
  config.audio = "sdl";
  pf::Init(config);
  CEngine* engine = nullptr;
  EXPECT_EQ(pf::audio::CreateEngine(&engine), pf::E_FAIL);
  EXPECT_EQ(engine, nullptr);
}

}  // namespace
