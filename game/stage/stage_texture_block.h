#pragma once
// The stage texture block: the textures of a stage's models as one file
// image read from the stage archive, and the model set's texture loader
// that makes device textures from it.
//
// Block layout (little-endian, offsets from the block start):
//
//   12  uint32  T, the offset of the entry-offset table
//   16  uint32  the texture count
//   24  uint32  the size of the level data
//   T           count x uint32: entry i's offset, from T
//   T + 4 count the level data of all textures, back to back, in order
//
// Texture entry (at T + its offset, 20 bytes read): +0 the packed format
// (bits 0..3 must be 0, 4..7 level count, 8..15 format code, 16..19 log2
// width, 20..23 log2 height); +4 a word whose low byte is the texture's
// sampling byte; +19 a byte kept beside it.
//
// Every offset and size is checked against the block before anything is
// made; the loading thread calls these with the graphics device present.

#include <cstdint>

namespace hxgl {
class CDX9Texture;
}  // namespace hxgl

inline constexpr uint32_t kStageTextureBlockHeaderBytes = 28;
inline constexpr uint32_t kStageTextureEntryBytes = 20;

// A texture object of the loader: the device texture made for entry i
// (the created list holds the reference) and the entry's two bytes.
struct StageTextureObject {
  hxgl::CDX9Texture* texture = nullptr;
  uint8_t sampling = 0;
  uint8_t extra = 0;
};

struct StageTextureLoader {
  StageTextureObject* objects = nullptr;
  uint32_t capacity = 0;
  // Where the block's level data is copied before the upload.
  uint8_t* buffer = nullptr;
  uint32_t bufferSize = 0;
  // The device textures this loader made (one reference each).
  hxgl::CDX9Texture** created = nullptr;
  uint32_t createdCount = 0;
  uint32_t createdCapacity = 0;
};

// False when the loader has no texture objects or no buffer, when the
// block's count is not below the loader's capacity, or when the block's
// table, entries or level data leave `size` (or the level data is larger
// than the buffer). Otherwise the created list is emptied (its textures
// released), the level data copied into the buffer, and for each texture
// in order CreateStageTextureFromBlock, then its levels uploaded from the
// running position in the buffer; false at the first texture that cannot
// be made or filled.
bool LoadStageTextureBlock(const uint8_t* block, uint32_t size, StageTextureLoader* loader);
// Texture i: false when its entry leaves the block or its bits 0..3 are
// not 0, when the device refuses the texture (2^width bits x 2^height
// bits, the entry's level count and format, managed) or the created list
// is full; otherwise the texture joins the created list and texture
// object i takes it with the entry's two bytes.
bool CreateStageTextureFromBlock(uint32_t i, StageTextureLoader* loader, const uint8_t* block, uint32_t size);
// The bytes all levels of a packed format take in the level data.
uint64_t StageTextureLevelBytes(uint32_t format);
// Releases every created texture and clears the objects; the arrays stay.
void ClearStageTextureLoader(StageTextureLoader* loader);
