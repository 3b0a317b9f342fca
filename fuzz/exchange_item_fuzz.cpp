// A shared officer or army as the automatic fetch receives it from another
// player: the board entry's details and the downloaded file, checked as
// the fetch checks it (an army read whole into a scratch copy and put
// through the army checks).
//
// Input: a byte picking the kind (even: officer, odd: army), the 200 bytes
// of the entry's details, then the file (cut or padded to the kind's
// transfer buffer).

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/support/fuzz_world.h"
#include "game/app/auto_fetch.h"
#include "game/app/ranking_manager.h"
#include "game/data/state/edit_army_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  constexpr size_t kDetailBytes = kRankingDetails * 4;
  if (size < 1 + kDetailBytes) return 0;
  const bool army = (data[0] & 1) != 0;
  int32_t details[kRankingDetails];
  std::memcpy(details, data + 1, kDetailBytes);
  const size_t bufferBytes = army ? kAutoFetchArmyBuffer : kAutoFetchOfficerBuffer;
  std::vector<uint8_t> buffer(bufferBytes, 0);
  const size_t fileBytes = std::min(size - 1 - kDetailBytes, bufferBytes);
  std::memcpy(buffer.data(), data + 1 + kDetailBytes, fileBytes);
  const int32_t bytes = static_cast<int32_t>(buffer.size());
  if (army) {
    EditArmyPackage scratch;
    (void)ReadReceivedArmy(buffer.data(), static_cast<uint32_t>(bytes), details, &scratch);
  } else {
    (void)IsReceivedOfficerValid(buffer.data(), bytes, details);
  }
  return 0;
}
