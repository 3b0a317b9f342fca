#pragma once
// SpriteSheetRecord: one picture cut out of a texture context, as the UI
// sheets store them (16 bytes, all fields unsigned 16-bit), and the lookups
// the text layout makes on them.
//
// The least form the text layout needs: a record, its texture rectangle and
// its texture. The sheet operations of the sprite kinds come with the
// sprite-sheet code and take this record over.

#include <cstdint>

namespace hxgl {
class CDX9TexContext;
struct S_DX9_GD_TEX_SLOT;
}  // namespace hxgl

struct SpriteSheetRecord {
  uint16_t textureIndex;  // into the sheet's texture context
  uint16_t reserved;
  uint16_t x, y, width, height;  // pixels
  uint16_t textureWidth, textureHeight;
};
static_assert(sizeof(SpriteSheetRecord) == 16);

// u0 = x / texture width, v0 = y / texture height, u1 = u0 + width /
// texture width, v1 = v0 + height / texture height, in single precision.
// A record with a zero texture size gives the empty rectangle at 0 instead
// of a division by zero.
void SheetRecordUV(const SpriteSheetRecord& sheet, float uv[4]);
// The context's texture at the record's index; null without a context or
// for an index at or past its count.
const hxgl::S_DX9_GD_TEX_SLOT* SheetRecordTexture(const hxgl::CDX9TexContext* context,
                                                  const SpriteSheetRecord& sheet);
