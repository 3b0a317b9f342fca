/*
 * Checks how a request changes a texture slot, and how item, guide, weapon, officer and character
 * numbers turn into resource ids, without an archive or a graphics device. The request tests write
 * slot fields and the shared loader state by hand, make one request, then read both back; no
 * loader frame runs in between. The id tests first need only a DLC registry. The later ones also
 * need the character, weapon and costume tables, allocated before each test, and hooks that answer
 * for the realm data and the character loader from globals.
 */
#include "game/ui/resource_slots.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/memory/program_heap.h"
#include "game/data/dlc/dlc_registry.h"
#include "game/data/state/character_record.h"
#include "game/data/state/costume_table.h"
#include "game/data/state/realm_data_hook.h"
#include "game/data/state/state_services.h"
#include "game/data/state/weapon_record.h"
#include "game/ui/texture_slots.h"
#include "game/ui/ui_services.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

class ResourceSlotRequests : public ::testing::Test {
 protected:
  void SetUp() override { ClearTextureSlotTable(&table_); }
  void TearDown() override {
    // The loader state is reached through a global accessor and outlives table_, so a slot or id
    // left here would look like a read in flight to the next test.
    GetResourceLoaderState().loadingSlot = kNoLoadingSlot;
    GetResourceLoaderState().loadingId.store(-1);
  }
  TextureSlotTable table_{};
};

