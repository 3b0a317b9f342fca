/*
 * Turns a CP950 string into codes and supplies the advances, icon records, colours and line-break
 * tests that place them. MeasureText and WalkTextLayout both step through a text with ReadTextCode
 * and test each code with BreaksBefore. BeginTextLayout comes before the walk: it measures the
 * text, then sets the glyph width, origin and pen the walk starts from. What changes is kept in
 * the caller's TextLayoutContext; the tables here are constant.
 */
#include "game/ui/text_layout.h"

#include "pf/os/codepage.h"

// Sections: the fixed tables, codes, advances and icons, line breaking,
// measuring, the shared walk.

namespace {

// ---------------------------------------------------------- the fixed tables ---

// Advances of 0x20..0x7F in 32nds.
constexpr uint8_t kSingleAdvance[96] = {
    8,  8,  10, 16, 16, 16, 16, 8,  10, 11, 16, 16, 7,  16, 6,  14,  // 0x20
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 16, 10, 16, 16, 16, 16,  // 0x30
    16, 16, 16, 16, 16, 16, 16, 16, 16, 6,  11, 16, 16, 16, 16, 16,  // 0x40
    16, 16, 16, 15, 15, 16, 16, 16, 16, 16, 16, 12, 15, 12, 15, 16,  // 0x50
    8,  16, 16, 15, 16, 15, 13, 15, 15, 6,  13, 15, 6,  16, 16, 16,  // 0x60
    15, 15, 12, 15, 14, 16, 16, 16, 16, 15, 16, 14, 6,  14, 14, 16,  // 0x70
};

// Opening brackets: never the last code of a line.
constexpr uint16_t kNoLineEnd[8] = {0xA15D, 0xA165, 0xA169, 0xA16D, 0xA171, 0xA175, 0xA179, 0xA1A3};
// Closing marks and punctuation: never the first code of a new line.
constexpr uint16_t kNoLineStart[18] = {0xA140, 0xA141, 0xA142, 0xA143, 0xA14D, 0xA15E, 0xA166, 0xA16A, 0xA16E,
                                       0xA172, 0xA176, 0xA17A, 0xA1A4, 0xA148, 0xA149, 0x20,   0x2E,   0x2C};

// Shares its index with kPadRecord, so both tables must keep one order: icon 20 is 128 wide (four
// cells of 32) and has record 262. A missing initialiser would still compile and leave a zero at
// the end.
constexpr uint8_t kPadWidth[kPadIconCount] = {
    32, 32, 32, 64, 32, 32, 32, 32, 32, 32, 32, 64, 64, 64, 32, 32, 64, 64, 64, 32, 128, 32, 32, 64, 64, 64,
    64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 32, 32,  64};
constexpr uint16_t kPadRecord[kPadIconCount] = {
    273, 274, 283, 281, 264, 265, 266, 268, 269, 270, 267, 280, 279, 276, 272, 275, 277, 282,
    271, 264, 262, 273, 274, 241, 242, 244, 243, 246, 245, 247, 248, 254, 254, 256, 236, 240,
    237, 238, 239, 249, 253, 250, 251, 252, 260, 257, 258, 259, 255, 281, 283, 261};
// Entries from kFirstMarkSheetIcon (12) on number the records of another sheet, so their small
// values do not clash with the earlier ones.
constexpr uint16_t kMarkRecord[kMarkIconCount] = {66, 67, 227, 228, 231, 232, 230, 227, 228, 231, 232,
                                                  230, 12, 11,  10,  14,  13,  15,  5,   6,   7};
constexpr float kMarkWidth32 = 32.0f;

// ESC 'C' '0'..'9'.
constexpr int32_t kColourCodes[10] = {14, 3, 10, 13, 11, 12, 5, 1, 4, 16};

constexpr uint32_t kNarrowDoubleCode = 0xFA40;
constexpr float kNarrowDoubleAdvance32 = 26.0f;
constexpr float kOtherByteAdvance32 = 16.0f;

int32_t ClampColour(int32_t colour) {
  return colour < 0 ? 0 : (colour >= kTextStyleColours ? kTextStyleColours - 1 : colour);
}

}  // namespace

// -------------------------------------------------------------------- codes ---

