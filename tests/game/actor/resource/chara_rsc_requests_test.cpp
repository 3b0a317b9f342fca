// Sections: requests and their groups, wanted steps and sides, marks and
// gallery requests, readiness, slot claims.

#include "game/actor/resource/chara_rsc_requests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "game/actor/core/actor_budgets.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/resource/chara_rsc_category.h"
#include "game/actor/resource/chara_rsc_slot_groups.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/animal_record.h"
#include "game/data/state/game_state_root.h"
#include "tests/game/actor/resource/rsc_info_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

class CharaRscRequestTest : public RscInfoTest {
 protected:
  void SetUp() override {
    RscInfoTest::SetUp();
    std::memset(GetActorRscSet()->tables.bytes, 0xFF, kActorRscTableBlockBytes);
    loader_ = CreateCharaRscLoader(CharaRscLoaderOps{});
    ASSERT_NE(loader_, nullptr);
    const uint32_t counts[CHARA_RSC_GROUP_COUNT] = {2, 4, 3, 2, 4, 4, 2, 4, 2, 0, 1, 2, 1, 2};
    std::memcpy(loader_->groupCounts, counts, sizeof(counts));
    ASSERT_TRUE(AllocateCharaRscGroups(loader_));
    loader_->mode = 4;
  }
  void TearDown() override {
    FreeCharaRscGroups(loader_);
    DestroyCharaRscLoader();
    RscInfoTest::TearDown();
  }
  // A Common character: its row's costume-0 pair on side 1.
  CharacterRecord* CommonChara(int32_t id) {
    CharacterRecord* r = Row(id);
    r->kind = 500;
    const uint16_t pair = 7000;
    PutTable(AppearanceRscTable, 500 * kAppearanceRowValues + 3, pair);
    PutTable(RscPairTable, 2 * pair, 100);
    PutTable(RscPairTable, 2 * pair + 1, 100);
    return r;
  }
  static void PutTable(int32_t table, int32_t index, uint16_t value) {
    std::memcpy(GetActorRscSet()->tables.bytes + GetActorRscTableLayout(table).offset + 2 * index, &value, 2);
  }
  CActRscInfoBase* Slot(int32_t group, uint32_t i) { return GetCharaRscGroupSlot(loader_, group, i); }
  int32_t Holders(int32_t group, uint32_t i) { return CountCharaRscHolders(Slot(group, i)->GetDynamicArea()); }
  int32_t HoldersInUse() const {
    int32_t n = 0;
    for (const CharaRscHolder& h : loader_->holders) n += IsCharaRscHolderInUse(h) ? 1 : 0;
    return n;
  }

  CharaRscLoader* loader_ = nullptr;
};

// ---------------------------------------------------- requests and groups

TEST_F(CharaRscRequestTest, ACommonCharacterSharesItsSlotPerCostume) {
  CommonChara(300);
  ASSERT_EQ(GetCharaRscCategory(300, 0), CHARA_RSC_COMMON);
  EXPECT_EQ(RequestCharaRsc(5, 300, loader_, 0, false, -1), 0);
  EXPECT_EQ(RequestCharaRsc(6, 300, loader_, 0, false, -1), 1);
  EXPECT_TRUE(Slot(CHARA_RSC_GROUP_COMMON, 0)->IsValid());
  EXPECT_FALSE(Slot(CHARA_RSC_GROUP_COMMON, 1)->IsValid());
  EXPECT_EQ(Holders(CHARA_RSC_GROUP_COMMON, 0), 2);
  EXPECT_EQ(loader_->holderCounts[300], 2);

  // Costume 1 on side 1 too: a category-2 request that claims a second slot.
  PutTable(AppearanceRscTable, 500 * kAppearanceRowValues + 4, 7000);
  RequestCharaRsc(5, 300, loader_, 1, false, -1);
  EXPECT_TRUE(Slot(CHARA_RSC_GROUP_COMMON, 1)->IsValid());
  EXPECT_EQ(Slot(CHARA_RSC_GROUP_COMMON, 1)->GetCostume(), 1);
  EXPECT_EQ(Holders(CHARA_RSC_GROUP_COMMON, 1), 1);
}

TEST_F(CharaRscRequestTest, ArmsZakoAndRandomAddNoHolder) {
  Row(310)->kind = 130;  // arms
  Row(311);              // zako
  Row(312)->flags = 1u << 27;  // random
  RequestCharaRsc(0, 310, loader_, 0, false, -1);
  RequestCharaRsc(0, 311, loader_, 0, false, -1);
  RequestCharaRsc(0, 312, loader_, 0, false, -1);
  EXPECT_TRUE(Slot(CHARA_RSC_GROUP_ARMS, 0)->IsValid());
  EXPECT_TRUE(Slot(CHARA_RSC_GROUP_ZAKO, 0)->IsValid());
  EXPECT_TRUE(Slot(CHARA_RSC_GROUP_RANDOM, 0)->IsValid());
  EXPECT_EQ(HoldersInUse(), 0);
  // Ids without a record have no category: nothing happens.
  EXPECT_EQ(RequestCharaRsc(0, 2360, loader_, 0, false, -1), 0);
  EXPECT_EQ(HoldersInUse(), 0);
}

