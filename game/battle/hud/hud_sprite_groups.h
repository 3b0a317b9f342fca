#pragma once
// The HUD windows' fixed member groups of 2D primitives and the two frame
// setters they are filled with. A group is built in raw storage (the
// owner's member memory), each primitive by its own constructor in member
// order, so the group is one range the draw list walks with Next; the
// caller destroys it with std::destroy_at.
//
// The notice banner's icon group and the text panels' group are IconGroup
// and TextGroup (hud_prim_groups.h); ConstructNoticeGroupPrims and
// ConstructHudGroupD build them in the same way.
//
// Sections: the groups, the frame setters.

#include <cstdint>

#include "game/battle/hud/hud_prim_groups.h"
#include "game/ui/emit_2d.h"
#include "game/ui/framed_text_prim.h"
#include "game/ui/prim.h"
#include "game/ui/prim_quad.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch3.h"
#include "game/ui/prim_stretch9.h"

namespace hxgl {
class CDX9TexContext;
}  // namespace hxgl
struct SpriteSheetRecord;

// ------------------------------------------------------------- the groups ---

// Two bars round a quad, a frame, six sprites and a closing sprite.
struct HudGroupA {
  CPrimStretch3 firstBar;
  CPrimQuad quad;
  CPrimStretch3 secondBar;
  CPrimStretch9 frame;
  CPrimSprt sprites[6];
  CPrimSprt last;
};

// Six sprites in three pairs.
struct SixSpriteGroup {
  CPrimSprt pairs[3][2];
};

// A framed caption, a sprite, two quads and a closing sprite.
struct HudGroupC {
  FramedTextPrim caption;
  CPrimSprt first;
  CPrimQuad quads[2];
  CPrimSprt last;
};

// Each returns the group built in `storage`; null for null storage.
HudGroupA* ConstructHudGroupA(void* storage);
SixSpriteGroup* ConstructSixSpriteGroup(void* storage);
HudGroupC* ConstructHudGroupC(void* storage);
IconGroup* ConstructNoticeGroupPrims(void* storage);
TextGroup* ConstructHudGroupD(void* storage);

// ------------------------------------------------------- the frame setters ---

// A frame entry of a sheet takes its texture from the sheet's texture
// table (the context) by the entry's texture index: none when there is no
// table or the index is not below its count. The texture rectangle is set
// either way. Setting a sprite from an entry is SetSpriteTextureAndUV
// (sprite_sheet.h); SetSpriteFrame is the same with the HUD's argument
// order.
inline void SetSpriteFrame(const SpriteSheetRecord& frame, CPrimSprt* sprite, const hxgl::CDX9TexContext* sheet) {
  SetSpriteTextureAndUV(frame, sprite, sheet);
}

// The texture, then the four corner texture coordinates of the entry
// (InitSpriteFromSheet).
void InitSpriteFrame(CPrimQuad* sprite, const SpriteSheetRecord& frame, const hxgl::CDX9TexContext* sheet);

// The six colours of a stretched bar or frame: the main and the shadow
// colour, then the gradient's four corners.
struct StretchFrameColours {
  PrimColor colour;
  PrimColor shadowColour;
  PrimColor gradient[4];
};

// The texture and texture rectangle of the entry, the destination
// (position, position + size), the six colours, and the entry's texture
// width and height as the bar's texture size (its slices are in texels).
void SetStretchFrame(const SpriteSheetRecord& frame, CPrimStretch3* prim, const hxgl::CDX9TexContext* sheet,
                     Point2D position, Point2D size, const StretchFrameColours& colours);
void SetStretchFrame(const SpriteSheetRecord& frame, CPrimStretch9* prim, const hxgl::CDX9TexContext* sheet,
                     Point2D position, Point2D size, const StretchFrameColours& colours);
