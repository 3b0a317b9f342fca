// The sound-effect manager over the library's: bank hand-over, ids to
// positions, plays with their limits and budgets, fades, stops, volume.

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

#include "engine/core/frame_timer.h"
#include "game/data/archive/back_readers.h"
#include "sound/front_end/sound_effect_manager.h"
#include "sound/hxsl/hxsl_se_manager.h"
#include "sound/managers/se_manager.h"
#include "tests/sound/managers/sound_device_fixture.h"

namespace {

class SePlaybackTest : public SoundDeviceFixture {
 protected:
  void TearDown() override {
    DestroySeManager();
    SoundDeviceFixture::TearDown();
  }
  // The archive with banks 0..10 (18 to 128 cues each) and the officer
  // bank of voice type 120 (bank 119) as file 30519.
  void OpenBanks(bool withBanks = true) {
    datawriters::LinkDataArchiveWriter writer;
    writer.AddStored(1, Bytes{1});
    if (withBanks) {
      const int cues[] = {18, 128, 128, 89, 42, 42, 42, 42, 42, 128};
      for (int bank = 0; bank < 10; ++bank) writer.AddStored(30416 + bank, SoundBankFile(cues[bank]));
      writer.AddStored(30427, SoundBankFile(39));
      writer.AddStored(30400 + 119, SoundBankFile(28));
    }
    writer.AddStored(30428, Bytes{1, 0, 0, 0});  // bank 11: a file that is no bank
    ASSERT_TRUE(WriteArchive(writer));
    ASSERT_TRUE(InitFileSystem());
    ASSERT_TRUE(CreateSeManager());
    manager_ = GetSeManager();
    ASSERT_NE(manager_->GetEffectManager(), nullptr);
    manager_->LoadInitialBanks();
  }
  hxsl::CHxslSeManager* Library() { return manager_->GetLibraryManager(); }
  int32_t Status(int32_t handle) {
    int32_t status = -1;
    return hxsl::SeGetStatus(Library(), static_cast<uint32_t>(handle), &status) == hxsl::kHxslOk ? status : -1;
  }
  // One frame: the manager's update, then the library's frame step.
  void Frame() {
    manager_->Update();
    hxsl::ProcessFrame(device_->GetCore(), 0);
  }
  CSEManager* manager_ = nullptr;
};

TEST_F(SePlaybackTest, BanksAreHandedToTheLibraryAndTakenBack) {
  OpenBanks();
  hxgl::CSoundEffectManager* engine = manager_->GetEffectManager();
  for (int32_t row = 0; row < kSeBankRows; ++row) {
    for (int32_t column = 0; column < kSeBankColumns; ++column) {
      hxsl::SeBankPair pair;
      ASSERT_EQ(hxsl::SeGetBank(Library(), &pair, row, column), hxsl::kHxslOk);
      EXPECT_EQ(pair.header != nullptr, manager_->GetBankId(row, column) >= 0) << row << "/" << column;
    }
  }
  EXPECT_EQ(manager_->GetBankId(0, 0), 0);
  EXPECT_EQ(manager_->GetBankId(2, 6), 9);
  EXPECT_EQ(manager_->GetBankId(3, 1), 10);
  ASSERT_NE(engine->HeaderAt(3, 1), nullptr);

  // Refused: outside the table, a bank whose file is missing, a file that
  // is no bank. A refused bank leaves its position empty.
  struct Case {
    int32_t row, column, bank;
  };
  const Case refused[] = {{7, 0, 0}, {0, 15, 0}, {-1, 0, 0}, {0, 0, 205}, {6, 0, 11}, {6, 0, 12}};
  for (const Case& c : refused) EXPECT_FALSE(manager_->LoadBank(c.row, c.column, c.bank)) << c.bank;
  ASSERT_TRUE(manager_->LoadBank(6, 1, 0));
  EXPECT_TRUE(manager_->LoadBank(6, 1, 0)) << "already there";
  EXPECT_FALSE(manager_->LoadBank(6, 1, 11));
  EXPECT_EQ(manager_->GetBankId(6, 1), -1);
  EXPECT_EQ(engine->HeaderAt(6, 1), nullptr);

  ASSERT_TRUE(manager_->LoadBank(4, 2, 0));
  ASSERT_TRUE(manager_->LoadBank(4, 7, 2));
  EXPECT_TRUE(manager_->UnloadBankRow(4));
  EXPECT_EQ(manager_->GetBankId(4, 2), -1);
  EXPECT_EQ(engine->HeaderAt(4, 7), nullptr);
  EXPECT_FALSE(manager_->UnloadBankSlot(4, 2)) << "nothing left there";
}

TEST_F(SePlaybackTest, WithoutADeviceNoBankLoadsAndNothingPlays) {
  device_->Release();
  device_ = nullptr;
  datawriters::LinkDataArchiveWriter writer;
  writer.AddStored(30416, SoundBankFile(18));
  ASSERT_TRUE(WriteArchive(writer));
  ASSERT_TRUE(InitFileSystem());
  ASSERT_TRUE(CreateSeManager());
  EXPECT_EQ(GetSeManager()->GetEffectManager(), nullptr);
  EXPECT_FALSE(GetSeManager()->LoadBank(0, 0, 0));
  int32_t handle = 5;
  EXPECT_FALSE(PlaySe(1, &handle, 0, 1.0f, 0.0f, 0.0f));
  EXPECT_EQ(handle, 0);
  DestroySeManager();
  EXPECT_FALSE(PlayUiSe5()) << "no manager";
  EXPECT_EQ(StopSeHandle(1), hxsl::kHxslNotStarted);
}

// Officer banks share 13 storage slots: a released one stays loaded until
// its slot is needed; row-5 banks go at once.
TEST_F(SePlaybackTest, OfficerBanksAreCountedAndEvictedOnlyWhenUnused) {
  datawriters::LinkDataArchiveWriter writer;
  for (int32_t bank = 11; bank <= 25; ++bank) writer.AddStored(30417 + bank, SoundBankFile(28));
  writer.AddStored(30400 + 119, SoundBankFile(28));
  ASSERT_TRUE(WriteArchive(writer));
  ASSERT_TRUE(InitFileSystem());
  ASSERT_TRUE(CreateSeManager());
  manager_ = GetSeManager();
  manager_->LoadInitialBanks();
  for (int32_t i = 0; i < kSeStorageSlots; ++i) {
    ASSERT_NE(manager_->OfficerStorage(i).block, nullptr);
    ASSERT_NE(manager_->Row5Storage(i).block, nullptr);
  }
  EXPECT_EQ(manager_->GetBankId(5, 0), 119);

  // Voice types 0..12 (banks 11..23) fill the 13 slots; type 0 twice.
  for (int32_t type = 0; type < kSeStorageSlots; ++type) ASSERT_TRUE(AcquireVoiceTypeBank(type)) << type;
  ASSERT_TRUE(AcquireVoiceTypeBank(0));
  EXPECT_EQ(manager_->OfficerStorage(0).bankId, 11);
  EXPECT_EQ(manager_->OfficerStorage(0).useCount, 2);
  EXPECT_FALSE(AcquireVoiceTypeBank(13)) << "every slot in use";
  // Deferred releases keep the banks loaded; the next acquisition evicts
  // the unused ones only.
  ASSERT_TRUE(ReleaseVoiceTypeBank(0));
  ASSERT_TRUE(ReleaseVoiceTypeBank(1));
  EXPECT_TRUE(FindVoiceTypeBank(1));
  ASSERT_TRUE(AcquireVoiceTypeBank(13));
  EXPECT_FALSE(FindVoiceTypeBank(1)) << "unused: evicted";
  EXPECT_TRUE(FindVoiceTypeBank(0)) << "still one user";
  EXPECT_TRUE(FindVoiceTypeBank(13));
  int32_t handle = 0;
  ASSERT_TRUE(PlayOfficerSe(13, 2, 1.0f, 0.0f, 0.0f, &handle));
  EXPECT_NE(handle, 0) << "the bank in its officer storage plays";

  // A row-5 bank goes at once.
  ASSERT_TRUE(ReleaseVoiceTypeBank(120));
  EXPECT_FALSE(FindVoiceTypeBank(120));
  EXPECT_FALSE(manager_->ReleaseBank(119, false)) << "not loaded any more";
  EXPECT_FALSE(manager_->AcquireBank(5)) << "not an officer or row-5 bank";
  UnloadOfficerBanks();
  for (int32_t i = 0; i < kSeStorageSlots; ++i) EXPECT_EQ(manager_->OfficerStorage(i).row, -1);
}

// A row-5 bank serves every character of its voice types: releasing one of
// them leaves it loaded for the others.
TEST_F(SePlaybackTest, ARow5BankGoesWithItsLastUser) {
  OpenBanks();
  ASSERT_TRUE(FindVoiceTypeBank(120)) << "loaded at start: one user";
  ASSERT_TRUE(AcquireVoiceTypeBank(120));
  ASSERT_TRUE(AcquireVoiceTypeBank(120));
  ASSERT_TRUE(ReleaseVoiceTypeBank(120));
  EXPECT_TRUE(FindVoiceTypeBank(120)) << "two users left";
  int32_t handle = 0;
  ASSERT_TRUE(PlayOfficerSe(120, 0, 1.0f, 0.0f, 0.0f, &handle));
  EXPECT_NE(handle, 0);
  ASSERT_TRUE(ReleaseVoiceTypeBank(120));
  EXPECT_TRUE(FindVoiceTypeBank(120));
  ASSERT_TRUE(ReleaseVoiceTypeBank(120));
  EXPECT_FALSE(FindVoiceTypeBank(120)) << "the last user gone";
  // Loaded again, it starts over with one user.
  ASSERT_TRUE(AcquireVoiceTypeBank(120));
  ASSERT_TRUE(ReleaseVoiceTypeBank(120));
  EXPECT_FALSE(FindVoiceTypeBank(120));
}

// A bank load on another thread builds the bank without the bank lock: the
// stepping thread's lookups and plays go on meanwhile (they waited for the
// whole file read and build before).
TEST_F(SePlaybackTest, PlaysGoOnWhileAnotherThreadBuildsABank) {
  OpenBanks();
  std::atomic<bool> loaded{false};
  std::thread loader([this, &loaded] {
    allocator_.CloseGate(std::this_thread::get_id());
    EXPECT_TRUE(manager_->LoadBank(6, 1, 3));
    loaded.store(true);
  });
  ASSERT_TRUE(WaitFor([this] { return allocator_.Held(); }));
  std::atomic<bool> played{false};
  std::thread stepper([this, &played] {
    EXPECT_EQ(manager_->GetBankId(0, 0), 0);
    EXPECT_EQ(manager_->GetBankId(6, 1), -1) << "empty until the build is handed over";
    int32_t handle = 0;
    EXPECT_TRUE(PlaySe(18, &handle, kSeNoCooldown, 1.0f, 0.0f, 0.0f));
    EXPECT_NE(handle, 0);
    played.store(true);
  });
  const bool wentOn = WaitFor([&played] { return played.load(); });
  allocator_.OpenGate();
  stepper.join();
  loader.join();
  EXPECT_TRUE(wentOn) << "the play waited for the bank load";
  EXPECT_TRUE(loaded.load());
  EXPECT_EQ(manager_->GetBankId(6, 1), 3);
}

// A screen's tear-down unloads its row while the reader still builds a bank
// for it: the build is dropped, so nothing lands in the row after the
// unload, and the row loads again afterwards.
TEST_F(SePlaybackTest, ARowUnloadedDuringALoadIntoItStaysEmpty) {
  OpenBanks();
  hxgl::CSoundEffectManager* engine = manager_->GetEffectManager();
  std::atomic<bool> loaded{true};
  std::thread loader([this, &loaded] {
    allocator_.CloseGate(std::this_thread::get_id());
    loaded.store(manager_->LoadBank(4, 2, 3));
  });
  ASSERT_TRUE(WaitFor([this] { return allocator_.Held(); }));
  EXPECT_TRUE(manager_->UnloadBankRow(4));
  allocator_.OpenGate();
  loader.join();
  EXPECT_FALSE(loaded.load());
  EXPECT_EQ(manager_->GetBankId(4, 2), -1);
  EXPECT_EQ(engine->HeaderAt(4, 2), nullptr);

  // Later loads into the row are not dropped.
  EXPECT_TRUE(manager_->UnloadBankRow(6));
  loaded.store(manager_->LoadBank(4, 2, 3));
  EXPECT_TRUE(loaded.load());
  EXPECT_EQ(manager_->GetBankId(4, 2), 3);
  EXPECT_NE(engine->HeaderAt(4, 2), nullptr);
}

// An officer slot whose storage could not be allocated is passed over: the
// next slot with storage takes the bank.
TEST_F(SePlaybackTest, AnOfficerSlotWithoutStorageIsPassedOver) {
  datawriters::LinkDataArchiveWriter writer;
  writer.AddStored(30428, SoundBankFile(28));  // bank 11, voice type 0
  ASSERT_TRUE(WriteArchive(writer));
  ASSERT_TRUE(InitFileSystem());
  ASSERT_TRUE(CreateSeManager());
  manager_ = GetSeManager();
  // No initial bank exists; the 13 row-5 blocks come first, then officer
  // slot 0's.
  allocator_.RefuseAllocation(kSeStorageSlots + 1);
  manager_->LoadInitialBanks();
  allocator_.RefuseAllocation(0);
  ASSERT_EQ(manager_->OfficerStorage(0).block, nullptr);
  ASSERT_NE(manager_->OfficerStorage(1).block, nullptr);
  ASSERT_TRUE(AcquireVoiceTypeBank(0));
  EXPECT_TRUE(FindVoiceTypeBank(0));
  EXPECT_EQ(manager_->OfficerStorage(0).row, -1);
  EXPECT_EQ(manager_->OfficerStorage(1).bankId, 11);
}

// The voice-type bank load through the first background reader: request,
// the update's hand-off, the kick that queues the job, the job on the
// reader, its report.
class SeVoiceBankLoadTest : public SePlaybackTest {
 protected:
  void SetUp() override {
    SePlaybackTest::SetUp();
    datawriters::LinkDataArchiveWriter writer;
    for (int32_t bank = 11; bank <= 14; ++bank) writer.AddStored(30417 + bank, SoundBankFile(28));
    ASSERT_TRUE(WriteArchive(writer));
    ASSERT_TRUE(InitFileSystem());
    ASSERT_TRUE(StartBackReaders());
  }
  void TearDown() override {
    ShutdownBackReaders();
    SePlaybackTest::TearDown();
  }
  void OpenManager() {
    ASSERT_TRUE(CreateSeManager());
    manager_ = GetSeManager();
    manager_->LoadInitialBanks();
  }
  // Polls the readers as the frame loop does until the load is no longer
  // busy.
  static bool FinishLoad() {
    return WaitFor([] {
      PollBackReaders();
      return !IsVoiceTypeBankBusy();
    });
  }
  static int32_t UsersOf(const CSEManager* manager, int32_t bank) {
    int32_t users = 0;
    for (int32_t i = 0; i < kSeStorageSlots; ++i) {
      if (manager->OfficerStorage(i).bankId == bank) users += manager->OfficerStorage(i).useCount;
    }
    return users;
  }
};

TEST_F(SeVoiceBankLoadTest, ARequestLoadsOnTheReaderAfterTheHandOffAndTheKick) {
  RequestVoiceTypeBank(1);
  EXPECT_FALSE(IsVoiceTypeBankBusy()) << "no manager: nothing asked";
  KickVoiceTypeBankLoad();
  OpenManager();
  EXPECT_FALSE(IsVoiceTypeBankBusy());

  RequestVoiceTypeBank(1);
  EXPECT_TRUE(IsVoiceTypeBankBusy());
  KickVoiceTypeBankLoad();
  EXPECT_FALSE(HasBackReadRequest(0, &LoadVoiceTypeBankJob)) << "not handed over before the update";
  manager_->Update();
  EXPECT_TRUE(IsVoiceTypeBankBusy());
  EXPECT_FALSE(HasBackReadRequest(0, &LoadVoiceTypeBankJob)) << "handed over, not yet kicked";
  KickVoiceTypeBankLoad();
  EXPECT_TRUE(HasBackReadRequest(0, &LoadVoiceTypeBankJob));
  ASSERT_TRUE(FinishLoad());
  EXPECT_FALSE(HasBackReadRequest(0, &LoadVoiceTypeBankJob)) << "the report gave the request back";
  EXPECT_TRUE(FindVoiceTypeBank(1));
  EXPECT_EQ(UsersOf(manager_, 12), 1);
  int32_t handle = 0;
  ASSERT_TRUE(PlayOfficerSe(1, 3, 1.0f, 0.0f, 0.0f, &handle));
  EXPECT_NE(handle, 0);

  // A kick without a hand-off queues nothing; the edit screen's direct
  // queue loads the type asked for last.
  KickVoiceTypeBankLoad();
  EXPECT_FALSE(HasBackReadRequest(0, &LoadVoiceTypeBankJob));
  manager_->voiceModel.store(2);
  ASSERT_TRUE(QueueVoiceTypeBankJob());
  ASSERT_TRUE(QueueVoiceTypeBankJob()) << "held once";
  ASSERT_TRUE(WaitFor([] {
    PollBackReaders();
    return GetBackReadResult(0, &LoadVoiceTypeBankJob) == kBackReadFree;
  }));
  EXPECT_TRUE(FindVoiceTypeBank(2));
}

// One load at a time: a request while a load is busy waits for its report
// and is handed over by the next update.
TEST_F(SeVoiceBankLoadTest, ARequestWhileBusyWaitsForTheReport) {
  OpenManager();
  RequestVoiceTypeBank(3);
  manager_->Update();
  KickVoiceTypeBankLoad();
  RequestVoiceTypeBank(3);
  manager_->Update();
  KickVoiceTypeBankLoad();
  ASSERT_TRUE(WaitFor([] {
    PollBackReaders();
    return GetBackReadResult(0, &LoadVoiceTypeBankJob) == kBackReadFree;
  }));
  EXPECT_TRUE(IsVoiceTypeBankBusy()) << "the second request still waits";
  EXPECT_EQ(UsersOf(manager_, 14), 1);
  manager_->Update();
  KickVoiceTypeBankLoad();
  ASSERT_TRUE(FinishLoad());
  EXPECT_EQ(UsersOf(manager_, 14), 2) << "each request is one user";

  // Outside the voice types the job loads nothing and still reports.
  RequestVoiceTypeBank(239);
  manager_->Update();
  KickVoiceTypeBankLoad();
  ASSERT_TRUE(FinishLoad());
  EXPECT_EQ(UsersOf(manager_, 14), 2);
}

// A load aborted by a stop of the readers is no longer busy: the next
// request is handed over and loads.
TEST_F(SeVoiceBankLoadTest, AnAbortedLoadLetsTheNextRequestThrough) {
  OpenManager();
  RequestVoiceTypeBank(1);
  manager_->Update();
  KickVoiceTypeBankLoad();
  StopAndAwaitBackReaders();
  EXPECT_FALSE(IsVoiceTypeBankBusy());
  EXPECT_FALSE(FindVoiceTypeBank(1)) << "queued, never run";
  RequestVoiceTypeBank(1);
  manager_->Update();
  KickVoiceTypeBankLoad();
  ASSERT_TRUE(FinishLoad());
  EXPECT_TRUE(FindVoiceTypeBank(1));
}

// A screen's tear-down unloads its voice rows while the voice load it
// asked for still waits on the reader: the load, run afterwards, lands
// nothing, so no bank outlives the screen with a user nobody gives back.
// A request made after the unload loads as usual.
TEST_F(SeVoiceBankLoadTest, ALoadAskedForBeforeItsRowsUnloadLandsNothing) {
  OpenManager();
  RequestVoiceTypeBank(1);
  manager_->Update();
  KickVoiceTypeBankLoad();
  ASSERT_TRUE(HasBackReadRequest(0, &LoadVoiceTypeBankJob));
  EXPECT_TRUE(manager_->UnloadBankRow(4));
  ASSERT_TRUE(FinishLoad());
  EXPECT_FALSE(FindVoiceTypeBank(1));
  EXPECT_EQ(UsersOf(manager_, 12), 0);

  // The edit screen's direct queue is dropped the same way.
  manager_->voiceModel.store(1);
  ASSERT_TRUE(QueueVoiceTypeBankJob());
  EXPECT_TRUE(manager_->UnloadBankRow(4));
  ASSERT_TRUE(WaitFor([] {
    PollBackReaders();
    return GetBackReadResult(0, &LoadVoiceTypeBankJob) == kBackReadFree;
  }));
  EXPECT_FALSE(FindVoiceTypeBank(1));

  // An unload of another row leaves the load alone.
  RequestVoiceTypeBank(1);
  manager_->Update();
  KickVoiceTypeBankLoad();
  EXPECT_TRUE(manager_->UnloadBankRow(6));
  ASSERT_TRUE(FinishLoad());
  EXPECT_TRUE(FindVoiceTypeBank(1));
  EXPECT_EQ(UsersOf(manager_, 12), 1);
}

template <int N>
void IdleJob() {}

// A kick that finds all eight slots of the reader taken loses nothing: the
// next kick queues the load, which then finishes.
TEST_F(SeVoiceBankLoadTest, AKickIntoAFullReaderIsKeptForTheNextKick) {
  OpenManager();
  const BackReadJob others[kBackReadSlotCount] = {&IdleJob<0>, &IdleJob<1>, &IdleJob<2>, &IdleJob<3>,
                                                  &IdleJob<4>, &IdleJob<5>, &IdleJob<6>, &IdleJob<7>};
  for (BackReadJob job : others) ASSERT_TRUE(RequestBackRead(0, job, nullptr, 100));
  RequestVoiceTypeBank(1);
  manager_->Update();
  KickVoiceTypeBankLoad();
  EXPECT_FALSE(HasBackReadRequest(0, &LoadVoiceTypeBankJob)) << "no slot for it";
  for (BackReadJob job : others) CancelBackRead(0, job);
  KickVoiceTypeBankLoad();
  EXPECT_TRUE(HasBackReadRequest(0, &LoadVoiceTypeBankJob));
  ASSERT_TRUE(FinishLoad());
  EXPECT_TRUE(FindVoiceTypeBank(1));
}

// The character loader acquires and releases banks on its reader thread
// while the stepping thread plays and updates.
TEST_F(SePlaybackTest, BankChangesOnAnotherThreadRunBesidePlays) {
  OpenBanks();
  std::atomic<bool> done{false};
  std::thread loader([&] {
    for (int i = 0; i < 20; ++i) {
      AcquireVoiceTypeBank(120);
      ReleaseVoiceTypeBank(120);
    }
    done = true;
  });
  int32_t rounds = 0;
  while (!done || rounds < 5) {
    PlayOfficerSe(120, rounds % 28, 1.0f, 0.0f, 0.0f, nullptr);
    PlaySe(18 + rounds % 100, nullptr, kSeNoCooldown, 1.0f, 0.0f, 0.0f);
    Frame();
    ++rounds;
  }
  loader.join();
  EXPECT_TRUE(FindVoiceTypeBank(120)) << "the start-up's use remains";
  EXPECT_EQ(manager_->GetBankId(0, 0), 0);
}

// The officer banks' slot claims, user counts and evictions on the loader's
// thread beside officer plays and lookups on the stepping thread.
TEST_F(SePlaybackTest, OfficerBanksChangeOnAnotherThreadBesidePlays) {
  datawriters::LinkDataArchiveWriter writer;
  for (int32_t bank = 11; bank <= 25; ++bank) writer.AddStored(30417 + bank, SoundBankFile(28));
  ASSERT_TRUE(WriteArchive(writer));
  ASSERT_TRUE(InitFileSystem());
  ASSERT_TRUE(CreateSeManager());
  manager_ = GetSeManager();
  manager_->LoadInitialBanks();
  constexpr int32_t kTypes = kSeStorageSlots + 1;  // one more than the slots: evictions
  std::atomic<bool> done{false};
  std::thread loader([&done] {
    for (int32_t round = 0; round < 3; ++round) {
      for (int32_t type = 0; type < kTypes; ++type) AcquireVoiceTypeBank(type);
      for (int32_t type = 0; type < kTypes; ++type) ReleaseVoiceTypeBank(type);
    }
    done = true;
  });
  int32_t rounds = 0;
  while (!done || rounds < 5) {
    for (int32_t type = 0; type < kTypes; ++type) PlayOfficerSe(type, rounds % 28, 1.0f, 0.0f, 0.0f, nullptr);
    static_cast<void>(FindVoiceTypeBank(rounds % kTypes));
    Frame();
    ++rounds;
  }
  loader.join();
  for (int32_t i = 0; i < kSeStorageSlots; ++i) {
    const SeBankStorage& slot = manager_->OfficerStorage(i);
    if (slot.row < 0) continue;
    EXPECT_EQ(manager_->GetBankId(slot.row, slot.column), slot.bankId) << i;
    EXPECT_EQ(slot.useCount, 0) << i;
  }
}

TEST_F(SePlaybackTest, IdsMapToTheirPositionsAndCues) {
  OpenBanks();
  ASSERT_TRUE(manager_->LoadBank(6, 0, 0));  // ids 701..828 read row 6
  // The first loading acquired bank 119 (the only row-5 bank present) into
  // the first free column of row 5.
  ASSERT_EQ(manager_->GetBankId(5, 0), 119);
  struct Case {
    int32_t id, row, column, cue;  // row -1: no position
  };
  const Case cases[] = {
      {0, 0, 0, 0},       {17, 0, 0, 17},     {18, 1, 0, 0},    {145, 1, 0, 127}, {146, 1, 1, 0},
      {362, 2, 0, 88},    {573, 2, 6, 0},     {699, 2, 6, 126}, {700, 3, 1, 26},  {701, 6, 0, 0},
      {828, 6, 0, 127},   {829, 3, 1, 0},     {867, 3, 1, 38},
      {868 + 120 * 28 + 5, 5, 0, 5},           // voice type 120 -> bank 119 in row 5
      {868 + 121 * 28, -1, 0, 0},              // its bank is not loaded
      {868 + 110 * 28, -1, 0, 0},              // a voice type without a bank
      {-1, -1, 0, 0},     {7560, -1, 0, 0}};
  for (const Case& c : cases) {
    int32_t row = -1, column = -1, cue = -1;
    const bool found = manager_->LookupBank(c.id, &row, &column, &cue);
    ASSERT_EQ(found, c.row >= 0) << c.id;
    if (!found) continue;
    EXPECT_EQ(row, c.row) << c.id;
    EXPECT_EQ(column, c.column) << c.id;
    EXPECT_EQ(cue, c.cue) << c.id;
  }
}

TEST_F(SePlaybackTest, APlayReachesTheLibraryAndIsReapedWhenItEnds) {
  OpenBanks();
  int32_t handle = 0;
  ASSERT_TRUE(PlaySe(3, &handle, 0, 1.0f, 0.0f, 0.0f));
  ASSERT_NE(handle, 0);
  EXPECT_EQ(manager_->CountPlaying(3), 1);
  Frame();
  EXPECT_NE(Status(handle) & 1, 0) << "the library plays it";
  capture_.RenderQuanta(1);
  const std::vector<float> out = capture_.Master();
  ASSERT_FALSE(out.empty());
  EXPECT_GT(out.back(), 0.01f) << "the wave reached the output";

  // A bank that is missing fails the play (false); a filtered one is
  // handled (true) without a handle.
  int32_t none = 7;
  EXPECT_FALSE(PlaySe(701, &none, 0, 1.0f, 0.0f, 0.0f)) << "row 6 is empty";
  EXPECT_EQ(none, 0);
  EXPECT_TRUE(PlaySe(3, &none, 0, 1.0f, 0.0f, 0.0f)) << "in its cool-down";
  EXPECT_EQ(none, 0);

  // The actors' looping sounds stop and are given up through the handle
  // calls (a second stop finds the handle stale).
  ASSERT_EQ(StopSeHandle(static_cast<uint32_t>(handle)), hxsl::kHxslOk);
  ASSERT_EQ(ReleaseSeHandle(static_cast<uint32_t>(handle)), hxsl::kHxslOk);
  EXPECT_EQ(StopSeHandle(static_cast<uint32_t>(handle)), hxsl::kHxslBadHandle);
  for (int i = 0; i < 3 && manager_->CountPlaying(3) != 0; ++i) {
    Frame();
    capture_.RenderQuanta(1);
  }
  EXPECT_EQ(manager_->CountPlaying(3), 0) << "the update reaps a stopped sound";
}

TEST_F(SePlaybackTest, PerIdLimitCooldownAndForce) {
  OpenBanks();
  // Eleven requests of one id in one frame start ten; forced, all eleven.
  int32_t started = 0;
  for (int i = 0; i < 11; ++i) {
    int32_t handle = 0;
    EXPECT_TRUE(PlaySe(20, &handle, kSeNoCooldown, 1.0f, 0.0f, 0.0f));
    started += handle != 0 ? 1 : 0;
  }
  EXPECT_EQ(started, 10);
  int32_t forced = 0;
  EXPECT_TRUE(PlaySe(20, &forced, kSeForced, 1.0f, 0.0f, 0.0f));
  EXPECT_NE(forced, 0);

  // Id 5 starts again after its 2 ticks, or at once with flag bit 1.
  ASSERT_TRUE(SetFrameRate(1));
  int32_t handle = 0;
  ASSERT_TRUE(PlaySe(5, &handle, 0, 1.0f, 0.0f, 0.0f));
  ASSERT_NE(handle, 0);
  EXPECT_EQ(manager_->Cooldown(5), 2);
  PlaySe(5, &handle, 0, 1.0f, 0.0f, 0.0f);
  EXPECT_EQ(handle, 0);
  PlaySe(5, &handle, kSeNoCooldown, 1.0f, 0.0f, 0.0f);
  EXPECT_NE(handle, 0);
  Frame();
  EXPECT_EQ(manager_->Cooldown(5), 1);
  Frame();
  PlaySe(5, &handle, 0, 1.0f, 0.0f, 0.0f);
  EXPECT_NE(handle, 0);
  // An officer's cue 18 rests for 90 ticks; its volume is 0.8 of the
  // request's and its factor 0.59.
  EXPECT_TRUE(FindVoiceTypeBank(120));
  EXPECT_FALSE(FindVoiceTypeBank(121));
  const int32_t officer = 868 + 120 * 28 + 18;
  ASSERT_TRUE(PlayOfficerSe(120, 18, 0.5f, 0.0f, 0.0f, &handle));
  EXPECT_NE(handle, 0);
  EXPECT_EQ(manager_->Cooldown(officer - 3360), 90);
  const SeVoiceSlot& slot = manager_->Slot(manager_->FindSlot(handle));
  EXPECT_EQ(slot.id, officer);
  EXPECT_FLOAT_EQ(slot.volume, 0.4f);
  EXPECT_FLOAT_EQ(slot.factor, kSeOfficerFactor);
  EXPECT_FALSE(PlayOfficerSe(239, 0, 1.0f, 0.0f, 0.0f, &handle));
  EXPECT_FALSE(PlayOfficerSe(120, 28, 1.0f, 0.0f, 0.0f, &handle));
}

TEST_F(SePlaybackTest, APlainBudgetFullStealsOnlyForProtectedRequests) {
  OpenBanks();
  for (int i = 0; i < kSePlainBudget; ++i) {
    int32_t handle = 0;
    ASSERT_TRUE(PlaySe(30 + i, &handle, 0, 1.0f, 0.0f, 0.0f));
    ASSERT_NE(handle, 0);
  }
  int32_t handle = 0;
  EXPECT_FALSE(PlaySe(100, &handle, 0, 1.0f, 0.0f, 0.0f)) << "no room, nothing stolen";
  // Protected id 64 steals the lowest plain slot; the library frees the
  // stolen voice's slot only at its next frame step, so the play itself
  // gets its voice one frame later.
  PlaySe(64, &handle, 0, 1.0f, 0.0f, 0.0f);
  EXPECT_EQ(manager_->CountPlaying(30), 0) << "the lowest slot went";
  EXPECT_EQ(manager_->CountPlaying(31), 1);
  Frame();
  ASSERT_TRUE(PlaySe(64, &handle, 0, 1.0f, 0.0f, 0.0f));
  EXPECT_NE(handle, 0);
}

TEST_F(SePlaybackTest, APositionalBudgetFullStealsTheFarthestUnprotectedVoice) {
  OpenBanks();
  const hxsl::Vec4 nowhere{std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 1.0f};
  int32_t handle = 0;
  EXPECT_FALSE(PlayPositionalSe(40, &handle, nowhere, 1.0f, 0.0f)) << "not finite";
  // 96 voices of ids 18.. (none protected), voice i at x = i; voice 94 is
  // also 95 out in z, the farthest in the horizontal plane.
  for (int i = 0; i < kSePositionalBudget; ++i) {
    const hxsl::Vec4 at{static_cast<float>(i), 0.0f, i == 94 ? 95.0f : 0.0f, 1.0f};
    ASSERT_TRUE(PlayPositionalSe(18 + i, &handle, at, 1.0f, 0.0f)) << i;
    ASSERT_NE(handle, 0) << i;
  }
  EXPECT_FALSE(PlayPositionalSe(150, &handle, {}, 1.0f, 0.0f)) << "unprotected: no steal";
  EXPECT_EQ(manager_->CountPlaying(18 + 94), 1);
  // Protected id 146: the farthest in x and z (voice 94, at (94, 95)) goes.
  PlayPositionalSe(146, &handle, {}, 1.0f, 0.0f);
  EXPECT_EQ(manager_->CountPlaying(18 + 94), 0);
  EXPECT_EQ(manager_->CountPlaying(18 + 95), 1);
  EXPECT_EQ(manager_->CountPlaying(18), 1);
  Frame();
  ASSERT_TRUE(PlayPositionalSe(146, &handle, {}, 1.0f, 0.0f));
  EXPECT_NE(handle, 0);
  const SeVoiceSlot& slot = manager_->Slot(manager_->FindSlot(handle));
  EXPECT_NE(slot.state & kSeSlotPositional, 0u);
  EXPECT_NE(slot.state & kSeSlotProtected, 0u);
}

TEST_F(SePlaybackTest, StopAllStopsEveryGroup) {
  OpenBanks();
  int32_t handles[3] = {};
  ASSERT_TRUE(PlaySe(1, &handles[0], 0, 1.0f, 0.0f, 0.0f));   // row 0
  ASSERT_TRUE(PlaySe(40, &handles[1], 0, 1.0f, 0.0f, 0.0f));  // row 1
  ASSERT_TRUE(PlaySe(830, &handles[2], 0, 1.0f, 0.0f, 0.0f)); // row 3
  Frame();
  for (int32_t h : handles) ASSERT_NE(Status(h) & 1, 0);
  StopAllSe();
  for (int i = 0; i < 4; ++i) {
    Frame();
    capture_.RenderQuanta(1);
  }
  for (int32_t h : handles) EXPECT_EQ(IsSePlaying(h), false);
  EXPECT_EQ(manager_->CountPlaying(1) + manager_->CountPlaying(40) + manager_->CountPlaying(830), 0);
}

TEST_F(SePlaybackTest, AFadeOf30TicksEndsTheSoundOrKeepsItSilent) {
  OpenBanks();
  ASSERT_TRUE(SetFrameRate(1));
  int32_t ends = 0, kept = 0;
  ASSERT_TRUE(PlaySe(40, &ends, 0, 1.0f, 0.0f, 0.0f));
  ASSERT_TRUE(PlaySe(41, &kept, 0, 1.0f, 0.0f, 0.0f));
  ASSERT_TRUE(manager_->SetSlotFade(manager_->FindSlot(ends), 30, false));
  ASSERT_TRUE(manager_->SetSlotFade(manager_->FindSlot(kept), 30, true));
  for (int frame = 1; frame <= 30; ++frame) {
    Frame();
    if (frame < 30) {
      EXPECT_NE(manager_->FindSlot(ends), -1) << frame;
    }
  }
  Frame();
  EXPECT_EQ(manager_->FindSlot(ends), -1) << "stopped on the 30th frame, reaped";
  const int32_t slot = manager_->FindSlot(kept);
  ASSERT_NE(slot, -1) << "kept at volume 0";
  EXPECT_EQ(manager_->Slot(slot).FadeRemaining(), 0u);
  // Asked not to keep any more, it ends now.
  ASSERT_TRUE(manager_->SetSlotFade(slot, 30, false));
  EXPECT_EQ(manager_->FindSlot(kept), -1);
}

TEST_F(SePlaybackTest, GroupFadesSpareTheSystemSounds) {
  OpenBanks();
  int32_t system = 0, other = 0;
  ASSERT_TRUE(PlaySe(2, &system, 0, 1.0f, 0.0f, 0.0f));
  ASSERT_TRUE(PlaySe(50, &other, 0, 1.0f, 0.0f, 0.0f));
  FadeOutSe();
  EXPECT_EQ(manager_->Slot(manager_->FindSlot(system)).FadeTotal(), 0u);
  EXPECT_EQ(manager_->Slot(manager_->FindSlot(other)).FadeTotal(), 30u);
  RestoreSeVolumes();
  EXPECT_EQ(manager_->Slot(manager_->FindSlot(other)).FadeTotal(), 0u);
}

// The battle's group fade leaves the system sounds and the ambient loops
// alone, fades a protected sound to silence and keeps it, ends the others;
// its restore gives the faded sounds their fade back but leaves the
// ambient loops' own state, which the general restore does not.
TEST_F(SePlaybackTest, BattleGroupFadesKeepProtectedSoundsAndSpareAmbientLoops) {
  OpenBanks();
  ASSERT_TRUE(SetFrameRate(1));
  int32_t system = 0, plain = 0, ambient = 0, guarded = 0;
  ASSERT_TRUE(PlaySe(2, &system, 0, 1.0f, 0.0f, 0.0f));
  ASSERT_TRUE(PlaySe(50, &plain, 0, 1.0f, 0.0f, 0.0f));
  ASSERT_TRUE(PlaySe(830, &ambient, 0, 1.0f, 0.0f, 0.0f));
  ASSERT_TRUE(PlaySe(64, &guarded, 0, 1.0f, 0.0f, 0.0f));  // a protected id
  ASSERT_TRUE(manager_->SetSlotFade(manager_->FindSlot(ambient), 10, true));
  auto slot = [this](int32_t handle) -> const SeVoiceSlot& { return manager_->Slot(manager_->FindSlot(handle)); };

  FadeOutBattleSe();
  struct Case {
    const char* what;
    int32_t* handle;
    uint32_t total;
    bool keep;
  };
  const Case afterFade[] = {{"system", &system, 0, false},
                            {"plain", &plain, 30, false},
                            {"ambient", &ambient, 10, true},
                            {"protected", &guarded, 30, true}};
  for (const Case& c : afterFade) {
    EXPECT_EQ(slot(*c.handle).FadeTotal(), c.total) << c.what;
    EXPECT_EQ((slot(*c.handle).state & kSeSlotKeep) != 0, c.keep) << c.what;
  }
  for (int frame = 0; frame < 31; ++frame) Frame();
  EXPECT_EQ(manager_->FindSlot(plain), -1) << "the plain sound ended with its fade";
  ASSERT_NE(manager_->FindSlot(guarded), -1) << "the protected one stays, silent";
  EXPECT_EQ(slot(guarded).FadeRemaining(), 0u);
  // A second battle fade never stops a protected sound.
  FadeOutBattleSe();
  ASSERT_NE(manager_->FindSlot(guarded), -1);

  RestoreBattleSeVolumes();
  EXPECT_EQ(slot(guarded).FadeTotal(), 0u);
  EXPECT_EQ(slot(guarded).state & kSeSlotKeep, 0u);
  EXPECT_EQ(slot(ambient).FadeTotal(), 10u) << "the battle restore leaves the loops";
  MuteSe();
  EXPECT_EQ(slot(guarded).FadeTotal(), 0u) << "muting keeps the state";
  RestoreSeVolumes();
  EXPECT_EQ(slot(ambient).FadeTotal(), 0u);
  EXPECT_EQ(slot(ambient).state & kSeSlotKeep, 0u);
}

bool g_onlyInterfaceSounds = false;

// Under game-mode flag 8 only the interface and officer sounds pass; the
// others count as handled without a sound.
TEST_F(SePlaybackTest, GameModeFlag8LetsOnlyInterfaceAndOfficerSoundsThrough) {
  soundServices_->gameModeFlags = [](uint32_t a, uint32_t) { return g_onlyInterfaceSounds && (a & 8) != 0; };
  OpenBanks();
  g_onlyInterfaceSounds = true;
  struct Case {
    int32_t id;
    bool sounds;
  };
  const Case cases[] = {{3, true}, {50, false}, {830, false}, {868 + 120 * 28 + 2, true}};
  for (const Case& c : cases) {
    int32_t handle = 7;
    EXPECT_TRUE(PlaySe(c.id, &handle, kSeForced, 1.0f, 0.0f, 0.0f)) << c.id;
    EXPECT_EQ(handle != 0, c.sounds) << c.id;
  }
  g_onlyInterfaceSounds = false;
  int32_t handle = 0;
  EXPECT_TRUE(PlaySe(50, &handle, 0, 1.0f, 0.0f, 0.0f));
  EXPECT_NE(handle, 0);
}

// The handle calls reach only a sound the manager follows; a sound placed
// at the listener follows it.
TEST_F(SePlaybackTest, HandleCallsFindTheirSlotAndListenerSoundsFollowIt) {
  OpenBanks();
  int32_t handle = 0;
  ASSERT_TRUE(PlaySe(60, &handle, 0, 0.5f, 0.0f, 0.0f));
  EXPECT_FALSE(SetSeVolume(0, 1.0f)) << "handle 0 is no sound";
  EXPECT_FALSE(SetSePosition(0, {1.0f, 2.0f, 3.0f, 1.0f}));
  ASSERT_TRUE(SetSeVolume(handle, 0.25f));
  EXPECT_FLOAT_EQ(manager_->Slot(manager_->FindSlot(handle)).volume, 0.25f);
  EXPECT_FLOAT_EQ(manager_->Slot(manager_->FindSlot(handle)).factor, kSeDefaultFactor);

  SeRequest request;
  request.id = 61;
  request.flags = kSeAtListener;
  request.position = {50.0f, 0.0f, 50.0f, 1.0f};
  int32_t listener = 0;
  request.outHandle = &listener;
  ASSERT_TRUE(manager_->PlayPositional(request));
  ASSERT_NE(listener, 0);
  const SeVoiceSlot& follows = manager_->Slot(manager_->FindSlot(listener));
  EXPECT_EQ(follows.state & (kSeSlotPositional | kSeSlotFollowsListener), kSeSlotPositional | kSeSlotFollowsListener);
  EXPECT_FLOAT_EQ(follows.position.x, 0.0f) << "placed at the listener, not at the request's position";
  ASSERT_TRUE(SetSePosition(listener, {4.0f, 5.0f, 6.0f, 1.0f}));
  EXPECT_FLOAT_EQ(manager_->Slot(manager_->FindSlot(listener)).position.z, 6.0f);
  // An infinite velocity fails the play and takes no slot.
  request.id = 62;
  request.flags = 0;
  request.velocity = {std::numeric_limits<float>::infinity(), 0.0f, 0.0f, 0.0f};
  EXPECT_FALSE(manager_->PlayPositional(request));
  EXPECT_EQ(manager_->CountPlaying(62), 0);
}

TEST_F(SePlaybackTest, TheMasterVolumeReachesTheLibrary) {
  OpenBanks();
  SetSeMasterVolume(0.4f);
  EXPECT_FLOAT_EQ(GetSeVolume(), 0.4f);
  EXPECT_FLOAT_EQ(Library()->Scheduler().Master().current, 0.4f);
  ASSERT_TRUE(PlayUiSe5());
  EXPECT_EQ(manager_->CountPlaying(5), 1);
  EXPECT_FALSE(PlaySystemSe(18, 1.0f)) << "not a system sound";
}

}  // namespace

