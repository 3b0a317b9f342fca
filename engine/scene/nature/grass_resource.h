#pragma once
// hxgl::grass::CGrassResource and hxgl::grass::CGrassElement: one kind of
// grass (its texture atlas layout and its blade types) as the stage's grass
// loader creates it in a grass scene.

#include <cstdint>

#include "engine/core/memory/resource.h"

namespace hxgl {
class IMemoryAllocator;
}

namespace hxgl::grass {

class CScene;
class CGrassResource;

// The nine words of a blade type, in the order the stage data lists them.
struct S_GRASS_ELEMENT_PARAMS {
  uint32_t atlasRow;
  uint32_t atlasColumn;
  float widthMin;
  float widthRange;
  float heightMin;
  float heightRange;
  float density;          // blades per 10000 square units at level density 1
  float edgeWidthScale;   // size at a border with another kind of grass
  float edgeHeightScale;
};
static_assert(sizeof(S_GRASS_ELEMENT_PARAMS) == 36);

// A resource keeps the blade counts of each element per block: 32 at most.
inline constexpr uint32_t kGrassMaxElements = 32;
inline constexpr uint32_t kGrassResourceSlots = 32;

class CGrassElement : public CResource {
 public:
  CGrassElement(IMemoryAllocator* allocator, CGrassResource* resource, uint32_t index,
                const S_GRASS_ELEMENT_PARAMS& params);
  void Destroy() override;
  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }

  // --- fields, in order ---
  IMemoryAllocator* allocator;
  CGrassResource* resource;  // not referenced: the resource owns the element
  uint32_t index;
  S_GRASS_ELEMENT_PARAMS params;
};

class CGrassResource : public CResource {
 public:
  CGrassResource(IMemoryAllocator* allocator, CScene* scene, uint32_t atlasRows, uint32_t atlasColumns);
  ~CGrassResource() override;
  void Destroy() override;
  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }

  // A new resource in the first empty slot s of the scene; returns its id
  // 31 - s. 0 (no grass) when every slot is taken or the resource cannot be
  // allocated; the slot table is then unchanged. From the scene's allocator,
  // or the system allocator when the scene has none.
  static uint8_t Create(CScene* scene, uint32_t atlasRows, uint32_t atlasColumns);
  // Appends a blade type and raises the tallest blade. False for a null
  // resource, a 33rd element or a failed allocation.
  static bool AddElement(const S_GRASS_ELEMENT_PARAMS* params, CGrassResource* resource);

  // --- fields, in order ---
  IMemoryAllocator* allocator;
  IMemoryAllocator* elementAllocator;
  uint32_t elementCount = 0;
  uint32_t elementCapacity = 0;
  CGrassElement** elements = nullptr;  // referenced
  CScene* scene;
  uint32_t atlasRows;
  uint32_t atlasColumns;
  float tallest = 0.0f;  // largest height minimum + height range
  uint8_t id = 0;
};

// Slot s holds the resource of id 31 - s.
constexpr uint32_t GrassSlotOfId(uint32_t id) { return kGrassResourceSlots - 1 - id; }

}  // namespace hxgl::grass
