#pragma once
// The layouts over the text style besides CPrimFont::SetString: text laid
// out into a window's own array of sprites or quads (one element per glyph,
// kept until the text changes, so it can be animated like any sprite), the
// digit font for numbers, the button-guide text with full-size pad icons,
// and the message box's size.
//
// Sections: the digit font, primitive arrays, guide text, message boxes.
//
// All of them read and move the context as CPrimFont::SetString does and
// share its decoding, advances, line breaking, control codes and icons.

#include <cstdint>

#include "game/ui/font_system.h"
#include "game/ui/prim.h"
#include "game/ui/text_layout.h"

// ------------------------------------------------------------ the digit font ---

// 20 characters ("0".."9", "+", "-", ".", the two closing quotes, the
// multiplication sign, "/", the full-width percent, the right arrow, "?"),
// drawn from records 0..19 of the font's digit and icon sheet.
inline constexpr int32_t kDigitFontCharacters = 20;

// The digit font index of `code`; -1 when the font has no such character.
int32_t DigitFontIndex(uint32_t code);
// Its advance in 24ths of the glyph width.
float DigitFontAdvance24(int32_t index);

// Counts the digit-font characters and icons of `text` and writes the size
// of its block (newlines start lines; no line breaking; other codes are
// skipped). A null text answers 0 and leaves *size.
int32_t MeasureDigitText(const char* text, TextPoint glyphSize, float lineSpacing, TextSize* size);

// --------------------------------------------------------- primitive arrays ---

// Lays `text` out into the array of CPrimSprt (kind 0) or CPrimQuad (kind
// 1) elements that starts at `array` (its first element's kind decides),
// one element per glyph or icon, at most `maximum`. Measuring, fitting and
// alignment as CPrimFont::SetString. A glyph element takes the context's
// outline style into its header; an icon element gets style 0 and keeps its
// shadow colours. With `fill`, the context's outline style becomes 0 and
// the elements left up to `maximum` show the ideographic space at the pen
// (so an earlier, longer text disappears). Answers the elements used; 0,
// nothing changed, for an array of another kind.
int32_t SetStringToPrims(TextLayoutContext* context, CPrim* array, const char* text, int32_t maximum, bool fill,
                         float fitWidth);
// The digit font into such an array: no tightening, each digit element
// takes the context's outline style, the walk stops at `maximum`; then the
// outline style becomes 0 and the elements left show the single-byte space
// cell at the pen.
int32_t SetDigitStringToPrims(TextLayoutContext* context, CPrim* array, const char* text, int32_t maximum,
                              float fitWidth);

// ----------------------------------------------------------------- guide text ---

// Measures a guide text: as MeasureText, but a pad icon adds 8 when a glyph
// precedes it, then its unscaled width and 4.
int32_t MeasureGuideText(const char* text, TextPoint glyphSize, float lineSpacing, float widthLimit, TextSize* size);

// ------------------------------------------------------------- message boxes ---

// The message window around `text` (glyphs 22 x 22, line spacing 4, lines
// of 640): its size is the text's plus 88 each way, at least 462 wide and
// 58 higher with `wide`, else 80 wider; centred in 1280 x 720. Either
// output may be null.
void CalcMessageBoxLayout(const char* text, bool wide, TextPoint* position, TextPoint* size);
