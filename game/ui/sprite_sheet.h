#pragma once
// Sprite sheets: a record names a texture of a texture context and a pixel
// rectangle in it; primitives take their texture and texture rectangle from
// it. Texture coordinates always come from the record's own texture size,
// so a sheet can describe an image padded into a larger texture. A lookup
// never fails: a missing context or an index past its count leaves the
// primitive without a texture (it then draws with whatever the draw list
// bound last, unless its shader mode samples none).
//
// Sections: the record, texture rectangles, sprites, quads, textures from
// memory.

#include <cstdint>

#include "game/ui/emit_2d.h"

namespace hxgl {
class CDX9TexContext;
struct S_DX9_GD_TEX_SLOT;
}  // namespace hxgl

class CPrimSprt;
class CPrimQuad;
class CPrimStretch3;
class CPrimStretch9;

// ---------------------------------------------------------------- the record ---

struct SpriteSheetRecord {
  uint16_t textureIndex = 0;
  uint16_t reserved = 0;
  uint16_t x = 0;
  uint16_t y = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t textureWidth = 0;
  uint16_t textureHeight = 0;
};
static_assert(sizeof(SpriteSheetRecord) == 16);

// The texture the sheet names in `context`; null for a missing context or
// an index past its count.
const hxgl::S_DX9_GD_TEX_SLOT* SheetTexture(const hxgl::CDX9TexContext* context, const SpriteSheetRecord& sheet);

// -------------------------------------------------------- texture rectangles ---

// u0 = x / texture width, v0 = y / texture height, u1 = u0 + width / texture
// width, v1 = v0 + height / texture height, in single precision; a texture
// size of 0 gives 0 rather than a division by it.
struct SheetUV {
  float u0 = 0.0f, v0 = 0.0f, u1 = 0.0f, v1 = 0.0f;
};
SheetUV CalcSheetUV(const SpriteSheetRecord& sheet);
// Into the sprite's texture rectangle.
void CalcSpriteUV(const SpriteSheetRecord& sheet, CPrimSprt* sprite);
void CalcSpriteUVFromSheetEx(const SpriteSheetRecord& sheet, float* u0, float* v0, float* u1, float* v1);
// Into a nine-slice: its texture origin (u0, v0) and, in its stored-only
// pair, the far corner (u1, v1); the slices give the drawn extent.
void CalcSpriteUVFromSheet(const SpriteSheetRecord& sheet, CPrimStretch9* stretch);
// The sheet as a grid of `columns` cells per row, each (width - trimX) /
// columns wide and height - trimY high, numbered row by row: the texture
// rectangle of cell `cell`. Columns of 0 count as 1.
SheetUV CalcSheetCellUV(const SpriteSheetRecord& sheet, int32_t columns, int32_t cell, int32_t trimX, int32_t trimY);

// ------------------------------------------------------------------ sprites ---

// CPrimSprt::SetSprite (prim_sprt.h) takes texture, texture rectangle and
// a rectangle of one layout unit per texel from a sheet.
// Texture (by the sheet's index) and the texture rectangle of a cell.
void SetSpriteFromSheetCell(const SpriteSheetRecord& sheet, const hxgl::CDX9TexContext* context, CPrimSprt* sprite,
                            int32_t columns, int32_t cell, int32_t trimX, int32_t trimY);
// Only the cell's texture rectangle.
void SetSpriteCellUV(const SpriteSheetRecord& sheet, CPrimSprt* sprite, int32_t columns, int32_t cell, int32_t trimX,
                     int32_t trimY);
// Three columns; the rectangle (position, position + size).
void SetSpriteCellAt(const SpriteSheetRecord& sheet, const hxgl::CDX9TexContext* context, CPrimSprt* sprite,
                     int32_t cell, int32_t trimX, int32_t trimY, Point2D position, Point2D size);
// The rectangle (x, y) to (x + width div columns, y + height).
void SetSpriteCellSized(const SpriteSheetRecord& sheet, const hxgl::CDX9TexContext* context, CPrimSprt* sprite,
                        int32_t columns, int32_t cell, int32_t trimX, int32_t trimY, Point2D position);
// Only the rectangle (x, y, x + width, y + height).
void SetSpriteRectFromSheet(Point2D position, const SpriteSheetRecord& sheet, CPrimSprt* sprite);
// Exchanges v0 and v1 (a mirrored image).
void FlipSpriteV(CPrimSprt* sprite);
// As SetSprite with the rectangle (position, position + size).
void SetSpriteFromSheetSized(const SpriteSheetRecord& sheet, CPrimSprt* sprite, Point2D position,
                             const hxgl::CDX9TexContext* context, Point2D size);
// A strip of n frames side by side: the rectangle (x, y) to (x + width div
// n, y + height). n of 0 counts as 1.
void SetSpriteRectFromSheetStrip(Point2D position, CPrimSprt* sprite, const SpriteSheetRecord& sheet, int32_t n);
// Texture (none when out of range), then the texture rectangle.
void SetSpriteTextureAndUV(const SpriteSheetRecord& sheet, CPrimSprt* sprite, const hxgl::CDX9TexContext* context);

// ----------------------------------------------------------------- stretches ---

// Texture (by the sheet's index; none when out of range), the sheet's
// texture rectangle and the destination (position, position + size). The
// nine-slice keeps only the rectangle's top-left corner as its texture
// origin (its slices give the extent); the two further values land in its
// stored-only pair.
void SetStretchFromSheet(const SpriteSheetRecord& sheet, CPrimStretch9* stretch, const hxgl::CDX9TexContext* context,
                         Point2D position, Point2D size);
void SetStretchFromSheet(const SpriteSheetRecord& sheet, CPrimStretch3* stretch, const hxgl::CDX9TexContext* context,
                         Point2D position, Point2D size);

// -------------------------------------------------------------------- quads ---

// Texture, the four corner texture coordinates (InitSpriteFromSheet) and
// the corners of the sheet's own size at `position`.
void SetSpriteFromSheet(CPrimQuad* quad, const hxgl::CDX9TexContext* context, Point2D position,
                        const SpriteSheetRecord& sheet);
void InitSpriteFromSheet(CPrimQuad* quad, const SpriteSheetRecord& sheet);
// Texture (none when out of range) and the four corner texture
// coordinates; the corners stay where they are.
void SetSpriteTextureFromSheet(const SpriteSheetRecord& sheet, CPrimQuad* quad, const hxgl::CDX9TexContext* context);
// Only the four corners.
void SetQuadRectFromSheet(Point2D position, const SpriteSheetRecord& sheet, CPrimQuad* quad);
// Texture, corner texture coordinates and the corners of (position,
// position + size).
void SetQuadFromSheetSized(CPrimQuad* quad, const SpriteSheetRecord& sheet, const hxgl::CDX9TexContext* context,
                           Point2D position, Point2D size);

// ------------------------------------------------------- textures from memory ---

// Reads archive file `fileId` and makes a texture context of it at the
// texture filter setting; the read buffer is freed on every path. Null for
// a missing, empty or unreadable file. The caller owns the context (its
// reference count).
hxgl::CDX9TexContext* LoadTextureFromMemory(int32_t fileId);
// The same for bytes the caller owns.
hxgl::CDX9TexContext* CreateTexContextFromMemory(const void* data, uint32_t size);