const char* ReadTextCode(const char* p, TextCode* out) {
  const auto byte = static_cast<uint8_t>(p[0]);
  out->param = 0;
  if (byte == 0) {
    *out = TextCode{TEXT_CODE_END, 0, 0};
    return p;
  }
  // p[1] can be read because p[0] is not zero: at worst it is the terminator. Bytes 0xA1 0x5D give
  // 0xA15D, the form the line-break tables hold.
  if (pf::os::IsTextLeadByte(byte)) {
    const auto trail = static_cast<uint8_t>(p[1]);
    out->kind = TEXT_CODE_DOUBLE;
    out->code = byte * 256u + trail;
    // A lead byte right before the end draws as a glyph of its own and
    // leaves the terminator to end the text.
    return trail == 0 ? p + 1 : p + 2;
  }
  // Control sequences and icons keep 27 as their code, so BreaksBefore never breaks a line in
  // front of one.
  out->code = byte;
  if (byte == kTextNewline) {
    out->kind = TEXT_CODE_NEWLINE;
    return p + 1;
  }
  if (byte != kTextEscape) {
    out->kind = byte >= 0x20 && byte <= 0x7F ? TEXT_CODE_SINGLE : TEXT_CODE_OTHER;
    return p + 1;
  }
  const auto letter = static_cast<uint8_t>(p[1]);
  // Set first, so that the returns for a cut or unknown sequence leave it as the kind. A cut
  // sequence returns the terminator's position, and the next read ends the text.
  out->kind = TEXT_CODE_ESC_SKIP;
  if (letter == 0) return p + 1;
  if (letter == 'R') {
    out->kind = TEXT_CODE_ESC_R;
    return p + 2;
  }
  // Only the letter is skipped with ESC; the byte after it is ordinary text, so ESC 'X' '5' still
  // draws the 5.
  if (letter != 'A' && letter != 'C' && letter != 'P' && letter != 'M') return p + 2;
  const auto param = static_cast<uint8_t>(p[2]);
  // A sequence cut by the end means nothing.
  if (param == 0) return p + 2;
  switch (letter) {
    case 'A': out->kind = TEXT_CODE_ESC_A; break;
    case 'C': out->kind = TEXT_CODE_ESC_C; break;
    case 'P': out->kind = TEXT_CODE_PAD_ICON; break;
    default: out->kind = TEXT_CODE_MARK_ICON; break;
  }
  // 'C' keeps its raw byte because ColourCodeColour tests it against '0'..'9' itself.
  out->param = letter == 'C' ? param : DecodeCodeDigit(param);
  return p + 3;
}

// ------------------------------------------------------- advances and icons ---

float SingleByteAdvance32(uint8_t byte) {
  // 'I' (0x49) reads entry 41, which is 6; at scale 0.5 it advances the pen by 3 units.
  return byte >= 0x20 && byte <= 0x7F ? static_cast<float>(kSingleAdvance[byte - 0x20]) : kOtherByteAdvance32;
}

float PadIconWidth32(int32_t d) { return d >= 0 && d < kPadIconCount ? static_cast<float>(kPadWidth[d]) : 0.0f; }
int32_t PadIconRecord(int32_t d) { return d >= 0 && d < kPadIconCount ? kPadRecord[d] : -1; }
float MarkIconWidth32(int32_t d) { return d >= 0 && d < kMarkIconCount ? kMarkWidth32 : 0.0f; }
int32_t MarkIconRecord(int32_t d) { return d >= 0 && d < kMarkIconCount ? kMarkRecord[d] : -1; }

int32_t ColourCodeColour(int32_t c) {
  // Letters have no entry of their own: like any other non-digit they
  // select the first.
  return c >= '0' && c <= '9' ? kColourCodes[c - '0'] : kColourCodes[0];
}

// Double-byte characters take glyphWidth as it is, while the other kinds multiply 32nds by scale.
// This is why narrowing glyphWidth alone leaves single bytes and icons at their size. With
// glyphWidth 24 and scale 1, a character advances 24, but code 0xFA40 advances 26.
float GlyphAdvance(const TextCode& code, float glyphWidth, float scale, float space32) {
  switch (code.kind) {
    case TEXT_CODE_DOUBLE:
      return code.code == kNarrowDoubleCode ? kNarrowDoubleAdvance32 * scale : glyphWidth;
    case TEXT_CODE_SINGLE:
      return (code.code == 0x20 ? space32 : SingleByteAdvance32(static_cast<uint8_t>(code.code))) * scale;
    case TEXT_CODE_OTHER:
      return kOtherByteAdvance32 * scale;
    case TEXT_CODE_PAD_ICON:
      return PadIconWidth32(code.param) * scale;
    case TEXT_CODE_MARK_ICON:
      return MarkIconWidth32(code.param) * scale;
    default:
      return 0.0f;
  }
}

