// The weapon kind files of additional content (LINKDATA files 73,150..
// 73,178) as the realm's start-up meets them: each read from the archive by
// LoadAddOnWeaponKinds as an XL table whose first cell gives one weapon
// kind.
//
// Input: the file, stored as the first and the last of the 29.

#include <cstdint>

#include "fuzz/support/fuzz_world.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/realm_master_file.h"
#include "game/data/state/weapon_kind_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  static const bool state = InitGameState();
  if (!state) return 0;
  fuzz::HeapCheck heap;
  // Assigned, not made: the index's memory is taken once.
  static fuzz::ArchivePair archive;
  archive = fuzz::ArchivePair::Empty();
  archive.AddStored(kAddOnWeaponKindFileBase, data, size);
  archive.AddStored(kAddOnWeaponKindFileBase + kAddOnWeaponKindFiles - 1, data, size);
  if (!fuzz::MountArchive(archive)) return 0;
  (void)LoadAddOnWeaponKinds(GetWeaponKindTable());
  return 0;
}