TEST_F(CharaRscRequestTest, ARequestThatFindsNoSlotGivesItsHolderEntryBack) {
  const uint32_t slots = loader_->groupCounts[CHARA_RSC_GROUP_COMMON];
  for (int32_t k = 0; k < static_cast<int32_t>(slots) + 3; ++k) {
    // Each on an appearance row of its own, so none shares a slot.
    CharacterRecord* r = Row(340 + k);
    r->kind = static_cast<int16_t>(500 + k);
    PutTable(AppearanceRscTable, (500 + k) * kAppearanceRowValues + 3, 7000);
    PutTable(RscPairTable, 2 * 7000, 100);
    PutTable(RscPairTable, 2 * 7000 + 1, 100);
    ASSERT_EQ(GetCharaRscCategory(340 + k, 0), CHARA_RSC_COMMON);
    RequestCharaRsc(0, 340 + k, loader_, 0, false, -1);
  }
  // Only the characters that got a slot hold an entry of the table.
  EXPECT_EQ(HoldersInUse(), static_cast<int32_t>(slots));
  for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(loader_->holderCounts[340 + slots + k], 0) << k;
  EXPECT_EQ(loader_->holderCounts[340], 1);
  // Repeated refusals never fill the table.
  for (int32_t n = 0; n < kCharaRscHolderCount + 5; ++n) RequestCharaRsc(0, 340 + slots, loader_, 0, false, -1);
  EXPECT_EQ(HoldersInUse(), static_cast<int32_t>(slots));
}

TEST_F(CharaRscRequestTest, ZakoWeaponVariantFollowsTheCostumeOnlyForWeapon4941) {
  Row(320)->weapon = 4941;
  Row(321)->weapon = 100;
  RequestCharaRsc(0, 320, loader_, 8, false, -1);
  RequestCharaRsc(0, 320, loader_, 3, false, -1);
  RequestCharaRsc(0, 321, loader_, 8, false, -1);
  EXPECT_EQ(Slot(CHARA_RSC_GROUP_ZAKO, 0)->GetWeaponVariant(), 4);
  EXPECT_EQ(Slot(CHARA_RSC_GROUP_ZAKO, 1)->GetWeaponVariant(), 3);
  EXPECT_EQ(Slot(CHARA_RSC_GROUP_ZAKO, 2)->GetWeaponVariant(), 0);
  // The same character and costume finds its slot again.
  RequestCharaRsc(0, 320, loader_, 8, false, -1);
  EXPECT_FALSE(Slot(CHARA_RSC_GROUP_ZAKO, 3)->IsValid());
}

// A random soldier shares a slot with a soldier of the same look only:
// a designed soldier never with one that is not, and two designed soldiers
// by their looks.
TEST_F(CharaRscRequestTest, RandomSoldiersShareASlotByLookAndDesign) {
  Row(402)->flags = 1u << 27;
  Row(403)->flags = 1u << 27;
  ASSERT_EQ(GetCharaRscCategory(402, 0), CHARA_RSC_RANDOM);
  RequestCharaRsc(0, 402, loader_, 0, false, -1);
  RequestCharaRsc(0, 403, loader_, 0, false, -1);  // same costume, motion and weapon
  EXPECT_TRUE(Slot(CHARA_RSC_GROUP_RANDOM, 0)->IsValid());
  EXPECT_FALSE(Slot(CHARA_RSC_GROUP_RANDOM, 1)->IsValid());
  RequestCharaRsc(0, 403, loader_, 0, false, 3);  // a designed soldier
  auto* designed = static_cast<CActRandomRscInfo*>(Slot(CHARA_RSC_GROUP_RANDOM, 1));
  ASSERT_TRUE(designed->IsValid());
  EXPECT_EQ(designed->GetEditSoldierIndex(), 3);
  EXPECT_FALSE(designed->TestState(kRscAltModelPath));  // a designed soldier has no part rows
  // Both groups are full now: a third look finds no slot and nothing changes.
  RequestCharaRsc(0, 402, loader_, 1, false, -1);
  EXPECT_EQ(Slot(CHARA_RSC_GROUP_RANDOM, 0)->GetCostume(), 0);
  EXPECT_EQ(designed->GetCostume(), 0);
  EXPECT_EQ(HoldersInUse(), 0);
}

