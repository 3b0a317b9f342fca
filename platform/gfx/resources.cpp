// The device's objects: storage, surfaces, textures, buffers, declarations
// and shaders. Their methods run on any thread; each object guards only its
// own lock state.
//
//   1. Storage
//   2. Object bases
//   3. Surfaces
//   4. Textures
//   5. Buffers
//   6. Declarations and shaders

#include <cstring>
#include <new>
#include <utility>

#include "pf/gfx.h"
#include "platform/gfx/backend.h"
#include "platform/gfx/device_impl.h"
#include "platform/gfx/formats.h"
#include "platform/gfx/recording_backend.h"

namespace pf::gfx {

namespace internal {

// --- 1. Storage ---

namespace {

// No single resource is larger: a request past it is refused as out of
// memory instead of asking the host for more than a display adapter had.
constexpr uint64_t kMaxResourceBytes = uint64_t{1} << 30;

}  // namespace

// The limit itself is allowed: exactly 1 GiB passes and one byte more is refused.
bool ResourceSizeAllowed(uint64_t bytes) { return bytes <= kMaxResourceBytes; }

// Makes one zero-filled surface level. Null means an unknown format, an empty size, a size past
// the limit or a failed allocation; the caller can't tell these apart from the result.
std::shared_ptr<Image> Image::Make(uint32_t format, uint32_t width, uint32_t height,
                                   uint32_t padding) {
  const FormatInfo* info = FindFormat(format);
  if (!info || width == 0 || height == 0) return nullptr;
  auto image = std::make_shared<Image>();
  image->format = format;
  image->width = width;
  image->height = height;
  image->rowBytes = RowBytes(*info, width);
  image->rows = RowCount(*info, height);
  // The pitch is widened to 64 bits before the padding is added, and the size check runs on that
  // value. Narrowing to 32 bits comes only after the check.
  const uint64_t pitch = uint64_t{image->rowBytes} + padding;
  if (!ResourceSizeAllowed(pitch * image->rows)) return nullptr;
  image->pitch = static_cast<uint32_t>(pitch);
  // The nothrow form turns an allocation failure into the null tested below instead of an
  // exception. The trailing parentheses zero the bytes, so a new image never exposes old heap
  // contents.
  image->data.reset(new (std::nothrow) uint8_t[size_t{image->pitch} * image->rows]());
  if (!image->data) return nullptr;
  return image;
}

// Same steps as Image::Make with a third dimension. With 16-byte rows, 4 rows, depth 2 and no
// padding, the slice pitch is 64 and the storage 128 bytes. Padding widens each row and so each
// slice as well.
std::unique_ptr<Volume> Volume::Make(uint32_t format, uint32_t width, uint32_t height,
                                     uint32_t depth, uint32_t padding) {
  const FormatInfo* info = FindFormat(format);
  if (!info || width == 0 || height == 0 || depth == 0) return nullptr;
  auto volume = std::make_unique<Volume>();
  volume->format = format;
  volume->width = width;
  volume->height = height;
  volume->depth = depth;
  volume->rowBytes = RowBytes(*info, width);
  volume->rows = RowCount(*info, height);
  const uint64_t rowPitch = uint64_t{volume->rowBytes} + padding;
  if (!ResourceSizeAllowed(rowPitch * volume->rows * depth)) return nullptr;
  volume->rowPitch = static_cast<uint32_t>(rowPitch);
  // Stays within 32 bits because the size check above has already bounded the whole volume.
  volume->slicePitch = volume->rowPitch * volume->rows;
  volume->data.reset(new (std::nothrow) uint8_t[size_t{volume->slicePitch} * depth]());
  if (!volume->data) return nullptr;
  return volume;
}

}  // namespace internal

namespace {

using internal::FindFormat;
using internal::FormatInfo;

// A lock rectangle inside a width x height level, of whole units.
bool LockableRect(const FormatInfo& info, uint32_t width, uint32_t height, const Rect& r) {
  // RectInside goes first, so the unit test and later RectOffset only work with coordinates that
  // lie within the level.
  return internal::RectInside(r, width, height) && internal::RectOnUnits(info, r, width, height);
}

// Byte offset of a rectangle's first unit within its level.
size_t RectOffset(const FormatInfo& info, uint32_t pitch, const Rect& r) {
  // Coordinates are in pixels but storage is in units, so both are divided by the unit's edge.
  // With an edge of 4, 16-byte units and a pitch of 64, a rectangle at left 8, top 4 starts at 1 *
  // 64 + 2 * 16 = 96. The casts need left and top to be non-negative, which LockableRect must have
  // established.
  const uint32_t edge = internal::UnitEdge(info);
  return size_t{static_cast<uint32_t>(r.top) / edge} * pitch +
         size_t{static_cast<uint32_t>(r.left) / edge} * internal::UnitBytes(info);
}

// Any bit outside this mask makes a surface or volume lock fail. kLockNoOverwrite is left out, as
// it is accepted for buffers only.
constexpr uint32_t kSurfaceLockFlags =
    kLockReadOnly | kLockNoSysLock | kLockDoNotWait | kLockNoDirtyUpdate | kLockDiscard;
// The same kind of mask for buffers: kLockNoOverwrite is in, kLockDoNotWait is not.
constexpr uint32_t kBufferLockFlags =
    kLockReadOnly | kLockNoSysLock | kLockNoOverwrite | kLockDiscard | kLockNoDirtyUpdate;

// The bytes a discarded buffer hands back: whatever a renamed buffer held.
constexpr uint8_t kDiscardedByte = 0xDD;

}  // namespace

// --- 2. Object bases ---

CDeviceChild9::CDeviceChild9(std::shared_ptr<internal::DeviceCore> core)
    : core_(std::move(core)), id_(internal::Recording().NewObjectId()) {}

CDeviceChild9::~CDeviceChild9() = default;

// Whether the object counts as a default-pool object is settled once here and kept in counted_, so
// the destructor takes away exactly what the constructor added. Objects marked deviceOwned stay
// out of the count.
CResource9::CResource9(std::shared_ptr<internal::DeviceCore> core, uint32_t type, uint32_t usage,
                       uint32_t pool, bool deviceOwned)
    : CDeviceChild9(std::move(core)),
      type_(type),
      usage_(usage),
      pool_(pool),
      counted_(pool == kPoolDefault && !deviceOwned) {
  // Goes through the member core_, because the parameter has already been moved from. Relaxed
  // order is enough for a plain counter that publishes no other data.
  if (counted_) core_->defaultPoolObjects.fetch_add(1, std::memory_order_relaxed);
}

// The base class, and with it core_, is destroyed only after this body, so the counter can still
// be reached here.
CResource9::~CResource9() {
  if (counted_) core_->defaultPoolObjects.fetch_sub(1, std::memory_order_relaxed);
}

// --- 3. Surfaces ---

CSurface9::CSurface9(std::shared_ptr<internal::DeviceCore> core,
                     std::shared_ptr<internal::Image> image, const Init& init)
    : CResource9(std::move(core), kRtypeSurface, init.usage, init.pool, init.deviceOwned),
      image_(std::move(image)),
      multiSample_(init.multiSample),
      quality_(init.quality),
      lockable_(init.lockable && init.multiSample == kMultisampleNone),
      dynamic_(init.dynamic) {}

CSurface9::~CSurface9() = default;

// Format and size come from the image, the rest from what the surface was created with.
HResult CSurface9::GetDesc(SurfaceDesc* desc) const {
  if (!desc) return D3DERR_INVALIDCALL;
  desc->format = image_->format;
  desc->type = kRtypeSurface;
  desc->usage = Usage();
  desc->pool = Pool();
  desc->multiSampleType = multiSample_;
  desc->multiSampleQuality = quality_;
  desc->width = image_->width;
  desc->height = image_->height;
  return S_OK;
}

// Locks the whole surface or one rectangle for direct access to the image bytes. Every check comes
// before the lock flag is taken, so a refused call leaves the surface unlocked. The output is
// cleared first, and a failure therefore never leaves a stale pointer in it.
HResult CSurface9::LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) {
  if (!locked) return D3DERR_INVALIDCALL;
  *locked = LockedRect{};
  // Multisampled surfaces always fail here, since the constructor clears lockable_ for them.
  // Discard is accepted on dynamic surfaces only.
  if (!lockable_ || (flags & ~kSurfaceLockFlags) || ((flags & kLockDiscard) && !dynamic_)) {
    return D3DERR_INVALIDCALL;
  }
  // Placed after the flag checks, so a lock refused for its flags does not reach the fault hook. A
  // lock with a bad rectangle does.
  if (internal::Recording().TakeSurfaceLockFailure()) return D3DERR_INVALIDCALL;
  const FormatInfo& info = *FindFormat(image_->format);
  const Rect whole{0, 0, static_cast<int32_t>(image_->width), static_cast<int32_t>(image_->height)};
  const Rect& r = rect ? *rect : whole;
  if (!LockableRect(info, image_->width, image_->height, r)) return D3DERR_INVALIDCALL;
  bool expected = false;
  // One lock at a time for the whole surface: a second one fails even if its rectangle doesn't
  // overlap the first, and of two racing threads only one wins. The acquire pairs with the release
  // in UnlockRect, so the new holder sees what the previous one wrote.
  if (!locked_.compare_exchange_strong(expected, true, std::memory_order_acquire)) {
    return D3DERR_INVALIDCALL;
  }
  // Runs with the lock held and before the caller receives the pointer.
  if (Usage() & kUsageRenderTarget) internal::ActiveBackend().ReadBack(this);
  locked->pitch = static_cast<int32_t>(image_->pitch);
  // The pointer is at the rectangle's first unit while the pitch stays that of a full row. With
  // 4-byte pixels and a pitch of 256, left 2 and top 3 give an offset of 3 * 256 + 2 * 4 = 776.
  locked->bits = image_->data.get() + RectOffset(info, image_->pitch, r);
  return S_OK;
}

