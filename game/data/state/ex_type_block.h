#pragma once
// ExTypeBlock: three parallel arrays A, B and C of 140 signed bytes that
// classify entries 0..139.

#include <cstddef>
#include <cstdint>

#include "game/data/state/game_state_table.h"
#include "game/data/tables/serial_stream.h"

inline constexpr int32_t kExTypeEntryCount = 140;
inline constexpr uint32_t kExTypeRowBytes = 3;

struct ExTypeBlock {
  int8_t a[kExTypeEntryCount];  // a weapon type, 0..124, when the entry is in use
  int8_t b[kExTypeEntryCount];
  int8_t c[kExTypeEntryCount];  // 0..5 marks the second kind
};
static_assert(sizeof(ExTypeBlock) == 420);
static_assert(offsetof(ExTypeBlock, b) == 140);
static_assert(offsetof(ExTypeBlock, c) == 280);

void ConstructExTypeBlock(ExTypeBlock* block);  // all zero
void ResetExTypeBlock(ExTypeBlock* block);      // all zero
bool AllocateExTypeBlock();
void ReleaseExTypeBlock();
ExTypeBlock* GetExTypeBlock();
extern const GameStateTableOps kExTypeBlockOps;

enum EX_TYPE_FIELD_ID : uint8_t {
  EX_TYPE_A,
  EX_TYPE_B,
  EX_TYPE_C,
  EX_TYPE_FIELD_COUNT,
};
// Element n (0..139) of the array as stored; -1 for another n or a null
// block. The setter takes -128..127.
int32_t GetExTypeField(const ExTypeBlock* block, EX_TYPE_FIELD_ID id, int32_t n);
void SetExTypeField(ExTypeBlock* block, EX_TYPE_FIELD_ID id, int32_t n, int32_t value);
// 0 when n is outside 0..139 or A[n] is outside 0..124; else 2 when C[n]
// is 0..5, else 1.
int32_t GetExTypeKind(const ExTypeBlock* block, int32_t n);

// 140 rows of A[n], B[n], C[n]. A short stream keeps the rows read before
// it and leaves the rest as they were.
bool SerializeExTypeBlock(CArchive& archive, ExTypeBlock* block);
