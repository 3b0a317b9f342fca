#include "game/ui/font_system.h"

// Sections: creation, style and lookups, the name glyph cache.

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/data/archive/linkdata_archive.h"
#include "game/data/state/state_services.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/ui_services.h"

namespace {

FontSystem* g_font = nullptr;

constexpr uint32_t kSpaceCode = 0xA140;
constexpr uint32_t kFallbackCode = 0xA1AF;
// The display setting word for which the first device flag is clear.
constexpr uint32_t kFlagSettingWord = 0x200000;
// The shell's display setting word is not kept by the settings block yet;
// the flags are set as for any other word.
constexpr uint32_t kUnknownSettingWord = 0;
constexpr float kDefaultGlyphSize = 32.0f;
constexpr int32_t kDefaultTextColour = 14;

// The archive's texture loader, the one the texture holders use (a "GT1G"
// container read whole at the texture filter setting).
hxgl::CDX9TexContext* LoadFontTexture(int32_t fileId) {
  const auto load = GetStateServices().textureHolders.loadTexture;
  return load != nullptr ? load(fileId) : nullptr;
}

// The code table is the glyph container's extra data; a container without
// one (or a damaged one) leaves the table empty and every character draws
// as the fallback glyph.
void ReadCodesOf(const hxgl::CDX9TexContext* context, GlyphCodeTable* codes) {
  const hxgl::S_DX9_GD_TEX_CTX_LIST* node = context->GetListNode();
  if (node == nullptr) {
    codes->count = 0;
    return;
  }
  ReadGlyphCodeTable(node->extra, node->extraBytes, codes);
}

// File 39 into the sheet records: what fits, the rest zero.
void ReadSheetRecords(FontSystem* font) {
  std::fill(std::begin(font->sheet), std::end(font->sheet), SpriteSheetRecord{});
  font->sheetCount = 0;
  const uint32_t size = GetLinkDataFileSize(kSheetRecordFileId);
  const uint32_t bytes = size < sizeof(font->sheet) ? size : static_cast<uint32_t>(sizeof(font->sheet));
  const uint32_t whole = bytes / sizeof(SpriteSheetRecord) * sizeof(SpriteSheetRecord);
  if (whole == 0) return;
  if (LoadLinkDataFile(kSheetRecordFileId, font->sheet, 0, whole) == nullptr) {
    std::fill(std::begin(font->sheet), std::end(font->sheet), SpriteSheetRecord{});
    return;
  }
  font->sheetCount = whole / sizeof(SpriteSheetRecord);
}

// The glyphs of the first `max` byte pairs of `text` (the space glyph for
// the rest); answers the pair count, limited to `max` when `limit` is set.
uint32_t CacheName(const FontSystem* font, const char* text, uint16_t* glyphs, uint32_t max, bool limit) {
  const size_t length = text != nullptr ? std::strlen(text) : 0;
  const size_t pairs = length / 2;
  const uint32_t shown = pairs < max ? static_cast<uint32_t>(pairs) : max;
  for (uint32_t j = 0; j < max; ++j) {
    if (j < shown) {
      const auto lead = static_cast<uint8_t>(text[2 * j]);
      const auto trail = static_cast<uint8_t>(text[2 * j + 1]);
      glyphs[j] = LookupGlyph(lead * 256u + trail, font);
    } else {
      glyphs[j] = font->spaceGlyph;
    }
  }
  if (limit) return shown;
  // A count byte holds at most 255 pairs.
  return pairs < 255 ? static_cast<uint32_t>(pairs) : 255;
}

}  // namespace

// ----------------------------------------------------------------- creation ---

FontSystem* GetFontSystem() { return g_font; }

TextLayoutContext* SharedTextStyleOr(TextLayoutContext* local) {
  return g_font != nullptr ? &g_font->context : local;
}

bool CreateFontSystem() {
  if (g_font != nullptr) return true;
  // Value-initialised: every member zero, the code table's own defaults.
  g_font = NewOnProgramHeap<FontSystem>();
  if (g_font == nullptr) return false;
  InitFontSystem(g_font);
  return true;
}

bool InitFontSystem(FontSystem* font) {
  font->glyphContext = LoadFontTexture(kGlyphTextureFileId);
  if (font->glyphContext == nullptr) return false;
  font->glyphTexture = font->glyphContext->GetSlot(0);
  ReadCodesOf(font->glyphContext, &font->codes);
  font->sheetContext = LoadFontTexture(kSheetTextureFileId);
  if (font->sheetContext == nullptr) return false;
  ReadSheetRecords(font);
  const bool flagSetting = kUnknownSettingWord == kFlagSettingWord;
  font->deviceFlagA = flagSetting ? 0 : 1;
  font->deviceFlagB = flagSetting ? 1 : 0;
  // Looked up before the fallback exists: a font without these codes
  // answers glyph 0 for them.
  font->fallbackGlyph = 0;
  font->spaceGlyph = LookupGlyph(kSpaceCode, font);
  font->fallbackGlyph = LookupGlyph(kFallbackCode, font);
  BuildNameGlyphCache(font);
  SetTextStyle(&font->context, TextPoint{0.0f, 0.0f}, TextPoint{kDefaultGlyphSize, kDefaultGlyphSize},
               kDefaultTextColour, 0, kDefaultTextColour);
  return true;
}

