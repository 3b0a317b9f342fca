#pragma once
// The HUD's scene block: a primitive block between scene begin and end
// markers. Its contents join with its owner.

#include "game/ui/prim_scene.h"
#include "game/ui/prim_sprt.h"

struct HudSceneBlock {
  CPrimBeginScene begin;
  CPrimSprt sprite;
  CPrimEndScene end;
};
