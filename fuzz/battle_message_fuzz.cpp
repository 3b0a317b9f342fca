// A battle message from the text tables through the side and colour escape
// expansion: whatever the text holds (cut escapes, lead bytes at the end,
// many "%s" arguments), the output stays inside its 160-byte buffer, ends
// with a zero within it, and keeps the text's length up to 159 bytes.
//
// Input: four bytes (the two sides' S1 values and first values), then the
// text (a zero is appended).

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz/support/fuzz_world.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_text_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::unique_ptr<BattleDataBlock> block = [] {
    auto made = std::make_unique<BattleDataBlock>();
    ConstructBattleData(made.get());
    SetBattleDataBlock(made.get());
    return made;
  }();
  if (size < 4) return 0;
  for (int32_t side = 0; side < 2; ++side) {
    block->sides[side].commanderArmy = static_cast<int8_t>(data[side * 2]);
    block->sides[side].sideIndex = static_cast<int8_t>(data[side * 2 + 1]);
  }
  fuzz::Bytes text(data + 4, data + size);
  text.push_back(0);
  const int32_t values[4] = {data[0] % 5, data[1] % 5, data[2], -static_cast<int32_t>(data[3])};

  char buffer[kBattleMessageBytes + 1];
  buffer[kBattleMessageBytes] = '\x5a';  // a guard byte the expansion must not touch
  ExpandSideEscapes(buffer, values, reinterpret_cast<const char*>(text.data()));
  const size_t length = strnlen(buffer, kBattleMessageBytes);
  const size_t given = std::min<size_t>(strlen(reinterpret_cast<const char*>(text.data())), kBattleMessageBytes - 1);
  if (length != given || buffer[kBattleMessageBytes] != '\x5a') std::abort();
  return 0;
}
