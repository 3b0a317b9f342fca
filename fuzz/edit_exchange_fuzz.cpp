// An officer or scenario fetched from another player as the edit files'
// download takes it: the board entry's details and the downloaded file,
// refused unless it has its kind's size, checked against the details, and
// stored when it passes (the officer into file slot 0, the scenario into
// the live scenario data). An officer's details alone also feed the
// download list's preview, before any file is fetched.
//
// Input: a byte picking the kind (even: officer, odd: scenario), the 200
// bytes of the entry's details, then the file as the store delivers it.

#include <cstdint>
#include <cstring>

#include "fuzz/support/fuzz_world.h"
#include "game/app/edit_table.h"
#include "game/app/ranking_manager.h"
#include "game/data/state/game_state_root.h"
#include "game/modes/edit/edit_exchange.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  static const bool state = InitGameState() && CreateEditTable();
  constexpr size_t kDetailBytes = kRankingDetails * 4;
  if (!state || size < 1 + kDetailBytes) return 0;
  fuzz::HeapCheck heap;
  const bool scenario = (data[0] & 1) != 0;
  int32_t details[kRankingDetails];
  std::memcpy(details, data + 1, kDetailBytes);
  if (!scenario) (void)StageOfficerDownloadPreview(details, 0);
  const size_t fileBytes = size - 1 - kDetailBytes;
  const uint32_t expected = scenario ? kScenarioExchangeFileBytes : kOfficerExchangeFileBytes;
  if (fileBytes != expected) return 0;
  // The file lands in the kind's transfer buffer, zeroed behind it.
  fuzz::Bytes buffer(scenario ? kScenarioExchangeBufferBytes : kOfficerExchangeBufferBytes, 0);
  std::memcpy(buffer.data(), data + 1 + kDetailBytes, fileBytes);
  const uint32_t bytes = static_cast<uint32_t>(buffer.size());
  if (scenario) {
    if (IsReceivedScenarioValid(buffer.data(), bytes, details)) (void)ReceiveScenarioFile(buffer.data(), bytes);
  } else {
    (void)ReceiveOfficerFile(buffer.data(), bytes, details, 0);
  }
  return 0;
}
