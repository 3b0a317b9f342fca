/*
 * Lays encoded text out as textured quads, either into a caller's array of sprites or quads or
 * into glyph quads allocated for a font primitive. A layout measures the text first, then walks
 * its codes again, writing one quad per drawn code and moving the pen. The TextLayoutContext
 * carries the state between these steps and back to the caller: pen, colours, outline style and,
 * after alignment, the origin stay changed, while a glyph width narrowed to fit is put back.
 * Measuring and walking must agree on which codes count, because the measured count sizes the font
 * primitive's allocation.
 */
#include "game/ui/sprite_text.h"

// Sections: the digit font, element writing, primitive arrays, the font
// primitive's digit and guide strings, guide text measuring, message boxes.

#include "game/ui/prim_font.h"
#include "game/ui/prim_quad.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/sprite_sheet.h"

namespace {

// ------------------------------------------------------------ the digit font ---

struct DigitCharacter {
  uint16_t code;
  uint8_t advance24;
};
// The position in this table is also the record index in the font's sheet, so entries can't be
// reordered on their own. An advance of 16 moves the pen by two thirds of the glyph width.
constexpr DigitCharacter kDigitFont[kDigitFontCharacters] = {
    {0x30, 24},   {0x31, 24},   {0x32, 24},   {0x33, 24},   {0x34, 24}, {0x35, 24},   {0x36, 24},
    {0x37, 24},   {0x38, 24},   {0x39, 24},   {0x2B, 24},   {0x2D, 24}, {0x2E, 16},   {0xA1A6, 16},
    {0xA1A8, 16}, {0xA1D1, 24}, {0x2F, 24},   {0xA248, 24}, {0xA1F7, 24}, {0x3F, 24},
};

// The guide distances are plain layout units, added as they are whatever the glyph size.
constexpr float kGuideIconSize = 32.0f;
constexpr float kGuideGapAfterGlyph = 8.0f;
constexpr float kGuideGapAfterIcon = 4.0f;
constexpr float kGuideIconRise = 5.0f;

bool IsIcon(const TextCode& code) { return code.kind == TEXT_CODE_PAD_ICON || code.kind == TEXT_CODE_MARK_ICON; }

// Newlines, colour escapes and skipped escapes are neither icon nor glyph, so they take no element
// and no room in the count.
bool IsGlyph(const TextCode& code) {
  return code.kind == TEXT_CODE_DOUBLE || code.kind == TEXT_CODE_SINGLE || code.kind == TEXT_CODE_OTHER;
}

// The full glyph cell at the pen with the picture of digit-font character
// `index`; colours and depth as every glyph.
void WriteDigitQuad(const TextLayoutContext& context, int32_t index, GlyphQuad* quad) {
  const FontSystem* font = GetFontSystem();
  SpriteSheetRecord sheet{};
  // The cast makes a negative index fail the test as well. A failed test leaves the zero record,
  // whose texture coordinates come out as 0 and whose texture index is 0.
  if (font != nullptr && static_cast<uint32_t>(index) < font->sheetCount) sheet = font->sheet[index];
  const SheetUV uv = CalcSheetUV(sheet);
  quad->x0 = context.penX;
  quad->y0 = context.penY;
  // The cell ignores the character's own advance: at a glyph width of 24 the \".\" is drawn 24
  // wide but moves the pen only 16.
  quad->x1 = context.penX + context.glyphWidth;
  quad->y1 = context.penY + context.glyphHeight;
  quad->u0 = uv.u0;
  quad->v0 = uv.v0;
  quad->u1 = uv.u1;
  quad->v1 = uv.v1;
  quad->texture = font != nullptr ? SheetTexture(font->sheetContext, sheet) : nullptr;
  quad->colour = GetTextColourEntry(context.mainColour);
  quad->shadowColour = GetTextColourEntry(context.shadowColour);
  quad->depth = context.depth;
}

// Walks a digit text from the pen: newlines start lines, colour codes
// apply, icons and digit-font characters are emitted (`emit(code, index)`,
// index -1 for an icon) and advance, the digits by their advance plus
// `tightening`; other codes are skipped. Stops when `emit` answers false.
template <typename Emit>
int32_t WalkDigitText(TextLayoutContext* context, const char* text, float tightening, Emit&& emit) {
  if (text == nullptr) return 0;
  int32_t emitted = 0;
  TextCode code{};
  // The end kind is tested before the body runs, so a text without codes emits nothing.
  for (const char* p = ReadTextCode(text, &code); code.kind != TEXT_CODE_END; p = ReadTextCode(p, &code)) {
    if (code.kind == TEXT_CODE_NEWLINE) {
      context->penX = context->originX;
      context->penY += context->glyphHeight + context->lineSpacing;
      continue;
    }
    if (code.kind == TEXT_CODE_ESC_A || code.kind == TEXT_CODE_ESC_C || code.kind == TEXT_CODE_ESC_R) {
      ApplyColourCode(code, context);
      continue;
    }
    if (IsIcon(code)) {
      const float advance = GlyphAdvance(code, context->glyphWidth, context->scale, context->spaceAdvance);
      if (!emit(code, -1)) break;
      context->penX += advance;
      ++emitted;
      continue;
    }
    const int32_t index = IsGlyph(code) ? DigitFontIndex(code.code) : -1;
    // A character missing from the digit font is dropped whole, without an element or an advance.
    // MeasureDigitText skips it in the same way, which keeps the count and the walk in step.
    if (index < 0) continue;
    if (!emit(code, index)) break;
    // At a glyph width of 24 with a tightening of -8, a full-advance digit moves the pen 24 * 24 /
    // 24 - 8 = 16.
    context->penX += DigitFontAdvance24(index) * context->glyphWidth / 24.0f + tightening;
    ++emitted;
  }
  return emitted;
}

// ------------------------------------------------------------ element writing ---

uint32_t ArrayKind(const CPrim* array) { return array != nullptr ? (array->header & kPrimKindMask) : ~0u; }

// Element `i` of a sprite or quad array takes `quad`; a glyph takes the
// outline style into its header, an icon style 0 and keeps its shadows.
void FillElement(CPrim* array, uint32_t kind, int32_t i, const GlyphQuad& quad, bool icon, uint32_t outline) {
  const uint32_t style = icon ? 0 : outline;
  if (kind == PRIM_SPRITE) {
    // The cast binds before the index, so the step between elements is the size of the concrete
    // type and not of CPrim.
    CPrimSprt& s = static_cast<CPrimSprt*>(array)[i];
    s.texture = quad.texture;
    s.u0 = quad.u0;
    s.v0 = quad.v0;
    s.u1 = quad.u1;
    s.v1 = quad.v1;
    s.colour = quad.colour;
    if (!icon) s.shadowColour = quad.shadowColour;
    s.x0 = quad.x0;
    s.y0 = quad.y0;
    s.x1 = quad.x1;
    s.y1 = quad.y1;
    s.depth = quad.depth;
    s.header = WithOutlineStyle(s.header, style);
    return;
  }
  // Any kind but the sprite lands here; the array layouts turn away arrays that are neither
  // sprites nor quads before they write.
  CPrimQuad& q = static_cast<CPrimQuad*>(array)[i];
  q.texture = quad.texture;
  q.SetRect(quad.x0, quad.y0, quad.x1, quad.y1);
  // The texture corners run top left, top right, bottom left, bottom right, row by row and not
  // around the outline.
  q.texcoords[0] = {quad.u0, quad.v0};
  q.texcoords[1] = {quad.u1, quad.v0};
  q.texcoords[2] = {quad.u0, quad.v1};
  q.texcoords[3] = {quad.u1, quad.v1};
  q.SetColour(quad.colour);
  if (!icon) {
    for (PrimColor& c : q.shadowColours) c = quad.shadowColour;
  }
  q.depth = quad.depth;
  q.header = WithOutlineStyle(q.header, style);
}

// The elements from `from` up to `maximum` show code `blank` at the pen.
void FillRest(TextLayoutContext* context, CPrim* array, uint32_t kind, int32_t from, int32_t maximum,
              const TextCode& blank) {
  // The loop does not move the pen, so the leftover elements all lie at one spot. Nothing is
  // written once `from` has reached `maximum`.
  for (int32_t i = from; i < maximum; ++i) {
    GlyphQuad quad{};
    WriteGlyphQuad(*context, blank, &quad);
    FillElement(array, kind, i, quad, false, context->outlineStyle);
  }
}

// Steps 2-4 of the digit layouts: measure, fit or tighten, align, pen.
struct DigitStart {
  int32_t count;
  // The glyph width before fitting, which the caller has to put back on each way out after the
  // layout has begun.
  float unshrunkWidth;
  // Added to every digit's advance in the walk; zero or negative, and zero for a text that was
  // fitted.
  float tightening;
};

// Leaves the pen at the aligned origin and the context's glyph width possibly narrowed. Fitting
// takes precedence over tightening, and a fitWidth of 0 or less turns fitting off.
DigitStart BeginDigitLayout(TextLayoutContext* context, const char* text, float fitWidth, bool tighten) {
  const float unshrunk = context->glyphWidth;
  TextSize size{0.0f, 0.0f};
  const int32_t count =
      MeasureDigitText(text, TextPoint{context->glyphWidth, context->glyphHeight}, context->lineSpacing, &size);
  float t = 0.0f;
  if (fitWidth > 0.0f && size.width > fitWidth) {
    // A glyph width of 32, a block of 400 and a fit of 300 give 32 * 300 / 400 = 24. The glyph
    // height stays, so fitted text is condensed and not scaled down evenly.
    context->glyphWidth = unshrunk * fitWidth / size.width;
    // The alignment below needs the fitted width. The count from the first measurement still
    // holds, since the glyph size has no say in which codes are counted.
    MeasureDigitText(text, TextPoint{context->glyphWidth, context->glyphHeight}, context->lineSpacing, &size);
  } else if (tighten) {
    // The small sizes draw their digits closer than their cells; the last
    // cell stays whole, so the block is that much wider than the advances.
    const float w = context->glyphWidth;
    // These are exact comparisons: a width of 23 or 21 gets no tightening.
    t = (w == 24.0f || w == 22.0f) ? -8.0f : (w == 20.0f ? -7.0f : 0.0f);
    // Tightening is measured as a narrower cell. Three full digits at width 24 measure 3 * 16 =
    // 48, and taking off t = -8 gives 56, which is two advances of 16 and a whole last cell of 24.
    MeasureDigitText(text, TextPoint{w + t, context->glyphHeight}, context->lineSpacing, &size);
    size.width -= t;
  }
  // Alignment moves the origin itself by the width of the widest line, so the lines after a
  // newline start at the shifted x too. The shift stays in the context: a caller that reuses it
  // for another centred or right-aligned text must set the origin again.
  if (context->alignment == TEXT_ALIGN_CENTRE) {
    context->originX -= size.width * 0.5f;
  } else if (context->alignment == TEXT_ALIGN_RIGHT) {
    context->originX -= size.width;
  }
  context->penX = context->originX;
  context->penY = context->originY;
  return DigitStart{count, unshrunk, t};
}

}  // namespace

