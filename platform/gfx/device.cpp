// The device: swap chain and defaults, loss and reset, the frame, state,
// draws and copies. Creation of resources is in device_resources.cpp.
//
//   1. Settings and the use check
//   2. Swap chain and defaults
//   3. The device object
//   4. Loss, reset and present
//   5. The frame
//   6. State
//   7. Draws
//   8. Copies

#include <array>
#include <cassert>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "pf/gfx.h"
#include "pf/gfx/shader_blob.h"
#include "pf/os/thread.h"
#include "platform/gfx/backend.h"
#include "platform/gfx/device_impl.h"
#include "platform/gfx/formats.h"
#include "platform/gfx/recording_backend.h"
#include "platform/gfx/software_raster.h"

namespace pf::gfx {

namespace internal {

// --- 1. Settings and the use check ---

namespace {
// One switch for the whole process, not one per device; Reset reads it. Relaxed order is enough
// because the flag stands alone and publishes no other data.
std::atomic<bool> g_strict{false};
}  // namespace

void SetStrictMode(bool strict) { g_strict.store(strict, std::memory_order_relaxed); }
bool StrictMode() { return g_strict.load(std::memory_order_relaxed); }

IBackend& ActiveBackend() { return SoftwareRaster(); }

// --- 2. Swap chain and defaults ---

namespace {

Matrix Identity() {
  Matrix m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  return m;
}

uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

// Puts an object into a slot that owns one reference. The new object gains its reference before
// the old one loses its own, so binding the same object again can never destroy it in between. The
// slot is already updated when Release runs, so it never points at an object being destroyed.
// Either side may be null.
template <class T>
void Bind(T*& slot, T* object) {
  if (object) object->AddRef();
  T* old = slot;
  slot = object;
  if (old) old->Release();
}

// The right and bottom edges are exclusive: a 640x480 surface gives {0, 0, 640, 480}.
Rect WholeRect(const CSurface9* surface) {
  const Image& image = surface->Pixels();
  return {0, 0, static_cast<int32_t>(image.width), static_cast<int32_t>(image.height)};
}

// Makes the viewport and the scissor cover the whole target. Used for the defaults and whenever
// render target 0 changes, so neither rectangle is left over from a target of another size.
void ResetViewportTo(DeviceState& s, const CSurface9* target) {
  const Image& image = target->Pixels();
  s.viewport = Viewport{0, 0, image.width, image.height, 0.0f, 1.0f};
  s.scissor = WholeRect(target);
}

// Direct3D 9's initial value of every accepted state.
void SetDefaultStates(DeviceImpl& d) {
  // The back buffers and the automatic depth surface must already be in place: they are bound
  // below, and front() on an empty list is undefined. BuildSwapChain therefore calls this last.
  DeviceState& s = d.state;
  // Everything not named below starts at 0, so a state whose default is not 0 must be added to
  // this list.
  s.renderStates.fill(0);
  auto& rs = s.renderStates;
  // Depth testing starts enabled only when the device made its own depth surface. A depth surface
  // bound later does not turn it on.
  rs[kRsZEnable] = d.autoDepthStencil ? 1 : 0;
  rs[kRsFillMode] = 3;             // solid
  rs[kRsShadeMode] = 2;            // Gouraud
  rs[kRsZWriteEnable] = 1;
  rs[kRsSrcBlend] = 2;             // one
  rs[kRsDestBlend] = 1;            // zero
  rs[kRsCullMode] = 3;             // counter-clockwise
  rs[kRsZFunc] = 4;                // less-equal
  rs[kRsAlphaFunc] = 8;            // always
  rs[kRsStencilFail] = 1;          // keep
  rs[kRsStencilZFail] = 1;
  rs[kRsStencilPass] = 1;
  rs[kRsStencilFunc] = 8;
  rs[kRsStencilMask] = 0xFFFFFFFFu;
  rs[kRsStencilWriteMask] = 0xFFFFFFFFu;
  rs[kRsTextureFactor] = 0xFFFFFFFFu;
  rs[kRsLighting] = 1;
  rs[kRsColorVertex] = 1;
  rs[kRsPointSize] = FloatBits(1.0f);
  rs[kRsMultisampleAntialias] = 1;
  rs[kRsColorWriteEnable] = 0xF;
  rs[kRsBlendOp] = 1;              // add
  rs[kRsColorWriteEnable1] = 0xF;
  rs[kRsColorWriteEnable2] = 0xF;
  rs[kRsColorWriteEnable3] = 0xF;
  rs[kRsBlendFactor] = 0xFFFFFFFFu;
  rs[kRsSrcBlendAlpha] = 2;
  rs[kRsDestBlendAlpha] = 1;
  rs[kRsBlendOpAlpha] = 1;
  for (auto& sampler : s.samplerStates) {
    sampler.fill(0);
    sampler[kSampAddressU] = sampler[kSampAddressV] = sampler[kSampAddressW] = 1;  // wrap
    sampler[kSampMagFilter] = sampler[kSampMinFilter] = kTexfPoint;
    sampler[kSampMaxAnisotropy] = 1;
  }
  // Stage 0 multiplies the texture with the current colour and takes its alpha from the texture.
  // The other stages are disabled, so by default only one texture contributes. Each stage reads
  // the texture coordinate set of its own number.
  for (uint32_t stage = 0; stage < kTextureStageCount; ++stage) {
    auto& tss = s.stageStates[stage];
    tss.fill(0);
    tss[kTssColorOp] = stage == 0 ? kTopModulate : kTopDisable;
    tss[kTssAlphaOp] = stage == 0 ? kTopSelectArg1 : kTopDisable;
    tss[kTssColorArg1] = tss[kTssAlphaArg1] = kTaTexture;
    tss[kTssColorArg2] = tss[kTssAlphaArg2] = kTaCurrent;
    tss[kTssColorArg0] = tss[kTssAlphaArg0] = kTaCurrent;
    tss[kTssResultArg] = kTaCurrent;
    tss[kTssTexCoordIndex] = stage;
  }
  s.view = s.projection = Identity();
  s.textureTransforms.fill(Identity());
  s.world.fill(Identity());
  for (auto& r : s.vsFloat) r.fill(0.0f);
  for (auto& r : s.vsInt) r.fill(0);
  s.vsBool.fill(0);
  for (auto& r : s.psFloat) r.fill(0.0f);
  for (auto& r : s.psInt) r.fill(0);
  s.psBool.fill(0);
  for (auto& p : s.clipPlanes) p.fill(0.0f);
  // The binding holds its own reference on top of the one in backBuffers, so a bound back buffer
  // counts two from the device. Targets 1 and up are not touched here; Reset has emptied them
  // through ReleaseBindings before it gets here.
  Bind(s.renderTargets[0], d.backBuffers.front());
  Bind(s.depthStencil, d.autoDepthStencil);
  ResetViewportTo(s, d.backBuffers.front());
  s.softwareVertexProcessing = (d.behaviourFlags & kCreateSoftwareVertexProcessing) != 0;
}

// Drops every reference the state holds and leaves the slots null. Plain values such as render
// states and shader constants are kept; SetDefaultStates resets those.
void ReleaseBindings(DeviceState& s) {
  for (auto*& t : s.textures) Bind<CBaseTexture9>(t, nullptr);
  for (StreamBinding& b : s.streams) {
    Bind<CVertexBuffer9>(b.buffer, nullptr);
    // Puts offset, stride and frequency back to their defaults. It must follow the Bind above:
    // overwriting the pointer first would lose the buffer's reference.
    b = StreamBinding{};
  }
  Bind<CIndexBuffer9>(s.indices, nullptr);
  Bind<CVertexDecl9>(s.declaration, nullptr);
  Bind<CVertexShader9>(s.vertexShader, nullptr);
  Bind<CPixelShader9>(s.pixelShader, nullptr);
  for (auto*& rt : s.renderTargets) Bind<CSurface9>(rt, nullptr);
  Bind<CSurface9>(s.depthStencil, nullptr);
}

// References others hold on a device-owned surface, besides the device's.
bool HeldOutside(CSurface9* surface) {
  if (!surface) return false;
  // There is no direct way to read the count, so a reference is added and dropped again, and
  // Release returns what remains. The device's own list accounts for one. A surface still bound in
  // the state would count as held, so the bindings have to be released before asking.
  surface->AddRef();
  return surface->Release() > 1;
}

}  // namespace

// Drops the state's bindings and then the device's own references. The list is emptied and the
// pointer nulled, so a second call finds nothing to release. A surface that the caller still
// references outlives this.
void ReleaseDeviceObjects(DeviceImpl& d) {
  ReleaseBindings(d.state);
  for (CSurface9* s : d.backBuffers) s->Release();
  d.backBuffers.clear();
  if (d.autoDepthStencil) d.autoDepthStencil->Release();
  d.autoDepthStencil = nullptr;
}

// Makes all surfaces in local variables first and installs them only when every one exists, so a
// failure leaves the device's lists as they were. The lists must be empty on entry, because the
// assignments below replace pointers without releasing them; Reset calls ReleaseDeviceObjects for
// that reason. Success also puts every state back to its default.
HResult BuildSwapChain(DeviceImpl& d) {
  const PresentParams& p = d.params;
  const uint32_t padding = Recording().PitchPadding();
  std::vector<CSurface9*> buffers;
  CSurface9* depth = nullptr;
  bool ok = true;
  // The loop ends at the first image that cannot be made, so the vector holds only complete
  // surfaces.
  for (uint32_t i = 0; i < p.backBufferCount && ok; ++i) {
    auto image = Image::Make(p.backBufferFormat, p.backBufferWidth, p.backBufferHeight, padding);
    CSurface9::Init init;
    init.usage = kUsageRenderTarget;
    init.multiSample = p.multiSampleType;
    init.quality = p.multiSampleQuality;
    init.lockable = (p.flags & kPresentFlagLockableBackBuffer) != 0;
    init.deviceOwned = true;
    ok = image != nullptr;
    if (ok) buffers.push_back(new CSurface9(d.core, std::move(image), init));
  }
  if (ok && p.enableAutoDepthStencil) {
    auto image =
        Image::Make(p.autoDepthStencilFormat, p.backBufferWidth, p.backBufferHeight, padding);
    CSurface9::Init init;
    init.usage = kUsageDepthStencil;
    init.multiSample = p.multiSampleType;
    init.quality = p.multiSampleQuality;
    init.lockable = false;
    init.deviceOwned = true;
    ok = image != nullptr;
    if (ok) depth = new CSurface9(d.core, std::move(image), init);
  }
  if (!ok) {
    // The depth surface is made last, and a failure means that it was not made, so only the back
    // buffers need releasing.
    for (CSurface9* s : buffers) s->Release();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  d.backBuffers = std::move(buffers);
  d.autoDepthStencil = depth;
  SetDefaultStates(d);
  return S_OK;
}

}  // namespace internal

namespace {

using internal::DeviceImpl;
using internal::DeviceState;
using internal::FindFormat;
using internal::FormatInfo;
using internal::Image;
using internal::Recording;
using internal::TraceLine;

// Marks the calling thread as the one inside the device's state, draw and
// present calls. Two threads inside at once break the render lock rule.
class UseScope {
 public:
  // Claims the device by swapping the stored thread id from 0, meaning free, to the caller's. When
  // the swap fails, expected holds the id of the thread already inside. If that is the caller
  // itself, one device call was made within another, which is allowed and marked as nested;
  // another thread trips the assertion.
  explicit UseScope(DeviceImpl& d) : d_(d) {
    const uint32_t self = os::CurrentThreadId();
    uint32_t expected = 0;
    if (!d_.user.compare_exchange_strong(expected, self, std::memory_order_acquire)) {
      assert(expected == self &&
             "two threads are inside the device's state, draw or present calls at once: "
             "only the holder of the render lock may make them");
      nested_ = true;
    }
  }
  ~UseScope() {
    // Only the outermost scope gives the device back; a nested one clearing the mark would leave
    // the rest of the outer call unguarded. The release order pairs with the acquire in the
    // constructor, so the next thread to enter sees the state this one wrote.
    if (!nested_) d_.user.store(0, std::memory_order_release);
  }
  UseScope(const UseScope&) = delete;
  UseScope& operator=(const UseScope&) = delete;