// Flips the flag back only if it was set, so an unlock without a lock fails and changes nothing.
HResult CSurface9::UnlockRect() {
  bool expected = true;
  if (!locked_.compare_exchange_strong(expected, false, std::memory_order_release)) {
    return D3DERR_INVALIDCALL;
  }
  return S_OK;
}

// --- 4. Textures ---

CBaseTexture9::CBaseTexture9(std::shared_ptr<internal::DeviceCore> core, uint32_t type,
                             uint32_t usage, uint32_t pool, uint32_t levels)
    : CResource9(std::move(core), type, usage, pool, false), levels_(levels) {}

// Takes over one reference per surface in the list: nothing is added here, and the destructor
// releases each once. The level count is the length of the list.
CTexture9::CTexture9(std::shared_ptr<internal::DeviceCore> core, uint32_t usage, uint32_t pool,
                     std::vector<CSurface9*> levels)
    : CBaseTexture9(std::move(core), kRtypeTexture, usage, pool,
                    static_cast<uint32_t>(levels.size())),
      surfaces_(std::move(levels)) {}

CTexture9::~CTexture9() {
  for (CSurface9* s : surfaces_) s->Release();
}

// Returns a borrowed pointer without adding a reference, or null past the last level.
CSurface9* CTexture9::Level(uint32_t level) const {
  return level < surfaces_.size() ? surfaces_[level] : nullptr;
}

