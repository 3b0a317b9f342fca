/*
 * Turns a field descriptor into a bounded read or write at a computed byte address. Reads go
 * through the element check, the raw load and then the read rule; writes go through the element
 * check, the write rule, the width check and then the raw store. The raw load and store check
 * nothing themselves, so direct callers must bring a valid record and element. Bit sets follow a
 * separate path with their own range check, which the archive routine reuses for each bit.
 */
#include "game/data/state/master_field.h"

namespace {

// The sign test comes first because the cast would turn -1 into a huge unsigned number.
bool ElementInField(const MasterField& field, int32_t element) {
  return element >= 0 && static_cast<uint32_t>(element) < field.count;
}

int64_t WidthMin(const MasterField& field) {
  if (!field.isSigned) return 0;
  return -(int64_t{1} << (field.width * 8 - 1));
}

// The shift is done in 64 bits so that width 4 does not overflow. For width 1 the limit is 127
// signed and 255 unsigned.
int64_t WidthMax(const MasterField& field) {
  if (!field.isSigned) return (int64_t{1} << (field.width * 8)) - 1;
  return (int64_t{1} << (field.width * 8 - 1)) - 1;
}

}  // namespace

// Offset 8 with stride 2 puts element 3 at byte 14. The copy through memcpy allows any alignment,
// and the 64-bit result holds both signed and unsigned 32-bit values: byte 0xFF gives -1 or 255
// depending on the sign flag.
int64_t LoadMasterValue(const void* record, const MasterField& field, uint32_t element) {
  const uint8_t* at = static_cast<const uint8_t*>(record) + field.offset + element * field.stride;
  switch (field.width) {
    case 1: {
      uint8_t raw;
      std::memcpy(&raw, at, 1);
      return field.isSigned ? int64_t{static_cast<int8_t>(raw)} : int64_t{raw};
    }
    case 2: {
      uint16_t raw;
      std::memcpy(&raw, at, 2);
      return field.isSigned ? int64_t{static_cast<int16_t>(raw)} : int64_t{raw};
    }
    default: {
      uint32_t raw;
      std::memcpy(&raw, at, 4);
      return field.isSigned ? int64_t{static_cast<int32_t>(raw)} : int64_t{raw};
    }
  }
}

void StoreMasterValue(void* record, const MasterField& field, uint32_t element, int64_t value) {
  uint8_t* at = static_cast<uint8_t*>(record) + field.offset + element * field.stride;
  const uint32_t raw = static_cast<uint32_t>(value);
  switch (field.width) {
    case 1: {
      const uint8_t narrow = static_cast<uint8_t>(raw);
      std::memcpy(at, &narrow, 1);
      break;
    }
    case 2: {
      const uint16_t narrow = static_cast<uint16_t>(raw);
      std::memcpy(at, &narrow, 2);
      break;
    }
    default:
      std::memcpy(at, &raw, 4);
      break;
  }
}

int32_t ReadMasterField(const void* record, const MasterField& field, int32_t element) {
  if (record == nullptr || !ElementInField(field, element)) return field.outside;
  const int64_t value = LoadMasterValue(record, field, static_cast<uint32_t>(element));
  switch (field.read) {
    case MASTER_READ_RANGE:
      return (value >= field.lo && value <= field.hi) ? static_cast<int32_t>(value) : field.outside;
    case MASTER_READ_CAP:
      // The comparison runs before narrowing, so an unsigned 32-bit value above the int32_t
      // maximum yields the cap, not a negative number.
      return value > field.cap ? field.cap : static_cast<int32_t>(value);
    default:
      return static_cast<int32_t>(value);
  }
}

void WriteMasterField(void* record, const MasterField& field, int32_t value, int32_t element) {
  if (record == nullptr || !ElementInField(field, element)) return;
  const bool inRange = value >= field.lo && value <= field.hi;
  int64_t stored = value;
  switch (field.write) {
    case MASTER_WRITE_NONE:
      return;
    case MASTER_WRITE_RANGE:
      if (!inRange) return;
      break;
    case MASTER_WRITE_RANGE_OR_NONE:
      if (!inRange && value != -1) return;
      break;
    case MASTER_WRITE_RANGE_ELSE_NONE:
      // The replacement -1 must still pass the width check below, just like a value taken from the
      // caller.
      if (!inRange) stored = -1;
      break;
    case MASTER_WRITE_UP_TO:
      if (value > field.hi) return;
      break;
    case MASTER_WRITE_FITS:
      break;
  }
  // A 32-bit field takes any 32-bit pattern; narrower ones only what their
  // width holds, so a value is never silently cut to a different one.
  if (field.width < 4 && (stored < WidthMin(field) || stored > WidthMax(field))) return;
  // A signed one-byte field reaches this store only with -128..127; 200 has been dropped and the
  // old value stays.
  StoreMasterValue(record, field, static_cast<uint32_t>(element), stored);
}

bool TestMasterBit(const void* record, MasterBits bits, int32_t bit) {
  if (record == nullptr || bit < 0 || bit >= bits.count) return false;
  const uint8_t* at = static_cast<const uint8_t*>(record) + bits.offset + bit / 8;
  return ((*at >> (bit % 8)) & 1u) != 0;
}

// Changes one bit and keeps its seven neighbours: bit 10 lies in byte 1 under mask 4.
void SetMasterBit(void* record, MasterBits bits, int32_t bit, bool on) {
  if (record == nullptr || bit < 0 || bit >= bits.count) return;
  uint8_t* at = static_cast<uint8_t*>(record) + bits.offset + bit / 8;
  const uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
  *at = on ? static_cast<uint8_t>(*at | mask) : static_cast<uint8_t>(*at & ~mask);
}

void SerializeFlagBits(CArchive& archive, uint8_t* bits, uint32_t first, uint32_t count) {
  // The set starts at byte 0 and ends at first + count, because the loop passes absolute bit
  // numbers; a count of just `count` would reject the upper bits.
  const MasterBits set = {0, static_cast<uint16_t>(first + count)};
  for (uint32_t i = first; i < first + count; ++i) {
    uint8_t value = 0;
    if (!archive.IsLoading()) value = TestMasterBit(bits, set, static_cast<int32_t>(i)) ? 1 : 0;
    archive.SerializeByte(&value);
    if (archive.IsLoading()) SetMasterBit(bits, set, static_cast<int32_t>(i), value != 0);
  }
}