 private:
  DeviceImpl& d_;
  bool nested_ = false;
};

// Gives the state-setting calls their own kind of trace line, apart from the frame, draw and copy
// calls, which use the default kind.
constexpr auto kState = TraceLine::Kind::kState;
using internal::Bind;

bool InsideSurface(const Rect& r, const Image& image) {
  return internal::RectInside(r, image.width, image.height);
}

}  // namespace

// --- 3. The device object ---

CDevice9::CDevice9(std::unique_ptr<internal::DeviceImpl> impl) : impl_(std::move(impl)) {}

// The surfaces and bindings go first, while impl_ and its core still exist. The Direct3D object
// goes last, giving back the reference CreateDevice took.
CDevice9::~CDevice9() {
  internal::ReleaseDeviceObjects(*impl_);
  if (impl_->d3d) impl_->d3d->Release();
}

// The caller receives a reference of its own and must release it.
HResult CDevice9::GetDirect3D(CD3D9** d3d) {
  if (!d3d) return D3DERR_INVALIDCALL;
  impl_->d3d->AddRef();
  *d3d = impl_->d3d;
  return S_OK;
}

HResult CDevice9::GetDeviceCaps(Caps* caps) const {
  if (!caps) return D3DERR_INVALIDCALL;
  *caps = internal::AdapterCaps();
  return S_OK;
}

// In a window the display keeps the desktop's mode. In full screen the mode is the back buffer's
// size with the requested refresh rate, or the adapter's rate when 0 was requested. The format is
// the adapter's, even when the back buffer has an alpha channel.
HResult CDevice9::GetDisplayMode(uint32_t swapChain, DisplayMode* mode) const {
  if (swapChain != 0 || !mode) return D3DERR_INVALIDCALL;
  const PresentParams& p = impl_->params;
  if (p.windowed) {
    *mode = internal::CurrentAdapterMode();
  } else {
    const uint32_t refresh = p.fullScreenRefreshRateInHz ? p.fullScreenRefreshRateInHz
                                                         : internal::CurrentAdapterMode().refreshRate;
    *mode = {p.backBufferWidth, p.backBufferHeight, refresh, kFmtX8R8G8B8};
  }
  return S_OK;
}

HResult CDevice9::SetGammaRamp(uint32_t swapChain, uint32_t flags, const GammaRamp* ramp) {
  UseScope use(*impl_);
  TraceLine t("SetGammaRamp");
  t.U(swapChain).U(flags);
  if (swapChain != 0 || flags > kSgrCalibrate || !ramp) return t.Done(D3DERR_INVALIDCALL);
  // The ramp is handed to the recording backend and changes no device state, so Reset does not
  // have to restore it.
  Recording().KeepGammaRamp(*ramp);
  return t.Done(S_OK);
}

bool CDevice9::ShowCursor(bool show) {
  UseScope use(*impl_);
  TraceLine t("ShowCursor");
  t.B(show);
  const bool previous = impl_->cursorVisible;
  impl_->cursorVisible = show;
  return previous;
}

// --- 4. Loss, reset and present ---

HResult CDevice9::TestCooperativeLevel() {
  UseScope use(*impl_);
  TraceLine t("TestCooperativeLevel");
  HResult forced;
  // A forced answer marks the device lost whatever its code is. Without one, a lost device answers
  // D3DERR_DEVICENOTRESET, which tells the caller to go on to Reset; only a successful Reset
  // clears the flag.
  if (Recording().TakeForcedAnswer(&forced)) {
    impl_->lost = true;
    return t.Done(forced);
  }
  return t.Done(impl_->lost ? D3DERR_DEVICENOTRESET : S_OK);
}

// Runs in stages: drop the bindings, check the parameters, in strict mode look for resources still
// held, then replace the swap chain. Any failure leaves the device lost, so the caller has to
// reset again. The caller's parameters are updated only on success.
HResult CDevice9::Reset(PresentParams* params) {
  UseScope use(*impl_);
  TraceLine t("Reset");
  if (params) {
    const PresentParams& p = *params;
    t.U(p.backBufferWidth).U(p.backBufferHeight).U(p.backBufferFormat).U(p.backBufferCount);
    t.U(p.multiSampleType).U(p.swapEffect).B(p.windowed).B(p.enableAutoDepthStencil);
    t.U(p.autoDepthStencilFormat).U(p.flags).U(p.fullScreenRefreshRateInHz);
    t.U(p.presentationInterval);
  }
  DeviceImpl& d = *impl_;
  HResult pending;
  // Lost and not yet resettable: nothing changes.
  if (Recording().ForcedAnswerPending(&pending) && pending == D3DERR_DEVICELOST) {
    d.lost = true;
    return t.Done(D3DERR_DEVICELOST);
  }
  // A reset puts every state back to its default, so the bindings go first:
  // an object the caller released but left bound dies here.
  d.inScene = false;
  // This comes before the checks, so a refused reset also loses the bindings. It has to precede
  // the strict check as well: the state's own reference on a back buffer would otherwise look like
  // one held outside.
  internal::ReleaseBindings(d.state);
  // A null pointer gets placeholder parameters and an error code, so it takes the same failure
  // path as bad parameters and also leaves the device lost.
  PresentParams completed = params ? *params : PresentParams{};
  HResult hr = params ? internal::CompletePresentParams(&completed, d.focusWindow)
                      : D3DERR_INVALIDCALL;
  // Asked only once the parameters have passed, so a bad call does not use up a prepared failure.
  if (hr == S_OK && Recording().TakeResetFailure()) hr = D3DERR_OUTOFVIDEOMEMORY;
  if (hr == S_OK && internal::StrictMode()) {
    // Direct3D 9 requires default-pool resources to be released before a reset. Strict mode
    // enforces this by counting those resources and by looking for outside references on the swap
    // chain's surfaces; otherwise the reset goes ahead.
    bool held = d.core->defaultPoolObjects.load(std::memory_order_relaxed) > 0;
    for (CSurface9* s : d.backBuffers) held |= internal::HeldOutside(s);
    held |= internal::HeldOutside(d.autoDepthStencil);
    if (held) hr = D3DERR_INVALIDCALL;
  }
  if (hr == S_OK) {
    // Saved before the old swap chain goes, since its parameters are the only way to rebuild it.
    // The old surfaces are released before the new ones are made, so the two sets need not fit in
    // memory together.
    const PresentParams previous = d.params;
    internal::ReleaseDeviceObjects(d);
    d.params = completed;
    hr = internal::BuildSwapChain(d);
    if (hr != S_OK) {
      // Keep a usable swap chain of the old shape so the device can still
      // be released and reset again.
      d.params = previous;
      // The first error stays in hr, so even a successful rebuild ends in the failure path below
      // and the caller hears of the original error. If the rebuild fails too, no back buffers are
      // left, a case Present tests for.
      if (internal::BuildSwapChain(d) != S_OK) {
        d.lost = true;
        return t.Done(hr);
      }
    }
  }
  if (hr != S_OK) {
    d.lost = true;
    // The bindings were dropped at the start, so target 0 and the depth surface are put back for
    // the swap chain that is still there. After a rebuild they are already bound, and binding them
    // again changes nothing.
    if (!d.backBuffers.empty()) {
      Bind(d.state.renderTargets[0], d.backBuffers.front());
      Bind(d.state.depthStencil, d.autoDepthStencil);
    }
    return t.Done(hr);
  }
  *params = completed;
  d.lost = false;
  // Forced answers still waiting would report the freshly reset device as lost again.
  Recording().ClearForcedAnswers();
  return t.Done(S_OK);
}

HResult CDevice9::Present(const Rect* source, const Rect* dest, wnd::HWnd window,
                          const void* dirtyRegion) {
  UseScope use(*impl_);
  TraceLine t("Present");
  t.R(source).R(dest).U(window.value).Word(dirtyRegion ? "region" : "-");
  DeviceImpl& d = *impl_;
  // The caller must end the scene first. This refusal comes before ClosePresent, so it does not
  // count as a frame and does not mark the device lost.
  if (d.inScene) return t.Done(D3DERR_INVALIDCALL);
  // The order matters: a loss prepared for Present is taken only when nothing else has already
  // made the call fail, so it is not used up on a device that is lost anyway.
  if (d.lost || d.backBuffers.empty() || Recording().ForcedAnswerPending(nullptr) || Recording().TakeLossAtPresent()) {
    d.lost = true;
    // The frame is closed for the recording on failure as well as on success, so the recorded
    // frames match the Present calls made outside a scene.
    Recording().ClosePresent(D3DERR_DEVICELOST);
    return t.Done(D3DERR_DEVICELOST);
  }
  // A source rectangle of zero width shows nothing, but the call still succeeds and closes the
  // frame.
  const bool empty = source && source->left == source->right;
  if (!empty) internal::ActiveBackend().Present(d, d.backBuffers.front(), source, dest);
  Recording().ClosePresent(S_OK);
  return t.Done(S_OK);
}

// The output is cleared before the checks. The surface returned carries an added reference that
// the caller must release; in strict mode, Reset refuses while it is held.
HResult CDevice9::GetBackBuffer(uint32_t swapChain, uint32_t index, uint32_t type,
                                CSurface9** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (swapChain != 0 || type != kBackBufferTypeMono || index >= impl_->backBuffers.size()) {
    return D3DERR_INVALIDCALL;
  }
  *surface = impl_->backBuffers[index];
  (*surface)->AddRef();
  return S_OK;
}

// --- 5. The frame ---

HResult CDevice9::BeginScene() {
  UseScope use(*impl_);
  TraceLine t("BeginScene");
  // Scenes do not nest. The flag set here is what both draw calls require and what Present
  // refuses; EndScene clears it, and so does Reset once it gets past a pending loss.
  if (impl_->inScene) return t.Done(D3DERR_INVALIDCALL);
  impl_->inScene = true;
  return t.Done(S_OK);
}

HResult CDevice9::EndScene() {
  UseScope use(*impl_);
  TraceLine t("EndScene");
  if (!impl_->inScene) return t.Done(D3DERR_INVALIDCALL);
  impl_->inScene = false;
  return t.Done(S_OK);
}

HResult CDevice9::Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color,
                        float z, uint32_t stencil) {
  UseScope use(*impl_);
  TraceLine t("Clear");
  t.U(count).Rects(count, rects).U(flags).U(color).F(z).U(stencil);
  const DeviceState& s = impl_->state;
  constexpr uint32_t kAll = kClearTarget | kClearZBuffer | kClearStencil;
  // A count without rectangles is refused, and so are rectangles without a count. The depth test
  // is written as a negation so that NaN, which fails every comparison, is refused too.
  if ((count > 0) != (rects != nullptr) || flags == 0 || (flags & ~kAll) || !(z >= 0.0f) ||
      z > 1.0f) {
    return t.Done(D3DERR_INVALIDCALL);
  }
  const FormatInfo* depth = s.depthStencil ? FindFormat(s.depthStencil->Pixels().format) : nullptr;
  // Asking for a part the bound surface lacks fails the whole call, and nothing is cleared. With a
  // depth format that has no stencil, depth and stencil together are refused although depth alone
  // would work.
  if (((flags & kClearZBuffer) && !depth) || ((flags & kClearStencil) && !(depth && depth->stencil))) {
    return t.Done(D3DERR_INVALIDCALL);
  }
  internal::ActiveBackend().Clear(*impl_, count, rects, flags, color, z, stencil);
  return t.Done(S_OK);
}

// --- 6. State ---

namespace {

// Doubles as the bounds check for SetRenderState, which uses the number directly as an array
// index. The highest number accepted is 209, so an addition above that must also fit the
// renderStates array.
bool AcceptedRenderState(uint32_t state) {
  switch (state) {
    case 7: case 8: case 9: case 14: case 15: case 19: case 20: case 35: case 137: case 141:
    case 151: case 152: case 154: case 156: case 161: case 167: case 168: case 171: case 174:
    case 175:
      return true;
    default:
      return (state >= 22 && state <= 28) || (state >= 52 && state <= 60) ||
             (state >= 190 && state <= 195) || (state >= 206 && state <= 209);
  }
}

// As with render states, this test is what keeps the index into a stage's array in range.
bool AcceptedStageState(uint32_t state) {
  return (state >= kTssColorOp && state <= kTssTexCoordIndex) || state == 22 || state == 23 ||
         state == kTssTextureTransformFlags || state == kTssColorArg0 ||
         state == kTssAlphaArg0 || state == kTssResultArg || state == kTssConstant;
}

// Maps a transform number to its matrix, or to null for a number that is not supported. There are
// eight texture matrices and four world matrices: kTsTexture0 + 3 gives textureTransforms[3], and
// kTsWorld + 4 gives null.
Matrix* TransformSlot(DeviceState& s, uint32_t transform) {
  if (transform == kTsView) return &s.view;
  if (transform == kTsProjection) return &s.projection;
  if (transform >= kTsTexture0 && transform < kTsTexture0 + 8) {
    return &s.textureTransforms[transform - kTsTexture0];
  }
  if (transform >= kTsWorld && transform < kTsWorld + 4) return &s.world[transform - kTsWorld];
  return nullptr;
}

// A call that binds one object (null unbinds).
template <class T>
HResult SetBinding(DeviceImpl& d, const char* name, T*& slot, T* object) {
  // Nothing is checked, so the call cannot fail. The slot keeps its reference until another object
  // is bound or ReleaseBindings runs, and the caller may release its own reference meanwhile.
  UseScope use(d);
  TraceLine t(name, kState);
  t.Obj(object);
  Bind(slot, object);
  return t.Done(S_OK);
}

// A shader-constant call: writes `count` registers of `width` values each
// from `data` into one register file.
template <class Register, size_t N, class Value>
HResult SetConstants(DeviceImpl& d, const char* name, std::array<Register, N>& file,
                     uint32_t start, const Value* data, uint32_t count, size_t width) {
  UseScope use(d);
  TraceLine t(name, kState);
  t.U(start).U(count);
  // The sum is made in 64 bits: in 32 bits, start 0xFFFFFFFF with count 2 would wrap to 1 and
  // pass. A count of 0 is valid even with null data and copies nothing.
  if (uint64_t{start} + count > N || (count && !data)) return t.Done(D3DERR_INVALIDCALL);
  // The values are traced as well as the range, so a recording holds everything needed to tell two
  // uploads apart.
  for (size_t i = 0; i < size_t{count} * width; ++i) {
    if constexpr (std::is_same_v<Value, float>) {
      t.F(data[i]);
    } else {
      t.I(data[i]);
    }
  }
  // One copy fills several registers, which relies on a register being exactly width values with
  // no padding. With start 10, count 2 and four floats each, 32 bytes land in registers 10 and 11.
  std::memcpy(file.data() + start, data, size_t{count} * width * sizeof(Value));
  return t.Done(S_OK);
}

}  // namespace

HResult CDevice9::SetRenderState(uint32_t state, uint32_t value) {
  UseScope use(*impl_);
  TraceLine t("SetRenderState", kState);
  t.U(state).U(value);
  // Only the state number is checked; the value is stored as given.
  if (!AcceptedRenderState(state)) return t.Done(D3DERR_INVALIDCALL);
  impl_->state.renderStates[state] = value;
  return t.Done(S_OK);
}

HResult CDevice9::SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value) {
  UseScope use(*impl_);
  TraceLine t("SetSamplerState", kState);
  t.U(sampler).U(state).U(value);
  // The accepted states form one unbroken range, from the U address mode to the sRGB flag. The
  // check also keeps both array indices in bounds.
  if (sampler >= kSamplerCount || state < kSampAddressU || state > kSampSrgbTexture) {
    return t.Done(D3DERR_INVALIDCALL);
  }
  impl_->state.samplerStates[sampler][state] = value;
  return t.Done(S_OK);
}