// The mount comes with the rider when asked for: the character's own
// animal (the players' from their battle records), never for the guards,
// the arms and the animals themselves.
TEST_F(CharaRscRequestTest, WithAnimalAssignsTheRidersAnimalByCategory) {
  ASSERT_TRUE(AllocateAnimalTable());
  GetAnimalRecord(GetAnimalTable(), 12)->kind = 110;
  GetAnimalRecord(GetAnimalTable(), 12)->typeCode = -1;
  static int32_t mount = 12;
  ScopedServices<&GetActorServices, &InstallActorServices> actorServices;
  actorServices->officerPortraitIndex = [](int32_t player) { return player == 1 ? mount : -1; };
  struct Case {
    const char* what;
    int32_t id;
    bool withAnimal;
    int32_t playerMount;
    bool assigned;
    int32_t category;
  } cases[] = {
      {"an officer", 60, true, 12, true, CHARA_RSC_VORDA},
      {"an officer, not asked", 60, false, 12, false, CHARA_RSC_VORDA},
      {"an officer without an animal", 61, true, 12, false, CHARA_RSC_VORDA},
      {"a soldier", 311, true, 12, true, CHARA_RSC_ZAKO},
      {"a random soldier", 312, true, 12, true, CHARA_RSC_RANDOM},
      {"arms", 310, true, 12, false, CHARA_RSC_ARMS},
      {"a guard", 2300, true, 12, false, CHARA_RSC_GUARD},
      {"player 1", 2309, true, 12, true, CHARA_RSC_PLAYER},
      {"player 1 without a mount in the table", 2309, true, 280, false, CHARA_RSC_PLAYER},
      {"player 0, whose record has no mount", 2308, true, 12, false, CHARA_RSC_PLAYER},
  };
  for (const Case& c : cases) {
    FreeCharaRscGroups(loader_);
    ASSERT_TRUE(AllocateCharaRscGroups(loader_));
    ClearCharaRscHolders(loader_);
    // Row() clears its record: each is written through one pointer.
    for (int32_t id : {60, 61, 310, 311, 312, 2300, 2308}) Row(id)->animal = 12;
    Row(2309);
    GetCharacterRecord(GetCharacterTable(), 60)->officer = 60;
    GetCharacterRecord(GetCharacterTable(), 61)->officer = 61;
    GetCharacterRecord(GetCharacterTable(), 61)->animal = -3;
    GetCharacterRecord(GetCharacterTable(), 310)->kind = 130;
    GetCharacterRecord(GetCharacterTable(), 312)->flags = 1u << 27;
    mount = c.playerMount;
    EXPECT_EQ(GetCharaRscCategory(c.id, 0), c.category) << c.what;
    RequestCharaRsc(0, c.id, loader_, 0, c.withAnimal, -1);
    auto* animal = static_cast<CActAnimalRscInfo*>(Slot(CHARA_RSC_GROUP_ANIMAL, 0));
    EXPECT_EQ(animal->IsValid(), c.assigned) << c.what;
    if (c.assigned) {
      EXPECT_EQ(animal->animalIndex, 12) << c.what;
    }
  }
  ReleaseAnimalTable();
}

// An animal shown on side 1 is held like a character; one of the resident
// animals (its looks on side 0 alone) has no holder and always loads.
TEST_F(CharaRscRequestTest, AnimalRequestsHoldOrAlwaysLoad) {
  CharacterRecord* held = CommonChara(360);
  held->kind = 110;
  PutTable(AppearanceRscTable, 110 * kAppearanceRowValues + 3, 7000);
  held->typeCode = 200;
  ASSERT_EQ(GetCharaRscCategory(360, 0), CHARA_RSC_ANIMAL);
  EXPECT_EQ(RequestCharaRsc(4, 360, loader_, 0, false, -1), 0);
  auto* slot = static_cast<CActAnimalRscInfo*>(Slot(CHARA_RSC_GROUP_ANIMAL, 0));
  ASSERT_TRUE(slot->IsValid());
  EXPECT_EQ(slot->appearanceRow, 110);
  EXPECT_EQ(slot->motionType, 200);
  EXPECT_EQ(Holders(CHARA_RSC_GROUP_ANIMAL, 0), 1);
  // Motion type 200 with its looks on side 1 shows its motions there too.
  EXPECT_TRUE(slot->HasAllState(RscStepSide(0) | RscStepSide(1)));
  EXPECT_NE(slot->state.flags & (1u << 5), 0u);
  EXPECT_EQ(slot->state.flags & kRscDemandAlways, 0u);

  Row(361)->kind = 111;  // no pair on side 1
  ASSERT_EQ(GetCharaRscCategory(361, 0), CHARA_RSC_PLAIN_ANIMAL);
  RequestCharaRsc(4, 361, loader_, 0, false, -1);
  CActRscInfoBase* resident = Slot(CHARA_RSC_GROUP_ANIMAL, 1);
  ASSERT_TRUE(resident->IsValid());
  EXPECT_EQ(Holders(CHARA_RSC_GROUP_ANIMAL, 1), 0);
  EXPECT_NE(resident->GetDynamicState()->flags & kRscDemandAlways, 0u);
  EXPECT_EQ(resident->GetDynamicState()->flags & (1u << 5), 0u);
  EXPECT_EQ(HoldersInUse(), 1);
}