// Each case sets up slot 3 from scratch and makes one request. Character 7 is planted as a marker:
// if it survives, the repeated request left the slot alone; if it is -1, the new picture took the
// slot over from the character.
TEST_F(ResourceSlotRequests, SetResourceSlotCases) {
  struct Case {
    const char* name;
    int32_t heldId;
    uint8_t ready;
    bool loading;  // the slot is the loading slot with its id in flight
    int32_t askedId;
    int32_t wantLoadingId;
    uint8_t wantReady;
    int32_t wantCharacter;
  };
  const Case cases[] = {
      {"same id keeps ready", 26700, 1, false, 26700, -1, 1, 7},
      {"same id while loading keeps the read", 26700, 0, true, 26700, 26700, 0, 7},
      {"new id clears ready", 26700, 1, false, 26701, -1, 0, -1},
      {"new id while loading discards the read", 26700, 0, true, 26701, -1, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearTextureSlotTable(&table_);
    TextureSlot& slot = table_.slots[3];
    slot.resourceId = c.heldId;
    slot.characterId = 7;
    slot.ready = c.ready;
    slot.state = c.loading ? 1 : 0;
    // A read belongs to a slot only if the loading slot and the loading id both say so, so the two
    // are set as a pair. Discarding the read shows as loadingId going to -1.
    GetResourceLoaderState().loadingSlot = c.loading ? 3 : kNoLoadingSlot;
    GetResourceLoaderState().loadingId = c.loading ? c.heldId : -1;
    SetResourceSlot(&table_, 3, c.askedId);
    EXPECT_EQ(slot.resourceId, c.askedId);
    EXPECT_EQ(slot.ready, c.wantReady);
    EXPECT_EQ(slot.characterId, c.wantCharacter);
    EXPECT_EQ(GetResourceLoaderState().loadingId.load(), c.wantLoadingId);
    // Holding and ready are separate answers: a slot holds the asked id at once, even in the cases
    // where its picture has yet to arrive.
    EXPECT_TRUE(IsResourceSlotHolding(&table_, 3, c.askedId));
    EXPECT_EQ(IsResourceSlotReady(&table_, 3), c.wantReady != 0);
  }
}

// A request may discard only its own slot's read. Slot 2 is loading 26000, so asking for 26001 in
// slot 3 must leave that id in place.
TEST_F(ResourceSlotRequests, OtherSlotsLoadingReadIsKept) {
  GetResourceLoaderState().loadingSlot = 2;
  GetResourceLoaderState().loadingId = 26000;
  SetResourceSlot(&table_, 3, 26001);
  EXPECT_EQ(GetResourceLoaderState().loadingId.load(), 26000);
}

TEST_F(ResourceSlotRequests, CharacterRequestReplacesTheResource) {
  table_.slots[4].resourceId = 26700;
  table_.slots[4].ready = 1;
  GetResourceLoaderState().loadingSlot = 4;
  GetResourceLoaderState().loadingId = 26700;
  SetResourceSlotCharacter(&table_, 4, 120);
  EXPECT_EQ(table_.slots[4].resourceId, -1);
  EXPECT_EQ(table_.slots[4].characterId, 120);
  EXPECT_EQ(table_.slots[4].ready, 0);
  EXPECT_EQ(GetResourceLoaderState().loadingId.load(), -1);
  EXPECT_TRUE(IsCharacterSlotHolding(&table_, 120));
  EXPECT_FALSE(IsCharacterSlotHolding(&table_, 121));
  // Ready is set by hand, as if the image had arrived; asking for the same character again must
  // not clear it, or the image would be drawn anew.
  table_.slots[4].ready = 1;
  SetResourceSlotCharacter(&table_, 4, 120);
  EXPECT_EQ(table_.slots[4].ready, 1);
}

TEST_F(ResourceSlotRequests, MissingTableOrSlotOutOfRangeIsHarmless) {
  SetResourceSlot(nullptr, 0, 5);
  SetResourceSlotCharacter(nullptr, 0, 5);
  SetResourceSlot(&table_, -1, 5);
  SetResourceSlot(&table_, kTextureSlotCount, 5);
  EXPECT_FALSE(IsResourceSlotReady(nullptr, 0));
  // -1 is the id of a slot that holds nothing, so this query would match an empty slot. A missing
  // table or an index past the end must still answer false.
  EXPECT_FALSE(IsResourceSlotHolding(nullptr, 0, -1));
  EXPECT_FALSE(IsCharacterSlotHolding(nullptr, -1));
  EXPECT_FALSE(IsResourceSlotHolding(&table_, kTextureSlotCount, -1));
}

// Plain items are 26674 + n up to 929, so 929 gives 27603; later ones need registered content.
// Guides are 25890 + n up to 450, and 73355 + n from 481 to 586. Unregistered guides between them
// fall back to 25890, but numbers outside 0 to 586 give -1, not a fallback. Pictures are 26341 + n
// except 46, which shares 26388 with 47; from 152 to 164 they are 26241 + n.
TEST(ResourceIdMaps, ItemGuideAndPictureIdsWithoutContent) {
  auto dlc = std::make_unique<DlcRegistry>();
  EXPECT_EQ(GetItemResourceId(*dlc, 0), 26674);
  EXPECT_EQ(GetItemResourceId(*dlc, 929), 27603);
  EXPECT_EQ(GetItemResourceId(*dlc, 930), 26674);  // item 1,910 not registered
  EXPECT_EQ(GetItemResourceId(*dlc, 1446), 26674);
  EXPECT_EQ(GetItemResourceId(*dlc, -1), 26674);
  EXPECT_EQ(GetGuideResourceId(*dlc, 0), 25890);
  EXPECT_EQ(GetGuideResourceId(*dlc, 450), 26340);
  EXPECT_EQ(GetGuideResourceId(*dlc, 451), 25890);
  EXPECT_EQ(GetGuideResourceId(*dlc, 480), 25890);
  EXPECT_EQ(GetGuideResourceId(*dlc, 481), 73836);
  EXPECT_EQ(GetGuideResourceId(*dlc, 586), 73941);
  EXPECT_EQ(GetGuideResourceId(*dlc, 587), -1);
  EXPECT_EQ(GetGuideResourceId(*dlc, -1), -1);
  EXPECT_EQ(GetPictureFileId(*dlc, 0), 26341);
  EXPECT_EQ(GetPictureFileId(*dlc, 46), 26388);
  EXPECT_EQ(GetPictureFileId(*dlc, 47), 26388);
  EXPECT_EQ(GetPictureFileId(*dlc, 51), 26392);
  EXPECT_EQ(GetPictureFileId(*dlc, 52), 26341);
  EXPECT_EQ(GetPictureFileId(*dlc, 152), 26393);
  EXPECT_EQ(GetPictureFileId(*dlc, 164), 26405);
  EXPECT_EQ(GetPictureFileId(*dlc, 165), 26341);
  EXPECT_EQ(GetPictureFileId(*dlc, 201), 26341);
  EXPECT_EQ(GetPictureFileId(*dlc, -5), 26341);
}

// Additional-content pictures show only for registered items, each range
// asking its own item; an unregistered neighbour keeps the fallback.
TEST(ResourceIdMaps, RegisteredContentGivesItsOwnPictures) {
  auto dlc = std::make_unique<DlcRegistry>();
  for (uint32_t item : {1910u, 2425u, 6609u, 6618u, 6473u, 6482u, 1512u, 1611u, 4649u, 4684u}) {
    // The null data and empty view suffice because these maps ask only whether the item is
    // registered.
    dlc->RegisterDlcItem(0, item, nullptr, 0, DlcView{});
  }
  struct Case {
    int32_t (*map)(const DlcRegistry&, int32_t);
    int32_t n, want;
  };
  // Both ends of the content ranges are tried, with a neighbour just inside that is not
  // registered. For items, n asks for item n + 980: 930 needs 1910 and gives 36405, while 931
  // needs 1911 and falls back to 26674. Picture 46 stays 26388, as it needs no content.
  const Case cases[] = {
      {&GetItemResourceId, 930, 36405},  {&GetItemResourceId, 1445, 36920}, {&GetItemResourceId, 931, 26674},
      {&GetGuideResourceId, 451, 73806}, {&GetGuideResourceId, 461, 73816}, {&GetGuideResourceId, 470, 73825},
      {&GetGuideResourceId, 471, 73826}, {&GetGuideResourceId, 480, 73835}, {&GetGuideResourceId, 452, 25890},
      {&GetGuideResourceId, 462, 25890}, {&GetGuideResourceId, 472, 25890}, {&GetPictureFileId, 52, 37505},
      {&GetPictureFileId, 151, 37604},   {&GetPictureFileId, 53, 26341},    {&GetPictureFileId, 165, 50394},
      {&GetPictureFileId, 200, 50429},   {&GetPictureFileId, 166, 26341},   {&GetPictureFileId, 46, 26388},
  };
  for (const Case& c : cases) EXPECT_EQ(c.map(*dlc, c.n), c.want) << c.n;
}

// A ranged id is the range's first id plus the index, and an index outside the range gives the
// first id: in range B, 99 gives 29708 + 99 = 29807, while 100 and -1 give 29708. Grouped ids are
// 29680 + n from 128 to 487; outside that run several numbers share one image, so 0 and 488 both
// give 29808, as 128 does.
TEST(ResourceIdMaps, RangedAndGroupedIds) {
  EXPECT_EQ(GetRangedResourceId(kResourceRangeB, 99), 29807);
  EXPECT_EQ(GetRangedResourceId(kResourceRangeB, 100), 29708);
  EXPECT_EQ(GetRangedResourceId(kResourceRangeB, -1), 29708);
  EXPECT_EQ(GetRangedResourceId(kResourceRangeA, 11), 24174);
  EXPECT_EQ(GetRangedResourceId(kResourceRangeC, 255), 29707);
  EXPECT_EQ(GetRangedResourceId(kResourceRangeD, 127), 28603);
  EXPECT_EQ(GetRangedResourceId(kResourceRangeE, 149), 27864);
  EXPECT_EQ(GetRangedResourceId(kResourceRangeF, 0), 29444);
  EXPECT_EQ(GetRangedResourceId(kResourceRangeF, 5), 29444);
  EXPECT_EQ(GetGroupedResourceId(129), 29809);
  EXPECT_EQ(GetGroupedResourceId(127), 29811);
  EXPECT_EQ(GetGroupedResourceId(128), 29808);
  EXPECT_EQ(GetGroupedResourceId(487), 30167);
  EXPECT_EQ(GetGroupedResourceId(488), 29808);
  EXPECT_EQ(GetGroupedResourceId(0), 29808);
  EXPECT_EQ(GetGroupedResourceId(497), 29809);
  for (int32_t n = 128; n <= 487; ++n) EXPECT_EQ(GetGroupedResourceId(n), 29680 + n) << n;
}

// ------------------------------------------ maps over the game's tables ---

// Realm officer records of the map tests: officer -> (costume, flag).
struct MapRealmRecord {
  int32_t officer;
  int8_t costume;
  uint8_t flag;
};
// The hooks installed in SetUp capture nothing, so they reach their test data through these
// globals, which SetUp resets for each test.
std::vector<MapRealmRecord> g_mapRealm;
// The one character the loader hook accepts; -1 stands for none.
int32_t g_mapTakenCharacter = -1;
// Last character handed to the pending-character hook, or -1 if there was no such call.
int32_t g_mapPendingCharacter = -1;

class ResourceIdMapTables : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 4u << 20;
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(AllocateCharacterTable());
    ASSERT_TRUE(AllocateWeaponTable());
    ASSERT_TRUE(AllocateCostumeTable());
    g_mapRealm.clear();
    g_mapTakenCharacter = -1;
    g_mapPendingCharacter = -1;
    // The first record for an officer wins. Without one the outputs stay untouched and the result
    // is false, which is how an officer absent from the realm data looks to the maps.
    state_->realmData.getOfficerLook = [](int32_t officer, int8_t* costume, uint8_t* flag) {
      for (const MapRealmRecord& r : g_mapRealm) {
        if (r.officer != officer) continue;
        *costume = r.costume;
        *flag = r.flag;
        return true;
      }
      return false;
    };
    ui_->requestCharaRscDefault = [](int32_t character) { return character == g_mapTakenCharacter; };
    ui_->setPendingCharacter = [](int32_t character) { g_mapPendingCharacter = character; };
  }
  // Runs before the members are destroyed, so the tables are released while heap_ still exists.
  void TearDown() override {
    ReleaseCostumeTable();
    ReleaseWeaponTable();
    ReleaseCharacterTable();
  }
  // Marks the costume's part as present for that officer kind; some portraits depend on this flag
  // as well as on the costume number.
  static void SetPart(int32_t kind, int32_t costume) { GetCostumeTable()->flags[kind][costume] = 1; }
  static CharacterRecord* Row(int32_t character) { return GetCharacterRecord(GetCharacterTable(), character); }
  // A character linked to `officer` in `costume` (0..7 always available),
  // with face (model) `face`.
  static void SetRow(int32_t character, int32_t officer, int32_t costume, int32_t face = 0) {
    CharacterRecord* row = Row(character);
    row->officer = static_cast<int16_t>(officer);
    row->costume = static_cast<int8_t>(costume);
    row->model = static_cast<int16_t>(face);
  }

  ScopedProgramHeap heap_{kArenaBytes};
  ScopedServices<&GetStateServices, &InstallStateServices> state_;
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
};

