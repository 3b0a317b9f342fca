// Sections: the process-wide device and creation; destruction and the
// objects the device owns; caps; reset; surfaces; the frame.

#include "engine/gfx/dx9_graphics_device.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "engine/core/frame_timer.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_format_table.h"
#include "engine/gfx/dx9_gd_create_hooks.h"
#include "engine/gfx/dx9_hl_shader.h"
#include "engine/gfx/dx9_index_stream.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/dx9_vertex_declaration.h"
#include "engine/gfx/dx9_vertex_buffer28.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "engine/gfx/i_dx9_device_lost_resolver.h"

namespace hxgl {

namespace {

namespace g = pf::gfx;

// Creates the process's Direct3D 9 device object, resets it, recovers it after a loss and runs the
// frame from BeginScene through EndScene to Present. Create makes only the object, its lock and
// its hooks; the Direct3D device itself appears in the first Reset, so a frame needs a successful
// Reset first. Reset drops what Direct3D 9 cannot carry over, creates or resets the device, then
// refills the listed engine objects in place, so their owners' pointers stay valid. Present
// watches for loss and runs Reset again with the kept mode_. Create and Destroy hold the global
// resource lock, while the list walks go under the device's own.
constexpr AllocTag kDeviceTag = MakeAllocTag(ALLOC_KIND_GRAPHICS_RESOURCE);

// Written under the global resource lock but read without it, hence the atomic with release stores
// and acquire loads. Reading it takes no reference, so a caller of GetGraphicsDevice must not
// outlive the reference that keeps the device alive.
std::atomic<CDX9GraphicsDevice*> gDevice{nullptr};

// Clearing the pointer makes a second call harmless, which the release paths rely on because Reset
// and Destroy can both reach the same fields.
template <typename T>
void ReleaseCom(T** object) {
  if (*object != nullptr) {
    (*object)->Release();
    *object = nullptr;
  }
}

// Words of a target set of `colors` colour surfaces.
constexpr uint32_t SetWords(uint32_t colors) { return 3 + colors; }

}  // namespace

CDX9GraphicsDevice* GetGraphicsDevice() { return gDevice.load(std::memory_order_acquire); }

// -------------------------------------------------------------- creation ---

CDX9GraphicsDevice::CDX9GraphicsDevice(IMemoryAllocator* allocator,
                                       const S_DX9_GD_CREATE_PARAM& param)
    : allocator_(allocator), param_(param), resetParam_(param.reset) {
  InitStateCache();
}

// Releases nothing itself: Destroy, or the failure path of Create, must drop the Direct3D objects
// and the lock before running it.
CDX9GraphicsDevice::~CDX9GraphicsDevice() = default;

CDX9GraphicsDevice* CDX9GraphicsDevice::Create(const S_DX9_GD_CREATE_PARAM* param,
                                               IMemoryAllocator* allocator) {
  if (param == nullptr) return nullptr;
  pf::os::CCriticalSection& global = GetGlobalResourceLock();
  global.Enter();
  // The record's shared device wins over the process-wide one. In both cases the rest of the
  // record and the allocator are ignored, and the caller gets one more reference to a device that
  // keeps its first settings.
  CDX9GraphicsDevice* device = param->sharedDevice;
  if (device == nullptr) device = GetGraphicsDevice();
  if (device != nullptr) {
    gDevice.store(device, std::memory_order_release);
    ++device->refCount_;
    global.Leave();
    return device;
  }
  if (allocator == nullptr) allocator = GetSystemAllocator();
  void* block = nullptr;
  // The free block size is asked first, so a device that cannot fit ends in the null return below
  // without an allocation attempt.
  if (allocator != nullptr && allocator->GetMaxFreeBlockSize() >= sizeof(CDX9GraphicsDevice)) {
    block = allocator->AllocAlignedZeroed(sizeof(CDX9GraphicsDevice), 16, kDeviceTag);
  }
  if (block == nullptr) {
    global.Leave();
    return nullptr;
  }
  device = new (block) CDX9GraphicsDevice(allocator, *param);
  gDevice.store(device, std::memory_order_release);
  CDX9System* system = GetGlobalSystem();
  device->lock_ = CDX9CriticalSection::Create(system);
  if (param->d3d != nullptr) {
    // A Direct3D object supplied by the caller gets its own reference here, so Destroy and the
    // failure path can release d3d_ the same way whether it was supplied or created.
    param->d3d->AddRef();
    device->d3d_ = param->d3d;
    void* ex = nullptr;
    // The platform has no Ex object, so the plain path is always taken.
    device->exDevice_ = pf::Succeeded(param->d3d->QueryEx(&ex)) && ex == param->d3d ? 1 : 0;
  } else {
    device->d3d_ = g::Direct3DCreate9(g::kSdkVersion);
  }
  // Undoes the construction by hand, since the count is not yet 1 and the system reference is not
  // yet taken. The process-wide pointer is cleared before the lock is left, so the next Create
  // starts afresh.
  if (device->d3d_ == nullptr || device->lock_ == nullptr) {
    if (device->lock_ != nullptr) device->lock_->Release();
    if (device->d3d_ != nullptr) device->d3d_->Release();
    device->~CDX9GraphicsDevice();
    allocator->Free(block);
    gDevice.store(nullptr, std::memory_order_release);
    global.Leave();
    return nullptr;
  }
  device->refCount_ = 1;
  // This reference on the system is paid back at the end of Destroy, once the device is gone.
  if (system != nullptr) system->AddRef();
  device->hooks_ = MakePlainCreateHooks(device);
  global.Leave();
  return device;
}

// ----------------------------------- destruction and the owned objects ---

void CDX9GraphicsDevice::Destroy() {
  pf::os::CCriticalSection& global = GetGlobalResourceLock();
  global.Enter();
  // Everything made from the Direct3D device goes first, then the device, then the Direct3D object
  // that made it. The full release also frees the target stack through allocator_, so it has to
  // run while the members are still alive.
  ReleaseDeviceObjects(true);
  if (lock_ != nullptr) lock_->Release();
  lock_ = nullptr;
  ReleaseCom(&d3dDevice_);
  ReleaseCom(&d3d_);
  // Kept in a local because the member may not be read once the destructor has run, yet the block
  // must still go back to the allocator it came from.
  IMemoryAllocator* allocator = allocator_;
  this->~CDX9GraphicsDevice();
  allocator->Free(this);
  gDevice.store(nullptr, std::memory_order_release);
  global.Leave();
  if (CDX9System* system = GetGlobalSystem()) system->Release();
}

// A partial release, used in loss recovery, drops only the batch objects and the target stack; the
// bound streams, shaders, default set and managed quad buffer survive for the reset to reuse. Both
// forms leave stack_ null, so Reset must allocate it again before any push.
void CDX9GraphicsDevice::ReleaseDeviceObjects(bool full) {
  if (full) {
    ReleaseAndClear(&indexStream_);
    ReleaseBoundStreams();
    ReleaseDeclaration(&vertexDecl_);
    ReleaseAndClear(&vertexShader_);
    ReleaseAndClear(&screenVertexShader_);
    ReleaseAndClear(&pixelShader_);
    ReleaseAndClear(&screenPixelShader_);
    ReleaseDefaultTargets();
    ReleaseCom(&quadIndexBuffer_);
    quadCount_ = 0;
  }
  ReleaseBatchObjects();
  if (stack_ != nullptr) allocator_->Free(stack_);
  stack_ = nullptr;
  top_ = nullptr;
  stackCursor_ = stackUsed_ = stackDepth_ = 0;
}

void CDX9GraphicsDevice::ReleaseBoundStreams() {
  // The slot's frequency is left alone: it records what the device was last sent, not something
  // owned by the stream.
  for (StreamSlot& slot : streams_) {
    ReleaseAndClear(&slot.stream);
    slot.stride = 0;
    slot.offset = 0;
  }
  softwareStreamMask_ = 0;
}

void CDX9GraphicsDevice::ReleaseDeclaration(CDX9VertexDeclaration** decl) {
  ReleaseAndClear(decl);
}

void CDX9GraphicsDevice::ReleaseBatchObjects() {
  ReleaseCom(&batchDeclTransformed_);
  ReleaseCom(&batchDeclUntransformed_);
  ReleaseCom(&batchVertices_);
  ReleaseCom(&batchIndices_);
  // The locked pointers aim into the buffers just released, and a non-null lockedVertices_ is what
  // BatchPending reports, so both must go with them.
  lockedVertices_ = nullptr;
  lockedIndices_ = nullptr;
}

void CDX9GraphicsDevice::ReleaseDefaultTargets() {
  if (defaultSet_ == nullptr) return;
  // The depth surface may be null and colorCount may be short after a partly failed
  // CreateDefaultTargets, so this walks just what was stored.
  if (defaultSet_->depth != nullptr) defaultSet_->depth->DestroyOwned();
  for (uint32_t i = 0; i < defaultSet_->colorCount; ++i) {
    if (defaultSet_->Color(i) != nullptr) defaultSet_->Color(i)->DestroyOwned();
  }
  allocator_->Free(defaultSet_);
  defaultSet_ = nullptr;
  // The applied set lives in the block just freed, and viewportSurface_ may point at one of the
  // destroyed surfaces, so neither may be kept.
  appliedSet_ = nullptr;
  viewportSurface_ = nullptr;
}

// ------------------------------------------------------------------ caps ---

uint32_t CDX9GraphicsDevice::AdapterInUse() const {
  // Once the device exists, the ordinal it was created on is used, so a later change in the
  // adapter count cannot redirect queries. Before that, kDX9LastAdapter with three adapters gives
  // 2.
  if (d3dDevice_ != nullptr) return adapter_;
  if (param_.adapter == kDX9LastAdapter) return d3d_ != nullptr ? d3d_->GetAdapterCount() - 1 : 0;
  return param_.adapter;
}

// Asks the Direct3D object, not the device, so it works before the first CreateDevice. Reset needs
// the result early, because simultaneousTargets_ sizes the applied set. If the query fails, zeroed
// caps give one target, no independent write masks and no separate alpha blend.
void CDX9GraphicsDevice::ReadCaps() {
  g::Caps caps{};
  if (d3d_ == nullptr || pf::Failed(d3d_->GetDeviceCaps(AdapterInUse(), param_.deviceType, &caps))) {
    caps = g::Caps{};
  }
  // One target at least, so that the applied set has room for target 0.
  simultaneousTargets_ = std::clamp<uint32_t>(caps.numSimultaneousRTs, 1, g::kMaxRenderTargets);
  independentWriteMasks_ = (caps.primitiveMiscCaps & g::kPmiscCapsIndependentWriteMasks) != 0;
  separateAlphaBlend_ = (caps.primitiveMiscCaps & g::kPmiscCapsSeparateAlphaBlend) != 0;
  // With hardware vertex processing the count is taken as 4 whatever the caps say; otherwise the
  // reported number is used, which is 0 after a failed query.
  maxBlendMatrices_ = (param_.behaviorFlags & g::kCreateHardwareVertexProcessing) != 0
                          ? 4
                          : caps.maxVertexBlendMatrices;
}

// ----------------------------------------------------------------- reset ---

S_DX9_GD_DISPLAY_MODE NormaliseDisplayMode(const S_DX9_GD_DISPLAY_MODE& in, uint32_t swapEffect) {
  S_DX9_GD_DISPLAY_MODE m = in;
  if (m.backBufferFormat != static_cast<int32_t>(kTexFormatA8R8G8B8) &&
      m.backBufferFormat != static_cast<int32_t>(kTexFormatX8R8G8B8)) {
    m.backBufferFormat = kTexFormatA8R8G8B8;
  }
  m.depthFormat = kTexFormatD24S8;
  // Direct3D 9 accepts just one back buffer with the copy swap effect. With other effects a count
  // of 0 or -1 becomes 2, while 1 or 3 stays as given.
  if (swapEffect == g::kSwapEffectCopy) {
    m.backBufferCount = 1;
  } else if (m.backBufferCount < 1) {
    m.backBufferCount = 2;
  }
  // Direct3D 9 needs a depth surface at least as large as the render target used with it: a 1280
  // wide mode with depthWidth 640 gets a 1280 wide depth surface, while a larger request is kept.
  m.depthWidth = std::max(m.depthWidth, m.width);
  m.depthHeight = std::max(m.depthHeight, m.height);
  m.unused6 = 9;
  return m;
}

uint32_t PresentIntervalOfCode(int32_t code) {
  // The unsigned subtraction lets code 0 wrap: 0 - 1 masked with 31 is 31, giving 0x80000000, the
  // immediate interval of Direct3D 9. Code 3 gives 1 << 2 = 4. The mask also keeps the shift below
  // the word's width for any input.
  return 1u << ((static_cast<uint32_t>(code) - 1u) & 31u);
}

bool CDX9GraphicsDevice::Reset(const S_DX9_GD_DISPLAY_MODE* mode, bool full) {
  if (mode == nullptr) return false;
  // A normalised copy, which matters because loss recovery passes the address of mode_ itself;
  // mode_ is overwritten only after the device and its default targets are in place.
  const S_DX9_GD_DISPLAY_MODE m = NormaliseDisplayMode(*mode, resetParam_.swapEffect);

  // Both releases must come before the Direct3D reset, which fails while default-pool resources
  // are still held. With `full` the default set is destroyed here, so the list release below finds
  // none.
  ReleaseDeviceObjects(full);
  ReleaseListedD3DObjects(full);
  ReadCaps();

  stack_ = static_cast<uintptr_t*>(
      allocator_->AllocZeroed(kTargetStackWords * sizeof(uintptr_t), kDeviceTag));
  if (stack_ == nullptr) return false;
  stackCursor_ = 0;
  // An empty stack already counts one used word: the size word at index 0, where the cursor
  // stands.
  stackUsed_ = 1;
  stackDepth_ = 0;
  top_ = nullptr;
  // Set only when the default set survived, as in loss recovery. The reset device has forgotten
  // its bindings, so the record of applied targets is emptied to match. A newly created block is
  // zeroed by its allocation instead.
  if (appliedSet_ != nullptr) {
    std::memset(static_cast<void*>(appliedSet_), 0,
                SetWords(simultaneousTargets_) * sizeof(uintptr_t));
  }
  appliedStale_ = 0;

  g::PresentParams pp;
  pp.backBufferWidth = static_cast<uint32_t>(m.width);
  pp.backBufferHeight = static_cast<uint32_t>(m.height);
  pp.backBufferFormat = TexFormatToD3DFormat(static_cast<uint32_t>(m.backBufferFormat));
  pp.backBufferCount = static_cast<uint32_t>(m.backBufferCount);
  pp.multiSampleType = MultisampleCodeToD3D(static_cast<uint32_t>(m.multisample));
  pp.multiSampleQuality = 0;
  pp.swapEffect = resetParam_.swapEffect;
  pp.deviceWindow = resetParam_.deviceWindow;
  pp.windowed = resetParam_.windowed != 0;
  // The depth surface is made through the surface hook in CreateDefaultTargets, so Direct3D must
  // not add one of its own.
  pp.enableAutoDepthStencil = false;
  pp.flags = resetParam_.presentFlags;
  // Direct3D 9 requires a refresh rate of 0 in windowed mode.
  pp.fullScreenRefreshRateInHz = pp.windowed ? 0 : resetParam_.refreshRate;
  pp.presentationInterval = PresentIntervalOfCode(m.intervalCode);

  if (d3dDevice_ == nullptr) {
    const uint32_t adapter = AdapterInUse();
    if (pf::Failed(d3d_->CreateDevice(adapter, param_.deviceType, param_.focusWindow,
                                      param_.behaviorFlags, &pp, &d3dDevice_))) {
      d3dDevice_ = nullptr;
      return false;
    }
    adapter_ = adapter;
    // A new device holds Direct3D's default states, so the cache starts over. The plain reset path
    // keeps the cache, because RestoreDeviceStates at the end needs the old values to send back.
    InitStateCache();
  } else if (pf::Failed(d3dDevice_->Reset(&pp))) {
    return false;
  }

  d3dDevice_->SetRenderState(g::kRsSeparateAlphaBlendEnable, separateAlphaBlend_);
  if (!CreateBatchObjects()) return false;
  if (!CreateQuadIndexBuffer(resetParam_.quadCount)) return false;
  // Loss recovery keeps the wrappers and lets RebuildListedObjects refill them; a first or full
  // reset has no set and creates one here.
  if (defaultSet_ == nullptr && !CreateDefaultTargets(m)) return false;

  mode_ = m;
  batchPrimitives_ = batchVertexPos_ = batchPendingVertices_ = 0;
  batchIndexPos_ = batchPendingIndices_ = batchType_ = 0;
  lockedVertices_ = nullptr;
  lockedIndices_ = nullptr;
  g::DisplayMode shown;
  if (pf::Succeeded(d3dDevice_->GetDisplayMode(0, &shown))) {
    refreshRate_ = static_cast<float>(shown.refreshRate);
  }

  if (!RebuildListedObjects(full)) return false;
  // Comes last, as the bindings it restores can refer to the Direct3D objects that were just
  // rebuilt.
  RestoreDeviceStates();
  return true;
}

// Drops the Direct3D objects of everything the lists hold; the engine
// objects stay with their owners.
void CDX9GraphicsDevice::ReleaseListedD3DObjects(bool full) {
  EnterLockOrGlobal(lock_);
  for (CDX9Surface* s = surfaceList_; s != nullptr; s = s->next) ReleaseCom(&s->d3d);
  ReleaseTargetTextures();
  // Only the Direct3D surfaces are dropped, so pointers to the default wrappers held elsewhere
  // stay valid across a loss recovery.
  if (!full && defaultSet_ != nullptr) {
    ReleaseCom(&defaultSet_->depth->d3d);
    for (uint32_t i = 0; i < defaultSet_->colorCount; ++i) ReleaseCom(&defaultSet_->Color(i)->d3d);
  }
  for (CDX9VertexStream* s = dynamicVertexStreams_; s != nullptr; s = s->next) {
    ReleaseCom(&s->buffer);
  }
  for (CDX9IndexStream* s = dynamicIndexStreams_; s != nullptr; s = s->next) {
    ReleaseCom(&s->buffer);
  }
  for (CDX9VertexBuffer28* b = buffers28_; b != nullptr; b = b->next) ReleaseCom(&b->buffer);
  LeaveLockOrGlobal(lock_);
}

// Fills the emptied list entries with new Direct3D objects of the recorded sizes and formats. Just
// the buffers come back, not their contents, so owners of dynamic data must write it again. A
// failed default target or buffer stops the remaining buffer loops and fails the reset, unlike a
// failed listed surface. Objects rebuilt before a failure stay in place for the next release.
bool CDX9GraphicsDevice::RebuildListedObjects(bool full) {
  const bool throughHooks = (param_.createFlags & kDX9RebuildThroughHooks) != 0;
  EnterLockOrGlobal(lock_);
  bool ok = true;
  for (CDX9Surface* s = surfaceList_; s != nullptr; s = s->next) {
    // A surface that cannot be rebuilt lives on without a Direct3D object.
    if (hooks_.surface(&s->d3d, d3dDevice_, s->width, s->height, s->formatCode,
                       s->multisampleCode, s->srgbTarget, hooks_.user[2]) != 0) {
      s->d3d = nullptr;
    }
  }
  RebuildTargetTextures(throughHooks);
  // After a full reset CreateDefaultTargets has just supplied these surfaces; fetching them again
  // would overwrite, and so leak, the references it took.
  if (!full && defaultSet_ != nullptr) {
    CDX9Surface* depth = defaultSet_->depth;
    if (hooks_.surface(&depth->d3d, d3dDevice_, depth->width, depth->height, depth->formatCode,
                       depth->multisampleCode, 0, hooks_.user[2]) != 0) {
      depth->d3d = nullptr;
      ok = false;
    }
    for (uint32_t i = 0; ok && i < defaultSet_->colorCount; ++i) {
      if (pf::Failed(d3dDevice_->GetBackBuffer(0, i, g::kBackBufferTypeMono,
                                               &defaultSet_->Color(i)->d3d))) {
        ok = false;
      }
    }
  }
  for (CDX9VertexStream* s = dynamicVertexStreams_; ok && s != nullptr; s = s->next) {
    const uint32_t usage = g::kUsageDynamic | g::kUsageWriteOnly |
                           ((s->kind & kStreamSoftwareProcessing) != 0 ? g::kUsageSoftwareProcessing : 0);
    const int32_t hr =
        throughHooks ? hooks_.vertexBuffer(&s->buffer, d3dDevice_, s->length, s->kind, hooks_.user[0])
                     : d3dDevice_->CreateVertexBuffer(s->length, usage, s->kind >> 16,
                                                      g::kPoolDefault, &s->buffer);
    if (hr != 0) ok = false;
  }
  for (CDX9IndexStream* s = dynamicIndexStreams_; ok && s != nullptr; s = s->next) {
    const uint32_t usage = g::kUsagePoints | g::kUsageDynamic | g::kUsageWriteOnly |
                           ((s->kind & kStreamSoftwareProcessing) != 0 ? g::kUsageSoftwareProcessing : 0);
    const uint32_t formatCode = s->d3dFormat == g::kFmtIndex32 ? kIndexFormat32 : kIndexFormat16;
    // The length is in bytes: 300 indices of 2 bytes give 600.
    const uint32_t length = s->indexSize * s->indexCount;
    const int32_t hr =
        throughHooks ? hooks_.indexBuffer(&s->buffer, d3dDevice_, length, formatCode, s->kind,
                                          hooks_.user[1])
                     : d3dDevice_->CreateIndexBuffer(length, usage, s->d3dFormat, g::kPoolDefault,
                                                     &s->buffer);
    if (hr != 0) ok = false;
  }
  for (CDX9VertexBuffer28* b = buffers28_; ok && b != nullptr; b = b->next) {
    const int32_t hr =
        throughHooks ? hooks_.buffer28(&b->buffer, d3dDevice_, 0, b->vertexCount, b->kind,
                                       hooks_.user[7])
                     : d3dDevice_->CreateVertexBuffer(b->vertexCount * kVertexBuffer28Stride,
                                                      g::kUsageDynamic | g::kUsageWriteOnly, 0,
                                                      g::kPoolDefault, &b->buffer);
    if (hr != 0) ok = false;
  }
  LeaveLockOrGlobal(lock_);
  return ok;
}

bool CDX9GraphicsDevice::CreateBatchObjects() {
  // Both layouts read the same 28-byte batch vertex. This one takes x, y, z and w as a single
  // pre-transformed position at offset 0; the other takes x, y, z as the position and w, at offset
  // 12, as a blend weight. Colour at 16 and texture coordinates at 20 are shared, so a change to
  // the vertex struct must be made in both.
  static constexpr g::VertexElement kTransformed[] = {
      {0, 0, g::kDeclTypeFloat4, 0, g::kDeclUsagePositionT, 0},
      {0, 16, g::kDeclTypeColor, 0, g::kDeclUsageColor, 0},
      {0, 20, g::kDeclTypeFloat2, 0, g::kDeclUsageTexCoord, 0},
      g::kDeclEnd};
  static constexpr g::VertexElement kUntransformed[] = {
      {0, 0, g::kDeclTypeFloat3, 0, g::kDeclUsagePosition, 0},
      {0, 12, g::kDeclTypeFloat1, 0, g::kDeclUsageBlendWeight, 0},
      {0, 16, g::kDeclTypeColor, 0, g::kDeclUsageColor, 0},
      {0, 20, g::kDeclTypeFloat2, 0, g::kDeclUsageTexCoord, 0},
      g::kDeclEnd};
  constexpr uint32_t kDynamic = g::kUsageDynamic | g::kUsageWriteOnly;
  // The chain stops at the first failure, and what was already made stays in its member until
  // ReleaseBatchObjects drops it. The sizes fit together: 1024 vertices are 256 quads, which need
  // 256 * 6 = 1536 indices. These buffers are in the default pool, so even a partial release must
  // include them.
  return pf::Succeeded(d3dDevice_->CreateVertexDeclaration(kTransformed, &batchDeclTransformed_)) &&
         pf::Succeeded(
             d3dDevice_->CreateVertexDeclaration(kUntransformed, &batchDeclUntransformed_)) &&
         pf::Succeeded(d3dDevice_->CreateVertexBuffer(
             kBatchVertexCount * sizeof(S_DX9_GD_BATCH_VERTEX), kDynamic, 0, g::kPoolDefault,
             &batchVertices_)) &&
         pf::Succeeded(d3dDevice_->CreateIndexBuffer(kBatchIndexCount * 2, kDynamic,
                                                     g::kFmtIndex16, g::kPoolDefault,
                                                     &batchIndices_));
}

bool CDX9GraphicsDevice::CreateQuadIndexBuffer(uint32_t quads) {
  // The buffer is in the managed pool and survives a device reset, so loss recovery with an
  // unchanged count reuses it as it is.
  if (quadIndexBuffer_ != nullptr && quadCount_ == quads) return true;
  ReleaseCom(&quadIndexBuffer_);
  quadCount_ = 0;
  void* data = nullptr;
  // The upper limit comes from the 16-bit indices: 0x4000 quads use 65536 vertices, whose last
  // index is 65535, and one more quad would wrap. Each quad takes 6 indices of 2 bytes, hence 12.
  // A count of 0 fails too, and with it the whole reset.
  if (quads == 0 || quads > 0x4000 ||
      pf::Failed(d3dDevice_->CreateIndexBuffer(quads * 12, 0, g::kFmtIndex16, g::kPoolManaged,
                                               &quadIndexBuffer_))) {
    quadIndexBuffer_ = nullptr;
    return false;
  }
  if (pf::Failed(quadIndexBuffer_->Lock(0, 0, &data, 0))) {
    ReleaseCom(&quadIndexBuffer_);
    return false;
  }
  auto* index = static_cast<uint16_t*>(data);
  for (uint32_t q = 0; q < quads; ++q) {
    // Quad 2 starts at vertex 8 and gets 8, 9, 10 and 8, 10, 11: two triangles sharing the
    // diagonal from its first to its third corner.
    const auto b = static_cast<uint16_t>(4 * q);
    const uint16_t six[6] = {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2),
                             b, static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3)};
    std::memcpy(index + 6 * q, six, sizeof(six));
  }
  quadIndexBuffer_->Unlock();
  // Recorded only after the fill, so a failed attempt is not mistaken for a usable buffer by the
  // check at the top.
  quadCount_ = quads;
  return true;
}

