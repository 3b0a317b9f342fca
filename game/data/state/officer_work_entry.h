#pragma once
// OfficerWorkEntry: the 20-byte entry in which the realm and battle rules
// keep an officer's working values, and two helpers that work beside it.
//
// Value B is allowed to go negative on purpose: its setter only caps it
// from above.

#include <cstddef>
#include <cstdint>

struct OfficerWorkEntry {
  int16_t officer;  // 0..2102 or -1
  uint16_t valueA;
  int16_t valueB;   // below 180, negative values kept
  int16_t valueC;
  int16_t words[3];
  int16_t word14;
  int8_t byteA;     // 0..3 or -1
  uint8_t byteB;    // 0..63; 255 when unset
  uint8_t bytes18[2];
};
static_assert(sizeof(OfficerWorkEntry) == 20);
static_assert(offsetof(OfficerWorkEntry, valueB) == 4);
static_assert(offsetof(OfficerWorkEntry, words) == 8);
static_assert(offsetof(OfficerWorkEntry, byteA) == 16);
static_assert(offsetof(OfficerWorkEntry, byteB) == 17);

inline constexpr uint16_t kOfficerWorkValueAStart = 170;

// Officer, value B, the three words and bytes A and B -1 (byte B reads
// 255), the rest 0. The second form starts value A at 170.
void InitOfficerWorkEntry(OfficerWorkEntry* entry);
void InitOfficerWorkEntryWithValueA(OfficerWorkEntry* entry);

// Entry `position` of an array of `count` entries; null outside it.
OfficerWorkEntry* GetOfficerWorkEntry(OfficerWorkEntry* entries, int32_t count, int32_t position);

enum OFFICER_WORK_FIELD_ID : uint8_t {
  OFFICER_WORK_OFFICER,  // set: 0..2102 or -1
  OFFICER_WORK_VALUE_A,  // set: any 16-bit unsigned value
  OFFICER_WORK_VALUE_B,  // set: any 16-bit value below 180
  OFFICER_WORK_VALUE_C,
  OFFICER_WORK_WORD,     // element 0..2
  OFFICER_WORK_BYTE_A,   // set: 0..3 or -1
  OFFICER_WORK_BYTE_B,   // set: 0..63; read unsigned
  OFFICER_WORK_FIELD_COUNT,
};
// As stored; -1 for a null entry or an element outside the field.
int32_t GetOfficerWorkField(const OfficerWorkEntry* entry, OFFICER_WORK_FIELD_ID id,
                            int32_t element = 0);
// Values outside the field's accepted set are ignored.
void SetOfficerWorkField(OfficerWorkEntry* entry, OFFICER_WORK_FIELD_ID id, int32_t value,
                         int32_t element = 0);

// Clears a 24-byte record; nothing for null.
void ClearWorkRecord24Bytes(void* record);

// A block of two 32-bit words followed by 1,000 16-bit words.
struct OfficerWorkWordBlock {
  uint32_t head[2];
  uint16_t words[1000];
};
static_assert(offsetof(OfficerWorkWordBlock, words) == 8);
static_assert(sizeof(OfficerWorkWordBlock) == 2008);
// Stores word `element` 0..999; nothing for null, another element or a
// value that 16 bits do not hold (signed or unsigned).
void SetOfficerWorkWord(OfficerWorkWordBlock* block, int32_t element, int32_t value);
