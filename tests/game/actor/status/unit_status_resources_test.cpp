// The unit status module's set-up against the data the actor resources
// hold: designed soldiers from the edit data, generic soldiers' parts from
// the random parts table, the character-resource loader's answer, and the
// player's parameters from a real officer record.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "game/actor/core/actor_manager.h"
#include "game/actor/resource/act_rsc_info.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/actor_rsc_tables.h"
#include "game/actor/resource/chara_rsc_choosers.h"
#include "game/actor/resource/chara_rsc_category.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/actor/resource/chara_rsc_requests.h"
#include "game/actor/resource/chara_rsc_slot_groups.h"
#include "game/actor/status/act_func_status_param_player.h"
#include "game/actor/status/act_module_status_unit_instances.h"
#include "game/actor/status/unit_status_queries.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_design_records.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_work_block_hook.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/state_services.h"
#include "tests/game/actor/status/unit_status_fixture.h"

namespace {

// The edit data as the shell describes it: soldiers and the soldier model
// table, the other parts present but unused here.
struct StatusEditData {
  EditOfficerRecord officers[kEditWorkOfficerCount];
  EditSoldierRecord soldiers[kEditWorkSoldierCount];
  EditHorseRecord horses[kEditWorkHorseCount];
  EditFlagRecord flags[kEditWorkFlagCount];
  EditOfficerRecord reference;
  float styleSizes[kEditStyleSizeCount] = {};
  float triples[kEditShapeTripleCount][3] = {};
  int16_t soldierModels[kEditSoldierAppearanceRowCount] = {};
  bool describeModels = true;
};

StatusEditData* g_statusEdit = nullptr;

bool DescribeStatusEditData(EditWorkBlockView* view) {
  StatusEditData* d = g_statusEdit;
  if (d == nullptr) return false;
  *view = EditWorkBlockView{d->officers, d->soldiers, d->horses, d->flags, nullptr, 0, &d->reference, nullptr, 0,
                            d->styleSizes, d->triples};
  view->soldierAppearanceRows = d->describeModels ? d->soldierModels : nullptr;
  return true;
}

class UnitStatusRscTest : public UnitStatusTest {
 protected:
  void SetUp() override {
    UnitStatusTest::SetUp();
    ASSERT_TRUE(CreateActorRscSet());
    std::memset(GetActorRscSet()->tables.bytes, 0xFF, kActorRscTableBlockBytes);
    edit_ = std::make_unique<StatusEditData>();
    std::memset(static_cast<void*>(edit_->soldiers), 0, sizeof(edit_->soldiers));
    g_statusEdit = edit_.get();
    state_->editWorkBlock = &DescribeStatusEditData;
  }
  void TearDown() override {
    g_statusEdit = nullptr;
    DestroyCharaRscLoader();
    DestroyActorRscSet();
    UnitStatusTest::TearDown();
  }

  // A row with no officer, no look and no flags.
  static CharacterRecord* PlainRow(int32_t chara) {
    CharacterRecord* row = Row(chara);
    ClearCharacterRecord(row);
    row->officer = -1;
    for (int8_t& b : row->lookBytes) b = -1;
    row->kind = -1;
    row->typeCode = -1;
    return row;
  }
  // Cell (variant, class) of the random parts table: (head, body).
  static void PutSoldierParts(int32_t variant, int32_t charaClass, uint16_t head, uint16_t body) {
    uint8_t* table = GetActorRscSet()->tables.bytes + GetActorRscTableLayout(RandomPartsTable).offset;
    const int32_t cell = (variant * kRandomPartClasses + charaClass) * 4;
    std::memcpy(table + cell, &head, 2);
    std::memcpy(table + cell + 2, &body, 2);
  }
  EditSoldierRecord& Soldier(int32_t n) { return edit_->soldiers[n]; }

