// The synchronous loads and slot set-up over a synthetic archive of pair
// files and motion cartridges: what each group load reads, where it stops
// and resumes, what the part loads give back, and the set-up bits.

#include "game/actor/resource/chara_rsc_sync_loads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/memory/dx9_system.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/resource/act_rsc_list.h"
#include "game/actor/resource/act_edit_rsc_readers.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/chara_rsc_category.h"
#include "game/actor/resource/chara_motion_ids.h"
#include "game/actor/resource/chara_rsc_files.h"
#include "game/actor/resource/chara_rsc_handlers.h"
#include "game/actor/resource/chara_rsc_loads.h"
#include "game/actor/resource/chara_rsc_reads.h"
#include "game/actor/resource/chara_rsc_requests.h"
#include "game/actor/resource/chara_rsc_rows.h"
#include "game/actor/resource/chara_rsc_slot_groups.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/character_record.h"
#include "game/data/state/weapon_record.h"
#include "platform/testkit/gfx_capture.h"
#include "tests/game/actor/resource/chara_rsc_read_checks.h"
#include "tests/game/actor/resource/rsc_info_fixture.h"
#include "tests/engine/gfx/recording_test_device.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/support/plain_tex_reader.h"
#include "tools/data_writers/actor_rsc_table_writer.h"
#include "tools/data_writers/gt1g_writer.h"
#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/m1g_writer.h"
#include "tools/data_writers/motion_cartridge_writer.h"

