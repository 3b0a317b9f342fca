#pragma once
// LegacyEditPayload: the save data of the earlier edition, read into a work
// record before its officers are converted. Only read in the game; the
// serialisers serve both directions so that test data can be made.
//
// Sections: the work record, block serialisers, whole-payload readers.
//
// Every block travels as runs of bytes: in modes 0 and 1 a run moves in
// memory order, in modes 2 and 3 reversed as a whole (its last byte
// first). Runs: one per 5-byte entry, per 32-bit and per 16-bit value, per
// 894-byte record, and two per legacy officer (102 and 72 bytes).

#include <cstddef>
#include <cstdint>

class CArchive;

inline constexpr uint32_t kLegacyStamp = 0x12072200u;
inline constexpr int32_t kLegacyEntryCount = 932;
inline constexpr int32_t kLegacyEntryBytes = 5;
inline constexpr int32_t kLegacyValue32Count = 41;
inline constexpr int32_t kLegacyValue16Count = 11;
inline constexpr int32_t kLegacyOfficerCount = 200;
inline constexpr int32_t kLegacyOfficerBytes = 174;
inline constexpr int32_t kLegacyOfficerFirstRun = 102;
inline constexpr int32_t kLegacyRecordCount = 50;
inline constexpr int32_t kLegacyRecordBytes = 894;
// Stream sizes of the two variants.
inline constexpr uint32_t kLegacySystemPayloadBytes = 84350;
inline constexpr uint32_t kLegacyEditPayloadBytes = 178;

// ---------------------------------------------------------- the work record
struct LegacyEditOfficer {
  uint8_t bytes[kLegacyOfficerBytes];
};

struct LegacyWorkRecord {
  uint32_t stamp;
  uint8_t entries[kLegacyEntryCount][kLegacyEntryBytes];
  uint32_t values32[kLegacyValue32Count];
  uint16_t values16[kLegacyValue16Count];
  LegacyEditOfficer officers[kLegacyOfficerCount];
  uint8_t records[kLegacyRecordCount][kLegacyRecordBytes];
  LegacyEditOfficer editOfficer;  // the single officer of the edit-data variant
};
static_assert(sizeof(LegacyWorkRecord) == 84524);
static_assert(offsetof(LegacyWorkRecord, entries) == 4);
static_assert(offsetof(LegacyWorkRecord, values32) == 4664);
static_assert(offsetof(LegacyWorkRecord, values16) == 4828);
static_assert(offsetof(LegacyWorkRecord, officers) == 4850);
static_assert(offsetof(LegacyWorkRecord, records) == 39650);
static_assert(offsetof(LegacyWorkRecord, editOfficer) == 84350);

// ------------------------------------------------------- block serialisers
// Each moves its block by the archive's mode. False for a null record or
// when the stream does not hold the whole block (what did not fit is
// zero-filled on reading; the whole-payload readers refuse a short stream
// before they start, so that cannot reach a record there).
bool SerializeLegacyEntries(CArchive& archive, LegacyWorkRecord* record);
bool SerializeLegacyValues32(CArchive& archive, LegacyWorkRecord* record);
bool SerializeLegacyValues16(CArchive& archive, LegacyWorkRecord* record);
bool SerializeLegacyOfficers(CArchive& archive, LegacyWorkRecord* record);
bool SerializeLegacyRecords(CArchive& archive, LegacyWorkRecord* record);
bool SerializeLegacyOfficer(CArchive& archive, LegacyEditOfficer* officer);

// ---------------------------------------------------- whole-payload readers
// The stamp (preset to kLegacyStamp, then moved as a 32-bit field) and
// blocks 1..5: 84,350 bytes. The stamp and the single legacy officer: 178
// bytes. Each refuses a null record, an archive that is not reading or one
// with fewer bytes left than its variant, leaving the record untouched.
bool ReadLegacySystemPayload(CArchive& archive, LegacyWorkRecord* record);
bool ReadLegacyEditPayload(CArchive& archive, LegacyWorkRecord* record);