  std::unique_ptr<StatusEditData> edit_;
  ScopedServices<&GetStateServices, &InstallStateServices> state_;
};

// ---------------------------------------------------------- edit soldiers

// The soldier number and its part and costume bytes come from edit files
// users exchange; the model table is the game's own.
TEST_F(UnitStatusRscTest, DesignedSoldiersTakeModelAndCostumeFromTheEditData) {
  edit_->soldierModels[7] = 612;
  edit_->soldierModels[8] = 2918;  // no model id
  edit_->soldierModels[0] = 0;
  edit_->soldierModels[59] = 433;  // where a wrapped -1 would land
  World().units[4].armyCostume = 9;
  // Only common soldiers (kinds 0..42, 49..66) outside the main set and
  // without the officer flag show the designed costume; the others show
  // the costume their set-up chose (the army's here).
  struct Case {
    const char* name;
    int32_t soldier;
    uint8_t part;
    uint8_t costume;
    int32_t model;
    int32_t shownCostume;
    int32_t kind = 31;  // outside the main set: one model
    bool officer = false;
  } const cases[] = {
      {"part 7", 3, 7, 5, 612, 5},
      {"part 67 wraps to 7", 4, 67, 12, 612, 12},
      {"negative part", 5, 0xFF, 13, -1, -1},
      {"negative part -60", 7, 0xC4, 0, -1, 0},
      {"entry is no model", 6, 8, 0, -1, 0},
      {"the last soldier", 99, 0, 2, 0, 2},
      {"past the soldiers", 100, 7, 5, -1, -1},
      {"no soldier", -1, 7, 5, -1, -1},
      {"an officer shows its own costume", 3, 7, 5, 612, 9, 31, true},
      {"a kind of the main set", 3, 7, 5, -1, 9, 21},
      {"kind 45 is no common soldier", 3, 7, 5, 612, 9, 45},
      {"event kind 49", 3, 7, 5, 612, 5, 49},
  };
  PlainRow(600);
  BindUnit(4, 600);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.soldier >= 0 && c.soldier < kEditWorkSoldierCount) {
      Soldier(c.soldier).bytes[7 - 2] = c.part;
      Soldier(c.soldier).bytes[8 - 2] = c.costume;
    }
    CActModuleStatusUnitSoldier status;
    status.kind = c.kind;
    status.index = 4;
    status.editSlot = c.soldier;
    status.SetFlags(0, kStatusSecondEditData);
    status.Setup();
    if (c.officer) status.SetFlags(kStatusOfficer, 0);
    EXPECT_EQ(status.GetModelId(), c.model);
    EXPECT_EQ(status.GetCostumeId(), c.shownCostume);
    EXPECT_EQ(status.GetCostumeIdRaw(), 9);  // the set-up's own costume, never the edit data's
  }

  // Without the model table, or without the edit data, there is no model.
  Soldier(3).bytes[5] = 7;
  CActModuleStatusUnitSoldier status;
  status.kind = 31;
  status.index = 4;
  status.editSlot = 3;
  status.SetFlags(0, kStatusSecondEditData);
  edit_->describeModels = false;
  status.Setup();
  EXPECT_EQ(status.GetModelId(), -1);
  g_statusEdit = nullptr;
  status.Setup();
  EXPECT_EQ(status.GetModelId(), -1);
  EXPECT_EQ(status.GetCostumeId(), -1);
}

