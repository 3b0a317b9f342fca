#pragma once
// MasterField: the table-driven accessors of the master records.
//
// Sections: field descriptors, bit sets, live and saved state words, row
// helpers for the serialisers.
//
// The master records hold many small fields that differ only in offset,
// width and bound. Each record type lists its fields once as MasterField
// rows (offset, width, element count, read rule, write rule) and its
// getters and setters run through ReadMasterField / WriteMasterField, so a
// bound lives in exactly one place.
//
// Accessors never report errors. A getter answers a null record, an
// element number outside the field and a stored value outside the bound
// with the field's `outside` value (for capped fields, the cap for a large
// value); a setter ignores a null record, a bad element and a value outside
// its accepted set. Element and bit numbers that callers are expected to
// keep in range are still checked here: an out-of-range number must never
// reach memory outside the record.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "game/data/tables/serial_stream.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "bit sets are addressed by byte; 32-bit flag words rely on it");

// ------------------------------------------------------ field descriptors
enum MASTER_READ_ID : uint8_t {
  MASTER_READ_STORED = 0,  // as stored (32-bit fields as their bit pattern)
  MASTER_READ_RANGE = 1,   // lo..hi, else `outside`
  MASTER_READ_CAP = 2,     // at most hi (unsigned fields)
};

enum MASTER_WRITE_ID : uint8_t {
  MASTER_WRITE_FITS = 0,            // any value the field's width holds
  MASTER_WRITE_RANGE = 1,           // lo..hi; other values ignored
  MASTER_WRITE_RANGE_OR_NONE = 2,   // lo..hi or -1
  MASTER_WRITE_RANGE_ELSE_NONE = 3, // lo..hi; any other value stores -1
  MASTER_WRITE_UP_TO = 4,           // any value <= hi the width holds
  MASTER_WRITE_NONE = 5,            // not written through the accessors
};

struct MasterField {
  uint16_t offset;  // first element, from the start of the record
  uint16_t stride;  // bytes from one element to the next
  uint8_t width;    // 1, 2 or 4
  bool isSigned;
  uint16_t count;  // elements; 1 for a single field
  MASTER_READ_ID read;
  MASTER_WRITE_ID write;
  int32_t lo;       // bound of a ranged read; the setter's accepted range
  int32_t hi;
  int32_t cap;      // upper limit of a capped read
  int32_t outside;  // result for a bad record, element or ranged value
};

// Descriptor builders, so that a record's table reads as a list of rules.
template <typename T>
constexpr bool kMasterSigned = static_cast<T>(-1) < static_cast<T>(0);

template <typename T>
constexpr MasterField MasterStored(size_t offset, uint16_t count = 1, int32_t outside = -1) {
  return {static_cast<uint16_t>(offset), sizeof(T), sizeof(T), kMasterSigned<T>, count,
          MASTER_READ_STORED, MASTER_WRITE_FITS, 0, 0, 0, outside};
}
// A value valid in lo..hi; the setter takes the same range or -1.
template <typename T>
constexpr MasterField MasterRange(size_t offset, int32_t lo, int32_t hi, uint16_t count = 1,
                                  MASTER_WRITE_ID write = MASTER_WRITE_RANGE_OR_NONE,
                                  int32_t outside = -1) {
  return {static_cast<uint16_t>(offset), sizeof(T), sizeof(T), kMasterSigned<T>, count,
          MASTER_READ_RANGE, write, lo, hi, 0, outside};
}
// An unsigned value read as at most `cap`; the setter takes 0..setHi.
template <typename T>
constexpr MasterField MasterCap(size_t offset, int32_t cap, int32_t setHi, uint16_t count = 1,
                                int32_t outside = 0) {
  return {static_cast<uint16_t>(offset), sizeof(T), sizeof(T), kMasterSigned<T>, count,
          MASTER_READ_CAP, MASTER_WRITE_RANGE, 0, setHi, cap, outside};
}
// Read as stored, written only inside lo..hi (and -1 by the write rule).
template <typename T>
constexpr MasterField MasterStoredSet(size_t offset, int32_t lo, int32_t hi,
                                      MASTER_WRITE_ID write = MASTER_WRITE_RANGE,
                                      uint16_t count = 1, int32_t outside = -1) {
  return {static_cast<uint16_t>(offset), sizeof(T), sizeof(T), kMasterSigned<T>, count,
          MASTER_READ_STORED, write, lo, hi, 0, outside};
}
// Changes the stride of a descriptor whose elements are not adjacent.
constexpr MasterField WithStride(MasterField field, uint16_t stride) {
  field.stride = stride;
  return field;
}

