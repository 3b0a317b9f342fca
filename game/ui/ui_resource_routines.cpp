/*
 * Small helpers that check their arguments, then pass the work to the resource-slot, sprite and
 * colour routines. The forms without a table parameter fetch the process-wide table on each call
 * and may pass on null.
 */
#include "game/ui/ui_resource_routines.h"

#include "game/ui/prim.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/resource_slots.h"
#include "game/ui/texture_slots.h"

// ----------------------------------------------------------- resource slots ---

bool IsResourceSlot34Ready(const TextureSlotTable* table) { return IsResourceSlotReady(table, 34); }
bool IsResourceSlot34Ready() { return IsResourceSlot34Ready(GetTextureSlotTable()); }

void RequestSlotPicture(TextureSlotTable* table, int32_t n, int32_t picture) {
  if (n < 0 || n >= kWayoflifePictureSlots) return;
  const int32_t slot = kFirstWayoflifePictureSlot + n;
  // A slot without its texture has nothing to load the picture into.
  if (!IsTextureSlotFilled(slot, table)) return;
  // With n 1 and picture 5, slot 33 asks for resource 29713; picture 100 is out of range and gives
  // 29708.
  SetResourceSlot(table, slot, GetRangedResourceId(kResourceRangeB, picture));
}

void RequestSlotPicture(int32_t n, int32_t picture) { RequestSlotPicture(GetTextureSlotTable(), n, picture); }

void RequestSlot31Picture(TextureSlotTable* table, int32_t picture) {
  // Unlike RequestSlotPicture, this does not first test whether the slot has a texture.
  SetResourceSlot(table, kLifeTitlePictureSlot, GetRangedResourceId(kResourceRangeC, picture));
}

void RequestSlot31Picture(int32_t picture) { RequestSlot31Picture(GetTextureSlotTable(), picture); }

// --------------------------------------------------------------- primitives ---

void HidePrimsSpan56(CPrim* first) {
  // The second argument is a span in bytes, not a number of primitives.
  if (first != nullptr) HidePrimRange(first, static_cast<uint32_t>(sizeof(CPrimSprt)));
}

void HidePrims8(CPrimSprt* block) {
  if (block != nullptr) HideSprites(block, kHidePrimsBlock);
}

void TintSpriteByChannel(int32_t channel, CPrimSprt* sprite) {
  if (sprite == nullptr) return;
  uint8_t r = 128, g = 128, b = 128;
  if (channel == 0) r = 255;
  if (channel == 1) g = 255;
  if (channel == 2) b = 255;
  // The old alpha is read before the assignment replaces the colour, so a half-faded sprite stays
  // half-faded.
  sprite->colour = ToLinearColor(r, g, b, sprite->colour.a);
}
