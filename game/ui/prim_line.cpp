#include "game/ui/prim_line.h"

#include "game/ui/emit_2d.h"

CPrimLine::CPrimLine() : CPrim(PRIM_LINE), colour(ToLinearColor(255, 255, 255, 255)) {
  header = WithShaderMode(header, kPrimShaderModeUntextured);
}

IOverlayPrim* CPrimLine::Draw(hxgl::CDX9GraphicsDevice* device, IOverlaySource* list) {
  if (IsHidden()) return Next();
  // A line samples no texture: the bound one stays as it is.
  ApplyDrawStates(device, CacheOf(list), nullptr);
  Emit2DLine(device, x0, y0, x1, y1, colour, depth);
  return Next();
}