// A designed soldier's unit asks the loader for the model and costume its
// resource slot answers with: the slot's appearance row is the unit's
// model, and the slot matches the unit's request. Bytes from exchanged
// files that the status refuses are refused by the resources too.
TEST_F(UnitStatusRscTest, DesignedSoldiersResourcesAgreeWithTheirStatus) {
  edit_->soldierModels[7] = 612;
  edit_->soldierModels[8] = 2918;
  edit_->soldierModels[59] = 433;  // where a wrapped -1 would land
  edit_->soldierModels[20] = 701;  // where a wrapped -100 would land
  struct Case {
    const char* name;
    uint8_t part;
    uint8_t costume;
  } const cases[] = {
      {"plain", 7, 5},
      {"part byte 0xFF", 0xFF, 5},
      {"part byte 0x9C", 0x9C, 5},
      {"entry is no model", 8, 5},
      {"costume byte 13", 7, 13},
      {"costume byte 0xFF", 7, 0xFF},
  };
  PlainRow(kCharaRscEditSoldier);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Soldier(11).bytes[7 - 2] = c.part;
    Soldier(11).bytes[8 - 2] = c.costume;
    CActModuleStatusUnitSoldier status;
    status.kind = 31;
    status.editSlot = 11;
    status.SetFlags(0, kStatusSecondEditData);
    status.Setup();

    CActZakoRscInfo zako;
    zako.charaId = kCharaRscEditSoldier;
    zako.costume = 3;
    zako.editSoldier = 11;
    CActGalleryZakoRscInfo gallery;
    gallery.charaId = kCharaRscEditSoldier;
    gallery.editSoldier = 11;
    gallery.costume = status.GetCostumeId();
    SetEditSoldierAppearance(&gallery);

    EXPECT_EQ(zako.GetAppearanceRow(), status.GetModelId());
    EXPECT_EQ(gallery.GetAppearanceRow(), status.GetModelId());
    EXPECT_EQ(GetEditSoldierAppearanceRow(11), status.GetModelId());
    EXPECT_EQ(zako.GetCostume(), status.GetCostumeId());
    EXPECT_TRUE(MatchZakoSlot(&zako, kCharaRscEditSoldier, status.GetCostumeId(), 11));
  }
  EXPECT_EQ(GetEditSoldierAppearanceRow(-1), -1);
  EXPECT_EQ(GetEditSoldierAppearanceRow(100), -1);
  EXPECT_EQ(GetEditSoldierCostumeOf(100), -1);
}

// ------------------------------------------------------- generic soldiers

// A generic soldier wears, for its army's variant, the part rows a random
// soldier info of the same character loads: the ids are compared with the
// info's rows, variant by variant, over a table filled with every kind of
// number (parts, numbers past the parts, empty cells).
TEST_F(UnitStatusRscTest, SoldierPartIdsAreTheRowsTheRandomSoldiersLoad) {
  const ActorRscTableLayout& layout = GetActorRscTableLayout(RandomPartsTable);
  uint8_t* table = GetActorRscSet()->tables.bytes + layout.offset;
  for (uint32_t i = 0; i < layout.bytes / 2; ++i) {
    const uint16_t number = i % 11 == 10 ? 0xFFFF : static_cast<uint16_t>((i * 37) % 97);
    std::memcpy(table + 2 * i, &number, 2);
  }
  struct Chara {
    int32_t id;
    uint32_t flags;
  } const charas[] = {{700, 0x0}, {701, 0x20}, {702, 0x800}};  // classes 0, 2 and 5
  for (const Chara& chara : charas) {
    SCOPED_TRACE(chara.id);
    PlainRow(chara.id)->flags = chara.flags;
    CActRandomRscInfo info;
    info.charaId = chara.id;
    int32_t loaded[2 * kRandomPartVariants];
    const int32_t count = info.GetPartRows(loaded);
    std::vector<int32_t> worn;
    int32_t pastTheParts = 0;
    for (int32_t code = 0; code < kRandomPartVariants; ++code) {
      for (int32_t part : {0, 1}) {
        const int32_t id = GetSoldierPartId(code, part, chara.id);
        EXPECT_EQ(GetSoldierPartId(code + kRandomPartVariants, part, chara.id), id);  // code mod 12
        if (id >= 0) worn.push_back(id);
        if (id < 0) ++pastTheParts;
      }
    }
    EXPECT_EQ(worn, std::vector<int32_t>(loaded, loaded + count));
    EXPECT_GT(pastTheParts, 0);  // the pattern reaches numbers no part has
  }

  PlainRow(703)->flags = 0x20;
  for (int32_t part : {2, -1}) EXPECT_EQ(GetSoldierPartId(5, part, 703), -1) << part;  // only body and head
  // A negative code names no variant, though -12's remainder would pick
  // variant 0's cell.
  const int32_t worn = std::max(GetSoldierPartId(0, 0, 703), GetSoldierPartId(0, 1, 703));
  ASSERT_GE(worn, 0);
  const int32_t part = GetSoldierPartId(0, 0, 703) == worn ? 0 : 1;
  EXPECT_EQ(GetSoldierPartId(-12, part, 703), -1);
  DestroyActorRscSet();
  EXPECT_EQ(GetSoldierPartId(0, part, 703), -1);  // no resource set
}

