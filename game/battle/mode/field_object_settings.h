#pragma once
// The field-object settings block: per field-object type (16) an entry of
// three rates, the field-object operations' rates by type, beside runs of
// words that start cleared or at 0xFF. Construction clears it to those
// starting values: 525 bytes of zeros, the sixteen entries with every rate
// 1.0, 378, 60 and 84 bytes of zeros, 42, 48 and 48 bytes of 0xFF and 216
// bytes of zeros. The runs' roles belong to their readers.

#include <cstdint>

inline constexpr int32_t kFieldObjectTypes = 16;
inline constexpr int32_t kFieldObjectRates = 3;

struct FieldObjectTypeEntry {
  float rates[kFieldObjectRates];
};
static_assert(sizeof(FieldObjectTypeEntry) == 12);

struct FieldObjectSettings {
  uint8_t head[525];
  FieldObjectTypeEntry types[kFieldObjectTypes];
  uint8_t clearedA[378];
  uint8_t clearedB[60];
  uint8_t clearedC[84];
  uint8_t marksA[42];
  uint8_t marksB[48];
  uint8_t marksC[48];
  uint8_t tail[216];
};

// The block's starting values (above). Nothing for null.
void ConstructFieldObjectSettings(FieldObjectSettings* settings);
// The rates entry of field-object type `type` (0..15); null for another
// type or a null block.
FieldObjectTypeEntry* GetFieldObjectTypeEntry(FieldObjectSettings* settings, int32_t type);
