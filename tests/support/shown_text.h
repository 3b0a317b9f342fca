#pragma once
// The text a font primitive was last laid out with: the empty text when
// it laid out no glyphs (an empty or missing text keeps no copy). Include
// only from tests that link game_ui.

#include <string>

#include "game/ui/prim_font.h"

inline std::string ShownText(const CPrimFont& font) { return font.string != nullptr ? font.string : ""; }
