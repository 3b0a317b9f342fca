#pragma once
// What a backend of the device sees. The device core validates every call,
// keeps all state and moves bytes between system-memory surfaces; a backend
// only turns the five calls below into pixels (or records them). Not part
// of the platform's interface.

#include <cstdint>

#include "pf/gfx.h"
#include "platform/gfx/device_impl.h"

namespace pf::gfx::internal {

struct DrawCall {
  bool indexed = false;
  uint32_t type = 0;
  uint32_t primitives = 0;
  uint32_t startVertex = 0;  // DrawPrimitive
  int32_t baseVertex = 0;    // DrawIndexedPrimitive, with the four below
  uint32_t minIndex = 0, vertices = 0, startIndex = 0;
};

class IBackend {
 public:
  virtual ~IBackend() = default;
  // The bound render target 0 and depth surface, viewport-clipped as the
  // state says; `rects` already checked (count 0: the whole viewport).
  virtual void Clear(const DeviceImpl& device, uint32_t count, const Rect* rects, uint32_t flags,
                     uint32_t color, float z, uint32_t stencil) = 0;
  // A checked draw: the declaration, its streams and the ranges are valid.
  virtual void Draw(const DeviceImpl& device, const DrawCall& draw) = 0;
  // True when the backend produced the destination's pixels; false lets
  // the core copy bytes when the copy is unscaled and of one format.
  virtual bool StretchRect(CSurface9* source, const Rect& sourceRect, CSurface9* dest,
                           const Rect& destRect, uint32_t filter) = 0;
  // Brings a render target's memory up to date before the core reads it
  // (GetRenderTargetData, a lock, a copy from it).
  virtual void ReadBack(CSurface9* surface) = 0;
  // The back buffer shown; null rectangles mean the whole buffer and window.
  virtual void Present(const DeviceImpl& device, CSurface9* backBuffer, const Rect* source,
                       const Rect* dest) = 0;
};

// The backend the device reports to: the software raster, which hands
// every call to the recording backend first. Every PF_VIDEO value gives it
// while no other pixel backend exists.
IBackend& ActiveBackend();

}  // namespace pf::gfx::internal