// A talk asks for its five partners in the talking character's variant;
// a variant byte of 13 or more asks for them without a costume.
TEST_F(CharaRscRequestTest, TalkPartnersComeInTheSpeakersVariant) {
  FreeCharaRscGroups(loader_);
  loader_->groupCounts[CHARA_RSC_GROUP_ZAKO] = 5;
  ASSERT_TRUE(AllocateCharaRscGroups(loader_));
  const int32_t partners[] = {2101, 2102, 2107, 2108, 2109};
  struct Case {
    int8_t variant;
    int32_t costume;
  } cases[] = {{3, 3}, {12, 12}, {13, -1}, {-1, -1}};
  for (const Case& c : cases) {
    for (uint32_t i = 0; i < 5; ++i) Slot(CHARA_RSC_GROUP_ZAKO, i)->Reset();
    Row(90)->byte35 = c.variant;
    auto* speaker = static_cast<CActCommonRscInfo*>(Slot(CHARA_RSC_GROUP_COMMON, 0));
    speaker->charaId = 90;
    // Each partner on a look of its own, so none shares a slot.
    for (int32_t k = 0; k < 5; ++k) Row(partners[k])->kind = static_cast<int16_t>(600 + k);
    RequestTalkPartnerRsc(speaker, loader_);
    for (uint32_t i = 0; i < 5; ++i) {
      CActRscInfoBase* slot = Slot(CHARA_RSC_GROUP_ZAKO, i);
      ASSERT_TRUE(slot->IsValid()) << int{c.variant} << " " << i;
      EXPECT_EQ(slot->GetCharaId(), partners[i]) << int{c.variant};
      EXPECT_EQ(slot->GetCostume(), c.costume) << int{c.variant};
    }
  }
  RequestTalkPartnerRsc(nullptr, loader_);  // no slot: nothing
}

TEST_F(CharaRscRequestTest, AFullHolderListKeepsTheTableEntryOnly) {
  CommonChara(330);
  RequestCharaRsc(0, 330, loader_, 0, false, -1);
  CharaRscHolder** list = Slot(CHARA_RSC_GROUP_COMMON, 0)->GetDynamicArea();
  CharaRscHolder spare;
  for (int32_t i = 1; i < kCharaRscHolderListMax; ++i) list[i] = &spare;
  const uint8_t before = loader_->holderCounts[330];
  EXPECT_EQ(RequestCharaRsc(1, 330, loader_, 0, false, -1), kCharaRscHolderListMax);
  EXPECT_EQ(loader_->holderCounts[330], before + 1);
  EXPECT_EQ(list[kCharaRscHolderListMax], nullptr);
  for (int32_t i = 1; i < kCharaRscHolderListMax; ++i) list[i] = nullptr;
}

// ------------------------------------------------- wanted steps and sides

TEST_F(CharaRscRequestTest, WantedStepsByMode) {
  CharacterRecord* r = Row(340);
  r->weapon = 10;
  r->weaponType = 3;
  r->lookWords[0] = 4;
  r->model = 150;
  auto steps = [&](int32_t mode, CActRscInfoBase* slot) {
    slot->ClearAllState();
    loader_->mode = mode;
    MarkRscInfoWantedSteps(loader_, slot);
    return (slot->StateWord() >> 4) & 0x1FF;
  };
  CActRscInfoBase* common = Slot(CHARA_RSC_GROUP_COMMON, 0);
  static_cast<CActCommonRscInfo*>(common)->charaId = 340;
  CActRscInfoBase* training = Slot(CHARA_RSC_GROUP_TRAINING, 0);
  static_cast<CActTrainingRscInfo*>(training)->charaId = 340;
  EXPECT_EQ(steps(7, common), 0x1u);
  EXPECT_EQ(steps(7, training), 0x6u);
  EXPECT_EQ(steps(8, common), 0x7u);
  EXPECT_EQ(steps(9, common), 0x7u);
  EXPECT_EQ(steps(2, common), 0x1u);
  EXPECT_EQ(steps(4, common), 0x1u | 0x2 | 0x4 | 0x10 | 0x40 | 0x80);
  CActRscInfoBase* player = Slot(CHARA_RSC_GROUP_PLAYER, 0);
  static_cast<CActPlayerRscInfo*>(player)->charaId = 2308;
  EXPECT_EQ(steps(0, player) & 0x10C, 0x10Cu);  // steps 2, 3 and 8
  common->ClearAllState();
}

TEST_F(CharaRscRequestTest, SideBitsFollowTheSideTests) {
  CharacterRecord* r = CommonChara(350);
  r->weaponType = 3;
  r->lookWords[1] = 4;
  r->model = 5;
  CActRscInfoBase* slot = Slot(CHARA_RSC_GROUP_COMMON, 0);
  static_cast<CActCommonRscInfo*>(slot)->charaId = 350;
  static_cast<CActCommonRscInfo*>(slot)->costume = 0;
  SetRscInfoSideBits(slot);
  const uint64_t sides = (slot->StateWord() >> 16) & 0x1FF;
  EXPECT_EQ(sides, 0x1u | 0x10 | 0x40 | 0x80);  // 0 appearance, 4 voice, 6 weapon type, 7 extras
  slot->ClearAllState();
}

// ----------------------------------------------- marks and gallery requests

