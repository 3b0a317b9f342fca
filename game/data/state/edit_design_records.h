#pragma once
// Edit designs: the soldier, horse and flag records the edit mode makes and
// the realm carries (EditSoldierRecord, HorseLook, EditHorseRecord,
// EditFlagRecord). They are kept together because they share one pattern:
// small byte records whose meanings belong to the editors, with a reset
// that leaves some bytes alone.
//
// Sections: records, resets, in-use marks, texts, serialisers.

#include <cstddef>
#include <cstdint>

class CArchive;

inline constexpr int32_t kEditShortTextBytes = 3;  // two bytes and the terminator
inline constexpr int32_t kHorseNameBytes = 13;

// ---------------------------------------------------------------- records
struct EditSoldierRecord {
  uint16_t word;
  uint8_t bytes[9];  // positions 2..10
  char text[kEditShortTextBytes];  // position 11
  uint8_t tail[6];   // positions 14..19
};
static_assert(sizeof(EditSoldierRecord) == 20);
static_assert(offsetof(EditSoldierRecord, bytes) == 2);
static_assert(offsetof(EditSoldierRecord, text) == 11);
static_assert(offsetof(EditSoldierRecord, tail) == 14);

struct HorseLook {
  uint16_t word;
  char name[kHorseNameBytes];  // position 2
  uint8_t bytes[13];           // positions 15..27
};
static_assert(sizeof(HorseLook) == 28);
static_assert(offsetof(HorseLook, name) == 2);
static_assert(offsetof(HorseLook, bytes) == 15);

struct EditHorseRecord {
  HorseLook look;
  uint16_t words28[3];
  uint8_t byte34;
  uint8_t reserved35;
  uint16_t words36[5];
  uint8_t bytes46[4];
  uint8_t reserved50[2];
  uint32_t dword52;
  uint8_t byte56;
  uint8_t reserved57;
  uint16_t word58;
  uint8_t byte60;
  uint8_t reserved61[3];
  uint32_t dwords64[3];
};
static_assert(sizeof(EditHorseRecord) == 76);
static_assert(offsetof(EditHorseRecord, words28) == 28);
static_assert(offsetof(EditHorseRecord, byte34) == 34);
static_assert(offsetof(EditHorseRecord, words36) == 36);
static_assert(offsetof(EditHorseRecord, bytes46) == 46);
static_assert(offsetof(EditHorseRecord, dword52) == 52);
static_assert(offsetof(EditHorseRecord, byte56) == 56);
static_assert(offsetof(EditHorseRecord, word58) == 58);
static_assert(offsetof(EditHorseRecord, byte60) == 60);
static_assert(offsetof(EditHorseRecord, dwords64) == 64);

struct EditFlagRecord {
  uint16_t word;
  char text[kEditShortTextBytes];  // position 2
  uint8_t bytes[11];               // positions 5..15
};
static_assert(sizeof(EditFlagRecord) == 16);
static_assert(offsetof(EditFlagRecord, text) == 2);
static_assert(offsetof(EditFlagRecord, bytes) == 5);

// ------------------------------------------------------------------ resets
// Each does nothing for null. The bytes a reset leaves alone are named.
// Soldier: word 0; bytes 2..10 = 1, 10, 10, 1, 4, 255, 0, 2, 0; an empty
// text (byte 11); bytes 14..17 zero. Bytes 12, 13, 18, 19 kept.
void ResetEditSoldier(EditSoldierRecord* record);
// Horse look: bytes 0..15 zero, 16..22 = 1, 1, 1, 2, 2, 2, 2, 23..24 zero.
// Bytes 25..27 kept.
void ResetHorseLook(HorseLook* look);
// Horse: the look's reset, bytes 28..63 zero, bytes 46..49 0xFF and the
// 32-bit at 64 zero. The 32-bit words at 68 and 72 kept.
void InitEditSlotRecord(EditHorseRecord* record);
// Flag: bytes 0..8 and 10..12 zero (an empty text). Bytes 9, 13..15 kept.
void ResetEditFlag(EditFlagRecord* record);

// ------------------------------------------------------------ in-use marks
// Bit 0 of the first word marks a design in use (bit 1 is the editors'
// mark); false for null, and the setters do nothing for null.
bool IsEditSoldierInUse(const EditSoldierRecord* record);
void SetEditSoldierInUse(EditSoldierRecord* record, bool on);
bool IsEditHorseInUse(const EditHorseRecord* record);
void SetEditHorseInUse(EditHorseRecord* record, bool on);
bool IsEditFlagInUse(const EditFlagRecord* record);
void SetEditFlagInUse(EditFlagRecord* record, bool on);

// ------------------------------------------------------------------- texts
// Copy-out and store as CopyEditText / StoreEditText of
// edit_officer_record.h: the short texts hold two bytes, the horse name
// twelve.
int32_t GetEditSoldierText(const EditSoldierRecord* record, char* out, int32_t outBytes);
bool SetEditSoldierText(EditSoldierRecord* record, const char* text);
int32_t GetHorseName(const HorseLook* look, char* out, int32_t outBytes);
bool SetHorseName(HorseLook* look, const char* text);
int32_t GetEditFlagText(const EditFlagRecord* record, char* out, int32_t outBytes);
bool SetEditFlagText(EditFlagRecord* record, const char* text);

// ------------------------------------------------------------- serialisers
// Each record whole, in field order, either direction by the archive's
// mode; a record the stream does not hold whole is left as it was (false).
// The horse's reserved bytes are written as 0 and ignored when read.
bool SerializeEditSoldier(CArchive& archive, EditSoldierRecord* record);  // 20 bytes
bool SerializeHorseLook(CArchive& archive, HorseLook* look);              // 28 bytes
bool SerializeEditHorse(CArchive& archive, EditHorseRecord* record);      // 76 bytes
bool SerializeEditFlag(CArchive& archive, EditFlagRecord* record);        // 16 bytes