// ------------------------------------------------------------ the digit font ---

int32_t DigitFontIndex(uint32_t code) {
  for (int32_t i = 0; i < kDigitFontCharacters; ++i) {
    if (kDigitFont[i].code == code) return i;
  }
  return -1;
}

float DigitFontAdvance24(int32_t index) {
  return index >= 0 && index < kDigitFontCharacters ? static_cast<float>(kDigitFont[index].advance24) : 0.0f;
}

int32_t MeasureDigitText(const char* text, TextPoint glyphSize, float lineSpacing, TextSize* size) {
  if (text == nullptr) return 0;
  // Icons scale against a glyph 32 wide: 24 * 0.03125 = 0.75.
  const float scale = glyphSize.x * 0.03125f;
  float width = 0.0f;
  float heightSum = 0.0f;
  float x = 0.0f;
  int32_t count = 0;
  TextCode code{};
  for (const char* p = ReadTextCode(text, &code); code.kind != TEXT_CODE_END; p = ReadTextCode(p, &code)) {
    if (code.kind == TEXT_CODE_NEWLINE) {
      width = x > width ? x : width;
      x = 0.0f;
      heightSum += glyphSize.y + lineSpacing;
    } else if (IsIcon(code)) {
      x += GlyphAdvance(code, glyphSize.x, scale, 8.0f);
      ++count;
    } else if (IsGlyph(code)) {
      const int32_t index = DigitFontIndex(code.code);
      if (index < 0) continue;
      x += DigitFontAdvance24(index) * glyphSize.x / 24.0f;
      ++count;
    }
  }
  // The last line has no newline behind it to close it, so it is compared here.
  width = x > width ? x : width;
  // The last line counts without spacing: two lines of height 22 with spacing 4 give 26 + 22 = 48.
  // An empty text still has the height of one line.
  if (size != nullptr) *size = TextSize{width, glyphSize.y + heightSum};
  return count;
}

