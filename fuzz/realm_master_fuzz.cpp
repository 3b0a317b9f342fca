// The realm master file (LINKDATA file 1) as the realm's start-up meets it:
// read from the archive by LoadRealmMasterData as a kind-0 container of
// twenty XL tables, checked whole and then each read into its game-side
// singleton by its record reader.
//
// Input: the file.

#include <cstdint>

#include "fuzz/support/fuzz_world.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/realm_master_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  // The destinations are the game state's singletons.
  static const bool state = InitGameState();
  if (!state) return 0;
  fuzz::HeapCheck heap;
  // Assigned, not made: the index's memory is taken once.
  static fuzz::ArchivePair archive;
  archive = fuzz::ArchivePair::Empty();
  archive.AddStored(kRealmMasterFileId, data, size);
  if (!fuzz::MountArchive(archive)) return 0;
  (void)LoadRealmMasterData(true);
  return 0;
}
