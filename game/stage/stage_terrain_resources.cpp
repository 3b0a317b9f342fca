/*
 * Reads a stage's terrain file and fills a StageTerrain record and the current stage set's ground
 * maps from it. LoadStageTerrain drops the record's old data, reads the count word, then the
 * offset table, then the one sub-file the variant picks, and unpacks it. The unpacked bytes are a
 * container of their own, which LoadStageTerrainResources passes through LoadSteps and then
 * releases. A step that fails stops the load and leaves the earlier results in the record, where
 * ReleaseStageTerrainData or the next load drops them.
 */
#include "game/stage/stage_terrain_resources.h"

#include <cstring>

#include "engine/core/memory/program_heap.h"
#include "game/data/archive/linkdata_archive.h"
#include "game/data/archive/linkdata_compressed_entry.h"
#include "game/render/frame/shader_slot_table.h"
#include "game/stage/stage_files.h"
#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/scene/terrain/blend_map_terrain.h"
#include "game/data/archive/linkdata_container.h"
#include "game/render/frame/render_queue.h"
#include "game/stage/stage_ground_maps.h"
#include "game/stage/stage_services.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_shader.h"
#include "game/stage/stage_terrain.h"

namespace {

// The morph start of the terrain's lists (clamped to 1 by the queue).
constexpr float kTerrainListBlend = 10.0f;

// An absent or empty sub-file gives null, which LoadSteps treats as a failed load, so neither
// texture is optional.
hxgl::CDX9TexContext* ReadTexture(const LinkDataContainer& container, uint32_t n) {
  const void* bytes = container.GetSubFile(n);
  const uint32_t size = container.GetSubFileSize(n);
  if (bytes == nullptr || size == 0) return nullptr;
  return GetStageServices().createFilteredTexContext(bytes, size);
}

// Enter and leave must be given the same lock pointer, and nothing may return between them. With
// no graphics device that pointer is null for both calls.
hxgl::CBlendMapTerrain* ReadTerrain(const LinkDataContainer& container, hxgl::IMemoryAllocator* allocator) {
  const void* bytes = container.GetSubFile(kTerrainSubFileTerrain);
  const uint32_t size = container.GetSubFileSize(kTerrainSubFileTerrain);
  if (bytes == nullptr || size == 0) return nullptr;
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  hxgl::CDX9CriticalSection* lock = device != nullptr ? device->GetLock() : nullptr;
  hxgl::CByteArrayInputStream stream;
  stream.Open(bytes, size);
  EnterLockOrGlobal(lock);
  hxgl::CBlendMapTerrain* terrain = hxgl::CBlendMapTerrain::CreateFromStream(&stream, device, allocator);
  LeaveLockOrGlobal(lock);
  return terrain;
}

bool LoadSteps(StageTerrain* record, const LinkDataContainer& container) {
  // The adopt call runs before the null test, so a failed read hands null to the record as well.
  hxgl::CDX9TexContext* a = ReadTexture(container, kTerrainSubFileTextureA);
  hxgl::AdoptTexContext(&record->textureA, a);
  if (a == nullptr) return false;
  hxgl::CDX9TexContext* b = ReadTexture(container, kTerrainSubFileTextureB);
  hxgl::AdoptTexContext(&record->textureB, b);
  if (b == nullptr) return false;

  hxgl::CBlendMapTerrain* terrain = ReadTerrain(container, record->allocator);
  if (terrain == nullptr) return false;
  // The previous terrain is let go once its replacement exists, so a failed read keeps the old
  // pointer. The record adds no reference of its own to the created terrain; its release gives up
  // the one kept here.
  if (record->terrain != nullptr) record->terrain->Release();
  record->terrain = terrain;

  if (record->shaders != nullptr) {
    for (int32_t k = 0; k < kStageTerrainShaderCount; ++k) {
      const uint32_t n = kTerrainSubFileFirstShader + static_cast<uint32_t>(k);
      // Both the result and the shader pointer are tested, because record 0's shader is passed to
      // the terrain below. With k = 2 the sub-file is 5 + 2 = 7.
      if (!CreateStageShader(&record->shaders[k], kStageShaderKindTerrain, kShaderSlotFreeIndex,
                             container.GetSubFile(n), container.GetSubFileSize(n)) ||
          record->shaders[k].shader == nullptr) {
        return false;
      }
    }
  }

  // The lists the terrain is drawn through, per view and block; a stage
  // loaded without a render queue (a tool, a test) draws nothing.
  if (RenderQueue* queue = GetRenderQueue()) {
    if (!queue->CreateTerrainLists(terrain, kTerrainListBlend)) return false;
  }
  // These are the terrain's own references beside the record's, so the record can drop its
  // textures without taking them from the terrain.
  hxgl::HoldTexContext(&terrain->layerTextures, record->textureA);
  hxgl::HoldTexContext(&terrain->secondTextures, record->textureB);
  if (record->shaders != nullptr) terrain->SetShader(record->shaders[0].shader);

  // The two maps are reached through the current stage set, not through the record, so the set
  // being loaded has to be the current one. ReleaseStageTerrainData finds them the same way.
  if (StageEnvMap* envMap = GetCurStageSetSlot2()) {
    if (!LoadStageEnvMap(container.GetSubFileSize(kTerrainSubFileEnvMap), container.GetSubFile(kTerrainSubFileEnvMap),
                         envMap)) {
      return false;
    }
  }
  if (StagePatternMap* patternMap = GetCurStageSetSlot3()) {
    if (!LoadStagePatternMap(container.GetSubFileSize(kTerrainSubFilePatternMap),
                             container.GetSubFile(kTerrainSubFilePatternMap), patternMap)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool LoadStageTerrainResources(StageTerrain* terrain, LinkDataContainer* container) {
  if (container == nullptr) return false;
  // A null record is folded into the result instead of returning early, so the container is still
  // released. The caller must not use the container's contents afterwards.
  const bool loaded = terrain != nullptr && LoadSteps(terrain, *container);
  container->Release();
  return loaded;
}

// ------------------------------------------------- the terrain file

const StageFileBases kStageTerrainFiles = {935, 71655, 73440};

namespace {

// The count word, then an offset and a size per sub-file.
constexpr uint32_t kTableHeaderBytes = 4;
constexpr uint32_t kTableEntryBytes = 8;
// The compressed entry's header: block size, block count, unpacked total.
constexpr uint32_t kEntryTotalOffset = 8;
constexpr uint32_t kEntryHeaderBytes = 12;

// Copies the bytes because the address need not be aligned for a 32-bit read.
uint32_t Word(const uint8_t* at) {
  uint32_t word = 0;
  std::memcpy(&word, at, sizeof(word));
  return word;
}

// A program-heap block freed when the holder goes.
struct HeapBlock {
  void* data = nullptr;
  ~HeapBlock() {
    if (data != nullptr) GetProgramHeap().heap.Free(data);
  }
};

// The caller guarantees at least the 4 count bytes. Entry n starts at 4 + 8n, so entry 2 starts at
// byte 20 and needs a table of 28 bytes. The position is computed in 64 bits so that a large n
// cannot wrap past the bounds test. On false the outputs are left as they were.
bool ListedEntry(const uint8_t* table, uint32_t tableBytes, uint32_t n, uint32_t* offset, uint32_t* size) {
  const uint32_t count = Word(table);
  if (n >= count) return false;
  const uint64_t at = kTableHeaderBytes + uint64_t{n} * kTableEntryBytes;
  if (at + kTableEntryBytes > tableBytes) return false;
  *offset = Word(table + at);
  *size = Word(table + at + 4);
  return true;
}

}  // namespace

bool PickStageTerrainSubFile(const uint8_t* table, uint32_t tableBytes, int32_t variant, uint32_t* offset,
                             uint32_t* size) {
  if (table == nullptr || tableBytes < kTableHeaderBytes || offset == nullptr || size == nullptr) return false;
  // Variant 1 looks at entry 2. If that entry is listed with size 0, the outputs have already been
  // written, and the fallback to entry 0 overwrites them.
  if (variant >= 0 && variant < kStageVariantCount &&
      ListedEntry(table, tableBytes, static_cast<uint32_t>(variant) + 1, offset, size) && *size != 0) {
    return true;
  }
  return ListedEntry(table, tableBytes, 0, offset, size) && *size != 0;
}

bool LoadStageTerrain(int32_t stageNumber, StageTerrain* terrain, int32_t variant) {
  if (terrain == nullptr) return false;
  ReleaseStageTerrainData(terrain);
  // The shaders too: a record that still holds one refuses the new one.
  if (terrain->shaders != nullptr) {
    for (int32_t k = 0; k < kStageTerrainShaderCount; ++k) EmptyStageShader(&terrain->shaders[k]);
  }
  const int32_t id = StageFileId(kStageTerrainFiles, stageNumber);
  const uint32_t fileSize = GetLinkDataFileSize(id);
  if (fileSize < kTableHeaderBytes) return false;
  uint8_t countBytes[kTableHeaderBytes] = {};
  if (LoadLinkDataFile(id, countBytes, 0, kTableHeaderBytes) == nullptr) return false;
  const uint32_t count = Word(countBytes);
  // Widened before multiplying: a count of 0x20000000 would wrap to a 4-byte table in 32 bits. The
  // test against the file size also makes the later casts to 32 bits lossless.
  const uint64_t tableBytes = kTableHeaderBytes + uint64_t{count} * kTableEntryBytes;
  if (count == 0 || tableBytes > fileSize) return false;

  HeapBlock table;
  // With a null destination the loader returns a block, which the holder frees on each return
  // path.
  table.data = LoadLinkDataFile(id, nullptr, 0, static_cast<uint32_t>(tableBytes));
  if (table.data == nullptr) return false;
  uint32_t offset = 0;
  uint32_t stored = 0;
  if (!PickStageTerrainSubFile(static_cast<const uint8_t*>(table.data), static_cast<uint32_t>(tableBytes), variant,
                               &offset, &stored)) {
    return false;
  }
  // An offset at or past the end would read from byte 0; a range leaving
  // the file is refused here instead.
  if (stored < kEntryHeaderBytes || offset >= fileSize || stored > fileSize - offset) return false;

  HeapBlock packed;
  packed.data = LoadLinkDataFile(id, nullptr, offset, stored);
  if (packed.data == nullptr) return false;
  // The stored size was checked to be at least 12, so the word at bytes 8 to 11 lies inside the
  // packed block.
  const uint32_t unpackedSize = Word(static_cast<const uint8_t*>(packed.data) + kEntryTotalOffset);
  if (unpackedSize == 0) return false;
  HeapBlock unpacked;
  unpacked.data = GetProgramHeap().heap.AllocAligned(unpackedSize, 16);
  if (unpacked.data == nullptr) return false;
  if (!InflateLinkDataEntry(packed.data, stored, unpacked.data, unpackedSize)) return false;
  // The packed bytes go before the terrain is built from the unpacked ones.
  GetProgramHeap().heap.Free(packed.data);
  // Cleared so that the holder's destructor does not free the block a second time.
  packed.data = nullptr;

  // Declared after the unpacked buffer and so destroyed before it, while the bytes it is attached
  // to still exist.
  LinkDataContainer container;
  if (!container.Attach(0, unpacked.data, unpackedSize)) return false;
  return LoadStageTerrainResources(terrain, &container);
}