// --------------------------------------------------------- primitive arrays ---

int32_t SetStringToPrims(TextLayoutContext* context, CPrim* array, const char* text, int32_t maximum, bool fill,
                         float fitWidth) {
  const uint32_t kind = ArrayKind(array);
  // A null array has the kind ~0 and leaves here too, before the context is touched.
  if (kind != PRIM_SPRITE && kind != PRIM_QUAD) return 0;
  const TextLayoutStart start = BeginTextLayout(context, text, fitWidth);
  int32_t used = 0;
  WalkTextLayout(context, text, [&](const TextCode& code) {
    // Tested ahead of the write, so a maximum of 0 writes no element.
    if (used >= maximum) return false;
    GlyphQuad quad{};
    WriteGlyphQuad(*context, code, &quad);
    FillElement(array, kind, used++, quad, IsIcon(code), context->outlineStyle);
    return true;
  });
  if (fill) {
    // Must come before FillRest, which gives the blanks whatever outline style the context holds.
    context->outlineStyle = 0;
    FillRest(context, array, kind, used, maximum, TextCode{TEXT_CODE_DOUBLE, 0xA140, 0});
  }
  // Put back only after the fill, so the blank cells have the fitted width as well.
  context->glyphWidth = start.unshrunkWidth;
  return used;
}