TEST_F(CharaRscRequestTest, DemandMarksOnTheVordaSlot) {
  Row(60)->officer = 60;
  RequestCharaRsc(0, 60, loader_, 0, false, -1);
  CharaRscDemand* demand = Slot(CHARA_RSC_GROUP_VORDA, 0)->GetDynamicState();
  demand->flags = 1u << 2;
  EXPECT_EQ(MarkCharaRscDemand(0, 60, loader_, true, false), -1);  // no motion type
  EXPECT_EQ(demand->flags, (1u << 1) | (1u << 2));
  demand->flags = 1u << 2;
  MarkCharaRscDemand(0, 60, loader_, false, false);
  EXPECT_EQ(demand->flags, (1u << 1) | (1u << 3));
  MarkCharaRscDemand(0, 60, loader_, false, true);
  EXPECT_NE(demand->flags & (1u << 4), 0u);

  // Without watch a talk motion 422..432 of the motion type raises its flag.
  Row(60)->typeCode = 7;
  PutTable(CharaMotionIdTable, 5 * 255 + 7, 425);
  EXPECT_EQ(MarkCharaRscDemand(0, 60, loader_, true, true), 7);
  EXPECT_EQ(loader_->talkFlags[3], 0);
  MarkCharaRscDemand(0, 60, loader_, false, false);
  EXPECT_EQ(loader_->talkFlags[3], 1);
}

TEST_F(CharaRscRequestTest, AnEditGalleryReadySlotWithTwoHoldersLosesItsFirst) {
  auto* slot = static_cast<CActGalleryVordaRscInfo*>(Slot(CHARA_RSC_GROUP_GALLERY_VORDA, 0));
  Row(70)->officer = 70;
  slot->charaId = 70;
  slot->SetState(RscStepWanted(0) | RscStepDone(0));
  CharaRscHolder* a = AddCharaRscHolder(70, loader_, 0, false);
  CharaRscHolder* b = AddCharaRscHolder(70, loader_, 1, false);
  slot->holders[0] = a;
  slot->holders[1] = b;
  SetActorMode(0x8);
  FindOfficerRscEntry(5, loader_, 0);  // no game state: officer 5 names no character
  EXPECT_EQ(slot->holders[0], b);
  EXPECT_EQ(slot->holders[1], nullptr);
  EXPECT_EQ(a->army, -1);
  EXPECT_EQ(b->army, 1);
  // Outside the edit gallery every holder goes and the needed bit clears.
  SetActorMode(0x4);
  slot->state.flags = kRscDemandNeeded;
  FindOfficerRscEntry(5, loader_, 0);
  EXPECT_EQ(slot->holders[0], nullptr);
  EXPECT_EQ(b->army, -1);
  EXPECT_EQ(slot->state.flags & kRscDemandNeeded, 0u);
}

// The officer editor's preview shows the officer being edited: whenever
// the officer's slot is found ready, the current edit officer's record is
// copied over the preview record, unsaved preview changes included.
TEST_F(CharaRscRequestTest, AReadyOfficerSlotCopiesTheCurrentEditOfficerOverThePreview) {
  ASSERT_TRUE(InitGameState());
  SetRootOfficerCharacter(5, 70);
  Row(70)->kind = 500;
  auto* slot = static_cast<CActGalleryVordaRscInfo*>(Slot(CHARA_RSC_GROUP_GALLERY_VORDA, 0));
  FillGalleryVordaSlot(70, slot);
  slot->storedCostume = 0;
  slot->SetState(RscStepWanted(0) | RscStepDone(0));
  ASSERT_TRUE(slot->Matches(70, 0));
  std::memset(static_cast<void*>(&edit_->officers[3]), 0x5A, sizeof(EditOfficerRecord));
  std::memset(static_cast<void*>(&edit_->preview), 0x11, sizeof(EditOfficerRecord));

  FindOfficerRscEntry(5, loader_, 0);  // no current edit officer: the preview stays
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&edit_->preview)[0], 0x11);
  edit_->currentOfficer = 3;
  FindOfficerRscEntry(5, loader_, 0);
  EXPECT_EQ(std::memcmp(&edit_->preview, &edit_->officers[3], sizeof(EditOfficerRecord)), 0);

  // A slot that is not ready leaves the preview alone.
  std::memset(static_cast<void*>(&edit_->preview), 0x11, sizeof(EditOfficerRecord));
  slot->ClearAllState();
  slot->SetState(RscStepWanted(0));
  FindOfficerRscEntry(5, loader_, 0);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&edit_->preview)[0], 0x11);
  ReleaseGameState();
}