bool CDX9GraphicsDevice::CreateDefaultTargets(const S_DX9_GD_DISPLAY_MODE& m) {
  const auto backBuffers = static_cast<uint32_t>(m.backBufferCount);
  // One block holds both sets, so freeing defaultSet_ frees the applied set too. With 2 back
  // buffers and 4 targets it is 5 + 7 = 12 words, and the applied set starts at word 5.
  const uint32_t words = SetWords(backBuffers) + SetWords(simultaneousTargets_);
  auto* block = static_cast<uintptr_t*>(allocator_->AllocZeroed(words * sizeof(uintptr_t), kDeviceTag));
  if (block == nullptr) return false;
  defaultSet_ = reinterpret_cast<S_DX9_GD_TARGET_SET*>(block);
  appliedSet_ = reinterpret_cast<S_DX9_GD_TARGET_SET*>(block + SetWords(backBuffers));
  const auto ms = static_cast<uint32_t>(m.multisample);
  g::CSurface9* depth = nullptr;
  // Uses the same multisample code as the back buffers, because Direct3D 9 needs the depth surface
  // and render target to agree on it.
  if (hooks_.surface(&depth, d3dDevice_, static_cast<uint32_t>(m.depthWidth),
                     static_cast<uint32_t>(m.depthHeight), kTexFormatD24S8, ms, 0,
                     hooks_.user[2]) != 0) {
    return false;
  }
  defaultSet_->depth = WrapSurface(kTexFormatD24S8, ms, 0, depth, nullptr);
  if (defaultSet_->depth == nullptr) return false;
  defaultSet_->depth->owned = 1;
  defaultSet_->depthCount = 1;
  for (uint32_t i = 0; i < backBuffers; ++i) {
    g::CSurface9* back = nullptr;
    if (pf::Failed(d3dDevice_->GetBackBuffer(0, i, g::kBackBufferTypeMono, &back))) return false;
    CDX9Surface* wrapped = WrapSurface(static_cast<uint32_t>(m.backBufferFormat), ms,
                                       static_cast<uint32_t>(m.srgbBackBuffer), back, nullptr);
    if (wrapped == nullptr) return false;
    wrapped->owned = 1;
    defaultSet_->Colors()[i] = wrapped;
    // Raised one at a time, so after a failure the count covers exactly the wrappers that exist
    // and ReleaseDefaultTargets can destroy them.
    defaultSet_->colorCount = i + 1;
  }
  return true;
}

