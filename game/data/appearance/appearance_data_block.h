#pragma once
// AppearanceDataBlock: the designer's tables of appearance records that
// additional content adds to the officer editor: part records by part
// kind, shape records by part kind, colour records by colour group (each
// in two halves of columns), the preset records, and the model-part
// numbers of the model-part items. One block or none.
//
// Sections: table shapes, the block, setters, the process's block.

#include <cstdint>

// ------------------------------------------------------------ table shapes ---
inline constexpr int32_t kAppearancePartKinds = 18;
inline constexpr int32_t kAppearanceShapeKinds = 14;
inline constexpr int32_t kAppearanceColourGroups = 5;
inline constexpr int32_t kAppearanceHalves = 2;
// Every kind and group has the same number of columns: the highest column
// any part, shape or colour reaches is 199.
inline constexpr int32_t kAppearanceColumns = 200;

inline constexpr uint32_t kAppearancePartBytes = 16;
inline constexpr uint32_t kAppearanceShapeBytes = 26;
inline constexpr uint32_t kAppearanceColourBytes = 30;
inline constexpr uint32_t kAppearancePresetBytes = 146;
inline constexpr int32_t kAppearancePresetFirst = 220;
inline constexpr int32_t kAppearancePresetLast = 233;

// Two lists of model-part numbers, one per model-part item range.
inline constexpr int32_t kModelPartLists = 2;
inline constexpr int32_t kModelPartListLength = 50;

// --------------------------------------------------------------- the block ---
struct AppearanceDataBlock {
  uint8_t parts[kAppearancePartKinds][kAppearanceHalves][kAppearanceColumns][kAppearancePartBytes];
  uint8_t shapes[kAppearanceShapeKinds][kAppearanceHalves][kAppearanceColumns][kAppearanceShapeBytes];
  uint8_t colours[kAppearanceColourGroups][kAppearanceHalves][kAppearanceColumns][kAppearanceColourBytes];
  uint8_t presets[kAppearancePresetLast - kAppearancePresetFirst + 1][kAppearancePresetBytes];
  uint16_t modelPartNumbers[kModelPartLists][kModelPartListLength];
};

// ---------------------------------------------------------------- setters ---
// Each copies one record of its size from `record` into the block; a null
// block or record, or a kind, group, half, column or position outside the
// block, stores nothing (false).
bool SetAppearancePart(AppearanceDataBlock* block, int32_t kind, int32_t half, int32_t column, const uint8_t* record);
bool SetAppearanceShape(AppearanceDataBlock* block, int32_t kind, int32_t half, int32_t column,
                        const uint8_t* record);
bool SetAppearanceColour(AppearanceDataBlock* block, int32_t group, int32_t half, int32_t column,
                         const uint8_t* record);
// Positions 220..233.
bool SetAppearancePreset(AppearanceDataBlock* block, int32_t position, const uint8_t* record);
// List 0..1, position 0..49.
bool SetModelPartNumber(AppearanceDataBlock* block, int32_t list, int32_t position, uint16_t number);

// The stored records; null outside the block.
const uint8_t* GetAppearancePart(const AppearanceDataBlock* block, int32_t kind, int32_t half, int32_t column);
const uint8_t* GetAppearanceShape(const AppearanceDataBlock* block, int32_t kind, int32_t half, int32_t column);
const uint8_t* GetAppearanceColour(const AppearanceDataBlock* block, int32_t group, int32_t half, int32_t column);
const uint8_t* GetAppearancePreset(const AppearanceDataBlock* block, int32_t position);
// 0xFFFF (no part) outside the lists.
uint16_t GetModelPartNumber(const AppearanceDataBlock* block, int32_t list, int32_t position);

// ------------------------------------------------------- the process's block ---
// Builds the block on the program heap once, every record zero and every
// model-part number 0xFFFF; false when the heap has no room.
bool CreateAppearanceDataBlock();
// Null until created.
AppearanceDataBlock* GetAppearanceDataBlock();
void ReleaseAppearanceDataBlock();