// 'A' and 'C' change only the main colour; 'R' restores the shadow colour too. An 'A' parameter at
// or above kACodeColours leaves the colour as it was.
void ApplyColourCode(const TextCode& code, TextLayoutContext* context) {
  switch (code.kind) {
    case TEXT_CODE_ESC_A:
      if (code.param < kACodeColours) context->mainColour = ClampColour(context->aColours[code.param]);
      break;
    case TEXT_CODE_ESC_C:
      context->mainColour = ClampColour(ColourCodeColour(code.param));
      break;
    case TEXT_CODE_ESC_R:
      context->mainColour = context->mainColourDefault;
      context->shadowColour = context->shadowColourDefault;
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------- line breaking ---

bool IsNoLineEndCode(uint32_t code) {
  for (uint16_t c : kNoLineEnd) {
    if (c == code) return true;
  }
  return false;
}

bool IsNoLineStartCode(uint32_t code) {
  for (uint16_t c : kNoLineStart) {
    if (c == code) return true;
  }
  return false;
}

// With limit 320 and glyphs 32 wide, an opening bracket at x = 288 breaks, since 288 + 32 reaches
// the limit. Another character at 288 stays and the next, at 320, breaks, unless it is a closing
// mark, which hangs past the limit. Callers test each code once and then place it, so a limit
// narrower than a glyph cannot loop.
bool BreaksBefore(uint32_t code, float x, float limit, float glyphWidth) {
  if (x + glyphWidth >= limit && IsNoLineEndCode(code)) return true;
  return x >= limit && !IsNoLineStartCode(code) && code != kTextNewline && code != kTextEscape;
}

// ---------------------------------------------------------------- measuring ---

int32_t MeasureText(const char* text, TextPoint glyphSize, float lineSpacing, float widthLimit, TextSize* size) {
  // Icons count even when their width is 0; control sequences neither move the pen nor count. No
  // context is at hand here, so a space takes the fixed kMeasuredSpace32.
  return MeasureTextWith(text, glyphSize, lineSpacing, widthLimit, true, size,
                         [&](const TextCode& code, float scale, float* x) {
                           switch (code.kind) {
                             case TEXT_CODE_ESC_A:
                             case TEXT_CODE_ESC_C:
                             case TEXT_CODE_ESC_R:
                             case TEXT_CODE_ESC_SKIP:
                               return false;
                             default:
                               *x += GlyphAdvance(code, glyphSize.x, scale, kMeasuredSpace32);
                               return true;
                           }
                         });
}

// ------------------------------------------------------------ the shared walk ---

TextLayoutStart BeginTextLayout(TextLayoutContext* context, const char* text, float fitWidth) {
  const float unshrunk = context->glyphWidth;
  TextSize size{0.0f, 0.0f};
  const int32_t count =
      MeasureText(text, TextPoint{context->glyphWidth, context->glyphHeight}, context->lineSpacing, kTextMeasureLimit, &size);
  // Passing this test also means size.width is above zero, so the division is sound.
  if (context->wrap == 0 && fitWidth > 0.0f && size.width > fitWidth) {
    // Only double-byte glyphs narrow: single bytes and icons keep the
    // context's scale and cell width.
    context->glyphWidth = unshrunk * fitWidth / size.width;
    // The alignment below needs the narrowed size, while the first count stands. Glyphs 32 wide in
    // a text of width 640 with fitWidth 320 become 16 wide.
    MeasureText(text, TextPoint{context->glyphWidth, context->glyphHeight}, context->lineSpacing, kTextMeasureLimit,
                &size);
  }
  // The origin moves, not just the pen, because the walk returns to originX at each new line and
  // counts its limit from there. A text 200 wide centred on 640 starts at 540; a second call on
  // the same context would shift it again. A null text leaves the size at zero and moves nothing.
  switch (context->alignment) {
    case TEXT_ALIGN_CENTRE: context->originX -= size.width * 0.5f; break;
    case TEXT_ALIGN_RIGHT: context->originX -= size.width; break;
    case TEXT_ALIGN_CENTRE_BOTH:
      context->originX -= size.width * 0.5f;
      context->originY -= size.height * 0.5f;
      break;
    case TEXT_ALIGN_CENTRE_VERTICAL: context->originY -= size.height * 0.5f; break;
    default: break;
  }
  context->penX = context->originX;
  context->penY = context->originY;
  return TextLayoutStart{count, unshrunk};
}