namespace {

constexpr int32_t kSyncModel = 200;
constexpr int32_t kSyncTexture = 270;
constexpr int32_t kSyncMotionType = 150;

// A resource info on the alternative model path whose part rows the test
// sets.
class SyncPartsInfo : public CActRscInfoBase {
 public:
  bool IsValid() const override { return true; }
  int32_t GetCharaId() const override { return 5000; }  // no record, no edit officer
  int32_t GetCostume() const override { return 0; }
  int32_t GetPartRows(int32_t* out) const override {
    for (int32_t i = 0; i < count; ++i) out[i] = rows[i];
    return count;
  }
  int32_t rows[3] = {-1, -1, -1};
  int32_t count = 0;
};

// An edit-gallery officer whose composed lists the test sets: models (A),
// textures (B), pairs (D), shared textures (C).
class SyncComposedInfo : public CActRscInfoBase {
 public:
  bool IsValid() const override { return true; }
  int32_t GetCharaId() const override { return 900; }
  int32_t GetEditListA(int32_t* out) const override { return Copy(models, out); }
  int32_t GetEditListB(int32_t* out) const override { return Copy(textures, out); }
  int32_t GetEditListD(int32_t* out) const override { return Copy(pairs, out); }
  int32_t GetEditListC(int32_t* out) const override { return Copy(shared, out); }
  int32_t Copy(const int32_t* from, int32_t* out) const {
    for (int32_t i = 0; i < count; ++i) out[i] = from[i];
    return count;
  }
  int32_t models[2] = {kSyncModel, kSyncModel + 1};
  int32_t textures[2] = {kSyncTexture, kSyncTexture + 1};
  int32_t pairs[2] = {100, 101};
  int32_t shared[2] = {-1, -1};
  int32_t count = 2;
};

class CharaRscSyncLoadTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    ClearActorFlags(~0u);
    BeginActorFrame();
    device_ = MakeRecordingTestDevice("CharaRscSyncLoadTest");
    ASSERT_NE(device_, nullptr);
    ASSERT_TRUE(CreateActorRscSet());
    set_ = GetActorRscSet();
    loader_->pass = 0;
    loader_->mode = 0;
    loader_->state = 0;
    loader_->requests = requests_;
    loader_->requestCount = 4;
    loader_->ops.runRequests = &RunCharaRscRequests;
    InstallEngineTexContextReader(&*services_);
    for (int32_t r = 0; r < 8; ++r) PutTable(CharaMotionIdTable, r * kMotionTypeRowLength + kSyncMotionType, 0xFFFF);
  }
  void TearDown() override {
    for (int32_t g = 0; g < CHARA_RSC_GROUP_COUNT; ++g) loader_->groupCounts[g] = 0;
    DeleteActRscInfoArray(loader_->groups.player);
    DeleteActRscInfoArray(loader_->groups.animal);
    DeleteActRscInfoArray(loader_->groups.item);
    DeleteActRscInfoArray(loader_->groups.talk);
    DeleteActRscInfoArray(loader_->groups.common);
    DeleteActRscInfoArray(loader_->groups.zako);
    DestroyActorRscSet();
    while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
    ClearActorFlags(~0u);
    BeginActorFrame();
  }

  void PutTable(int32_t table, int32_t index, uint16_t value) {
    std::memcpy(set_->tables.bytes + GetActorRscTableLayout(table).offset + 2 * index, &value, 2);
  }
  void PutAppearance(int32_t row, int32_t costume, int32_t pair) {
    PutTable(AppearanceRscTable, row * kAppearanceRowValues + 3 + costume, static_cast<uint16_t>(pair));
  }
  void PutPair(int32_t pair, int32_t model, int32_t texture) {
    PutTable(RscPairTable, 2 * pair, static_cast<uint16_t>(model));
    PutTable(RscPairTable, 2 * pair + 1, static_cast<uint16_t>(texture));
  }

  // A texture file of `count` textures of 4 x 2^log2Height texels.
  static std::vector<uint8_t> TextureFile(const char* version, int32_t count, uint32_t log2Height,
                                          uint32_t format) {
    datawriters::Gt1gWriter textures(version);
    datawriters::Gt1gTexture t;
    t.log2Width = 2;
    t.log2Height = log2Height;
    t.levels = 1;
    t.formatCode = format;
    for (int32_t i = 0; i < count; ++i) textures.Add(t);
    return textures.Build();
  }
  // A pair file: the sample model and `textures` 4 x 4 textures.
  static std::vector<uint8_t> PairFile(int32_t textures) {
    datawriters::LinkDataContainerWriter pair(0);
    pair.Add(datawriters::BuildM1g(datawriters::SampleM1g())).Add(TextureFile("0600", textures, 2, 6));
    return pair.Build();
  }

  // Pairs 100..107 of models and textures kSyncModel + i, kSyncTexture + i
  // (the files of `missing` left out), the talk motions 422 and 423 and the
  // `extra` files.
  void Start(std::vector<int32_t> missing = {},
             const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& extra = {}) {
    const std::vector<uint8_t> pairFile = PairFile(1);
    datawriters::LinkDataArchiveWriter writer;
    for (int32_t i = 0; i < 8; ++i) {
      bool skip = false;
      for (int32_t m : missing) skip = skip || m == 100 + i;
      if (!skip) writer.AddStored(GetPairFileId(100 + i), pairFile);
    }
    for (int32_t m : {422, 423}) {
      writer.AddStored(GetMotionFileId(m), datawriters::BuildMotionCartridge(datawriters::SampleMotionCartridge()));
    }
    for (const auto& [id, bytes] : extra) writer.AddStored(id, bytes);
    ASSERT_TRUE(WriteArchive(writer));
    ASSERT_TRUE(InitFileSystem());
    SetUpActorRscList(set_, 4, 8, 0);
    SetUpActorRscManager(set_, 4, 8, 0, 0, false);
    ASSERT_TRUE(SetUpActorMotionStore(set_, 4, 256 * 1024, 64 * 1024));
    for (int32_t i = 0; i < 8; ++i) PutPair(100 + i, kSyncModel + i, kSyncTexture + i);
  }

  // Start with pairs 100 and 101 read from `pairFile` and naming the plain
  // Human textures 245 and 246 (the Human manager set up), and the `extra`
  // files.
  void StartWithHumanPairs(const std::vector<uint8_t>& pairFile,
                           std::vector<std::pair<uint32_t, std::vector<uint8_t>>> extra) {
    extra.push_back({static_cast<uint32_t>(GetPairFileId(100)), pairFile});
    extra.push_back({static_cast<uint32_t>(GetPairFileId(101)), pairFile});
    Start({100, 101}, extra);
    SetUpActorRscManager(set_, 1, 4, 0, 0, false);  // Human
    PutPair(100, kSyncModel, 245);
    PutPair(101, kSyncModel + 1, 246);
  }

  template <typename Info>
  Info* Group(Info** field, int32_t group, uint32_t count) {
    *field = NewActRscInfoArray<Info>(count);
    loader_->groupCounts[group] = *field != nullptr ? count : 0;
    return *field;
  }

  // Four Common slots of characters 300..303 (appearance rows 20..23,
  // pairs 100..103), each held by army i at kArmyDistance[i] from the
  // camera, wanting step 0 on side 1; the candidate list ready.
  static constexpr float kArmyDistance[4] = {100.0f, 6000.0f, 200.0f, 300.0f};
  CActCommonRscInfo* CommonCandidates() {
    if (!AllocateCharacterTable()) return nullptr;
    CActCommonRscInfo* common = Group(&loader_->groups.common, CHARA_RSC_GROUP_COMMON, 4);
    if (common == nullptr) return nullptr;
    loader_->candidates.cells = cells_;
    loader_->candidates.capacity = 8;
    services_->loaderArmyRecord = [](int32_t army, ActorLoaderArmyRecord* out) {
      if (army < 0 || army > 3) return false;
      out->position = hxgl::S_VECTOR4{kArmyDistance[army], 0.0f, 0.0f, 1.0f};
      out->side = 0;
      return true;
    };
    services_->cameraEye = [](int32_t slot, hxgl::S_VECTOR4* out) {
      *out = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
      return slot == 0;
    };
    for (int32_t i = 0; i < 4; ++i) {
      GetCharacterRecord(GetCharacterTable(), 300 + i)->kind = static_cast<int16_t>(20 + i);
      PutAppearance(20 + i, 0, 100 + i);
      common[i].charaId = 300 + i;
      common[i].costume = 0;
      common[i].SetState(RscStepWanted(0) | RscStepSide(0));
      CharaRscHolder* holder = AddCharaRscHolder(300 + i, loader_.get(), i, false);
      if (holder == nullptr || !LinkCharaRscHolder(common[i].holders, holder)) return nullptr;
    }
    return common;
  }
  void DropCommonCandidates() {
    loader_->candidates = CharaRscCandidateList{};
    ClearCharaRscHolders(loader_.get());
    ReleaseCharacterTable();
  }

  int32_t ModelRefs(int32_t id) { return ModelReadRefs(Reads(), id); }
  int32_t TextureRefs(int32_t id) { return TextureReadRefs(Reads(), id); }
  int32_t MotionRefs(int32_t id) { return MotionReadRefs(Reads(), id); }
  CharaRscReadInfoTable* Reads() { return &loader_->readInfos; }
  static bool Done(const CActRscInfoBase* slot, int32_t k) { return slot->TestState(RscStepDone(k)); }

  pf::testkit::GfxCapture capture_;
  hxgl::CDX9GraphicsDevice* device_ = nullptr;
  ActorRscSet* set_ = nullptr;
  std::unique_ptr<CharaRscLoader> loader_ = std::make_unique<CharaRscLoader>();
  CharaRscRequest requests_[4];
  CActRscInfoBase* cells_[8] = {};
  ScopedServices<&GetActorServices, &InstallActorServices> services_;
};

TEST_F(CharaRscSyncLoadTest, AGroupLoadStopsAtTheFirstFailingSlotAndTheNextCallResumesThere) {
  Start({106});
  PutAppearance(10, 0, 100);
  PutAppearance(11, 0, 106);  // no file yet
  PutTable(ItemRscPairTable, 3, 105);
  CActAnimalRscInfo* animals = Group(&loader_->groups.animal, CHARA_RSC_GROUP_ANIMAL, 3);
  CActItemRscInfo* items = Group(&loader_->groups.item, CHARA_RSC_GROUP_ITEM, 1);
  ASSERT_NE(animals, nullptr);
  ASSERT_NE(items, nullptr);
  for (int32_t i = 0; i < 2; ++i) {
    animals[i].animalIndex = 20 + i;
    animals[i].appearanceRow = 10 + i;
    animals[i].SetState(RscStepWanted(0));
  }
  // animals[2] stays inactive: skipped.
  items[0].itemId = 3;
  items[0].SetState(RscStepWanted(5));

  EXPECT_FALSE(LoadAllCharaRscNow(loader_.get()));
  EXPECT_TRUE(Done(&animals[0], 0));
  EXPECT_FALSE(Done(&animals[1], 0));
  EXPECT_EQ(ModelRefs(kSyncModel), 1);
  EXPECT_EQ(ModelRefs(kSyncModel + 5), 0);  // the Item group after the failure is not tried
  EXPECT_FALSE(Done(&items[0], 5));

  PutAppearance(11, 0, 101);
  EXPECT_TRUE(LoadAllCharaRscNow(loader_.get()));
  EXPECT_EQ(ModelRefs(kSyncModel), 1);  // not read again
  EXPECT_EQ(ModelRefs(kSyncModel + 1), 1);
  EXPECT_EQ(ModelRefs(kSyncModel + 5), 1);
  EXPECT_TRUE(Done(&items[0], 5));
  // The officer loads do not reach the Animal and Item groups; the common
  // loads do, and find nothing open.
  EXPECT_TRUE(LoadOfficerCharaRscNow(loader_.get()));
  EXPECT_TRUE(LoadCommonCharaRscNow(loader_.get()));
  EXPECT_EQ(ModelRefs(kSyncModel + 5), 1);
}

