/*
 * Builds the HUD's primitive groups in memory supplied by the caller and fills single primitives
 * from sheet records. The construct functions share one template that differs just in the group
 * type. The stretch setters for bars and frames both let SetStretchFromSheet place the primitive,
 * then run a common finishing step for colours and texture size.
 */
#include "game/battle/hud/hud_sprite_groups.h"

#include <memory>

#include "game/ui/sprite_sheet.h"

// Sections: the groups, the frame setters.

// ------------------------------------------------------------- the groups ---

namespace {

template <typename Group>
Group* Build(void* storage) {
  // Placement construction allocates nothing: the storage must be large enough and aligned for
  // Group, and it stays the caller's to free after the group is destroyed. Null passes through, so
  // a failed allocation can be handed in unchecked.
  return storage != nullptr ? std::construct_at(static_cast<Group*>(storage)) : nullptr;
}

// A template because the bar and the frame are separate types that share these field names; a new
// Stretch type needs the same fields.
template <typename Stretch>
void FinishStretchFrame(const SpriteSheetRecord& frame, Stretch* prim, const StretchFrameColours& colours) {
  prim->colour = colours.colour;
  prim->shadowColour = colours.shadowColour;
  for (int32_t i = 0; i < 4; ++i) prim->gradientColours[i] = colours.gradient[i];
  // The size is that of the whole texture, not of the entry's rectangle, because slices measured
  // in texels need it to become texture coordinates.
  prim->textureWidth = static_cast<float>(frame.textureWidth);
  prim->textureHeight = static_cast<float>(frame.textureHeight);
}

}  // namespace

HudGroupA* ConstructHudGroupA(void* storage) { return Build<HudGroupA>(storage); }

SixSpriteGroup* ConstructSixSpriteGroup(void* storage) { return Build<SixSpriteGroup>(storage); }

HudGroupC* ConstructHudGroupC(void* storage) { return Build<HudGroupC>(storage); }

IconGroup* ConstructNoticeGroupPrims(void* storage) { return Build<IconGroup>(storage); }

TextGroup* ConstructHudGroupD(void* storage) { return Build<TextGroup>(storage); }

// ------------------------------------------------------- the frame setters ---

void InitSpriteFrame(CPrimQuad* sprite, const SpriteSheetRecord& frame, const hxgl::CDX9TexContext* sheet) {
  if (sprite == nullptr) return;
  // The record's texture index picks the texture from the sheet's table and may yield null; the
  // coordinates are still set on the next line.
  sprite->texture = SheetTexture(sheet, frame);
  InitSpriteFromSheet(sprite, frame);
}

void SetStretchFrame(const SpriteSheetRecord& frame, CPrimStretch3* prim, const hxgl::CDX9TexContext* sheet,
                     Point2D position, Point2D size, const StretchFrameColours& colours) {
  if (prim == nullptr) return;
  SetStretchFromSheet(frame, prim, sheet, position, size);
  FinishStretchFrame(frame, prim, colours);
}

void SetStretchFrame(const SpriteSheetRecord& frame, CPrimStretch9* prim, const hxgl::CDX9TexContext* sheet,
                     Point2D position, Point2D size, const StretchFrameColours& colours) {
  if (prim == nullptr) return;
  SetStretchFromSheet(frame, prim, sheet, position, size);
  FinishStretchFrame(frame, prim, colours);
}
