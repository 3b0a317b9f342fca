#pragma once
// hxgl::CEffectSystem: the root of the engine's particle effects for one
// graphics device. It owns what all effect objects of the device share: the
// effect heap their particle records come from, the render context with its
// fixed-function effect shader and two vertex declarations, and the camera
// every emitter group of its objects points at (attachment entry 1).
//
// Process-wide, while at least one effect system lives: the count of live
// systems, EffectLock (effect_lock.h) and the collision objects of
// EffectSystemServices. EffectHeapSize is the heap size each new system
// creates.
//
// Release every effect object of a system before the system: objects point
// at its camera and take storage from its heap.

#include <cstdint>

#include "engine/core/memory/resource.h"
#include "engine/effect/effect_render_context.h"
#include "engine/effect/fixed_func_effect_shader.h"
#include "engine/scene/camera.h"

namespace hxgl {

class CDX9EffectDisplayList;
class CDX9GraphicsDevice;
class CDX9TexContext;
class CEffectData;
class CEffectObject;
class IMemoryAllocator;
struct EffectBlockHeader;

// The heap size of each new effect system; 0 creates none. The game sets
// 2 MiB before its first system.
uint32_t GetEffectHeapSize();
void SetEffectHeapSize(uint32_t bytes);
// Changed under the global resource lock.
int32_t LiveEffectSystemCount();

class CEffectSystem : public CSafeResource {
 public:
  // A system for `device` with one reference, zero-filled with the effect
  // tag from `allocator` (null: the system object's default). Null for a
  // null device or when the allocation, the render context's set-up (white
  // texture, vertex declarations), the heap or EffectLock fails; nothing
  // is left then.
  static CEffectSystem* Create(CDX9GraphicsDevice* device, IMemoryAllocator* allocator);
  // An effect object of `data` (see CEffectObject::Create) with this
  // system's heap and camera, holding a reference on `textures` (may be
  // null). Null for null data or when it cannot be built.
  static CEffectObject* CreateEffectObject(CEffectSystem* system, const CEffectData* data,
                                           CDX9TexContext* textures, IMemoryAllocator* allocator);

  void Destroy() override;

  // The camera block of the next effect pass into the system's camera,
  // both of its matrices marked to be rebuilt from it and its third flag
  // byte cleared. Nothing for a null block or system.
  static void StoreCreateParams(const S_CAMERA* params, CEffectSystem* system);

  EffectBlockHeader* GetHeap() const { return heap_; }
  EffectRenderContext* GetRenderContext() { return &context_; }
  // The camera that emitter groups read as attachment 1.
  CCamera* GetCamera() { return &camera_; }

  // The display list the game collects into directly between its frame's
  // begin and end; a reference is held by whoever stores it.
  CDX9EffectDisplayList* currentDisplayList = nullptr;

 private:
  explicit CEffectSystem(IMemoryAllocator* allocator);
  ~CEffectSystem() override = default;

  IMemoryAllocator* allocator_;
  EffectBlockHeader* heap_ = nullptr;
  EffectRenderContext context_;
  CDX9FixedFuncEffectShader fixedShader_;
  // Set up at creation (eye at the origin looking along +z, a quarter-turn
  // field of view, planes 1 and 10); the game copies each effect pass's
  // camera block into it before drawing.
  CCamera camera_;
  bool holdsEffectLock_ = false;
};

}  // namespace hxgl