TEST_F(CharaRscSyncLoadTest, TheAnimalLoadNeedsEnabledAnimalsAndSuppressesTheOthers) {
  Start();
  PutAppearance(10, 0, 100);
  PutAppearance(11, 0, 101);
  CActAnimalRscInfo* animals = Group(&loader_->groups.animal, CHARA_RSC_GROUP_ANIMAL, 2);
  ASSERT_NE(animals, nullptr);
  animals[0].animalIndex = 3;    // an enabled character code
  animals[1].animalIndex = 200;  // enabled only in a battle
  for (int32_t i = 0; i < 2; ++i) {
    animals[i].appearanceRow = 10 + i;
    animals[i].state.score = 7.0f;
    animals[i].SetState(RscStepWanted(0));
  }
  EXPECT_TRUE(LoadAnimalCharaRscNow(loader_.get()));
  EXPECT_EQ(animals[0].state.level, 9);
  EXPECT_EQ(animals[0].state.flags & kRscDemandNeeded, kRscDemandNeeded);
  EXPECT_TRUE(Done(&animals[0], 0));
  EXPECT_EQ(animals[1].state.level, 0);
  EXPECT_EQ(animals[1].state.flags & kRscDemandNeeded, 0u);
  EXPECT_TRUE(animals[1].TestState(RscStepLoadSuppress(0)));
  EXPECT_FALSE(Done(&animals[1], 0));
  EXPECT_EQ(ModelRefs(kSyncModel + 1), 0);
  EXPECT_EQ(animals[0].state.score, 0.0f);
  EXPECT_EQ(animals[1].state.score, 0.0f);
}

TEST_F(CharaRscSyncLoadTest, ThePlayerSlotIsPreparedFromItsBattleAndCharacterRecords) {
  ASSERT_TRUE(AllocateCharacterTable());
  ASSERT_TRUE(AllocateWeaponTable());
  CActPlayerRscInfo* players = Group(&loader_->groups.player, CHARA_RSC_GROUP_PLAYER, 2);
  ASSERT_NE(players, nullptr);
  GetWeaponRecord(GetWeaponTable(), 12)->type = 30;
  GetWeaponRecord(GetWeaponTable(), 13)->type = 125;  // past the types: -1
  CharacterRecord* record = GetCharacterRecord(GetCharacterTable(), kCharaRscPlayer1);
  record->kind = 40;
  record->lookBytes[4] = 80;  // whole from the appearance row
  record->costume = 5;
  static int32_t secondWeapon;
  secondWeapon = 13;
  services_->battlePlayerRecord = [](int32_t player, ActorBattlePlayerRecord* out) {
    if (player != 1) return false;
    out->actor = 3;
    out->hasEquipment = true;
    out->weaponIds[0] = 12;
    out->weaponIds[1] = secondWeapon;
    return true;
  };
  // A category-0 request prepares the player's slot.
  RequestCharaRsc(1, kCharaRscPlayer1, loader_.get(), -1, false, -1);
  const CActPlayerRscInfo& slot = players[1];
  EXPECT_EQ(slot.charaId, kCharaRscPlayer1);
  EXPECT_EQ(slot.weaponIds[0], 12);
  EXPECT_EQ(slot.weaponTypes[0], 30);
  EXPECT_EQ(slot.weaponIds[1], 13);
  EXPECT_EQ(slot.weaponTypes[1], -1);
  EXPECT_EQ(slot.costume, 5);
  EXPECT_FALSE(slot.TestState(kRscAltModelPath));
  // Steps 9, 10 and 11 take the wanted bits of steps 1, 2 and 0.
  for (int32_t k : {0, 1, 2}) ASSERT_TRUE(slot.TestState(RscStepWanted(k))) << k;
  EXPECT_TRUE(slot.TestState(RscStepWanted(9) | RscStepWanted(10) | RscStepWanted(11)));
  EXPECT_FALSE(players[0].IsValid());
  EXPECT_FALSE(CheckCharaRscPlayerWeapons(loader_.get()));
  // An id past the weapons is kept as the equipment gives it, so the weapon
  // check finds nothing changed.
  secondWeapon = 0xFFFF;
  PreparePlayerRscInfo(kCharaRscPlayer1, loader_.get());
  EXPECT_EQ(slot.weaponIds[1], 0xFFFF);
  EXPECT_EQ(slot.weaponTypes[1], -1);
  EXPECT_FALSE(CheckCharaRscPlayerWeapons(loader_.get()));

  // Built from parts: the alternative path; an edit character also loads
  // weapon sets. Any other id prepares nothing.
  players[1].Reset();
  record->lookBytes[4] = 79;
  PreparePlayerRscInfo(kCharaRscPlayer1, loader_.get());
  EXPECT_TRUE(players[1].TestState(kRscAltModelPath));
  EXPECT_FALSE(players[1].TestState(kRscWeaponSets));
  PreparePlayerRscInfo(2310, loader_.get());
  PreparePlayerRscInfo(2307, loader_.get());
  EXPECT_FALSE(players[0].IsValid());
  ReleaseWeaponTable();
  ReleaseCharacterTable();
}

