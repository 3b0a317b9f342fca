/*
 * Keeps custom influence names in fixed, zero-padded areas and fills them from a scenario table or
 * an archive. Text enters through SetInfluenceName, which cuts a long text, or
 * TrySetInfluenceName, which refuses it, and both leave a NUL in the last byte of a name they
 * write. The archive writes raw bytes without that check, so GetInfluenceName tests the last byte
 * at each read.
 */
#include "game/data/state/influence_name_record.h"

// Sections: access, names, reader, serialisation.

#include <algorithm>
#include <cstring>

#include "game/data/state/game_singletons.h"
#include "game/data/state/master_field.h"
#include "game/data/tables/serial_stream.h"
#include "game/data/tables/xls_binary.h"

namespace {

constexpr size_t kNameTextMax = kInfluenceNameBytes - 1;

// Length of `text` when it fits a name, else kInfluenceNameBytes; reads at
// most 13 bytes so an unterminated source is never overrun.
size_t NameLength(const char* text) { return strnlen(text, kInfluenceNameBytes); }

}  // namespace

// --------------------------------------------------------------------- access

InfluenceNameTable* GetInfluenceNameTable() {
  return static_cast<InfluenceNameTable*>(GetGameSingleton(GAME_SINGLETON_INFLUENCE_NAMES));
}

InfluenceNameRecord* GetInfluenceNameRecord(InfluenceNameTable* table, int32_t nameId) {
  const int32_t index = nameId - kFirstCustomNameId;
  // Id 55 gives index 39, the last record; id 56 gives 40 and is refused.
  if (table == nullptr || nameId < kFirstCustomNameId || index >= kInfluenceNameCount) {
    return nullptr;
  }
  return &table->records[index];
}

// ---------------------------------------------------------------------- names

void SetInfluenceName(InfluenceNameRecord* record, const char* text) {
  if (record == nullptr) return;
  ClearInfluenceName(record);
  if (text == nullptr) return;
  // No terminator is copied: the area is already zero and at most 12 bytes are written, so byte 12
  // stays NUL. For the same reason `text` must not point into this record's own name, which is
  // empty by now.
  std::memcpy(record->name, text, std::min(NameLength(text), kNameTextMax));
}

bool TrySetInfluenceName(InfluenceNameRecord* record, const char* text) {
  // The length is tested before SetInfluenceName clears anything, so a refused text costs the
  // record nothing.
  if (record == nullptr || text == nullptr || NameLength(text) > kNameTextMax) return false;
  SetInfluenceName(record, text);
  return true;
}

void ClearInfluenceName(InfluenceNameRecord* record) {
  if (record != nullptr) std::memset(record->name, 0, sizeof record->name);
}

const char* GetInfluenceName(const InfluenceNameRecord* record) {
  // A record loaded from a save may lack its terminator: such a name reads
  // as empty rather than running on into the next record.
  if (record == nullptr || record->name[kInfluenceNameBytes - 1] != '\0') return "";
  return record->name;
}

void InitInfluenceNames(InfluenceNameTable* table) {
  if (table == nullptr) return;
  for (InfluenceNameRecord& record : table->records) ClearInfluenceName(&record);
}

// --------------------------------------------------------------------- reader

bool ReadInfluenceNames(InfluenceNameTable* table, const CXLSBinary* names) {
  if (table == nullptr || names == nullptr) return false;
  if (names->GetRowCount() < static_cast<uint32_t>(kInfluenceNameCount)) return false;
  for (int32_t i = 0; i < kInfluenceNameCount; ++i) {
    // The result is ignored on purpose of the loop: one refused row keeps its old name and the
    // rows after it are still read.
    TrySetInfluenceName(&table->records[i], names->GetString(0, static_cast<uint32_t>(i)));
  }
  return true;
}

// -------------------------------------------------------------- serialisation

bool SerializeInfluenceNameTable(CArchive* archive, InfluenceNameTable* table) {
  if (archive == nullptr) return false;
  return SerializeThroughCopy(*archive, table, [&](InfluenceNameTable& moved) {
    for (InfluenceNameRecord& record : moved.records) {
      for (char& byte : record.name) {
        // The byte goes through a local and back, so one loop serves both saving and loading.
        uint8_t value = static_cast<uint8_t>(byte);
        archive->SerializeByte(&value);
        byte = static_cast<char>(value);
      }
      archive->SerializeArray(record.spare);
    }
  });
}
