// The device's creation calls. They touch no device state, so loader
// threads may call them while the drawing thread works.
//
//   1. Checks shared by the creators
//   2. Textures
//   3. Surfaces
//   4. Buffers
//   5. Declarations and shaders

#include <algorithm>
#include <cstring>
#include <new>

#include "pf/gfx.h"
#include "pf/gfx/shader_blob.h"
#include "platform/gfx/device_impl.h"
#include "platform/gfx/formats.h"
#include "platform/gfx/recording_backend.h"

namespace pf::gfx {

namespace {

using internal::FindFormat;
using internal::FormatInfo;
using internal::Image;
using internal::Recording;
using internal::TraceLine;

// --- 1. Checks shared by the creators ---

constexpr uint32_t kMaxTextureSize = 8192;
// This caps each edge, not the byte count: 2048 cubed is 2^33 texels, so a volume can pass the
// edge checks and still get no storage, which CreateVolumeTexture reports through OutOfMemory.
constexpr uint32_t kMaxVolumeSize = 2048;

// v & (v - 1) clears the lowest set bit, so it is 0 only when at most one bit is set: 8 & 7 is 0,
// 12 & 11 is 8. Zero would pass that test too, hence the separate check.
bool IsPow2(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Counts the halvings, rounded down, until the edge is 1, plus the first level: 256 gives 9, and 5
// goes 5, 2, 1 and gives 3.
uint32_t FullChain(uint32_t largest) {
  uint32_t levels = 1;
  while (largest > 1) {
    largest >>= 1;
    ++levels;
  }
  return levels;
}

// Each edge stops at 1 while the longer ones go on shrinking: an 8x2 texture has levels 8x2, 4x1,
// 2x1 and 1x1. The shift must stay below 32; CheckLevels ensures that, as an edge of 8192 has 14
// levels at most.
uint32_t LevelSize(uint32_t size, uint32_t level) { return std::max(1u, size >> level); }

// What running out of memory reports: video memory for the default pool.
HResult OutOfMemory(uint32_t pool) {
  return pool == kPoolDefault ? D3DERR_OUTOFVIDEOMEMORY : E_OUTOFMEMORY;
}

// Usage, pool and format of a texture of any kind; `allowedUsage` holds the
// usages that kind may have.
HResult CheckTexture(uint32_t usage, uint32_t format, uint32_t pool, uint32_t allowedUsage,
                     const FormatInfo** info) {
  *info = FindFormat(format);
  const bool renderTarget = (usage & kUsageRenderTarget) != 0;
  const bool depth = (usage & kUsageDepthStencil) != 0;
  // The null test on *info has to come before the checks below, which dereference it. The pool
  // test relies on the numeric order of the pool constants: everything above kPoolSystemMem is
  // refused.
  if (!*info || (usage & ~allowedUsage) || (renderTarget && depth) || pool > kPoolSystemMem) {
    return D3DERR_INVALIDCALL;
  }
  // Render targets and depth textures exist in the default pool only.
  if ((renderTarget || depth) && pool != kPoolDefault) return D3DERR_INVALIDCALL;
  if ((usage & kUsageDynamic) && pool == kPoolManaged) return D3DERR_INVALIDCALL;
  if (renderTarget && !(*info)->renderTarget) return D3DERR_INVALIDCALL;
  // Works both ways: a depth format needs depth usage, and depth usage needs a depth format. A
  // kind whose allowedUsage lacks kUsageDepthStencil therefore can't have a depth format at all.
  if (depth != (*info)->depth) return D3DERR_INVALIDCALL;
  return S_OK;
}

// Levels of a chain whose largest edge is `largest`: 0 asks the whole chain.
HResult CheckLevels(uint32_t largest, uint32_t* levels) {
  const uint32_t full = FullChain(largest);
  // The real count is written back because the callers loop over it and must not see the 0. For a
  // largest edge of 256, 0 becomes 9, 9 is accepted and 10 is refused.
  if (*levels == 0) *levels = full;
  return *levels > full ? D3DERR_INVALIDCALL : S_OK;
}

// Applies only while the caps override is on. The default of 1 for c is itself a power of two, so
// callers with two edges are judged on those alone.
bool Pow2Refused(uint32_t a, uint32_t b, uint32_t c = 1) {
  return Recording().GetCapsOverrides().pow2TexturesOnly && !(IsPow2(a) && IsPow2(b) && IsPow2(c));
}

// A surface of a texture level or cube face.
CSurface9* MakeLevelSurface(const std::shared_ptr<internal::DeviceCore>& core, uint32_t format,
                            uint32_t width, uint32_t height, uint32_t usage, uint32_t pool) {
  // The padding makes a row's pitch larger than its pixel bytes, so code that walks the image has
  // to step by pitch and not by rowBytes.
  auto image = Image::Make(format, width, height, Recording().PitchPadding());
  if (!image) return nullptr;
  CSurface9::Init init;
  init.usage = usage;
  init.pool = pool;
  init.dynamic = (usage & kUsageDynamic) != 0;
  // Targets and depth levels can't be locked. Other levels can when they live outside the default
  // pool, or inside it with dynamic usage: a plain default-pool texture is not lockable, a dynamic
  // one is.
  init.lockable = !(usage & (kUsageRenderTarget | kUsageDepthStencil)) &&
                  (pool != kPoolDefault || init.dynamic);
  return new CSurface9(core, std::move(image), init);
}

// For failure paths only: it drops the references the creator still holds. Once the vector has
// been moved into a texture, the surfaces are no longer the creator's to release.
void ReleaseAll(std::vector<CSurface9*>& surfaces) {
  for (CSurface9* s : surfaces) s->Release();
  surfaces.clear();
}

}  // namespace

// --- 2. Textures ---

HResult CDevice9::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                uint32_t format, uint32_t pool, CTexture9** texture,
                                void* sharedHandle) {
  TraceLine t("CreateTexture");
  // The arguments are traced before any check, so a refused call is recorded with what was asked,
  // including a level count of 0 that CheckLevels later replaces.
  t.U(width).U(height).U(levels).U(usage).U(format).U(pool);
  // This has to come first, since the next line writes through the pointer. From there on, every
  // failure leaves the caller with null.
  if (!texture) return t.Done(D3DERR_INVALIDCALL);
  *texture = nullptr;
  const FormatInfo* info = nullptr;
  constexpr uint32_t kAllowed = kUsageRenderTarget | kUsageDepthStencil | kUsageDynamic;
  if (sharedHandle || width == 0 || height == 0 || width > kMaxTextureSize ||
      height > kMaxTextureSize || Pow2Refused(width, height)) {
    return t.Done(D3DERR_INVALIDCALL);
  }
  if (const HResult hr = CheckTexture(usage, format, pool, kAllowed, &info); hr != S_OK) {
    return t.Done(hr);
  }
  if (const HResult hr = CheckLevels(std::max(width, height), &levels); hr != S_OK) {
    return t.Done(hr);
  }
  // Raw pointers, one reference each, held by this function until the texture takes over the
  // vector. An early return inside the loop has to release them itself.
  std::vector<CSurface9*> surfaces;
  for (uint32_t i = 0; i < levels; ++i) {
    CSurface9* s = MakeLevelSurface(impl_->core, format, LevelSize(width, i),
                                    LevelSize(height, i), usage, pool);
    if (!s) {
      // Failing at level 3, for instance, gives back levels 0, 1 and 2, so no partial chain
      // survives.
      ReleaseAll(surfaces);
      return t.Done(OutOfMemory(pool));
    }
    surfaces.push_back(s);
  }
  *texture = new CTexture9(impl_->core, usage, pool, std::move(surfaces));
  return t.Created(S_OK, *texture);
}

HResult CDevice9::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage,
                                    uint32_t format, uint32_t pool, CCubeTexture9** texture,
                                    void* sharedHandle) {
  TraceLine t("CreateCubeTexture");
  t.U(edge).U(levels).U(usage).U(format).U(pool);
  if (!texture) return t.Done(D3DERR_INVALIDCALL);
  *texture = nullptr;
  const FormatInfo* info = nullptr;
  // Without kUsageDepthStencil here, CheckTexture refuses depth formats for cubes as well as the
  // usage.
  constexpr uint32_t kAllowed = kUsageRenderTarget | kUsageDynamic;
  if (sharedHandle || edge == 0 || edge > kMaxTextureSize || Pow2Refused(edge, edge)) {
    return t.Done(D3DERR_INVALIDCALL);
  }
  if (const HResult hr = CheckTexture(usage, format, pool, kAllowed, &info); hr != S_OK) {
    return t.Done(hr);
  }
  // info can be dereferenced because CheckTexture succeeds only with a known format.
  if (!info->cube) return t.Done(D3DERR_INVALIDCALL);
  if (const HResult hr = CheckLevels(edge, &levels); hr != S_OK) return t.Done(hr);
  std::vector<CSurface9*> faces;
  // The list is ordered by level, then by face, so a surface sits at level * kCubeFaceCount +
  // face; with six faces, face 3 of level 2 is at index 15. The texture gets this flat list
  // together with the level count, so the nesting of the loops must not change.
  for (uint32_t level = 0; level < levels; ++level) {
    for (uint32_t face = 0; face < kCubeFaceCount; ++face) {
      const uint32_t size = LevelSize(edge, level);
      CSurface9* s = MakeLevelSurface(impl_->core, format, size, size, usage, pool);
      if (!s) {
        ReleaseAll(faces);
        return t.Done(OutOfMemory(pool));
      }
      faces.push_back(s);
    }
  }
  *texture = new CCubeTexture9(impl_->core, usage, pool, levels, std::move(faces));
  return t.Created(S_OK, *texture);
}

