/*
 * Turns sheet records, which give a pixel rectangle within a texture, into the texture pointer,
 * UVs and screen rectangle of sprites, quads and stretches. SheetTexture picks the texture,
 * CalcSheetUV or CalcSheetCellUV scales pixels to UVs, and small helpers store the results in the
 * primitive. The setters differ in which of these three parts they write, so a caller can refresh
 * one part and keep the others. Nothing here changes a primitive's hidden flag. The last functions
 * create a texture context from bytes in memory or from an archive file.
 */
#include "game/ui/sprite_sheet.h"

#include "engine/gfx/dx9_tex_context.h"
#include "game/data/archive/whole_link_data_file.h"
#include "game/ui/prim_quad.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch3.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/ui_services.h"

// Sections: the record, texture rectangles, sprites, quads, stretches,
// textures from memory.

// ---------------------------------------------------------------- the record ---

const hxgl::S_DX9_GD_TEX_SLOT* SheetTexture(const hxgl::CDX9TexContext* context, const SpriteSheetRecord& sheet) {
  // The slot count is itself the first bad index: with 4 slots, 0..3 are served and 4 gives null.
  // The setters store that null as the primitive's texture and still fill in the UVs.
  if (context == nullptr || sheet.textureIndex >= context->GetSlotCount()) return nullptr;
  return context->GetSlot(sheet.textureIndex);
}

// -------------------------------------------------------- texture rectangles ---

namespace {

// A record with a texture size of 0 gets UV 0 instead of a division by zero.
float Over(float value, uint16_t size) { return size != 0 ? value / static_cast<float>(size) : 0.0f; }

void SetRect(CPrimSprt* sprite, float x0, float y0, float x1, float y1) {
  sprite->x0 = x0;
  sprite->y0 = y0;
  sprite->x1 = x1;
  sprite->y1 = y1;
}

void SetUV(CPrimSprt* sprite, const SheetUV& uv) {
  sprite->u0 = uv.u0;
  sprite->v0 = uv.v0;
  sprite->u1 = uv.u1;
  sprite->v1 = uv.v1;
}

// Corner order is row by row: (x0, y0), (x1, y0), (x0, y1), (x1, y1). InitSpriteFromSheet writes
// its texcoords in the same order, and the two must change together or the picture is twisted.
void SetCorners(CPrimQuad* quad, float x0, float y0, float x1, float y1) {
  quad->positions[0] = {x0, y0};
  quad->positions[1] = {x1, y0};
  quad->positions[2] = {x0, y1};
  quad->positions[3] = {x1, y1};
}

}  // namespace

SheetUV CalcSheetUV(const SpriteSheetRecord& sheet) {
  SheetUV uv;
  // For example x = 64 and width = 32 in a texture 256 wide give u0 = 0.25 and u1 = 0.25 + 0.125 =
  // 0.375.
  uv.u0 = Over(static_cast<float>(sheet.x), sheet.textureWidth);
  uv.v0 = Over(static_cast<float>(sheet.y), sheet.textureHeight);
  uv.u1 = uv.u0 + Over(static_cast<float>(sheet.width), sheet.textureWidth);
  uv.v1 = uv.v0 + Over(static_cast<float>(sheet.height), sheet.textureHeight);
  return uv;
}

void CalcSpriteUV(const SpriteSheetRecord& sheet, CPrimSprt* sprite) { SetUV(sprite, CalcSheetUV(sheet)); }

void CalcSpriteUVFromSheetEx(const SpriteSheetRecord& sheet, float* u0, float* v0, float* u1, float* v1) {
  const SheetUV uv = CalcSheetUV(sheet);
  *u0 = uv.u0;
  *v0 = uv.v0;
  *u1 = uv.u1;
  *v1 = uv.v1;
}

void CalcSpriteUVFromSheet(const SpriteSheetRecord& sheet, CPrimStretch9* stretch) {
  CalcSpriteUVFromSheetEx(sheet, &stretch->u0, &stretch->v0, &stretch->unusedScale[0], &stretch->unusedScale[1]);
}

