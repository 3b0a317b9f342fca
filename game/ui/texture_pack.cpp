/*
 * Turns a pack file into one texture context per picture, queues the first picture as background
 * tiles and describes the next two as sprite sheets. LoadTexturePack has ParseTexturePackTable
 * check the whole table before it makes any picture. CreateFrontSpriteSheets reads the
 * process-wide pack, so it must run after the load, and again after each reload, because its
 * record only borrows the pack's pictures.
 */
#include "game/ui/texture_pack.h"

#include <cstring>

#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/sprite_sheet.h"

namespace {

// Copies the bytes because a word in the file need not be aligned. It checks no bounds; the caller
// must have done so.
uint32_t ReadWord(const uint8_t* bytes, uint32_t at) {
  uint32_t value = 0;
  std::memcpy(&value, bytes + at, sizeof value);
  return value;
}

TexturePack g_frontPack;

// The record's sheets point into `entries`, so the two must live together; a copy of this struct
// would still point at the original's entries.
struct FrontSpriteSheets {
  SheetSpriteRecord record;
  SpriteSheetRecord entries[2][kFrontSheetMaxEntries] = {};
  bool created = false;
};
FrontSpriteSheets g_frontSheets;

}  // namespace

// ---------------------------------------------------------- the file table ---

int32_t ParseTexturePackTable(const void* data, uint32_t size, TexturePackEntry* entries) {
  if (data == nullptr || entries == nullptr || size < 4) return -1;
  const auto* bytes = static_cast<const uint8_t*>(data);
  const uint32_t count = ReadWord(bytes, 0);
  if (count > static_cast<uint32_t>(kTexturePackMaxPictures)) return -1;
  // The table alone must fit before any entry is read.
  if (static_cast<uint64_t>(4) + static_cast<uint64_t>(count) * 8 > size) return -1;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t offset = ReadWord(bytes, 4 + 8 * i);
    const uint32_t length = ReadWord(bytes, 8 + 8 * i);
    // Added in 64 bits: offset 0xFFFFFFF0 with length 0x20 would wrap to 0x10 in 32 bits and pass.
    if (static_cast<uint64_t>(offset) + length > size) return -1;
    entries[i] = {offset, length};
  }
  return static_cast<int32_t>(count);
}

// ---------------------------------------------------------------- the pack ---

TexturePack* GetFrontTexturePack() { return &g_frontPack; }

bool LoadTexturePack(const void* data, uint32_t size, TexturePack* pack) {
  if (pack == nullptr) return false;
  ReleaseTexturePack(pack);
  TexturePackEntry entries[kTexturePackMaxPictures];
  const int32_t count = ParseTexturePackTable(data, size, entries);
  if (count < 0) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (int32_t i = 0; i < count; ++i) {
    hxgl::CDX9TexContext* picture = CreateTexContextFromMemory(bytes + entries[i].offset, entries[i].size);
    if (picture == nullptr) {
      ReleaseTexturePack(pack);
      return false;
    }
    pack->pictures[i] = picture;
    // Counted one by one, so that a failure on a later picture releases exactly those already
    // made.
    pack->count = i + 1;
  }
  return true;
}

// Leaves the flags alone; a second call finds count 0 and has no picture to release.
void ReleaseTexturePack(TexturePack* pack) {
  if (pack == nullptr) return;
  HideSprites(pack->tiles, kPictureTiles);
  for (int32_t i = 0; i < pack->count; ++i) hxgl::AdoptTexContext(&pack->pictures[i], nullptr);
  pack->count = 0;
}

void DrawTexturePack(TexturePack* pack) {
  if (pack == nullptr || (pack->flags & kTexturePackVisible) == 0) return;
  LayoutPictureTiles(pack->tiles, pack->count > 0 ? pack->pictures[0] : nullptr);
  PushDrawEntry(&pack->tiles[0], &pack->tiles[kPictureTiles], kDrawLayerAll);
}

// ------------------------------------------------ the front-end sprite sheets ---

const SheetSpriteRecord* CreateFrontSpriteSheets() {
  FrontSpriteSheets& sheets = g_frontSheets;
  sheets.record = SheetSpriteRecord{};
  const TexturePack& pack = g_frontPack;
  // A pack of two pictures fills sheet 0 from picture 1 and leaves sheet 1 empty.
  for (int32_t s = 0; s < 2; ++s) {
    const int32_t picture = s + 1;
    const hxgl::CDX9TexContext* context =
        picture < pack.count && picture < kTexturePackMaxPictures ? pack.pictures[picture] : nullptr;
    SheetSpriteSheet& sheet = sheets.record.sheets[s];
    sheet.textures = context;
    sheet.entries = sheets.entries[s];
    if (context == nullptr) continue;
    const uint32_t slots = context->GetSlotCount();
    // Compared unsigned before the cast; 70 slots give 64 entries, the room in the array.
    const int32_t count = slots < static_cast<uint32_t>(kFrontSheetMaxEntries) ? static_cast<int32_t>(slots)
                                                                                : kFrontSheetMaxEntries;
    for (int32_t i = 0; i < count; ++i) {
      const hxgl::S_DX9_GD_TEX_SLOT* slot = context->GetSlot(static_cast<uint32_t>(i));
      SpriteSheetRecord& entry = sheets.entries[s][i];
      entry = SpriteSheetRecord{};
      entry.textureIndex = static_cast<uint16_t>(i);
      // An empty slot keeps its entry with zero sizes, so entry i still stands for texture i.
      if (slot != nullptr) {
        entry.width = entry.textureWidth = slot->width;
        entry.height = entry.textureHeight = slot->height;
      }
    }
    sheet.entryCount = count;
  }
  // Set even when both pictures were lacking; GetFrontSpriteSheets then returns a record with
  // empty sheets, not null.
  sheets.created = true;
  return &sheets.record;
}

const SheetSpriteRecord* GetFrontSpriteSheets() { return g_frontSheets.created ? &g_frontSheets.record : nullptr; }

void ReleaseFrontSpriteSheets() {
  g_frontSheets.record = SheetSpriteRecord{};
  g_frontSheets.created = false;
}