// -------------------------------------------------------------- surfaces ---

bool CDX9GraphicsDevice::CheckSurfaceFormat(uint32_t formatCode, uint32_t multisampleCode,
                                            uint32_t srgb) const {
  const uint32_t format = TexFormatToD3DFormat(formatCode);
  if (format == 0 || d3d_ == nullptr) return false;
  const uint32_t adapter = AdapterInUse();
  g::DisplayMode adapterMode;
  // If the adapter's mode cannot be read, the format check below assumes a 32-bit X8R8G8B8
  // desktop.
  uint32_t adapterFormat = g::kFmtX8R8G8B8;
  if (pf::Succeeded(d3d_->GetAdapterDisplayMode(adapter, &adapterMode))) {
    adapterFormat = adapterMode.format;
  }
  const uint32_t usage =
      (IsDepthTexFormat(formatCode) ? g::kUsageDepthStencil : g::kUsageRenderTarget) |
      (srgb == 1 ? g::kUsageQuerySrgbWrite : 0);
  // Two separate questions must both pass: whether the format supports this sample count in the
  // current windowed state, and whether it can serve as a surface of the wanted usage under the
  // adapter's format.
  return pf::Succeeded(d3d_->CheckDeviceMultiSampleType(adapter, param_.deviceType, format,
                                                        resetParam_.windowed != 0,
                                                        MultisampleCodeToD3D(multisampleCode),
                                                        nullptr)) &&
         pf::Succeeded(d3d_->CheckDeviceFormat(adapter, param_.deviceType, adapterFormat, usage,
                                               g::kRtypeSurface, format));
}