// The raw value of element `element` of `field`, widened by its sign.
int64_t LoadMasterValue(const void* record, const MasterField& field, uint32_t element);
void StoreMasterValue(void* record, const MasterField& field, uint32_t element, int64_t value);

int32_t ReadMasterField(const void* record, const MasterField& field, int32_t element);
void WriteMasterField(void* record, const MasterField& field, int32_t value, int32_t element);

// A record type's field list, indexed by its field enumeration.
template <typename Record, typename FieldId, size_t N>
struct MasterFieldTable {
  const MasterField (&fields)[N];

  int32_t Get(const Record* record, FieldId id, int32_t element) const {
    const size_t index = static_cast<size_t>(id);
    if (index >= N) return -1;
    return ReadMasterField(record, fields[index], element);
  }
  void Set(Record* record, FieldId id, int32_t value, int32_t element) const {
    const size_t index = static_cast<size_t>(id);
    if (index >= N) return;
    WriteMasterField(record, fields[index], value, element);
  }
};

// ---------------------------------------------------------------- bit sets
// A run of `count` bits from byte `offset`: bit i is bit i % 8 of byte
// offset + i / 8, which is also bit i of a little-endian flag word.
struct MasterBits {
  uint16_t offset;
  uint16_t count;
};

// False for a null record and for a bit outside 0..count-1.
bool TestMasterBit(const void* record, MasterBits bits, int32_t bit);
// Ignores a null record and a bit outside 0..count-1.
void SetMasterBit(void* record, MasterBits bits, int32_t bit, bool on);

// ----------------------------------------------- live and saved state words
// The address of a record's live state word, or null for a null record.
template <typename Record>
uint32_t* GetRecordState(Record* record) {
  return record != nullptr ? &record->state : nullptr;
}
template <typename Record>
const uint32_t* GetRecordState(const Record* record) {
  return record != nullptr ? &record->state : nullptr;
}
// The load clears bit 0 of every live state word; nothing for null.
inline void ClearStateBit0(uint32_t* state) {
  if (state != nullptr) *state &= ~1u;
}
inline bool TestStateBit0(const uint32_t* state) {
  return state != nullptr && (*state & 1u) != 0;
}

// Live into saved, or back, for one record with `state` and `savedState`
// members; nothing for a null record.
template <typename Record>
void SaveRecordState(Record* record) {
  if (record != nullptr) record->savedState = record->state;
}
template <typename Record>
void RevertRecordState(Record* record) {
  if (record != nullptr) record->state = record->savedState;
}
template <typename Record, size_t N>
void SaveRecordStates(Record (&records)[N]) {
  for (Record& record : records) SaveRecordState(&record);
}
template <typename Record, size_t N>
void RevertRecordStates(Record (&records)[N]) {
  for (Record& record : records) RevertRecordState(&record);
}

// ------------------------------------------------------------- row helpers
// Moves `count` flag bits, from bit `first` of the byte-addressed set at
// `bits`, as one byte each: 1 or 0 when storing; when loading a non-zero
// byte sets the bit and zero clears it.
void SerializeFlagBits(CArchive& archive, uint8_t* bits, uint32_t first, uint32_t count);

// Serialises one record through a copy that replaces it only when the
// stream still holds all of it, so a short buffer leaves the record as it
// was. False for a null record or a stream that ran out (or had failed
// before).
template <typename Record, typename MoveFn>
bool SerializeThroughCopy(CArchive& archive, Record* record, MoveFn&& move) {
  if (record == nullptr || archive.HasFailed()) return false;
  Record moved = *record;
  move(moved);
  if (archive.HasFailed()) return false;
  *record = moved;
  return true;
}

// Serialises a table's records in index order. Each row is read into a
// copy and kept only when the stream still holds all of it, so a short
// data area leaves the remaining records as they were instead of filling
// them with zeros. False when the stream ran out (or had failed before).
template <typename Record, size_t N, typename RowFn>
bool SerializeMasterRows(CArchive& archive, Record (&records)[N], RowFn&& row) {
  if (archive.HasFailed()) return false;
  for (size_t i = 0; i < N; ++i) {
    Record copy = records[i];
    row(archive, copy, static_cast<int32_t>(i));
    if (archive.HasFailed()) return false;
    records[i] = copy;
  }
  return true;
}

// The record of a table's record array, or null outside it.
template <typename Table>
auto* MasterRecordAt(Table* table, int32_t n) {
  using Record = std::remove_reference_t<decltype(table->records[0])>;
  constexpr int32_t kCount = static_cast<int32_t>(sizeof(table->records) / sizeof(Record));
  return (table != nullptr && n >= 0 && n < kCount) ? &table->records[n] : static_cast<Record*>(nullptr);
}
