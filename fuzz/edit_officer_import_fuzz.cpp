// A created officer received in its 208-byte preset form, taken into an
// edit slot as the realm's import takes it (ImportSerializedEditOfficer),
// and the same bytes as an additional-content scenario's extra file of
// such records (ImportScenarioExtraOfficers).
//
// Input: a byte choosing the slot (five times its value, so slots past the
// last are reached too), then the received bytes as the caller holds them.

#include <cstdint>

#include "fuzz/support/fuzz_world.h"
#include "game/data/state/game_state_root.h"
#include "game/realm/edit_officer_sync.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  static const bool state = InitGameState();
  if (!state || size < 1) return 0;
  fuzz::HeapCheck heap;
  // A buffer of exactly the input's size, so a read past it is seen.
  fuzz::Bytes received(data + 1, data + size);
  (void)ImportSerializedEditOfficer(received.data(), static_cast<uint32_t>(received.size()), data[0] * 5);
  (void)ImportScenarioExtraOfficers(received);
  return 0;
}