HResult CDevice9::CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth,
                                      uint32_t levels, uint32_t usage, uint32_t format,
                                      uint32_t pool, CVolumeTexture9** texture,
                                      void* sharedHandle) {
  TraceLine t("CreateVolumeTexture");
  t.U(width).U(height).U(depth).U(levels).U(usage).U(format).U(pool);
  if (!texture) return t.Done(D3DERR_INVALIDCALL);
  *texture = nullptr;
  const FormatInfo* info = nullptr;
  if (sharedHandle || width == 0 || height == 0 || depth == 0 || width > kMaxVolumeSize ||
      height > kMaxVolumeSize || depth > kMaxVolumeSize || Pow2Refused(width, height, depth)) {
    return t.Done(D3DERR_INVALIDCALL);
  }
  // Dynamic is the one usage allowed, which rules out volume render targets and depth volumes.
  if (const HResult hr = CheckTexture(usage, format, pool, kUsageDynamic, &info); hr != S_OK) {
    return t.Done(hr);
  }
  if (!info->volume) return t.Done(D3DERR_INVALIDCALL);
  // The longest of the three edges sets the chain: 16x8x32 has 6 levels, the last of them 1x1x1,
  // with depth halving like width and height.
  if (const HResult hr = CheckLevels(std::max({width, height, depth}), &levels); hr != S_OK) {
    return t.Done(hr);
  }
  // The levels are held by unique_ptr, so the early return below frees the finished ones without a
  // ReleaseAll.
  std::vector<std::unique_ptr<internal::Volume>> volumes;
  const uint32_t padding = Recording().PitchPadding();
  for (uint32_t i = 0; i < levels; ++i) {
    auto v = internal::Volume::Make(format, LevelSize(width, i), LevelSize(height, i),
                                    LevelSize(depth, i), padding);
    if (!v) return t.Done(OutOfMemory(pool));
    volumes.push_back(std::move(v));
  }
  *texture = new CVolumeTexture9(impl_->core, usage, pool, std::move(volumes));
  return t.Created(S_OK, *texture);
}