CDX9Surface* CDX9GraphicsDevice::WrapSurface(uint32_t formatCode, uint32_t multisampleCode,
                                             uint32_t srgb, g::CSurface9* surface,
                                             CDX9Surface* next) {
  // The caller's reference is consumed on every path from here: it moves into the wrapper, or is
  // released when the check, the description or the allocation fails. A caller must therefore not
  // release the surface after a null return. The size comes from the surface's own description.
  if (surface == nullptr) return nullptr;
  g::SurfaceDesc desc;
  void* block = nullptr;
  if (CheckSurfaceFormat(formatCode, multisampleCode, srgb) &&
      pf::Succeeded(surface->GetDesc(&desc))) {
    EnterLockOrGlobal(lock_);
    block = allocator_->AllocAlignedZeroed(sizeof(CDX9Surface), 16, kDeviceTag);
    LeaveLockOrGlobal(lock_);
  }
  if (block == nullptr) {
    surface->Release();
    return nullptr;
  }
  auto* wrapped = new (block) CDX9Surface(allocator_, surface, formatCode, multisampleCode,
                                          desc.width, desc.height, srgb == 1);
  wrapped->next = next;
  return wrapped;
}

// ------------------------------------------------------------- the frame ---

bool CDX9GraphicsDevice::BeginScene(uint32_t clearFlags, S_DX9_GD_COLOR clearColor,
                                    float clearDepth, uint32_t clearStencil) {
  if (resetFailed_ || inScene_ || d3dDevice_ == nullptr || defaultSet_ == nullptr) return false;
  if (pf::Failed(d3dDevice_->BeginScene())) return false;
  drawCalls_ = 0;
  batchFlushes_ = 0;
  screenSpace_ = 0;
  // Must be set before SetRenderTargets, which refuses to work outside a scene. It also stays set
  // if that push is refused, so even after a false return from here EndScene has to be called to
  // close the Direct3D scene.
  inScene_ = 1;
  CDX9Surface* back = defaultSet_->colorCount > 0 ? defaultSet_->Color(0) : nullptr;
  const bool pushed = SetRenderTargets(back != nullptr ? &back : nullptr, defaultSet_->depth,
                                       back != nullptr ? 1 : 0, clearFlags, clearColor, clearDepth,
                                       clearStencil);
  sceneTargetsPushed_ = pushed ? 1 : 0;
  return pushed;
}

