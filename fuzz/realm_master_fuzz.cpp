// The realm master file (LINKDATA file 1) as LoadRealmMasterTables meets it
// once read: a kind-0 container of twenty XL tables, each read into its
// game-side singleton by its record reader.
//
// Input: the file.

#include <cstdint>

#include "fuzz/support/fuzz_world.h"
#include "game/data/archive/linkdata_container.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/realm_master_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  // The destinations are the game state's singletons.
  static const bool state = InitGameState();
  if (!state || size > UINT32_MAX) return 0;
  fuzz::HeapCheck heap;
  fuzz::Bytes file(data, data + size);
  LinkDataContainer container;
  if (container.Attach(0, file.empty() ? nullptr : file.data(), static_cast<uint32_t>(size))) {
    (void)ReadRealmMasterTables(container);
  }
  container.Release();
  return 0;
}
