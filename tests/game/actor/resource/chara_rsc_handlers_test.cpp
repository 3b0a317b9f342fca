// The request walker and the slot handlers over a synthetic archive: pair
// files of plain Arms models and textures, motion cartridges, and the
// effects and voice banks as recording fakes in the actor services.

#include "game/actor/resource/chara_rsc_handlers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/gfx/dx9_graphics_device.h"
#include "game/actor/core/actor_frame_block.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/chara_motion_ids.h"
#include "game/actor/resource/chara_rsc_files.h"
#include "game/actor/resource/chara_rsc_loads.h"
#include "game/actor/resource/chara_rsc_reads.h"
#include "game/actor/resource/chara_rsc_release.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/archive/linkdata_container.h"
#include "game/data/state/character_record.h"
#include "game/data/tables/message_text_store.h"
#include "pf/gfx.h"
#include "platform/testkit/gfx_capture.h"
#include "tests/game/actor/resource/chara_rsc_read_checks.h"
#include "tests/engine/gfx/recording_test_device.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/support/plain_tex_reader.h"
#include "tools/data_writers/a2g_writer.h"
#include "tools/data_writers/gt1g_writer.h"
#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/m1g_writer.h"
#include "tools/data_writers/motion_cartridge_writer.h"

namespace {

// A resource info whose answers the test sets.
class HandlerTestInfo : public CActRscInfoBase {
 public:
  bool IsValid() const override { return true; }
  int32_t GetCharaId() const override { return chara; }
  bool HasOfficer() const override { return officer; }
  int32_t GetCostume() const override { return costume; }
  int32_t GetAppearanceRow() const override { return row; }
  int32_t GetMotionType() const override { return motionType; }
  void GetExtraParts(int32_t* out) const override {
    for (int32_t i = 0; i < 4; ++i) out[i] = parts[i];
  }
  int32_t GetWeaponType() const override { return weaponType; }
  int32_t GetWeaponId() const override { return weaponId; }
  int32_t GetWeaponVariant() const override { return 0; }
  int32_t GetVoiceId() const override { return voice; }
  int32_t GetItemId() const override { return item; }
  int32_t GetInfoType() const override { return infoType; }

  int32_t chara = 5000;  // no character record
  bool officer = false;
  int32_t costume = 0;
  int32_t row = 10;
  int32_t motionType = -1;
  int32_t parts[4] = {-1, -1, -1, -1};
  int32_t weaponType = -1;
  int32_t weaponId = -1;
  int32_t voice = -1;
  int32_t item = -1;
  int32_t infoType = 0;
};

// What the effect and sound fakes were asked.
struct HandlerNeighbours {
  std::vector<int32_t> effectLoads;
  std::vector<int32_t> effectReleases;
  std::vector<int32_t> slotLoads;     // slot * 1000 + part
  std::vector<int32_t> slotReleases;  // slot
  std::vector<int32_t> voiceLoads;
  std::vector<int32_t> voiceReleases;
  int32_t failEffectType = -2;
  int32_t failEffectSlot = -1;
  bool voiceOk = true;
  int32_t partWeapons[468];
};

HandlerNeighbours& Neighbours() {
  static HandlerNeighbours n;
  return n;
}

constexpr int32_t kHandlerModel = 200;
constexpr int32_t kHandlerTexture = 270;
constexpr int32_t kMotionType = 150;

class CharaRscHandlerTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    ClearActorFlags(~0u);
    BeginActorFrame();
    device_ = MakeRecordingTestDevice("CharaRscHandlerTest");
    ASSERT_NE(device_, nullptr);
    ASSERT_TRUE(CreateActorRscSet());
    set_ = GetActorRscSet();
    loader_->pass = 0;
    loader_->mode = 0;
    loader_->requests = requests_;
    loader_->requestCount = 0;
    model_ = datawriters::BuildM1g(datawriters::SampleM1g());
    datawriters::Gt1gWriter textures("0600");
    datawriters::Gt1gTexture t;
    t.log2Width = 2;
    t.log2Height = 2;
    t.levels = 1;
    t.formatCode = 6;
    textures.Add(t);
    texture_ = textures.Build();
    // No motion in any motion-type row unless a test puts one there.
    for (int32_t r = 0; r < 8; ++r) PutTable(CharaMotionIdTable, r * kMotionTypeRowLength + kMotionType, 0xFFFF);
    HandlerNeighbours& n = Neighbours();
    n = HandlerNeighbours{};
    for (int32_t& w : n.partWeapons) w = -1;
    InstallEngineTexContextReader(&*services_);
    services_->loadWeaponTypeEffect = [](int32_t type) {
      Neighbours().effectLoads.push_back(type);
      return type != Neighbours().failEffectType;
    };
    services_->releaseSharedEffect = [](int32_t key) { Neighbours().effectReleases.push_back(key); };
    services_->loadExtraPartEffect = [](int32_t slot, int32_t part) {
      Neighbours().slotLoads.push_back(slot * 1000 + part);
      return slot != Neighbours().failEffectSlot;
    };
    services_->releaseExtraPartEffect = [](int32_t slot) { Neighbours().slotReleases.push_back(slot); };
    services_->loadVoiceBank = [](int32_t voice) {
      Neighbours().voiceLoads.push_back(voice);
      return Neighbours().voiceOk;
    };
    services_->releaseVoiceBank = [](int32_t voice) { Neighbours().voiceReleases.push_back(voice); };
    services_->extraPartWeapon = [](int32_t part) { return Neighbours().partWeapons[part]; };
  }
  void TearDown() override {
    DestroyActorRscSet();
    while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
    ClearActorFlags(~0u);
    BeginActorFrame();
  }


 public:
  std::vector<uint8_t> PairFile() const {
    datawriters::LinkDataContainerWriter pair(0);
    pair.Add(model_).Add(texture_);
    return pair.Build();
  }
  void PutTable(int32_t table, int32_t index, uint16_t value) {
    std::memcpy(set_->tables.bytes + GetActorRscTableLayout(table).offset + 2 * index, &value, 2);
  }
  void PutPair(int32_t pair, int32_t model, int32_t texture) {
    PutTable(RscPairTable, 2 * pair, static_cast<uint16_t>(model));
    PutTable(RscPairTable, 2 * pair + 1, static_cast<uint16_t>(texture));
  }
  void PutAppearance(int32_t row, int32_t costume, int32_t pair) {
    PutTable(AppearanceRscTable, row * kAppearanceRowValues + 3 + costume, static_cast<uint16_t>(pair));
  }
  // Weapon `weapon`'s eight parts: the given ones, the rest none.
  void PutWeaponRow(int32_t weapon, std::vector<int32_t> parts) {
    for (int32_t i = 0; i < 8; ++i) {
      const int32_t part = i < static_cast<int32_t>(parts.size()) ? parts[i] : -1;
      PutTable(WeaponRscRowTable, weapon * 8 + i, static_cast<uint16_t>(part));
    }
  }
  void PutPartPair(int32_t part, int32_t pair) { PutTable(WeaponPartPairTable, part, static_cast<uint16_t>(pair)); }
  void PutMotion(int32_t row, int32_t motion) {
    PutTable(CharaMotionIdTable, row * kMotionTypeRowLength + kMotionType, static_cast<uint16_t>(motion));
  }

  // Pairs 100..107 of models and textures kHandlerModel + i, kHandlerTexture + i (the
  // files of `missing` left out), two motion cartridges 671 and 673 and the
  // motion pack 600.
  void Start(std::vector<int32_t> missing = {}) {
    datawriters::LinkDataArchiveWriter writer;
    for (int32_t i = 0; i < 8; ++i) {
      bool skip = false;
      for (int32_t m : missing) skip = skip || m == 100 + i;
      if (!skip) writer.AddStored(GetPairFileId(100 + i), PairFile());
    }
    writer.AddStored(GetMotionFileId(671), datawriters::BuildMotionCartridge(datawriters::SampleMotionCartridge()));
    writer.AddStored(GetMotionFileId(673), datawriters::BuildMotionCartridge(datawriters::SampleMotionCartridge()));
    datawriters::LinkDataContainerWriter pack(0);
    pack.Add(datawriters::BuildA2g(datawriters::SampleA2g()));
    writer.AddStored(GetMotionFileId(600), pack.Build());
    ASSERT_TRUE(WriteArchive(writer));
    ASSERT_TRUE(InitFileSystem());
    SetUpActorRscList(set_, 4, 8, 0);
    SetUpActorRscManager(set_, 4, 8, 0, 0, false);
    ASSERT_TRUE(SetUpActorMotionStore(set_, 4, 256 * 1024, 64 * 1024));
    for (int32_t i = 0; i < 8; ++i) PutPair(100 + i, kHandlerModel + i, kHandlerTexture + i);
  }

  int32_t ModelRefs(int32_t id) { return ModelReadRefs(Reads(), id); }
  int32_t TextureRefs(int32_t id) { return TextureReadRefs(Reads(), id); }
  int32_t MotionRefs(int32_t id) { return MotionReadRefs(Reads(), id); }
  CharaRscReadInfoTable* Reads() { return &loader_->readInfos; }
  static void Want(CActRscInfoBase* slot, std::initializer_list<int32_t> steps) {
    for (int32_t k : steps) slot->SetState(RscStepWanted(k));
  }
  static bool Done(const CActRscInfoBase* slot, int32_t k) { return slot->TestState(RscStepDone(k)); }
  void Post(CActRscInfoBase* slot, int32_t kind) {
    requests_[loader_->requestCount].kind = kind;
    requests_[loader_->requestCount].param = -1;
    requests_[loader_->requestCount].slot = slot;
    ++loader_->requestCount;
  }


 protected:
  pf::testkit::GfxCapture capture_;
  hxgl::CDX9GraphicsDevice* device_ = nullptr;
  ActorRscSet* set_ = nullptr;
  std::unique_ptr<CharaRscLoader> loader_ = std::make_unique<CharaRscLoader>();
  CharaRscRequest requests_[8];
  std::vector<uint8_t> model_;
  std::vector<uint8_t> texture_;
  ScopedServices<&GetActorServices, &InstallActorServices> services_;
};