HResult CTexture9::GetLevelDesc(uint32_t level, SurfaceDesc* desc) const {
  CSurface9* s = Level(level);
  return s ? s->GetDesc(desc) : D3DERR_INVALIDCALL;
}

// Unlike Level, this adds a reference that the caller must release. For a level out of range the
// output is set to null and the call fails.
HResult CTexture9::GetSurfaceLevel(uint32_t level, CSurface9** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = Level(level);
  if (!*surface) return D3DERR_INVALIDCALL;
  (*surface)->AddRef();
  return S_OK;
}

HResult CTexture9::LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) {
  CSurface9* s = Level(level);
  if (!s) {
    // No surface is there to clear the output, so it is done here to match what a failing surface
    // lock leaves behind.
    if (locked) *locked = LockedRect{};
    return D3DERR_INVALIDCALL;
  }
  return s->LockRect(locked, rect, flags);
}

HResult CTexture9::UnlockRect(uint32_t level) {
  CSurface9* s = Level(level);
  return s ? s->UnlockRect() : D3DERR_INVALIDCALL;
}

// The level count is passed separately because the list holds kCubeFaceCount surfaces for each
// level. The list must have exactly that many, since Face checks the level and not the list's
// size.
CCubeTexture9::CCubeTexture9(std::shared_ptr<internal::DeviceCore> core, uint32_t usage,
                             uint32_t pool, uint32_t levels, std::vector<CSurface9*> faces)
    : CBaseTexture9(std::move(core), kRtypeCubeTexture, usage, pool, levels),
      faces_(std::move(faces)) {}