// ------------------------------------------------------------ environments ---

namespace {

// The reverb settings the device core keeps, as eleven floats.
std::vector<float> CoreReverb(hxgl::CSoundDevice* device) {
  const float* s = device->GetCore()->reverbSettings;
  return {s, s + 11};
}
std::vector<float> PresetFloats(int32_t preset) {
  const SeEnvironmentPreset& p = GetSeEnvironmentPreset(preset);
  const float* s = &p.settings.room;
  return {s, s + 11};
}
// The reverb parameter sets the library sent since the log was cleared.
int32_t ReverbSends(pf::audio::CEngine* engine) {
  int32_t n = 0;
  for (const pf::audio::AudioCall& call : engine->CallLog()) {
    if (call.op == "CommitChanges") ++n;
  }
  return n;
}

}  // namespace

TEST_F(SePlaybackTest, PresetsReachTheLibraryOnceAndTheGroupFadeRestoresTheDefault) {
  OpenBanks(false);
  pf::audio::CEngine* engine = capture_.Engine();
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(manager_->environment, kSeEnvironmentDefault) << "Init applied the default";
  EXPECT_EQ(CoreReverb(device_), PresetFloats(-1));
  EXPECT_EQ(device_->GetCore()->reverbLevel, 1.0f);

  // The table's presets, each with its send as the reverb level.
  const float sends[kSeEnvironmentPresets] = {0.3f, 0.3f, 0.25f, 0.3f, 0.35f};
  for (int32_t preset = 0; preset < kSeEnvironmentPresets; ++preset) {
    engine->ClearCallLog();
    EXPECT_TRUE(SetSeEnvironment(preset));
    EXPECT_EQ(manager_->environment, preset);
    EXPECT_EQ(CoreReverb(device_), PresetFloats(preset)) << "preset " << preset;
    EXPECT_FLOAT_EQ(device_->GetCore()->reverbLevel, sends[preset]) << "preset " << preset;
    EXPECT_EQ(ReverbSends(engine), 1) << "preset " << preset;
    // The same preset again does nothing.
    EXPECT_TRUE(SetSeEnvironment(preset));
    EXPECT_EQ(ReverbSends(engine), 1) << "preset " << preset;
  }
  EXPECT_EQ(PresetFloats(2), (std::vector<float>{-450, -1500, 1.8f, 0.5f, -600, 0.2f, -1200, 0.1f, 20, 100, 5000}));

  // Any other number is the default room at 1.0, but remembered as given.
  EXPECT_TRUE(SetSeEnvironment(7));
  EXPECT_EQ(manager_->environment, 7);
  EXPECT_EQ(CoreReverb(device_), PresetFloats(-1));
  EXPECT_EQ(device_->GetCore()->reverbLevel, 1.0f);

  ASSERT_TRUE(SetSeEnvironment(3));
  engine->ClearCallLog();
  FadeOutSeAndResetEnvironment();
  EXPECT_EQ(manager_->environment, kSeEnvironmentDefault);
  EXPECT_EQ(CoreReverb(device_), PresetFloats(-1));
  EXPECT_EQ(ReverbSends(engine), 1);
  FadeOutSeAndResetEnvironment();
  EXPECT_EQ(ReverbSends(engine), 1) << "already the default: nothing sent";
}

TEST(SeEnvironment, WithoutAManagerNothingIsApplied) {
  EXPECT_FALSE(SetSeEnvironment(2));
  FadeOutSeAndResetEnvironment();  // nothing to do
  EXPECT_EQ(GetSeEnvironmentPreset(-1).send, 1.0f);
  EXPECT_EQ(GetSeEnvironmentPreset(5).settings.room, -10000.0f);
  EXPECT_EQ(GetSeEnvironmentPreset(4).settings.reflectionsDelay, 0.179f);
}
