/*
 * Moves the earlier edition's save data between an archive and a LegacyWorkRecord. A whole-payload
 * reader first makes sure that the stream holds its entire variant, then moves the stamp and lets
 * the block serialisers take their parts in stream order. Each serialiser ignores the results of
 * its single runs and answers with the archive's failure state at the end.
 */
#include "game/data/state/legacy_edit_payload.h"

// Sections: block serialisers, whole-payload readers.

#include "game/data/tables/serial_stream.h"

namespace {

bool MoveRun(CArchive& archive, void* run, uint32_t length) {
  return archive.SerializeBytes(run, length) == length;
}

// The position is compared first, so the remainder is never taken from a position past the end.
// Size 200 and position 22 leave 178 bytes, just enough for the edit variant.
bool HasRoom(const CArchive& archive, uint32_t bytes) {
  return !archive.HasFailed() && archive.GetSize() >= archive.GetPosition() &&
         archive.GetSize() - archive.GetPosition() >= bytes;
}

}  // namespace

// ------------------------------------------------------- block serialisers

bool SerializeLegacyEntries(CArchive& archive, LegacyWorkRecord* record) {
  if (record == nullptr) return false;
  // One run over the whole array would also reverse the order of the entries in modes 2 and 3.
  for (auto& entry : record->entries) MoveRun(archive, entry, kLegacyEntryBytes);
  return !archive.HasFailed();
}

bool SerializeLegacyValues32(CArchive& archive, LegacyWorkRecord* record) {
  if (record == nullptr) return false;
  for (uint32_t& value : record->values32) MoveRun(archive, &value, sizeof(value));
  return !archive.HasFailed();
}

bool SerializeLegacyValues16(CArchive& archive, LegacyWorkRecord* record) {
  if (record == nullptr) return false;
  for (uint16_t& value : record->values16) MoveRun(archive, &value, sizeof(value));
  return !archive.HasFailed();
}

bool SerializeLegacyOfficer(CArchive& archive, LegacyEditOfficer* officer) {
  if (officer == nullptr) return false;
  // In modes 2 and 3 the stream holds bytes 101 down to 0, then 173 down to 102.
  MoveRun(archive, officer->bytes, kLegacyOfficerFirstRun);
  MoveRun(archive, officer->bytes + kLegacyOfficerFirstRun,
          kLegacyOfficerBytes - kLegacyOfficerFirstRun);
  return !archive.HasFailed();
}

bool SerializeLegacyOfficers(CArchive& archive, LegacyWorkRecord* record) {
  if (record == nullptr) return false;
  for (LegacyEditOfficer& officer : record->officers) SerializeLegacyOfficer(archive, &officer);
  return !archive.HasFailed();
}

bool SerializeLegacyRecords(CArchive& archive, LegacyWorkRecord* record) {
  if (record == nullptr) return false;
  for (auto& row : record->records) MoveRun(archive, row, kLegacyRecordBytes);
  return !archive.HasFailed();
}

// --------------------------------------------------- whole-payload readers

bool ReadLegacySystemPayload(CArchive& archive, LegacyWorkRecord* record) {
  if (record == nullptr || !archive.IsLoading() ||
      !HasRoom(archive, kLegacySystemPayloadBytes)) {
    return false;
  }
  record->stamp = kLegacyStamp;
  archive.SerializeDword(&record->stamp);
  // The stamp's 4 bytes plus 4660, 164, 22, 34800 and 44700 make the 84350 checked above. The
  // first block that fails ends the chain.
  return SerializeLegacyEntries(archive, record) && SerializeLegacyValues32(archive, record) &&
         SerializeLegacyValues16(archive, record) && SerializeLegacyOfficers(archive, record) &&
         SerializeLegacyRecords(archive, record);
}

bool ReadLegacyEditPayload(CArchive& archive, LegacyWorkRecord* record) {
  if (record == nullptr || !archive.IsLoading() || !HasRoom(archive, kLegacyEditPayloadBytes)) {
    return false;
  }
  record->stamp = kLegacyStamp;
  archive.SerializeDword(&record->stamp);
  return SerializeLegacyOfficer(archive, &record->editOfficer);
}
