// The music manager playing: the table from the archive, music file names,
// requests, stops and their countdowns, the start worker, the faders and
// the second track, on a sound device over the capture output with music
// files the project's writers make in the game folder.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "platform/testkit/audio_capture.h"
#include "sound/front_end/sound_at_stream_player.h"
#include "sound/front_end/sound_device.h"
#include "sound/front_end/sound_streamset.h"
#include "sound/hxsl/hxsl_device_core.h"
#include "sound/managers/bgm_manager.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/sound/managers/registered_items.h"
#include "tools/data_writers/music_file_writer.h"
#include "tools/data_writers/stream_file_writer.h"
#include "tools/data_writers/xl_table_writer.h"

namespace {

std::atomic<int32_t> g_heard{-1};

// Holds the start job inside the opening of a file: the additional-content
// path query waits while `g_openHeld` is set.
std::atomic<bool> g_openHeld{false};
std::atomic<bool> g_inOpen{false};

bool HeldDlcPath(int32_t id, char* path) {
  g_inOpen = true;
  while (g_openHeld.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::snprintf(path, 260, "./RES/D%05dT.bin", id);
  return true;
}

class BgmPlaybackTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    InstallRegisteredItemsQuery(*soundServices_);
    soundServices_->markBgmHeard = [](int32_t n) { g_heard = n; };
    soundServices_->dlcFilePath = [](int32_t id, char* path) {
      std::snprintf(path, 260, "./RES/D%05dT.bin", id);
      return true;
    };
    g_heard = -1;
    hxgl::SoundDeviceCreateParam param;
    param.flags = 0x180000;
    param.channelCount = 2;
    param.groupCount = 1;
    device_ = hxgl::CreateSoundDevice(&param, hxgl::GetSystemAllocator());
    ASSERT_NE(device_, nullptr);
  }
  void TearDown() override {
    g_openHeld = false;
    DestroyBgmManager();
    pumping_ = false;
    if (pump_.joinable()) pump_.join();
    ReleaseAndClear(&device_);
  }