TEST_F(CharaRscHandlerTest, TheWalkerDispatchesByRequestKindAndSlotKindCode) {
  Start();
  PutTable(ItemRscPairTable, 3, 105);
  // Kind 2 on a kind-code-0 slot runs the Player handler, which has no
  // item step: the item stays open.
  HandlerTestInfo viaPlayer;
  viaPlayer.item = 3;
  Want(&viaPlayer, {5});
  HandlerTestInfo plain;
  plain.item = 3;
  Want(&plain, {5});
  // A kind code outside 0..5 loads nothing and is not finished.
  HandlerTestInfo stranger;
  stranger.infoType = 7;
  stranger.item = 3;
  Want(&stranger, {5});
  // Every step done: finished without a read.
  HandlerTestInfo loaded;
  loaded.weaponId = 1;
  Want(&loaded, {0, 1, 2, 4, 5, 6, 7, 8});
  for (int32_t k = 0; k < 9; ++k) loaded.SetState(RscStepDone(k));
  Post(&viaPlayer, CHARA_RSC_REQUEST_PLAYER_LOAD);
  Post(&plain, CHARA_RSC_REQUEST_LOAD);
  Post(&stranger, CHARA_RSC_REQUEST_LOAD);
  Post(&loaded, CHARA_RSC_REQUEST_LOAD);
  Post(&stranger, CHARA_RSC_REQUEST_RELEASE);
  Post(&plain, 9);  // not a request

  EXPECT_EQ(RunCharaRscRequests(loader_.get()), 6);
  EXPECT_EQ(requests_[0].param, 0);
  EXPECT_FALSE(Done(&viaPlayer, 5));
  EXPECT_EQ(requests_[1].param, 0);
  EXPECT_TRUE(Done(&plain, 5));
  EXPECT_EQ(ModelRefs(kHandlerModel + 5), 1);  // the plain slot's item only
  EXPECT_EQ(requests_[2].param, 1);
  EXPECT_FALSE(Done(&stranger, 5));
  EXPECT_EQ(requests_[3].param, 0);
  EXPECT_EQ(requests_[4].param, 0);
  EXPECT_EQ(requests_[5].param, -1);
  EXPECT_TRUE(Neighbours().voiceLoads.empty());
}

TEST_F(CharaRscHandlerTest, AFailedStepLeavesTheEarlierStepsDoneAndTheNextRequestResumesThere) {
  Start({106});
  PutAppearance(10, 0, 100);
  PutMotion(0, 671);  // motion 1 of the set
  PutWeaponRow(7, {20, 21});
  PutPartPair(20, 102);
  PutPartPair(21, 106);  // no file yet
  HandlerTestInfo vorda;
  vorda.motionType = kMotionType;
  vorda.weaponId = 7;
  Want(&vorda, {0, 1, 2});
  Post(&vorda, CHARA_RSC_REQUEST_LOAD);

  RunCharaRscRequests(loader_.get());
  EXPECT_EQ(requests_[0].param, 1);
  EXPECT_TRUE(Done(&vorda, 0));
  EXPECT_TRUE(Done(&vorda, 1));
  EXPECT_FALSE(Done(&vorda, 2));
  EXPECT_EQ(ModelRefs(kHandlerModel), 1);
  EXPECT_EQ(MotionRefs(671), 1);
  EXPECT_EQ(ModelRefs(kHandlerModel + 2), 0);  // the row's first part given back

  // The part now names a pair with a file: only step 2 reads.
  PutPartPair(21, 103);
  requests_[0].param = -1;
  RunCharaRscRequests(loader_.get());
  EXPECT_EQ(requests_[0].param, 0);
  EXPECT_TRUE(Done(&vorda, 2));
  EXPECT_EQ(ModelRefs(kHandlerModel), 1);
  EXPECT_EQ(MotionRefs(671), 1);
  EXPECT_EQ(ModelRefs(kHandlerModel + 2), 1);
  EXPECT_EQ(ModelRefs(kHandlerModel + 3), 1);

  // The release gives every reference back.
  requests_[0].kind = CHARA_RSC_REQUEST_RELEASE;
  RunCharaRscRequests(loader_.get());
  for (int32_t k = 0; k < 3; ++k) EXPECT_FALSE(Done(&vorda, k)) << k;
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(ModelRefs(kHandlerModel + i), 0) << i;
  EXPECT_EQ(MotionRefs(671), 0);
  EXPECT_EQ(set_->armsModels.usedCount, 0);
  EXPECT_EQ(set_->armsTextures.usedCount, 0);
}

