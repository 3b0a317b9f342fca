#pragma once
// CostumeTable: 64 costume-part flag bytes per model 0..99, then one model
// byte per model. Every byte starts as 0xFF ("no answer").

#include <cstddef>
#include <cstdint>

#include "game/data/state/game_state_table.h"
#include "game/data/tables/serial_stream.h"

inline constexpr int32_t kCostumeModels = 100;
inline constexpr int32_t kCostumeFlags = 64;

struct CostumeTable {
  uint8_t flags[kCostumeModels][kCostumeFlags];
  uint8_t modelBytes[kCostumeModels];
};
static_assert(sizeof(CostumeTable) == 6500);
static_assert(offsetof(CostumeTable, modelBytes) == 6400);

inline constexpr uint32_t kCostumeRowBytes = 65;

void ConstructCostumeTable(CostumeTable* table);
void ResetCostumeTable(CostumeTable* table);  // every byte 0xFF
bool AllocateCostumeTable();
void ReleaseCostumeTable();
CostumeTable* GetCostumeTable();
extern const GameStateTableOps kCostumeTableOps;

// Flag k of model n: models 0..99 answer their stored byte when it is 0 or
// 1 (else -1); created-officer characters 850..2049 answer 0 for k = 0;
// models 100..837 answer 0 for k 0..8; everything else -1.
int32_t GetPartFlag(const CostumeTable* table, int32_t n, int32_t k);
// Stores 0 for n 0..99, k 0..63; ignores anything else.
void ClearPartFlag(CostumeTable* table, int32_t n, int32_t k);
// The model byte when 0..4, else -1; 0 for a model outside 0..99.
int32_t GetCostumeModelByte(const CostumeTable* table, int32_t n);

// 100 rows of 65 bytes: the row's flags, then its model byte.
bool SerializeCostumeTable(CArchive& archive, CostumeTable* table);
