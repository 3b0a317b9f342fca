// A loaded save as the save manager hands it on: for the system save the
// sum check and unscramble first, then the payload of its type applied to
// the game state (all or nothing), the earlier edition's types through
// their conversion.
//
// Input: the save type (first byte, taken modulo the 12 types), then the
// payload as the save-file layer read it.

#include <cstdint>

#include "fuzz/support/fuzz_world.h"
#include "game/data/save/save_apply.h"
#include "game/data/save/save_types.h"
#include "game/data/save/system_scramble.h"
#include "game/data/state/game_state_root.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  static const bool state = InitGameState();
  if (!state || size < 1 || size > UINT32_MAX) return 0;
  fuzz::HeapCheck heap;
  const int32_t type = data[0] % kSaveTypeCount;
  fuzz::Bytes payload(data + 1, data + size);
  const uint32_t bytes = static_cast<uint32_t>(payload.size());
  // A payload whose sum does not match stays scrambled, and its stamp then
  // fails to read.
  if (type == 0) (void)UnscrambleSystemBytes(payload.data(), bytes);
  (void)SaveData::ApplyLoaded(type, payload.data(), bytes);
  return 0;
}