int32_t SetDigitStringToPrims(TextLayoutContext* context, CPrim* array, const char* text, int32_t maximum,
                              float fitWidth) {
  const uint32_t kind = ArrayKind(array);
  if (kind != PRIM_SPRITE && kind != PRIM_QUAD) return 0;
  // Tightening is off, in keeping with the 0 handed to the walk below.
  const DigitStart start = BeginDigitLayout(context, text, fitWidth, false);
  int32_t used = 0;
  WalkDigitText(context, text, 0.0f, [&](const TextCode& code, int32_t index) {
    if (used >= maximum) return false;
    GlyphQuad quad{};
    // An index of -1 marks an icon, which is not in the digit font and goes through the general
    // glyph writer.
    if (index < 0) {
      WriteGlyphQuad(*context, code, &quad);
    } else {
      WriteDigitQuad(*context, index, &quad);
    }
    FillElement(array, kind, used++, quad, index < 0, context->outlineStyle);
    return true;
  });
  context->outlineStyle = 0;
  FillRest(context, array, kind, used, maximum, TextCode{TEXT_CODE_SINGLE, 0x20, 0});
  context->glyphWidth = start.unshrunkWidth;
  return used;
}

// ------------------------------- the font primitive's digit and guide strings ---

int32_t CPrimFont::SetDigitString(TextLayoutContext* context, const char* text, bool clearOutline, float fitWidth) {
  // Taken before the walk, because an icon in the text sets the context's style to 0.
  header = WithOutlineStyle(header, context->outlineStyle);
  const DigitStart start = BeginDigitLayout(context, text, fitWidth, true);
  // A text with nothing to draw allocates nothing and takes the same exit as a failed allocation.
  quads = start.count != 0 ? AllocGlyphQuads(static_cast<uint32_t>(start.count)) : nullptr;
  // Cleared before that exit, so a primitive without quads does not go on reporting its earlier
  // text and count.
  string = nullptr;
  count = 0;
  if (quads == nullptr) {
    // Only the width is put back here; origin and pen stay where the measurement placed them.
    context->glyphWidth = start.unshrunkWidth;
    return 0;
  }
  CopyStringToArena(this, text);
  int32_t written = 0;
  WalkDigitText(context, text, start.tightening, [&](const TextCode& code, int32_t index) {
    // The measured count is the size of the allocation, so this bound keeps the walk inside it.
    if (written >= start.count) return false;
    if (index < 0) {
      WriteGlyphQuad(*context, code, &quads[written++]);
      // After an icon the context's style is 0 even when clearOutline is false.
      context->outlineStyle = 0;
    } else {
      WriteDigitQuad(*context, index, &quads[written++]);
    }
    return true;
  });
  count = written;
  if (clearOutline) context->outlineStyle = 0;
  context->glyphWidth = start.unshrunkWidth;
  return written;
}