void CDX9GraphicsDevice::EndScene() {
  if (!inScene_) return;
  // Screen-space mode and the end-of-frame hook are handled while the Direct3D scene is still
  // open, so the hook can draw. The counters are copied afterwards and so include its draws.
  if (screenSpace_) End2D();
  if (endOfFrameEnabled_ != 0 && endOfFrameHook_ != nullptr) endOfFrameHook_(this);
  d3dDevice_->EndScene();
  prevDrawCalls_ = drawCalls_;
  prevBatchFlushes_ = batchFlushes_;
  // A refused push was already settled, so popping then would remove someone else's entry.
  if (sceneTargetsPushed_ != 0) PopRenderTargets();
  sceneTargetsPushed_ = 0;
  inScene_ = 0;
  presentDuration_ = 0;
  UnbindTextures();
}

void CDX9GraphicsDevice::Present() {
  if (d3dDevice_ == nullptr) return;
  const TimeBase base = GetTimeBase();
  const int64_t start = SampleTime(base);
  const g::Rect* source = param_.presentSource;
  bool lost;
  // An empty source width, such as left and right both 10, means nothing is shown; the device is
  // only polled. Loss is then noticed when the device is ready for a reset, whereas a real present
  // reports it as soon as it fails.
  if (source != nullptr && source->left == source->right) {
    lost = d3dDevice_->TestCooperativeLevel() == pf::D3DERR_DEVICENOTRESET;
  } else {
    lost = d3dDevice_->Present(source, param_.presentDest, param_.presentWindow, nullptr) ==
           pf::D3DERR_DEVICELOST;
  }
  // A failed earlier reset leads to recovery even when this present succeeded, so another attempt
  // can be made.
  if (!lost && !resetFailed_) {
    FetchBackBuffers();
  } else {
    RecoverLostDevice(lost);
  }
  // The time includes back-buffer fetching and any recovery, so a frame that resets the device
  // shows a long present.
  presentDuration_ = SampleTime(base) - start;
}