TEST_F(CharaRscSyncLoadTest, TalkRequestsSetThePendingModeByLoaderModeAndTheTalkMotionsLoad) {
  Start();
  CActTalkRscInfo* talk = Group(&loader_->groups.talk, CHARA_RSC_GROUP_TALK, 1);
  ASSERT_NE(talk, nullptr);
  struct Case {
    int32_t mode;
    bool talkScene;
    int32_t result;
    int32_t pending;
    bool motions;  // the Talk slot's step 1 was requested
    int32_t pendingBefore = -1;
  };
  const Case cases[] = {
      {0, false, 1, 2, true}, {1, false, 1, 3, true}, {2, false, 1, 2, false},
      {7, true, 1, 2, true},  {7, false, 2, -1, false}, {4, false, 2, -1, false},
      // Mode 7 with talk already pending: requested once, not again.
      {7, true, 1, 2, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    SCOPED_TRACE(c.pendingBefore);
    talk->Reset();
    for (auto& flag : loader_->talkFlags) flag.store(0);
    loader_->mode = c.mode;
    loader_->pendingMode = c.pendingBefore;
    GetGameModeState()->flagsA.store(c.talkScene ? 0x1000 : 0);
    EXPECT_EQ(RequestTalkCharaRsc(loader_.get()), c.result);
    EXPECT_EQ(loader_->pendingMode, c.pending);
    EXPECT_EQ(talk->TestState(RscStepWanted(1)), c.motions);
    // Mode 7 sets the talk flags; the others mark talk and put the step on side 1.
    EXPECT_EQ(loader_->talkFlags[10].load() == 1, c.motions && c.mode == 7);
    EXPECT_EQ(talk->TestState(RscStepSide(1)), c.motions && c.mode != 7);
    EXPECT_EQ((talk->state.flags & (1u << 3)) != 0, c.motions && c.mode != 7);
  }
  GetGameModeState()->flagsA.store(0);

  // Side 1 loads the flagged talk motions.
  talk->Reset();
  loader_->mode = 0;
  RequestTalkMotions(loader_.get());
  loader_->talkFlags[0].store(1);
  loader_->talkFlags[1].store(1);
  loader_->pass = 0;
  EXPECT_TRUE(LoadTalkMotions(loader_.get()));
  EXPECT_EQ(MotionRefs(422), 0);
  loader_->pass = 1;
  EXPECT_TRUE(LoadTalkMotions(loader_.get()));
  EXPECT_EQ(MotionRefs(422), 1);
  EXPECT_EQ(MotionRefs(423), 1);
  EXPECT_TRUE(Done(talk, 1));
  ReleaseTalkCharaRscSlot(loader_.get(), talk);
  EXPECT_EQ(MotionRefs(422), 0);
}

TEST_F(CharaRscSyncLoadTest, ItemSlotsTakeTheFirstItemIdsOnceEach) {
  CActItemRscInfo* items = Group(&loader_->groups.item, CHARA_RSC_GROUP_ITEM, 3);
  ASSERT_NE(items, nullptr);
  items[1].itemId = 1;  // already holds item 1
  AssignAllItemSlots(loader_.get());
  EXPECT_EQ(items[0].itemId, 0);
  EXPECT_EQ(items[1].itemId, 1);
  EXPECT_EQ(items[2].itemId, 2);
  EXPECT_TRUE(items[0].TestState(RscStepWanted(5)));
  EXPECT_FALSE(items[1].TestState(RscStepWanted(5)));
  AssignItemSlot(loader_.get(), 9);  // every slot holds another item
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(items[i].itemId, i);
}

TEST_F(CharaRscSyncLoadTest, AnEditPartLoadThatFailsGivesBackEveryPartItLoaded) {
  Start({106});
  PutAppearance(12, 0, 100);
  PutAppearance(13, 0, 101);
  PutAppearance(14, 0, 106);  // no file yet
  const int32_t rows[3] = {12, 13, 14};
  const int32_t costumes[3] = {0, 0, 0};
  EXPECT_FALSE(LoadEditModelParts(rows, -1, loader_.get(), 3, costumes));
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(ModelRefs(kSyncModel + i), 0) << i;
  EXPECT_EQ(set_->armsModels.usedCount, 0);

  // Once every part names a file the parts load, and their release gives
  // each back once.
  PutAppearance(14, 0, 102);
  ASSERT_TRUE(LoadEditModelParts(rows, -1, loader_.get(), 3, costumes));
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(ModelRefs(kSyncModel + i), 1) << i;
  ReleaseEditModelParts(costumes, rows, 3, Reads(), -1);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(TextureRefs(kSyncTexture + i), 0) << i;
  EXPECT_EQ(set_->armsModels.usedCount, 0);
  EXPECT_EQ(set_->armsTextures.usedCount, 0);
}

// A part row that names a shared effect texture (6,819..6,821) shows it in
// the texture set its pair brought; a row naming none leaves its set alone.
TEST_F(CharaRscSyncLoadTest, APartRowNamingASharedEffectTextureShowsItInItsTextureSet) {
  // Pairs 100 and 101 bring plain Human texture sets of six textures: the
  // shared texture goes to slots 4 and 5.
  StartWithHumanPairs(PairFile(6), {{static_cast<uint32_t>(GetHumanTextureFileId(6821)),
                                     datawriters::BuildSamplePairTextures()}});
  ASSERT_TRUE(LoadHumanTextureRsc(Reads(), 6821));
  PutAppearance(12, 0, 100);
  PutAppearance(13, 0, 101);
  PutTable(AppearanceRscTable, 12 * kAppearanceRowValues, 6821);
  PutTable(AppearanceRscTable, 13 * kAppearanceRowValues, 0xFFFF);
  const int32_t rows[2] = {12, 13};
  const int32_t costumes[2] = {0, 0};
  ASSERT_TRUE(LoadEditModelParts(rows, -1, loader_.get(), 2, costumes));

  const hxgl::CDX9TexContext* shared = set_->humanTextures.FindTexContext(6821, -1);
  const hxgl::CDX9TexContext* named = set_->humanTextures.FindTexContext(245, -1);
  const hxgl::CDX9TexContext* plain = set_->humanTextures.FindTexContext(246, -1);
  ASSERT_NE(shared, nullptr);
  ASSERT_NE(named, nullptr);
  ASSERT_NE(plain, nullptr);
  const hxgl::S_DX9_GD_TEX_SLOT* effect = shared->GetSlot(0);
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(named->GetSlot(4), effect);
  EXPECT_EQ(named->GetSlot(5), effect);
  EXPECT_NE(named->GetSlot(3), effect);
  EXPECT_NE(plain->GetSlot(4), effect);
  EXPECT_NE(plain->GetSlot(5), effect);
  ReleaseEditModelParts(costumes, rows, 2, Reads(), -1);
  EXPECT_EQ(TextureRefs(245), 0);
  EXPECT_EQ(TextureRefs(246), 0);
}

// An edit officer's part rows: the sets his part pairs bring take his part
// textures anew, his accessory's for the part type and his extra parts at
// their slots; the same row without the officer leaves its set as loaded.
// Nothing of the part textures stays marked, and the release gives back
// the pairs alone. His part's shared effect texture is the one his part
// cell names.
RscInfoEditBlock* g_editBlock = nullptr;

TEST_F(CharaRscSyncLoadTest, AnEditOfficersPartSetsTakeHisPartTexturesAnew) {
  // Pairs 100 and 101: twelve 4 x 4 textures in plain Human sets (245, 246);
  // the part textures one 4 x 2 texture each.
  const std::vector<uint8_t> partFile = TextureFile("0400", 1, 1, 1);
  constexpr int32_t kAccessoryTexture = 43600;
  constexpr int32_t kExtraTexture = 43200;
  StartWithHumanPairs(PairFile(12), {{static_cast<uint32_t>(GetTextureFileId(kAccessoryTexture)), partFile},
                                     {static_cast<uint32_t>(GetPartTextureFileId(kExtraTexture)), partFile},
                                     {static_cast<uint32_t>(GetHumanTextureFileId(6821)),
                                      datawriters::BuildSamplePairTextures()}});
  ASSERT_TRUE(LoadHumanTextureRsc(Reads(), 6821));

  // Edit officer 7: part type 1 is his pair 100; accessory 12 names texture
  // 43,600 for part type 1; extra part 2 (kind 1, row 5) names 43,200.
  auto edit = std::make_unique<RscInfoEditBlock>();
  std::memset(static_cast<void*>(edit->officers), 0, sizeof(edit->officers));
  g_editBlock = edit.get();
  ScopedServices<&GetStateServices, &InstallStateServices> state;
  state->editWorkBlock = [](EditWorkBlockView* view) {
    DescribeRscInfoEditBlock(g_editBlock, view);
    return true;
  };
  EditOfficerRecord& officer = edit->officers[7];
  officer.data.appearanceWords[1] = 2;     // part type 1, number 2
  officer.data.appearanceWords[5] = 200;   // not a colour: colour 0
  officer.data.appearanceWords[10] = 12;   // the accessory
  for (uint8_t& number : officer.data.partBytes1) number = 0xFF;  // no extra part
  officer.data.partBytes1[2] = 5;
  const uint8_t* cell = GetEditPartCell(edit->partCatalogue, 0, 1, 2);
  ASSERT_NE(cell, nullptr);
  for (int32_t k = 0; k < kEditPartCellValues; ++k) {
    const uint16_t value = 100;
    std::memcpy(edit->partCatalogue + (cell - edit->partCatalogue) + 2 * k, &value, 2);
  }
  const uint16_t sharedEffect = 6821;  // value 0: the part's shared effect texture
  std::memcpy(edit->partCatalogue + (cell - edit->partCatalogue), &sharedEffect, 2);
  auto putWord = [](uint8_t* base, int32_t at, int32_t k, uint16_t value) {
    ASSERT_GE(at, 0);
    std::memcpy(base + at + 2 * k, &value, 2);
  };
  putWord(edit->partCells, GetEditPartCellOffset(kEditPartCellAccessory, 0, 12), 2, 4);
  putWord(edit->partCells, GetEditPartCellOffset(kEditPartCellColour, 0, 0), 3, 0x10);
  auto putExtra = [&](int32_t kind, int32_t number, int32_t k, uint16_t value) {
    const uint8_t* row = GetEditExtraRow(edit->extraTable, number, 0, kind);
    ASSERT_NE(row, nullptr);
    putWord(edit->extraTable, static_cast<int32_t>(row - edit->extraTable), k, value);
  };
  putExtra(kEditAccessoryKind, 12, 1, kAccessoryTexture);
  putExtra(1, 5, 0, kExtraTexture);
  ASSERT_EQ(GetEditPartPair(7, 1, false), 100);
  ASSERT_EQ(GetEditAccessoryRsc(7, 12, 1, false), kAccessoryTexture);
  ASSERT_EQ(GetEditExtraRsc(7, 2, false), kExtraTexture);
  PutAppearance(1060, 0, 101);  // row 1,060 is part type 1

  const int32_t rows[1] = {1060};
  const int32_t costumes[1] = {0};
  ASSERT_TRUE(LoadEditModelParts(rows, 7, loader_.get(), 1, costumes));
  ASSERT_TRUE(LoadEditModelParts(rows, -1, loader_.get(), 1, costumes));
  const hxgl::CDX9TexContext* officers = set_->humanTextures.FindTexContext(245, -1);
  const hxgl::CDX9TexContext* plain = set_->humanTextures.FindTexContext(246, -1);
  ASSERT_NE(officers, nullptr);
  ASSERT_NE(plain, nullptr);
  // Part type 1's accessory at slot 10, extra part 2 at slot 8 of target 1.
  for (uint32_t slot : {8u, 10u}) {
    SCOPED_TRACE(slot);
    ASSERT_NE(officers->GetSlot(slot), nullptr);
    ASSERT_NE(plain->GetSlot(slot), nullptr);
    EXPECT_EQ(officers->GetSlot(slot)->height, 2);
    EXPECT_EQ(plain->GetSlot(slot)->height, 4);
  }
  EXPECT_EQ(officers->GetSlot(9)->height, 4);
  // His part's shared effect texture comes from his part cell, not the row.
  const hxgl::CDX9TexContext* shared = set_->humanTextures.FindTexContext(6821, -1);
  ASSERT_NE(shared, nullptr);
  ASSERT_NE(shared->GetSlot(0), nullptr);
  EXPECT_EQ(officers->GetSlot(4), shared->GetSlot(0));
  EXPECT_NE(plain->GetSlot(4), shared->GetSlot(0));
  for (int32_t id : {kAccessoryTexture, kExtraTexture}) EXPECT_FALSE(IsTextureReadMarked(-1, id, Reads())) << id;

  ReleaseEditModelParts(costumes, rows, 1, Reads(), 7);
  ReleaseEditModelParts(costumes, rows, 1, Reads(), -1);
  EXPECT_EQ(TextureRefs(245), 0);
  EXPECT_EQ(TextureRefs(246), 0);
  g_editBlock = nullptr;
}

TEST_F(CharaRscSyncLoadTest, TheAlternativeModelPathLoadsThePartRowsAndTheReleaseGivesThemBack) {
  Start();
  PutAppearance(12, 0, 100);
  PutAppearance(13, 0, 101);
  SyncPartsInfo info;
  info.rows[0] = 12;
  info.rows[1] = 13;
  info.count = 2;
  info.SetState(kRscAltModelPath | RscStepWanted(0));
  ASSERT_TRUE(LoadCharaRscSlot(loader_.get(), &info));
  EXPECT_TRUE(Done(&info, 0));
  EXPECT_EQ(ModelRefs(kSyncModel), 1);
  EXPECT_EQ(ModelRefs(kSyncModel + 1), 1);
  EXPECT_EQ(TextureRefs(kSyncTexture + 1), 1);
  ReleaseCharaRscSlot(loader_.get(), &info);
  EXPECT_FALSE(Done(&info, 0));
  EXPECT_EQ(ModelRefs(kSyncModel), 0);
  EXPECT_EQ(ModelRefs(kSyncModel + 1), 0);
  EXPECT_EQ(set_->armsModels.usedCount, 0);
  EXPECT_EQ(set_->armsTextures.usedCount, 0);
}

TEST_F(CharaRscSyncLoadTest, ThePlayerReloadRestoresTheSuppressedReleaseAndLeavesTheJobDone) {
  Start();
  ASSERT_TRUE(AllocateCharacterTable());
  PutAppearance(40, 0, 100);
  PutAppearance(40, 3, 101);
  CharacterRecord* record = GetCharacterRecord(GetCharacterTable(), kCharaRscPlayer0);
  record->kind = 40;
  record->lookBytes[4] = 80;
  record->costume = 3;
  static int32_t syncs;
  syncs = 0;
  services_->syncPlayerCharaRecord = [](int32_t player) { syncs += player + 1; };
  CActPlayerRscInfo* players = Group(&loader_->groups.player, CHARA_RSC_GROUP_PLAYER, 1);
  ASSERT_NE(players, nullptr);
  CActPlayerRscInfo& slot = players[0];
  slot.charaId = kCharaRscPlayer0;
  slot.costume = 0;
  slot.SetState(RscStepWanted(0));
  ASSERT_TRUE(LoadAllPlayerCharaRscNow(loader_.get()));
  EXPECT_EQ(ModelRefs(kSyncModel), 1);
  slot.SetState(RscStepReleaseSuppress(0));

  ReloadPlayerCharaRscNow(loader_.get(), 0);
  EXPECT_EQ(syncs, 1);
  EXPECT_EQ(slot.costume, 3);
  EXPECT_EQ(ModelRefs(kSyncModel), 0);  // the old costume went
  EXPECT_EQ(ModelRefs(kSyncModel + 1), 1);
  EXPECT_TRUE(slot.TestState(RscStepReleaseSuppress(0)));
  EXPECT_EQ(loader_->state.load(), 3);
  EXPECT_EQ(loader_->jobDone, 1);

  // A player slot not in use is left alone: no record sync, no job done.
  slot.Reset();
  loader_->state = 0;
  loader_->jobDone = 0;
  ReloadPlayerCharaRscNow(loader_.get(), 0);
  EXPECT_EQ(syncs, 1);
  EXPECT_EQ(loader_->state.load(), 0);
  EXPECT_EQ(loader_->jobDone, 0);
  ReleaseCharacterTable();
}

TEST_F(CharaRscSyncLoadTest, TheFreshBattlePassLoadsNearCandidatesThatFitAndStopsAtTheFirstThatDoesNot) {
  Start();
  ASSERT_TRUE(AllocateCharacterTable());
  // Armies 0..3 at these distances from the camera: the second is too far
  // for the pass, the third does not fit, the fourth comes after it.
  CActCommonRscInfo* common = CommonCandidates();
  ASSERT_NE(common, nullptr);
  loader_->ops.canLoad = [](CharaRscLoader*, CActRscInfoBase* slot) { return slot->GetCharaId() != 302; };
  loader_->pendingMode = 4;

  LoadCharaRscNow(loader_.get());
  EXPECT_EQ(loader_->mode, 4);
  EXPECT_EQ(loader_->pass, 1);
  EXPECT_TRUE(Done(&common[0], 0));
  EXPECT_EQ(ModelRefs(kSyncModel), 1);
  for (int32_t i = 1; i < 4; ++i) {
    EXPECT_FALSE(Done(&common[i], 0)) << i;
    EXPECT_EQ(ModelRefs(kSyncModel + i), 0) << i;
    // Passed over or not fitting: the load suppression is back.
    EXPECT_TRUE(common[i].TestState(RscStepLoadSuppress(0))) << i;
  }
  for (int32_t i = 0; i < 4; ++i) EXPECT_FALSE(common[i].TestState(kRscQueued)) << i;
  for (const CharaRscRequest& request : requests_) EXPECT_FALSE(IsCharaRscRequestKind(request.kind));

  // Not a fresh battle any more: the pass loads nothing else.
  loader_->ops.canLoad = [](CharaRscLoader*, CActRscInfoBase*) { return true; };
  LoadCharaRscNow(loader_.get());
  EXPECT_EQ(ModelRefs(kSyncModel + 2), 0);

  // A batch in flight belongs to the loader's job: the pass neither walks
  // nor frees its requests.
  loader_->pendingMode = 4;
  loader_->mode = 0;
  ASSERT_TRUE(PostCharaRscRequest(loader_.get(), &common[3], CHARA_RSC_REQUEST_LOAD));
  for (int32_t state : {2, 3}) {
    loader_->state = state;
    LoadCharaRscNow(loader_.get());
    EXPECT_EQ(requests_[0].kind, CHARA_RSC_REQUEST_LOAD) << state;
    EXPECT_TRUE(common[3].TestState(kRscQueued)) << state;
    EXPECT_EQ(ModelRefs(kSyncModel + 3), 0) << state;
    EXPECT_EQ(loader_->pendingMode, 4) << state;
  }
  loader_->state = 0;
  CompleteCharaRscRequests(loader_.get(), true);
  DropCommonCandidates();
}

TEST_F(CharaRscSyncLoadTest, TheWatchPassLoadsEveryMarkedCandidateWalkingWheneverTheRequestsAreFull) {
  Start();
  CActCommonRscInfo* common = CommonCandidates();
  ASSERT_NE(common, nullptr);
  // Watch marks on the first, second and fourth; one request entry only.
  for (int32_t i : {0, 1, 3}) common[i].state.flags |= 1u << 1;
  loader_->requestCount = 1;
  loader_->pendingMode = 1;  // a watched unit in a battle
  LoadCharaRscNow(loader_.get());
  EXPECT_EQ(loader_->mode, 1);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Done(&common[i], 0), i != 2) << i;
    EXPECT_EQ(ModelRefs(kSyncModel + i), i != 2 ? 1 : 0) << i;
    EXPECT_FALSE(common[i].TestState(kRscQueued)) << i;
  }
  EXPECT_FALSE(IsCharaRscRequestKind(requests_[0].kind));
  // In an event scene's loader mode without the talk flag nothing loads.
  common[2].state.flags |= 1u << 1;
  loader_->mode = 7;
  loader_->pendingMode = 2;
  LoadCharaRscNow(loader_.get());
  EXPECT_FALSE(Done(&common[2], 0));
  DropCommonCandidates();
}