// --- 3. Surfaces ---

namespace {

// A default-pool render target (usage kUsageRenderTarget) or depth surface
// (kUsageDepthStencil).
HResult MakeTargetSurface(const std::shared_ptr<internal::DeviceCore>& core, uint32_t usage,
                          uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                          uint32_t quality, bool lockable, void* sharedHandle,
                          CSurface9** surface) {
  const FormatInfo* info = FindFormat(format);
  // Selects which format capability is tested below; any usage other than exactly
  // kUsageDepthStencil is treated as a render target.
  const bool depth = usage == kUsageDepthStencil;
  // The order matters: !info has to be tested before the terms that dereference it. A multisampled
  // surface can't be lockable, so that pair is refused even when each is valid alone.
  if (sharedHandle || !info || (depth ? !info->depth : !info->renderTarget) || width == 0 ||
      height == 0 || width > kMaxTextureSize || height > kMaxTextureSize || quality != 0 ||
      !internal::MultisampleSupported(*info, multiSample) ||
      (lockable && multiSample != kMultisampleNone)) {
    return D3DERR_INVALIDCALL;
  }
  auto image = Image::Make(format, width, height, Recording().PitchPadding());
  if (!image) return D3DERR_OUTOFVIDEOMEMORY;
  // Pool and dynamic are not set here and keep the values CSurface9::Init starts with.
  CSurface9::Init init;
  init.usage = usage;
  init.multiSample = multiSample;
  init.lockable = lockable;
  *surface = new CSurface9(core, std::move(image), init);
  return S_OK;
}

}  // namespace

