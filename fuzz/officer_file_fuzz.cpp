// An officer file as the officer files read it: the file decoded as a
// payload of save type 3 (length and checksum), the payload applied to the
// game state (stamp, then the file-officer record), and the record taken
// into slot 0 once it passes as an officer.
//
// Input: a byte whose bit 0 says what follows: clear, the whole file;
// set, the payload as the save layer hands it on (so that the record
// checks are reached without a matching checksum).

#include <cstdint>

#include "fuzz/support/fuzz_world.h"
#include "game/app/edit_table.h"
#include "game/app/save_file.h"
#include "game/data/save/save_apply.h"
#include "game/data/save/save_types.h"
#include "game/data/state/game_state_root.h"
#include "game/modes/edit/edit_officer_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  static const bool state = InitGameState() && CreateEditTable();
  if (!state || size < 1 || size - 1 > kSaveFileBufferBytes) return 0;
  fuzz::HeapCheck heap;
  const uint32_t payloadBytes = GetSaveSize(kOfficerFileSaveType);
  fuzz::Bytes input(data + 1, data + size);
  fuzz::Bytes payload(payloadBytes);
  if ((data[0] & 1) == 0) {
    if (DecodeSaveImage(input.data(), static_cast<uint32_t>(input.size()), payloadBytes, payload.data()) !=
        kSaveFileOk) {
      return 0;
    }
  } else {
    payload = input;
  }
  if (!SaveData::ApplyLoaded(kOfficerFileSaveType, payload.data(), static_cast<uint32_t>(payload.size()))) return 0;
  (void)FinishFileRead(0);
  return 0;
}