HResult CDevice9::SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) {
  UseScope use(*impl_);
  TraceLine t("SetTextureStageState", kState);
  t.U(stage).U(state).U(value);
  if (stage >= kTextureStageCount || !AcceptedStageState(state)) {
    return t.Done(D3DERR_INVALIDCALL);
  }
  impl_->state.stageStates[stage][state] = value;
  return t.Done(S_OK);
}

HResult CDevice9::SetTexture(uint32_t sampler, CBaseTexture9* texture) {
  UseScope use(*impl_);
  TraceLine t("SetTexture", kState);
  t.U(sampler).Obj(texture);
  // Draws sample from default or managed textures only; a system-memory or scratch texture must
  // first be copied into one of those. Null is accepted and unbinds.
  if (sampler >= kSamplerCount ||
      (texture && texture->Pool() != kPoolDefault && texture->Pool() != kPoolManaged)) {
    return t.Done(D3DERR_INVALIDCALL);
  }
  Bind(impl_->state.textures[sampler], texture);
  return t.Done(S_OK);
}

HResult CDevice9::SetTransform(uint32_t transform, const Matrix* matrix) {
  UseScope use(*impl_);
  TraceLine t("SetTransform", kState);
  t.U(transform);
  // Traced before the checks, so a refused call still shows the values it was given.
  if (matrix) {
    for (const auto& row : matrix->m) {
      for (float v : row) t.F(v);
    }
  }
  Matrix* slot = TransformSlot(impl_->state, transform);
  if (!slot || !matrix) return t.Done(D3DERR_INVALIDCALL);
  *slot = *matrix;
  return t.Done(S_OK);
}

