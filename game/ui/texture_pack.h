#pragma once
// The front-end texture pack: the title's and the main menu's full-screen
// pictures, read from one file of the archive. The file holds a 32-bit
// count, then per picture a 32-bit offset and a 32-bit size (from the start
// of the file); each picture's bytes are one texture container whose
// textures are the picture's 256-pixel tiles (5 x 3).
//
// Sections: the file table, the pack, the front-end sprite sheets.

#include <cstdint>

#include "game/ui/prim_sprt.h"
#include "game/ui/sheet_sprites.h"

namespace hxgl {
class CDX9TexContext;
}  // namespace hxgl

// ---------------------------------------------------------- the file table ---

inline constexpr int32_t kTexturePackMaxPictures = 300;

struct TexturePackEntry {
  uint32_t offset = 0;
  uint32_t size = 0;
};

// The table of a pack file of `size` bytes into `entries` (room for
// kTexturePackMaxPictures). The count, or -1 for a file too short for its
// table, a count above the maximum, or a picture outside the file.
int32_t ParseTexturePackTable(const void* data, uint32_t size, TexturePackEntry* entries);

// ---------------------------------------------------------------- the pack ---

inline constexpr uint8_t kTexturePackInUse = 0x1;
inline constexpr uint8_t kTexturePackVisible = 0x2;
inline constexpr uint8_t kTexturePackLoaded = 0x4;

struct TexturePack {
  uint8_t flags = 0;
  int32_t count = 0;
  hxgl::CDX9TexContext* pictures[kTexturePackMaxPictures] = {};
  // The first picture's tiles as DrawTexturePack queues them.
  CPrimSprt tiles[kPictureTiles];
};

// The process-wide front-end pack.
TexturePack* GetFrontTexturePack();

// Releases what the pack held, then makes one texture context per picture
// of the file in `data`. False, with nothing held, for a damaged table or a
// picture that cannot be made; the flags are the caller's.
bool LoadTexturePack(const void* data, uint32_t size, TexturePack* pack);
// Hides the tiles and releases every picture.
void ReleaseTexturePack(TexturePack* pack);
// While the pack is visible: its first picture's tiles on the 2D draw list.
void DrawTexturePack(TexturePack* pack);

// ------------------------------------------------ the front-end sprite sheets ---

// The title's two-sheet sprite record comes with the front-end pack: sheet
// s is picture s + 1 (picture 0 is the screen's own background), one entry
// per texture of that picture, each covering its whole texture.
inline constexpr int32_t kFrontSheetMaxEntries = 64;

// Fills the process-wide record from the front-end pack (made once, filled
// again on every call); a picture the pack lacks leaves its sheet without
// textures or entries. Returns the record.
const SheetSpriteRecord* CreateFrontSpriteSheets();
// The record once created and until released, else null.
const SheetSpriteRecord* GetFrontSpriteSheets();
// Forgets the record and the pack's pictures it points at; nothing reads
// them once the pack has let them go (the title's release runs both).
void ReleaseFrontSpriteSheets();