HResult CDevice9::CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format,
                                     uint32_t multiSample, uint32_t quality, bool lockable,
                                     CSurface9** surface, void* sharedHandle) {
  TraceLine t("CreateRenderTarget");
  t.U(width).U(height).U(format).U(multiSample).U(quality).B(lockable);
  if (!surface) return t.Done(D3DERR_INVALIDCALL);
  *surface = nullptr;
  const HResult hr = MakeTargetSurface(impl_->core, kUsageRenderTarget, width, height, format,
                                       multiSample, quality, lockable, sharedHandle, surface);
  // Also reached on failure: MakeTargetSurface writes *surface only on success, so the pointer
  // passed here is then still null.
  return t.Created(hr, *surface);
}

HResult CDevice9::CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format,
                                            uint32_t multiSample, uint32_t quality, bool discard,
                                            CSurface9** surface, void* sharedHandle) {
  TraceLine t("CreateDepthStencilSurface");
  t.U(width).U(height).U(format).U(multiSample).U(quality).B(discard);
  if (!surface) return t.Done(D3DERR_INVALIDCALL);
  *surface = nullptr;
  // The false is the lockable argument: depth surfaces made here can't be locked, whatever their
  // format.
  const HResult hr = MakeTargetSurface(impl_->core, kUsageDepthStencil, width, height, format,
                                       multiSample, quality, false, sharedHandle, surface);
  return t.Created(hr, *surface);
}

HResult CDevice9::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format,
                                              uint32_t pool, CSurface9** surface,
                                              void* sharedHandle) {
  TraceLine t("CreateOffscreenPlainSurface");
  t.U(width).U(height).U(format).U(pool);
  if (!surface) return t.Done(D3DERR_INVALIDCALL);
  *surface = nullptr;
  const FormatInfo* info = FindFormat(format);
  // The pools differ from those of textures: scratch is accepted and managed is refused. Depth
  // formats are turned away, and the power-of-two override is not consulted.
  if (sharedHandle || !info || info->depth || width == 0 || height == 0 ||
      width > kMaxTextureSize || height > kMaxTextureSize ||
      (pool != kPoolDefault && pool != kPoolSystemMem && pool != kPoolScratch)) {
    return t.Done(D3DERR_INVALIDCALL);
  }
  auto image = Image::Make(format, width, height, Recording().PitchPadding());
  if (!image) return t.Done(OutOfMemory(pool));
  // Only the pool is set; usage, multisampling and lockability stay as CSurface9::Init has them.
  CSurface9::Init init;
  init.pool = pool;
  *surface = new CSurface9(impl_->core, std::move(image), init);
  return t.Created(S_OK, *surface);
}

// --- 4. Buffers ---

