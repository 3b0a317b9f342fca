// Draw set-up of the model modules: which texture file id each model
// object's Status ids name, and which list of the serving texture manager
// the object is then drawn with.
//
// Sections: file ids of the main object, of parts, draw set-up.

#include "game/actor/model/model_texture_selection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/gfx/dx9_tex_context.h"
#include "game/actor/core/act_main_model_object.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/model/act_module_model.h"
#include "game/actor/model/act_module_model_edit.h"
#include "game/actor/model/act_module_model_parts.h"
#include "game/actor/resource/act_edit_rsc_readers.h"
#include "game/actor/resource/act_texture_rsc_mgr.h"
#include "game/actor/resource/actor_rsc_tables.h"
#include "game/actor/resource/chara_rsc_lookups.h"
#include "game/battle/mode/game_mode_state.h"
#include "tests/game/actor/resource/rsc_info_fixture.h"
#include "tests/support/test_allocator.h"

namespace model_texture_selection_test {

// A Status whose ids are plain fields. In these tests body serves categories 0 and 2 of the main
// object, object serves 3, item 4 and extra 5; parts and objectParts hold the ids for single
// parts. An id left at -1 means none, while costume starts at the valid number 0.
class IdStatus : public CActModuleStatusBase {
 public:
  int32_t GetModelId() override { return body; }
  int32_t GetModelPartId(int32_t part) override { return part >= 0 && part < 14 ? parts[part] : -1; }
  int32_t GetResourceId() override { return object; }
  int32_t GetSubResourceId(int32_t part) override { return part >= 0 && part < 14 ? objectParts[part] : -1; }
  int32_t GetObjectParam() override { return extra; }
  int32_t GetItemType() override { return item; }
  int32_t GetCostumeId() override { return costume; }
  int32_t body = -1;
  int32_t object = -1;
  int32_t extra = -1;
  int32_t item = -1;
  int32_t costume = 0;
  int32_t parts[14] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int32_t objectParts[14] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

// Used both as the Status's edit slot and as the owner of the officer's texture lists.
constexpr int32_t kOfficer = 7;
constexpr int32_t kOfficerKind = 13;  // a created-officer kind
constexpr int32_t kSoldierKind = 21;
constexpr int32_t kEditMountKind = 46;
constexpr int32_t kFirstHeadRow = 1049;

class TextureSelectionTest : public RscInfoTest {
 protected:
  void SetUp() override {
    RscInfoTest::SetUp();
    if (HasFatalFailure()) return;
    // The game mode state is global, so the flags are cleared before the test and again in
    // TearDown.
    GetGameModeState()->flagsA = 0;
    status_.editSlot = kOfficer;
    // Entries point at their slots: the slots never move.
    slots_.reserve(16);
  }
  void TearDown() override {
    // The order matters: objects let go of their lists first, then the manager entries are
    // emptied, and the lists are destroyed last, when neither still points at them.
    for (CActMainModelObject* object : held_) hxgl::HoldTexContext(&object->textureSet, nullptr);
    for (CActTextureRscMgrBase* manager : managers_) {
      // The entries point at slots owned by slots_, so they are blanked before the entry list is
      // freed.
      for (uint32_t i = 0; i < manager->usedCount; ++i) *manager->entries[i] = {nullptr, -1, -1, -1, 0, -1, -1};
      manager->usedCount = 0;
      FreeRscEntryList(manager);
    }
    for (hxgl::CDX9TexContext* list : lists_) list->Destroy();
    GetGameModeState()->flagsA = 0;
    RscInfoTest::TearDown();
  }
  static void PutTable(int32_t table, int32_t index, uint16_t value) {
    // index counts 16-bit values from the start of the table, hence the factor 2 on top of the
    // table's byte offset.
    std::memcpy(GetActorRscSet()->tables.bytes + GetActorRscTableLayout(table).offset + 2 * index, &value, 2);
  }
  // A pair takes two values and the texture is the second: pair 500 puts its texture at index
  // 1001.
  static void PutPairTexture(int32_t pair, uint16_t texture) { PutTable(RscPairTable, 2 * pair + 1, texture); }
  // Costume `costume` of character row `row` names pair `pair`.
  static void PutRowPair(int32_t row, int32_t costume, uint16_t pair) {
    // The costume pairs start at the fourth value of a row, so costume 2 is the value at offset 5.
    PutTable(AppearanceRscTable, row * kAppearanceRowValues + 3 + costume, pair);
  }
  // Writes value k of the cell for part `number` of `partType`.
  void PutCatalogue(int32_t partType, int32_t number, int32_t k, uint16_t value) {
    const uint8_t* cell = GetEditPartCell(edit_->partCatalogue, 0, partType, number);
    ASSERT_NE(cell, nullptr);
    // The lookup returns a const pointer, so its offset is applied to the writable catalogue
    // instead.
    std::memcpy(edit_->partCatalogue + (cell - edit_->partCatalogue) + 2 * k, &value, 2);
  }
  // A loaded texture list of `textureId` held for `owner` in `manager`.
  hxgl::CDX9TexContext* Loaded(CActTextureRscMgrBase* manager, int32_t textureId, int32_t owner) {
    // The first list for a manager also creates its entry list, with room for 8, and registers the
    // manager for TearDown.
    if (manager->entries == nullptr) {
      InitRscEntryList(manager, 8);
      managers_.push_back(manager);
    }
    hxgl::CDX9TexContext* list = hxgl::CDX9TexContext::Create(&allocator_, 1);
    EXPECT_NE(list, nullptr);
    lists_.push_back(list);
    // Growing past the reserved 16 would move the slots and leave earlier entries pointing at
    // freed memory.
    EXPECT_LT(slots_.size(), slots_.capacity());
    slots_.push_back(ActTextureRscSlot{});
    // The chain is entry to slot to list; the texture id and owner are kept in the entry, not in
    // the slot.
    ActTextureRscSlot& slot = slots_.back();
    slot.resource = list;
    *manager->entries[manager->usedCount++] = {&slot, textureId, owner, -1, kRscEntryCreated, -1, -1};
    return list;
  }
  CActMainModelObject* Object(int32_t i) {
    // Recorded so that TearDown can release whatever list the draw set-up gives this object.
    held_.push_back(&objects_[i]);
    return &objects_[i];
  }

