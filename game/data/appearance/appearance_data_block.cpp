/*
 * Keeps the one appearance block behind g_block and gives bounds-checked access to its tables. The
 * setters and getters work on whichever block they are passed and share the same index tests, so
 * what can be stored can also be read back. CreateAppearanceDataBlock must have succeeded before
 * GetAppearanceDataBlock gives a usable block. Pointers from the record getters lead into the
 * block itself and end with ReleaseAppearanceDataBlock.
 */
#include "game/data/appearance/appearance_data_block.h"

#include <cstring>

#include "engine/core/memory/program_heap.h"

// Sections: setters, the process's block.

namespace {

// The number of kinds is passed in because the tables differ: kind 17 is a valid part but not a
// valid shape, which stops at 13.
bool IsCell(int32_t kind, int32_t kinds, int32_t half, int32_t column) {
  return kind >= 0 && kind < kinds && half >= 0 && half < kAppearanceHalves && column >= 0 &&
         column < kAppearanceColumns;
}

// Both ends are included, which gives 14 presets.
bool IsPreset(int32_t position) {
  return position >= kAppearancePresetFirst && position <= kAppearancePresetLast;
}

bool IsListPosition(int32_t list, int32_t position) {
  return list >= 0 && list < kModelPartLists && position >= 0 && position < kModelPartListLength;
}

AppearanceDataBlock* g_block = nullptr;

}  // namespace

// ----------------------------------------------------------------- setters ---

bool SetAppearancePart(AppearanceDataBlock* block, int32_t kind, int32_t half, int32_t column, const uint8_t* record) {
  if (block == nullptr || record == nullptr || !IsCell(kind, kAppearancePartKinds, half, column)) return false;
  // No length is passed, so the caller's record must hold at least kAppearancePartBytes bytes.
  std::memcpy(block->parts[kind][half][column], record, kAppearancePartBytes);
  return true;
}

bool SetAppearanceShape(AppearanceDataBlock* block, int32_t kind, int32_t half, int32_t column,
                        const uint8_t* record) {
  if (block == nullptr || record == nullptr || !IsCell(kind, kAppearanceShapeKinds, half, column)) return false;
  std::memcpy(block->shapes[kind][half][column], record, kAppearanceShapeBytes);
  return true;
}

bool SetAppearanceColour(AppearanceDataBlock* block, int32_t group, int32_t half, int32_t column,
                         const uint8_t* record) {
  if (block == nullptr || record == nullptr || !IsCell(group, kAppearanceColourGroups, half, column)) return false;
  std::memcpy(block->colours[group][half][column], record, kAppearanceColourBytes);
  return true;
}

bool SetAppearancePreset(AppearanceDataBlock* block, int32_t position, const uint8_t* record) {
  if (block == nullptr || record == nullptr || !IsPreset(position)) return false;
  // Position 220 is stored in row 0 and 233 in row 13.
  std::memcpy(block->presets[position - kAppearancePresetFirst], record, kAppearancePresetBytes);
  return true;
}

bool SetModelPartNumber(AppearanceDataBlock* block, int32_t list, int32_t position, uint16_t number) {
  if (block == nullptr || !IsListPosition(list, position)) return false;
  // Storing 0xFFFF makes the position read as empty again.
  block->modelPartNumbers[list][position] = number;
  return true;
}

const uint8_t* GetAppearancePart(const AppearanceDataBlock* block, int32_t kind, int32_t half, int32_t column) {
  if (block == nullptr || !IsCell(kind, kAppearancePartKinds, half, column)) return nullptr;
  // A record that was never set comes back as zero bytes, not as null.
  return block->parts[kind][half][column];
}

const uint8_t* GetAppearanceShape(const AppearanceDataBlock* block, int32_t kind, int32_t half, int32_t column) {
  if (block == nullptr || !IsCell(kind, kAppearanceShapeKinds, half, column)) return nullptr;
  return block->shapes[kind][half][column];
}

const uint8_t* GetAppearanceColour(const AppearanceDataBlock* block, int32_t group, int32_t half, int32_t column) {
  if (block == nullptr || !IsCell(group, kAppearanceColourGroups, half, column)) return nullptr;
  return block->colours[group][half][column];
}

const uint8_t* GetAppearancePreset(const AppearanceDataBlock* block, int32_t position) {
  if (block == nullptr || !IsPreset(position)) return nullptr;
  return block->presets[position - kAppearancePresetFirst];
}

uint16_t GetModelPartNumber(const AppearanceDataBlock* block, int32_t list, int32_t position) {
  // The same value marks an unset position, so a caller can't tell the two cases apart.
  if (block == nullptr || !IsListPosition(list, position)) return 0xFFFF;
  return block->modelPartNumbers[list][position];
}

// ------------------------------------------------------- the process's block ---

bool CreateAppearanceDataBlock() {
  // A further call keeps the existing block with its records; emptying it takes a release first.
  if (g_block == nullptr) {
    g_block = NewOnProgramHeap<AppearanceDataBlock>();
    // g_block is still null here, so a later call can try again.
    if (g_block == nullptr) return false;
    // Value-initialised: every record is zero already.
    std::memset(g_block->modelPartNumbers, 0xFF, sizeof(g_block->modelPartNumbers));
  }
  return true;
}

AppearanceDataBlock* GetAppearanceDataBlock() { return g_block; }

void ReleaseAppearanceDataBlock() {
  DeleteOnProgramHeap(g_block);
  // Lets the next CreateAppearanceDataBlock build a new block instead of keeping a dangling
  // pointer.
  g_block = nullptr;
}
