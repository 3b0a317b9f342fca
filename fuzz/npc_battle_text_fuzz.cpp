// A conquest message's text row from the text tables, used as a format
// with up to three text arguments (influence, title and officer names,
// themselves text rows) and measured as the message box the computer
// battles open.
//
// Input: the row, then up to three arguments (a zero is appended to each).

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/format_text.h"
#include "fuzz/support/fuzz_world.h"
#include "game/realm/battles/npc_btl_process.h"
#include "game/ui/sprite_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  const std::vector<fuzz::Part> parts = fuzz::SplitParts(data, size);
  const std::string row(parts[0].View());
  std::vector<std::string> texts;
  for (size_t i = 1; i < parts.size() && i <= 3; ++i) texts.emplace_back(parts[i].View());
  const char* args[3] = {};
  for (size_t i = 0; i < texts.size(); ++i) args[i] = texts[i].c_str();

  for (const size_t bytes : {size_t{1}, size_t{16}, size_t{kNpcBtlTextBytes}}) {
    std::string out(bytes + 8, '\x7f');
    (void)FormatTextWithTexts(out.data(), static_cast<uint32_t>(bytes), row.c_str(), args,
                              static_cast<int32_t>(texts.size()));
    // The result always ends inside the buffer and nothing past it moves.
    if (std::memchr(out.data(), '\0', bytes) == nullptr) __builtin_trap();
    for (size_t i = bytes; i < out.size(); ++i) {
      if (out[i] != '\x7f') __builtin_trap();
    }
    if (bytes == kNpcBtlTextBytes) {
      TextPoint position{};
      TextPoint box{};
      CalcMessageBoxLayout(out.c_str(), false, &position, &box);
    }
  }
  return 0;
}