HResult CDevice9::SetStreamSource(uint32_t stream, CVertexBuffer9* buffer, uint32_t offset,
                                  uint32_t stride) {
  UseScope use(*impl_);
  TraceLine t("SetStreamSource", kState);
  t.U(stream).Obj(buffer).U(offset).U(stride);
  // An offset equal to the buffer's size passes here. Whether the vertices of a draw fit is
  // decided by StreamsHold, when the declaration and the range are known.
  if (stream >= kStreamCount || stride > kMaxStreamStride ||
      (buffer && offset > buffer->Size())) {
    return t.Done(D3DERR_INVALIDCALL);
  }
  internal::StreamBinding& b = impl_->state.streams[stream];
  Bind(b.buffer, buffer);
  // Unbinding clears the offset and the stride too. The frequency belongs to SetStreamSourceFreq
  // and stays as it was.
  b.offset = buffer ? offset : 0;
  b.stride = buffer ? stride : 0;
  return t.Done(S_OK);
}

// The top two bits give the kind and the rest a number. To draw 100 instances, stream 0 gets
// kStreamSourceIndexedData | 100, and a stream that advances once per instance gets
// kStreamSourceInstanceData | 1. A plain 1 turns instancing off for the stream.
HResult CDevice9::SetStreamSourceFreq(uint32_t stream, uint32_t setting) {
  UseScope use(*impl_);
  TraceLine t("SetStreamSourceFreq", kState);
  t.U(stream).U(setting);
  const uint32_t kind = setting & (kStreamSourceIndexedData | kStreamSourceInstanceData);
  const uint32_t n = setting & ~(kStreamSourceIndexedData | kStreamSourceInstanceData);
  // Setting both kind bits equals neither kind and is refused. Stream 0 cannot hold instance data,
  // as it carries the instance count. Requiring n to be at least 1 also keeps the division in
  // StreamsHold from dividing by zero.
  const bool ok = stream < kStreamCount &&
                  (setting == 1 || (kind == kStreamSourceIndexedData && n >= 1) ||
                   (kind == kStreamSourceInstanceData && n >= 1 && stream != 0));
  if (!ok) return t.Done(D3DERR_INVALIDCALL);
  impl_->state.streams[stream].frequency = setting;
  return t.Done(S_OK);
}

