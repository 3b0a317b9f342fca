// The battle sound manager over the sound-effect and voice managers on the
// capture output: its life on the sound device and the allocator it goes
// back to, the release's steps and group fade, the refusals, the
// two-player placement, the action sounds' variants, the unit voices'
// banks and cool-down, the ambient table and loops, the stage's sound
// points, the crowd, halt.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/frame_timer.h"
#include "sound/hxsl/hxsl_se_manager.h"
#include "sound/managers/battle_sound_manager.h"
#include "sound/managers/se_manager.h"
#include "sound/managers/sound_manager.h"
#include "sound/managers/voice_manager.h"
#include "tests/sound/managers/sound_device_fixture.h"
#include "tools/data_writers/xl_table_writer.h"

namespace {

// The battle the fake queries describe.
struct FakeBattle {
  // The two masks a test sets to put the battle into a mode. The fake gameModeFlags answers true
  // when either of its arguments shares a bit with its mask, so zero in both means that no mode is
  // on.
  uint32_t flagsA = 0, flagsB = 0;
  int32_t optionVolumes[3] = {15, 15, 15};
  hxsl::Vec4 players[2] = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  // With -1 no unit belongs to a player, so a test that gives unit 3 a sound gets the treatment of
  // another's unit until it writes 3 here.
  int32_t playerUnits[2] = {-1, -1};
  int32_t stageModes[2] = {0, 0};
  int32_t unitsNear = 0;
  uint32_t frameCounter = 0;
  BattleUnitVoiceInfo unit;  // every unit 0..149 reads this
  int32_t editVoiceType = -1;
};
// The query lambdas capture nothing, so what they answer has to live at namespace scope. Tests
// change it between calls and the next query sees the new value.
FakeBattle g_fakeBattle;

class BattleSoundTest : public SoundDeviceFixture {
 protected:
  void SetUp() override {
    SoundDeviceFixture::SetUp();
    // Resets what the test before left behind. The object outlives each fixture, so without this a
    // mode flag or a stage mode would carry over into the next test.
    g_fakeBattle = FakeBattle{};
    soundServices_->optionVolume = [](int32_t channel) { return g_fakeBattle.optionVolumes[channel]; };
    soundServices_->gameModeFlags = [](uint32_t a, uint32_t b) {
      return ((a & g_fakeBattle.flagsA) | (b & g_fakeBattle.flagsB)) != 0;
    };
    BattleSoundQueries& q = soundServices_->battle;
    // The index goes straight into a two-element array, so the manager may ask for 0 or 1 only.
    q.playerUnit = [](int32_t i) { return g_fakeBattle.playerUnits[i]; };
    q.playerPosition = [](int32_t i, hxsl::Vec4* out) {
      *out = g_fakeBattle.players[i];
      return true;
    };
    q.stageModeValue = [](int32_t which) { return g_fakeBattle.stageModes[which]; };
    q.unitsNearPlayer = [](int32_t) { return g_fakeBattle.unitsNear; };
    q.modeFrameCounter = [] { return g_fakeBattle.frameCounter; };
    // The unit number is ignored: whatever unit is asked for gets the same record. Where a test
    // sees units 3, 150 and -1 treated differently, the difference therefore comes from the
    // manager.
    q.unitVoiceInfo = [](int32_t, BattleUnitVoiceInfo* out) {
      *out = g_fakeBattle.unit;
      return true;
    };
    q.editOfficerVoiceType = [](int32_t) { return g_fakeBattle.editVoiceType; };
  }
  void TearDown() override {
    // The battle manager goes first because its release fades sounds and unloads banks through the
    // sound managers, and those in turn need the fixture's device. Tests that have already
    // released it reach this line too, so a second release must do nothing.
    ReleaseBattleSoundManager();
    ReleaseSoundManagers();
    SoundDeviceFixture::TearDown();
  }
  // Banks 0..9, the ambient bank 10, officer bank 11 (voice type 0), and
  // the ambient table when given.
  void Open(const Bytes* ambientTable = nullptr) {
    datawriters::LinkDataArchiveWriter writer;
    // Cue counts by bank number, one for each of the ten files 30416 to 30425 written by the loop
    // below.
    const int cues[] = {18, 128, 128, 89, 42, 42, 42, 42, 42, 128};
    for (int bank = 0; bank < 10; ++bank) writer.AddStored(30416 + bank, SoundBankFile(cues[bank]));
    // The banks from 10 on are numbered from 30417 instead of 30416: bank 10 is file 30427 and
    // bank 11 is file 30428, which leaves 30426 unwritten.
    writer.AddStored(30427, SoundBankFile(39));
    writer.AddStored(30417 + 11, SoundBankFile(28));
    // Without a table the file is absent from the archive, and tests that open this way work with
    // entries at their unloaded state, value 255 and no flags.
    if (ambientTable != nullptr) writer.AddStored(kAmbientTableFile, *ambientTable);
    // The order is fixed: the archive must exist before the file system opens it, and the file
    // system must be up before the managers load their first banks from it.
    ASSERT_TRUE(WriteArchive(writer));
    ASSERT_TRUE(InitFileSystem());
    ASSERT_TRUE(InitSoundManagers());
    LoadSoundManagersInitialData();
    se_ = GetSeManager();
    ASSERT_NE(se_->GetEffectManager(), nullptr);
  }
  // Uses EXPECT because a function that returns a value cannot hold a fatal ASSERT. The caller
  // that cares checks the pointer itself.
  CBattleSoundManager* Create() {
    EXPECT_TRUE(CreateBattleSoundManager());
    return GetBattleSoundManager();
  }
  // Finds the slot anew from the handle on each call and gives null once no slot carries it, which
  // is how tests see that a sound has ended. Ask again after running frames instead of keeping the
  // pointer.
  const SeVoiceSlot* SlotOf(int32_t handle) {
    const int32_t i = se_->FindSlot(handle);
    return i >= 0 ? &se_->Slot(i) : nullptr;
  }
  // Steps the effect manager and then the library, so that fades and stops asked for earlier take
  // effect. The battle manager is not stepped here: its cool-downs and loops move only with
  // UpdateBattleSound.
  void SeFrames(int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      se_->Update();
      hxsl::ProcessFrame(device_->GetCore(), 0);
    }
  }
  CSEManager* se_ = nullptr;
};

// ------------------------------------------------------------ life cycle ---

