/*
 * Makes device textures from a single block that holds the texture entries and their level data.
 * LoadStageTextureBlock checks the block's shape, empties the loader, copies the level data into
 * the loader's buffer, then creates and fills one texture after another. The level data carries no
 * offsets, so a running position advanced by the computed size of each texture finds the next one,
 * and entry order matters. After a failure partway, the textures already made stay in the created
 * list until ClearStageTextureLoader runs.
 */
#include "game/stage/stage_texture_block.h"

#include <cstring>

#include "engine/core/files/le_bytes.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/texture_level_helpers.h"
#include "pf/gfx.h"

namespace {

struct BlockShape {
  uint32_t table = 0;
  uint32_t count = 0;
  uint32_t dataSize = 0;
  uint32_t dataStart = 0;
};

// The level data follows the offset table directly, so one test of its end covers the table too.
// With T = 28, a count of 3 and 100 data bytes, the data starts at 40 and the block needs 140
// bytes. EntryAt relies on this when it reads the table without a test of its own.
bool ReadShape(const uint8_t* block, uint32_t size, BlockShape* shape) {
  if (block == nullptr || size < kStageTextureBlockHeaderBytes) return false;
  shape->table = LoadLe32(block + 12);
  shape->count = LoadLe32(block + 16);
  shape->dataSize = LoadLe32(block + 24);
  const uint64_t dataStart = uint64_t{shape->table} + 4ull * shape->count;
  if (dataStart + shape->dataSize > size) return false;
  shape->dataStart = static_cast<uint32_t>(dataStart);
  return true;
}

// Entry i's offset in the block, when its 20 bytes lie inside it.
bool EntryAt(const uint8_t* block, uint32_t size, const BlockShape& shape, uint32_t i, uint32_t* at) {
  if (i >= shape.count) return false;
  // 32-bit arithmetic, as the block's offsets wrap: entries may lie before
  // the table as well as after the level data.
  const uint64_t entry = static_cast<uint32_t>(shape.table + LoadLe32(block + shape.table + 4 * i));
  if (entry + kStageTextureEntryBytes > size) return false;
  *at = static_cast<uint32_t>(entry);
  return true;
}

}  // namespace

uint64_t StageTextureLevelBytes(uint32_t format) {
  const uint32_t levels = (format >> 4) & 0xF;
  uint64_t total = 0;
  for (uint32_t level = 0; level < levels; ++level) {
    uint32_t rowBytes = 0;
    uint32_t rows = 0;
    hxgl::TextureLevelRows(format, level, &rowBytes, &rows);
    // Widened before multiplying so that a large level cannot wrap the sum. A level count of 0
    // gives 0 bytes.
    total += uint64_t{rowBytes} * rows;
  }
  return total;
}

// The created list owns the references, so the objects' texture pointers are simply reset. The
// whole capacity is reset because CreateStageTextureFromBlock can fill any index below it.
void ClearStageTextureLoader(StageTextureLoader* loader) {
  if (loader == nullptr) return;
  for (uint32_t i = 0; loader->created != nullptr && i < loader->createdCount; ++i) {
    if (loader->created[i] != nullptr) loader->created[i]->Release();
    loader->created[i] = nullptr;
  }
  loader->createdCount = 0;
  for (uint32_t i = 0; loader->objects != nullptr && i < loader->capacity; ++i) loader->objects[i] = StageTextureObject{};
}

bool CreateStageTextureFromBlock(uint32_t i, StageTextureLoader* loader, const uint8_t* block, uint32_t size) {
  BlockShape shape;
  uint32_t at = 0;
  if (loader == nullptr || loader->objects == nullptr || i >= loader->capacity) return false;
  if (!ReadShape(block, size, &shape) || !EntryAt(block, size, shape, i, &at)) return false;
  const uint32_t format = LoadLe32(block + at);
  if ((format & 0xF) != 0) return false;
  // Room in the list is checked before the device is asked, so a texture that gets made can be
  // recorded and later released.
  if (loader->created == nullptr || loader->createdCount >= loader->createdCapacity) return false;
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr) return false;
  hxgl::CDX9Texture* texture = nullptr;
  {
    hxgl::CDX9DeviceLockScope hold(device);
    // Width and height are stored as powers of two: fields of 8 and 7 give 256 x 128.
    texture = device->CreateMipTexture(1u << ((format >> 16) & 0xF), 1u << ((format >> 20) & 0xF), (format >> 4) & 0xF,
                                       (format >> 8) & 0xFF);
  }
  if (texture == nullptr) return false;
  // A second call for the same index appends another texture and redirects the object; the first
  // stays listed until the loader is cleared.
  loader->created[loader->createdCount++] = texture;
  StageTextureObject& object = loader->objects[i];
  object.texture = texture;
  object.sampling = static_cast<uint8_t>(LoadLe32(block + at + 4) & 0xFF);
  object.extra = block[at + 19];
  return true;
}

bool LoadStageTextureBlock(const uint8_t* block, uint32_t size, StageTextureLoader* loader) {
  if (loader == nullptr || loader->objects == nullptr || loader->buffer == nullptr) return false;
  BlockShape shape;
  if (!ReadShape(block, size, &shape)) return false;
  // The count must stay below the capacity, so 64 objects take at most 63 textures. These tests
  // come before the clear, so a block refused here leaves the loader's current textures alone.
  if (shape.count >= loader->capacity || shape.dataSize > loader->bufferSize) return false;
  ClearStageTextureLoader(loader);
  std::memcpy(loader->buffer, block + shape.dataStart, shape.dataSize);
  uint64_t position = 0;
  for (uint32_t i = 0; i < shape.count; ++i) {
    if (!CreateStageTextureFromBlock(i, loader, block, size)) return false;
    uint32_t at = 0;
    (void)EntryAt(block, size, shape, i, &at);
    const uint32_t words[2] = {LoadLe32(block + at), LoadLe32(block + at + 4)};
    const uint64_t bytes = StageTextureLevelBytes(words[0]);
    // Tested before the upload, which keeps the read inside the copied data and makes the cast of
    // the size lossless. At position 80 of 100 bytes, a texture of 30 is refused.
    if (position + bytes > shape.dataSize) return false;
    auto* d3d = static_cast<pf::gfx::CTexture9*>(loader->objects[i].texture->slot.texture);
    if (!hxgl::UploadTextureLevels(words, loader->buffer + position, static_cast<uint32_t>(bytes), d3d, 0)) return false;
    position += bytes;
  }
  return true;
}