  IdStatus status_;
  TestAllocator allocator_;
  std::vector<hxgl::CDX9TexContext*> lists_;
  std::vector<CActTextureRscMgrBase*> managers_;
  std::vector<ActTextureRscSlot> slots_;
  std::vector<CActMainModelObject*> held_;
  CActMainModelObject objects_[15];
};

// ------------------------------------------------ file ids of the main object

TEST_F(TextureSelectionTest, CharacterModelsTakeTheRowsCostumeOrTheEditOfficersPart) {
  // The lookup goes from row 10, costume 2 to pair 500 and from there to texture 6300.
  PutRowPair(10, 2, 500);
  PutPairTexture(500, 6300);
  status_.body = 10;
  status_.costume = 2;
  status_.kind = kSoldierKind;
  EXPECT_EQ(ModelTextureFileId(&status_, 0), 6300);
  EXPECT_EQ(ModelTextureFileId(&status_, 2), 6300);
  status_.costume = 64;  // no such costume
  EXPECT_EQ(ModelTextureFileId(&status_, 0), -1);

  // A created officer's head row takes the officer's part, not the row's.
  edit_->officers[kOfficer].data.appearanceWords[0] = 5;
  // The values in the cell all differ, so the result tells which one was read: pair 103 is the
  // value at k = 3.
  for (int32_t k = 0; k < kEditPartCellValues; ++k) PutCatalogue(0, 5, k, static_cast<uint16_t>(100 + k));
  PutPairTexture(103, 15000);
  PutRowPair(kFirstHeadRow, 0, 300);
  PutPairTexture(300, 16000);
  status_.body = kFirstHeadRow;
  status_.costume = 0;
  // Between the next two checks nothing but the kind changes, and it alone moves the result from
  // the officer's 15000 to the row's 16000.
  status_.kind = kOfficerKind;
  EXPECT_EQ(ModelTextureFileId(&status_, 0), 15000);
  status_.kind = kSoldierKind;
  EXPECT_EQ(ModelTextureFileId(&status_, 0), 16000);
  EXPECT_EQ(ModelTextureFileId(nullptr, 0), -1);
}

TEST_F(TextureSelectionTest, AMountBuiltFromEditDataKeepsItsRowsOwnPair) {
  edit_->officers[kOfficer].data.appearanceWords[0] = 5;
  for (int32_t k = 0; k < kEditPartCellValues; ++k) PutCatalogue(0, 5, k, static_cast<uint16_t>(100 + k));
  PutPairTexture(103, 15000);
  PutRowPair(kFirstHeadRow, 0, 300);
  PutPairTexture(300, 16000);
  status_.body = kFirstHeadRow;
  status_.kind = kEditMountKind;
  // Both sources are filled in, so an answer of 15000 would mean that the officer's part had been
  // taken in spite of this flag.
  status_.SetFlags(0, kStatusSecondEditData);
  EXPECT_EQ(ModelTextureFileId(&status_, 0), 16000);
}

TEST_F(TextureSelectionTest, ObjectItemAndExtraModelsReadTheirIndexTables) {
  PutTable(WeaponPartPairTable, 40, 600);
  PutPairTexture(600, 6400);
  // This object adds the costume to its pair: 700 + 2 = 702, texture 6402. Object 40 is asked with
  // costume 2 as well but stays on pair 600.
  PutTable(WeaponPartPairTable, 3593, 700);
  PutPairTexture(702, 6402);
  PutTable(ItemRscPairTable, 23, 800);
  PutPairTexture(800, 6810);
  PutTable(ExtraRscPairTable, 69, 900);
  PutPairTexture(900, 6830);
  // 0xFFFF marks an entry without a pair, so extra model 5 yields -1 rather than a texture.
  PutTable(ExtraRscPairTable, 5, 0xFFFF);
  struct Case {
    int32_t category;
    int32_t object, item, extra, costume;
    int32_t texture;
  };
  // The last case gives category 6 three ids that work in categories 3, 4 and 5, so its -1 comes
  // from the category itself.
  const Case cases[] = {
      {3, 40, -1, -1, 2, 6400},   {3, 3593, -1, -1, 2, 6402}, {3, 3600, -1, -1, 0, -1},
      {4, -1, 23, -1, 0, 6810},   {4, -1, 24, -1, 0, -1},     {5, -1, -1, 69, 0, 6830},
      {5, -1, -1, 5, 0, -1},      {6, 40, 23, 69, 0, -1},
  };
  for (const Case& c : cases) {
    // The four fields are rewritten in each round, so no id carries over from the case before.
    status_.object = c.object;
    status_.item = c.item;
    status_.extra = c.extra;
    status_.costume = c.costume;
    EXPECT_EQ(ModelTextureFileId(&status_, c.category), c.texture) << c.category << " " << c.object;
  }
}

// -------------------------------------------------------- file ids of parts

TEST_F(TextureSelectionTest, PartsTakeTheirOwnRowsOrObjects) {
  PutRowPair(10, 1, 500);
  PutPairTexture(500, 6300);
  PutTable(WeaponPartPairTable, 40, 600);
  PutPairTexture(600, 6400);
  status_.kind = kSoldierKind;
  status_.costume = 1;
  // The same part number 3 has a character row here and an object in objectParts, and the category
  // decides which is read: 1 leads through row 10 to 6300, 3 through object 40 to 6400.
  status_.parts[3] = 10;
  status_.parts[4] = 2918;
  status_.objectParts[3] = 40;
  EXPECT_EQ(PartTextureFileId(&status_, 1, 3), 6300);
  EXPECT_EQ(PartTextureFileId(&status_, 1, 4), -1);
  EXPECT_EQ(PartTextureFileId(&status_, 3, 3), 6400);
  EXPECT_EQ(PartTextureFileId(&status_, 4, 3), -1);
}

TEST_F(TextureSelectionTest, DesignerTexturesAreTheLaterVordaRanges) {
  struct Case {
    int32_t id;
    bool designer;
  };
  // Three ranges with both ends included: 14956 to 23981, 27334 to 42487 and 43138 to 43775. Each
  // is probed at its two ends and at the ids just outside.
  const Case cases[] = {{14955, false}, {14956, true},  {23981, true},  {23982, false}, {27333, false},
                        {27334, true},  {42487, true},  {42488, false}, {43137, false}, {43138, true},
                        {43775, true},  {43776, false}, {100, false},   {-1, false}};
  for (const Case& c : cases) EXPECT_EQ(IsLaterVordaTextureId(c.id), c.designer) << c.id;
}

// ----------------------------------------------------------- draw set-up

TEST_F(TextureSelectionTest, TheMainObjectIsDrawnWithItsManagersList) {
  ActorRscSet* set = GetActorRscSet();
  // Owner 3 is not set anywhere on the model or status_, so the main object must find the list
  // without a matching owner.
  hxgl::CDX9TexContext* weaponList = Loaded(&set->weaponTextures, 6300, 3);
  PutRowPair(10, 2, 500);
  PutPairTexture(500, 6300);
  status_.body = 10;
  status_.costume = 2;
  status_.kind = kSoldierKind;
  CActModuleModel model;
  model.status = &status_;
  model.category = 0;
  model.mainObject = Object(0);
  model.InitDrawParameters();
  EXPECT_EQ(model.mainObject->textureSet, weaponList);  // 6,300 is a Weapon texture
  // A texture no manager holds loaded leaves the object without a list.
  status_.costume = 3;
  // Repeating the set-up on the same object shows that the list from the first run is dropped, not
  // kept.
  model.InitDrawParameters();
  EXPECT_EQ(model.mainObject->textureSet, nullptr);
  CActModuleModel empty;
  empty.InitDrawParameters();  // no Status, no object: nothing to do
}

TEST_F(TextureSelectionTest, PartsAreDrawnWithTheListsHeldForTheirPartNumber) {
  ActorRscSet* set = GetActorRscSet();
  // Two lists of the same texture differ in owner alone, so the part number has to decide between
  // them.
  hxgl::CDX9TexContext* ownerTwo = Loaded(&set->weaponTextures, 6300, 2);
  hxgl::CDX9TexContext* ownerFive = Loaded(&set->weaponTextures, 6300, 5);
  PutRowPair(10, 0, 500);
  PutPairTexture(500, 6300);
  status_.kind = kSoldierKind;
  status_.parts[2] = 10;
  status_.parts[5] = 10;
  CActModuleModelParts model;
  model.status = &status_;
  model.category = 0;
  // Part 1 has an object but its id is still -1, so it must end up without a list.
  for (int32_t p : {1, 2, 5}) model.partSlots[p] = Object(p);
  model.InitDrawParameters();
  EXPECT_EQ(objects_[2].textureSet, ownerTwo);
  EXPECT_EQ(objects_[5].textureSet, ownerFive);
  EXPECT_EQ(objects_[1].textureSet, nullptr);
}

TEST_F(TextureSelectionTest, TheDesignerTakesOnlyDesignerTexturesHeldForItsOfficer) {
  ActorRscSet* set = GetActorRscSet();
  // The other two lists are decoys: the same texture held for officer 8, and texture 43000 held
  // for the right officer but outside the designer ranges. Since 43000 is loaded, a null for part
  // 1 comes from the range check and not from a missing list.
  hxgl::CDX9TexContext* officerList = Loaded(&set->vordaTextures, 15000, kOfficer);
  Loaded(&set->vordaTextures, 15000, kOfficer + 1);
  Loaded(&set->humanTextures, 43000, kOfficer);
  edit_->officers[kOfficer].data.appearanceWords[0] = 5;
  for (int32_t k = 0; k < kEditPartCellValues; ++k) PutCatalogue(0, 5, k, static_cast<uint16_t>(100 + k));
  PutPairTexture(103, 15000);
  // The officer's type-1 part names a Human texture: no designer list.
  edit_->officers[kOfficer].data.appearanceWords[1] = 2;
  for (int32_t k = 0; k < kEditPartCellValues; ++k) PutCatalogue(1, 2, k, static_cast<uint16_t>(200 + k));
  // Again the value at k = 3 of the cell: 200 + 3 gives pair 203.
  PutPairTexture(203, 43000);
  status_.kind = kOfficerKind;
  // The row lies as far past the first head row as the officer's part number, 5.
  status_.parts[0] = kFirstHeadRow + 5;
  status_.parts[1] = 1059;
  CActModuleModelEdit model;
  model.status = &status_;
  model.category = 0;
  model.partSlots[0] = Object(0);
  model.partSlots[1] = Object(1);
  model.InitDrawParameters();
  EXPECT_EQ(objects_[0].textureSet, officerList);
  // The model keeps the chosen list per part as well, and it must agree with the one on the
  // object.
  EXPECT_EQ(model.designerTextures[0], officerList);
  EXPECT_EQ(objects_[1].textureSet, nullptr);
  EXPECT_EQ(model.designerTextures[1], nullptr);
  EXPECT_EQ(model.designerTextures[2], nullptr);  // no object
}

}  // namespace model_texture_selection_test
