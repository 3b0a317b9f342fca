// The voice manager's ids, clip loads and channels over the sound layer's
// voice player.

#include <gtest/gtest.h>

#include "engine/core/files/le_bytes.h"
#include "game/data/archive/back_readers.h"
#include "sound/front_end/sound_in_memory_stream_player.h"
#include "sound/front_end/sound_streamset.h"
#include "sound/hxsl/hxsl_device_core.h"
#include "sound/hxsl/hxsl_memory_stream_manager.h"
#include "sound/managers/sound_manager.h"
#include "sound/managers/se_manager.h"
#include "sound/managers/voice_manager.h"
#include "tests/sound/managers/sound_device_fixture.h"
#include "tools/data_writers/stream_file_writer.h"

namespace {

TEST(VoiceIds, ResolveToTheirFileAndEntry) {
  struct Case {
    int32_t id, variant, file, entry;  // file -1: no clip
  };
  const Case cases[] = {
      {0, 0, 30584, 0},         {3002, 2, 30584, 3002},  {3003, 0, 30585, 0},      {16106, 2, 30590, 2274},
      {16107, 1, 30591, 1},     {23187, 0, 30598, 0},    {23297, 0, 30599, 24},   {23298, 0, -1, 0},
      {23300, 0, -1, 0},        {23319, 0, -1, 0},       {23320, 0, 30600, 0},   {23481, 0, 30601, 99},
      {23482, 2, 73630, 2},     {24801, 0, 73669, 96},   {24802, 1, 73630, 100},   {30561, 2, 73669, 530},
      {30562, 0, -1, 0},        {-1, 0, -1, 0},          {5, 3, -1, 0}};
  for (const Case& c : cases) {
    VoiceClipRef clip;
    const bool found = ResolveVoiceClip(c.id, c.variant, &clip);
    ASSERT_EQ(found, c.file >= 0) << c.id << "/" << c.variant;
    if (!found) continue;
    EXPECT_EQ(clip.file, c.file) << c.id << "/" << c.variant;
    EXPECT_EQ(clip.entry, c.entry) << c.id << "/" << c.variant;
    EXPECT_EQ(clip.pack, c.file >= kVoicePackFirstFile) << c.id;
  }
}

// A mono test tone of `frames` frames as a wave file.
Bytes VoiceClip(uint32_t frames) {
  datawriters::WavImage wav;
  wav.channels = 1;
  const std::vector<int16_t> tone = datawriters::MakeTestTone(frames, 1, 48000);
  wav.samples.resize(tone.size() * 2);
  std::memcpy(wav.samples.data(), tone.data(), wav.samples.size());
  return datawriters::BuildWavFile(wav);
}

class VoicePlaybackTest : public SoundDeviceFixture {
 protected:
  void SetUp() override {
    SoundDeviceFixture::SetUp();
    // Base voice file 0: clips 0 and 1, entry 2 empty; the fallback clip;
    // base voice file 1 holds a clip larger than a channel's buffer.
    datawriters::LinkDataContainerWriter voices(0);
    voices.Add(Clip(4800)).Add(Clip(9600)).Add(Bytes{});
    datawriters::LinkDataContainerWriter big(0);
    big.Add(Bytes(kVoiceClipBytes + 16, 0));
    datawriters::LinkDataArchiveWriter writer;
    writer.AddStored(kVoiceFirstFile, voices.Build())
        .AddStored(kVoiceFirstFile + 1, big.Build())
        .AddStored(kVoiceFallbackFile, Clip(2400));
    ASSERT_TRUE(WriteArchive(writer));
    ASSERT_TRUE(InitFileSystem());
    ASSERT_TRUE(StartBackReaders());
    ASSERT_TRUE(InitSoundManagers());
    LoadSoundManagersInitialData();
    manager_ = GetVoiceManager();
  }
  void TearDown() override {
    ShutdownBackReaders();
    ReleaseSoundManagers();
    SoundDeviceFixture::TearDown();
  }
  static Bytes Clip(uint32_t frames) { return VoiceClip(frames); }
  // Polls the readers as the frame loop does until the clip is read, then
  // runs the manager's update.
  void FinishLoadAndUpdate() {
    ASSERT_TRUE(WaitFor([] {
      PollBackReaders();
      return GetBackReadResult(0, &LoadVoiceClipJob) == kBackReadDone;
    }));
    manager_->Update();
  }
  hxsl::MemoryStreamEntry& Entry(int32_t channel) {
    return GetVoicePlayer()->GetLibraryManager()->entries[channel];
  }
  CVoiceManager* manager_ = nullptr;
};

// Each channel plays its buffer through a streamset made from the
// channel's own 28-byte container header: one stream, at byte 0.
TEST_F(VoicePlaybackTest, ChannelsPlayThroughAStreamsetOverTheirBuffer) {
  for (const VoiceChannel& channel : manager_->channels) {
    ASSERT_NE(channel.header, nullptr);
    ASSERT_NE(channel.streamset, nullptr);
    EXPECT_EQ(std::memcmp(channel.header, "_L1G0000", 8), 0);
    EXPECT_EQ(LoadLe32(channel.header + 8), 28u);
    EXPECT_EQ(LoadLe32(channel.header + 12), 28u);
    EXPECT_EQ(LoadLe32(channel.header + 20), 1u);
    EXPECT_EQ(LoadLe32(channel.header + 24), 0u);
    EXPECT_EQ(channel.streamset->GetContentSize(), 28u) << "the header alone is copied";
    EXPECT_EQ(channel.streamset->GetStreamCount(), 1u);
    EXPECT_EQ(channel.streamset->GetStreamOffset(0), 0u);
    EXPECT_TRUE(channel.streamset->GetFile()->IsMemory());
    EXPECT_FALSE(channel.streamset->GetFile()->IsInUse());
  }
}

TEST_F(VoicePlaybackTest, AVoiceLoadsOnTheReaderAndStartsAtTheNextUpdate) {
  ASSERT_NE(manager_->GetVoiceTable(0), nullptr);
  EXPECT_EQ(manager_->GetVoiceTable(2), nullptr) << "reading stopped at the first missing file";
  ASSERT_TRUE(PlayVoice(0, 1, 0, 1.0f, 0.0f, 0.0f, 0));
  EXPECT_TRUE(IsVoiceStartPending(0));
  EXPECT_FALSE(PlayVoice(1, 0, 0, 1.0f, 0.0f, 0.0f, 0)) << "one load at a time";
  FinishLoadAndUpdate();
  EXPECT_FALSE(IsVoiceStartPending(0));
  EXPECT_NE(GetVoiceChannelState(0) & kVoicePlaying, 0u);
  EXPECT_TRUE(IsVoicePlaying(0));
  EXPECT_EQ(manager_->channels[0].voiceId, 1);
  EXPECT_EQ(manager_->channels[0].dataSize, static_cast<int32_t>(Clip(9600).size()));
  EXPECT_EQ(std::memcmp(manager_->channels[0].buffer, Clip(9600).data(), Clip(9600).size()), 0)
      << "the clip is in the channel's buffer";
  EXPECT_EQ(Entry(0).file, GetVoiceStreamFile(manager_->channels[0].streamset));
  EXPECT_EQ(Entry(0).request.flags, 6u) << "a plain channel plays metered and centred";

  // The voice volume scales a plain channel: option volume x 0.596.
  SetVoiceVolume(0.5f);
  EXPECT_FLOAT_EQ(Entry(0).volume, 0.5f * 1.0f * 0.596f);

  // Another voice on the same channel stops the first and restarts it.
  ASSERT_TRUE(PlayVoice(0, 0, 0, 0.5f, 0.0f, 0.0f, 0));
  EXPECT_NE(Entry(0).pending & hxsl::kEntryStop, 0u) << "the playing clip was stopped";
  EXPECT_EQ(manager_->channels[0].voiceId, 0);
  FinishLoadAndUpdate();
  EXPECT_TRUE(IsVoicePlaying(0));
  EXPECT_FLOAT_EQ(Entry(0).request.volume, 0.5f * 0.5f * 0.596f);

  StopAllVoices();
  EXPECT_EQ(manager_->channels[0].voiceId, -1);
  EXPECT_NE(Entry(0).pending & hxsl::kEntryStop, 0u);
}

TEST_F(VoicePlaybackTest, StoppingWhileTheClipLoadsCancelsTheStart) {
  ASSERT_TRUE(PlayVoice(1, 0, 0, 1.0f, 0.0f, 0.0f, 0));
  StopVoice(1, 0);
  EXPECT_TRUE(manager_->pendingCancel);
  FinishLoadAndUpdate();
  EXPECT_EQ(manager_->channels[1].voiceId, -1);
  EXPECT_EQ(GetVoiceChannelState(1) & (kVoiceStartRequested | kVoicePlaying), 0u);
  EXPECT_FALSE(IsVoicePlaying(1));
  EXPECT_EQ(manager_->pendingFile, kVoiceNoPendingFile);
}

TEST_F(VoicePlaybackTest, EmptyEntriesPlayTheFallbackAndOversizedClipsAreRefused) {
  ASSERT_TRUE(PlayVoice(0, 2, 0, 1.0f, 0.0f, 0.0f, 0));
  EXPECT_EQ(manager_->pendingFile, kVoiceFallbackFile);
  FinishLoadAndUpdate();
  EXPECT_TRUE(IsVoicePlaying(0));
  EXPECT_FALSE(PlayVoice(0, 3003, 0, 1.0f, 0.0f, 0.0f, 0)) << "larger than the buffer";
  EXPECT_FALSE(PlayVoice(0, 23300, 0, 1.0f, 0.0f, 0.0f, 0)) << "no clip";
  EXPECT_FALSE(PlayVoice(0, 37620, 0, 1.0f, 0.0f, 0.0f, 0));
  EXPECT_FALSE(PlayVoice(2, 0, 0, 1.0f, 0.0f, 0.0f, 0));
  EXPECT_FALSE(PlayVoice(0, 23482, 0, 1.0f, 0.0f, 0.0f, 0)) << "its pack table is not loaded";
}

TEST_F(VoicePlaybackTest, APositionalVoicePlaysOnChannelOneAtItsPlace) {
  EXPECT_TRUE(HasVoice(1));
  EXPECT_FALSE(HasVoice(2)) << "its entry is empty";
  EXPECT_FALSE(HasVoice(23300));
  const hxsl::Vec4 at{10.0f, 0.0f, 20.0f, 1.0f};
  ASSERT_TRUE(PlayVoicePositional(0, at, 1.0f, 0.0f));
  EXPECT_TRUE(IsVoiceStartPending(1));
  FinishLoadAndUpdate();
  ASSERT_TRUE(IsVoicePositionalPlaying(1));
  EXPECT_TRUE(Entry(1).is3D);
  EXPECT_EQ(Entry(1).request.flags, 4u) << "a positional channel plays metered only";
  EXPECT_FLOAT_EQ(Entry(1).emitter.position.z, 20.0f);
  EXPECT_FLOAT_EQ(Entry(1).emitter.minDistance, 400.0f);
  SetVoiceChannelPosition(1, {5.0f, 0.0f, 5.0f, 1.0f});
  EXPECT_NE(Entry(1).pending & hxsl::kEntry3DUpdate, 0u);
  // A playing positional channel is scaled by the sound-effect volume; the
  // channel keeps its own level, and the voice volume leaves it alone.
  SetSeMasterVolume(0.5f);
  SetVoiceChannelVolume(1, 0.5f);
  EXPECT_FLOAT_EQ(Entry(1).volume, 0.5f * 0.5f * 0.59f);
  EXPECT_FLOAT_EQ(manager_->channels[1].volume, 1.0f);
  SetVoiceVolume(0.25f);
  EXPECT_FLOAT_EQ(Entry(1).volume, 0.5f * 0.5f * 0.59f);
  PauseVoicePlayer(true);
  EXPECT_TRUE(Entry(1).pause);
  EXPECT_EQ(GetVoiceChannelState(1) & kVoicePaused, 0u) << "the channel's state is left alone";
  // A start cancelled before its clip arrived never plays.
  ASSERT_TRUE(PlayVoice(0, 1, 0, 1.0f, 0.0f, 0.0f, 0));
  CancelVoiceStart(0);
  FinishLoadAndUpdate();
  EXPECT_EQ(manager_->channels[0].voiceId, -1);
}

TEST_F(VoicePlaybackTest, HeldVoicesWaitAndTwentySecondsCountAsTheEnd) {
  ASSERT_TRUE(PlayVoiceHeld(0, 0));
  EXPECT_NE(GetVoiceChannelState(0) & kVoiceHeld, 0u);
  FinishLoadAndUpdate();
  EXPECT_FALSE(IsVoicePlaying(0)) << "held";
  StartHeldVoice(1.0f, 0.0f, 0.0f);
  manager_->Update();
  ASSERT_TRUE(IsVoicePlaying(0));
  VoiceChannel& channel = manager_->channels[0];
  channel.playTicks = kVoicePlayTickLimit - 2;
  PauseVoice(true);
  manager_->Update();
  EXPECT_NE(channel.state & kVoicePaused, 0u);
  EXPECT_EQ(channel.playTicks, kVoicePlayTickLimit - 2) << "paused time does not count";
  PauseVoice(false);
  manager_->Update();
  EXPECT_EQ(channel.state & kVoicePaused, 0u);
  EXPECT_EQ(channel.playTicks, kVoicePlayTickLimit - 1);
  EXPECT_TRUE(IsVoicePlaying(0));
  VoiceChannel atLimit;
  atLimit.voiceId = 0;
  atLimit.state = kVoicePlaying;
  atLimit.playTicks = kVoicePlayTickLimit;
  EXPECT_TRUE(CVoiceManager::IsChannelPastLimit(atLimit));
  // The 1,200th tick ends it: the same update retires the channel, whether
  // or not the stream still sounds.
  manager_->Update();
  EXPECT_EQ(channel.voiceId, -1);
  EXPECT_EQ(channel.state & kVoicePlaying, 0u);
}

// The 18 base voice tables at their full entry counts fit the sound arena
// together.
class VoiceTablesFitTest : public SoundDeviceFixture {
 protected:
  void TearDown() override {
    ReleaseSoundManagers();
    SoundDeviceFixture::TearDown();
  }
};

TEST_F(VoiceTablesFitTest, AllBaseTablesAtFullSizeFitTheArena) {
  const int32_t counts[kVoiceTableCount] = {3003, 1729, 637, 819, 455, 7189, 2275, 3960, 2280,
                                            840,  1080, 600, 9480, 3000, 86,  25,   62,   100};
  datawriters::LinkDataArchiveWriter writer;
  for (int32_t i = 0; i < kVoiceTableCount; ++i) {
    datawriters::LinkDataContainerWriter table(0);
    for (int32_t entry = 0; entry < counts[i]; ++entry) table.Add(Bytes{});
    writer.AddStored(kVoiceFirstFile + i, table.Build());
  }
  ASSERT_TRUE(WriteArchive(writer));
  ASSERT_TRUE(InitFileSystem());
  ASSERT_TRUE(InitSoundManagers());
  LoadSoundManagersInitialData();
  for (int32_t i = 0; i < kVoiceTableCount; ++i) {
    const LinkDataContainer* table = GetVoiceManager()->GetVoiceTable(i);
    ASSERT_NE(table, nullptr) << i;
    EXPECT_EQ(table->GetSubFileCount(), static_cast<uint32_t>(counts[i])) << i;
  }
}

// A stop or cancel of a held voice whose clip is already in drops it: the
// next update must not start it (on the next screen, say).
TEST_F(VoicePlaybackTest, AStoppedOrCancelledHeldVoiceStaysSilent) {
  using Drop = void (*)();
  const Drop drops[] = {[] { StopVoice(0, 0); }, [] { StopAllVoices(); }, [] { CancelVoiceStart(0); }};
  for (Drop drop : drops) {
    ASSERT_TRUE(PlayVoiceHeld(0, 0));
    FinishLoadAndUpdate();
    ASSERT_EQ(manager_->pendingFile, kVoiceNoPendingFile);
    drop();
    manager_->Update();
    EXPECT_FALSE(IsVoicePlaying(0));
    EXPECT_FALSE(IsVoiceStartPending(0));
    EXPECT_EQ(manager_->channels[0].voiceId, -1);
    StartHeldVoice(1.0f, 0.0f, 0.0f);
    manager_->Update();
    EXPECT_FALSE(IsVoicePlaying(0)) << "nothing is held any more";
  }
}

// A held voice's clip in channel 0 stays held while channel 1 loads; a stop
// of channel 0 leaves channel 1's start alone.
TEST_F(VoicePlaybackTest, StoppingOneChannelLeavesTheOthersLoad) {
  ASSERT_TRUE(PlayVoiceHeld(0, 0));
  FinishLoadAndUpdate();
  ASSERT_TRUE(PlayVoice(1, 1, 0, 1.0f, 0.0f, 0.0f, 0));
  StopVoice(0, 0);
  EXPECT_FALSE(manager_->pendingCancel);
  FinishLoadAndUpdate();
  EXPECT_FALSE(IsVoicePlaying(0));
  EXPECT_TRUE(IsVoicePlaying(1));
  EXPECT_EQ(manager_->channels[1].voiceId, 1);
}

// A screen end aborts the queued clip read: the channel must not start on
// what its buffer held before (the previous clip).
TEST_F(VoicePlaybackTest, AnAbortedReadDoesNotPlayTheOldClip) {
  ASSERT_TRUE(PlayVoice(0, 1, 0, 1.0f, 0.0f, 0.0f, 0));
  FinishLoadAndUpdate();
  ASSERT_TRUE(PlayVoice(0, 0, 0, 1.0f, 0.0f, 0.0f, 0));
  StopBackReaders();
  AwaitStoppedBackReader(0);
  AwaitStoppedBackReader(1);
  ASSERT_TRUE(WaitFor([this] {
    manager_->Update();
    return manager_->pendingFile == kVoiceNoPendingFile;
  }));
  EXPECT_FALSE(IsVoicePlaying(0));
  EXPECT_FALSE(IsVoiceStartPending(0));
  EXPECT_EQ(manager_->channels[0].voiceId, -1);
  // The reader works again for the next voice.
  ASSERT_TRUE(PlayVoice(0, 0, 0, 1.0f, 0.0f, 0.0f, 0));
  FinishLoadAndUpdate();
  EXPECT_TRUE(IsVoicePlaying(0));
  EXPECT_EQ(std::memcmp(manager_->channels[0].buffer, Clip(4800).data(), Clip(4800).size()), 0);
}

// The next clip is read only once the stopped stream's thread has let go of
// the buffer it still decodes from.
TEST_F(VoicePlaybackTest, TheNextClipWaitsForTheStreamToLetGoOfTheBuffer) {
  ASSERT_TRUE(PlayVoice(0, 1, 0, 1.0f, 0.0f, 0.0f, 0));
  FinishLoadAndUpdate();
  hxsl::ProcessFrame(device_->GetCore(), 0);
  capture_.RenderQuanta(2);
  ASSERT_TRUE(PlayVoice(0, 0, 0, 1.0f, 0.0f, 0.0f, 0));
  ASSERT_TRUE(GetVoiceStreamFile(manager_->channels[0].streamset)->IsInUse()) << "the stopped stream has not taken its stop yet";
  EXPECT_EQ(GetBackReadResult(0, &LoadVoiceClipJob), kBackReadFree) << "no read into a buffer in use";
  bool readWhileInUse = false;
  ASSERT_TRUE(WaitFor([this, &readWhileInUse] {
    hxsl::ProcessFrame(device_->GetCore(), 0);
    capture_.RenderQuanta(1);
    PollBackReaders();
    if (GetBackReadResult(0, &LoadVoiceClipJob) != kBackReadFree && GetVoiceStreamFile(manager_->channels[0].streamset)->IsInUse()) {
      readWhileInUse = true;
    }
    manager_->Update();
    return manager_->pendingFile == kVoiceNoPendingFile;
  }));
  EXPECT_FALSE(readWhileInUse);
  EXPECT_TRUE(IsVoicePlaying(0));
  EXPECT_EQ(manager_->channels[0].voiceId, 0);
  EXPECT_EQ(std::memcmp(manager_->channels[0].buffer, Clip(4800).data(), Clip(4800).size()), 0);
}

// Tearing the layer down while a stopped stream still holds a clip: the
// stream's thread must be done with the voice manager's file and buffer
// before they are freed (AddressSanitizer reports the late read otherwise).
TEST_F(VoicePlaybackTest, TearDownWhileAStoppedStreamStillHoldsItsClip) {
  ASSERT_TRUE(PlayVoice(0, 1, 0, 1.0f, 0.0f, 0.0f, 0));
  FinishLoadAndUpdate();
  hxsl::ProcessFrame(device_->GetCore(), 0);
  capture_.RenderQuanta(2);
  StopVoice(0, 0);
  ASSERT_TRUE(GetVoiceStreamFile(manager_->channels[0].streamset)->IsInUse());
  ShutdownBackReaders();
  ReleaseSoundManagers();
  EXPECT_EQ(GetVoiceManager(), nullptr);
}

// Previews: base voice files 0..7 (file 7's entry 1 empty, so the second
// variant of voice 16,107 falls back), played on the voice channels'
// streams.
class VoicePreviewTest : public SoundDeviceFixture {
 protected:
  void SetUp() override {
    SoundDeviceFixture::SetUp();
    datawriters::LinkDataArchiveWriter writer;
    for (int32_t i = 0; i < 8; ++i) {
      datawriters::LinkDataContainerWriter voices(0);
      voices.Add(Clip(4800 + 480 * static_cast<uint32_t>(i))).Add(i == 0 ? Clip(9600) : Bytes{});
      if (i == 0) voices.Add(Bytes{});
      writer.AddStored(kVoiceFirstFile + i, voices.Build());
    }
    // File 8 (voice 17,427): entry 0 starts past the file's end, entry 1
    // runs past it.
    datawriters::LinkDataContainerWriter damaged(0);
    damaged.Add(Clip(4800)).Add(Clip(4800));
    const uint32_t lastSize = damaged.Size(1);
    damaged.SetOffset(0, 1u << 20).SetSize(1, lastSize + 4096);
    writer.AddStored(kVoiceFirstFile + 8, damaged.Build());
    writer.AddStored(kVoiceFallbackFile, Clip(2400));
    ASSERT_TRUE(WriteArchive(writer));
    ASSERT_TRUE(InitFileSystem());
    ASSERT_TRUE(InitSoundManagers());
    LoadSoundManagersInitialData();
    manager_ = GetVoiceManager();
  }
  void TearDown() override {
    ReleaseSoundManagers();
    SoundDeviceFixture::TearDown();
  }
  static Bytes Clip(uint32_t frames) { return VoiceClip(frames); }
  hxsl::MemoryStreamEntry& Entry(int32_t channel) {
    return GetVoicePlayer()->GetLibraryManager()->entries[channel];
  }
  bool Holds(int32_t slot, const Bytes& clip) {
    const VoicePreview& preview = manager_->previews[slot];
    return preview.buffer != nullptr && preview.size == clip.size() &&
           std::memcmp(preview.buffer, clip.data(), clip.size()) == 0;
  }
  CVoiceManager* manager_ = nullptr;
};

TEST_F(VoicePreviewTest, APreparedClipPlaysOnTheChosenChannelAndStops) {
  ASSERT_TRUE(manager_->PreparePreview(0, 1, 0));
  EXPECT_TRUE(Holds(0, Clip(9600)));
  ASSERT_TRUE(manager_->PreparePreview(1, 16107, 1));
  EXPECT_TRUE(Holds(1, Clip(2400))) << "an empty variant plays the fallback clip";
  struct Refused {
    int32_t slot, id, variant;
  };
  for (const Refused& r : {Refused{3, 1, 0}, Refused{-1, 1, 0}, Refused{2, 2, 0}, Refused{2, 30562, 0},
                           Refused{2, 16107 + 3 * 1000, 0}}) {
    EXPECT_FALSE(manager_->PreparePreview(r.slot, r.id, r.variant)) << r.slot << "/" << r.id;
  }
  EXPECT_EQ(manager_->previews[2].buffer, nullptr);

  SetVoiceVolume(0.5f);
  ASSERT_TRUE(manager_->PlayPreview(0, 1, 0.5f, 0.25f));
  EXPECT_EQ(manager_->previewPlaying, 0);
  EXPECT_EQ(Entry(1).file, GetVoiceStreamFile(manager_->previews[0].streamset));
  EXPECT_EQ(Entry(1).request.flags, 4u) << "a preview plays metered";
  EXPECT_FLOAT_EQ(Entry(1).request.volume, 0.25f) << "the voice volume x the preview's";
  EXPECT_FALSE(manager_->PlayPreview(2, 0, 1.0f, 0.0f)) << "nothing prepared";
  EXPECT_FALSE(manager_->PlayPreview(0, 2, 1.0f, 0.0f)) << "no third channel";
  EXPECT_EQ(manager_->previewPlaying, 0);

  manager_->StopPreview();
  EXPECT_EQ(manager_->previewPlaying, kVoiceNoPreview);
  EXPECT_NE(Entry(1).pending & hxsl::kEntryStop, 0u);
  // A slot prepared again holds the new clip.
  ASSERT_TRUE(manager_->PreparePreview(1, 0, 0));
  EXPECT_TRUE(Holds(1, Clip(4800)));
}

// A table entry whose range leaves its file reads no clip: the preview
// would hold fewer bytes than its stream is told to read.
TEST_F(VoicePreviewTest, AClipOutsideItsFileIsRefused) {
  for (int32_t variant : {0, 1}) {
    EXPECT_FALSE(manager_->PreparePreview(0, 17427, variant)) << variant;
    EXPECT_EQ(manager_->previews[0].buffer, nullptr) << variant;
    EXPECT_FALSE(manager_->PlayPreview(0, 0, 1.0f, 0.0f)) << variant;
  }
}

// A released clip stays until the stream that played it has let go of it,
// also when another preview was started since (AddressSanitizer reports
// the stream's late read otherwise).
TEST_F(VoicePreviewTest, AReleasedClipWaitsForItsStreamToLetGo) {
  ASSERT_TRUE(manager_->PreparePreview(0, 1, 0));
  ASSERT_TRUE(manager_->PreparePreview(1, 0, 0));
  ASSERT_TRUE(manager_->PlayPreview(0, 0, 1.0f, 0.0f));
  ASSERT_TRUE(manager_->PlayPreview(1, 1, 1.0f, 0.0f));
  hxsl::ProcessFrame(device_->GetCore(), 0);
  capture_.RenderQuanta(2);
  ASSERT_TRUE(GetVoiceStreamFile(manager_->previews[0].streamset)->IsInUse());
  ASSERT_EQ(manager_->previewPlaying, 1);

  manager_->ReleasePreview(0);
  EXPECT_NE(Entry(0).pending & hxsl::kEntryStop, 0u) << "its stream is stopped";
  EXPECT_EQ(Entry(1).pending & hxsl::kEntryStop, 0u) << "the other preview plays on";
  EXPECT_NE(manager_->previews[0].buffer, nullptr) << "still read";
  EXPECT_FALSE(manager_->PlayPreview(0, 0, 1.0f, 0.0f));
  EXPECT_FALSE(manager_->PreparePreview(0, 1, 0)) << "the file is the stream's until it lets go";
  ASSERT_TRUE(WaitFor([this] {
    hxsl::ProcessFrame(device_->GetCore(), 0);
    capture_.RenderQuanta(1);
    manager_->Update();
    return manager_->previews[0].buffer == nullptr;
  }));
  EXPECT_EQ(Entry(1).file, GetVoiceStreamFile(manager_->previews[1].streamset));
  ASSERT_TRUE(manager_->PreparePreview(0, 1, 0));
  EXPECT_TRUE(Holds(0, Clip(9600)));
  // The layer goes down with a preview still sounding.
  ASSERT_TRUE(manager_->PlayPreview(0, 0, 1.0f, 0.0f));
}

}  // namespace