TEST_F(CharaRscSyncLoadTest, TheScenePassZeroLoadsSideZeroAndTheSoldiersOnlyInABattleLoaderMode) {
  Start();
  ASSERT_TRUE(AllocateCharacterTable());
  CActCommonRscInfo* common = Group(&loader_->groups.common, CHARA_RSC_GROUP_COMMON, 1);
  CActZakoRscInfo* zako = Group(&loader_->groups.zako, CHARA_RSC_GROUP_ZAKO, 1);
  ASSERT_NE(common, nullptr);
  ASSERT_NE(zako, nullptr);
  GetCharacterRecord(GetCharacterTable(), 300)->kind = 20;
  GetCharacterRecord(GetCharacterTable(), 301)->kind = 21;
  PutAppearance(20, 0, 100);
  PutAppearance(21, 0, 101);
  common[0].charaId = 300;
  common[0].costume = 0;
  common[0].SetState(RscStepWanted(0));
  zako[0].charaId = 301;
  zako[0].costume = 0;
  zako[0].SetState(RscStepWanted(0));
  int32_t holdersBefore = 0;
  for (const CharaRscHolder& h : loader_->holders) holdersBefore += IsCharaRscHolderInUse(h) ? 1 : 0;

  // A loader mode other than 0 requests no talk partner and loads no
  // soldier.
  loader_->mode = 4;
  loader_->pass = 1;
  SetActorRscPending(set_, false);
  LoadSceneCharaRscPass0(loader_.get());
  EXPECT_EQ(loader_->pass, 0);
  EXPECT_TRUE(Done(&common[0], 0));
  EXPECT_FALSE(Done(&zako[0], 0));
  EXPECT_EQ(ModelRefs(kSyncModel + 1), 0);
  int32_t holdersAfter = 0;
  for (const CharaRscHolder& h : loader_->holders) holdersAfter += IsCharaRscHolderInUse(h) ? 1 : 0;
  EXPECT_EQ(holdersAfter, holdersBefore);
  // The lists' pending bits mark the finished synchronous load.
  EXPECT_NE(set_->armsModels.listFlags & kRscListPending, 0u);
  EXPECT_NE(set_->motions.listFlags & kRscListPending, 0u);

  loader_->mode = 0;
  LoadSceneCharaRscPass0(loader_.get());
  EXPECT_TRUE(Done(&zako[0], 0));
  EXPECT_EQ(ModelRefs(kSyncModel), 1);
  EXPECT_EQ(ModelRefs(kSyncModel + 1), 1);
  // The pass's waiting entries were created: the set reads as loaded.
  EXPECT_TRUE(IsActorRscSetLoaded(set_));
  ReleaseCharacterTable();
}