// Before a battle the realm screens count the leading characters that are
// ready (from character 0 up to the first that is not, never past 82) and
// start battle unit record 0 with that count: one write per count, the
// count in word 0 and the rest of the record at its battle start.
TEST_F(CharaRscRequestTest, CountingTheReadyLeadingCharactersResetsTheLeadUnit) {
  static ActorLeadUnitReset written;
  static int32_t writes = 0;
  ScopedServices<&GetActorServices, &InstallActorServices> actorServices;
  actorServices->resetLeadBattleRecords = [](const ActorLeadUnitReset& unit) {
    written = unit;
    ++writes;
  };
  auto expectWritten = [](int32_t count, const char* what) {
    ASSERT_EQ(writes, 1) << what;
    const ActorLeadUnitReset start;
    EXPECT_EQ(written.words[0], count) << what;
    for (int32_t k = 1; k < 4; ++k) EXPECT_EQ(written.words[k], start.words[k]) << what << k;
    for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(written.values[k], start.values[k]) << what << k;
    for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(written.links[k], start.links[k]) << what << k;
    EXPECT_EQ(written.flags, start.flags) << what;
  };
  // A Vorda character without a slot (officer row set) is not ready; the
  // Zako rows around it are, in a battle.
  struct Case {
    const char* what;
    int32_t notReady;  // -1: every leading character ready
    int32_t count;
  } cases[] = {
      {"the first not ready", 0, 0},
      {"one in the middle", 10, 10},
      {"the last leading one", 82, 82},
      {"all ready", -1, 83},
  };
  for (const Case& c : cases) {
    for (int32_t id = 0; id <= 84; ++id) Row(id);  // 83 and 84 ready too: never asked
    if (c.notReady >= 0) Row(c.notReady)->officer = 10;
    writes = 0;
    written = ActorLeadUnitReset{};
    written.words[0] = -7;
    EXPECT_EQ(CountReadyLeadingCharas(), c.count) << c.what;
    expectWritten(c.count, c.what);
  }

  FreeCharaRscGroups(loader_);
  DestroyCharaRscLoader();
  writes = 0;
  written.words[0] = -7;
  EXPECT_EQ(CountReadyLeadingCharas(), 0);  // no loader: none ready, the unit still reset
  expectWritten(0, "no loader");
  loader_ = CreateCharaRscLoader(CharaRscLoaderOps{});
  ASSERT_NE(loader_, nullptr);
}

TEST_F(CharaRscRequestTest, DesignedSoldiersShareAGalleryZakoSlot) {
  edit_->soldierRows[7] = 612;
  loader_->mode = 8;
  FindLoaderSubSlot(loader_, 3, 2);
  auto* slot = static_cast<CActGalleryZakoRscInfo*>(Slot(CHARA_RSC_GROUP_GALLERY_ZAKO, 0));
  ASSERT_TRUE(slot->IsValid());
  EXPECT_EQ(slot->charaId, kCharaRscEditSoldier);
  EXPECT_EQ(slot->editSoldier, 3);
  EXPECT_EQ(slot->costume, 2);
  EXPECT_EQ(Holders(CHARA_RSC_GROUP_GALLERY_ZAKO, 0), 1);
  EXPECT_EQ(slot->holders[0]->actor, 0);
  EXPECT_NE(slot->state.flags & kRscDemandNeeded, 0u);
  EXPECT_EQ((slot->StateWord() >> 4) & 0x1FF, 0x7u);
}

// ----------------------------------------------------------------- readiness

TEST_F(CharaRscRequestTest, ReadinessByCategoryAndMode) {
  Row(400)->kind = 130;                // arms
  Row(401);                            // zako
  Row(402)->flags = 1u << 3;           // random
  for (int32_t id : {400, 401, 402}) EXPECT_TRUE(IsCharaRscReadyForId(loader_, id, 0, 5)) << id;
  EXPECT_TRUE(IsCharaRscReadyForId(loader_, 2360, 0, -1));
  EXPECT_TRUE(IsCharaRscReadyNoWait(loader_, 401, 0));

  // The players: at once in mode 4; in mode 7 by their slot.
  Row(2308);
  EXPECT_TRUE(IsCharaRscReadyForId(loader_, 2308, 0, -1));
  auto* player = static_cast<CActPlayerRscInfo*>(Slot(CHARA_RSC_GROUP_PLAYER, 0));
  player->charaId = 2308;
  player->costume = 0;
  player->SetState(kRscQueued | RscStepWanted(0) | RscStepDone(0));
  loader_->mode = 7;
  EXPECT_FALSE(IsCharaRscReadyForId(loader_, 2308, 0, -1));
  player->ClearState(kRscQueued);
  EXPECT_TRUE(IsCharaRscReadyForId(loader_, 2308, 0, -1));
  EXPECT_FALSE(IsCharaRscReadyForId(loader_, 2308, 1, -1));

  // The request-ready question of the talk and watch modes.
  loader_->mode = 4;
  EXPECT_FALSE(IsCharaRscRequestReady(loader_, 401, 0));
  loader_->mode = 1;
  EXPECT_TRUE(IsCharaRscRequestReady(loader_, 401, 0));
  EXPECT_TRUE(IsCharaRscRequestReady(loader_, 2360, 0));
}

TEST_F(CharaRscRequestTest, ASuppressedStepWaitsOnlyForTheNoWaitQuestion) {
  Row(80)->officer = 80;
  RequestCharaRsc(0, 80, loader_, 0, false, -1);
  CActRscInfoBase* slot = Slot(CHARA_RSC_GROUP_VORDA, 0);
  ASSERT_TRUE(slot->IsValid());
  slot->ClearAllState();
  slot->SetState(RscStepWanted(0) | RscStepDone(0) | RscStepWanted(1) | RscStepLoadSuppress(1));
  EXPECT_TRUE(IsCharaRscReadyForId(loader_, 80, 0, -1));
  EXPECT_FALSE(IsCharaRscReadyNoWait(loader_, 80, 0));
  slot->SetState(kRscQueued);
  EXPECT_FALSE(IsCharaRscReadyForId(loader_, 80, 0, -1));
  loader_->mode = 1;  // not a battle chooser mode and not in an event cast
  slot->ClearState(kRscQueued);
  EXPECT_FALSE(IsCharaRscReadyForId(loader_, 80, 0, -1));
  EXPECT_TRUE(IsCharaRscRequestReady(loader_, 80, 0));
}

