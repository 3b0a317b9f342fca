#pragma once
// Two-sheet sprite records of the front-end screens (the title's and the
// main menu's), the picture tiles of full-screen pictures and the front
// end's blink curve.
//
// A record holds two sheets; each sheet is a texture table and its 16-byte
// entries (the entry's first word is the texture index). An entry past the
// sheet, or a texture index past the table, leaves the sprite without a
// texture: nothing read from a damaged record is drawn as data.

#include <cstdint>

#include "game/ui/emit_2d.h"
#include "game/ui/sprite_sheet.h"

namespace hxgl {
class CDX9TexContext;
}  // namespace hxgl

class CPrimSprt;

struct SheetSpriteSheet {
  const hxgl::CDX9TexContext* textures = nullptr;
  const SpriteSheetRecord* entries = nullptr;
  int32_t entryCount = 0;
};

struct SheetSpriteRecord {
  SheetSpriteSheet sheets[2];
};

// Sets `sprite` from entry `entry` of the record's first (SetSheetSprite)
// or second (SetSheetSpriteB) sheet, at position + offset, the entry's own
// size, and shows it. A missing record or entry hides the sprite.
void SetSheetSprite(int32_t entry, CPrimSprt* sprite, Point2D position, const SheetSpriteRecord* record,
                    Point2D offset);
void SetSheetSpriteB(int32_t entry, CPrimSprt* sprite, Point2D position, const SheetSpriteRecord* record,
                     Point2D offset);

// A full-screen picture is 5 columns by 3 rows of 256-pixel tiles.
inline constexpr int32_t kPictureTileColumns = 5;
inline constexpr int32_t kPictureTileRows = 3;
inline constexpr int32_t kPictureTiles = kPictureTileColumns * kPictureTileRows;
inline constexpr float kPictureTileSize = 256.0f;
// Tile i at (256 (i mod 5), 256 (i div 5)) with texture i of `picture`;
// every tile hidden without a picture, a tile past the picture's textures
// hidden too.
void LayoutPictureTiles(CPrimSprt tiles[kPictureTiles], const hxgl::CDX9TexContext* picture);

// The blink curve over a 100-tick counter: `floor` at t = 0, 255 at t = 50
// and back to `floor` at t = 99, cosine-shaped; t outside 0..99 is taken
// modulo 100.
int32_t PulseAlpha(int32_t t, int32_t floor);
