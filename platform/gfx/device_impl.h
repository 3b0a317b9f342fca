#pragma once
// The device's own records: pixel storage, the bookkeeping resources share
// with their device, the state a backend reads and the device itself. Not
// part of the platform's interface.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "pf/gfx.h"

namespace pf::gfx::internal {

// What a device's resources share with it and keep after it is gone.
struct DeviceCore {
  // Default-pool objects the caller made and has not yet released (level
  // and face surfaces count beside their texture).
  std::atomic<int32_t> defaultPoolObjects{0};
};

// False for a resource of more bytes than any one may have (1 GiB).
bool ResourceSizeAllowed(uint64_t bytes);

// One 2D level, cube face or surface. Rows are rows of pixels, or of 4x4
// blocks for block formats; each row starts `pitch` bytes after the last.
struct Image {
  uint32_t format = 0;
  uint32_t width = 0, height = 0;
  uint32_t rowBytes = 0, rows = 0, pitch = 0;
  std::unique_ptr<uint8_t[]> data;

  uint8_t* Row(uint32_t row) const { return data.get() + size_t{row} * pitch; }
  // Zeroed storage with `padding` bytes after each row; null when the
  // memory is not there.
  static std::shared_ptr<Image> Make(uint32_t format, uint32_t width, uint32_t height,
                                     uint32_t padding);
};

// One volume level: `depth` slices of `rows` rows.
struct Volume {
  uint32_t format = 0;
  uint32_t width = 0, height = 0, depth = 0;
  uint32_t rowBytes = 0, rows = 0, rowPitch = 0, slicePitch = 0;
  std::unique_ptr<uint8_t[]> data;
  std::atomic<bool> locked{false};

  static std::unique_ptr<Volume> Make(uint32_t format, uint32_t width, uint32_t height,
                                      uint32_t depth, uint32_t padding);
};

struct StreamBinding {
  CVertexBuffer9* buffer = nullptr;
  uint32_t offset = 0, stride = 0;
  uint32_t frequency = 1;
};

// Everything the state calls set. Bound objects hold one reference each.
struct DeviceState {
  std::array<uint32_t, kRenderStateCount> renderStates{};
  std::array<std::array<uint32_t, kSamplerStateCount>, kSamplerCount> samplerStates{};
  std::array<std::array<uint32_t, kTextureStageStateCount>, kTextureStageCount> stageStates{};
  std::array<CBaseTexture9*, kSamplerCount> textures{};
  Matrix view{}, projection{};
  std::array<Matrix, 8> textureTransforms{};
  std::array<Matrix, 4> world{};
  std::array<StreamBinding, kStreamCount> streams{};
  CIndexBuffer9* indices = nullptr;
  CVertexDecl9* declaration = nullptr;
  CVertexShader9* vertexShader = nullptr;
  CPixelShader9* pixelShader = nullptr;
  std::array<std::array<float, 4>, kVertexShaderFloatRegisters> vsFloat{};
  std::array<std::array<int32_t, 4>, kShaderIntRegisters> vsInt{};
  std::array<int32_t, kShaderBoolRegisters> vsBool{};
  std::array<std::array<float, 4>, kPixelShaderFloatRegisters> psFloat{};
  std::array<std::array<int32_t, 4>, kShaderIntRegisters> psInt{};
  std::array<int32_t, kShaderBoolRegisters> psBool{};
  Viewport viewport;
  Rect scissor;
  std::array<std::array<float, 4>, kMaxClipPlanes> clipPlanes{};
  std::array<CSurface9*, kMaxRenderTargets> renderTargets{};
  CSurface9* depthStencil = nullptr;
  bool softwareVertexProcessing = false;
};

// The device. Only its own thread of drawing touches `state`, the swap
// chain and the flags; loaders only use `core`.
struct DeviceImpl {
  CD3D9* d3d = nullptr;  // one reference
  std::shared_ptr<DeviceCore> core = std::make_shared<DeviceCore>();
  uint32_t behaviourFlags = 0;
  wnd::HWnd focusWindow;
  PresentParams params;
  std::vector<CSurface9*> backBuffers;  // one reference each
  CSurface9* autoDepthStencil = nullptr;
  DeviceState state;
  bool inScene = false;
  bool lost = false;
  bool cursorVisible = false;
  // The thread inside a state, draw or present call (0: none).
  std::atomic<uint32_t> user{0};
};

// Strict mode: Reset refuses while default-pool objects live (section 1 of
// pf/gfx.h). The test kit's Sandbox switches it on.
void SetStrictMode(bool strict);
bool StrictMode();

// --- Shared by the Direct3D object and the device ---

// The caps of the adapter's HAL device, with the test kit's overrides.
Caps AdapterCaps();
// The desktop in X8R8G8B8 at 60 Hz.
DisplayMode CurrentAdapterMode();
// The modes of X8R8G8B8, ascending by width, then height.
std::vector<DisplayMode> AdapterModeList();
// Completes present parameters as CreateDevice and Reset do (sizes from
// the window, the desktop's format, one back buffer) and checks them:
// D3DERR_INVALIDCALL for anything outside the list.
HResult CompletePresentParams(PresentParams* params, wnd::HWnd focusWindow);
// Back buffers and the automatic depth surface for `device.params`, and
// every state at its default with them bound. D3DERR_OUTOFVIDEOMEMORY when
// the memory is not there (nothing is then kept).
HResult BuildSwapChain(DeviceImpl& device);
// Drops every binding and the swap chain.
void ReleaseDeviceObjects(DeviceImpl& device);

}  // namespace pf::gfx::internal