void CDX9GraphicsDevice::FetchBackBuffers() {
  if (defaultSet_ == nullptr) return;
  for (uint32_t i = 0; i < defaultSet_->colorCount; ++i) {
    g::CSurface9* back = nullptr;
    // GetBackBuffer adds a reference, so the old surface is released only after the new one is in
    // hand. On failure the wrapper keeps the surface it had.
    if (pf::Failed(d3dDevice_->GetBackBuffer(0, i, g::kBackBufferTypeMono, &back))) continue;
    CDX9Surface* surface = defaultSet_->Color(i);
    if (surface->d3d != nullptr) surface->d3d->Release();
    surface->d3d = back;
  }
}

void CDX9GraphicsDevice::RecoverLostDevice(bool sawLoss) {
  // A device still lost cannot be reset yet, so nothing is done and a later Present tries again.
  if (d3dDevice_->TestCooperativeLevel() != pf::D3DERR_DEVICENOTRESET) return;
  IDX9DeviceLostResolver* resolver = resetParam_.resolver;
  if (resolver == nullptr && lostListener_ == nullptr) {
    resetFailed_ = !Reset(&mode_, false);
    return;
  }
  // Listeners hear of the loss before Reset so that they can let go of their own default-pool
  // objects, which would make it fail. The notice is skipped when only an earlier failed reset led
  // here. They are told of the recovery only if it succeeded, the resolver first both times.
  if (sawLoss) {
    if (resolver != nullptr) resolver->OnDeviceLost(this);
    if (lostListener_ != nullptr) lostListener_->OnDeviceLost(this);
  }
  resetFailed_ = !Reset(&mode_, false);
  if (!resetFailed_) {
    if (resolver != nullptr) resolver->OnDeviceReset(this);
    if (lostListener_ != nullptr) lostListener_->OnDeviceReset(this);
  }
}

void CDX9GraphicsDevice::ReleaseBoundObjects() {
  if (inScene_ || d3dDevice_ == nullptr) return;
  ReleaseAndClear(&screenVertexShader_);
  // The screen-space vertex shader is gone, so its binding is removed and the screen transform is
  // marked to be applied again.
  if (screenSpace_) {
    BindVertexShader(nullptr);
    applyScreenTransform_ = 1;
  }
  // Mode 5 draws with the custom pixel shader released next, so the mode returns to fixed-function
  // drawing.
  batchMode_ = 0;
  ReleaseAndClear(&screenPixelShader_);
  BindPixelShader(nullptr);
  BindVertexShader(nullptr);
  ReleaseAndClear(&indexStream_);
  UnbindTextures();
  ReleaseDeclaration(&vertexDecl_);
  ReleaseBoundStreams();
}

}  // namespace hxgl