TEST_F(BattleSoundTest, CreateStepReleaseReturnsEveryBlockToTheDevice) {
  Open();
  EXPECT_FALSE(PlayBattleSe(40, 1.0f, 0.0f)) << "no manager";
  EXPECT_EQ(GetBattleBgmRequest(), -1);
  UpdateBattleSound();  // nothing without a manager

  // Counted after Open, so that the blocks of the device and the sound managers are already in it
  // and the manager accounts for the whole difference of one.
  const int32_t before = allocator_.LiveBlocks();
  CBattleSoundManager* manager = Create();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(allocator_.LiveBlocks(), before + 1);
  ASSERT_TRUE(CreateBattleSoundManager());
  EXPECT_EQ(GetBattleSoundManager(), manager) << "a second create keeps the instance";
  EXPECT_EQ(allocator_.LiveBlocks(), before + 1);

  // Twenty units give a level of 20 / 100 = 0.2, above the 0.1 the crowd needs. The frame counter
  // stays at 0, which is divisible by 10, so each of the updates looks at the count.
  g_fakeBattle.unitsNear = 20;  // the crowd starts
  for (int32_t i = 0; i < 5; ++i) UpdateBattleSound();
  EXPECT_NE(manager->crowdHandle, 0);
  SetBattleBgmRequest(12);
  EXPECT_EQ(GetBattleBgmRequest(), 12);
  EXPECT_EQ(manager->bgmCountdown, 0);

  // Released while the crowd sound still plays: a live loop must not keep the block from going
  // back.
  ReleaseBattleSoundManager();
  EXPECT_EQ(GetBattleSoundManager(), nullptr);
  EXPECT_EQ(allocator_.LiveBlocks(), before) << "the manager went back to the sound device";
  ReleaseBattleSoundManager();  // twice: nothing
}

TEST_F(BattleSoundTest, ReleaseFreesToTheAllocatorTheManagerWasMadeOn) {
  Open();
  ReleaseSoundManagers();  // the release's fades then have nothing to touch
  // A second allocator with its own count, so the test can tell which of the two a block went back
  // to.
  SoundThreadSafeAllocator other;
  hxgl::SoundDeviceCreateParam param;
  param.flags = 0x180000;
  param.groupCount = 1;

  // Made on the fixture's device, released while another device (on another
  // allocator) is current.
  const int32_t before = allocator_.LiveBlocks();
  ASSERT_TRUE(CreateBattleSoundManager());
  ASSERT_EQ(allocator_.LiveBlocks(), before + 1);
  // The device goes while the manager made on it lives on. Its allocator belongs to the fixture
  // and stays, which is what lets the later release still return the block there.
  device_->Release();
  device_ = nullptr;
  // Counted again because releasing the device gave back blocks of its own; measured from here,
  // the manager is exactly the one block that disappears.
  const int32_t withManager = allocator_.LiveBlocks();
  hxgl::CSoundDevice* second = hxgl::CreateSoundDevice(&param, &other);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(hxgl::GetCurrentSoundDevice(), second);
  // Taken once the second device exists, so its own blocks are in the count and any wrong free or
  // allocation on this allocator would show.
  const int32_t otherBefore = other.LiveBlocks();
  ReleaseBattleSoundManager();
  EXPECT_EQ(allocator_.LiveBlocks(), withManager - 1) << "back to the allocator it was made on";
  EXPECT_EQ(other.LiveBlocks(), otherBefore) << "the current device's allocator is not touched";

  // Made on the second device, released when no device is current.
  ASSERT_TRUE(CreateBattleSoundManager());
  ASSERT_EQ(other.LiveBlocks(), otherBefore + 1);
  // This time the device goes first and no other takes its place, so the release cannot look up a
  // current device to find the allocator.
  second->Release();
  ASSERT_EQ(hxgl::GetCurrentSoundDevice(), nullptr);
  ASSERT_EQ(other.LiveBlocks(), 1) << "only the manager is left";
  ReleaseBattleSoundManager();
  EXPECT_EQ(other.LiveBlocks(), 0) << "no current device: freed all the same, not leaked";
}

