// A received officer as the import's list takes it: the bytes stand in
// for the realm save's officer that the import copied into received entry
// 852, and the entry is taken into slot 0 once it passes as an officer.
//
// Input: the record's bytes (short input leaves the rest of a fresh
// record).

#include <cstdint>
#include <cstring>

#include "fuzz/support/fuzz_world.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/game_state_root.h"
#include "game/modes/edit/edit_officer_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  static const bool state = InitGameState() && CreateEditTable();
  if (!state) return 0;
  fuzz::HeapCheck heap;
  EditOfficerRecord* entry = GetEditTableOfficer(kReceivedOfficerFirst);
  if (entry == nullptr) return 0;
  EditOfficer::InitWithParts(entry);
  std::memcpy(entry, data, size < sizeof *entry ? size : sizeof *entry);
  (void)TakeReceivedEditOfficer(kReceivedOfficerFirst, 0);
  return 0;
}