void ReleaseFontSystem() {
  if (g_font == nullptr) return;
  hxgl::HoldTexContext(&g_font->glyphContext, nullptr);
  hxgl::HoldTexContext(&g_font->sheetContext, nullptr);
  DeleteOnProgramHeap(g_font);
  g_font = nullptr;
}

// ------------------------------------------------------- style and lookups ---

void SetTextStyle(TextLayoutContext* context, TextPoint position, TextPoint glyphSize, int32_t mainColour,
                  uint8_t flag, int32_t shadowColour) {
  context->penX = context->originX = position.x;
  context->penY = context->originY = position.y;
  context->glyphWidth = glyphSize.x;
  context->glyphHeight = glyphSize.y;
  context->halfWidth = glyphSize.x * 0.5f;
  context->singleHeight = glyphSize.y;
  context->scale = glyphSize.x * 0.03125f;
  context->lineSpacing = 0.0f;
  context->widthLimit = 1280.0f;
  context->depth = 0.0f;
  context->mainColour = context->mainColourDefault = mainColour;
  context->shadowColour = context->shadowColourDefault = shadowColour;
  context->outlineStyle = 0;
  context->alignment = TEXT_ALIGN_LEFT;
  context->wrap = 0;
  context->spaceAdvance = 8.0f;
  context->unused = 0;
  context->aColours[0] = context->aColours[1] = flag != 0 ? 10 : 3;
  context->aColours[2] = context->aColours[3] = flag != 0 ? 3 : 10;
  context->aColours[4] = 13;
  context->aColours[5] = 12;
  context->aColours[6] = 11;
}

GlyphCellUv GlyphCellRect(uint16_t glyph) {
  GlyphCellUv uv;
  uv.u0 = static_cast<float>(glyph % 64) / kGlyphCellColumns;
  uv.v0 = static_cast<float>(glyph / 64) / kGlyphCellRows;
  uv.u1 = uv.u0 + 1.0f / kGlyphCellColumns;
  uv.v1 = uv.v0 + 1.0f / kGlyphCellRows;
  return uv;
}

void SetGlyphCellSprite(CPrimSprt* sprite, const FontSystem& font, uint16_t glyph) {
  const GlyphCellUv uv = GlyphCellRect(glyph);
  sprite->texture = font.glyphTexture;
  sprite->u0 = uv.u0;
  sprite->v0 = uv.v0;
  sprite->u1 = uv.u1;
  sprite->v1 = uv.v1;
}

uint16_t LookupGlyph(uint32_t code, const FontSystem* font) {
  if (font == nullptr) return 0;
  return FindGlyphIndex(font->codes, code, font->fallbackGlyph);
}

int32_t DecodeCodeDigit(uint8_t byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'A' && byte <= 'Z') return byte - 'A' + 10;
  if (byte >= 'a' && byte <= 'z') return byte - 'a' + 36;
  return 0;
}

PrimColor GetTextColourEntry(int32_t index) {
  const uint32_t* table = GetUiServices().textColours();
  if (table == nullptr || index < 0 || index >= kTextStyleColours) return PrimColor{0, 0, 0, 255};
  uint8_t bytes[4];
  std::memcpy(bytes, &table[index], sizeof(bytes));
  return PrimColor{bytes[0], bytes[1], bytes[2], bytes[3]};
}

// --------------------------------------------------------- name glyph cache ---

void BuildNameGlyphCache(FontSystem* font) {
  NameGlyphCache& cache = font->nameCache;
  // Row k holds person k's name; the edit officers' rows start blank and
  // fill through RefreshEditNameGlyphCache.
  constexpr int32_t kFirstEditPerson = kEditNameFirstRow - kNameCacheFirstRow;
  for (int32_t k = 0; k < kNameCacheRows; ++k) {
    const bool edit = k >= kFirstEditPerson && k < kFirstEditPerson + kEditNameSlots;
    const char* text = edit ? "" : GetPersonName(k);
    cache.counts[k] = static_cast<uint8_t>(CacheName(font, text, cache.glyphs[k], kNameCacheGlyphs, true));
  }
  for (int32_t k = 0; k < kLongNameRows; ++k) {
    const char* text = GetMainText(kLongNameFirstRow + k);
    cache.longCounts[k] = static_cast<uint8_t>(CacheName(font, text, cache.longGlyphs[k], kLongNameGlyphs, false));
  }
}

void RefreshEditNameGlyphCache() {
  FontSystem* font = g_font;
  if (font == nullptr) return;
  NameGlyphCache& cache = font->nameCache;
  for (int32_t slot = 0; slot < kEditNameSlots; ++slot) {
    const int32_t person = kEditNameFirstRow - kNameCacheFirstRow + slot;
    cache.counts[person] =
        static_cast<uint8_t>(CacheName(font, GetPersonName(person), cache.glyphs[person], kNameCacheGlyphs, true));
  }
}