TEST_F(BattleSoundTest, ReleaseFadesAllButSystemSoundsUnloadsOfficerBanksAndAppliesVolumes) {
  Open();
  Create();
  int32_t system = 0;
  // Sound 3 stands for the system sounds, which have to outlast the battle; sound 40 below is the
  // battle sound that must not.
  ASSERT_TRUE(PlaySe(3, &system, 0, 1.0f, 0.0f, 0.0f));
  int32_t battle = 0;
  ASSERT_TRUE(PlayBattleSeAt(&battle, 40, {100.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0.0f));
  ASSERT_NE(battle, 0);
  ASSERT_TRUE(AcquireVoiceTypeBank(0));
  int32_t column = -1;
  // The column a bank lands in is not assumed: row 4 is searched for bank 11, the bank of voice
  // type 0. Finding it proves that the row held something, without which the check for -1 after
  // the release would pass on an empty row.
  for (int32_t c = 0; c < kSeBankColumns; ++c) {
    if (se_->GetBankId(4, c) == 11) column = c;
  }
  ASSERT_GE(column, 0);
  // Changed only now, so that the release itself must read the option again: 6 of 15 steps gives
  // the 0.4 expected below.
  g_fakeBattle.optionVolumes[1] = 6;

  ReleaseBattleSoundManager();
  ASSERT_NE(SlotOf(system), nullptr);
  EXPECT_EQ(SlotOf(system)->FadeTotal(), 0u) << "system sounds are kept";
  // The slot is still there because the release only starts the fade; the sound ends in the frames
  // run afterwards.
  ASSERT_NE(SlotOf(battle), nullptr);
  EXPECT_EQ(SlotOf(battle)->FadeTotal(), 30u);
  EXPECT_EQ(SlotOf(battle)->state & kSeSlotKeep, 0u) << "the fade ends the sound";
  for (int32_t c = 0; c < kSeBankColumns; ++c) EXPECT_EQ(se_->GetBankId(4, c), -1) << "row 4 unloaded";
  EXPECT_FLOAT_EQ(GetSeVolume(), 0.4f) << "the option volumes are applied";

  // Two frames more than the fade's total of 30, enough for the battle sound to finish while the
  // system sound plays on.
  SeFrames(32);
  EXPECT_TRUE(IsSePlaying(system));
  EXPECT_EQ(SlotOf(battle), nullptr) << "the faded battle sound has ended";
}

TEST_F(BattleSoundTest, TheReleaseFadeTakesOfficerSoundsThatThePlainGroupFadeSpares) {
  Open();
  ASSERT_TRUE(AcquireVoiceTypeBank(0));  // officer bank 0
  int32_t system = 0, officer = 0, plain = 0;
  ASSERT_TRUE(PlaySe(3, &system, 0, 1.0f, 0.0f, 0.0f));
  // Cue 4 of the officer bank acquired above. No battle manager is made in this test: both fades
  // are free functions that work on the sound managers alone.
  ASSERT_TRUE(PlayOfficerSe(0, 4, 1.0f, 0.0f, 0.0f, &officer));
  ASSERT_TRUE(PlaySe(40, &plain, 0, 1.0f, 0.0f, 0.0f));
  ASSERT_NE(SlotOf(officer), nullptr);
  FadeOutSe();
  // Has to be checked before the second fade, which gives the officer sound a total of 30 and
  // would hide that the first one left it alone.
  EXPECT_EQ(SlotOf(officer)->FadeTotal(), 0u) << "the plain group fade spares officer sounds";
  EXPECT_EQ(SlotOf(plain)->FadeTotal(), 30u);
  FadeOutSeAndResetEnvironment();
  EXPECT_EQ(SlotOf(officer)->FadeTotal(), 30u) << "the release's fade takes them too";
  EXPECT_EQ(SlotOf(officer)->state & kSeSlotKeep, 0u);
  EXPECT_EQ(SlotOf(system)->FadeTotal(), 0u) << "system sounds are kept";
}

// ------------------------------------------------------------- the tables ---

TEST_F(BattleSoundTest, ActionIndicesMapToSoundIds) {
  struct Case {
    int32_t index, id;
  };
  // Three runs are joined here. Indices up to 620 add 18 (620 gives 638), 649 to 776 add 52 (700
  // gives 752), and 777 to 838 subtract 138, filling 639 to 700. The gap from 621 to 648 has no
  // table sound and gives -1, as do indices outside the table.
  const Case cases[] = {{0, 18},   {620, 638}, {621, -1}, {630, -1},  {648, -1}, {649, 701},
                        {700, 752}, {776, 828}, {777, 639}, {838, 700}, {839, -1}, {-1, -1}};
  for (const Case& c : cases) EXPECT_EQ(ActionSeId(c.index), c.id) << c.index;
  // A sound with a distant variant maps to the id right after it, 109 to 110. An id without one
  // comes back unchanged, and so does 110, which is already a variant.
  const Case distant[] = {{109, 110}, {156, 157}, {168, 169}, {172, 173}, {176, 177}, {178, 179}, {110, 110}, {18, 18}};
  for (const Case& c : distant) EXPECT_EQ(DistantActionSeId(c.index), c.id) << c.index;
}

TEST_F(BattleSoundTest, MotionTimeFilterCutsVoicesAtTheirLimits) {
  struct Case {
    int32_t key, motion;
    float time;
    bool cut;
  };
  // The limit itself cuts: key 0 in motion 1522 is cut at 27.0 and not at 26.9. The limit depends
  // on key and motion together, since key 365 is tried at 45 in motion 1700 and at 54 in 1640.
  // Pairs without a limit pass even at 500, and so does key -1.
  const Case cases[] = {
      {0, 1522, 27.0f, true},    {0, 1522, 26.9f, false},  {53, 1500, 169.0f, true}, {91, 1522, 47.0f, true},
      {118, 1506, 1.0f, true},   {0, 1521, 500.0f, false}, {8, 1541, 107.0f, true},  {8, 1541, 106.0f, false},
      {365, 1700, 45.0f, true},  {365, 1640, 54.0f, true}, {8, 1574, 500.0f, false}, {6, 1710, 500.0f, false},
      {6, 1499, 500.0f, false},  {-1, 1541, 500.0f, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsVoiceCutByMotionTime(c.key, c.motion, c.time), c.cut) << c.key << " " << c.motion << " " << c.time;
  }
}

TEST_F(BattleSoundTest, AmbientTableFlagsDecideWhichAmbientIdsTheStageAllows) {
  // Column 0 the reverb value, columns 1..5 flag bits 0..4.
  datawriters::XLTableWriter table({3, 3, 3, 3, 3, 3});
  table.AddRow({2, 0, 1, 0, 0, 0})   // 829: bit 1
      .AddRow({0, 0, 0, 0, 1, 1})    // 830: bits 3 and 4
      .AddRow({7, 0, 0, 0, 0, 0});   // 831: none
  const Bytes image = table.Build();
  // The table goes into the archive here, but the manager reads it only when LoadAmbientTable is
  // called, which leaves room to dirty the entries first.
  Open(&image);
  CBattleSoundManager* manager = Create();
  // What an earlier stage's table left: the new load replaces it whole.
  manager->ambientTable[0] = {4, 0x1D};
  // The new row for this entry has no flags, so a load that merged bits into the old ones would
  // leave 0x1F here instead of 0.
  manager->ambientTable[2].flags = 0x1F;
  manager->ambientTable[5] = {1, 0x1F};
  ASSERT_TRUE(manager->LoadAmbientTable());
  EXPECT_EQ(manager->ambientTable[0].value, 2);
  // Column c sets bit c - 1. The first row has its 1 in column 2, which gives 0x2; the second has
  // them in columns 4 and 5, which gives 0x8 + 0x10 = 0x18.
  EXPECT_EQ(manager->ambientTable[0].flags, 0x2);
  EXPECT_EQ(manager->ambientTable[1].flags, 0x18);
  EXPECT_EQ(manager->ambientTable[2].flags, 0);
  EXPECT_EQ(manager->ambientTable[5].value, 255) << "rows past the new table are cleared";
  EXPECT_EQ(manager->ambientTable[5].flags, 0);
  EXPECT_EQ(manager->ambientTable[3].value, 255) << "rows past the table stay unloaded";

  struct Case {
    int32_t id, first, second;
    bool allowed;
  };
  // A first mode of 1 asks for bit 1: 829 with flags 0x2 passes, 830 with 0x18 does not. Modes 0/0
  // ask for nothing, so 831 passes without any flag. Sounds 100 and 868 pass although modes are
  // set, because the table does not govern them.
  const Case cases[] = {
      {829, 1, 0, true},  {830, 1, 0, false}, {830, 3, 1, true},  {829, 3, 0, false}, {829, 0, 2, false},
      {830, 0, 2, true},  {831, 0, 0, true},  {831, 1, 0, false}, {100, 1, 1, true},  {868, 3, 2, true},
  };
  for (const Case& c : cases) {
    // Both modes are read at the moment of the question, so no update is needed between the cases.
    g_fakeBattle.stageModes[0] = c.first;
    g_fakeBattle.stageModes[1] = c.second;
    EXPECT_EQ(manager->IsAmbientAllowed(c.id), c.allowed) << c.id << " " << c.first << "/" << c.second;
  }

  // The restart empties the table but keeps the manager, so the pointer taken above still holds.
  // Entry 0 goes from 2 back to 255 and entry 1 loses its 0x18.
  RestartBattleSound();
  EXPECT_EQ(manager->ambientTable[0].value, 255);
  EXPECT_EQ(manager->ambientTable[1].flags, 0);
}

TEST_F(BattleSoundTest, AmbientTableRefusesAMissingFileOrAForeignTable) {
  datawriters::XLTableWriter table({3, 3});
  // The table is well formed apart from its version, so the version is what makes the load refuse
  // it. The refusal must leave the entries unloaded, not half filled.
  table.AddRow({1, 1}).SetVersion(18);
  const Bytes image = table.Build();
  Open(&image);
  CBattleSoundManager* manager = Create();
  EXPECT_FALSE(manager->LoadAmbientTable());
  EXPECT_EQ(manager->ambientTable[0].value, 255);
  ReleaseBattleSoundManager();
  EXPECT_FALSE(LoadAmbientTable()) << "no manager";
}

TEST_F(BattleSoundTest, UnitVoiceBanksFollowTheOfficerRow) {
  Open();
  CBattleSoundManager* manager = Create();
  struct Case {
    int32_t unit;
    bool hasRow;
    int32_t character, model, fourth, editType, bank;
  };
  // Unit 150 gets bank 100 whatever its model. Character 120 uses its model, 7 giving 7, except
  // that model 120 adds the fourth word: 120 + 3 = 123. Character 900 takes the edited officer's
  // voice type and ignores model 7. Without an officer row, or for unit -1, there is no bank.
  const Case cases[] = {
      {150, true, 0, 5, 0, -1, 100},   {3, true, 120, 7, 0, -1, 7},    {3, true, 120, 120, 3, -1, 123},
      {3, true, 120, 124, 2, -1, 121}, {3, true, 900, 7, 0, 77, 77},  {3, true, 900, 7, 0, 122, 122},
      {3, false, 120, 7, 0, -1, -1},   {-1, true, 120, 7, 0, -1, -1},
  };
  for (const Case& c : cases) {
    g_fakeBattle.unit.hasRow = c.hasRow;
    g_fakeBattle.unit.characterId = c.character;
    g_fakeBattle.unit.modelIndex = c.model;
    g_fakeBattle.unit.fourthWord = c.fourth;
    g_fakeBattle.editVoiceType = c.editType;
    EXPECT_EQ(manager->UnitVoiceBank(c.unit), c.bank) << c.unit << " " << c.character << " " << c.model;
  }
}

// -------------------------------------------------------------- the plays ---

TEST_F(BattleSoundTest, PlaysRefuseUnderTheModeFlagsAndWhileHalted) {
  Open();
  CBattleSoundManager* manager = Create();
  const hxsl::Vec4 at{100.0f, 0.0f, 0.0f, 1.0f};
  struct Case {
    uint32_t flagsA;
    bool halt;
    int32_t handleAfter;  // -2: left as it was
  };
  // A unit whose officer record names a row with a loaded bank, so that
  // only the flags or the halt can refuse the action sound and the voice.
  ASSERT_TRUE(AcquireVoiceTypeBank(0));
  g_fakeBattle.unit.hasRow = true;
  g_fakeBattle.unit.characterId = 3000;
  g_fakeBattle.unit.modelIndex = 0;
  // These two plays are the control. They succeed with the same arguments used in the loop, so a
  // refusal there can come only from the flag or the halt of that case.
  int32_t actionHandle = 0;
  ASSERT_TRUE(PlayActionSe(at, 22, 3, &actionHandle, 1.0f)) << "flags 0: the action sound plays";
  ASSERT_TRUE(PlayUnitVoice(1, 3, 1.0f)) << "flags 0: the voice plays";
  // Flag 0x100 refuses before the handle is written, so the caller's value survives; the other
  // refusals set it to 0. It is also the one case here in which a sound without a position still
  // plays.
  const Case cases[] = {{0x100, false, -2}, {0x4, false, 0}, {0x8, false, 0}, {0x80000, false, 0}, {0, true, 0}};
  for (const Case& c : cases) {
    g_fakeBattle.flagsA = c.flagsA;
    if (c.halt) HaltBattleSound();
    // A value that is neither 0 nor a handle given by this call, so a handle left untouched can be
    // told from one that was cleared.
    int32_t handle = 77;
    EXPECT_FALSE(PlayBattleSeAt(&handle, 40, at, 1.0f, 0.0f)) << c.flagsA;
    EXPECT_EQ(handle, c.handleAfter == -2 ? 77 : c.handleAfter) << c.flagsA;
    // A plain battle sound has no position to refuse.
    EXPECT_EQ(PlayBattleSe(40, 1.0f, 0.0f), c.flagsA == 0x100) << c.flagsA;
    // The handle pointer may be null: a caller that does not want the handle gets the same
    // refusal.
    EXPECT_FALSE(PlayActionSe(at, 22, 3, nullptr, 1.0f)) << c.flagsA;
    int32_t action = 77;
    EXPECT_FALSE(PlayActionSe(at, 22, 3, &action, 1.0f)) << c.flagsA;
    EXPECT_EQ(action, c.handleAfter == -2 ? 77 : c.handleAfter) << "a refused action sound: " << c.flagsA;
    EXPECT_FALSE(PlayUnitVoice(1, 3, 1.0f)) << c.flagsA;
    if (c.halt) UnhaltBattleSound();
  }
  g_fakeBattle.flagsA = 0;
  EXPECT_FALSE(manager->halted);
  EXPECT_FALSE(PlayBattleSe(63, 1.0f, 0.0f)) << "a protected id is never a plain battle sound";
  EXPECT_TRUE(PlayBattleSe(40, 1.0f, 0.0f));
  int32_t handle = 0;
  EXPECT_TRUE(PlayBattleSeAt(&handle, 41, at, 1.0f, 0.0f));
  EXPECT_NE(handle, 0);
  EXPECT_FALSE(PlayUnitVoice(1, 150, 1.0f)) << "no unit 150";
  // A unit without a known master row (bank -1) still plays the table's
  // own sounds; only its officer cues need the bank. A bank above 238
  // refuses both.
  struct BankCase {
    bool hasRow;
    int32_t model;
    int32_t index;
    bool plays;
  };
  // Index 30 is table sound 48 and needs no officer bank, so it plays with bank -1, while 630 lies
  // in the officer gap and has no bank to take its cue from. Model 239 gives bank 239, and that
  // turns away table sound 49 as well.
  const BankCase bankCases[] = {{false, 0, 30, true}, {false, 0, 630, false}, {true, 239, 31, false},
                                {true, 239, 630, false}};
  for (const BankCase& c : bankCases) {
    g_fakeBattle.unit.hasRow = c.hasRow;
    g_fakeBattle.unit.modelIndex = c.model;
    int32_t action = 77;
    EXPECT_EQ(PlayActionSe(at, c.index, 3, &action, 1.0f), c.plays) << c.hasRow << " " << c.model << " " << c.index;
    if (c.plays) {
      ASSERT_NE(SlotOf(action), nullptr);
      EXPECT_EQ(SlotOf(action)->id, ActionSeId(c.index));
    } else {
      EXPECT_EQ(action, 0) << "a refused action sound gives no handle";
    }
  }
}

TEST_F(BattleSoundTest, TwoPlayerSoundsNearPlayerTwoAreMovedIntoPlayerOnesSpace) {
  Open();
  CBattleSoundManager* manager = Create();
  g_fakeBattle.flagsA = kBattleModeTwoPlayers;
  g_fakeBattle.players[0] = {0.0f, 0.0f, 0.0f, 1.0f};
  g_fakeBattle.players[1] = {10000.0f, 0.0f, 0.0f, 1.0f};
  // Both cameras have yaw 0 here, so the move into player one's space is a plain shift without a
  // turn.
  soundServices_->battle.cameraSlot = [](int32_t, BattleCameraSlot* out) {
    *out = BattleCameraSlot{};
    return true;
  };
  // Run after each change of the cameras or of the player mode in this test, before
  // ToListenerSpace is asked, so that the placement works from the current cameras.
  UpdateBattleListener();
  struct Case {
    float x, heardX;
  };
  // A sound nearer player two is heard at its offset from that player, added to player one's
  // position. 10100 is 100 past player two and is heard at 100; 9000 is 1000 short of that player
  // and is heard at -1000; 100 is nearer player one and stays.
  const Case cases[] = {{10100.0f, 100.0f}, {100.0f, 100.0f}, {5000.0f, 5000.0f} /* a tie keeps player 1 */,
                        {9000.0f, -1000.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(manager->ToListenerSpace({c.x, 0.0f, 0.0f, 1.0f}).x, c.heardX) << c.x;

  // A protected sound follows whichever player is nearer, every frame.
  int32_t handle = 0;
  ASSERT_TRUE(PlayBattleSeAt(&handle, 63, {10100.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0.0f));
  ASSERT_NE(SlotOf(handle), nullptr);
  EXPECT_FLOAT_EQ(SlotOf(handle)->position.x, 100.0f);
  // Protected sounds are recorded in the tracked list, from which UpdateBattleSound places them
  // again as the players move.
  EXPECT_EQ(manager->tracked[0].handle, handle);
  // The sound at 10100 is now 9900 from player two and 10100 from player one, so it is heard at
  // -9900. The new place is worked out from the original position and not from the 100 it was last
  // moved to.
  g_fakeBattle.players[1] = {20000.0f, 0.0f, 0.0f, 1.0f};
  UpdateBattleSound();
  EXPECT_FLOAT_EQ(SlotOf(handle)->position.x, 10100.0f - 20000.0f);
  // Now 19900 from player two, so player one is nearer and the sound returns to its real place.
  g_fakeBattle.players[1] = {30000.0f, 0.0f, 0.0f, 1.0f};
  UpdateBattleSound();
  EXPECT_FLOAT_EQ(SlotOf(handle)->position.x, 10100.0f) << "nearer player 1 again: where it is";

  // Non-zero, different yaws: a sound 100 along x from player two turns by
  // (yaw 2 - yaw 1) into player one's space: a quarter turn puts it 100
  // behind player one (-z), who stands at (50, 0, 0).
  g_fakeBattle.players[0] = {50.0f, 0.0f, 0.0f, 1.0f};
  g_fakeBattle.players[1] = {10000.0f, 0.0f, 0.0f, 1.0f};
  soundServices_->battle.cameraSlot = [](int32_t slot, BattleCameraSlot* out) {
    *out = BattleCameraSlot{};
    // Only the difference of the yaws turns the sound. The shared 0.5 is there to show that it
    // cancels out, while still giving the listener's front a value other than straight ahead.
    out->yaw = slot == 0 ? 0.5f : 0.5f + 1.57079632679f;
    return true;
  };
  UpdateBattleListener();
  struct Turned {
    hxsl::Vec4 at;
    float x, z;
  };
  // The quarter turn takes +x to -z and +z to +x. An offset of (100, 0) from player two becomes
  // (0, -100) and lands at (50, -100); an offset of (0, 100) becomes (100, 0) and lands at (150,
  // 0).
  const Turned turned[] = {{{10100.0f, 0.0f, 0.0f, 1.0f}, 50.0f, -100.0f},
                           {{10000.0f, 0.0f, 100.0f, 1.0f}, 150.0f, 0.0f}};
  for (const Turned& t : turned) {
    const hxsl::Vec4 heard = manager->ToListenerSpace(t.at);
    EXPECT_NEAR(heard.x, t.x, 0.01f) << t.at.x << "," << t.at.z;
    EXPECT_NEAR(heard.z, t.z, 0.01f) << t.at.x << "," << t.at.z;
  }
  // The listener faces along player one's camera: front (-sin, 0, cos) of
  // its yaw, top straight up.
  const hxsl::Listener& listener = GetSoundManager()->listener;
  EXPECT_NEAR(listener.front.x, -std::sin(0.5f), 1e-4f);
  EXPECT_NEAR(listener.front.z, std::cos(0.5f), 1e-4f);
  EXPECT_NEAR(listener.top.y, 1.0f, 1e-4f);
  EXPECT_NEAR(listener.position.x, 50.0f, 1e-4f);

  // One player: everything is where it is, nothing is tracked.
  g_fakeBattle.flagsA = 0;
  UpdateBattleListener();
  EXPECT_FLOAT_EQ(manager->ToListenerSpace({10100.0f, 0.0f, 0.0f, 1.0f}).x, 10100.0f);
}

// The listener from the first player's camera: at the player's actor,
// facing as the camera does (pitch included); a kind-3 camera in mode 2
// puts it four fifths of the way to the camera's second point and drops
// the pitch. In camera-only play the velocity runs from the camera's point
// to the actor.
TEST_F(BattleSoundTest, TheListenerFollowsTheFirstPlayersCamera) {
  Open();
  CBattleSoundManager* manager = Create();
  g_fakeBattle.players[0] = {1000.0f, 0.0f, 2000.0f, 1.0f};
  // Static so that the lambda below can read it without a capture. The initializer runs once in
  // the life of the process, hence the assignment after it, which covers a repeated run of the
  // test.
  static bool kind3Mode2 = false;
  kind3Mode2 = false;
  soundServices_->battle.cameraSlot = [](int32_t, BattleCameraSlot* out) {
    *out = BattleCameraSlot{};
    out->firstPoint = {0.0f, 100.0f, 0.0f, 1.0f};
    out->secondPoint = {500.0f, 0.0f, 1000.0f, 1.0f};
    out->pitch = 0.3f;
    return true;
  };
  soundServices_->battle.cameraKind3Mode2 = [] { return kind3Mode2; };
  const hxsl::Listener& listener = GetSoundManager()->listener;
  struct Case {
    const char* name;
    bool kind3Mode2;
    uint32_t flags;
    hxsl::Vec4 position, velocity;
    float frontY, frontZ;
  };
  // Camera-only velocity is actor minus first point: (1000 - 0, 0 - 100, 2000 - 0). The kind-3
  // place is first point plus 0.8 of the way to the second: x 0.8 * 500 = 400, y 100 - 0.8 * 100 =
  // 20, z 0.8 * 1000 = 800. A positive pitch tips the front down, hence the minus sign.
  const Case cases[] = {
      {"the actor, pitched", false, 0, {1000.0f, 0.0f, 2000.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, -std::sin(0.3f),
       std::cos(0.3f)},
      {"camera-only velocity", false, kBattleModeCameraOnly, {1000.0f, 0.0f, 2000.0f, 1.0f},
       {1000.0f, -100.0f, 2000.0f, 0.0f}, -std::sin(0.3f), std::cos(0.3f)},
      {"kind 3 in mode 2", true, 0, {400.0f, 20.0f, 800.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, 0.0f, 1.0f},
  };
  for (const Case& c : cases) {
    kind3Mode2 = c.kind3Mode2;
    g_fakeBattle.flagsA = c.flags;
    manager->UpdateListenerFromCamera();
    EXPECT_NEAR(listener.position.x, c.position.x, 1e-3f) << c.name;
    EXPECT_NEAR(listener.position.y, c.position.y, 1e-3f) << c.name;
    EXPECT_NEAR(listener.position.z, c.position.z, 1e-3f) << c.name;
    EXPECT_NEAR(listener.velocity.x, c.velocity.x, 1e-3f) << c.name;
    EXPECT_NEAR(listener.velocity.y, c.velocity.y, 1e-3f) << c.name;
    EXPECT_NEAR(listener.velocity.z, c.velocity.z, 1e-3f) << c.name;
    EXPECT_NEAR(listener.front.y, c.frontY, 1e-4f) << c.name;
    EXPECT_NEAR(listener.front.z, c.frontZ, 1e-4f) << c.name;
  }
  // Without the first player's actor the listener stays where it was.
  soundServices_->battle.playerPosition = [](int32_t, hxsl::Vec4*) { return false; };
  kind3Mode2 = false;
  // The last case left the listener at x = 400, and with the kind-3 switch off a working update
  // would put it at 1000, so 400 shows that nothing was moved.
  manager->UpdateListenerFromCamera();
  EXPECT_NEAR(listener.position.x, 400.0f, 1e-3f);
}

TEST_F(BattleSoundTest, ActionSoundsChooseTheDistantVariantOrTheOfficerCueByTheUnit) {
  Open();
  Create();
  ASSERT_TRUE(AcquireVoiceTypeBank(0));  // officer bank 0
  g_fakeBattle.unit.hasRow = true;
  g_fakeBattle.unit.characterId = 3000;
  g_fakeBattle.unit.modelIndex = 0;
  const hxsl::Vec4 at{100.0f, 0.0f, 0.0f, 1.0f};
  struct Case {
    int32_t index, playerUnit, id;  // the id that sounds
    bool positional;
  };
  // Index 91 is sound 91 + 18 = 109, which has a distant variant; 22 is sound 40, which has none.
  // 625 lies in the gap without table sounds and goes to the officer bank. Ownership decides both
  // the variant and the placement.
  const Case cases[] = {
      {91, -1, 110, true},                   // sound 109 of another unit: its distant variant
      {91, 3, 109, false},                   // the player's own unit: the sound itself, not placed
      {22, -1, 40, true},                    // no distant variant
      {625, -1, kSeOfficerFirst + 4, true},  // officer index 625: cue 4 of the unit's officer bank
      {625, 3, kSeOfficerFirst + 4, false},
  };
  for (const Case& c : cases) {
    // The sound is always asked for unit 3, so writing 3 here makes it the player's own unit and
    // -1 makes it another's.
    g_fakeBattle.playerUnits[0] = c.playerUnit;
    int32_t handle = 0;
    ASSERT_TRUE(PlayActionSe(at, c.index, 3, &handle, 1.0f)) << c.index << "/" << c.playerUnit;
    ASSERT_NE(SlotOf(handle), nullptr) << c.index << "/" << c.playerUnit;
    EXPECT_EQ(SlotOf(handle)->id, c.id) << c.index << "/" << c.playerUnit;
    EXPECT_EQ((SlotOf(handle)->state & kSeSlotPositional) != 0, c.positional) << c.index << "/" << c.playerUnit;
    // The last two cases play the same officer cue, so the first of them must be stopped and its
    // cool-down run out before the second can start.
    StopSe(handle);
    SeFrames(3);  // past the same id's cool-down
  }
}

TEST_F(BattleSoundTest, APlayersRepeatedShoutIsSilencedButReportedDuringTheCooldown) {
  Open();
  CBattleSoundManager* manager = Create();
  ASSERT_TRUE(AcquireVoiceTypeBank(0));  // officer bank 0
  g_fakeBattle.playerUnits[0] = 5;
  g_fakeBattle.unit.hasRow = true;
  g_fakeBattle.unit.characterId = 3000;  // keeps the cue given
  g_fakeBattle.unit.modelIndex = 0;
  // The arguments are cue, unit and volume. A shout of unit 5, which is player one's, starts the
  // cool-down kept for that player.
  ASSERT_TRUE(PlayUnitVoice(4, 5, 1.0f));
  EXPECT_EQ(CountSePlaying(kSeOfficerFirst + 4), 1);
  EXPECT_EQ(manager->playerVoiceCooldown[0], kPlayerVoiceCooldownTicks);
  SeFrames(1);
  // Cue 5 is held back by the cool-down that cue 4 started, so the two share it. The caller is
  // told true, which is why the count of playing sounds is checked as well.
  EXPECT_TRUE(PlayUnitVoice(5, 5, 1.0f)) << "silenced, reported as played";
  EXPECT_EQ(CountSePlaying(kSeOfficerFirst + 5), 0);
  UpdateBattleSound();
  // Each update takes off the ticks of one frame, but at least 1, so the cool-down runs down even
  // when a frame reports no ticks.
  EXPECT_EQ(manager->playerVoiceCooldown[0], kPlayerVoiceCooldownTicks - std::max(1, GetCurrentTicksPerFrame()));
  manager->playerVoiceCooldown[0] = 0;
  EXPECT_TRUE(PlayUnitVoice(5, 5, 1.0f));
  EXPECT_EQ(CountSePlaying(kSeOfficerFirst + 5), 1);
  // Played while the cool-down is full again from the shout just before: cue 7 is neither silenced
  // by it nor changes it.
  EXPECT_TRUE(PlayUnitVoice(7, 5, 1.0f)) << "other cues have no cool-down";
  EXPECT_EQ(manager->playerVoiceCooldown[0], kPlayerVoiceCooldownTicks);
}

// ------------------------------------------------------ loops and halting ---

TEST_F(BattleSoundTest, SoundPointSlotsComeBackWhenAStartGivesNoHandle) {
  Open();
  CBattleSoundManager* manager = Create();
  // Twelve points of one id near player one: more than the slots.
  soundServices_->battle.soundPointCount = [] { return 12; };
  soundServices_->battle.soundPoint = [](int32_t n, hxsl::Vec4* out) {
    *out = {100.0f + static_cast<float>(n), 0.0f, 0.0f, 1.0f};
    return 40;
  };
  // No positional sound may start: every start gives no handle.
  g_fakeBattle.flagsA = kBattleModeNoPositional;
  // With more points than slots and every start refused, a slot kept after a failed start would
  // soon leave none free. The second half of the test then proves that slots are still to be had.
  for (int32_t i = 0; i < 400; ++i) UpdateBattleSound();
  for (const BattlePointSlot& slot : manager->pointSlots) EXPECT_EQ(slot.handle, 0);

  g_fakeBattle.flagsA = 0;
  int32_t playing = 0;
  int32_t most = 0;
  for (int32_t i = 0; i < 400; ++i) {
    UpdateBattleSound();
    SeFrames(1);
    playing = 0;
    for (const BattlePointSlot& slot : manager->pointSlots) {
      // A key of 0xFFFF marks a free slot. The handle is checked too, since a slot may name a
      // sound that has ended.
      if (slot.key != 0xFFFF && slot.handle != 0 && IsSePlaying(slot.handle)) ++playing;
    }
    // Keeps the highest count seen, because the number playing may change from frame to frame and
    // the last frame alone would prove little.
    most = std::max(most, playing);
  }
  EXPECT_GT(most, 0) << "the points play again once positional sounds may start";

  // A point whose id the stage no longer allows stops and frees its slot.
  soundServices_->battle.soundPoint = [](int32_t n, hxsl::Vec4* out) {
    *out = {100.0f + static_cast<float>(n), 0.0f, 0.0f, 1.0f};
    return 829;  // an ambient id: the empty table allows it under no stage mode
  };
  g_fakeBattle.stageModes[0] = 1;  // needs flag bit 1, which no entry has
  // One update is enough to empty the slots: the stage's permission is checked again for points
  // that already hold one, not just when a point starts.
  UpdateBattleSound();
  for (const BattlePointSlot& slot : manager->pointSlots) EXPECT_EQ(slot.key, 0xFFFF);
}

TEST_F(BattleSoundTest, SoundPointsPlayOnlyWithinRangeAndNotWhileHalted) {
  Open();
  CBattleSoundManager* manager = Create();
  soundServices_->battle.soundPointCount = [] { return 2; };
  // Point 1 stands at exactly 3,000, so the limit itself already counts as out of range. The two
  // ids differ, which keeps the points from being taken for one sound.
  soundServices_->battle.soundPoint = [](int32_t n, hxsl::Vec4* out) {
    // Point 0 within 3,000 of player one, point 1 beyond.
    *out = {n == 0 ? 2000.0f : 3000.0f, 0.0f, 0.0f, 1.0f};
    return n == 0 ? 40 : 41;
  };
  HaltBattleSound();
  // As many updates as the second half gets, so that finding no slot taken is due to the halt and
  // not to too short a wait.
  for (int32_t i = 0; i < 200; ++i) UpdateBattleSound();
  for (const BattlePointSlot& slot : manager->pointSlots) EXPECT_EQ(slot.key, 0xFFFF) << "halted";
  UnhaltBattleSound();
  bool near = false;
  for (int32_t i = 0; i < 200; ++i) {
    UpdateBattleSound();
    for (const BattlePointSlot& slot : manager->pointSlots) {
      // The key of a taken slot is the point's number, which is how the two points are told apart.
      EXPECT_NE(slot.key, 1) << "point 1 is out of range";
      if (slot.key == 0 && slot.handle != 0) near = true;
    }
  }
  EXPECT_TRUE(near);
}

TEST_F(BattleSoundTest, AmbientLoopsFollowTheGroundUnderThePlayerAndTheStagesFlags) {
  Open();
  CBattleSoundManager* manager = Create();
  // Ground 830 near the origin, none farther out.
  soundServices_->battle.stageSeForCell = [](int32_t x, int32_t) { return x < 2 ? 830 : -1; };
  UpdateBattleSound();
  // The handles are indexed by sound id from the first ambient id on, in step with the rows of the
  // ambient table.
  const int32_t loop = manager->ambientHandles[830 - kAmbientSeFirst];
  ASSERT_NE(loop, 0);
  EXPECT_TRUE(IsSePlaying(loop));
  UpdateBattleSound();
  EXPECT_EQ(manager->ambientHandles[830 - kAmbientSeFirst], loop) << "a playing loop is kept";

  g_fakeBattle.stageModes[0] = 1;  // asks for flag bit 1, which no loaded entry has
  // The update drops the handle at once, but the sound itself is gone only after the effect
  // manager's next frame, which is why the test runs one before asking whether it plays.
  UpdateBattleSound();
  EXPECT_EQ(manager->ambientHandles[830 - kAmbientSeFirst], 0) << "refused by the stage: stopped";
  SeFrames(1);
  EXPECT_FALSE(IsSePlaying(loop));

  // Mode 0 asks for no flag, so the same ground starts a loop again. The last part needs one
  // running to see it stopped for another reason.
  g_fakeBattle.stageModes[0] = 0;
  UpdateBattleSound();
  ASSERT_NE(manager->ambientHandles[830 - kAmbientSeFirst], 0);
  g_fakeBattle.players[0] = {100000.0f, 0.0f, 0.0f, 1.0f};  // off that ground
  UpdateBattleSound();
  EXPECT_EQ(manager->ambientHandles[830 - kAmbientSeFirst], 0) << "no longer wanted: stopped";
}

TEST_F(BattleSoundTest, CrowdFollowsTheAveragedUnitCount) {
  Open();
  CBattleSoundManager* manager = Create();
  struct Step {
    int32_t units;
    uint32_t frame;
    bool playing;
  };
  // Level = units / 100; above 0.1 plays; only frames divisible by 10 look.
  const Step steps[] = {{10, 0, false}, {11, 0, true}, {5, 3, true}, {10, 10, false}, {30, 20, true}};
  for (const Step& s : steps) {
    g_fakeBattle.unitsNear = s.units;
    g_fakeBattle.frameCounter = s.frame;
    UpdateBattleSound();
    EXPECT_EQ(manager->crowdHandle != 0 && IsSePlaying(manager->crowdHandle), s.playing) << s.units << "@" << s.frame;
  }
  EXPECT_FLOAT_EQ(SlotOf(manager->crowdHandle)->volume, 0.3f);
  HaltBattleSound();
  EXPECT_TRUE(IsBattleSoundHalted());
  UpdateBattleSound();
  EXPECT_EQ(manager->crowdHandle, 0) << "halted: no crowd";
  // No update is called between this and the check of the handle. The frame is still 20 and the
  // count still 30, so the update made inside brings the crowd back.
  UnhaltBattleSound();
  EXPECT_FALSE(IsBattleSoundHalted());
  EXPECT_NE(manager->crowdHandle, 0) << "the hand-back runs an update";
}

TEST_F(BattleSoundTest, SpeechSlotsClearWhenTheirVoiceNeverStartsAndHaltResetsThem) {
  Open();  // no voice tables: no clip loads, so no start comes
  CBattleSoundManager* manager = Create();
  g_fakeBattle.players[0] = {50.0f, 0.0f, 0.0f, 1.0f};
  // The actor's w is 0 on purpose: the slot must hold 1 there, so the manager sets it itself
  // instead of keeping what the query gave.
  soundServices_->battle.actorPosition = [](int32_t, hxsl::Vec4* out) {
    *out = {300.0f, 0.0f, 40.0f, 0.0f};
    return true;
  };
  g_fakeBattle.unit.actor = 9;
  // False because no clip can be loaded, yet slot 1 has already taken the voice id and the
  // position. The channel does not become the active one.
  EXPECT_FALSE(PlayUnitVoiceOnChannel(100, 3));
  EXPECT_EQ(manager->voiceSlots[1].voiceId, 100);
  EXPECT_TRUE(manager->voiceSlots[1].following);
  EXPECT_FLOAT_EQ(manager->voiceSlots[1].position.x, 300.0f);
  EXPECT_FLOAT_EQ(manager->voiceSlots[1].position.w, 1.0f);
  EXPECT_EQ(manager->activeVoiceChannel, -1);

  // Channel 0 outranks the unit voice on channel 1: the line clears slot 1 even though its own
  // voice cannot start either, and becomes the active channel.
  EXPECT_FALSE(PlayVoiceLineOnChannel(200, 0, 0.0f));
  EXPECT_EQ(manager->voiceSlots[1].voiceId, -1) << "a line on channel 0 stops the starting unit voice";
  EXPECT_EQ(manager->voiceSlots[0].voiceId, 200);
  EXPECT_TRUE(manager->voiceSlots[0].starting);
  EXPECT_EQ(manager->activeVoiceChannel, 0);
  // A unit voice that comes while channel 0 is starting is reported as accepted but takes no slot,
  // so true does not mean that anything is heard.
  EXPECT_TRUE(PlayUnitVoiceOnChannel(101, 3)) << "channel 0 still starting: the unit voice waits";
  EXPECT_EQ(manager->voiceSlots[1].voiceId, -1);

  UpdateBattleSound();
  EXPECT_EQ(manager->activeVoiceChannel, -1) << "nothing pending or playing";
  EXPECT_EQ(manager->voiceSlots[0].voiceId, 200) << "a line that does not follow stays until reset";

  SuspendBattleSound();
  EXPECT_TRUE(manager->suspended);
  ResumeBattleSound();
  EXPECT_FALSE(manager->suspended);
  // Any value other than 0 will do; it shows that the halt clears the cool-downs along with the
  // speech slots.
  manager->playerVoiceCooldown[1] = 12;
  HaltBattleSound();
  EXPECT_EQ(manager->voiceSlots[0].voiceId, -1);
  EXPECT_EQ(manager->playerVoiceCooldown[1], 0);
  EXPECT_FALSE(PlayUnitVoiceOnChannel(100, 3)) << "halted";
}

}  // namespace

namespace {

// Copies the library's eleven reverb values into a vector, so that a whole setting compares in one
// check and the copy does not change with the next update.
std::vector<float> LibraryReverb(hxgl::CSoundDevice* device) {
  const float* s = device->GetCore()->reverbSettings;
  return {s, s + 11};
}
std::vector<float> EnvironmentFloats(int32_t preset) {
  // Reads eleven floats on from room, so the preset's fields must lie side by side from there, in
  // the order of the library's own array. Preset -1 gives the default room.
  const float* s = &GetSeEnvironmentPreset(preset).settings.room;
  return {s, s + 11};
}

}  // namespace

TEST_F(BattleSoundTest, TheGroundsPresetReachesTheLibraryAndTheReleasePutsTheDefaultBack) {
  Open();
  CBattleSoundManager* manager = Create();
  // Player 1 on ground 830 (preset 3), player 2 on ground 831 (preset 1):
  // the smaller wins.
  manager->ambientTable[830 - kAmbientSeFirst].value = 3;
  manager->ambientTable[831 - kAmbientSeFirst].value = 1;
  manager->ambientTable[832 - kAmbientSeFirst].value = 9;  // not a preset: never counts
  // Cells 0 and 1 along x are ground 830, cells 2 to 9 are 832 and those from 10 on are 831. A
  // cell is 500 wide, so a player at 20 * 500 stands on 831 and one at 5 * 500 on 832.
  soundServices_->battle.stageSeForCell = [](int32_t x, int32_t) { return x < 2 ? 830 : (x < 10 ? 832 : 831); };
  // The preset goes from the ground to the battle manager, on to the effect manager and into the
  // library; each of the three is checked, to show where a break would be.
  UpdateBattleSound();
  EXPECT_EQ(manager->environment, 3);
  EXPECT_EQ(se_->environment, 3);
  EXPECT_EQ(LibraryReverb(device_), EnvironmentFloats(3));
  EXPECT_FLOAT_EQ(device_->GetCore()->reverbLevel, 0.3f);

  // Player two counts only with this flag. The presets are then 3 and 1, and the smaller, 1, is
  // used.
  g_fakeBattle.flagsA = kBattleModeTwoPlayers;
  g_fakeBattle.players[1] = {20 * 500.0f, 0.0f, 0.0f, 1.0f};
  UpdateBattleSound();
  EXPECT_EQ(manager->environment, 1);
  EXPECT_EQ(LibraryReverb(device_), EnvironmentFloats(1));

  // A ground without a preset: the default room.
  g_fakeBattle.flagsA = 0;
  // Cell 5 is ground 832, whose value 9 is no preset, so the result is -1 and the library gets the
  // default room with its level back at 1.
  g_fakeBattle.players[0] = {5 * 500.0f, 0.0f, 0.0f, 1.0f};
  UpdateBattleSound();
  EXPECT_EQ(manager->environment, -1);
  EXPECT_EQ(LibraryReverb(device_), EnvironmentFloats(-1));
  EXPECT_EQ(device_->GetCore()->reverbLevel, 1.0f);

  // Back on a preset ground, then camera-only play: the default again.
  g_fakeBattle.players[0] = {0.0f, 0.0f, 0.0f, 1.0f};
  UpdateBattleSound();
  EXPECT_EQ(se_->environment, 3);
  g_fakeBattle.flagsA = kBattleModeCameraOnly;
  UpdateBattleSound();
  EXPECT_EQ(se_->environment, -1);
  // Brings preset 3 back before the release; otherwise the default would already be set and the
  // checks after it would prove nothing.
  g_fakeBattle.flagsA = 0;
  UpdateBattleSound();
  ASSERT_EQ(se_->environment, 3);

  ReleaseBattleSoundManager();
  EXPECT_EQ(se_->environment, -1);
  EXPECT_EQ(LibraryReverb(device_), EnvironmentFloats(-1));
}