int32_t CPrimFont::SetGuideString(TextLayoutContext* context, const char* text) {
  header = WithOutlineStyle(header, context->outlineStyle);
  // Only the count is needed. Line breaks do not alter it, so measuring against 1280 is valid
  // whatever limit the context has.
  const int32_t measured = MeasureGuideText(text, TextPoint{context->glyphWidth, context->glyphHeight},
                                            context->lineSpacing, 1280.0f, nullptr);
  context->penX = context->originX;
  context->penY = context->originY;
  // The pen is absolute, so the limit has to be as well: an origin of 100 and a width limit of 500
  // break lines against 600. MeasureGuideText starts its x at 0 and compares with the bare width.
  const float limit = context->originX + context->widthLimit;
  quads = measured != 0 ? AllocGlyphQuads(static_cast<uint32_t>(measured)) : nullptr;
  string = nullptr;
  count = 0;
  if (quads == nullptr) return 0;
  CopyStringToArena(this, text);
  const float lineStep = context->glyphHeight + context->lineSpacing;
  // A glyph sets this and a pad icon clears it; line breaks, colour codes and mark icons leave it
  // alone, here as in the measurement.
  bool afterGlyph = false;
  int32_t written = 0;
  TextCode code{};
  for (const char* p = ReadTextCode(text, &code); code.kind != TEXT_CODE_END && written < measured;
       p = ReadTextCode(p, &code)) {
    // Tested before the code is placed, so the code that would not fit is itself the first on the
    // new line.
    if (BreaksBefore(code.code, context->penX, limit, context->glyphWidth)) {
      context->penX = context->originX;
      context->penY += lineStep;
    }
    switch (code.kind) {
      case TEXT_CODE_NEWLINE:
        context->penX = context->originX;
        context->penY += lineStep;
        continue;
      case TEXT_CODE_ESC_A:
      case TEXT_CODE_ESC_C:
      case TEXT_CODE_ESC_R:
        ApplyColourCode(code, context);
        continue;
      case TEXT_CODE_ESC_SKIP:
        continue;
      case TEXT_CODE_PAD_ICON: {
        // A pad icon in the guide bar is drawn at its full size, a little
        // apart from the text before it and a little higher.
        if (afterGlyph) context->penX += kGuideGapAfterGlyph;
        afterGlyph = false;
        context->penY -= kGuideIconRise;
        const TextLayoutContext saved = *context;
        // The 32 x 32 cell at scale 1 holds for this one quad; the text after the icon needs its
        // own size back.
        context->glyphWidth = context->glyphHeight = kGuideIconSize;
        context->scale = 1.0f;
        WriteGlyphQuad(*context, code, &quads[written++]);
        context->glyphWidth = saved.glyphWidth;
        context->glyphHeight = saved.glyphHeight;
        context->scale = saved.scale;
        // A 32 wide icon behind a glyph takes 8 + 32 + 4 = 44 in all, the same sum that
        // MeasureGuideText adds.
        context->penX += PadIconWidth32(code.param) + kGuideGapAfterIcon;
        // Undoes the rise, or each further icon would push the rest of the line higher.
        context->penY += kGuideIconRise;
        context->outlineStyle = 0;
        continue;
      }
      case TEXT_CODE_MARK_ICON:
        WriteGlyphQuad(*context, code, &quads[written++]);
        context->penX += GlyphAdvance(code, context->glyphWidth, context->scale, context->spaceAdvance);
        context->outlineStyle = 0;
        continue;
      default:
        WriteGlyphQuad(*context, code, &quads[written++]);
        context->penX += GlyphAdvance(code, context->glyphWidth, context->scale, context->spaceAdvance);
        afterGlyph = true;
        continue;
    }
  }
  count = written;
  return written;
}

