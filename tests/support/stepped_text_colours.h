#pragma once
// A text colour table whose entry for style i is opaque 10 i + 5, so that a
// drawn colour names the style that chose it. Install it as
// `UiServices::textColours`; include only from tests that link game_ui.

#include <cstdint>

#include "game/ui/font_system.h"

inline constexpr uint32_t SteppedTextColourOf(int32_t style) {
  return 0xFF000000u | static_cast<uint32_t>(10 * style + 5);
}

inline const uint32_t* SteppedTextColours() {
  static const auto table = [] {
    struct Table {
      uint32_t colours[kTextStyleColours];
    } t{};
    for (int32_t i = 0; i < kTextStyleColours; ++i) t.colours[i] = SteppedTextColourOf(i);
    return t;
  }();
  return table.colours;
}
