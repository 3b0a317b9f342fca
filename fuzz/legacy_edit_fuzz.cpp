// The earlier edition's save data with the conversion container the game
// state root carries: the payload read into the work record and its created
// officers converted into the edit data, as a load of save type 10 or 11
// does, with the reference words translated or not as the kind-14 flag
// says.
//
// Input parts: the conversion container (a kind-0 container), then the
// load: a byte whose bit 0 picks the edit-data variant (type 11) over the
// system-data one (type 10) and whose bit 1 sets the kind-14 flag, followed
// by the payload.

#include <cstdint>

#include "fuzz/support/fuzz_world.h"
#include "game/data/save/save_apply.h"
#include "game/data/save/save_manager.h"
#include "game/data/state/game_state_root.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  static const bool state = InitGameState() && CreateSaveManager();
  const std::vector<fuzz::Part> parts = fuzz::SplitParts(data, size);
  if (!state || parts.size() < 2 || parts[1].size < 1 || size > UINT32_MAX) return 0;
  fuzz::HeapCheck heap;
  fuzz::Bytes tables = parts[0].Copy();
  GameStateRoot* root = GetGameStateRoot();
  root->container.Release();
  if (!tables.empty()) root->container.Attach(0, tables.data(), static_cast<uint32_t>(tables.size()));

  const uint8_t flags = parts[1].data[0];
  GetSaveManager()->kind14 = (flags & 2) != 0;
  const fuzz::Bytes payload(parts[1].data + 1, parts[1].data + parts[1].size);
  (void)SaveData::ApplyLoaded((flags & 1) != 0 ? 11 : 10, payload.data(), static_cast<uint32_t>(payload.size()));
  // Release keeps a buffer the record does not own; an empty container
  // takes the place of the input's.
  static uint8_t noTables[4] = {};
  root->container.Attach(0, noTables, sizeof(noTables));
  return 0;
}