TEST_F(ResourceIdMapTables, WeaponPicturesAreItemPictures) {
  auto dlc = std::make_unique<DlcRegistry>();
  // The weapon's wordC is used as an item number: 5 gives 26674 + 5 = 26679, and 930 falls back
  // because its content item is not registered.
  GetWeaponRecord(GetWeaponTable(), 7)->wordC = 5;
  GetWeaponRecord(GetWeaponTable(), 8)->wordC = 929;
  GetWeaponRecord(GetWeaponTable(), 9)->wordC = 930;  // content item not registered
  const struct {
    int32_t weapon, want;
  } cases[] = {{7, 26679}, {8, 27603}, {9, 26674}, {kWeaponCount, 26674}, {-1, 26674}};
  for (const auto& c : cases) EXPECT_EQ(GetWeaponResourceId(*dlc, c.weapon), c.want) << c.weapon;
  // TearDown releases the weapon table a second time, so the release has to accept a table that is
  // already gone.
  ReleaseWeaponTable();
  EXPECT_EQ(GetWeaponResourceId(*dlc, 7), 26674);  // no table: the first picture
}

TEST_F(ResourceIdMapTables, OfficerKindPortraits) {
  // Kinds 0, 46, 52, 65 and 75 have a portrait of their own for costume 2, 26489 to 26493 in that
  // order. Kind 10 has the same costume and part but no such portrait, so it keeps the plain 26406
  // + 10 = 26416.
  for (int32_t kind : {0, 46, 52, 65, 75, 10}) {
    g_mapRealm.push_back({kind, 2, 0});
    SetPart(kind, 2);
  }
  g_mapRealm.push_back({3, 1, 0});   // costume 1 of kind 3 without its part
  g_mapRealm.push_back({4, 1, 0});   // costume 1 of another kind
  g_mapRealm.push_back({20, 64, 0}); // above 63: no costume
  SetPart(20, 0);
  g_mapRealm.push_back({21, 5, 0});  // costume without the part flag
  const struct {
    int32_t kind, want;
  } cases[] = {
      {0, 26489},  {46, 26490}, {52, 26491}, {65, 26492}, {75, 26493}, {10, 26416}, {3, 26494},
      {4, 26410},  {20, 26426}, {21, 26427}, {30, 26436}, {82, 26488}, {83, 26406}, {-1, 26406},
  };
  for (const auto& c : cases) EXPECT_EQ(GetOfficerKindResourceId(c.kind), c.want) << c.kind;
  SetPart(3, 1);  // with the part the costume-one portrait gives way
  EXPECT_EQ(GetOfficerKindResourceId(3), 26409);
}