// Pass 1 of a scene: the players (not for a menu scene), the talk motions,
// the Arms group and the animals, all on side 1.
TEST_F(CharaRscSyncLoadTest, TheScenePassOneLoadsTheTalkMotionsAndThePlayersOutsideAMenu) {
  Start();
  ASSERT_TRUE(AllocateCharacterTable());
  PutAppearance(40, 0, 100);
  GetCharacterRecord(GetCharacterTable(), kCharaRscPlayer0)->kind = 40;
  GetCharacterRecord(GetCharacterTable(), kCharaRscPlayer0)->lookBytes[4] = 80;  // whole from the row
  CActPlayerRscInfo* players = Group(&loader_->groups.player, CHARA_RSC_GROUP_PLAYER, 1);
  CActTalkRscInfo* talk = Group(&loader_->groups.talk, CHARA_RSC_GROUP_TALK, 1);
  ASSERT_NE(players, nullptr);
  ASSERT_NE(talk, nullptr);
  players[0].charaId = kCharaRscPlayer0;
  players[0].costume = 0;
  players[0].SetState(RscStepWanted(0) | RscStepSide(0));
  loader_->mode = 0;
  RequestTalkMotions(loader_.get());
  loader_->talkFlags[0].store(1);
  loader_->pass = 0;
  LoadSceneCharaRscPass1(loader_.get(), true);
  EXPECT_EQ(loader_->pass, 1);
  EXPECT_TRUE(Done(talk, 1));
  EXPECT_EQ(MotionRefs(422), 1);
  EXPECT_FALSE(Done(&players[0], 0));
  LoadSceneCharaRscPass1(loader_.get(), false);
  EXPECT_TRUE(Done(&players[0], 0));
  EXPECT_EQ(ModelRefs(kSyncModel), 1);
  EXPECT_TRUE(LoadArmsGroupRsc(loader_.get()));  // an empty group loads
  ReleaseTalkCharaRscSlot(loader_.get(), talk);
  ReleasePlayerCharaRscSlot(loader_.get(), &players[0]);
  ReleaseCharacterTable();
}

