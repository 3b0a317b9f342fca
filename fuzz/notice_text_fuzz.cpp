// A notice's text row from the text tables, used as a format with one text
// argument (an officer's name, itself a text row) and laid out into a
// banner's text line as the notice queue does.
//
// Input: two parts: the row; the argument (a zero is appended to each).

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/support/fuzz_world.h"
#include "game/battle/hud/notice_queue.h"
#include "game/ui/sprite_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  static const std::unique_ptr<CNoticeWin> window = std::make_unique<CNoticeWin>(0);
  const std::vector<fuzz::Part> parts = fuzz::SplitParts(data, size);
  if (parts.size() < 2) return 0;
  const std::string row(reinterpret_cast<const char*>(parts[0].data), parts[0].size);
  const std::string argument(reinterpret_cast<const char*>(parts[1].data), parts[1].size);

  for (const uint32_t bytes : {1u, 16u, 512u}) {
    std::string out(bytes + 8, '\x7f');
    FormatRowWithText(row.c_str(), argument.c_str(), out.data(), bytes);
    // The result always ends inside the buffer and nothing past it moves.
    if (std::memchr(out.data(), '\0', bytes) == nullptr) __builtin_trap();
    for (uint32_t i = bytes; i < out.size(); ++i) {
      if (out[i] != '\x7f') __builtin_trap();
    }
    if (bytes == 512u) {
      TextLayoutContext context{};
      SetTextStyle(&context, TextPoint{115.0f, 144.0f}, TextPoint{22.0f, 22.0f}, 1, 0, 14);
      SetStringToPrims(&context, &window->lines[0][0], out.c_str(), kNoticeLineGlyphs, true, 0.0f);
    }
  }
  return 0;
}