SheetUV CalcSheetCellUV(const SpriteSheetRecord& sheet, int32_t columns, int32_t cell, int32_t trimX, int32_t trimY) {
  // Both the division and the modulo below need a column count of at least 1.
  if (columns <= 0) columns = 1;
  if (cell < 0) cell = 0;
  // The trim comes off the whole entry before it is split: width 100, trimX 4 and 3 columns give
  // cells 32 wide. The height is not split, so one cell is as tall as the trimmed entry.
  const float cellWidth = static_cast<float>(static_cast<int32_t>(sheet.width) - trimX) / static_cast<float>(columns);
  const float cellHeight = static_cast<float>(static_cast<int32_t>(sheet.height) - trimY);
  SheetUV uv;
  // Cells run across, then down. With 3 columns, cell 4 is column 1 of row 1: it starts one cell
  // width to the right of the entry's x and one trimmed height below its y.
  uv.u0 = Over(static_cast<float>(sheet.x) + static_cast<float>(cell % columns) * cellWidth, sheet.textureWidth);
  uv.v0 = Over(static_cast<float>(sheet.y) + static_cast<float>(cell / columns) * cellHeight, sheet.textureHeight);
  uv.u1 = uv.u0 + Over(cellWidth, sheet.textureWidth);
  uv.v1 = uv.v0 + Over(cellHeight, sheet.textureHeight);
  return uv;
}

// ------------------------------------------------------------------ sprites ---

void CPrimSprt::SetSprite(const hxgl::CDX9TexContext* context, const SpriteSheetRecord& sheet, float x, float y) {
  // The rectangle takes the entry's own pixel size, so the picture is drawn unscaled.
  texture = SheetTexture(context, sheet);
  CalcSpriteUV(sheet, this);
  SetRect(this, x, y, x + sheet.width, y + sheet.height);
}

void SetSpriteFromSheetCell(const SpriteSheetRecord& sheet, const hxgl::CDX9TexContext* context, CPrimSprt* sprite,
                            int32_t columns, int32_t cell, int32_t trimX, int32_t trimY) {
  // The rectangle is left alone; SetSpriteCellAt and SetSpriteCellSized add it after this call.
  sprite->texture = SheetTexture(context, sheet);
  SetSpriteCellUV(sheet, sprite, columns, cell, trimX, trimY);
}

void SetSpriteCellUV(const SpriteSheetRecord& sheet, CPrimSprt* sprite, int32_t columns, int32_t cell, int32_t trimX,
                     int32_t trimY) {
  // Enough to switch cells of the same entry, as texture and rectangle stay as they are.
  SetUV(sprite, CalcSheetCellUV(sheet, columns, cell, trimX, trimY));
}

void SetSpriteCellAt(const SpriteSheetRecord& sheet, const hxgl::CDX9TexContext* context, CPrimSprt* sprite,
                     int32_t cell, int32_t trimX, int32_t trimY, Point2D position, Point2D size) {
  // The column count is fixed at 3 here, so cell 3 already falls in the second row.
  SetSpriteFromSheetCell(sheet, context, sprite, 3, cell, trimX, trimY);
  SetRect(sprite, position.x, position.y, position.x + size.x, position.y + size.y);
}

void SetSpriteCellSized(const SpriteSheetRecord& sheet, const hxgl::CDX9TexContext* context, CPrimSprt* sprite,
                        int32_t columns, int32_t cell, int32_t trimX, int32_t trimY, Point2D position) {
  SetSpriteFromSheetCell(sheet, context, sprite, columns, cell, trimX, trimY);
  // The same fallback as in CalcSheetCellUV, so the rectangle and the UVs agree on the number of
  // columns.
  const int32_t n = columns > 0 ? columns : 1;
  // Whole-number division, without the trim: width 100 in 3 columns is drawn 33 wide. The trims
  // affect only the UVs.
  SetRect(sprite, position.x, position.y, position.x + static_cast<float>(sheet.width / n),
          position.y + sheet.height);
}

void SetSpriteRectFromSheet(Point2D position, const SpriteSheetRecord& sheet, CPrimSprt* sprite) {
  SetRect(sprite, position.x, position.y, position.x + sheet.width, position.y + sheet.height);
}

// Mirrors the picture top to bottom by exchanging the v values. Call it after the UVs are set,
// since each UV setter overwrites the flip, and only once, since a second call undoes it.
void FlipSpriteV(CPrimSprt* sprite) {
  const float v0 = sprite->v0;
  sprite->v0 = sprite->v1;
  sprite->v1 = v0;
}

void SetSpriteFromSheetSized(const SpriteSheetRecord& sheet, CPrimSprt* sprite, Point2D position,
                             const hxgl::CDX9TexContext* context, Point2D size) {
  sprite->texture = SheetTexture(context, sheet);
  CalcSpriteUV(sheet, sprite);
  // The UVs cover the whole entry whatever `size` is, so a size other than the entry's scales the
  // picture.
  SetRect(sprite, position.x, position.y, position.x + size.x, position.y + size.y);
}