TEST_F(CharaRscSyncLoadTest, TheSceneSetUpsChooseItemsTalkMotionsOrAnimalsByTheFlags) {
  CActItemRscInfo* items = Group(&loader_->groups.item, CHARA_RSC_GROUP_ITEM, 2);
  CActTalkRscInfo* talk = Group(&loader_->groups.talk, CHARA_RSC_GROUP_TALK, 1);
  ASSERT_NE(items, nullptr);
  ASSERT_NE(talk, nullptr);
  struct Case {
    uint32_t actorFlags;
    uint32_t gameFlags;
    bool menu;
    bool items;
    bool talk;
  };
  const Case cases[] = {
      {0x1, 0, false, true, false},        {0x1001, 0, false, false, false}, {0x2, 0, false, false, true},
      {0x2, 0x1000, false, false, true},   {0x2, 0, true, false, true},      {0x2, 0x1000, true, false, false},
      {0x1, 0x1000, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.actorFlags << " " << c.gameFlags << " " << c.menu);
    items[0].Reset();
    items[1].Reset();
    talk->Reset();
    ClearActorFlags(~0u);
    SetActorFlags(c.actorFlags);
    BeginActorFrame();
    GetGameModeState()->flagsA.store(c.gameFlags);
    if (c.menu) {
      SetUpMenuSceneCharaRscSlots(loader_.get());
    } else {
      SetUpSceneCharaRscSlots(loader_.get());
    }
    EXPECT_EQ(items[1].itemId, c.items ? 1 : -1);
    EXPECT_EQ(talk->TestState(RscStepWanted(1)), c.talk);
  }
  GetGameModeState()->flagsA.store(0);
}