// Beyond their budgets (B1 for the Vorda slots; B4, also against the
// Vorda count, for the Common slots) every active slot must carry a watch
// or talk mark; the needed bit is no mark.
TEST_F(CharaRscRequestTest, SlotsBeyondTheBudgetsMustAllCarryAMark) {
  ActorBudgets& budgets = GetActorBudgets();
  const ActorBudgets saved = budgets;
  for (int32_t id : {60, 61}) {
    CharacterRecord* r = Row(id);
    r->officer = static_cast<int16_t>(id);
    r->kind = static_cast<int16_t>(550 + id);  // a look of its own: a slot each
  }
  CommonChara(300);
  RequestCharaRsc(0, 60, loader_, 0, false, -1);
  RequestCharaRsc(0, 61, loader_, 0, false, -1);
  RequestCharaRsc(0, 300, loader_, 0, false, -1);
  CharaRscDemand* vorda[] = {Slot(CHARA_RSC_GROUP_VORDA, 0)->GetDynamicState(),
                             Slot(CHARA_RSC_GROUP_VORDA, 1)->GetDynamicState()};
  CharaRscDemand* common = Slot(CHARA_RSC_GROUP_COMMON, 0)->GetDynamicState();
  ASSERT_TRUE(Slot(CHARA_RSC_GROUP_VORDA, 1)->IsValid());
  struct Case {
    const char* what;
    uint32_t b1, b4;
    uint32_t vordaFlags[2];
    uint32_t commonFlags;
    bool demanded;
  } cases[] = {
      {"within both budgets", 2, 2, {0, 0}, 0, true},
      {"Vorda beyond B1, unmarked", 1, 2, {1u << 1, 0}, 0, false},
      {"Vorda beyond B1, all marked", 1, 2, {1u << 1, 1u << 4}, 0, true},
      {"the needed bit is no mark", 1, 2, {1u << 1, kRscDemandNeeded}, 0, false},
      {"the Vorda count beyond B4, Common unmarked", 1, 1, {1u << 2, 1u << 3}, 0, false},
      {"the Vorda count beyond B4, Common marked", 1, 1, {1u << 2, 1u << 3}, 1u << 3, true},
      {"Common unmarked within B4", 2, 2, {0, 0}, kRscDemandNeeded, true},
  };
  for (const Case& c : cases) {
    budgets.B(1) = c.b1;
    budgets.B(4) = c.b4;
    for (int32_t i = 0; i < 2; ++i) vorda[i]->flags = c.vordaFlags[i];
    common->flags = c.commonFlags;
    EXPECT_EQ(AreActiveCharaSlotsDemanded(loader_), c.demanded) << c.what;
  }
  EXPECT_FALSE(AreActiveCharaSlotsDemanded(nullptr));
  budgets = saved;
}

TEST_F(CharaRscRequestTest, NoLoaderIsNeverReady) {
  EXPECT_FALSE(RequestCharaRscForId(nullptr, 401, 0, -1));
  EXPECT_FALSE(IsCharaRscRequestReady(nullptr, 401, 0));
  Row(401);
  EXPECT_TRUE(RequestCharaRscForId(loader_, 401, 0, -1));
}

// --------------------------------------------------------------- slot claims

TEST_F(CharaRscRequestTest, FindCharaRscSlotClaimsWithANeededHolder) {
  Row(90)->officer = 90;
  FindCharaRscSlot(loader_, 90);
  FindCharaRscSlot(loader_, 90);
  auto* slot = static_cast<CActVordaRscInfo*>(Slot(CHARA_RSC_GROUP_VORDA, 0));
  ASSERT_TRUE(slot->IsValid());
  EXPECT_FALSE(Slot(CHARA_RSC_GROUP_VORDA, 1)->IsValid());
  EXPECT_EQ(Holders(CHARA_RSC_GROUP_VORDA, 0), 2);
  EXPECT_EQ(slot->holders[0]->actor, 0);
  EXPECT_NE(slot->state.flags & kRscDemandNeeded, 0u);
  FindCharaRscSlot(loader_, 2360);  // no record: nothing
  EXPECT_FALSE(Slot(CHARA_RSC_GROUP_VORDA, 1)->IsValid());
}