CCubeTexture9::~CCubeTexture9() {
  for (CSurface9* s : faces_) s->Release();
}

CSurface9* CCubeTexture9::Face(uint32_t face, uint32_t level) const {
  if (face >= kCubeFaceCount || level >= levels_) return nullptr;
  // Faces are stored level by level: with six faces, face 3 of level 2 is entry 2 * 6 + 3 = 15.
  return faces_[size_t{level} * kCubeFaceCount + face];
}

HResult CCubeTexture9::GetLevelDesc(uint32_t level, SurfaceDesc* desc) const {
  // Face 0 answers for the level; no face is asked for by the caller.
  CSurface9* s = Face(0, level);
  return s ? s->GetDesc(desc) : D3DERR_INVALIDCALL;
}

HResult CCubeTexture9::GetCubeMapSurface(uint32_t face, uint32_t level, CSurface9** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = Face(face, level);
  if (!*surface) return D3DERR_INVALIDCALL;
  (*surface)->AddRef();
  return S_OK;
}

// The lock state belongs to the single face surface, so different faces or levels can be locked at
// the same time.
HResult CCubeTexture9::LockRect(uint32_t face, uint32_t level, LockedRect* locked,
                                const Rect* rect, uint32_t flags) {
  CSurface9* s = Face(face, level);
  if (!s) {
    if (locked) *locked = LockedRect{};
    return D3DERR_INVALIDCALL;
  }
  return s->LockRect(locked, rect, flags);
}

HResult CCubeTexture9::UnlockRect(uint32_t face, uint32_t level) {
  CSurface9* s = Face(face, level);
  return s ? s->UnlockRect() : D3DERR_INVALIDCALL;
}

CVolumeTexture9::CVolumeTexture9(std::shared_ptr<internal::DeviceCore> core, uint32_t usage,
                                 uint32_t pool,
                                 std::vector<std::unique_ptr<internal::Volume>> levels)
    : CBaseTexture9(std::move(core), kRtypeVolumeTexture, usage, pool,
                    static_cast<uint32_t>(levels.size())),
      volumes_(std::move(levels)) {}

CVolumeTexture9::~CVolumeTexture9() = default;

// The texture owns its volumes outright, so the pointer is borrowed and lasts only as long as the
// texture.
internal::Volume* CVolumeTexture9::LevelVolume(uint32_t level) const {
  return level < volumes_.size() ? volumes_[level].get() : nullptr;
}

HResult CVolumeTexture9::GetLevelDesc(uint32_t level, VolumeDesc* desc) const {
  const internal::Volume* v = LevelVolume(level);
  if (!v || !desc) return D3DERR_INVALIDCALL;
  desc->format = v->format;
  desc->type = kRtypeVolume;
  desc->usage = Usage();
  desc->pool = Pool();
  desc->width = v->width;
  desc->height = v->height;
  desc->depth = v->depth;
  return S_OK;
}

