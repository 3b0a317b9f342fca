#pragma once
// The rules every text layout shares: reading codes and control sequences
// out of a CP950 string, advances, line breaking and measuring.
//
// Sections: codes, advances and icons, line breaking, measuring, the walk
// every layout into quads or primitives shares.
//
// Control sequences (ESC is byte 27; the letter and the parameter are
// single bytes): ESC 'A' d (colour d of the context's 'A' colours), ESC
// 'C' c (a colour of the colour-code table), ESC 'R' (both default
// colours), ESC 'P' d (pad icon d), ESC 'M' d (mark icon d); any other
// letter is skipped with its ESC. A string ends at its first zero byte,
// also inside a sequence or a double-byte character.

#include <cstdint>

#include "game/ui/font_system.h"

// -------------------------------------------------------------------- codes ---

enum TEXT_CODE_KIND_ID : uint32_t {
  TEXT_CODE_END = 0,
  TEXT_CODE_NEWLINE,
  TEXT_CODE_DOUBLE,    // a double-byte character (also a lead byte cut by the end)
  TEXT_CODE_SINGLE,    // 0x20..0x7F
  TEXT_CODE_OTHER,     // any other byte: drawn as "*"
  TEXT_CODE_ESC_A,
  TEXT_CODE_ESC_C,
  TEXT_CODE_ESC_R,
  TEXT_CODE_PAD_ICON,
  TEXT_CODE_MARK_ICON,
  TEXT_CODE_ESC_SKIP,  // ESC with a letter that means nothing, or cut by the end
};

inline constexpr uint8_t kTextNewline = 10;
inline constexpr uint8_t kTextEscape = 27;
// The single-byte cell of a byte that has no glyph ("*").
inline constexpr uint32_t kOtherByteCell = 10;

struct TextCode {
  uint32_t kind;
  // What line breaking compares: the 16-bit code, the byte, 10 or 27.
  uint32_t code;
  // The decoded parameter of ESC 'A', 'P' and 'M'; the raw byte of ESC 'C'.
  int32_t param;
};

// Reads the code at `p` into `out` and answers where the next one starts
// (`p` itself at the end of the text).
const char* ReadTextCode(const char* p, TextCode* out);

// ------------------------------------------------------- advances and icons ---

inline constexpr int32_t kPadIconCount = 52;
inline constexpr int32_t kMarkIconCount = 21;
// Mark icons below this are in the common sheet, the others in the mark
// sheet.
inline constexpr int32_t kFirstMarkSheetIcon = 12;

// The advance of single byte `byte` (0x21..0x7F) in 32nds.
float SingleByteAdvance32(uint8_t byte);
// Pad icon d's width in 32nds (0 from 52 on) and its record of the common
// sheet (-1 for none).
float PadIconWidth32(int32_t d);
int32_t PadIconRecord(int32_t d);
// Mark icon d's width in 32nds (0 past 20) and its record (-1 for none).
float MarkIconWidth32(int32_t d);
int32_t MarkIconRecord(int32_t d);
// ESC 'C' c: the text colour of the colour-code table.
int32_t ColourCodeColour(int32_t c);
// The advance in layout units of a glyph code (not a control sequence):
// double-byte the glyph width (0xFA40: 26 x scale), single bytes their
// table value x scale (the space `space32` x scale), other bytes 16 x scale.
float GlyphAdvance(const TextCode& code, float glyphWidth, float scale, float space32);

// Applies a colour sequence (ESC 'A', 'C', 'R') to the context; nothing
// for another kind.
void ApplyColourCode(const TextCode& code, TextLayoutContext* context);

// ---------------------------------------------------------- line breaking ---

bool IsNoLineEndCode(uint32_t code);
bool IsNoLineStartCode(uint32_t code);
// True when the line breaks before `code` with the pen at x and the line
// ending at `limit`: an opening bracket whose cell would reach the limit,
// or any code at or past the limit that may start a line (not a closing
// mark, newline or ESC).
bool BreaksBefore(uint32_t code, float x, float limit, float glyphWidth);

// ---------------------------------------------------------------- measuring ---

struct TextSize {
  float width, height;
};

// The number of glyphs and icons `text` produces with glyph size `glyphSize`,
// `lineSpacing` between lines and lines breaking at `widthLimit`, and the
// size of its block into *size. A null text answers 0 and leaves *size.
int32_t MeasureText(const char* text, TextPoint glyphSize, float lineSpacing, float widthLimit, TextSize* size);

