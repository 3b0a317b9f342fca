// The font's outside data as the text layout meets it: a glyph code table
// (the extra data of the glyph container) and a text from the text tables,
// measured and laid out into a font primitive, as digits, as a guide text
// and into a sprite array, with a style the input picks.
//
// Input: three parts: the code table; four style bytes (glyph size,
// alignment, wrap flag, width limit in steps of 16); the text (a zero is
// appended).

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "fuzz/support/fuzz_world.h"
#include "game/ui/font_system.h"
#include "game/ui/glyph_code_table.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/sprite_text.h"
#include "game/ui/text_arena.h"
#include "game/ui/text_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  static const bool arena = CreateTextArena();
  // No glyph texture in the fuzz world: the font stays without textures
  // and style, but its code table (the fuzzed one below) drives every
  // glyph lookup of the layouts.
  static const bool fontMade = CreateFontSystem();
  if (!arena || !fontMade || GetFontSystem() == nullptr) return 0;
  const std::vector<fuzz::Part> parts = fuzz::SplitParts(data, size);
  if (parts.size() < 3) return 0;

  static auto table = std::make_unique<GlyphCodeTable>();
  (void)ReadGlyphCodeTable(parts[0].data, static_cast<uint32_t>(parts[0].size), table.get());
  if (table->count > kGlyphCodeCapacity) std::abort();
  for (uint32_t i = 1; i < table->count; ++i) {
    if (table->codes[i] <= table->codes[i - 1]) std::abort();
  }
  FontSystem* fontSystem = GetFontSystem();
  fontSystem->codes = *table;
  fontSystem->fallbackGlyph = 0;
  fontSystem->spaceGlyph = LookupGlyph(0xA140, fontSystem);
  fontSystem->fallbackGlyph = LookupGlyph(0xA1AF, fontSystem);

  uint8_t style[4] = {32, 0, 0, 80};
  for (size_t i = 0; i < 4 && i < parts[1].size; ++i) style[i] = parts[1].data[i];
  fuzz::Bytes text = parts[2].Copy();
  text.push_back(0);
  const char* s = reinterpret_cast<const char*>(text.data());

  // Every code of the text through the lookup.
  TextCode code{};
  for (const char* p = ReadTextCode(s, &code); code.kind != TEXT_CODE_END; p = ReadTextCode(p, &code)) {
    const uint16_t glyph = FindGlyphIndex(*table, code.code, 0xFFFF);
    if (glyph != 0xFFFF && glyph >= table->count) std::abort();
    const uint16_t looked = LookupGlyph(code.code, fontSystem);
    if (looked != (glyph != 0xFFFF ? glyph : fontSystem->fallbackGlyph)) std::abort();
  }

  const float glyph = static_cast<float>(style[0] % 64 + 1);
  TextSize measured{};
  const int32_t count = MeasureText(s, TextPoint{glyph, glyph}, 2.0f, static_cast<float>(style[3]) * 16.0f, &measured);
  if (count < 0 || static_cast<size_t>(count) > text.size()) std::abort();

  ResetTextArenas();
  TextLayoutContext context{};
  // The callers give colours of the style table; only the text's own
  // colour codes are outside data.
  SetTextStyle(&context, TextPoint{640.0f, 360.0f}, TextPoint{glyph, glyph}, style[0] % kTextStyleColours,
               style[1] & 1, style[2] % kTextStyleColours);
  context.alignment = style[1] % 6;
  context.wrap = style[2] & 1;
  context.widthLimit = static_cast<float>(style[3]) * 16.0f;
  CPrimFont font;
  const int32_t written = font.SetString(&context, s, (style[1] & 2) != 0, static_cast<float>(style[2]));
  if (written < 0 || written > count || (written > 0 && font.quads == nullptr)) std::abort();
  if (context.mainColour < 0 || context.mainColour >= kTextStyleColours) std::abort();
  font.Reset();

  // The other layouts over the same text.
  SetTextStyle(&context, TextPoint{0.0f, 0.0f}, TextPoint{glyph, glyph}, 1, 0, 2);
  context.alignment = style[1] % 3;
  if (font.SetDigitString(&context, s, false, static_cast<float>(style[2])) > count) std::abort();
  if (font.SetGuideString(&context, s) < 0) std::abort();
  font.Reset();
  static CPrimSprt sprites[16];
  if (SetStringToPrims(&context, sprites, s, 16, (style[1] & 4) != 0, static_cast<float>(style[2])) > 16) std::abort();
  if (SetDigitStringToPrims(&context, sprites, s, 16, 0.0f) > 16) std::abort();
  TextPoint position{};
  TextPoint box{};
  CalcMessageBoxLayout(s, (style[1] & 8) != 0, &position, &box);
  return 0;
}