TEST_F(UnitStatusRscTest, GenericSoldiersWearTheirArmysParts) {
  PlainRow(701)->flags = 0x800;  // mark flag 0x8: class 5
  PutSoldierParts(3, 5, 4, 6);
  BindUnit(9, 701);
  World().units[9].lookCode = 15;
  CActModuleStatusUnitPartsSoldier status;
  status.kind = 9;  // in the main set, outside the sub set
  status.index = 9;
  status.Setup();
  EXPECT_EQ(status.GetModelPartId(0), 324);
  EXPECT_EQ(status.GetModelPartId(1), 147);
  for (int32_t part = 2; part < 14; ++part) EXPECT_EQ(status.GetModelPartId(part), -1) << part;
  EXPECT_EQ(status.GetModelId(), -1);
}

// ------------------------------------------------------------- the loader

// With the program's loader running, a unit is in play once its
// resources are: soldiers at once, officers when their slot has loaded,
// event kinds 49..66 only in the talk and watch modes.
TEST_F(UnitStatusRscTest, UnitsComeIntoPlayThroughTheLoader) {
  CharaRscLoader* loader = CreateCharaRscLoader(GetCharaRscChooserOps());
  ASSERT_NE(loader, nullptr);
  const uint32_t counts[CHARA_RSC_GROUP_COUNT] = {2, 4, 1, 1, 4, 4, 2, 4, 2, 0, 1, 2, 1, 2};
  std::memcpy(loader->groupCounts, counts, sizeof(counts));
  ASSERT_TRUE(AllocateCharaRscGroups(loader));
  loader->mode = 4;

  PlainRow(401);              // an ordinary soldier
  PlainRow(80)->officer = 80;  // a named officer
  RequestCharaRsc(0, 80, loader, 0, false, -1);
  CActRscInfoBase* officerSlot = GetCharaRscGroupSlot(loader, CHARA_RSC_GROUP_VORDA, 0);
  ASSERT_TRUE(officerSlot->IsValid());

  enum class SlotState { kNotLoaded, kLoaded, kQueued };
  struct Case {
    const char* name;
    int32_t chara;
    int32_t kind;
    int32_t mode;
    SlotState slot;
    bool active;
  } const cases[] = {
      {"soldier", 401, 31, 4, SlotState::kNotLoaded, true},
      {"officer still loading", 80, 31, 4, SlotState::kNotLoaded, false},
      {"officer loaded", 80, 31, 4, SlotState::kLoaded, true},
      {"officer loaded, queued again", 80, 31, 4, SlotState::kQueued, false},
      {"event kind outside talk", 401, 50, 4, SlotState::kNotLoaded, false},
      {"event kind in talk", 401, 50, 1, SlotState::kNotLoaded, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    loader->mode = c.mode;
    officerSlot->ClearAllState();
    if (c.slot != SlotState::kNotLoaded) officerSlot->SetState(RscStepWanted(0) | RscStepDone(0));
    if (c.slot == SlotState::kQueued) officerSlot->SetState(kRscQueued);
    BindUnit(6, c.chara);
    CActModuleStatusUnitSoldier status;
    status.kind = c.kind;
    status.index = 6;
    status.Setup();
    EXPECT_EQ((status.FirstFlags() & kStatusInactiveSet) == 0, c.active);
  }

  // In an event scene a designed soldier waits for the gallery slot that
  // loaded its edit soldier: the unit must ask with its spawn parameter
  // and the costume of its edit soldier, and a slot of another soldier
  // (another look, or the same look in another costume) does not serve it.
  edit_->soldierModels[7] = 612;
  edit_->soldierModels[9] = 614;
  const struct {
    int32_t n;
    uint8_t look;
    uint8_t costume;
  } soldiers[] = {{12, 7, 4}, {13, 9, 4}, {14, 7, 6}};
  for (const auto& soldier : soldiers) {
    Soldier(soldier.n).bytes[7 - 2] = soldier.look;
    Soldier(soldier.n).bytes[8 - 2] = soldier.costume;
  }
  PlainRow(kCharaRscEditSoldier);
  loader->mode = 4;
  FindLoaderSubSlot(loader, 12, 4);
  CActRscInfoBase* gallerySlot = GetCharaRscGroupSlot(loader, CHARA_RSC_GROUP_GALLERY_ZAKO, 0);
  ASSERT_EQ(gallerySlot->GetEditSoldierIndex(), 12);
  gallerySlot->SetState(RscStepWanted(0) | RscStepDone(0));
  const uint32_t frameFlags = GetActorSystemGlobals().frameFlags.load();
  GetActorSystemGlobals().frameFlags.store(frameFlags | kActorModeEvent);
  BindUnit(6, kCharaRscEditSoldier);
  struct SoldierCase {
    const char* name;
    int32_t spawnParam;
    bool active;
  } const soldierCases[] = {
      {"the slot's soldier", 12, true},
      {"another look", 13, false},
      {"the same look in another costume", 14, false},
  };
  for (const SoldierCase& c : soldierCases) {
    SCOPED_TRACE(c.name);
    CActModuleStatusUnitSoldier status;
    status.kind = 31;
    status.index = 6;
    status.editSlot = c.spawnParam;
    status.SetFlags(0, kStatusSecondEditData);
    status.Setup();
    EXPECT_EQ((status.FirstFlags() & kStatusInactiveSet) == 0, c.active);
  }
  GetActorSystemGlobals().frameFlags.store(frameFlags);
  FreeCharaRscGroups(loader);
}

// --------------------------------------------------------- player officer

TEST_F(UnitStatusRscTest, PlayerParametersFromARealOfficer) {
  ASSERT_TRUE(AllocateOfficerTable());
  OfficerRecord* officer = GetOfficerRecord(GetOfficerTable(), 12);
  ASSERT_NE(officer, nullptr);
  // Without the game parameter file every band value is in band 3:
  // stat D is W2 x 0.7, stat C is W3 x 0.85.
  officer->live.statW2 = 100;
  officer->live.statW3 = 200;
  services_->playerOfficer = [](int32_t slot) -> int32_t { return slot == 0 ? 12 : 2102; };
  CActFuncStatusParamPlayer player;
  EXPECT_FLOAT_EQ(player.GetParamA(0, 2308), 70.0f);
  EXPECT_FLOAT_EQ(player.GetParamB(0, 2308), 170.0f);

  // The two factors multiply in double precision.
  services_->playerStatScales = [](double* scaleD, double* scaleC) {
    *scaleD = 1.5;
    *scaleC = 0.25;
  };
  EXPECT_FLOAT_EQ(player.GetParamA(0, 2308), 105.0f);
  EXPECT_FLOAT_EQ(player.GetParamB(0, 2308), 42.5f);

  // Player 2's officer is the last one, 2102: still an officer.
  OfficerRecord* last = GetOfficerRecord(GetOfficerTable(), 2102);
  ASSERT_NE(last, nullptr);
  last->live.statW2 = 40;
  last->live.statW3 = 60;
  EXPECT_FLOAT_EQ(player.GetParamA(0, 2309), 42.0f);   // 40 x 0.7 x 1.5
  EXPECT_FLOAT_EQ(player.GetParamB(0, 2309), 12.75f);  // 60 x 0.85 x 0.25
  // An id past the officers names none.
  services_->playerOfficer = [](int32_t) -> int32_t { return 2103; };
  EXPECT_EQ(player.GetParamA(0, 2309), 0.0f);
  EXPECT_EQ(player.GetParamB(0, 2309), 0.0f);
  services_->playerOfficer = [](int32_t) -> int32_t { return 12; };
  ReleaseOfficerTable();
  EXPECT_EQ(player.GetParamA(0, 2308), 0.0f);  // no officer record
}

}  // namespace
