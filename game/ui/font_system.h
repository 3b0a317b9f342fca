#pragma once
// FontSystem: the program's one font (glyph texture, code table, digit and
// icon sheet, name glyph cache) and the text style every layout reads
// (TextLayoutContext); SetTextStyle, glyph lookup and the text colours.
//
// Sections: the style, the font object, creation, style and lookups, the
// name glyph cache.
//
// Texts are CP950 bytes: a byte 0xA1..0xFA leads a double-byte character
// (code lead x 256 + trail), every other byte is a code of its own. The
// context persists between calls: every layout starts from what the
// previous caller left (moved origin, pen, colours changed by control
// codes), which is why callers begin with SetTextStyle. Used only by the
// thread that runs the frame step.

#include <cstdint>

#include "game/ui/glyph_code_table.h"
#include "game/ui/prim.h"
#include "game/ui/sprite_sheet.h"

namespace hxgl {
class CDX9TexContext;
struct S_DX9_GD_TEX_SLOT;
}  // namespace hxgl

class CPrimSprt;

// ---------------------------------------------------------------- the style ---

inline constexpr int32_t kTextStyleColours = 40;
inline constexpr int32_t kACodeColours = 7;

enum TEXT_ALIGN_ID : int32_t {
  TEXT_ALIGN_LEFT = 0,
  TEXT_ALIGN_CENTRE = 1,
  TEXT_ALIGN_RIGHT = 2,
  TEXT_ALIGN_CENTRE_BOTH = 3,
  TEXT_ALIGN_CENTRE_VERTICAL = 4,
};

struct TextLayoutContext {
  float penX, penY;        // where the next glyph goes
  float originX, originY;  // start of the current line and of the text
  float glyphWidth, glyphHeight;  // a double-byte cell on screen
  float halfWidth;         // a single-byte cell (glyph width x 0.5)
  float singleHeight;      // height of single-byte quads
  float scale;             // glyph width / 32: advances are in 32nds
  float lineSpacing;       // added to the glyph height between lines
  float widthLimit;        // line length from origin x
  float depth;             // written into every quad
  int32_t mainColour, mainColourDefault;      // TextColourTable indices
  int32_t shadowColour, shadowColourDefault;
  uint32_t outlineStyle;   // copied into a font primitive's header
  int32_t alignment;       // TEXT_ALIGN_ID
  uint8_t wrap;            // wrap after each glyph that reaches the limit
  float spaceAdvance;      // the laid-out space, in 32nds
  uint32_t unused;
  int32_t aColours[kACodeColours];  // ESC 'A' 0..6
};

// ----------------------------------------------------------- the font object ---

inline constexpr int32_t kGlyphTextureFileId = 35;
inline constexpr int32_t kSheetTextureFileId = 38;
inline constexpr int32_t kSheetRecordFileId = 39;
// Records of file 39 the object keeps; the digit font is records 0..19.
inline constexpr uint32_t kFontSheetRecords = 1024;

// The name glyph cache: six glyphs for each of text rows 512..2,781 and
// eight for each of rows 2,652..2,751, with their character counts.
inline constexpr int32_t kNameCacheFirstRow = 512;
inline constexpr int32_t kNameCacheRows = 2270;
inline constexpr int32_t kNameCacheGlyphs = 6;
inline constexpr int32_t kLongNameFirstRow = 2652;
inline constexpr int32_t kLongNameRows = 100;
inline constexpr int32_t kLongNameGlyphs = 8;
inline constexpr int32_t kEditNameFirstRow = 1532;
inline constexpr int32_t kEditNameSlots = 1200;

struct NameGlyphCache {
  uint16_t glyphs[kNameCacheRows][kNameCacheGlyphs];
  uint8_t counts[kNameCacheRows];
  uint16_t longGlyphs[kLongNameRows][kLongNameGlyphs];
  uint8_t longCounts[kLongNameRows];
};

struct FontSystem {
  // Both owned (one reference each).
  hxgl::CDX9TexContext* glyphContext;
  hxgl::CDX9TexContext* sheetContext;
  // The glyph context's first texture; null when it holds none.
  const hxgl::S_DX9_GD_TEX_SLOT* glyphTexture;
  // From the display setting word; the layout does not read them.
  uint32_t deviceFlagA, deviceFlagB;
  uint16_t spaceGlyph;     // glyph of 0xA140, the ideographic space
  uint16_t fallbackGlyph;  // glyph of 0xA1AF
  NameGlyphCache nameCache;
  TextLayoutContext context;
  // The codes of the glyph texture, read with it.
  GlyphCodeTable codes;
  // The digit and icon sheet (file 39); records past the file are zero.
  SpriteSheetRecord sheet[kFontSheetRecords];
  uint32_t sheetCount;
};

// ----------------------------------------------------------------- creation ---

// Null before CreateFontSystem and after ReleaseFontSystem.
FontSystem* GetFontSystem();
// The font's shared text style, or `local` while no font exists: nothing
// can show then, but a layout still places its sprites and counts them.
TextLayoutContext* SharedTextStyleOr(TextLayoutContext* local);
// Allocates the object on the program heap when none exists and runs
// InitFontSystem; false only when the heap had no room.
bool CreateFontSystem();
// Loads the glyph texture (file 35, with its code table) and the sheet
// texture (file 38), stopping at the first that fails; then the sheet
// records (file 39), the two glyphs of its own, the name glyph cache and
// the default style (position (0, 0), 32 x 32, colours 14 and 14, flag 0).
// False when a texture failed: the records, caches and style are then not
// set and text draws nothing.
bool InitFontSystem(FontSystem* font);
// Drops both texture contexts and frees the object.
void ReleaseFontSystem();

// ------------------------------------------------------- style and lookups ---

struct TextPoint {
  float x, y;
};

// Pen = origin = position; the glyph size and what follows from it; line
// spacing 0, width limit 1280, depth 0; both colours and their defaults;
// outline style 0, left alignment, no wrap, space advance 8; the ESC 'A'
// colours 10, 10, 3, 3 with the flag set (else 3, 3, 10, 10), then 13,
// 12, 11.
void SetTextStyle(TextLayoutContext* context, TextPoint position, TextPoint glyphSize, int32_t mainColour,
                  uint8_t flag, int32_t shadowColour);
// The glyph index of `code` in the font; the fallback glyph for a code the
// font lacks (0 without the font).
uint16_t LookupGlyph(uint32_t code, const FontSystem* font);
// The font's glyph texture holds 64 x 128 cells; glyph g sits in column
// g mod 64 of row g / 64.
inline constexpr float kGlyphCellColumns = 64.0f;
inline constexpr float kGlyphCellRows = 128.0f;
struct GlyphCellUv {
  float u0, v0, u1, v1;
};
// The texture coordinates of glyph `glyph`'s cell.
GlyphCellUv GlyphCellRect(uint16_t glyph);
// `sprite` cut from `glyph`'s cell of the font's glyph texture.
void SetGlyphCellSprite(CPrimSprt* sprite, const FontSystem& font, uint16_t glyph);
// '0'..'9' 0..9, 'A'..'Z' 10..35, 'a'..'z' 36..61, any other byte 0.
int32_t DecodeCodeDigit(uint8_t byte);
// Text colour `index` (0..39) as stored; opaque black while the colour
// block is not loaded or for an index outside the table.
PrimColor GetTextColourEntry(int32_t index);

// --------------------------------------------------------- name glyph cache ---

// Fills the cache from the main text table's name rows (start-up).
void BuildNameGlyphCache(FontSystem* font);
// Refills rows 1,532..2,731 from the 1,200 edit officers' names.
void RefreshEditNameGlyphCache();