TEST_F(CharaRscRequestTest, AnimalsGetOneSlotEach) {
  ASSERT_TRUE(AllocateAnimalTable());
  AnimalRecord* horse = GetAnimalRecord(GetAnimalTable(), 12);
  horse->kind = 110;
  horse->typeCode = -1;
  loader_->pass = 1;
  AssignCharaRscSlot(loader_, 12);
  AssignCharaRscSlot(loader_, 12);
  AssignCharaRscSlot(loader_, 280);
  AssignCharaRscSlot(loader_, -1);
  auto* slot = static_cast<CActAnimalRscInfo*>(Slot(CHARA_RSC_GROUP_ANIMAL, 0));
  ASSERT_TRUE(slot->IsValid());
  EXPECT_FALSE(Slot(CHARA_RSC_GROUP_ANIMAL, 1)->IsValid());
  EXPECT_EQ(slot->animalIndex, 12);
  EXPECT_EQ(slot->appearanceRow, 110);
  // Both steps wanted; with nothing on side 1 both count as done in pass 1.
  EXPECT_TRUE(slot->HasAllState(RscStepWanted(0) | RscStepWanted(1) | RscStepDone(0) | RscStepDone(1)));
  EXPECT_FALSE(slot->TestState(RscStepSide(0) | RscStepSide(1)));
  ReleaseAnimalTable();
}

TEST_F(CharaRscRequestTest, AHorseOutsideTheEditHorsesMatchesNoSlot) {
  ASSERT_TRUE(AllocateAnimalTable());
  auto* slot = static_cast<CActAnimalRscInfo*>(Slot(CHARA_RSC_GROUP_ANIMAL, 0));
  for (int32_t horse : {-1, 200, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}) {
    EXPECT_FALSE(MatchAnimalSlotToHorse(horse, slot)) << horse;
  }
  ReleaseAnimalTable();
}

TEST_F(CharaRscRequestTest, TheInitialAnimalsFollowTheGameModeAndTheScene) {
  ASSERT_TRUE(AllocateAnimalTable());
  for (int32_t animal : {0, 1, 2, 3, 4, 9, 10}) {
    AnimalRecord* record = GetAnimalRecord(GetAnimalTable(), animal);
    record->kind = static_cast<int16_t>(100 + animal);  // one slot each
    record->typeCode = -1;
  }
  loader_->groupCounts[CHARA_RSC_GROUP_ANIMAL] = 8;
  ScopedServices<&GetActorServices, &InstallActorServices> actor;
  static int32_t sceneType;
  actor->sceneRecordType = [] { return sceneType; };
  const struct {
    uint32_t gameA, gameB, actorFlags;
    int32_t scene;
    std::vector<int32_t> animals;
  } cases[] = {
      {0, 0, 0, -1, {0, 1, 2, 3, 4}},
      {0x1000, 0, 0, -1, {0}},
      {0, 0x400, 0, -1, {0}},
      {0, 0, 0x8, -1, {0}},
      {0, 0, 0, 12, {0, 1, 2, 3, 4, 9, 10}},
      {0, 0, 0x8, 12, {0, 9, 10}},
      {0, 0x400, 0, 12, {0}},
  };
  for (const auto& c : cases) {
    FreeCharaRscGroups(loader_);
    ASSERT_TRUE(AllocateCharaRscGroups(loader_));
    GetGameModeState()->flagsA = c.gameA;
    GetGameModeState()->flagsB = c.gameB;
    ClearActorFlags(~0u);
    SetActorFlags(c.actorFlags);
    BeginActorFrame();
    sceneType = c.scene;
    AssignInitialCharaRscAnimals(loader_);
    std::vector<int32_t> animals;
    for (uint32_t i = 0; i < 8; ++i) {
      auto* slot = static_cast<CActAnimalRscInfo*>(Slot(CHARA_RSC_GROUP_ANIMAL, i));
      if (slot->IsValid()) animals.push_back(slot->animalIndex);
    }
    EXPECT_EQ(animals, c.animals) << c.gameA << " " << c.gameB << " " << c.actorFlags << " " << c.scene;
  }
  GetGameModeState()->flagsA = GetGameModeState()->flagsB = 0;
  ClearActorFlags(~0u);
  BeginActorFrame();
  ReleaseAnimalTable();
}

TEST_F(CharaRscRequestTest, TheDropWeaponSlotTakesRecord11sWeapon) {
  ScopedServices<&GetActorServices, &InstallActorServices> actor;
  actor->dropWeaponRecordWeapon = [](int32_t record) -> int32_t {
    return record == 11 ? 200 : -1;
  };
  EXPECT_FALSE(AssignCharaRscDropWeaponSlot(loader_));
  auto* slot = static_cast<CActDropWeaponRscInfo*>(Slot(CHARA_RSC_GROUP_DROP_WEAPON, 0));
  ASSERT_TRUE(slot->IsValid());
  EXPECT_EQ(slot->weaponId, 200);
  EXPECT_EQ(slot->value, 11);
  EXPECT_TRUE(slot->HasAllState(RscStepWanted(1) | RscStepWanted(2) | RscStepSide(1) | RscStepSide(2)));
  EXPECT_FALSE(AssignCharaRscDropWeaponSlot(loader_));  // bound to 11 already
  slot->value = 5;
  EXPECT_TRUE(AssignCharaRscDropWeaponSlot(loader_));
  EXPECT_FALSE(Slot(CHARA_RSC_GROUP_DROP_WEAPON, 1)->IsValid());
}

}  // namespace