namespace {

constexpr uint32_t kBufferUsages =
    kUsageWriteOnly | kUsageSoftwareProcessing | kUsagePoints | kUsageDynamic;

// Any usage bit outside the list refuses the buffer, as does any pool but the three named. Dynamic
// with managed is refused, the same rule CheckTexture applies to textures.
bool BufferUsageAndPool(uint32_t usage, uint32_t pool) {
  if (usage & ~kBufferUsages) return false;
  if (pool != kPoolDefault && pool != kPoolManaged && pool != kPoolSystemMem) return false;
  return !((usage & kUsageDynamic) && pool == kPoolManaged);
}

std::unique_ptr<uint8_t[]> BufferBytes(uint32_t length) {
  // A buffer over the size limit and a failed allocation both come back as null, so the callers
  // report either as out of memory, not as an invalid call.
  if (!internal::ResourceSizeAllowed(length)) return nullptr;
  // nothrow turns a failed allocation into null instead of an exception, and the trailing
  // parentheses zero the bytes.
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[length]());
}

}  // namespace

HResult CDevice9::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf,
                                     uint32_t pool, CVertexBuffer9** buffer,
                                     void* sharedHandle) {
  TraceLine t("CreateVertexBuffer");
  t.U(length).U(usage).U(fvf).U(pool);
  if (!buffer) return t.Done(D3DERR_INVALIDCALL);
  *buffer = nullptr;
  // A length of 0 is refused here because BufferBytes would treat it as an ordinary allocation.
  if (sharedHandle || length == 0 || !BufferUsageAndPool(usage, pool)) {
    return t.Done(D3DERR_INVALIDCALL);
  }
  auto bytes = BufferBytes(length);
  if (!bytes) return t.Done(OutOfMemory(pool));
  *buffer = new CVertexBuffer9(impl_->core, usage, pool, fvf, std::move(bytes), length);
  return t.Created(S_OK, *buffer);
}

HResult CDevice9::CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format,
                                    uint32_t pool, CIndexBuffer9** buffer, void* sharedHandle) {
  TraceLine t("CreateIndexBuffer");
  t.U(length).U(usage).U(format).U(pool);
  if (!buffer) return t.Done(D3DERR_INVALIDCALL);
  *buffer = nullptr;
  // 0 stands for any format that is not an index format.
  const uint32_t indexSize = format == kFmtIndex16 ? 2 : format == kFmtIndex32 ? 4 : 0;
  // The buffer must hold at least one index: 2 bytes for 16-bit, 4 for 32-bit, which also rules
  // out a length of 0. The indexSize test is needed by itself, since no unsigned length is below
  // 0.
  if (sharedHandle || indexSize == 0 || length < indexSize || !BufferUsageAndPool(usage, pool)) {
    return t.Done(D3DERR_INVALIDCALL);
  }
  auto bytes = BufferBytes(length);
  if (!bytes) return t.Done(OutOfMemory(pool));
  *buffer = new CIndexBuffer9(impl_->core, usage, pool, format, std::move(bytes), length);
  return t.Created(S_OK, *buffer);
}

// --- 5. Declarations and shaders ---

