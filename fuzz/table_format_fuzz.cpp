// A text table's row used as a format: the formatter's text-list form as
// the HUD's clock, time-added pop-up and side names call it, and its mixed
// form as the battle result texts call it. Whatever the
// row asks for, the output stays inside its buffer, ends with a zero, and
// nothing past the given texts is read.
//
// Input: the row (a zero is appended).

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/format_text.h"
#include "fuzz/support/fuzz_world.h"
#include "game/battle/hud/battle_timer_window.h"
#include "game/battle/hud/time_disp_add.h"

namespace {

void CheckEnds(const char* buffer, uint32_t size, int32_t written) {
  if (written < 0 || static_cast<uint32_t>(written) >= size || buffer[written] != '\0') std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Bytes row(data, data + size);
  row.push_back(0);
  const char* format = reinterpret_cast<const char*>(row.data());

  const char* const texts[2] = {"+12", "\xA4\x40\xA4\x41"};
  char small[8];
  CheckEnds(small, sizeof small, FormatTextWithTexts(small, sizeof small, format, texts, 2));
  char large[512];
  CheckEnds(large, sizeof large, FormatTextWithTexts(large, sizeof large, format, texts, 2));

  const FormatTextArg args[3] = {{"\xA4\x40", 0}, {nullptr, -999999}, {nullptr, 2147483647}};
  CheckEnds(small, sizeof small, FormatTextWithArgs(small, sizeof small, format, args, 3));
  CheckEnds(large, sizeof large, FormatTextWithArgs(large, sizeof large, format, args, 3));

  char popup[kTimeAddedTextBytes];
  CheckEnds(popup, sizeof popup, ComposeTimeAddedText(125, format, popup));
  char clock[kBattleClockTextBytes];
  CheckEnds(clock, sizeof clock, FormatBattleClock(3599999u, format, clock, sizeof clock));
  return 0;
}