HResult CDevice9::SetIndices(CIndexBuffer9* buffer) {
  return SetBinding(*impl_, "SetIndices", impl_->state.indices, buffer);
}

HResult CDevice9::SetVertexDeclaration(CVertexDecl9* decl) {
  return SetBinding(*impl_, "SetVertexDeclaration", impl_->state.declaration, decl);
}

HResult CDevice9::SetVertexShader(CVertexShader9* shader) {
  return SetBinding(*impl_, "SetVertexShader", impl_->state.vertexShader, shader);
}

HResult CDevice9::SetPixelShader(CPixelShader9* shader) {
  return SetBinding(*impl_, "SetPixelShader", impl_->state.pixelShader, shader);
}

// Each float or integer register holds four values, so count is in registers and data must hold
// four times as many values.
HResult CDevice9::SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) {
  return SetConstants(*impl_, "SetVertexShaderConstantF", impl_->state.vsFloat, start, data,
                      count, 4);
}

HResult CDevice9::SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) {
  return SetConstants(*impl_, "SetVertexShaderConstantI", impl_->state.vsInt, start, data, count,
                      4);
}

// Boolean registers take one value each. The integers are stored as given and not reduced to 0 or
// 1.
HResult CDevice9::SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) {
  return SetConstants(*impl_, "SetVertexShaderConstantB", impl_->state.vsBool, start, data,
                      count, 1);
}

