#pragma once
// The game data the actor resource infos read, over the test's own arena:
// the character and weapon tables, the running resource set, and an edit
// work block double with the parts the infos read (preview record, part
// cells, soldier appearance rows, voice, remap and scale tables).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/core/memory/program_heap.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_army_record.h"
#include "game/data/state/edit_design_records.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_part_cells.h"
#include "game/data/state/edit_work_block_hook.h"
#include "game/data/state/state_services.h"
#include "game/data/state/weapon_record.h"
#include "tests/support/scoped_services.h"

struct RscInfoEditBlock {
  EditOfficerRecord officers[kEditWorkOfficerCount];
  EditSoldierRecord soldiers[kEditWorkSoldierCount];
  EditHorseRecord horses[kEditWorkHorseCount];
  EditFlagRecord flags[kEditWorkFlagCount];
  EditOfficerRecord reference;
  EditOfficerRecord preview;
  float styleSizes[kEditStyleSizeCount] = {};
  float triples[kEditShapeTripleCount][3] = {};
  uint8_t partCells[kEditPartCellTableBytes] = {};
  uint8_t partCatalogue[kEditPartCatalogueBytes] = {};
  uint8_t extraTable[kEditExtraTableBytes] = {};
  int16_t soldierRows[kEditSoldierAppearanceRowCount] = {};
  int16_t voiceIds[kEditVoiceColumnCount * 2] = {};
  int16_t voiceRemap[kEditVoiceRemapCount] = {};
  int16_t scales[4] = {};
  bool describePreview = true;
  int32_t currentOfficer = -1;
};

// Points `view` at every part of `b` the edit work block hook describes.
inline void DescribeRscInfoEditBlock(RscInfoEditBlock* b, EditWorkBlockView* view) {
  view->officers = b->officers;
  view->soldiers = b->soldiers;
  view->horses = b->horses;
  view->flags = b->flags;
  view->armies = nullptr;
  view->armyCount = 0;
  view->reference = &b->reference;
  view->selectorSizes = nullptr;
  view->selectorSizeCount = 0;
  view->styleSizes = b->styleSizes;
  view->shapeTriples = b->triples;
  view->preview = b->describePreview ? &b->preview : nullptr;
  view->currentOfficer = b->currentOfficer;
  view->soldierAppearanceRows = b->soldierRows;
  view->partCells = b->partCells;
  view->partCatalogue = b->partCatalogue;
  view->extraTable = b->extraTable;
  view->voiceIds = b->voiceIds;
  view->voiceRemap = b->voiceRemap;
  view->scaleBytes = reinterpret_cast<const uint8_t*>(b->scales);
  view->scaleCount = 4;
}

class RscInfoTest : public ::testing::Test {
 protected:
  // Room for the actor manager's work memory (about 2.3 MB) beside the
  // loader's groups and the resource set.
  static constexpr uint32_t kArenaBytes = 16 * 1024 * 1024;

  void SetUp() override {
    alignas(16) static uint8_t arena[kArenaBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kArenaBytes));
    ASSERT_TRUE(AllocateCharacterTable());
    ASSERT_TRUE(AllocateWeaponTable());
    ASSERT_TRUE(CreateActorRscSet());
    GetActorSystemGlobals().frameFlags = 0;
    edit_ = std::make_unique<RscInfoEditBlock>();
    std::memset(static_cast<void*>(edit_->officers), 0, sizeof(edit_->officers));
    std::memset(static_cast<void*>(edit_->soldiers), 0, sizeof(edit_->soldiers));
    std::memset(static_cast<void*>(&edit_->preview), 0, sizeof(edit_->preview));
    current_ = edit_.get();
    services_->editWorkBlock = [](EditWorkBlockView* view) {
      if (current_ == nullptr) return false;
      DescribeRscInfoEditBlock(current_, view);
      return true;
    };
  }
  void TearDown() override {
    current_ = nullptr;
    DestroyActorRscSet();
    ReleaseWeaponTable();
    ReleaseCharacterTable();
    GetActorSystemGlobals().frameFlags = 0;
  }

  // A cleared row `id` with no officer link and no part bytes.
  static CharacterRecord* Row(int32_t id) {
    CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), id);
    ClearCharacterRecord(row);
    row->officer = -1;
    for (int8_t& b : row->lookBytes) b = -1;
    for (int16_t& w : row->lookWords) w = -1;
    row->model = -1;
    row->kind = -1;
    row->typeCode = -1;
    row->weaponType = -1;
    row->weapon = -1;
    return row;
  }
  // Row `id` flagged as the character of edit officer `editIndex`.
  static CharacterRecord* EditRow(int32_t id, int32_t editIndex) {
    CharacterRecord* row = Row(id);
    row->officer = static_cast<int16_t>(kCreatedCharacterFirst + editIndex);
    row->flags = 0x80000000u;
    return row;
  }
  // Writes 16-bit value k, or byte k, of a part cell.
  void SetCellWord(int32_t partType, int32_t bodyRow, int32_t number, int32_t k, int16_t value) {
    const int32_t at = GetEditPartCellOffset(partType, bodyRow, number);
    ASSERT_GE(at, 0);
    std::memcpy(edit_->partCells + at + 2 * k, &value, 2);
  }
  void SetCellByte(int32_t partType, int32_t bodyRow, int32_t number, int32_t k, uint8_t value) {
    const int32_t at = GetEditPartCellOffset(partType, bodyRow, number);
    ASSERT_GE(at, 0);
    edit_->partCells[at + k] = value;
  }
  static void SetActorMode(uint32_t flags) { GetActorSystemGlobals().frameFlags = flags; }

  static inline RscInfoEditBlock* current_ = nullptr;
  std::unique_ptr<RscInfoEditBlock> edit_;
  ScopedServices<&GetStateServices, &InstallStateServices> services_;
};
