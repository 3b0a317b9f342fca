/*
 * Fills sprites owned by the caller and computes a blink value, keeping no state between calls.
 * The two record setters differ only in the sheet index they hand to one helper, which either
 * hides the sprite or sets it up through CPrimSprt::SetSprite. Picture tiles use no record: each
 * takes a whole texture straight from a slot of the context.
 */
#include "game/ui/sheet_sprites.h"

#include <cmath>

#include "engine/gfx/dx9_tex_context.h"
#include "engine/core/math/math_constants.h"
#include "game/ui/prim_sprt.h"

namespace {

// The record's sheet `sheet` (0 or 1), entry `entry`; a missing record or
// entry hides the sprite rather than showing a stale picture.
void SetFromRecord(const SheetSpriteRecord* record, int32_t sheet, int32_t entry, CPrimSprt* sprite,
                   Point2D position, Point2D offset) {
  if (sprite == nullptr) return;
  const SheetSpriteSheet* from = record != nullptr ? &record->sheets[sheet] : nullptr;
  if (from == nullptr || from->entries == nullptr || entry < 0 || entry >= from->entryCount) {
    sprite->SetHidden(true);
    return;
  }
  // SetSprite finds no texture for an index past the table's count.
  sprite->SetSprite(from->textures, from->entries[entry], position.x + offset.x, position.y + offset.y);
  // An earlier miss may have left the sprite hidden, and SetSprite sets only texture, UVs and
  // rectangle.
  sprite->SetHidden(false);
}

}  // namespace

void SetSheetSprite(int32_t entry, CPrimSprt* sprite, Point2D position, const SheetSpriteRecord* record,
                    Point2D offset) {
  SetFromRecord(record, 0, entry, sprite, position, offset);
}

void SetSheetSpriteB(int32_t entry, CPrimSprt* sprite, Point2D position, const SheetSpriteRecord* record,
                     Point2D offset) {
  SetFromRecord(record, 1, entry, sprite, position, offset);
}

void LayoutPictureTiles(CPrimSprt tiles[kPictureTiles], const hxgl::CDX9TexContext* picture) {
  const int32_t count = picture != nullptr ? static_cast<int32_t>(picture->GetSlotCount()) : 0;
  for (int32_t i = 0; i < kPictureTiles; ++i) {
    CPrimSprt& tile = tiles[i];
    if (i >= count) {
      // Cleared as well as hidden, so the tile keeps no pointer into an earlier picture.
      tile.texture = nullptr;
      tile.SetHidden(true);
      continue;
    }
    tile.texture = picture->GetSlot(static_cast<uint32_t>(i));
    tile.u0 = tile.v0 = 0.0f;
    tile.u1 = tile.v1 = 1.0f;
    tile.x0 = kPictureTileSize * static_cast<float>(i % kPictureTileColumns);
    tile.y0 = kPictureTileSize * static_cast<float>(i / kPictureTileColumns);
    tile.x1 = tile.x0 + kPictureTileSize;
    tile.y1 = tile.y0 + kPictureTileSize;
    tile.SetHidden(false);
  }
}

int32_t PulseAlpha(int32_t t, int32_t floor) {
  // The second modulo brings negative counters into 0..99: t = -1 gives 99.
  const int32_t k = ((t % 100) + 100) % 100;
  // The curve peaks at u = 49, reached at k = 50. k = 48 and k = 49 give u = 48 and 50, equally
  // far from the peak, so both yield the same value.
  const int32_t u = k <= 48 ? k : 99 - k;
  const float base = static_cast<float>(floor);
  const float value =
      base + (1.0f - std::cos(hxgl::kPi * static_cast<float>(u) / 49.0f)) * (255.0f - base) * 0.5f;
  const int32_t truncated = static_cast<int32_t>(value);
  // The clamp matters for a floor outside 0..255: 300 at t = 0 returns 255.
  return truncated < 0 ? 0 : (truncated > 255 ? 255 : truncated);
}
