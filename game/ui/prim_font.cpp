/*
 * Lays a text out into quads in the frame's arenas and later emits those quads to the device.
 * SetString measures the text, reserves that many quads, then walks the codes and has
 * WriteGlyphQuad fill one for each; Draw emits them with their outline passes and forgets them.
 * The caller's layout context carries pen, style and glyph width from one string to the next, so
 * SetString restores the width it may have narrowed. Draw needs both the quads and the string
 * copy, and skips the text if either is missing.
 */
#include "game/ui/prim_font.h"

// Sections: glyph quads, laying out, drawing.

#include <cstring>

#include "engine/gfx/dx9_graphics_device.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/emit_2d.h"
#include "game/ui/prim_outline.h"
#include "game/ui/window_sheet.h"

namespace {

// Row 127 of the glyph texture holds the single-byte cells, 1/128 of its
// width each.
constexpr float kSingleRow = 127.0f;
constexpr float kSingleCells = 128.0f;
// Mark icons 2..6 and 7..11 take these text colours.
constexpr int32_t kMarkColourLow = 3;
constexpr int32_t kMarkColourHigh = 10;

const PrimColor kIconWhite{255, 255, 255, 255};

constexpr int32_t kMenuTextShadowColour = 14;
constexpr int32_t kMenuTextLayer = 0;

// ------------------------------------------------------------- glyph quads ---

void SetRect(GlyphQuad* quad, const TextLayoutContext& context, float width, float height) {
  quad->x0 = context.penX;
  quad->y0 = context.penY;
  quad->x1 = context.penX + width;
  quad->y1 = context.penY + height;
  quad->depth = context.depth;
}

void WriteIcon(const TextLayoutContext& context, const TextCode& code, GlyphQuad* quad) {
  const bool pad = code.kind == TEXT_CODE_PAD_ICON;
  const int32_t d = code.param;
  SetRect(quad, context, (pad ? PadIconWidth32(d) : MarkIconWidth32(d)) * context.scale, context.glyphHeight);
  // These values stand until the sheet lookup succeeds; a failed lookup leaves an icon of full
  // size with no texture of its own.
  quad->u0 = quad->v0 = quad->u1 = quad->v1 = 0.0f;
  quad->texture = nullptr;
  const int32_t record = pad ? PadIconRecord(d) : MarkIconRecord(d);
  SpriteSheetRecord sheet{};
  const hxgl::CDX9TexContext* sheetContext = nullptr;
  // Pad icons come from the common sheet whatever their number; mark icons move to the mark sheet
  // from kFirstMarkSheetIcon up.
  const int32_t sheetId = !pad && d >= kFirstMarkSheetIcon ? WINDOW_SHEET_MARK : WINDOW_SHEET_COMMON;
  if (GetWindowSheetRecord(sheetId, record, &sheet, &sheetContext)) {
    quad->texture = SheetTexture(sheetContext, sheet);
    const SheetUV uv = CalcSheetUV(sheet);
    quad->u0 = uv.u0;
    quad->v0 = uv.v0;
    quad->u1 = uv.u1;
    quad->v1 = uv.v1;
  }
  quad->colour = kIconWhite;
  if (!pad && d >= 2 && d <= 11) {
    const PrimColor c = GetTextColourEntry(d <= 6 ? kMarkColourLow : kMarkColourHigh);
    const PrimColor linear = ToLinearColor(c.r, c.g, c.b, c.a);
    quad->colour = linear;
  }
  // Icons carry no shadow of their own.
  quad->shadowColour = PrimColor{};
}

}  // namespace

void WriteGlyphQuad(const TextLayoutContext& context, const TextCode& code, GlyphQuad* quad) {
  if (code.kind == TEXT_CODE_PAD_ICON || code.kind == TEXT_CODE_MARK_ICON) {
    WriteIcon(context, code, quad);
    return;
  }
  const FontSystem* font = GetFontSystem();
  quad->texture = font != nullptr ? font->glyphTexture : nullptr;
  quad->colour = GetTextColourEntry(context.mainColour);
  quad->shadowColour = GetTextColourEntry(context.shadowColour);
  if (code.kind == TEXT_CODE_DOUBLE) {
    const uint16_t glyph = LookupGlyph(code.code, font);
    SetRect(quad, context, context.glyphWidth, context.glyphHeight);
    const GlyphCellUv uv = GlyphCellRect(glyph);
    quad->u0 = uv.u0;
    quad->v0 = uv.v0;
    quad->u1 = uv.u1;
    quad->v1 = uv.v1;
    return;
  }
  // A single-byte code 0x41 gives cell 33, so u runs from 33/128 to 34/128. Bytes of other kinds
  // share one fallback cell.
  const uint32_t cell = code.kind == TEXT_CODE_SINGLE ? code.code - 0x20 : kOtherByteCell;
  SetRect(quad, context, context.halfWidth, context.singleHeight);
  quad->u0 = static_cast<float>(cell) / kSingleCells;
  quad->v0 = kSingleRow / kGlyphCellRows;
  quad->u1 = quad->u0 + 1.0f / kSingleCells;
  quad->v1 = 1.0f;
}