// Officer images come in blocks of six variants: officer 10, variant 1 is 28668 + 6 * 10 + 1 =
// 28729. The special costumes have blocks from 29166 on, so officer 46 in costume 2, variant 5 is
// 29166 + 6 + 5 = 29177. Characters shown by face use 29202 + face, up to face 239. Bad
// characters, variants and faces give 28668.
TEST_F(ResourceIdMapTables, CharacterImages) {
  SetRow(200, 0, 2);
  SetPart(0, 2);
  SetRow(201, 46, 2);
  SetPart(46, 2);
  SetRow(202, 10, 2);
  SetPart(10, 2);
  SetRow(203, 3, 1);
  SetRow(204, 50, 0);
  SetRow(205, 90, 0);
  SetRow(206, 150, 0, 17);
  SetRow(207, -1, 0, 238);
  SetRow(211, 1000, 0, -1);  // no face
  SetRow(212, -1, 0, 239);   // the last face
  SetRow(213, -1, 0, 240);   // past the last face
  SetRow(208, 500, 0);
  SetRow(209, 500, 0);
  SetRow(210, 501, 0);
  // Flag 31 marks the edited characters. Of those the loader does not take, 209 gets 29443 because
  // its officer's realm record has the flag set, and 210 gets 29442 because officer 501 has no
  // record.
  SetCharacterFlag(Row(208), 31, true);
  SetCharacterFlag(Row(209), 31, true);
  SetCharacterFlag(Row(210), 31, true);
  g_mapRealm.push_back({500, 0, 1});
  g_mapTakenCharacter = 208;
  const struct {
    int32_t character, variant, want;
  } cases[] = {
      {200, 2, 29168},  {201, 5, 29177},      {202, 1, 28729}, {203, 4, 29200}, {204, 0, 28968},
      {205, 3, 28668},  {206, 0, 29219},      {207, 0, 29440}, {211, 0, 28668}, {209, 0, 29443},
      {210, 0, 29442},  {90, 0, 28668},       {2320, 0, 28668}, {-1, 0, 28668}, {200, 6, 28668},
      {200, -1, 28668}, {kTextureSlotCharacterLimit, 0, 28668}, {212, 0, 29441}, {213, 0, 28668},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetCharacterImageResourceId(c.character, c.variant), c.want) << c.character << " " << c.variant;
  }
  // None of the lookups above may leave a character pending, not even edited ones the loader
  // refused.
  EXPECT_EQ(g_mapPendingCharacter, -1);
  // An edited character the loader takes comes through a character slot.
  EXPECT_EQ(GetCharacterImageResourceId(208, 0), -1);
  // The -1 result means there is no picture id to load, so the character must have been passed on
  // as pending instead.
  EXPECT_EQ(g_mapPendingCharacter, 208);
}

}  // namespace
