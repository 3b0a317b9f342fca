// The software raster's fill rate: a screen of 1,280 x 720 covered by one
// textured, alpha-blended quad of the screen-space path (pre-transformed
// vertices, linear sampling, modulate), and by a clear. Reported as pixels
// per second.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "pf/gfx.h"
#include "platform/testkit/sandbox.h"
#include "platform/testkit/window_script.h"

namespace {

using namespace pf::gfx;

// The byte offsets are repeated by hand in Prepare's vertex declaration: position at 0, colour at
// 16, texture coordinates at 20, with a stride of 28. Change both together.
struct RasterBenchVertex {
  float x, y, z, w;
  uint32_t color;
  float u, v;
};

constexpr uint32_t kWidth = 1280, kHeight = 720;

// Holds what one benchmark draws with. Construction may fail without a sign; Prepare reports it,
// so nothing may be drawn before Prepare has returned true.
class RasterBenchDevice {
 public:
  RasterBenchDevice() {
    window_ = pf::testkit::MakeTestWindow("RasterBench", kWidth, kHeight);
    d3d_ = Direct3DCreate9(kSdkVersion);
    PresentParams p;
    p.backBufferWidth = kWidth;
    p.backBufferHeight = kHeight;
    p.backBufferFormat = kFmtX8R8G8B8;
    p.windowed = true;
    if (d3d_) d3d_->CreateDevice(0, kDevTypeHal, window_, kCreateHardwareVertexProcessing, &p, &device_);
  }
  // Children go first, then the device, then the object that created it. The sandbox is the first
  // member and is therefore destroyed last, after these calls.
  ~RasterBenchDevice() {
    for (CDeviceChild9* object : objects_) object->Release();
    if (device_) device_->Release();
    if (d3d_) d3d_->Release();
  }

  // A 256 x 256 gradient texture, a quad over the whole screen and the
  // states of the dynamic batch's mode 3 with blending.
  bool Prepare() {
    if (!device_) return false;
    CTexture9* texture = nullptr;
    if (pf::Failed(device_->CreateTexture(256, 256, 1, 0, kFmtA8R8G8B8, kPoolManaged, &texture))) return false;
    // Recorded as soon as it exists, so that an early return from here on still leaves the release
    // to the destructor.
    objects_.push_back(texture);
    LockedRect locked;
    if (pf::Failed(texture->LockRect(0, &locked, nullptr, 0))) return false;
    for (uint32_t y = 0; y < 256; ++y) {
      // The pitch counts bytes, so the row address is computed on a byte pointer before the cast
      // to pixels.
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch);
      // Alpha is 0x80, about one half, so blending has to combine both colours at every pixel.
      // Texel x = 3, y = 5 becomes 0x80030506.
      for (uint32_t x = 0; x < 256; ++x) row[x] = 0x80000000u | x << 16 | y << 8 | (x ^ y);
    }
    texture->UnlockRect(0);
    const VertexElement elements[] = {{0, 0, kDeclTypeFloat4, 0, kDeclUsagePositionT, 0},
                                      {0, 16, kDeclTypeColor, 0, kDeclUsageColor, 0},
                                      {0, 20, kDeclTypeFloat2, 0, kDeclUsageTexCoord, 0},
                                      kDeclEnd};
    CVertexDecl9* decl = nullptr;
    if (pf::Failed(device_->CreateVertexDeclaration(elements, &decl))) return false;
    objects_.push_back(decl);
    // Pixel centres lie on whole coordinates in Direct3D 9, so a quad from -0.5 to 1279.5 covers
    // exactly the columns 0 to 1279, and each texel edge meets a pixel edge.
    const float r = kWidth - 0.5f, b = kHeight - 0.5f;
    const RasterBenchVertex quad[6] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFFu, 0, 0}, {r, -0.5f, 0, 1, 0xFFFFFFFFu, 1, 0},
                                       {-0.5f, b, 0, 1, 0xFFFFFFFFu, 0, 1},     {r, -0.5f, 0, 1, 0xFFFFFFFFu, 1, 0},
                                       {r, b, 0, 1, 0xFFFFFFFFu, 1, 1},         {-0.5f, b, 0, 1, 0xFFFFFFFFu, 0, 1}};
    CVertexBuffer9* buffer = nullptr;
    if (pf::Failed(device_->CreateVertexBuffer(sizeof quad, 0, 0, kPoolManaged, &buffer))) return false;
    objects_.push_back(buffer);
    void* data = nullptr;
    if (pf::Failed(buffer->Lock(0, 0, &data, 0))) return false;
    std::memcpy(data, quad, sizeof quad);
    buffer->Unlock();
    device_->SetVertexDeclaration(decl);
    device_->SetStreamSource(0, buffer, 0, sizeof(RasterBenchVertex));
    device_->SetTexture(0, texture);
    device_->SetSamplerState(0, kSampMagFilter, kTexfLinear);
    device_->SetSamplerState(0, kSampMinFilter, kTexfLinear);
    device_->SetTextureStageState(0, kTssColorOp, kTopModulate);
    device_->SetTextureStageState(0, kTssAlphaOp, kTopModulate);
    device_->SetRenderState(kRsCullMode, 1);
    device_->SetRenderState(kRsAlphaBlendEnable, 1);
    device_->SetRenderState(kRsSrcBlend, 5);
    device_->SetRenderState(kRsDestBlend, 6);
    // The scene stays open on return, because the timed draws are issued inside it.
    return pf::Succeeded(device_->BeginScene());
  }

  CDevice9* device() const { return device_; }

 private:
  pf::testkit::Sandbox sandbox_;
  pf::wnd::HWnd window_;
  CD3D9* d3d_ = nullptr;
  CDevice9* device_ = nullptr;
  std::vector<CDeviceChild9*> objects_;
};

void BM_RasterTexturedBlendedScreen(benchmark::State& state) {
  RasterBenchDevice bench;
  if (!bench.Prepare()) {
    state.SkipWithError("no device");
    return;
  }
  for (auto _ : state) {
    bench.device()->DrawPrimitive(kPtTriangleList, 0, 2);
  }
  // One item is one pixel: 1280 x 720 = 921,600 per iteration. The 64-bit factor keeps the product
  // from being computed in 32 bits.
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_RasterTexturedBlendedScreen)->Unit(benchmark::kMillisecond);

// Runs the same Prepare as the textured benchmark, so both fill rates come from a device in the
// same state.
void BM_RasterClearScreen(benchmark::State& state) {
  RasterBenchDevice bench;
  if (!bench.Prepare()) {
    state.SkipWithError("no device");
    return;
  }
  for (auto _ : state) {
    bench.device()->Clear(0, nullptr, kClearTarget, 0xFF102030u, 1.0f, 0);
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_RasterClearScreen)->Unit(benchmark::kMillisecond);

}  // namespace
