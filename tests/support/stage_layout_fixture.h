#pragma once
// StageLayoutFixture: a stage layout built through its own operations and
// placed as set 0 of an installed stage root, for the tests of the layout,
// its walls and the camera traces.
//
//   StageLayoutFixture stage;
//   ASSERT_TRUE(stage.Make(4, 2));          // a 4 x 2 grid, every cell open
//   stage.SetLowerKind(1, 0, 1);            // cell (1, 0) solid below
//   stage.BuildWalls();
//
// The layout's arena comes from the program heap; when the heap has no
// arena yet, or too little room, the fixture gives it one. The previous root is put back at the
// end of the scope.

#include <cstdint>

#include "engine/core/memory/program_heap.h"
#include "game/stage/stage_layout.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_walls.h"

class StageLayoutFixture {
 public:
  static constexpr uint32_t kFixtureHeapBytes = 8u << 20;

  StageLayoutFixture() : previous_(GetStageRoot()) {
    CBlockHeap& heap = GetProgramHeap().heap;
    // A heap left too small by an earlier test would fail every reset.
    if (heap.GetArenaBase() == nullptr || heap.GetFreeBytes() < kStageLayoutArenaBytes + (1u << 20)) {
      ownsHeap_ = heap.Init(HeapArena(), kFixtureHeapBytes);
    }
  }
  ~StageLayoutFixture() {
    InstallStageRoot(previous_);
    ReleaseStageLayout(&layout);
    // A later test finds no heap rather than the one this fixture set.
    if (ownsHeap_) GetProgramHeap().heap.Init(nullptr, 0);
  }
  StageLayoutFixture(const StageLayoutFixture&) = delete;
  StageLayoutFixture& operator=(const StageLayoutFixture&) = delete;

  // Resets the layout to a grid of open cells with both wall kinds 0 and
  // installs the root with the layout as set 0 of stage `stageNumber` (a
  // battle stage by default).
  bool Make(uint32_t cellsX, uint32_t cellsZ, int32_t stageNumber = 0) {
    if (!ResetStageLayout(&layout) || AllocateStageLayoutCells(&layout, cellsX, cellsZ) == nullptr) return false;
    layout.stageNumber = stageNumber;
    root.sets[0].layout = &layout;
    root.stageNumber[0] = stageNumber;
    root.setCount = 1;
    root.defaultSet = 0;
    InstallStageRoot(&root);
    return true;
  }

  StageCell& Cell(int32_t x, int32_t z) {
    return layout.cells[static_cast<uint32_t>(x) + static_cast<uint32_t>(z) * GetStageLayoutCellsX(&layout)];
  }
  void SetLowerKind(int32_t x, int32_t z, int32_t kind) {
    StageCell& cell = Cell(x, z);
    cell.wallKinds = static_cast<uint8_t>((cell.wallKinds & 0xF0) | (kind & 0x0F));
  }
  void SetUpperKind(int32_t x, int32_t z, int32_t kind) {
    StageCell& cell = Cell(x, z);
    cell.wallKinds = static_cast<uint8_t>((cell.wallKinds & 0x0F) | ((kind & 0x0F) << 4));
  }
  // Both kinds of every cell.
  void FillKinds(int32_t lower, int32_t upper) {
    for (uint32_t z = 0; z < GetStageLayoutCellsZ(&layout); ++z) {
      for (uint32_t x = 0; x < GetStageLayoutCellsX(&layout); ++x) {
        SetLowerKind(static_cast<int32_t>(x), static_cast<int32_t>(z), lower);
        SetUpperKind(static_cast<int32_t>(x), static_cast<int32_t>(z), upper);
      }
    }
  }
  void SetShape(int32_t x, int32_t z, int8_t shape, uint8_t splitKind, uint8_t attribute, uint8_t noWall = 0) {
    StageCell& cell = Cell(x, z);
    cell.wallShape = shape;
    cell.classSplit = splitKind;
    cell.wallAttribute = attribute;
    cell.noWall = noWall;
  }
  void BuildWalls() { BuildStageWallIndex(layout.wallIndex, &layout); }

  StageLayout layout;
  StageRoot root;

 private:
  static uint8_t* HeapArena() {
    alignas(16) static uint8_t arena[kFixtureHeapBytes];
    return arena;
  }
  StageRoot* previous_;
  bool ownsHeap_ = false;
};