HResult CDevice9::SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) {
  return SetConstants(*impl_, "SetPixelShaderConstantF", impl_->state.psFloat, start, data, count,
                      4);
}

HResult CDevice9::SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) {
  return SetConstants(*impl_, "SetPixelShaderConstantI", impl_->state.psInt, start, data, count,
                      4);
}

HResult CDevice9::SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) {
  return SetConstants(*impl_, "SetPixelShaderConstantB", impl_->state.psBool, start, data, count,
                      1);
}

HResult CDevice9::SetViewport(const Viewport* viewport) {
  UseScope use(*impl_);
  TraceLine t("SetViewport", kState);
  if (viewport) {
    t.U(viewport->x).U(viewport->y).U(viewport->width).U(viewport->height);
    t.F(viewport->minZ).F(viewport->maxZ);
  }
  DeviceState& s = impl_->state;
  // The bounds come from render target 0, so one must be bound.
  if (!viewport || !s.renderTargets[0]) return t.Done(D3DERR_INVALIDCALL);
  const Image& target = s.renderTargets[0]->Pixels();
  const Viewport& v = *viewport;
  // The sums are made in 64 bits so that a large x plus the width cannot wrap round into range.
  // The depth limits are written as negations to refuse NaN. On an 800x600 target, x 400 with
  // width 400 just fits.
  if (v.width == 0 || v.height == 0 || uint64_t{v.x} + v.width > target.width ||
      uint64_t{v.y} + v.height > target.height || !(v.minZ >= 0.0f) || !(v.maxZ <= 1.0f) ||
      v.minZ > v.maxZ) {
    return t.Done(D3DERR_INVALIDCALL);
  }
  s.viewport = v;
  return t.Done(S_OK);
}

HResult CDevice9::SetScissorRect(const Rect* rect) {
  UseScope use(*impl_);
  TraceLine t("SetScissorRect", kState);
  t.R(rect);
  // Only the order of the edges is checked, so an empty rectangle is valid, and the edges are not
  // compared with the render target.
  if (!rect || rect->left > rect->right || rect->top > rect->bottom) {
    return t.Done(D3DERR_INVALIDCALL);
  }
  impl_->state.scissor = *rect;
  return t.Done(S_OK);
}

HResult CDevice9::SetClipPlane(uint32_t index, const float* plane) {
  UseScope use(*impl_);
  TraceLine t("SetClipPlane", kState);
  t.U(index);
  if (plane) {
    for (int i = 0; i < 4; ++i) t.F(plane[i]);
  }
  if (index >= kMaxClipPlanes || !plane) return t.Done(D3DERR_INVALIDCALL);
  std::memcpy(impl_->state.clipPlanes[index].data(), plane, 4 * sizeof(float));
  return t.Done(S_OK);
}

HResult CDevice9::SetRenderTarget(uint32_t index, CSurface9* surface) {
  UseScope use(*impl_);
  TraceLine t("SetRenderTarget", kState);
  t.U(index).Obj(surface);
  // Target 0 can be replaced but not unbound; the higher targets accept null.
  if (index >= kMaxRenderTargets || (index == 0 && !surface) ||
      (surface && !(surface->Usage() & kUsageRenderTarget))) {
    return t.Done(D3DERR_INVALIDCALL);
  }
  DeviceState& s = impl_->state;
  Bind(s.renderTargets[index], surface);
  // Changing target 0 discards the viewport and the scissor, so a caller must set those after the
  // target and not before. The higher targets leave them alone.
  if (index == 0) internal::ResetViewportTo(s, surface);
  return t.Done(S_OK);
}

HResult CDevice9::SetDepthStencilSurface(CSurface9* surface) {
  UseScope use(*impl_);
  TraceLine t("SetDepthStencilSurface", kState);
  t.Obj(surface);
  // Null is valid and unbinds the depth surface. Clear then refuses the depth and stencil flags.
  if (surface && !(surface->Usage() & kUsageDepthStencil)) return t.Done(D3DERR_INVALIDCALL);
  Bind(impl_->state.depthStencil, surface);
  return t.Done(S_OK);
}

HResult CDevice9::SetSoftwareVertexProcessing(bool software) {
  UseScope use(*impl_);
  TraceLine t("SetSoftwareVertexProcessing", kState);
  t.B(software);
  const bool deviceSoftware = (impl_->behaviourFlags & kCreateSoftwareVertexProcessing) != 0;
  const bool mixed = (impl_->behaviourFlags & kCreateMixedVertexProcessing) != 0;
  // Only a mixed device can switch. The others accept the mode they already have, so a redundant
  // call succeeds.
  if (!mixed && software != deviceSoftware) return t.Done(D3DERR_INVALIDCALL);
  impl_->state.softwareVertexProcessing = software;
  return t.Done(S_OK);
}

// --- 7. Draws ---

namespace {

// A type past the end of the table counts as 0 bytes, so StreamsHold then asks only that the
// element's offset lies within the buffer. The table is indexed by type number, so its order must
// not change.
uint32_t ElementBytes(uint8_t type) {
  static constexpr uint8_t kBytes[] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8};
  return type < sizeof kBytes ? kBytes[type] : 0;
}

// Vertices a draw of `primitives` primitives reads; 0 for an unknown type.
uint64_t VerticesFor(uint32_t type, uint32_t primitives) {
  // Widened first so that the products cannot overflow: 0x60000000 triangles need 0x120000000
  // vertices, more than 32 bits hold. Ten triangles take 30 vertices as a list but 12 as a strip.
  // The draw calls refuse zero primitives themselves, since a strip of none would still give 1 or
  // 2 here.
  const uint64_t n = primitives;
  switch (type) {
    case kPtPointList: return n;
    case kPtLineList: return 2 * n;
    case kPtLineStrip: return n + 1;
    case kPtTriangleList: return 3 * n;
    case kPtTriangleStrip:
    case kPtTriangleFan: return n + 2;
    default: return 0;
  }
}

