// The realm master file (LINKDATA file 1) as the realm's start-up meets it:
// read from the archive by LoadRealmMasterData as a kind-0 container of
// twenty XL tables, checked whole and then each read into its game-side
// singleton by its record reader; then the weapon kind files of additional
// content (files 73,150..73,178), each an XL table whose first cell gives
// one kind.
//
// Input: the master file, and optionally after a part separator the
// additional-content file, stored as the first and the last of the 29.

#include <cstdint>
#include <vector>

#include "fuzz/support/fuzz_world.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/realm_master_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  // The destinations are the game state's singletons.
  static const bool state = InitGameState();
  if (!state) return 0;
  const std::vector<fuzz::Part> parts = fuzz::SplitParts(data, size);
  fuzz::HeapCheck heap;
  // Assigned, not made: the index's memory is taken once.
  static fuzz::ArchivePair archive;
  archive = fuzz::ArchivePair::Empty();
  archive.AddStored(kRealmMasterFileId, parts[0].data, parts[0].size);
  if (parts.size() > 1) {
    archive.AddStored(kAddOnWeaponKindFileBase, parts[1].data, parts[1].size);
    archive.AddStored(kAddOnWeaponKindFileBase + kAddOnWeaponKindFiles - 1, parts[1].data, parts[1].size);
  }
  if (!fuzz::MountArchive(archive)) return 0;
  (void)LoadRealmMasterData(false);
  return 0;
}
