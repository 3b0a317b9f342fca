/*
 * Keeps the lands of the realm mode behind accessors that accept a null record, so a caller may
 * pass on a failed lookup untested. The setters drop a value that does not fit, except the
 * trailing byte, which is cut to eight bits, while the adder clamps. A scenario fills the table
 * through InitLandTable and gets it back through StoreLandTable, each with its own filter.
 * SerializeLandTable moves the table through an archive, and CollectUnheldLands reads the
 * singleton rather than a table handed in.
 */
#include "game/data/state/land_record.h"

// Sections: access, getters and setters, initialisers, scenario
// conversions, serialisation.

#include <cstring>
#include <limits>

#include "game/data/state/bounded_field.h"
#include "game/data/state/clamped_counter.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/master_field.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/scenario_source_tables.h"
#include "game/data/tables/serial_stream.h"

namespace {

bool IsStateElement(int32_t element) { return element >= 0 && element < 2; }

template <typename T>
bool FitsWidth(int32_t value) {
  return value >= std::numeric_limits<T>::min() && value <= std::numeric_limits<T>::max();
}

}  // namespace

// --------------------------------------------------------------------- access

LandTable* GetLandTable() {
  return static_cast<LandTable*>(GetGameSingleton(GAME_SINGLETON_LAND_TABLE));
}

LandRecord* GetLandRecord(LandTable* table, int32_t land) {
  if (table == nullptr || land < 0 || land >= kLandCount) return nullptr;
  return &table->records[land];
}

LandRecord* GetLandRecord(int32_t land) { return GetLandRecord(GetLandTable(), land); }

// -------------------------------------------------------- getters and setters

// The ruling officer is stored and read back as given, without a test:
// callers rely on a value outside 0..2102 coming back unchanged.
void SetLandRuler(LandRecord* record, int32_t officer) {
  // A value such as 40000 would wrap to -25536 in the 16-bit field, so it is dropped and the land
  // keeps its holder.
  if (record != nullptr && FitsWidth<int16_t>(officer)) {
    record->rulingOfficer = static_cast<int16_t>(officer);
  }
}

int32_t GetLandRuler(const LandRecord* record) {
  return record != nullptr ? record->rulingOfficer : -1;
}

// Only the upper bound is tested: a negative value lands as its byte, -1
// as 255 (none).
void SetLandState(LandRecord* record, int32_t element, int32_t value) {
  if (record == nullptr || !IsStateElement(element)) return;
  // The width test acts as the lower limit here, since 15 is already well inside a signed byte:
  // -129, whose low byte would be 127, is refused.
  if (value <= kLandStateMax && FitsWidth<int8_t>(value)) {
    record->stateBytes[element] = static_cast<uint8_t>(value);
  }
}

int32_t GetLandState(const LandRecord* record, int32_t element) {
  if (record == nullptr || !IsStateElement(element)) return -1;
  return BoundedValue(record->stateBytes[element], 0, kLandStateMax);
}

int32_t GetLandByte(const LandRecord* record, int32_t i) {
  if (record == nullptr || i < 0 || i >= 6) return -1;
  uint8_t bytes[6];
  // Reading across three fields relies on their lying back to back at offsets 2..7, which the
  // header's asserts fix. Index 2 is the adjustment, so -30 comes back as 226.
  std::memcpy(bytes, reinterpret_cast<const uint8_t*>(record) + offsetof(LandRecord, stateBytes),
              sizeof bytes);
  return bytes[i];
}

// Only the upper bound is tested; the adder alone keeps the value in
// -30..29.
void SetLandAdjustment(LandRecord* record, int32_t value) {
  if (record != nullptr && value <= kAdjustmentMax && FitsWidth<int8_t>(value)) {
    record->adjustment = static_cast<int8_t>(value);
  }
}

int32_t GetLandAdjustment(const LandRecord* record) {
  return record != nullptr ? record->adjustment : 0;
}