void CopyStringToArena(CPrimFont* font, const char* text) {
  // Cleared first, so each early return below leaves a null string and Draw skips the text.
  font->string = nullptr;
  if (text == nullptr) return;
  const size_t bytes = std::strlen(text) + 1;
  if (bytes > kStringArenaBytes) return;
  char* copy = AllocTextCopy(static_cast<uint32_t>(bytes));
  if (copy == nullptr) return;
  std::memcpy(copy, text, bytes);
  font->string = copy;
}

// --------------------------------------------------------------- laying out ---

CPrimFont::CPrimFont() noexcept : CPrim(PRIM_FONT) { header = WithScaleMode(header, 2); }

// The memory stays the arena's; this lets go of the pointers. The count may keep its value, since
// Draw tests the pointers first.
void CPrimFont::Reset() {
  quads = nullptr;
  string = nullptr;
}

int32_t CPrimFont::SetString(TextLayoutContext* context, const char* text, bool clearOutline, float fitWidth) {
  // Taken before the walk, which sets the context's style to 0 at the first icon.
  header = WithOutlineStyle(header, context->outlineStyle);
  const TextLayoutStart start = BeginTextLayout(context, text, fitWidth);
  quads = start.count != 0 ? AllocGlyphQuads(static_cast<uint32_t>(start.count)) : nullptr;
  string = nullptr;
  if (quads == nullptr) {
    count = 0;
    // A narrowed width must not leak into the next string laid out with this context, so both
    // exits restore it.
    context->glyphWidth = start.unshrunkWidth;
    return 0;
  }
  CopyStringToArena(this, text);
  int32_t written = 0;
  count = WalkTextLayout(context, text, [&](const TextCode& code) {
    // Keeps the writes inside the quads reserved from the measured count.
    if (written >= start.count) return false;
    WriteGlyphQuad(*context, code, &quads[written++]);
    // This string keeps the style its header took; later ones start plain.
    if (code.kind == TEXT_CODE_PAD_ICON || code.kind == TEXT_CODE_MARK_ICON) context->outlineStyle = 0;
    return true;
  });
  if (clearOutline) context->outlineStyle = 0;
  context->glyphWidth = start.unshrunkWidth;
  return count;
}

void LayFontText(CPrimFont* font, float x, float y, float glyph, int32_t colour, TEXT_ALIGN_ID align,
                 const char* text, float fitWidth) {
  if (font == nullptr) return;
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x, y}, TextPoint{glyph, glyph}, colour, 0, kMenuTextShadowColour);
  context.alignment = align;
  font->SetString(&context, text != nullptr ? text : "", true, fitWidth);
  font->SetHidden(false);
}

void QueueFontText(CPrimFont* font, float x, float y, float glyph, int32_t colour, TEXT_ALIGN_ID align,
                   const char* text, float fitWidth) {
  if (font == nullptr) return;
  LayFontText(font, x, y, glyph, colour, align, text, fitWidth);
  // The entry's range runs from this primitive to just past it, so it covers one primitive.
  PushDrawEntry(font, font + 1, kMenuTextLayer);
}

// ------------------------------------------------------------------ drawing ---

IOverlayPrim* CPrimFont::Draw(hxgl::CDX9GraphicsDevice* device, IOverlaySource* list) {
  // A hidden text returns without being used up. Its arena pointers age all the same, so lay it
  // out again before showing it in a later frame.
  if (IsHidden() || string == nullptr || quads == nullptr || count == 0) return Next();
  DrawList* drawList = CacheOf(list);
  ApplyDrawStates(device, drawList, nullptr);
  const uint32_t style = PrimOutlineStyle(header);
  for (int32_t i = 0; i < count; ++i) {
    const GlyphQuad& q = quads[i];
    // Glyphs and icons can sit on different textures, so the binding is checked for each quad; a
    // run of glyphs binds once.
    if (q.texture != nullptr && q.texture != drawList->texture) {
      device->SetTexture(0, q.texture);
      drawList->texture = q.texture;
    }
    const float texRect[4] = {q.u0, q.v0, q.u1, q.v1};
    const auto pass = [&](PrimOffset at, PrimColor c) {
      const float rect[4] = {q.x0 + at.x, q.y0 + at.y, q.x1 + at.x, q.y1 + at.y};
      Emit2DRect(texRect, rect, device, c, depth);
    };
    // The shadow and thin outline take the text's alpha; the thick outline
    // keeps the shadow colour's own.
    PrimColor shadow = q.shadowColour;
    shadow.a = alpha;
    DrawOutlinePasses(style, shadow, q.shadowColour, pass);
    PrimColor main = q.colour;
    main.a = alpha;
    // Drawn after the outline passes and at the same depth, so that the text can cover them.
    pass(PrimOffset{0.0f, 0.0f}, main);
  }
  // A text draws once per layout.
  count = 0;
  quads = nullptr;
  string = nullptr;
  return Next();
}