HResult CDevice9::CreateVertexDeclaration(const VertexElement* elements, CVertexDecl9** decl) {
  TraceLine t("CreateVertexDeclaration");
  if (!decl) return t.Done(D3DERR_INVALIDCALL);
  *decl = nullptr;
  if (!elements) return t.Done(D3DERR_INVALIDCALL);
  std::vector<VertexElement> list;
  // Reads up to the end marker, and never more than the longest list.
  for (uint32_t i = 0;; ++i) {
    // Tested before elements[i] is read. Index kMaxDeclElements is still allowed, so a full list
    // of that many elements can be followed by its end marker; without a marker there the call
    // fails and reads no further.
    if (i > kMaxDeclElements) return t.Done(D3DERR_INVALIDCALL);
    const VertexElement& e = elements[i];
    // Both fields must match; an element with only one of them goes on to the checks below, which
    // refuse it if out of range.
    if (e.stream == kDeclEndStream && e.type == kDeclTypeUnused) break;
    // Traced before it is checked, so the element that makes the call fail is the last one in the
    // trace.
    t.Word(std::to_string(e.stream) + ',' + std::to_string(e.offset) + ',' +
           std::to_string(e.type) + ',' + std::to_string(e.method) + ',' +
           std::to_string(e.usage) + ',' + std::to_string(e.usageIndex));
    // Only method 0 is accepted, and offsets must be multiples of 4: 12 passes, 14 does not.
    if (e.stream >= kStreamCount || e.type >= kDeclTypeUnused || e.method != 0 ||
        e.usage > kDeclUsageSample || e.offset % 4 != 0) {
      return t.Done(D3DERR_INVALIDCALL);
    }
    // A usage and usageIndex pair may occur once per declaration, even across streams: the same
    // usage with indices 0 and 1 is fine, index 0 twice is not. Scanning the list each time stays
    // cheap because its length is bounded.
    for (const VertexElement& other : list) {
      if (other.usage == e.usage && other.usageIndex == e.usageIndex) {
        return t.Done(D3DERR_INVALIDCALL);
      }
    }
    list.push_back(e);
  }
  // Reached when the end marker is the very first element.
  if (list.empty()) return t.Done(D3DERR_INVALIDCALL);
  *decl = new CVertexDecl9(impl_->core, std::move(list));
  return t.Created(S_OK, *decl);
}

namespace {

// A blob of the wanted kind, as far as its end token.
HResult ReadShader(const void* blob, size_t bytes, bool pixel, ShaderBlobInfo* info,
                   std::vector<uint8_t>* copy) {
  // Every parse failure is reported as the same D3DERR_INVALIDCALL; the parser's own result is not
  // passed on.
  if (ParseShaderBlob(blob, bytes, info) != S_OK) return D3DERR_INVALIDCALL;
  // Keeps a pixel blob out of CreateVertexShader and a vertex blob out of CreatePixelShader.
  if (IsPixelShaderVersion(info->version) != pixel) return D3DERR_INVALIDCALL;
  const auto* first = static_cast<const uint8_t*>(blob);
  // Copies the length the parser found, not the length the caller gave, so anything after the end
  // token is left out. The shader then has its own bytes and doesn't depend on the caller's
  // buffer.
  copy->assign(first, first + info->bytes);
  return S_OK;
}

}  // namespace

HResult CDevice9::CreateVertexShader(const void* blob, size_t bytes, CVertexShader9** shader) {
  TraceLine t("CreateVertexShader");
  // Only the size is traced, not the contents.
  t.U(bytes);
  if (!shader) return t.Done(D3DERR_INVALIDCALL);
  *shader = nullptr;
  ShaderBlobInfo info;
  std::vector<uint8_t> copy;
  // The false asks for a vertex blob. info is filled from the caller's blob, and the shader gets
  // its two texts as separate strings and the byte copy by move.
  if (const HResult hr = ReadShader(blob, bytes, false, &info, &copy); hr != S_OK) {
    return t.Done(hr);
  }
  *shader = new CVertexShader9(impl_->core, std::move(copy), info.version,
                               std::string(info.glsl), std::string(info.referenceProgram));
  return t.Created(S_OK, *shader);
}

HResult CDevice9::CreatePixelShader(const void* blob, size_t bytes, CPixelShader9** shader) {
  TraceLine t("CreatePixelShader");
  t.U(bytes);
  if (!shader) return t.Done(D3DERR_INVALIDCALL);
  *shader = nullptr;
  ShaderBlobInfo info;
  std::vector<uint8_t> copy;
  // Same path as CreateVertexShader, with true asking for a pixel blob; a change to how blobs are
  // read belongs in ReadShader, so that both kinds keep the same rules.
  if (const HResult hr = ReadShader(blob, bytes, true, &info, &copy); hr != S_OK) {
    return t.Done(hr);
  }
  *shader = new CPixelShader9(impl_->core, std::move(copy), info.version,
                              std::string(info.glsl), std::string(info.referenceProgram));
  return t.Created(S_OK, *shader);
}

}  // namespace pf::gfx