// The volume counterpart of CSurface9::LockRect, with the lock flag kept in each level. It does
// not consult the surface lock fault hook.
HResult CVolumeTexture9::LockBox(uint32_t level, LockedBox* locked, const Box* box,
                                 uint32_t flags) {
  if (!locked) return D3DERR_INVALIDCALL;
  *locked = LockedBox{};
  internal::Volume* v = LevelVolume(level);
  const bool dynamic = (Usage() & kUsageDynamic) != 0;
  // A default-pool volume can be locked only if it is dynamic; in the other pools only discard
  // needs the dynamic usage.
  if (!v || (Pool() == kPoolDefault && !dynamic) || (flags & ~kSurfaceLockFlags) ||
      ((flags & kLockDiscard) && !dynamic)) {
    return D3DERR_INVALIDCALL;
  }
  const FormatInfo& info = *FindFormat(v->format);
  const Box whole{0, 0, v->width, v->height, 0, v->depth};
  const Box& b = box ? *box : whole;
  const Rect r{static_cast<int32_t>(b.left), static_cast<int32_t>(b.top),
               static_cast<int32_t>(b.right), static_cast<int32_t>(b.bottom)};
  // Box coordinates are unsigned and Rect's are signed, so a left of 0x80000000 would turn
  // negative in r. The range tests stand before LockableRect so that such values are refused
  // before r is looked at. In depth, front must be below back, which rules out an empty box.
  if (b.left > 0x7FFFFFFF || b.top > 0x7FFFFFFF || b.right > v->width ||
      b.bottom > v->height || !LockableRect(info, v->width, v->height, r) ||
      b.front >= b.back || b.back > v->depth) {
    return D3DERR_INVALIDCALL;
  }
  bool expected = false;
  if (!v->locked.compare_exchange_strong(expected, true, std::memory_order_acquire)) {
    return D3DERR_INVALIDCALL;
  }
  locked->rowPitch = static_cast<int32_t>(v->rowPitch);
  locked->slicePitch = static_cast<int32_t>(v->slicePitch);
  // Whole slices are skipped first, then rows and units within the slice. With a slice pitch of
  // 64, a row pitch of 16 and 4-byte pixels, front 1, top 2, left 1 give 64 + 32 + 4 = 100.
  locked->bits = v->data.get() + size_t{b.front} * v->slicePitch + RectOffset(info, v->rowPitch, r);
  return S_OK;
}

HResult CVolumeTexture9::UnlockBox(uint32_t level) {
  internal::Volume* v = LevelVolume(level);
  if (!v) return D3DERR_INVALIDCALL;
  bool expected = true;
  // The release hands the bytes written under this lock to the next LockBox of the level.
  if (!v->locked.compare_exchange_strong(expected, false, std::memory_order_release)) {
    return D3DERR_INVALIDCALL;
  }
  return S_OK;
}

// --- 5. Buffers ---

CBuffer9::CBuffer9(std::shared_ptr<internal::DeviceCore> core, uint32_t type, uint32_t usage,
                   uint32_t pool, std::unique_ptr<uint8_t[]> data, uint32_t size)
    : CResource9(std::move(core), type, usage, pool, false), data_(std::move(data)), size_(size) {}

// Unlike surfaces, a buffer may be locked several times at once; locks_ counts them and each needs
// its own Unlock.
HResult CBuffer9::Lock(uint32_t offset, uint32_t bytes, void** data, uint32_t flags) {
  if (!data) return D3DERR_INVALIDCALL;
  *data = nullptr;
  const bool dynamic = (Usage() & kUsageDynamic) != 0;
  // Discard and no-overwrite need a dynamic buffer and exclude each other. Read-only goes with
  // neither of them, nor with a write-only buffer.
  if ((flags & ~kBufferLockFlags) ||
      ((flags & (kLockDiscard | kLockNoOverwrite)) && !dynamic) ||
      ((flags & kLockDiscard) && (flags & kLockNoOverwrite)) ||
      ((flags & kLockReadOnly) && (flags & (kLockDiscard | kLockNoOverwrite))) ||
      ((flags & kLockReadOnly) && (Usage() & kUsageWriteOnly))) {
    return D3DERR_INVALIDCALL;
  }
  // Must precede the subtractions below, which would wrap for an offset past the end.
  if (offset > size_) return D3DERR_INVALIDCALL;
  // Zero bytes means the rest of the buffer: at size 100 and offset 40 that is 60, while asking
  // for 61 fails. An offset equal to the size passes with an empty range.
  if (bytes == 0) bytes = size_ - offset;
  if (bytes > size_ - offset) return D3DERR_INVALIDCALL;
  // Fills the whole buffer, not just the locked range, so code that still counts on old contents
  // after a discard reads 0xDD bytes. It comes after every check, so a refused lock leaves the
  // contents alone.
  if (flags & kLockDiscard) std::memset(data_.get(), kDiscardedByte, size_);
  locks_.fetch_add(1, std::memory_order_acquire);
  *data = data_.get() + offset;
  return S_OK;
}

