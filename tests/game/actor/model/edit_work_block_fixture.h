#pragma once
// An edit work block for the model tests: every part the block's view
// names, zeroed records, and size tables in which selector 1 has size 2.0
// and style value 3 size 1.5 (so a neutral look of those scales by 3.0);
// the first pair's middle values are 0.5 (below the middle) and 2.0, the
// second pair's 0.25 and 4.0. The part cells are zero.
//
// DescribeEditWorkBlock is the state services' editWorkBlock while
// g_editWorkBlock points at a block, and answers none without one.

#include <cstdint>

#include "game/data/state/edit_army_record.h"
#include "game/data/state/edit_design_records.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_part_cells.h"
#include "game/data/state/edit_work_block_hook.h"

struct EditWorkBlockFixture {
  EditOfficerRecord officers[kEditWorkOfficerCount] = {};
  EditSoldierRecord soldiers[kEditWorkSoldierCount] = {};
  EditHorseRecord horses[kEditWorkHorseCount] = {};
  EditFlagRecord flags[kEditWorkFlagCount] = {};
  EditArmyRecord armies[1] = {};
  EditOfficerRecord reference = {};
  float selectorSizes[2] = {1.0f, 2.0f};
  float styleSizes[kEditStyleSizeCount] = {1.0f, 1.0f, 1.0f, 1.5f, 1.0f};
  float triples[kEditShapeTripleCount][3] = {
      {9.0f, 0.5f, 9.0f}, {9.0f, 2.0f, 9.0f}, {9.0f, 0.25f, 9.0f}, {9.0f, 4.0f, 9.0f}};
  uint8_t partCells[kEditPartCellTableBytes] = {};
};

inline EditWorkBlockFixture* g_editWorkBlock = nullptr;

inline bool DescribeEditWorkBlock(EditWorkBlockView* view) {
  EditWorkBlockFixture* block = g_editWorkBlock;
  if (block == nullptr) return false;
  *view = {block->officers, block->soldiers, block->horses,   block->flags,
           block->armies,   1,               &block->reference, block->selectorSizes,
           2,               block->styleSizes, block->triples};
  view->partCells = block->partCells;
  return true;
}
