#pragma once
// The HUD's scene block: a primitive block between scene begin and end
// markers. Its contents join with its owner.

#include <cstdint>

#include "game/ui/prim_scene.h"
#include "game/ui/prim_sprt.h"

struct HudSceneBlock {
  CPrimBeginScene begin;
  CPrimSprt sprite;
  CPrimEndScene end;
  uint8_t flags = 0;
};

// The HUD sheet's record that the scene block's sprite shows.
inline constexpr int32_t kSceneSpriteEntry = 32;
inline constexpr uint8_t kSceneBlockPending = 0x80u;
// Bit 0x80 of the block's flags cleared; the sprite set from record 32 of
// HUD sheet A's first layout at the origin (hidden without the sheet).
void SetupSceneSprite(HudSceneBlock* block);
