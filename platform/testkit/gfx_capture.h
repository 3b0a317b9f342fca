#pragma once
// Watches and steers the graphics device (pf/gfx.h) in tests, through the
// recording backend beneath every device of the process.
//
// A capture turns the full trace on while it lives; the frame records and
// the hooks work without one. The Sandbox clears everything between tests
// (and switches strict mode on). Trace lines keep the stable text form
// described in pf/gfx.h; Calls(filter) picks the lines whose leading words
// are the filter, so Calls("SetRenderState 20") finds every destination
// blend factor change.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pf/gfx.h"
#include "platform/gfx/recording_backend.h"

namespace pf::testkit {

class GfxCapture {
 public:
  using FrameRecord = gfx::internal::FrameRecord;
  using DrawRecord = gfx::internal::DrawRecord;

  GfxCapture();
  ~GfxCapture();
  GfxCapture(const GfxCapture&) = delete;
  GfxCapture& operator=(const GfxCapture&) = delete;

  // --- What happened ---
  // Present calls so far (each closes one frame).
  uint32_t Presents() const;
  // Frame i (0 is the first); Frame(Presents()) is the frame still open.
  FrameRecord Frame(uint32_t index) const;
  std::vector<std::string> Calls(std::string_view filter = {}) const;
  void ClearCalls();
  // The ramp of the last successful SetGammaRamp, if any.
  std::optional<gfx::GammaRamp> GammaRamp() const;

  // --- Fault hooks ---
  // After `presents` more presents the next Present returns
  // D3DERR_DEVICELOST; TestCooperativeLevel then answers
  // D3DERR_DEVICENOTRESET until a Reset succeeds.
  GfxCapture& LoseDeviceAfterPresents(uint32_t presents);
  // The device is lost at once: the next `calls` TestCooperativeLevel calls
  // answer `answer` (D3DERR_DEVICELOST or D3DERR_DEVICENOTRESET), then
  // D3DERR_DEVICENOTRESET until a Reset succeeds. While DEVICELOST answers
  // remain, Reset fails with D3DERR_DEVICELOST.
  GfxCapture& ForceCooperativeLevel(HResult answer, uint32_t calls);
  // The next `count` Reset calls fail (D3DERR_OUTOFVIDEOMEMORY) and leave
  // the device needing a reset.
  GfxCapture& FailResets(uint32_t count);
  // The next `count` surface locks (texture levels and cube faces
  // included) fail with D3DERR_INVALIDCALL.
  GfxCapture& FailSurfaceLocks(uint32_t count);

  // --- Overrides (devices and objects made afterwards) ---
  GfxCapture& SetMaxAnisotropy(uint32_t maxAnisotropy);
  // Textures of other sizes are refused; the caps say so.
  GfxCapture& SetPow2TexturesOnly(bool only);
  // CreateDevice with hardware vertex processing fails with
  // D3DERR_NOTAVAILABLE; the caps lack hardware transform.
  GfxCapture& SetNoHardwareVertexProcessing(bool none);
  // PrimitiveMiscCaps without `bits` (e.g. no independent write masks or no
  // separate alpha blending).
  GfxCapture& RemovePrimitiveMiscCaps(uint32_t bits);
  // MaxVertexBlendMatrices in the caps (0: the device's own, 4).
  GfxCapture& SetMaxVertexBlendMatrices(uint32_t count);
  // NumSimultaneousRTs in the caps (0: the device's own).
  GfxCapture& SetSimultaneousRenderTargets(uint32_t count);
  // The adapter's X8R8G8B8 mode list, in the given order.
  GfxCapture& SetAdapterModes(std::vector<gfx::DisplayMode> modes);
  // Bytes after every row of surfaces and volumes made from now on.
  GfxCapture& SetPitchPadding(uint32_t bytes);
};

}  // namespace pf::testkit