// ---------------------------------------------------------------- guide text ---

int32_t MeasureGuideText(const char* text, TextPoint glyphSize, float lineSpacing, float widthLimit, TextSize* size) {
  if (text == nullptr) return 0;
  const float scale = glyphSize.x * 0.03125f;
  const float lineStep = glyphSize.y + lineSpacing;
  float width = 0.0f;
  float heightSum = 0.0f;
  float x = 0.0f;
  int32_t count = 0;
  bool afterGlyph = false;
  TextCode code{};
  for (const char* p = ReadTextCode(text, &code); code.kind != TEXT_CODE_END; p = ReadTextCode(p, &code)) {
    if (BreaksBefore(code.code, x, widthLimit, glyphSize.x) || code.kind == TEXT_CODE_NEWLINE) {
      width = x > width ? x : width;
      x = 0.0f;
      heightSum += lineStep;
    }
    if (code.kind == TEXT_CODE_PAD_ICON) {
      if (afterGlyph) x += kGuideGapAfterGlyph;
      afterGlyph = false;
      // The glyph size does not enter here, since SetGuideString draws pad icons unscaled.
      x += PadIconWidth32(code.param) + kGuideGapAfterIcon;
      ++count;
    } else if (code.kind == TEXT_CODE_MARK_ICON) {
      x += GlyphAdvance(code, glyphSize.x, scale, 8.0f);
      ++count;
    } else if (IsGlyph(code)) {
      x += GlyphAdvance(code, glyphSize.x, scale, 8.0f);
      afterGlyph = true;
      ++count;
    }
  }
  width = x > width ? x : width;
  if (size != nullptr) *size = TextSize{width, glyphSize.y + heightSum};
  return count;
}

// ------------------------------------------------------------- message boxes ---

void CalcMessageBoxLayout(const char* text, bool wide, TextPoint* position, TextPoint* size) {
  TextSize measured{0.0f, 0.0f};
  MeasureText(text, TextPoint{22.0f, 22.0f}, 4.0f, 640.0f, &measured);
  // A text of 300 x 48 gives 388 x 136; `wide` makes that 462 x 194, otherwise it becomes 468 x
  // 136.
  float width = measured.width + 88.0f;
  float height = measured.height + 88.0f;
  if (wide) {
    width = width > 462.0f ? width : 462.0f;
    height += 58.0f;
  } else {
    width += 80.0f;
  }
  if (size != nullptr) *size = TextPoint{width, height};
  // A 468 x 136 box lands at (406, 292). A box larger than the screen gets a negative position and
  // stays centred.
  if (position != nullptr) *position = TextPoint{(1280.0f - width) * 0.5f, (720.0f - height) * 0.5f};
}
