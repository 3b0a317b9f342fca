#pragma once
// hxgl::CDX9Surface: a Direct3D surface the device can rebuild after a reset,
// with the viewport and scissor that drawing into it uses.
//
// Standalone surfaces sit in the device's surface list; level surfaces of a
// render-target texture and the default target set's surfaces are owned by
// their holder, whose Destroy only resets their count to 1.

#include <cstdint>

#include "engine/core/memory/resource.h"

namespace pf::gfx {
class CSurface9;
}

namespace hxgl {

class IMemoryAllocator;

struct S_DX9_GD_RECT32 {
  int32_t x = 0, y = 0, width = 0, height = 0;
};

class CDX9Surface : public CResource {
 public:
  // Slot 2: owned surfaces only get their count set back to 1; others leave
  // the device's list, release their Direct3D surface and free themselves.
  void Destroy() override;

  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }

  // A surface of `width` x `height` over `surface` (reference taken over),
  // count 1, viewport and scissor the whole surface, scissor dirty.
  CDX9Surface(IMemoryAllocator* allocator, pf::gfx::CSurface9* surface, uint32_t formatCode,
              uint32_t multisampleCode, uint32_t width, uint32_t height, bool srgbTarget);

  // Releases the Direct3D surface and frees the object whatever its
  // count; for the holder of an owned surface.
  void DestroyOwned();

  // Runs the destructor of a surface that lives inside its holder's block
  // (a render-target texture's levels); the Direct3D surface must be gone.
  void DestroyInBlock() { this->~CDX9Surface(); }

  // Viewport and scissor := (0, 0, width, height), scissor dirty.
  void ResetViewport();

  pf::gfx::CSurface9* d3d;   // null when a reset could not rebuild it
  CDX9Surface* next = nullptr;  // the device's surface list
  uint32_t formatCode;
  uint32_t multisampleCode;
  uint32_t width;
  uint32_t height;
  uint8_t inList = 0;        // in the device's standalone surface list
  uint8_t owned = 0;         // held by a texture or the default target set
  uint8_t srgbTarget;
  uint8_t scissorDirty = 1;
  S_DX9_GD_RECT32 viewport;
  S_DX9_GD_RECT32 scissor;

 private:
  ~CDX9Surface() override = default;
  IMemoryAllocator* allocator_;  // where Destroy returns the block
};

}  // namespace hxgl