HResult CBuffer9::Unlock() {
  uint32_t held = locks_.load(std::memory_order_relaxed);
  // A failed exchange reloads held, so the zero test is repeated on the current value. Two threads
  // unlocking a count of 1 therefore can't take it below zero: one succeeds and the other fails.
  do {
    if (held == 0) return D3DERR_INVALIDCALL;
  } while (!locks_.compare_exchange_weak(held, held - 1, std::memory_order_release));
  return S_OK;
}

CVertexBuffer9::CVertexBuffer9(std::shared_ptr<internal::DeviceCore> core, uint32_t usage,
                               uint32_t pool, uint32_t fvf, std::unique_ptr<uint8_t[]> data,
                               uint32_t size)
    : CBuffer9(std::move(core), kRtypeVertexBuffer, usage, pool, std::move(data), size),
      fvf_(fvf) {}

HResult CVertexBuffer9::GetDesc(VertexBufferDesc* desc) const {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = VertexBufferDesc{kFmtVertexData, kRtypeVertexBuffer, Usage(), Pool(), Size(), fvf_};
  return S_OK;
}

CIndexBuffer9::CIndexBuffer9(std::shared_ptr<internal::DeviceCore> core, uint32_t usage,
                             uint32_t pool, uint32_t format, std::unique_ptr<uint8_t[]> data,
                             uint32_t size)
    : CBuffer9(std::move(core), kRtypeIndexBuffer, usage, pool, std::move(data), size),
      format_(format) {}

// The format is the one given at creation, where a vertex buffer reports the fixed kFmtVertexData.
HResult CIndexBuffer9::GetDesc(IndexBufferDesc* desc) const {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = IndexBufferDesc{format_, kRtypeIndexBuffer, Usage(), Pool(), Size()};
  return S_OK;
}

// --- 6. Declarations and shaders ---

CVertexDecl9::CVertexDecl9(std::shared_ptr<internal::DeviceCore> core,
                           std::vector<VertexElement> elements)
    : CDeviceChild9(std::move(core)), elements_(std::move(elements)) {}

// Called with null elements it only reports the count, so a caller can size its array and call
// again.
HResult CVertexDecl9::GetDeclaration(VertexElement* elements, uint32_t* count) const {
  if (!count) return D3DERR_INVALIDCALL;
  // The stored list has no end marker, so one entry is added for it: three elements need room for
  // four.
  const uint32_t needed = static_cast<uint32_t>(elements_.size()) + 1;
  if (elements) {
    // Too small an array fails with nothing written, and *count keeps the caller's value.
    if (*count < needed) return D3DERR_INVALIDCALL;
    std::memcpy(elements, elements_.data(), elements_.size() * sizeof(VertexElement));
    elements[needed - 1] = kDeclEnd;
  }
  *count = needed;
  return S_OK;
}

CShader9::CShader9(std::shared_ptr<internal::DeviceCore> core, std::vector<uint8_t> blob,
                   uint32_t version, std::string glsl, std::string referenceProgram)
    : CDeviceChild9(std::move(core)),
      blob_(std::move(blob)),
      version_(version),
      glsl_(std::move(glsl)),
      referenceProgram_(std::move(referenceProgram)) {}

// Follows the same two-call pattern as GetDeclaration, but counts in bytes and adds no terminator.
HResult CShader9::GetFunction(void* data, uint32_t* bytes) const {
  if (!bytes) return D3DERR_INVALIDCALL;
  const uint32_t size = static_cast<uint32_t>(blob_.size());
  if (data) {
    if (*bytes < size) return D3DERR_INVALIDCALL;
    std::memcpy(data, blob_.data(), size);
  }
  *bytes = size;
  return S_OK;
}

}  // namespace pf::gfx
