#pragma once
// The user interface's texture-slot table: 47 slots, the first 14 owning a
// texture made at start-up into which pictures are loaded at run time (the
// resource loader fills them), and the staging block those loads are read
// into.
//
// Sections: the table, slots, the process-wide table.

#include <cstdint>

namespace hxgl {
class CDX9TexContext;
class CDX9Texture;
}  // namespace hxgl

struct SpriteSheetRecord;

// ---------------------------------------------------------------- the table ---

inline constexpr int32_t kTextureSlotCount = 47;
inline constexpr int32_t kTextureSlotsWithTextures = 14;
inline constexpr uint32_t kTextureStagingBytes = 0x90000;
// Character ids a slot can hold (slots 4 and 5 show character images).
inline constexpr int32_t kTextureSlotCharacterLimit = 2360;

struct TextureSlot {
  uint32_t imageWidth = 0;
  uint32_t imageHeight = 0;
  uint32_t textureWidth = 0;
  uint32_t textureHeight = 0;
  hxgl::CDX9Texture* texture = nullptr;        // one reference
  hxgl::CDX9TexContext* context = nullptr;     // one reference; wraps `texture`
  int32_t resourceId = -1;
  int32_t characterId = -1;
  uint8_t state = 0;  // 1 while a load is requested
  uint8_t ready = 0;  // 1 when the requested picture is in the texture
};

struct TextureSlotTable {
  TextureSlot slots[kTextureSlotCount];
  // The staging block: 16-byte aligned, from the program heap; capacity 0
  // when it could not be had (every resource load then fails).
  uint8_t* staging = nullptr;
  uint32_t stagingUsed = 0;
  uint32_t stagingCapacity = 0;
  // Alternates between the two halves of a character-image hand-over.
  uint8_t characterHandOver = 0;
};

// Every slot empty: sizes 0, no texture, ids -1, bytes 0.
void ClearTextureSlotTable(TextureSlotTable* table);
// Releases what the table held (as DestroyTextureSlotTable), clears the
// slots, makes the textures of slots 0-13 (each with a one-texture context)
// and takes the staging block. False when a texture
// or the block could not be had; what could be made stays.
bool CreateTextureSlotTable(TextureSlotTable* table);
// Frees the staging block and releases every slot's context and texture;
// the ids become -1.
void DestroyTextureSlotTable(TextureSlotTable* table);

// -------------------------------------------------------------------- slots ---

// A texture of the given size and device format code, a one-texture context
// around it, both stored with the four sizes; whatever the slot held is
// released first (a holder of the old context finds its slot empty). The
// resource id, character id, state and ready bytes stay. False (the slot
// left without a texture) when either cannot be made.
bool LoadTextureSlot(uint32_t format, TextureSlotTable* table, int32_t slot, uint32_t imageWidth,
                     uint32_t imageHeight, uint32_t textureWidth, uint32_t textureHeight);
// Sizes 0, the context's and then the texture's reference dropped, state and
// ready 0, resource id -1; the character id stays. The texture's reference
// goes through RetireSlotTexture.
void ReleaseTextureSlot(int32_t slot, TextureSlotTable* table);
// Drops one reference of `texture` (null does nothing).
void ReleaseTextureRef(hxgl::CDX9Texture* texture);

// A slot's texture the render queue's overlay copies may still point at
// (sprites of pictures up to two frames old, or of an older block a later
// hand-over shows) is kept until no block holds copies taken before its
// release; without a render queue it goes at once. Each call first lets go
// of the retired textures no copy can reach any more. When the list is full
// and the drawer (another thread) holds a picture whose copies may reach a
// kept texture, the call waits until it gives the picture back: the caller
// must not hold the render lock then. Otherwise the oldest entry goes.
void RetireSlotTexture(hxgl::CDX9Texture* texture);
// Lets go of the retired textures no copy can reach any more (the frame
// step calls it once a step); with `all`, of every one (shutdown, when no
// picture is drawn any more).
void CollectRetiredSlotTextures(bool all = false);
// Retired textures still kept.
int32_t CountRetiredSlotTextures();
inline constexpr int32_t kRetiredSlotTextureCapacity = 64;
bool IsTextureSlotFilled(int32_t slot, const TextureSlotTable* table);
// Fills `sheet` with the slot's whole image (index 0, at 0, 0, the image
// size in the texture size) and answers the slot's context. Slots 4 and 5
// holding a character show the character-image renderer's context, with
// the texture size equal to the image size.
hxgl::CDX9TexContext* GetTextureSlotSheet(SpriteSheetRecord* sheet, int32_t slot, const TextureSlotTable* table);

// A render-texture record: five texture references (the first is the
// render target the record is made for).
inline constexpr int32_t kRenderTextureReferences = 5;
// Drops the record's five references, then, under the render lock, makes a
// render-target texture of the given size and device format code into its
// first reference. False (the record empty) when it cannot be made.
bool CreateRenderTexture(hxgl::CDX9Texture* (&record)[kRenderTextureReferences], uint32_t format, uint32_t width,
                         uint32_t height);

// ---------------------------------------------------- the process-wide table ---

// Start-up, in this order: the table object (a program-heap singleton, its
// slots cleared; nothing when it exists), then its textures.
bool CreateTextureSlotTableObject();
bool SetupTextureSlotTextures();
// Shutdown: destroys and frees the table and lets go of every retired
// texture; nothing without one.
void FreeTextureSlotTableObject();
TextureSlotTable* GetTextureSlotTable();
// The forms on the process-wide table; without one they do nothing, answer
// false or return null.
bool IsTextureSlotFilled(int32_t slot);
void ReleaseTextureSlot(int32_t slot);
bool LoadTextureSlot(uint32_t format, int32_t slot, uint32_t imageWidth, uint32_t imageHeight,
                     uint32_t textureWidth, uint32_t textureHeight);
hxgl::CDX9TexContext* GetTextureSlotSheet(SpriteSheetRecord* sheet, int32_t slot);