TEST_F(CharaRscHandlerTest, InLoaderModeSevenAWeaponRowLoadsAndReleasesItsFirstFourParts) {
  Start();
  PutWeaponRow(9, {30, 31, 32, 33, 34, 35});
  for (int32_t p = 0; p < 6; ++p) PutPartPair(30 + p, 100 + p);
  loader_->mode = 7;
  ASSERT_TRUE(LoadWeaponRscRow(loader_.get(), 9, 0));
  for (int32_t p = 0; p < 6; ++p) EXPECT_EQ(ModelRefs(kHandlerModel + p), p < 4 ? 1 : 0) << p;
  ReleaseWeaponRscRow(loader_.get(), 9, 0);
  for (int32_t p = 0; p < 6; ++p) EXPECT_EQ(ModelRefs(kHandlerModel + p), 0) << p;
  // Weapons outside the table are skipped, not read.
  EXPECT_TRUE(LoadWeaponRscRow(loader_.get(), -1, 0));
  EXPECT_TRUE(LoadWeaponRscRow(loader_.get(), kWeaponIdCount, 0));
  ReleaseWeaponRscRow(loader_.get(), kWeaponIdCount, 0);
}

// Each failing step leaves the read counts, the effect reservations and the
// voice banks as they were before it.
TEST_F(CharaRscHandlerTest, EveryFailingStepGivesBackWhatItTook) {
  Start({106, 107});
  PutTable(ItemRscPairTable, 2, 107);  // no file
  struct Case {
    const char* name;
    int32_t step;
    void (*prepare)(CharaRscHandlerTest* t, HandlerTestInfo* info);
  };
  const Case cases[] = {
      {"motion set: the second motion has no file", 1,
       [](CharaRscHandlerTest* t, HandlerTestInfo* info) {
         t->PutMotion(0, 671);
         t->PutMotion(1, 672);
         info->motionType = kMotionType;
       }},
      {"weapon row: the second part has no file", 2,
       [](CharaRscHandlerTest* t, HandlerTestInfo* info) {
         t->PutWeaponRow(11, {40, 41});
         t->PutPartPair(40, 101);
         t->PutPartPair(41, 106);
         info->weaponId = 11;
       }},
      {"weapon set: an extra part's row fails after the own row and part 0's", 2,
       [](CharaRscHandlerTest* t, HandlerTestInfo* info) {
         t->PutWeaponRow(12, {42});
         t->PutWeaponRow(13, {43});
         t->PutWeaponRow(14, {44});
         t->PutPartPair(42, 101);
         t->PutPartPair(43, 102);
         t->PutPartPair(44, 107);
         Neighbours().partWeapons[5] = 13;
         Neighbours().partWeapons[6] = 14;
         info->officer = true;
         info->parts[0] = 5;
         info->parts[1] = 6;
         info->parts[2] = 468;  // outside the table: skipped
         info->weaponId = 12;
         info->SetState(kRscWeaponSets);
       }},
      {"voice bank refused", 4,
       [](CharaRscHandlerTest*, HandlerTestInfo* info) {
         Neighbours().voiceOk = false;
         info->voice = 20;
       }},
      {"item pair has no file", 5, [](CharaRscHandlerTest*, HandlerTestInfo* info) { info->item = 2; }},
      {"weapon-type effect refused: its reservation goes back", 6,
       [](CharaRscHandlerTest*, HandlerTestInfo* info) {
         Neighbours().failEffectType = 17;
         info->weaponType = 17;
       }},
      {"negative weapon type: no load", 6, [](CharaRscHandlerTest*, HandlerTestInfo*) {}},
      {"third extra-part slot refused", 7,
       [](CharaRscHandlerTest*, HandlerTestInfo* info) {
         Neighbours().failEffectSlot = 2;
         info->officer = true;
         info->parts[0] = 3;
         info->parts[1] = 4;
         info->parts[2] = 5;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Neighbours().voiceOk = true;
    Neighbours().failEffectType = -2;
    Neighbours().failEffectSlot = -1;
    Neighbours().effectLoads.clear();
    Neighbours().effectReleases.clear();
    Neighbours().slotLoads.clear();
    Neighbours().slotReleases.clear();
    HandlerTestInfo info;
    c.prepare(this, &info);
    Want(&info, {c.step});
    EXPECT_FALSE(LoadCharaRscSlot(loader_.get(), &info));
    EXPECT_FALSE(Done(&info, c.step));
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(ModelRefs(kHandlerModel + i), 0) << i;
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(TextureRefs(kHandlerTexture + i), 0) << i;
    EXPECT_EQ(MotionRefs(671), 0);
    EXPECT_EQ(set_->armsModels.usedCount, 0);
    // Every effect set or slot taken was given back.
    EXPECT_EQ(Neighbours().effectLoads, Neighbours().effectReleases);
    std::vector<int32_t> slotsTaken;
    for (size_t i = 0; i + 1 < Neighbours().slotLoads.size(); ++i) slotsTaken.push_back(Neighbours().slotLoads[i] / 1000);
    EXPECT_EQ(slotsTaken, Neighbours().slotReleases);
  }
}

TEST_F(CharaRscHandlerTest, PlayerEffectSetsFailingOnTheSecondWeaponGiveBackTheFirstTwo) {
  Start();
  HandlerTestInfo player;
  player.infoType = 1;
  player.weaponType = 30;  // the second current weapon type is none
  Want(&player, {6});
  EXPECT_FALSE(LoadPlayerCharaRscSlot(loader_.get(), &player));
  EXPECT_EQ(Neighbours().effectLoads, (std::vector<int32_t>{0, 30}));
  EXPECT_EQ(Neighbours().effectReleases, (std::vector<int32_t>{30, 0}));
}

TEST_F(CharaRscHandlerTest, TheTalkSlotReleasesOnlyTheTalkMotionsItLoaded) {
  datawriters::LinkDataArchiveWriter writer;
  for (int32_t m = 422; m <= 424; ++m) {
    writer.AddStored(GetMotionFileId(m), datawriters::BuildMotionCartridge(datawriters::SampleMotionCartridge()));
  }
  ASSERT_TRUE(WriteArchive(writer));
  ASSERT_TRUE(InitFileSystem());
  ASSERT_TRUE(SetUpActorMotionStore(set_, 8, 512 * 1024, 64 * 1024));
  // Another holder (a resident load) keeps 423.
  ASSERT_TRUE(LoadCharaMotionFile(Reads(), 423));
  HandlerTestInfo talk;
  talk.infoType = 2;
  Want(&talk, {1});
  CActTalkRscInfo real;  // the slot record keeps what it took
  Want(&real, {1});

  // Flags 0, 2 and 5: 427 has no file, so 422 and 424 go back again.
  loader_->talkFlags[0] = loader_->talkFlags[2] = loader_->talkFlags[5] = 1;
  EXPECT_FALSE(LoadTalkCharaRscSlot(loader_.get(), &real));
  EXPECT_EQ(MotionRefs(422), 0);
  EXPECT_EQ(MotionRefs(424), 0);
  EXPECT_FALSE(Done(&real, 1));

  loader_->talkFlags[5] = 0;
  ASSERT_TRUE(LoadTalkCharaRscSlot(loader_.get(), &real));
  EXPECT_TRUE(Done(&real, 1));
  EXPECT_EQ(MotionRefs(422), 1);
  EXPECT_EQ(MotionRefs(424), 1);
  ReleaseTalkCharaRscSlot(loader_.get(), &real);
  EXPECT_FALSE(Done(&real, 1));
  EXPECT_EQ(MotionRefs(422), 0);
  EXPECT_EQ(MotionRefs(424), 0);
  EXPECT_EQ(MotionRefs(423), 1);  // the other holder's reference stays

  // No flag set: the step is done at once.
  loader_->talkFlags[0] = loader_->talkFlags[2] = 0;
  EXPECT_TRUE(LoadTalkCharaRscSlot(loader_.get(), &real));
  EXPECT_TRUE(Done(&real, 1));
  (void)talk;
}

TEST_F(CharaRscHandlerTest, RigDataIsSharedByCountAndAFailedReadFreesTheRecord) {
  datawriters::LinkDataArchiveWriter writer;
  datawriters::LinkDataContainerWriter rigs(0);
  for (int32_t i = 0; i <= 100; ++i) rigs.Add(std::vector<uint8_t>(16, static_cast<uint8_t>(i)));
  writer.AddStored(30000, rigs.Build());
  ASSERT_TRUE(WriteArchive(writer));
  ASSERT_TRUE(InitFileSystem());
  LinkDataContainer first;
  ASSERT_TRUE(first.Load(30000, 0));
  RigDataArea area;
  area.containers[0] = &first;
  const uint32_t before = Heap().GetFreeBytes();

  EXPECT_TRUE(AcquireRigData(500, &area));  // no rig data: nothing kept
  EXPECT_TRUE(AcquireRigData(100, &area));
  EXPECT_TRUE(AcquireRigData(100, &area));
  EXPECT_EQ(area.records[0].modelId, 100);
  EXPECT_EQ(area.records[0].count, 2);
  EXPECT_EQ(static_cast<const uint8_t*>(area.records[0].data)[0], 100);
  EXPECT_EQ(area.records[0].size, 16u);  // the worker copies no more than was read
  // Sub-file 101 does not exist; the second container has no file.
  EXPECT_FALSE(AcquireRigData(1913, &area));
  EXPECT_FALSE(AcquireRigData(9605, &area));
  EXPECT_EQ(area.records[1].modelId, -1);
  ReleaseRigData(100, &area);
  EXPECT_EQ(area.records[0].count, 1);
  ReleaseRigData(100, &area);
  EXPECT_EQ(area.records[0].modelId, -1);
  EXPECT_EQ(Heap().GetFreeBytes(), before);
  // Without a rig block only models without rig data are acquired.
  EXPECT_TRUE(AcquireRigData(500, nullptr));
  EXPECT_FALSE(AcquireRigData(100, nullptr));
  ReleaseRigData(100, nullptr);
}

// A voice of the forces' bodies loads its extra motion under the remapped
// voice: its release gives back that reference, not another voice's.
TEST_F(CharaRscHandlerTest, AnExtraMotionReferenceGoesBackUnderTheRemappedVoice) {
  Start();
  CActMotionRscMgr* motions = &set_->motions;
  constexpr int32_t kFirstExtraMotionColumn = 5;
  const int32_t remapped = 149 + GetKeyCodeTable(189);
  PutTable(VoiceRscTable, 189 * kVoiceRscColumns + kFirstExtraMotionColumn, 700);
  PutTable(VoiceRscTable, remapped * kVoiceRscColumns + kFirstExtraMotionColumn, 800);
  motions->extraPackKeys[1] = remapped;
  const int32_t id = kMotionExtraPackFirstId + 1;
  ASSERT_EQ(GetExtraMotionIdForVoice(remapped, motions), id);
  ASSERT_EQ(BeginMotionRead(Reads(), id), CHARA_RSC_READ_NEW);
  HandlerTestInfo info;
  info.voice = 189;
  ReleaseExtraMotionRef(&info, Reads());
  EXPECT_FALSE(IsMotionReadMarked(Reads(), id));
  motions->extraPackKeys[1] = -1;
}

// Voice packs from the motion archive: voice 0 has entries 0-1 (two
// motions), voice 1 entries 2-3 (bytes no motion can be made of).
class ExtraMotionGiveBackTest : public CharaRscHandlerTest {
 protected:
  void StartVoices() {
    const std::vector<uint8_t> motion = datawriters::BuildA2g(datawriters::SampleA2g());
    const std::vector<uint8_t> junk(24, 0xAB);
    datawriters::LinkDataContainerWriter archive(0);
    archive.Add(motion).Add(motion).Add(junk).Add(junk);
    datawriters::LinkDataArchiveWriter writer;
    writer.AddStored(kMotionArchiveIndexFileId, archive.Build());
    ASSERT_TRUE(WriteArchive(writer));
    ASSERT_TRUE(InitFileSystem());
    constexpr int32_t kFirstExtraMotionColumn = 5;
    for (int32_t v = 0; v < 3; ++v) PutTable(VoiceRscTable, v * kVoiceRscColumns + kFirstExtraMotionColumn, 2 * v);
    for (int32_t v = 3; v < kVoiceIdCount; ++v) PutTable(VoiceRscTable, v * kVoiceRscColumns + kFirstExtraMotionColumn, 0xFFFF);
    ASSERT_TRUE(SetUpActorMotionStore(set_, 4, 256 * 1024, 64 * 1024));
    baseline_ = Heap().GetFreeBytes();
  }
  // No voice pack keeps a key, an entry or a block, no voice file is held
  // and the heap is back where it was.
  void ExpectNothingLeft() {
    CActMotionRscMgr* motions = &set_->motions;
    for (uint32_t k = 1; k <= kMotionVoicePackCount; ++k) {
      const int32_t id = kMotionExtraPackFirstId + static_cast<int32_t>(k);
      EXPECT_EQ(motions->extraPackKeys[k], -1) << k;
      EXPECT_EQ(motions->extraPacks[k].usedCount, 0) << k;
      EXPECT_EQ(FindBlockAllocator(&motions->poolA, id), nullptr) << k;
      EXPECT_FALSE(IsMotionReadMarked(Reads(), id)) << k;
    }
    for (void* buffer : motions->packBuffers) EXPECT_EQ(buffer, nullptr);
    for (hxgl::CMotionData2* cell : motions->motionIndex) EXPECT_EQ(cell, nullptr);
    EXPECT_EQ(Heap().GetFreeBytes(), baseline_);
  }

  uint32_t baseline_ = 0;
};

TEST_F(ExtraMotionGiveBackTest, WithoutAFreeReadInfoTheLoadedVoicePackGoesBackWhole) {
  StartVoices();
  for (int32_t id = 0; id < kCharaRscMotionReadInfos; ++id) ASSERT_EQ(BeginMotionRead(Reads(), id), CHARA_RSC_READ_NEW);
  HandlerTestInfo info;
  info.voice = 0;
  EXPECT_FALSE(LoadExtraMotion(&info, Reads()));
  for (int32_t id = 0; id < kCharaRscMotionReadInfos; ++id) EndMotionRead(Reads(), id);
  ExpectNothingLeft();

  // Once a read info is free the pack loads once, into a clean pack.
  ASSERT_TRUE(LoadExtraMotion(&info, Reads()));
  const int32_t id = GetExtraMotionIdForVoice(0, &set_->motions);
  CActMotionRscPack* pack = &set_->motions.extraPacks[id - kMotionExtraPackFirstId];
  EXPECT_EQ(pack->usedCount, 2);
  EXPECT_EQ(MotionRefs(id), 1);
  EXPECT_NE(set_->motions.motionIndex[kMotionCommonIndexCells + 1], nullptr);
  EXPECT_EQ(set_->motions.motionIndex[kMotionCommonIndexCells + 1], FindCreatedRscEntry(pack, 1));
  ReleaseExtraMotionRef(&info, Reads());
  ExpectNothingLeft();
}

TEST_F(ExtraMotionGiveBackTest, APackWhoseMotionsCannotBeMadeLeavesNothingPointingIntoItsFreedFiles) {
  StartVoices();
  HandlerTestInfo bad;
  bad.voice = 1;
  EXPECT_FALSE(LoadExtraMotion(&bad, Reads()));
  ExpectNothingLeft();
  // A second try fails the same way, without piling entries up.
  EXPECT_FALSE(LoadExtraMotion(&bad, Reads()));
  ExpectNothingLeft();
  // The pack it used is free for another voice.
  HandlerTestInfo good;
  good.voice = 0;
  ASSERT_TRUE(LoadExtraMotion(&good, Reads()));
  EXPECT_EQ(GetExtraMotionIdForVoice(0, &set_->motions), kMotionExtraPackFirstId + 1);
  ReleaseExtraMotionRef(&good, Reads());
  ExpectNothingLeft();
}

TEST_F(ExtraMotionGiveBackTest, APackInTheManagerWithoutThisLoadersReferenceIsKeptOrLoadedAfreshNeverIntoItself) {
  StartVoices();
  HandlerTestInfo info;
  info.voice = 0;
  ASSERT_TRUE(LoadExtraMotion(&info, Reads()));
  const int32_t id = GetExtraMotionIdForVoice(0, &set_->motions);
  CActMotionRscPack* pack = &set_->motions.extraPacks[id - kMotionExtraPackFirstId];
  hxgl::CMotionData2* shown = set_->motions.motionIndex[kMotionCommonIndexCells];
  ASSERT_NE(shown, nullptr);
  // The reference goes without the pack (a loader that lost its table):
  // the complete pack is taken over as it stands.
  EndMotionRead(Reads(), id);
  ASSERT_TRUE(LoadExtraMotion(&info, Reads()));
  EXPECT_EQ(pack->usedCount, 2);
  EXPECT_EQ(MotionRefs(id), 1);
  EXPECT_EQ(set_->motions.motionIndex[kMotionCommonIndexCells], shown);
  ReleaseExtraMotionRef(&info, Reads());
  ExpectNothingLeft();

  // A pack the manager filled but never finished (waiting entries, files
  // still read, no block) is given back and loaded afresh.
  ASSERT_TRUE(LoadExtraMotionForVoice(&set_->motions, 0));
  ASSERT_TRUE(LoadExtraMotion(&info, Reads()));
  EXPECT_EQ(pack->usedCount, 2);
  EXPECT_NE(FindCreatedRscEntry(pack, 0), nullptr);
  ReleaseExtraMotionRef(&info, Reads());
  ExpectNothingLeft();
}

// A pack given back before its motions were made frees the voice files it
// read (one per motion of its voice) and no other cell's.
TEST_F(ExtraMotionGiveBackTest, AnUnfinishedPackFreesOnlyItsOwnVoiceFiles) {
  // Another load's file, taken before the baseline.
  void* other = Heap().AllocBlock(16);
  ASSERT_NE(other, nullptr);
  StartVoices();
  CActMotionRscMgr* motions = &set_->motions;
  ASSERT_TRUE(LoadExtraMotionForVoice(motions, 0));
  const int32_t id = GetExtraMotionIdForVoice(0, motions);
  ASSERT_NE(motions->packBuffers[0], nullptr);
  ASSERT_NE(motions->packBuffers[1], nullptr);
  motions->packBuffers[5] = other;

  GiveBackExtraMotionLoad(id, motions);

  EXPECT_EQ(motions->packBuffers[0], nullptr);
  EXPECT_EQ(motions->packBuffers[1], nullptr);
  EXPECT_EQ(motions->packBuffers[5], other);
  motions->packBuffers[5] = nullptr;
  ExpectNothingLeft();
  Heap().Free(other);
}

// The resident resources of a scene: which the scene release and the
// tear-down give back by the actor mode flags and the loader's mode, and
// the resident load that balances them.
class ResidentRscTest : public CharaRscHandlerTest {
 protected:
  static constexpr int32_t kRowPair = 101;  // row 2,917's pair: model 201, texture 271
  static constexpr int32_t kResidentMotions[] = {1278, 415, 416, 418, 419, 422, 423, 424, 425, 426, 510,
                                                 77,   78,  79,  80,  81,  82,  83,  431, 432};

  void SetUp() override {
    CharaRscHandlerTest::SetUp();
    Start();
    // Room for every resident motion at once.
    ShutdownMotionRscMgr(&set_->motions);
    ASSERT_TRUE(SetUpActorMotionStore(set_, 24, 1024 * 1024, 64 * 1024));
    PutAppearance(2917, 0, kRowPair);
    // No weapon part names a pair unless a test says so.
    for (int32_t cell : {3586, 3592, 3593, 3599}) PutPartPair(cell, 0xFFFF);
  }
  void TearDown() override {
    ClearActorFlags(~0u);
    BeginActorFrame();
    CharaRscHandlerTest::TearDown();
  }
  void Scene(uint32_t flags, int32_t mode) {
    ClearActorFlags(~0u);
    SetActorFlags(flags);
    BeginActorFrame();
    loader_->mode = mode;
  }
  // One loader reference of every id a resident release could reach.
  void MarkEveryResident() {
    for (int32_t id : {6819, 6820, 6821, 302, kHandlerTexture + 1}) ASSERT_EQ(BeginTextureRead(-1, id, Reads()), CHARA_RSC_READ_NEW);
    for (int32_t id : {511, kHandlerModel + 1}) ASSERT_EQ(BeginModelRead(-1, id, Reads()), CHARA_RSC_READ_NEW);
    for (int32_t id : kResidentMotions) ASSERT_EQ(BeginMotionRead(Reads(), id), CHARA_RSC_READ_NEW);
  }
  // The ids whose reference went.
  std::vector<int32_t> Released() {
    std::vector<int32_t> out;
    for (int32_t id : {6819, 6820, 6821, 302, kHandlerTexture + 1}) {
      if (TextureRefs(id) == 0) out.push_back(id);
    }
    for (int32_t id : {511, kHandlerModel + 1}) {
      if (ModelRefs(id) == 0) out.push_back(-id);  // models negative
    }
    for (int32_t id : kResidentMotions) {
      if (MotionRefs(id) == 0) out.push_back(10000 + id);  // motions from 10,000
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  bool NothingReferenced() { return NoCharaRscReadReferenced(Reads()); }
  // Cartridges for every resident motion but the pack 1,278.
  void WriteResidentMotions() {
    datawriters::LinkDataArchiveWriter writer;
    for (int32_t i = 0; i < 8; ++i) writer.AddStored(GetPairFileId(100 + i), PairFile());
    for (int32_t id : kResidentMotions) {
      if (id == 1278) continue;
      writer.AddStored(GetMotionFileId(id), datawriters::BuildMotionCartridge(datawriters::SampleMotionCartridge()));
    }
    ASSERT_TRUE(WriteArchive(writer));
    ASSERT_TRUE(InitFileSystem());
  }
};

TEST_F(ResidentRscTest, EachReleaseGivesBackItsResidentsByModeFlagsAndLoaderMode) {
  const std::vector<int32_t> textures = {6819, 6820, 6821};
  auto motions = [](std::initializer_list<int32_t> ids) {
    std::vector<int32_t> out;
    for (int32_t id : ids) out.push_back(10000 + id);
    return out;
  };
  auto join = [](std::initializer_list<std::vector<int32_t>> parts) {
    std::vector<int32_t> out;
    for (const std::vector<int32_t>& p : parts) out.insert(out.end(), p.begin(), p.end());
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::vector<int32_t> row = {-(kHandlerModel + 1), kHandlerTexture + 1};
  const std::vector<int32_t> battle = join({{-511, 302}, motions({1278, 431, 415})});
  struct Case {
    const char* name;
    uint32_t flags;
    int32_t mode;
    bool teardown;
    std::vector<int32_t> released;
  };
  const Case cases[] = {
      {"event scene release", kActorModeEvent, 7, false, join({textures, motions({82}), row})},
      {"event tear-down", kActorModeEvent, 7, true, join({textures, row})},
      {"gallery scene release", kActorModeGallery, 8, false,
       join({textures, motions({1278, 422, 423, 424, 425, 426, 415}), row})},
      {"gallery tear-down", kActorModeGallery, 8, true, join({textures, motions({1278, 415, 416, 418, 419}), row})},
      // A gallery talk (0x4 with 0x2): the gallery's residents and the event's motion 82.
      {"gallery event scene release", kActorModeGallery | kActorModeEvent, 8, false,
       join({textures, motions({1278, 422, 423, 424, 425, 426, 415, 82}), row})},
      {"gallery event tear-down", kActorModeGallery | kActorModeEvent, 8, true,
       join({textures, motions({1278, 415, 416, 418, 419}), row})},
      {"edit tear-down", kActorModeEditGallery, 9, true,
       join({textures, motions({415, 416, 510, 77, 78, 79, 80, 81, 82, 83, 431, 432}), row})},
      {"edit scene release", kActorModeEditGallery, 9, false, join({textures, battle, row})},
      {"battle scene release", kActorModeBattle, 0, false, join({textures, battle, row})},
      {"battle tear-down", kActorModeBattle, 0, true, join({textures, battle, row})},
      // The scene's pass-1 release has put the loader in mode 6 already.
      {"event scene release after pass 1", kActorModeEvent, 6, false, join({textures, motions({82}), row})},
      {"gallery tear-down after pass 1", kActorModeGallery, 6, true,
       join({textures, motions({1278, 415, 416, 418, 419}), row})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reads()->Reset();
    Scene(c.flags, c.mode);
    MarkEveryResident();
    if (c.teardown) {
      ReleaseResidentCharaRsc(loader_.get());
    } else {
      ResetActorRscSetPending(loader_.get());
    }
    EXPECT_EQ(Released(), c.released);
    EXPECT_EQ(loader_->pass, 0);
    EXPECT_EQ(loader_->mode, 6);
  }
}

TEST_F(ResidentRscTest, TheResidentLoadBalancesBothReleases) {
  WriteResidentMotions();
  const uint32_t before = Heap().GetFreeBytes();
  struct Case {
    const char* name;
    uint32_t flags;
    int32_t mode;
    std::vector<int32_t> sceneOnly;  // motions only the scene release gives back
  };
  const Case cases[] = {
      {"battle", kActorModeBattle, 0, {}},
      {"event", kActorModeEvent, 7, {82}},
      {"gallery", kActorModeGallery, 8, {422, 423, 424, 425, 426}},
      {"edit", kActorModeEditGallery, 9, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene(c.flags, c.mode);
    // Textures 6,819..6,821 and pack 1,278 have no file: they load nothing.
    EXPECT_FALSE(LoadCharaRscResidents(loader_.get()));
    EXPECT_EQ(ModelRefs(kHandlerModel + 1), 1);
    ReleaseResidentCharaRsc(loader_.get());
    for (int32_t id : kResidentMotions) EXPECT_EQ(MotionRefs(id), std::count(c.sceneOnly.begin(), c.sceneOnly.end(), id)) << id;
    loader_->mode = c.mode;
    ResetActorRscSetPending(loader_.get());
    EXPECT_TRUE(NothingReferenced());
    EXPECT_EQ(set_->motions.usedCount, 0);
    EXPECT_EQ(Heap().GetFreeBytes(), before);
  }
}

// The battle residents the flags name: actor flag 0x1000 (part 3,586's
// pair), 0x80 (part 3,593's pairs at offsets 0, 1 and 4) and the stage's
// flag 0x80 (weapon 4,934's row) load with the residents and go back with
// either release.
TEST_F(ResidentRscTest, TheFlaggedBattleResidentsLoadAndGoBackWithEitherRelease) {
  WriteResidentMotions();
  const uint32_t before = Heap().GetFreeBytes();
  PutPartPair(3586, 102);
  PutPartPair(3593, 103);  // offsets 0, 1 and 4: pairs 103, 104 and 107
  PutPartPair(3500, 105);
  PutWeaponRow(4934, {3500});
  static uint32_t stageFlags = 0;
  services_->activeStageSetFlags = [] { return stageFlags; };
  struct Case {
    const char* name;
    uint32_t actorFlags;
    uint32_t stage;
    std::vector<int32_t> pairs;
  };
  const Case cases[] = {{"actor flag 0x1000", kActorModeBattle | 0x1000, 0, {102}},
                        {"actor flag 0x80", kActorModeBattle | 0x80, 0, {103, 104, 107}},
                        {"stage flag 0x80", kActorModeBattle, 0x80, {105}}};
  for (const Case& c : cases) {
    for (bool teardownFirst : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (teardownFirst ? ", tear-down first" : ", scene release first"));
      stageFlags = c.stage;
      Scene(c.actorFlags, 0);
      EXPECT_FALSE(LoadCharaRscResidents(loader_.get()));  // the shared textures and pack 1,278 have no file
      for (int32_t pair : {102, 103, 104, 105, 106, 107}) {
        const bool named = std::count(c.pairs.begin(), c.pairs.end(), pair) != 0;
        EXPECT_EQ(ModelRefs(kHandlerModel + pair - 100), named ? 1 : 0) << pair;
        EXPECT_EQ(TextureRefs(kHandlerTexture + pair - 100), named ? 1 : 0) << pair;
      }
      if (teardownFirst) {
        ReleaseResidentCharaRsc(loader_.get());
      } else {
        ResetActorRscSetPending(loader_.get());
      }
      for (int32_t pair : c.pairs) EXPECT_EQ(ModelRefs(kHandlerModel + pair - 100), 0) << pair;
      loader_->mode = 0;
      if (teardownFirst) {
        ResetActorRscSetPending(loader_.get());
      } else {
        ReleaseResidentCharaRsc(loader_.get());
      }
      EXPECT_TRUE(NothingReferenced());
      EXPECT_EQ(Heap().GetFreeBytes(), before);
    }
  }
  stageFlags = 0;
}

// A resident whose load failed took no reference: a slot kept across the
// release that holds the same id keeps its own.
TEST_F(ResidentRscTest, AFailedResidentLoadLeavesAnotherHoldersReference) {
  WriteResidentMotions();
  for (bool teardown : {false, true}) {
    SCOPED_TRACE(teardown);
    Scene(kActorModeBattle, 0);
    // Textures 6,819..6,821 and pack 1,278 have no file.
    EXPECT_FALSE(LoadCharaRscResidents(loader_.get()));
    ASSERT_EQ(TextureRefs(6819), 0);
    ASSERT_EQ(BeginTextureRead(-1, 6819, Reads()), CHARA_RSC_READ_NEW);
    ASSERT_EQ(BeginMotionRead(Reads(), 1278), CHARA_RSC_READ_NEW);
    if (teardown) {
      ReleaseResidentCharaRsc(loader_.get());
    } else {
      ResetActorRscSetPending(loader_.get());
    }
    EXPECT_EQ(TextureRefs(6819), 1);
    EXPECT_EQ(MotionRefs(1278), 1);
    EXPECT_EQ(MotionRefs(431), 0);  // a loaded resident still goes
    EndTextureRead(Reads(), 6819, -1);
    EndMotionRead(Reads(), 1278);
    loader_->mode = 0;
    if (teardown) {
      ResetActorRscSetPending(loader_.get());
    } else {
      ReleaseResidentCharaRsc(loader_.get());
    }
    EXPECT_TRUE(NothingReferenced());
  }
}

// A talk motion the gallery holds as a resident keeps its resident
// reference when the Talk slot that shared it is released.
TEST_F(ResidentRscTest, ATalkReleaseKeepsAResidentTalkMotion) {
  WriteResidentMotions();
  Scene(kActorModeGallery, 8);
  LoadCharaRscResidents(loader_.get());
  ASSERT_EQ(MotionRefs(422), 1);
  CActTalkRscInfo talk;
  talk.SetState(RscStepWanted(1));
  loader_->talkFlags[0] = 1;
  ASSERT_TRUE(LoadTalkCharaRscSlot(loader_.get(), &talk));
  EXPECT_EQ(MotionRefs(422), 2);
  loader_->mode = 6;
  ReleaseTalkCharaRscSlot(loader_.get(), &talk);
  EXPECT_EQ(MotionRefs(422), 1);
  EXPECT_NE(FindRscEntryByKeyB(&set_->motions, 422, -1), nullptr);
  loader_->talkFlags[0] = 0;
  loader_->mode = 8;
  ResetActorRscSetPending(loader_.get());
  EXPECT_EQ(MotionRefs(422), 0);
  EXPECT_EQ(FindRscEntryByKeyB(&set_->motions, 422, -1), nullptr);
  ReleaseResidentCharaRsc(loader_.get());
}

TEST_F(CharaRscHandlerTest, AMotionGoesWithItsLastReferenceAPackThroughThePackRelease) {
  Start();
  CActMotionRscMgr* motions = &set_->motions;
  // 671 is a plain cartridge: its entry goes with the last reference.
  ASSERT_TRUE(LoadCharaMotionFile(Reads(), 671));
  ASSERT_TRUE(LoadCharaMotionFile(Reads(), 671));
  ReleaseCharaMotion(Reads(), 671);
  EXPECT_NE(FindRscEntryByKeyB(motions, 671, -1), nullptr);
  ReleaseCharaMotion(Reads(), 671);
  EXPECT_EQ(FindRscEntryByKeyB(motions, 671, -1), nullptr);
  // Not referenced: left alone.
  ReleaseCharaMotion(Reads(), 671);
  EXPECT_EQ(MotionRefs(671), 0);
  // 600 lies in a pack range: the held pack goes.
  ASSERT_TRUE(LoadCharaMotionFile(Reads(), 600));
  ASSERT_EQ(motions->packHolder.motionId, 600);
  ReleaseCharaMotion(Reads(), 600);
  EXPECT_NE(motions->packHolder.motionId, 600);
  EXPECT_EQ(motions->packHolder.pack.usedCount, 0);
}

TEST_F(CharaRscHandlerTest, TheCommonExtraMotionIsBuiltOnceFromTheRowsEntriesAndSharedByCount) {
  datawriters::LinkDataArchiveWriter writer;
  const std::vector<uint8_t> motion = datawriters::BuildA2g(datawriters::SampleA2g());
  datawriters::LinkDataContainerWriter pack(0);
  for (int32_t i = 0; i < 12; ++i) pack.Add(motion);
  writer.AddStored(23085, pack.Build());
  ASSERT_TRUE(WriteArchive(writer));
  ASSERT_TRUE(InitFileSystem());
  ASSERT_TRUE(SetUpActorMotionStore(set_, 4, 256 * 1024, 64 * 1024));
  const uint32_t before = Heap().GetFreeBytes();
  CActMotionRscPack* common = &set_->motions.extraPacks[1296 - kMotionExtraPackFirstId];
  HandlerTestInfo a;
  a.row = 2;
  HandlerTestInfo b;
  b.row = 2;
  ASSERT_TRUE(LoadCommonExtraMotion(Reads(), &a));
  EXPECT_EQ(common->usedCount, 3);  // entries 6, 7 and 8
  ASSERT_TRUE(LoadCommonExtraMotion(Reads(), &b));
  EXPECT_EQ(MotionRefs(1296), 2);
  EXPECT_EQ(common->usedCount, 3);
  // No row of its own, or an edit character: nothing needed.
  HandlerTestInfo outside;
  outside.row = 100;
  EXPECT_TRUE(LoadCommonExtraMotion(Reads(), &outside));
  ReleaseCommonExtraMotion(&outside, Reads());
  EXPECT_EQ(MotionRefs(1296), 2);

  ReleaseCommonExtraMotion(&a, Reads());
  EXPECT_EQ(common->usedCount, 3);
  ReleaseCommonExtraMotion(&b, Reads());
  EXPECT_EQ(MotionRefs(1296), 0);
  EXPECT_EQ(common->usedCount, 0);
  EXPECT_EQ(Heap().GetFreeBytes(), before);
}

TEST_F(CharaRscHandlerTest, ACommonExtraMotionWithoutItsFileTakesNothing) {
  Start();
  const uint32_t before = Heap().GetFreeBytes();
  HandlerTestInfo a;
  a.row = 2;
  a.chara = 2308;
  EXPECT_FALSE(LoadCommonExtraMotion(Reads(), &a));
  EXPECT_FALSE(IsMotionReadMarked(Reads(), 1295));
  EXPECT_EQ(set_->motions.extraPacks[1295 - kMotionExtraPackFirstId].usedCount, 0);
  EXPECT_EQ(Heap().GetFreeBytes(), before);
}

TEST_F(CharaRscHandlerTest, APlayerSlotLoadsBothWeaponsOrNeitherAndRegistersItsDirectorSide) {
  Start({107});
  ASSERT_TRUE(AllocateCharacterTable());
  PutWeaponRow(0, {});  // the record's own weapon: no parts
  PutWeaponRow(3, {50});
  PutWeaponRow(4, {51});
  PutPartPair(50, 101);
  PutPartPair(51, 107);  // no file yet
  static int32_t sides[2];
  static int32_t registrations;
  registrations = 0;
  services_->hasEffectDirector = [] { return true; };
  services_->registerDirectorEffects = [](int32_t side, const int32_t*) { sides[registrations++ % 2] = side; };
  CActPlayerRscInfo player;
  player.charaId = 2309;
  player.costume = 0;
  player.weaponIds[0] = 3;
  player.weaponIds[1] = 4;
  Want(&player, {2, 3, 8});

  EXPECT_FALSE(LoadPlayerCharaRscSlot(loader_.get(), &player));
  EXPECT_FALSE(Done(&player, 2));
  EXPECT_EQ(ModelRefs(kHandlerModel + 1), 0);  // the first weapon went back too

  PutPartPair(51, 102);
  GetGameModeState()->flagsA.store(0x1);
  ASSERT_TRUE(LoadPlayerCharaRscSlot(loader_.get(), &player));
  EXPECT_TRUE(Done(&player, 2));
  EXPECT_TRUE(Done(&player, 3));
  EXPECT_EQ(ModelRefs(kHandlerModel + 1), 1);
  EXPECT_EQ(ModelRefs(kHandlerModel + 2), 1);
  EXPECT_EQ(registrations, 1);
  EXPECT_EQ(sides[0], 1);
  // Game-mode flag 0x800000 puts it on side 0.
  player.ClearState(RscStepDone(8));
  GetGameModeState()->flagsA.store(0x800001);
  ASSERT_TRUE(LoadPlayerCharaRscSlot(loader_.get(), &player));
  EXPECT_EQ(sides[1], 0);

  // The equipment release ignores the wanted bits: both rows go.
  player.ClearState(RscStepsMask(RscStepWanted(0)));
  ReleasePlayerEquipmentRsc(loader_.get(), &player);
  EXPECT_FALSE(Done(&player, 2));
  EXPECT_EQ(ModelRefs(kHandlerModel + 1), 0);
  EXPECT_EQ(ModelRefs(kHandlerModel + 2), 0);
  EXPECT_TRUE(Done(&player, 3));
  InitGameModeState();
  ReleaseCharacterTable();
}

TEST_F(CharaRscHandlerTest, TheEditPartReleaseDropsEachRowsPairOnce) {
  Start();
  PutAppearance(1049, 0, 100);  // a part row whose rig data is released first (model 200 has none)
  PutAppearance(12, 0, 101);
  PutAppearance(13, 0, 0xFFFF);  // no pair
  ASSERT_TRUE(LoadAppearancePair(1049, 0, Reads()));
  ASSERT_TRUE(LoadAppearancePair(12, 0, Reads()));
  const int32_t rows[3] = {1049, 12, 13};
  const int32_t costumes[3] = {0, 0, 0};
  ReleaseEditModelParts(costumes, rows, 3, Reads(), -1);
  EXPECT_EQ(ModelRefs(kHandlerModel), 0);
  EXPECT_EQ(ModelRefs(kHandlerModel + 1), 0);
  EXPECT_EQ(TextureRefs(kHandlerTexture), 0);
  EXPECT_EQ(set_->armsModels.usedCount, 0);
  EXPECT_EQ(set_->armsTextures.usedCount, 0);
  // Released again: nothing is referenced, nothing changes.
  ReleaseEditModelParts(costumes, rows, 3, Reads(), -1);
  EXPECT_EQ(ModelRefs(kHandlerModel), 0);
  // A costume outside the row names no pair: nothing loads, nothing else
  // of the row is read in its place.
  PutTable(AppearanceRscTable, 12 * kAppearanceRowValues + 2, 101);
  EXPECT_TRUE(LoadAppearancePair(12, -1, Reads()));
  EXPECT_TRUE(LoadAppearancePair(12, kAppearanceCostumeCount, Reads()));
  EXPECT_EQ(ModelRefs(kHandlerModel + 1), 0);
}

TEST_F(CharaRscHandlerTest, AnArmsSlotLoadsItsColumnsOrNoneAndTheGroupReleaseGivesAllBack) {
  Start({106});
  ASSERT_TRUE(AllocateCharacterTable());
  CharacterRecord* record = GetCharacterRecord(GetCharacterTable(), 40);
  ASSERT_NE(record, nullptr);
  record->kind = 20;  // appearance row
  record->typeCode = kMotionType;
  record->weapon = 5;
  PutWeaponRow(5, {60});
  PutPartPair(60, 102);
  PutMotion(0, 671);
  PutAppearance(20, 0, 100);
  PutAppearance(20, 1, 106);  // a model set without a file
  PutAppearance(20, 2, 0xFFFF);
  loader_->groups.arms = NewActRscInfoArray<CActArmsRscInfo>(1);
  ASSERT_NE(loader_->groups.arms, nullptr);
  loader_->groupCounts[CHARA_RSC_GROUP_ARMS] = 1;
  CActArmsRscInfo* arms = &loader_->groups.arms[0];
  arms->charaId = 40;
  Want(arms, {0, 1, 2});

  EXPECT_FALSE(LoadArmsCharaRscSlot(loader_.get(), arms));
  EXPECT_TRUE(Done(arms, 2));
  EXPECT_TRUE(Done(arms, 1));
  EXPECT_FALSE(Done(arms, 0));
  EXPECT_EQ(ModelRefs(kHandlerModel), 0);  // column 0 went back with column 1's failure

  PutAppearance(20, 1, 0xFFFF);
  ASSERT_TRUE(LoadArmsCharaRscSlot(loader_.get(), arms));
  EXPECT_EQ(ModelRefs(kHandlerModel), 1);
  EXPECT_EQ(ModelRefs(kHandlerModel + 2), 1);
  EXPECT_EQ(MotionRefs(671), 1);

  ReleaseArmsSlotSteps(loader_.get());
  for (int32_t k = 0; k < 3; ++k) EXPECT_FALSE(Done(arms, k)) << k;
  EXPECT_EQ(ModelRefs(kHandlerModel), 0);
  EXPECT_EQ(ModelRefs(kHandlerModel + 2), 0);
  EXPECT_EQ(MotionRefs(671), 0);
  EXPECT_EQ(set_->armsModels.usedCount, 0);
  DeleteActRscInfoArray(loader_->groups.arms);
  loader_->groups.arms = nullptr;
  loader_->groupCounts[CHARA_RSC_GROUP_ARMS] = 0;
  ReleaseCharacterTable();
}

TEST_F(CharaRscHandlerTest, TheTalkGroupReleaseRunsTheTalkSlotsRelease) {
  Start();
  loader_->groups.talk = NewActRscInfoArray<CActTalkRscInfo>(1);
  ASSERT_NE(loader_->groups.talk, nullptr);
  loader_->groupCounts[CHARA_RSC_GROUP_TALK] = 1;
  CActTalkRscInfo* talk = &loader_->groups.talk[0];
  Want(talk, {1});
  // 671 stands in for a talk motion the slot took (only its record counts).
  ASSERT_TRUE(LoadCharaMotionFile(Reads(), 671));
  talk->SetState(RscStepDone(1));
  talk->loadedTalkMotions = 0;
  UpdateCharaRscSlotGroupC(loader_.get());
  EXPECT_FALSE(Done(talk, 1));
  EXPECT_EQ(MotionRefs(671), 1);
  ReleaseCharaMotion(Reads(), 671);
  DeleteActRscInfoArray(loader_->groups.talk);
  loader_->groups.talk = nullptr;
  loader_->groupCounts[CHARA_RSC_GROUP_TALK] = 0;
}

}  // namespace
