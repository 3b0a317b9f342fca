/*
 * Manages the lifetime of the two HUD sheet holders and reads records out of their layouts.
 * EnsureHudSheets comes first, since the getters just look the holders up and may return null; the
 * record lookup accepts that null and reports false.
 */
#include "game/battle/hud/hud_sheets.h"

#include <cstring>

#include "engine/gfx/dx9_tex_context.h"
#include "game/battle/hud/portrait_slots.h"
#include "game/data/state/link_tex_set.h"

bool EnsureHudSheets() {
  // Sheet A loads as it is made; sheet B's holder is made and loaded by
  // its own entry.
  (void)CreateLinkTexSet(LINK_TEX_SET_28576);
  LoadLinkTexSet25888();
  const LinkTexSet* a = GetHudSheetA();
  const LinkTexSet* b = GetHudSheetB();
  // The second textures are not part of the test, as sheet B has none; a true result says nothing
  // about sheet A's second one.
  return a != nullptr && b != nullptr && a->textureA != nullptr && b->textureA != nullptr;
}

LinkTexSet* GetHudSheetA() { return GetLinkTexSet(LINK_TEX_SET_28576); }
LinkTexSet* GetHudSheetB() { return GetLinkTexSet(LINK_TEX_SET_25888); }

bool GetHudSheetEntry(const LinkTexSet* sheet, int32_t half, int32_t index, SpriteSheetRecord* out) {
  if (out == nullptr) return false;
  *out = SpriteSheetRecord{};
  if (sheet == nullptr || half < 0 || half > 1 || index < 0 || index >= kHudSheetEntries) return false;
  // Ties the index bound to the buffer size, so an index that passes the check above cannot read
  // past the layout.
  static_assert(kHudSheetEntries * sizeof(SpriteSheetRecord) == LinkTexSet::kDataBytes);
  const uint8_t* data = half == 0 ? sheet->dataA : sheet->dataB;
  // Records lie back to back in a byte array, 16 bytes each (16,384 / 1,024), so index 3 starts at
  // byte 48.
  std::memcpy(out, data + static_cast<size_t>(index) * sizeof(SpriteSheetRecord), sizeof(SpriteSheetRecord));
  return true;
}

void ReleaseHudSheets(PortraitSlots* portraits) {
  if (portraits != nullptr) {
    for (auto& player : portraits->textures) {
      // The loop variable is a reference to the slot pointer, so the call gets the address of the
      // slot itself and not of a copy.
      for (hxgl::CDX9TexContext*& texture : player) hxgl::HoldTexContext(&texture, nullptr);
    }
  }
  ReleaseLinkTexSet25888();
  ReleaseLinkTexSet(LINK_TEX_SET_28576);
}