// Every stream the declaration reads is bound and holds vertices
// [first, first + count) (instance streams: their instances).
bool StreamsHold(const DeviceState& s, uint64_t first, uint64_t count, bool indexed) {
  // The instance count is taken from stream 0 and applies to indexed draws only; any other draw is
  // one instance. The mask removes the two kind bits. The caller must pass a count of at least 1,
  // since the last vertex is worked out as count - 1.
  const uint32_t frequency0 = s.streams[0].frequency;
  const uint64_t instances =
      (indexed && (frequency0 & kStreamSourceIndexedData)) ? (frequency0 & 0x3FFFFFFF) : 1;
  uint32_t end[kStreamCount] = {};
  bool used[kStreamCount] = {};
  // The first pass finds how many bytes of a vertex each stream really needs, whatever its stride.
  // A 12-byte element at offset 0 and an 8-byte one at offset 24 give an end of 32. The stream
  // numbers must be below kStreamCount, as they index the arrays directly.
  for (const VertexElement& e : s.declaration->Elements()) {
    used[e.stream] = true;
    const uint32_t last = e.offset + ElementBytes(e.type);
    if (last > end[e.stream]) end[e.stream] = last;
  }
  for (uint32_t i = 0; i < kStreamCount; ++i) {
    if (!used[i]) continue;
    const internal::StreamBinding& b = s.streams[i];
    if (!b.buffer) return false;
    const bool perInstance = (b.frequency & kStreamSourceInstanceData) != 0;
    // Instancing works only through indexed draws, so a plain draw that reads an instance stream
    // is refused.
    if (perInstance && !indexed) return false;
    const uint64_t divisor = b.frequency & 0x3FFFFFFF;
    // An instance stream moves on one entry every divisor instances: 100 instances with divisor 4
    // reach entry 99 / 4 = 24. The other streams end at the last vertex of the range.
    const uint64_t lastVertex = perInstance ? (instances - 1) / divisor : first + count - 1;
    // The last vertex needs only the bytes its elements use, not a full stride. Four vertices with
    // stride 32 and end 32 need 3 * 32 + 32 = 128 bytes, so a 128-byte buffer just passes. The
    // arithmetic is 64-bit to keep large ranges from wrapping.
    if (uint64_t{b.offset} + lastVertex * b.stride + end[i] > b.buffer->Size()) return false;
  }
  return true;
}

}  // namespace

HResult CDevice9::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitives) {
  UseScope use(*impl_);
  TraceLine t("DrawPrimitive");
  t.U(type).U(startVertex).U(primitives);
  const DeviceState& s = impl_->state;
  const uint64_t vertices = VerticesFor(type, primitives);
  // The order of these tests matters: StreamsHold dereferences the declaration, so the null test
  // has to come before it. A vertex count of 0 means an unknown primitive type.
  if (!impl_->inScene || primitives == 0 || vertices == 0 || !s.declaration ||
      !StreamsHold(s, startVertex, vertices, false)) {
    return t.Done(D3DERR_INVALIDCALL);
  }
  internal::DrawCall draw;
  draw.type = type;
  draw.primitives = primitives;
  draw.startVertex = startVertex;
  internal::ActiveBackend().Draw(*impl_, draw);
  return t.Done(S_OK);
}

HResult CDevice9::DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex,
                                       uint32_t vertices, uint32_t startIndex,
                                       uint32_t primitives) {
  UseScope use(*impl_);
  TraceLine t("DrawIndexedPrimitive");
  t.U(type).I(baseVertex).U(minIndex).U(vertices).U(startIndex).U(primitives);
  const DeviceState& s = impl_->state;
  const uint64_t indices = VerticesFor(type, primitives);
  // A negative base vertex is valid as long as the sum is not negative: base -10 with minimum
  // index 10 starts at vertex 0, while minimum index 4 gives -6 and is refused. The signed 64-bit
  // sum allows that test before the conversion to unsigned.
  const int64_t first = int64_t{baseVertex} + minIndex;
  // Both buffers are checked: the index buffer must hold the indices read, and the streams must
  // hold the declared vertex range. Two listed triangles from startIndex 6 with 2-byte indices
  // need (6 + 6) * 2 = 24 bytes. The null tests come before the calls that use the pointers.
  if (!impl_->inScene || primitives == 0 || indices == 0 || vertices == 0 || !s.declaration ||
      !s.indices || first < 0 ||
      (uint64_t{startIndex} + indices) * s.indices->IndexSize() > s.indices->Size() ||
      !StreamsHold(s, static_cast<uint64_t>(first), vertices, true)) {
    return t.Done(D3DERR_INVALIDCALL);
  }
  internal::DrawCall draw;
  draw.indexed = true;
  draw.type = type;
  draw.primitives = primitives;
  draw.baseVertex = baseVertex;
  draw.minIndex = minIndex;
  draw.vertices = vertices;
  draw.startIndex = startIndex;
  internal::ActiveBackend().Draw(*impl_, draw);
  return t.Done(S_OK);
}

// --- 8. Copies ---

namespace {

// Copies the pixels of `r` in `source` to `at` in `dest` (same format; a
// block format copies whole blocks: r and at are block aligned).
void CopyPixels(const Image& source, const Rect& r, Image& dest, Point at) {
  // All positions are turned into units, a unit being a whole block or, for plain formats, a
  // single pixel. Widths round up, so with an edge of 4 a rectangle 10 pixels wide copies 3
  // blocks, and left 8 starts at block 2. The caller must have checked that both areas lie inside
  // their images.
  const FormatInfo& info = *FindFormat(source.format);
  const uint32_t unit = internal::UnitEdge(info);
  const uint32_t unitBytes = internal::UnitBytes(info);
  const uint32_t columns = (static_cast<uint32_t>(r.right - r.left) + unit - 1) / unit;
  const uint32_t rows = (static_cast<uint32_t>(r.bottom - r.top) + unit - 1) / unit;
  // Copied row by row because the rows of the two images may be spaced differently in memory.
  for (uint32_t row = 0; row < rows; ++row) {
    const uint8_t* from = source.Row(static_cast<uint32_t>(r.top) / unit + row) +
                          size_t{static_cast<uint32_t>(r.left) / unit} * unitBytes;
    uint8_t* to = dest.Row(static_cast<uint32_t>(at.y) / unit + row) +
                  size_t{static_cast<uint32_t>(at.x) / unit} * unitBytes;
    std::memmove(to, from, size_t{columns} * unitBytes);
  }
}

bool BlockAligned(const Image& image, const Rect& r) {
  return internal::RectOnUnits(*FindFormat(image.format), r, image.width, image.height);
}

}  // namespace