void SetSpriteRectFromSheetStrip(Point2D position, CPrimSprt* sprite, const SpriteSheetRecord& sheet, int32_t n) {
  // Only the width is divided among the `n` cells; the height stays the entry's. The UVs are not
  // touched and have to be set separately, for instance by SetSpriteCellUV.
  if (n <= 0) n = 1;
  SetRect(sprite, position.x, position.y, position.x + static_cast<float>(sheet.width / n),
          position.y + sheet.height);
}

void SetSpriteTextureAndUV(const SpriteSheetRecord& sheet, CPrimSprt* sprite, const hxgl::CDX9TexContext* context) {
  sprite->texture = SheetTexture(context, sheet);
  CalcSpriteUV(sheet, sprite);
}

// -------------------------------------------------------------------- quads ---

void InitSpriteFromSheet(CPrimQuad* quad, const SpriteSheetRecord& sheet) {
  const SheetUV uv = CalcSheetUV(sheet);
  quad->texcoords[0] = {uv.u0, uv.v0};
  quad->texcoords[1] = {uv.u1, uv.v0};
  quad->texcoords[2] = {uv.u0, uv.v1};
  quad->texcoords[3] = {uv.u1, uv.v1};
}

void SetSpriteFromSheet(CPrimQuad* quad, const hxgl::CDX9TexContext* context, Point2D position,
                        const SpriteSheetRecord& sheet) {
  quad->texture = SheetTexture(context, sheet);
  InitSpriteFromSheet(quad, sheet);
  SetQuadRectFromSheet(position, sheet, quad);
}

void SetSpriteTextureFromSheet(const SpriteSheetRecord& sheet, CPrimQuad* quad, const hxgl::CDX9TexContext* context) {
  // The corner positions stay, so a quad that is already placed can change its picture.
  quad->texture = SheetTexture(context, sheet);
  InitSpriteFromSheet(quad, sheet);
}

void SetQuadRectFromSheet(Point2D position, const SpriteSheetRecord& sheet, CPrimQuad* quad) {
  SetCorners(quad, position.x, position.y, position.x + sheet.width, position.y + sheet.height);
}

void SetQuadFromSheetSized(CPrimQuad* quad, const SpriteSheetRecord& sheet, const hxgl::CDX9TexContext* context,
                           Point2D position, Point2D size) {
  quad->texture = SheetTexture(context, sheet);
  InitSpriteFromSheet(quad, sheet);
  SetCorners(quad, position.x, position.y, position.x + size.x, position.y + size.y);
}

// ----------------------------------------------------------------- stretches ---

void SetStretchFromSheet(const SpriteSheetRecord& sheet, CPrimStretch9* stretch, const hxgl::CDX9TexContext* context,
                         Point2D position, Point2D size) {
  stretch->texture = SheetTexture(context, sheet);
  CalcSpriteUVFromSheet(sheet, stretch);
  stretch->x0 = position.x;
  stretch->y0 = position.y;
  // The stretch stores its far corner, not its size: position 100 with size 50 ends at 150.
  stretch->x1 = position.x + size.x;
  stretch->y1 = position.y + size.y;
}

void SetStretchFromSheet(const SpriteSheetRecord& sheet, CPrimStretch3* stretch, const hxgl::CDX9TexContext* context,
                         Point2D position, Point2D size) {
  stretch->texture = SheetTexture(context, sheet);
  // A CPrimStretch3 takes both UV corners, so the entry's full rectangle is written to it.
  CalcSpriteUVFromSheetEx(sheet, &stretch->u0, &stretch->v0, &stretch->u1, &stretch->v1);
  stretch->x0 = position.x;
  stretch->y0 = position.y;
  stretch->x1 = position.x + size.x;
  stretch->y1 = position.y + size.y;
}

// ------------------------------------------------------- textures from memory ---

hxgl::CDX9TexContext* CreateTexContextFromMemory(const void* data, uint32_t size) {
  // Empty input, such as a file that yielded no data, returns null without calling the service.
  if (data == nullptr || size == 0) return nullptr;
  return GetUiServices().createTexContext(data, size);
}

hxgl::CDX9TexContext* LoadTextureFromMemory(int32_t fileId) {
  // The file object lives until the return, so its bytes are still there while the context is
  // being created from them.
  WholeLinkDataFile file(fileId);
  return CreateTexContextFromMemory(file.data(), file.size());
}
