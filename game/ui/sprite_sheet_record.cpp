/*
 * Turns a sheet record into what a textured primitive needs, its texture coordinates and its
 * texture slot.
 */
#include "game/ui/sprite_sheet_record.h"

#include "engine/gfx/dx9_tex_context.h"

void SheetRecordUV(const SpriteSheetRecord& sheet, float uv[4]) {
  if (sheet.textureWidth == 0 || sheet.textureHeight == 0) {
    uv[0] = uv[1] = uv[2] = uv[3] = 0.0f;
    return;
  }
  const float tw = static_cast<float>(sheet.textureWidth);
  const float th = static_cast<float>(sheet.textureHeight);
  uv[0] = static_cast<float>(sheet.x) / tw;
  uv[1] = static_cast<float>(sheet.y) / th;
  // The far corner builds on the near one: x 64 and width 32 in a 256 wide texture give 0.25 and
  // 0.375.
  uv[2] = uv[0] + static_cast<float>(sheet.width) / tw;
  uv[3] = uv[1] + static_cast<float>(sheet.height) / th;
}

const hxgl::S_DX9_GD_TEX_SLOT* SheetRecordTexture(const hxgl::CDX9TexContext* context,
                                                  const SpriteSheetRecord& sheet) {
  if (context == nullptr) return nullptr;
  return context->GetSlot(sheet.textureIndex);
}