// Checks the surfaces and rectangles, brings the source up to date, and then offers the copy to
// the backend. The core copies bytes itself only if the backend declines and the pixels can be
// taken over unchanged.
HResult CDevice9::StretchRect(CSurface9* source, const Rect* sourceRect, CSurface9* dest,
                              const Rect* destRect, uint32_t filter) {
  UseScope use(*impl_);
  TraceLine t("StretchRect");
  t.Obj(source).R(sourceRect).Obj(dest).R(destRect).U(filter);
  if (!source || !dest || source == dest || filter > kTexfLinear ||
      source->Pool() != kPoolDefault || dest->Pool() != kPoolDefault) {
    return t.Done(D3DERR_INVALIDCALL);
  }
  const Image& from = source->Pixels();
  Image& to = dest->Pixels();
  const Rect sr = sourceRect ? *sourceRect : internal::WholeRect(source);
  const Rect dr = destRect ? *destRect : internal::WholeRect(dest);
  const bool sourceDepth = (source->Usage() & kUsageDepthStencil) != 0;
  const bool destDepth = (dest->Usage() & kUsageDepthStencil) != 0;
  const bool destTarget = (dest->Usage() & kUsageRenderTarget) != 0;
  // Two plain surfaces may be copied to each other. In every other case the destination has to be
  // a render target or a depth surface.
  const bool plainToPlain = !(source->Usage() & (kUsageRenderTarget | kUsageDepthStencil)) &&
                            !(dest->Usage() & (kUsageRenderTarget | kUsageDepthStencil));
  // Depth goes only to depth and colour only to colour. Block formats are refused here, so the
  // byte copy below works in single pixels and needs no alignment check.
  if (!InsideSurface(sr, from) || !InsideSurface(dr, to) ||
      (!destTarget && !destDepth && !plainToPlain) || sourceDepth != destDepth ||
      FindFormat(from.format)->block || FindFormat(to.format)->block) {
    return t.Done(D3DERR_INVALIDCALL);
  }
  const bool unscaled = sr.right - sr.left == dr.right - dr.left &&
                        sr.bottom - sr.top == dr.bottom - dr.top;
  // Depth copies are whole surfaces of one size and format.
  if (sourceDepth && (!unscaled || from.format != to.format || sourceRect || destRect)) {
    return t.Done(D3DERR_INVALIDCALL);
  }
  internal::IBackend& backend = internal::ActiveBackend();
  // The core may have to copy from the source's memory, and whether it does is known only after
  // the backend has answered. The read-back therefore has to come first.
  if (source->Usage() & kUsageRenderTarget) backend.ReadBack(source);
  // Counted only after all checks, as in the other copy calls, so refused calls do not show up in
  // the count.
  Recording().CountCopy();
  const bool produced = backend.StretchRect(source, sr, dest, dr, filter);
  if (!produced && unscaled && from.format == to.format) {
    CopyPixels(from, sr, to, Point{dr.left, dr.top});
  }
  return t.Done(S_OK);
}

HResult CDevice9::GetRenderTargetData(CSurface9* renderTarget, CSurface9* dest) {
  UseScope use(*impl_);
  TraceLine t("GetRenderTargetData");
  t.Obj(renderTarget).Obj(dest);
  // The data goes from a default-pool target to a system-memory surface. A multisampled target is
  // refused; StretchRect is the usual way to resolve one first.
  if (!renderTarget || !dest || !(renderTarget->Usage() & kUsageRenderTarget) ||
      renderTarget->Pool() != kPoolDefault || dest->Pool() != kPoolSystemMem ||
      renderTarget->MultiSampleType() != kMultisampleNone) {
    return t.Done(D3DERR_INVALIDCALL);
  }
  const Image& from = renderTarget->Pixels();
  Image& to = dest->Pixels();
  // This call neither scales nor converts, so the two surfaces must match exactly. That is also
  // what makes the unchecked whole-surface copy below stay in bounds.
  if (from.format != to.format || from.width != to.width || from.height != to.height) {
    return t.Done(D3DERR_INVALIDCALL);
  }
  // Must come before the copy, which would otherwise take whatever the surface's memory held
  // before the last draws.
  internal::ActiveBackend().ReadBack(renderTarget);
  Recording().CountCopy();
  CopyPixels(from, internal::WholeRect(renderTarget), to, Point{});
  return t.Done(S_OK);
}

HResult CDevice9::UpdateSurface(CSurface9* source, const Rect* sourceRect, CSurface9* dest,
                                const Point* destPoint) {
  UseScope use(*impl_);
  TraceLine t("UpdateSurface");
  t.Obj(source).R(sourceRect).Obj(dest).P(destPoint);
  // The opposite direction to GetRenderTargetData: system memory to the default pool. Depth and
  // multisampled surfaces are refused on either side.
  if (!source || !dest || source->Pool() != kPoolSystemMem || dest->Pool() != kPoolDefault ||
      source->MultiSampleType() != kMultisampleNone ||
      dest->MultiSampleType() != kMultisampleNone ||
      ((source->Usage() | dest->Usage()) & kUsageDepthStencil)) {
    return t.Done(D3DERR_INVALIDCALL);
  }
  const Image& from = source->Pixels();
  Image& to = dest->Pixels();
  const Rect sr = sourceRect ? *sourceRect : internal::WholeRect(source);
  const Point at = destPoint ? *destPoint : Point{};
  // CopyPixels converts the position to unsigned, so a negative point has to be refused here.
  if (from.format != to.format || !InsideSurface(sr, from) || at.x < 0 || at.y < 0) {
    return t.Done(D3DERR_INVALIDCALL);
  }
  // Both rectangles now lie in surfaces no wider than the largest texture.
  const Rect dr{at.x, at.y, static_cast<int32_t>(int64_t{at.x} + (sr.right - sr.left)),
                static_cast<int32_t>(int64_t{at.y} + (sr.bottom - sr.top))};
  // The destination edges were narrowed to 32 bits, so a huge point can wrap: x 0x7FFFFFF0 plus
  // width 0x20 becomes negative. It would pass the size test, and the comparison with at.x catches
  // it. Both rectangles must also sit on block boundaries, because blocks are copied whole.
  if (int64_t{dr.right} > int64_t{to.width} || int64_t{dr.bottom} > int64_t{to.height} ||
      dr.right < at.x || dr.bottom < at.y || !BlockAligned(from, sr) || !BlockAligned(to, dr)) {
    return t.Done(D3DERR_INVALIDCALL);
  }
  Recording().CountCopy();
  CopyPixels(from, sr, to, at);
  return t.Done(S_OK);
}

}  // namespace pf::gfx