  // The manager over the device with its players running, and a pump that
  // renders one pass every 10 ms.
  CBGMManager* Make() {
    EXPECT_TRUE(CreateBgmManager());
    CBGMManager* manager = GetBgmManager();
    pumping_ = true;
    pump_ = std::thread([this] {
      while (pumping_.load()) {
        hxsl::ProcessFrame(device_->GetCore(), 0);
        capture_.RenderQuanta(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
    return manager;
  }
  // Music file `number` holding `stream` (every music file has its single
  // stream at the same offset, that of file 000's header).
  void WriteMusic(int32_t number, const Bytes& stream) {
    char path[64];
    FormatBgmFilePath(number, path, sizeof path);
    ASSERT_TRUE(WriteGameFile(std::string(path + 2), datawriters::BuildStreamsetFile({stream})));
  }
  static void SetEntry(int32_t n, int16_t file, int16_t section) {
    BgmEntry* entry = GetBgmEntry(n);
    entry->fileNumber = file;
    entry->section = section;
  }
  // Additional-content piece 160 (a looping one) requested, its start job
  // kicked and held inside the file's opening.
  void StartJobHeldInOpen(CBGMManager* manager) {
    WriteMusic(0, datawriters::BuildToneWav(500));
    char path[64];
    std::snprintf(path, sizeof path, "RES/D%05dT.bin", GetBgmDlcFileId(160));
    const Bytes looped = datawriters::BuildToneWav(2000, /*looped=*/true);
    ASSERT_TRUE(WriteGameFile(path, datawriters::BuildStreamsetFile({looped})));
    RegisteredItems().insert(10);
    SetEntry(160, 160, -1);
    soundServices_->dlcFilePath = &HeldDlcPath;
    g_inOpen = false;
    g_openHeld = true;
    PlayBgm(160, 1, nullptr, 0.5f);
    manager->Update(1);
    for (int i = 0; i < 500 && !g_inOpen.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(g_inOpen.load()) << "the start job reached the file";
    ASSERT_TRUE(manager->IsStartPending());
  }
  // Frames at 60 per second until `done` holds (bounded).
  static bool Frames(CBGMManager* manager, const std::function<bool()>& done, int limit = 600) {
    for (int i = 0; i < limit; ++i) {
      manager->Update(1);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    return false;
  }

  ScopedSoundServices soundServices_;
  pf::testkit::AudioCapture capture_;
  hxgl::CSoundDevice* device_ = nullptr;
  std::atomic<bool> pumping_{false};
  std::thread pump_;
};

TEST_F(BgmPlaybackTest, TheTableComesFromTheArchiveCutTo850Rows) {
  datawriters::XLTableWriter table({2, 2, 2, 6, 3});
  for (int row = 0; row < 900; ++row) table.AddRow({row % 7, row % 3 - 1, 849 - (row % 850), row & 1, 200});
  datawriters::LinkDataArchiveWriter writer;
  writer.AddStored(kBgmTableFileId, table.Build());
  ASSERT_TRUE(WriteArchive(writer));
  ASSERT_TRUE(InitFileSystem());
  ASSERT_TRUE(CreateBgmManager());
  LoadBgmTable();
  const BgmEntry* entry = GetBgmEntry(10);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->fileNumber, 3);
  EXPECT_EQ(entry->section, 0);
  EXPECT_EQ(entry->listOrder, 839);
  EXPECT_EQ(entry->listFlag, 0);
  EXPECT_EQ(entry->category, 200);
  EXPECT_EQ(GetBgmEntry(849)->fileNumber, 849 % 7);
  EXPECT_EQ(GetBgmByOrder(839), 10) << "the order index is rebuilt";
  EXPECT_EQ(GetBgmByOrder(0), 849);
}

TEST_F(BgmPlaybackTest, AWrongVersionOrMismatchedKindsLeaveTheirRowsAlone) {
  datawriters::XLTableWriter wrong({2, 2, 2, 6, 3});
  wrong.AddRow({5, 5, 5, 5, 5}).SetVersion(18);
  datawriters::XLTableWriter kinds({1, 2, 2, 6, 3});  // column 0 is not 16-bit
  kinds.AddRow({5, 6, 7, 1, 9});
  datawriters::LinkDataArchiveWriter writer;
  writer.AddStored(kBgmTableFileId, wrong.Build());
  ASSERT_TRUE(WriteArchive(writer));
  ASSERT_TRUE(InitFileSystem());
  ASSERT_TRUE(CreateBgmManager());
  LoadBgmTable();
  EXPECT_EQ(GetBgmEntry(0)->fileNumber, -1);
  EXPECT_EQ(GetBgmEntry(0)->category, 255);
  ShutdownFileSystem();
  datawriters::LinkDataArchiveWriter second;
  second.AddStored(kBgmTableFileId, kinds.Build());
  ASSERT_TRUE(WriteArchive(second));
  ASSERT_TRUE(InitFileSystem());
  LoadBgmTable();
  EXPECT_EQ(GetBgmEntry(0)->fileNumber, 0) << "a column of another kind reads 0";
  EXPECT_EQ(GetBgmEntry(0)->section, 6);
}

TEST(BgmFiles, NamesAndAdditionalContentIds) {
  char path[64];
  const struct {
    int32_t file;
    const char* path;
  } names[] = {{7, "./RES/B00007.bin"}, {42, "./RES/B00042.bin"}, {1234, "./RES/B00234.bin"}, {-1, "./RES/B00295.bin"}};
  for (const auto& c : names) {
    FormatBgmFilePath(c.file, path, sizeof path);
    EXPECT_STREQ(path, c.path) << c.file;
  }
  const struct {
    int32_t file;
    int32_t id;
  } ids[] = {{0, 30457}, {160, 30617}, {399, 30856}, {400, -1}, {450, 50818}, {599, 50967}, {700, 71265}, {850, -1}};
  for (const auto& c : ids) EXPECT_EQ(GetBgmDlcFileId(c.file), c.id) << c.file;
  EXPECT_TRUE(IsBgmDlcNumber(160));
  EXPECT_FALSE(IsBgmDlcNumber(400));
}

TEST_F(BgmPlaybackTest, APlayStartsOnALaterFrameThroughTheWorkerAndStopCountsDown) {
  WriteMusic(0, datawriters::BuildToneWav(3000, /*looped=*/true));
  WriteMusic(1, datawriters::BuildToneWav(3000, /*looped=*/true));
  CBGMManager* manager = Make();
  ASSERT_NE(manager->GetPlayer(0), nullptr);
  ASSERT_TRUE(manager->HasSecondTrack());
  SetEntry(12, 1, -1);
  PlayBgm(12, 1, nullptr, 0.8f);
  EXPECT_EQ(g_heard.load(), 12) << "the piece is marked heard";
  EXPECT_EQ(manager->GetTrack(0).pending.number, 12);
  EXPECT_EQ(manager->GetTrack(0).pending.volume, 0.8f);
  EXPECT_EQ(GetBgmNumberToPlay(), 12);
  EXPECT_EQ(GetBgmNumber(), -1) << "nothing starts before the frame update";
  // The worker's start job starts the player, then records the piece as
  // the track's current one: wait for both.
  ASSERT_TRUE(Frames(manager, [] { return IsBgmPlaying() && GetBgmNumber() == 12; }));
  EXPECT_TRUE(manager->IsTemplateLoaded());
  EXPECT_NE(manager->GetCurrentStreamset(), nullptr);
  // The manager counts the track busy from the post; the player's thread
  // sets its mode when it takes the piece.
  ASSERT_TRUE(Frames(manager, [&] { return manager->GetPlayer(0)->GetMode() == 0; })) << "a plain piece plays raw";

  // The same piece with a new volume fades instead of restarting.
  hxgl::CSoundStreamset* set = manager->GetCurrentStreamset();
  PlayBgm(12, 1, nullptr, 0.4f);
  EXPECT_EQ(manager->GetTrack(0).current.volume, 0.4f);
  EXPECT_EQ(manager->GetTrack(0).pending.number, -1);
  EXPECT_EQ(manager->GetCurrentStreamset(), set);

  StopBgm(500);
  EXPECT_TRUE(manager->IsStopping());
  EXPECT_EQ(manager->GetCountdown(), 60u);
  EXPECT_EQ(GetBgmNumber(), -1);
  ASSERT_TRUE(Frames(manager, [&] { return !manager->IsStopping() && !IsBgmPlaying(); }));
  StopBgm(0);
  EXPECT_EQ(manager->GetCountdown(), 30u);
}

TEST_F(BgmPlaybackTest, TwoPlaysInOneFrameWhileMusicPlaysStartOnlyTheSecond) {
  WriteMusic(0, datawriters::BuildToneWav(3000, /*looped=*/true));
  WriteMusic(2, datawriters::BuildToneWav(3000, /*looped=*/true));
  CBGMManager* manager = Make();
  SetEntry(20, 2, -1);
  SetEntry(21, 0, -1);
  SetEntry(22, 0, -1);
  PlayBgm(20, 1, nullptr, 0.5f);
  ASSERT_TRUE(Frames(manager, [] { return IsBgmPlaying() && GetBgmNumber() == 20; }));
  BgmPlayParams params;
  params.fadeOut = 100;
  PlayBgm(21, 1, &params, 0.5f);
  EXPECT_TRUE(manager->IsStopping()) << "the playing piece is stopped with the new request's fade-out";
  EXPECT_EQ(manager->GetCountdown(), 100u * 60 / 1000 + 30);
  PlayBgm(22, 1, &params, 0.5f);
  EXPECT_EQ(manager->GetTrack(0).pending.number, 21);
  EXPECT_EQ(manager->GetTrack(0).newest.number, 22);
  ASSERT_TRUE(Frames(manager, [] { return GetBgmNumber() == 22 && IsBgmPlaying(); }));
  EXPECT_EQ(manager->GetTrack(0).pending.number, -1);
  EXPECT_EQ(manager->GetTrack(0).newest.number, -1);
}

TEST_F(BgmPlaybackTest, AnEntryOfThePlayingFileSwitchesTheSectionWithoutARestart) {
  WriteMusic(0, datawriters::BuildToneWav(3000, /*looped=*/true));
  CBGMManager* manager = Make();
  SetEntry(30, 0, 4);
  SetEntry(31, 0, 7);
  PlayBgm(30, 1, nullptr, 0.5f);
  // The track counts busy from the post; the worker's start job records
  // the piece as current a little later, and only a current piece of the
  // same file is switched in place.
  ASSERT_TRUE(Frames(manager, [] { return IsBgmPlaying() && GetBgmNumber() == 30; }));
  hxgl::CSoundStreamset* set = manager->GetCurrentStreamset();
  PlayBgm(31, 1, nullptr, 0.5f);
  EXPECT_EQ(GetBgmNumber(), 31);
  EXPECT_EQ(manager->GetTrack(0).current.section, 7);
  EXPECT_FALSE(manager->IsStopping());
  EXPECT_EQ(manager->GetTrack(0).pending.number, -1);
  EXPECT_EQ(manager->GetCurrentStreamset(), set);
}

TEST_F(BgmPlaybackTest, WhilePausedTheUpdateDoesNothing) {
  WriteMusic(0, datawriters::BuildToneWav(3000, /*looped=*/true));
  CBGMManager* manager = Make();
  SetEntry(40, 0, -1);
  PlayBgm(40, 1, nullptr, 0.5f);
  // The start job resets the faders after it has given the piece to the
  // player, then records the piece as current: a fader set while the player
  // already runs but the job has not finished would be overwritten.
  ASSERT_TRUE(Frames(manager, [] { return IsBgmPlaying() && GetBgmNumber() == 40; }));
  PauseBgm();
  EXPECT_TRUE(manager->IsPaused());
  SetBgmFader(0, 10, -1.0f, 0.2f);
  for (int i = 0; i < 20; ++i) manager->Update(1);
  EXPECT_EQ(manager->GetFaders().elapsed[0], 0u) << "the faders wait";
  ResumeBgm();
  EXPECT_FALSE(manager->IsPaused());
  for (int i = 0; i < 5; ++i) manager->Update(2);
  EXPECT_EQ(manager->GetFaders().elapsed[0], 10u);
  EXPECT_FLOAT_EQ(GetBgmMasterFader(), 0.2f);
  // A stop while paused resumes first.
  PauseBgm();
  StopBgm(0);
  EXPECT_FALSE(manager->IsPaused());
  EXPECT_TRUE(manager->IsStopping());
}

TEST_F(BgmPlaybackTest, TheSecondTrackPlaysBesideTheMainOneAndStopsAlone) {
  WriteMusic(0, datawriters::BuildToneWav(3000, /*looped=*/true));
  WriteMusic(3, datawriters::BuildToneWav(10000));
  CBGMManager* manager = Make();
  SetEntry(50, 0, -1);
  SetEntry(51, 3, 2);
  PlayBgm(50, 1, nullptr, 0.5f);
  PlaySecondBgm(51, 2, nullptr, 0.5f);
  EXPECT_EQ(manager->GetTrack(1).pending.section, 2);
  EXPECT_EQ(manager->GetTrack(1).pending.loop, 0) << "the second track never loops";
  ASSERT_TRUE(Frames(manager, [] { return IsBgmPlaying() && IsSecondBgmPlaying(); }));
  StopSecondBgm(200);
  EXPECT_TRUE(manager->IsSecondStopping());
  EXPECT_FALSE(manager->IsStopping());
  EXPECT_EQ(manager->GetSecondCountdown(), 200u * 60 / 1000 + 30);
  ASSERT_TRUE(Frames(manager, [&] { return !manager->IsSecondStopping() && !IsSecondBgmPlaying(); }));
  EXPECT_TRUE(IsBgmPlaying());
}

TEST_F(BgmPlaybackTest, WithoutTheTemplateFileNothingPlays) {
  WriteMusic(5, datawriters::BuildToneWav(500));  // no file 000
  CBGMManager* manager = Make();
  SetEntry(60, 5, -1);
  PlayBgm(60, 0, nullptr, 0.5f);
  // The start job runs on its own thread: wait until it has taken the
  // request from the pending slot and finished.
  ASSERT_TRUE(Frames(manager, [&] { return manager->GetTrack(0).pending.number == -1 && !manager->IsStartPending(); }));
  EXPECT_FALSE(manager->IsTemplateLoaded());
  EXPECT_FALSE(IsBgmPlaying());
  EXPECT_EQ(GetBgmNumber(), 60) << "the request was taken all the same";
  EXPECT_EQ(manager->GetCurrentStreamset(), nullptr);
}

TEST_F(BgmPlaybackTest, UnavailableNumbersAndMissingManagersAreIgnored) {
  PlayBgm(5, 1, nullptr, 0.5f);  // no manager
  StopBgm(100);
  EXPECT_EQ(GetBgmNumber(), -1);
  EXPECT_EQ(GetBgmMasterFader(), 0.0f);
  EXPECT_EQ(GetBgmTrackVolume(), 0.5f);
  CBGMManager* manager = Make();
  PlayBgm(850, 1, nullptr, 0.5f);
  PlayBgm(160, 1, nullptr, 0.5f);  // additional content not registered
  EXPECT_EQ(manager->GetTrack(0).pending.number, -1);
  SetBgmVolume(0.25f);
  EXPECT_EQ(manager->GetVolumeSetting(), 0.25f);
}

TEST_F(BgmPlaybackTest, AdditionalContentMusicOpensThroughTheRegistrysPath) {
  WriteMusic(0, datawriters::BuildToneWav(500));
  char path[64];
  std::snprintf(path, sizeof path, "RES/D%05dT.bin", GetBgmDlcFileId(160));
  ASSERT_TRUE(WriteGameFile(path, datawriters::BuildStreamsetFile({datawriters::BuildToneWav(2000)})));
  CBGMManager* manager = Make();
  RegisteredItems().insert(10);
  SetEntry(160, 160, -1);
  ASSERT_TRUE(manager->OpenMusic(160));
  EXPECT_NE(manager->GetCurrentStreamset(), nullptr);
  SetEntry(161, 400, -1);  // no additional-content file for this number
  RegisteredItems().insert(11);
  EXPECT_FALSE(manager->OpenMusic(161));
}

// A stop while the start job opens the file reaches the piece the job then
// plays: the track ends stopped instead of playing on.
TEST_F(BgmPlaybackTest, AStopWhileTheStartJobOpensTheFileLeavesTheTrackStopped) {
  CBGMManager* manager = Make();
  ASSERT_NO_FATAL_FAILURE(StartJobHeldInOpen(manager));
  StopBgm(0);
  g_openHeld = false;
  ASSERT_TRUE(Frames(manager, [&] { return !manager->IsStartPending(); }));
  // The player takes the job's play and the stop sent after it on its own
  // thread: wait for it to fall quiet (the piece loops, so one the stop
  // missed never does).
  ASSERT_TRUE(Frames(manager, [] { return !IsBgmPlaying(); }));
  ASSERT_TRUE(Frames(manager, [&] { return !manager->IsStopping(); }));
  EXPECT_FALSE(IsBgmPlaying());
  EXPECT_EQ(GetBgmNumber(), -1) << "the stop's reset is not overwritten";
  EXPECT_EQ(manager->GetTrack(0).pending.number, -1);
  EXPECT_FALSE(manager->IsStopping()) << "the countdown ended with the quiet player";
}

// The manager's release waits for a start job in flight before it destroys
// the players the job plays on.
TEST_F(BgmPlaybackTest, ReleaseWhileAStartJobOpensTheFileWaitsForIt) {
  CBGMManager* manager = Make();
  ASSERT_NO_FATAL_FAILURE(StartJobHeldInOpen(manager));
  std::thread releaser([] { DestroyBgmManager(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  g_openHeld = false;
  releaser.join();
  EXPECT_EQ(GetBgmManager(), nullptr);
}

}  // namespace
