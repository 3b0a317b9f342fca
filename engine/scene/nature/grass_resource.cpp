/*
 * Keeps the kinds of grass a scene can plant: a resource sits in one of the scene's slots and owns
 * a growing array of elements, each with its own blade parameters. Create places the resource, and
 * AddElement then appends to it and tracks the greatest blade height. Both classes start with one
 * reference and return their memory to the allocator they were made from. Blocks read the elements
 * directly while building.
 */
#include "engine/scene/nature/grass_resource.h"

#include <new>

#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/scene/nature/grass_scene.h"
#include "engine/scene/nature/nature_alloc.h"

namespace hxgl::grass {

namespace {

// The element array grows by this many references at a time.
constexpr uint32_t kElementArrayStep = 64;

}  // namespace

CGrassElement::CGrassElement(IMemoryAllocator* owner, CGrassResource* parent, uint32_t i,
                             const S_GRASS_ELEMENT_PARAMS& p)
    : allocator(owner), resource(parent), index(i), params(p) {
  // This first reference belongs to the resource's array and is dropped by the resource's
  // destructor.
  refCount_ = 1;
}

void CGrassElement::Destroy() {
  IMemoryAllocator* owner = allocator;
  this->~CGrassElement();
  owner->Free(this);
}

CGrassResource::CGrassResource(IMemoryAllocator* owner, CScene* parent, uint32_t rows, uint32_t columns)
    : allocator(owner), elementAllocator(owner), scene(parent), atlasRows(rows), atlasColumns(columns) {
  refCount_ = 1;
}

CGrassResource::~CGrassResource() {
  // Drops only the array's reference, so an element referenced elsewhere outlives the resource.
  for (uint32_t i = 0; i < elementCount; ++i) elements[i]->Release();
  if (elements != nullptr) elementAllocator->Free(elements);
  elements = nullptr;
  elementCount = elementCapacity = 0;
}

void CGrassResource::Destroy() {
  IMemoryAllocator* owner = allocator;
  this->~CGrassResource();
  owner->Free(this);
}

uint8_t CGrassResource::Create(CScene* scene, uint32_t atlasRows, uint32_t atlasColumns) {
  if (scene == nullptr) return 0;
  uint32_t slot = 0;
  while (slot < kGrassResourceSlots && scene->resources[slot] != nullptr) ++slot;
  if (slot == kGrassResourceSlots) return 0;
  // The chosen allocator is stored in the resource, so Destroy frees with the one that allocated.
  IMemoryAllocator* owner = scene->allocator != nullptr ? scene->allocator : GetSystemAllocator();
  void* memory = owner->AllocZeroed(sizeof(CGrassResource), kNatureAllocTag);
  if (memory == nullptr) return 0;
  auto* resource = new (memory) CGrassResource(owner, scene, atlasRows, atlasColumns);
  // Ids count down as slots count up: slot 0 gets kGrassResourceSlots - 1, slot 1 one less.
  resource->id = static_cast<uint8_t>(kGrassResourceSlots - 1 - slot);
  scene->resources[slot] = resource;
  return resource->id;
}

bool CGrassResource::AddElement(const S_GRASS_ELEMENT_PARAMS* params, CGrassResource* resource) {
  // The limit matters beyond this array: the block builders keep one seed per element in arrays of
  // kGrassMaxElements.
  if (params == nullptr || resource == nullptr || resource->elementCount >= kGrassMaxElements) return false;
  IMemoryAllocator* owner = resource->elementAllocator;
  if (resource->elementCount == resource->elementCapacity) {
    const uint32_t capacity = resource->elementCapacity + kElementArrayStep;
    const uint32_t bytes = capacity * static_cast<uint32_t>(sizeof(CGrassElement*));
    void* grown = resource->elements == nullptr ? owner->Alloc(bytes, kNatureAllocTag)
                                                : owner->Realloc(resource->elements, bytes, kNatureAllocTag);
    // The old pointer is replaced only after this test, so a failed Realloc leaves the existing
    // elements in place.
    if (grown == nullptr) return false;
    resource->elements = static_cast<CGrassElement**>(grown);
    resource->elementCapacity = capacity;
  }
  void* memory = owner->AllocZeroed(sizeof(CGrassElement), kNatureAllocTag);
  if (memory == nullptr) return false;
  resource->elements[resource->elementCount] =
      new (memory) CGrassElement(owner, resource, resource->elementCount, *params);
  // Counted only once the element exists, so the destructor never releases an empty place.
  ++resource->elementCount;
  // The unit draw reaches 1, so minimum plus range is the tallest blade before block and edge
  // scaling: 20 and 15 give 35.
  const float height = params->heightMin + params->heightRange;
  if (height > resource->tallest) resource->tallest = height;
  return true;
}

}  // namespace hxgl::grass
