#pragma once
// CPrimFont: a laid-out text as one primitive. SetString lays a CP950
// string out with the current text style into glyph quads of this frame's
// text arena; the 2D pass draws them once, and the primitive then forgets
// them: a text is laid out again every frame it shows.

#include <cstdint>
#include <new>

#include "game/ui/font_system.h"
#include "game/ui/prim.h"
#include "game/ui/text_arena.h"
#include "game/ui/text_layout.h"

class CPrimFont : public CPrim {
 public:
  // Kind 4 with scale mode 2 (depth preset 3): no quads, no string, depth
  // 0, alpha 255.
  CPrimFont() noexcept;

  IOverlayPrim* Draw(hxgl::CDX9GraphicsDevice* device, IOverlaySource* list) override;
  IOverlayPrim* Next() override { return this + 1; }
  // Forgets the quads and the string copy without drawing.
  void Reset() override;
  uint32_t ByteSize() const override { return sizeof(CPrimFont); }
  IOverlayPrim* CloneInto(void* memory) const override { return new (memory) CPrimFont(*this); }

  // Lays `text` out with `context`: the context's outline style goes into
  // the header; the text is measured (limit 1280), narrowed to `fitWidth`
  // when it is wider and the context does not wrap (fitWidth 0 or less: no
  // limit), aligned, and written as one quad per glyph and icon. Answers
  // the quads written: 0 for an empty text or when the frame's arena has
  // no room (the primitive then draws nothing this frame). The context
  // keeps the moved origin and the pen where the text ended; with
  // `clearOutline` its outline style becomes 0.
  int32_t SetString(TextLayoutContext* context, const char* text, bool clearOutline, float fitWidth);
  // The digit font's characters of `text` (the others are skipped), icons
  // and newlines, without line breaking: see sprite_text.h.
  int32_t SetDigitString(TextLayoutContext* context, const char* text, bool clearOutline, float fitWidth);
  // The button-guide bar's text: glyphs as SetString, pad icons at their
  // full size: see sprite_text.h.
  int32_t SetGuideString(TextLayoutContext* context, const char* text);

  // Pointers into the frame's arenas, valid until the frame after next.
  GlyphQuad* quads = nullptr;
  float depth = 0.0f;
  const char* string = nullptr;
  int32_t count = 0;
  uint8_t alpha = 255;
};

// The plain text the menus lay out each frame: `text` (null: the empty
// text) at (x, y) with square glyphs of `glyph` in `colour`, shadow colour
// 14, `align`, narrowed to `fitWidth` when that is above 0; the primitive
// is shown and queued on draw layer 0. A null font does nothing.
void QueueFontText(CPrimFont* font, float x, float y, float glyph, int32_t colour, TEXT_ALIGN_ID align,
                   const char* text, float fitWidth);
// The same text laid out and shown, not queued: for a window that queues
// its primitives as one block. A null font does nothing.
void LayFontText(CPrimFont* font, float x, float y, float glyph, int32_t colour, TEXT_ALIGN_ID align,
                 const char* text, float fitWidth = 0.0f);

// Copies `text` with its terminating zero into the frame's string arena
// and stores the copy in `font` (null, nothing copied, without the arena
// or room).
void CopyStringToArena(CPrimFont* font, const char* text);

// Writes the quad of a glyph or icon `code` at the context's pen (used by
// every layout over the context): a double-byte glyph, a single-byte cell,
// the "*" cell of other bytes, or a pad or mark icon from the UI sheets
// (white, or a text colour for marks 2..11; no shadow).
void WriteGlyphQuad(const TextLayoutContext& context, const TextCode& code, GlyphQuad* quad);