int32_t AddLandAdjustment(LandRecord* record, int32_t amount) {
  // The 0 for a null record cannot be told from an adjustment that really is 0.
  return record != nullptr ? AddClampedSmall(&record->adjustment, amount) : 0;
}

void SetLandTrailingByte(LandRecord* record, int32_t value) {
  // No range test: the low eight bits are kept, so 256 is stored as 0 and -1 as 255.
  if (record != nullptr) record->bytes[0] = static_cast<uint8_t>(value);
}

int32_t GetLandTrailingByte(const LandRecord* record) {
  return record != nullptr ? record->bytes[0] : 0;
}

// --------------------------------------------------------------- initialisers

void InitLandRecord(LandRecord* record) {
  if (record == nullptr) return;
  *record = LandRecord{};
  // Zero is a real officer and a real state value, so the zeroed record needs these three fields
  // set to their "none" values.
  record->rulingOfficer = -1;
  record->stateBytes[0] = kLandStateNone;
  record->stateBytes[1] = kLandStateNone;
}

void ClearLandAdjustment(LandRecord* record) {
  if (record != nullptr) record->adjustment = 0;
}

// ------------------------------------------------------- scenario conversions

void InitLandTable(LandTable* table, const ScenarioLandTable* scenario) {
  if (table == nullptr || scenario == nullptr) return;
  for (int32_t i = 0; i < kLandCount; ++i) {
    LandRecord& land = table->records[i];
    const ScenarioLandRecord& source = scenario->records[i];
    land.adjustment = 0;
    land.rulingOfficer = source.rulingOfficer;
    for (int32_t b = 0; b < 2; ++b) {
      // A scenario byte above 15 does not clear the slot: a land holding 7 still holds 7. A table
      // that must not show older values needs its defaults first.
      if (source.stateBytes[b] <= kLandStateMax) land.stateBytes[b] = source.stateBytes[b];
    }
  }
}

void StoreLandTable(const LandTable* table, ScenarioLandTable* scenario) {
  if (table == nullptr || scenario == nullptr) return;
  for (int32_t i = 0; i < kLandCount; ++i) {
    const LandRecord& land = table->records[i];
    ScenarioLandRecord& target = scenario->records[i];
    // The filter is stricter than SetLandRuler: a stored 3000 is not passed on and the scenario
    // keeps its own officer. The adjustment and the trailing bytes are not written back.
    if (IsIdOrNone(land.rulingOfficer, 0, kLastOfficer)) target.rulingOfficer = land.rulingOfficer;
    for (int32_t b = 0; b < 2; ++b) {
      if (land.stateBytes[b] <= kLandStateMax) target.stateBytes[b] = land.stateBytes[b];
    }
  }
}

// -------------------------------------------------------------- serialisation

bool SerializeLandTable(CArchive* archive, LandTable* table) {
  if (archive == nullptr) return false;
  // The calls run on a copy, so none of them needs a test of its own: an archive that ends midway
  // leaves the real table untouched.
  return SerializeThroughCopy(*archive, table, [&](LandTable& moved) {
    for (LandRecord& land : moved.records) {
      // The order of these four calls is the save format, 2 + 2 + 1 + 3 bytes a land; changing it
      // would load existing saves into the wrong fields.
      archive->SerializeU16(&land.rulingOfficer);
      archive->SerializeArray(land.stateBytes);
      archive->SerializeByte(&land.adjustment);
      archive->SerializeArray(land.bytes);
    }
  });
}

int32_t CollectUnheldLands(int32_t* lands) {
  if (lands == nullptr) return 0;
  int32_t count = 0;
  for (int32_t land = 0; land < kLandCount; ++land) {
    const LandRecord* record = GetLandRecord(land);
    // The index is in range here, so null can only mean that the table does not exist.
    if (record == nullptr) return 0;
    if (!IsOfficer(record->rulingOfficer)) lands[count++] = land;
  }
  return count;
}