TEST_F(CharaRscSyncLoadTest, AnEditGalleryOfficersStepZeroTakesTheOwnedPartLoadsAndHoldsNothingWhenTheyFail) {
  Start();
  SetActorFlags(kActorModeEditGallery);
  BeginActorFrame();
  // Owned (keyed) parts are variants; the plain Arms managers here refuse
  // them, so the composed load fails at its first part.
  SyncComposedInfo info;
  info.SetState(kRscAltModelPath | RscStepWanted(0));
  EXPECT_FALSE(LoadCharaRscSlot(loader_.get(), &info));
  EXPECT_FALSE(Done(&info, 0));
  EXPECT_EQ(ModelRefs(kSyncModel), 0);
  EXPECT_EQ(TextureRefs(kSyncTexture), 0);
  EXPECT_EQ(set_->armsModels.usedCount, 0);
  EXPECT_EQ(set_->armsTextures.usedCount, 0);
  // Outside the edit gallery the same info takes its part rows (none here).
  ClearActorFlags(kActorModeEditGallery);
  BeginActorFrame();
  EXPECT_TRUE(LoadCharaRscSlot(loader_.get(), &info));
  EXPECT_TRUE(Done(&info, 0));
}

// A composed part whose pair id is out of range is skipped by the load, so
// its release leaves the model and texture (another holder's) alone.
TEST_F(CharaRscSyncLoadTest, TheComposedReleaseSkipsThePartsTheLoadSkips) {
  Start();
  ASSERT_TRUE(LoadCharaRscPair(Reads(), 101, kSyncModel + 1, kSyncTexture + 1));  // another holder's
  // The lists are whole, as the slot gives them.
  int32_t models[kActRscPartTypeCount];
  int32_t textures[kActRscPartTypeCount];
  int32_t pairs[kActRscPartTypeCount];
  int32_t listE[kActRscPartTypeCount];
  for (int32_t* list : {models, textures, pairs, listE}) {
    for (int32_t i = 0; i < kActRscPartTypeCount; ++i) list[i] = -1;
  }
  models[0] = models[1] = kSyncModel + 1;
  textures[0] = textures[1] = kSyncTexture + 1;
  pairs[1] = kLastPair + 1;
  const int32_t extra[kActRscEditExtraCount] = {-1, -1, -1, -1, -1};
  ReleaseGalleryEditModelParts(2, Reads(), models, textures, pairs, extra, listE);
  EXPECT_EQ(ModelRefs(kSyncModel + 1), 1);
  EXPECT_EQ(TextureRefs(kSyncTexture + 1), 1);
  ReleaseComposedParts(Reads(), pairs, models, textures, 2);
  EXPECT_EQ(ModelRefs(kSyncModel + 1), 1);
  ReleaseCharaRscPair(kSyncTexture + 1, Reads(), kSyncModel + 1, -1);
  EXPECT_EQ(ModelRefs(kSyncModel + 1), 0);
}

}  // namespace

// A synchronous load on reader 0 waits for a compaction step of the frame
// to end before it loads or frees, and the frame starts none while it runs.
TEST_F(CharaRscSyncLoadTest, AReaderZeroReloadWaitsForTheFramesCompactionAndKeepsNewStepsOff) {
  Start();
  ASSERT_TRUE(AllocateCharacterTable());
  PutAppearance(40, 0, 100);
  GetCharacterRecord(GetCharacterTable(), kCharaRscPlayer0)->kind = 40;
  CActPlayerRscInfo* players = Group(&loader_->groups.player, CHARA_RSC_GROUP_PLAYER, 1);
  ASSERT_NE(players, nullptr);
  players[0].charaId = kCharaRscPlayer0;
  players[0].SetState(RscStepWanted(0));
  SetCharaRscLoaderState(loader_.get(), 0);
  static CharaRscLoader* seen;
  static int32_t compactingDuringLoad;
  static int32_t busyDuringLoad;
  seen = loader_.get();
  compactingDuringLoad = -1;
  busyDuringLoad = -1;
  services_->syncPlayerCharaRecord = [](int32_t) {
    // Reader 0 is mid-load: a frame step here must leave the pools alone.
    UpdateCharaRscLoader(seen);
    compactingDuringLoad = seen->compactRunning;
    busyDuringLoad = seen->syncBusy;
  };
  // The frame's compaction step is running when the reload starts.
  hxgl::GetGlobalResourceLock().Enter();
  loader_->compactRunning = 1;
  hxgl::GetGlobalResourceLock().Leave();
  std::thread reader([this] { ReloadPlayerCharaRscNow(loader_.get(), 0); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  hxgl::GetGlobalResourceLock().Enter();
  const int32_t beforeStepEnded = compactingDuringLoad;
  loader_->compactRunning = 0;
  hxgl::GetGlobalResourceLock().Leave();
  reader.join();
  EXPECT_EQ(beforeStepEnded, -1);  // the reload had not started loading
  EXPECT_EQ(compactingDuringLoad, 0);
  EXPECT_EQ(busyDuringLoad, 1);
  EXPECT_EQ(loader_->syncBusy, 0);
  ReleaseCharacterTable();
}