// A space's advance in 32nds of the glyph width when a text is measured.
inline constexpr float kMeasuredSpace32 = 8.0f;

// The loop every measure shares: a line ends where BreaksBefore says
// against `widthLimit` and at each newline (with `breakThenNewline` a
// break right before a newline ends two lines, else one); every other code
// goes to `advance(code, scale, &x)`, which moves the pen x for it and
// answers whether it counts as a glyph or icon. The size is the widest
// line by the glyph height plus one line step per ended line.
template <typename Advance>
int32_t MeasureTextWith(const char* text, TextPoint glyphSize, float lineSpacing, float widthLimit,
                        bool breakThenNewline, TextSize* size, Advance&& advance) {
  if (text == nullptr) return 0;
  const float scale = glyphSize.x * 0.03125f;
  const float lineStep = glyphSize.y + lineSpacing;
  float width = 0.0f;
  float heightSum = 0.0f;
  float x = 0.0f;
  int32_t count = 0;
  const auto endLine = [&]() {
    width = x > width ? x : width;
    x = 0.0f;
    heightSum += lineStep;
  };
  TextCode code{};
  for (const char* p = ReadTextCode(text, &code); code.kind != TEXT_CODE_END; p = ReadTextCode(p, &code)) {
    const bool breaks = BreaksBefore(code.code, x, widthLimit, glyphSize.x);
    const bool newline = code.kind == TEXT_CODE_NEWLINE;
    if (breaks) endLine();
    if (newline && (!breaks || breakThenNewline)) endLine();
    if (!newline && advance(code, scale, &x)) ++count;
  }
  width = x > width ? x : width;
  if (size != nullptr) *size = TextSize{width, glyphSize.y + heightSum};
  return count;
}

// ------------------------------------------------------------ the shared walk ---

// Steps every layout of a whole text begins with: measure with the
// context's glyph size and line spacing (kTextMeasureLimit); when the context
// does not wrap and `fitWidth` > 0 is below the measured width, narrow the
// context's glyph width to fit and measure again; move the origin by the
// alignment; put the pen at the origin. Answers the first measurement's
// count and the glyph width to restore afterwards.
// The line width a whole text is measured against before it is laid out.
inline constexpr float kTextMeasureLimit = 1280.0f;

struct TextLayoutStart {
  int32_t count;
  float unshrunkWidth;
};
TextLayoutStart BeginTextLayout(TextLayoutContext* context, const char* text, float fitWidth);

// Walks `text` from the pen with the line-breaking rules, newlines, the
// wrap flag and the colour codes, calling `emit(code)` at the pen for each
// glyph and icon before advancing past it; the walk stops at the end of
// the text or when `emit` answers false (nothing written, no advance).
// Answers the number of codes emitted.
template <typename Emit>
int32_t WalkTextLayout(TextLayoutContext* context, const char* text, Emit&& emit) {
  if (text == nullptr) return 0;
  const float limit = context->originX + context->widthLimit;
  const float lineStep = context->glyphHeight + context->lineSpacing;
  bool room = false;
  bool wrapped = false;
  int32_t emitted = 0;
  TextCode code{};
  for (const char* p = ReadTextCode(text, &code); code.kind != TEXT_CODE_END; p = ReadTextCode(p, &code)) {
    if (BreaksBefore(code.code, context->penX, limit, context->glyphWidth)) {
      context->penX = context->originX;
      context->penY += lineStep;
      room = false;
    } else if (context->penX < limit || IsNoLineStartCode(code.code)) {
      room = true;
    }
    switch (code.kind) {
      case TEXT_CODE_NEWLINE:
        if (!wrapped) {
          context->penX = context->originX;
          context->penY += lineStep;
        }
        wrapped = false;
        continue;
      case TEXT_CODE_ESC_A:
      case TEXT_CODE_ESC_C:
      case TEXT_CODE_ESC_R:
        ApplyColourCode(code, context);
        continue;
      case TEXT_CODE_ESC_SKIP:
        continue;
      default:
        break;
    }
    const float advance = GlyphAdvance(code, context->glyphWidth, context->scale, context->spaceAdvance);
    if (!emit(code)) break;
    ++emitted;
    context->penX += advance;
    if (context->wrap != 0) {
      if (context->penX >= limit && !room) {
        context->penX = context->originX;
        context->penY += lineStep;
        wrapped = true;
      } else {
        wrapped = false;
      }
    }
  }
  return emitted;
}
