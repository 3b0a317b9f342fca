/*
 * Holds the steps that picture decoders share between a file on disk and a 256 x 256 picture. A
 * file is read whole into a caller's buffer; decoded pixels are copied into a source texture,
 * drawn scaled into a render target, and can then be read back as plain bytes. Drawing and reading
 * back both use the process-wide graphics device, and the draw opens and closes its own scene. The
 * finished texture belongs to the caller, while the source texture is gone by the time the
 * conversion returns.
 */
#include "game/data/picture/import_picture.h"

#include <cstring>
#include <memory>

#include "engine/gfx/dx9_format_table.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_texture.h"
#include "pf/gfx.h"
#include "pf/os/file.h"

int32_t ReadWholeFile(const char* path, void* buffer, uint32_t capacity) {
  if (path == nullptr || buffer == nullptr) return -1;
  std::unique_ptr<pf::os::CFile> file(
      pf::os::CFile::Open(path, pf::os::kGenericRead, pf::os::kShareRead, pf::os::Disposition::kOpenExisting));
  if (file == nullptr) return -1;
  uint64_t size = 0;
  // The result is a signed count, so nothing past 2 GiB can be reported.
  if (!file->Size(&size) || size > capacity || size > 0x7FFFFFFFu) return -1;
  uint32_t done = 0;
  if (!file->Read(buffer, static_cast<uint32_t>(size), &done)) return -1;
  // This is the count actually read, which callers compare with what their format needs.
  return static_cast<int32_t>(done);
}

void FitImportSize(int32_t w, int32_t h, int32_t* outWidth, int32_t* outHeight) {
  const int32_t side = static_cast<int32_t>(kImportPictureSide);
  int32_t tw = w;
  int32_t th = h;
  // The longer side becomes 256 and the other follows by integer division: 512 x 1,024 gives 512 *
  // 256 / 1,024 = 128 by 256. Equal sides take the second branch.
  if (w < h && h > side) {
    tw = w * side / h;
    th = side;
  } else if (w >= h && w > side) {
    tw = side;
    // At 1,024 x 3 this is 768 / 1,024 = 0, which the clamp below lifts to 1.
    th = h * side / w;
  }
  // A very thin picture would otherwise vanish entirely.
  *outWidth = tw < 1 ? 1 : tw;
  *outHeight = th < 1 ? 1 : th;
}

namespace {

// Gives the smallest power of two not below v: 300 becomes 512, 256 stays 256. The callers' limit
// of 1,024 a side keeps the shift from running out of bits.
uint32_t NextPowerOfTwo(uint32_t v) {
  uint32_t p = 1;
  while (p < v) p <<= 1;
  return p;
}

// A managed texture of the next powers of two holding the pixels at its
// top-left corner, the rest cleared.
hxgl::CDX9Texture* MakeSourceTexture(hxgl::CDX9GraphicsDevice* device, const uint8_t* pixels, int32_t w,
                                     int32_t h) {
  const uint32_t width = NextPowerOfTwo(static_cast<uint32_t>(w));
  const uint32_t height = NextPowerOfTwo(static_cast<uint32_t>(h));
  hxgl::CDX9Texture* texture = device->CreateTexture(width, height, hxgl::kTexFormatA8R8G8B8);
  if (texture == nullptr) return nullptr;
  void* bits = nullptr;
  const int32_t pitch = texture->Lock(&bits);
  const uint32_t rowBytes = static_cast<uint32_t>(w) * 4u;
  // A pitch shorter than a texture row would make the copy below run rows into each other, so it
  // counts as a failure. The texture is unlocked before it is released.
  if (bits == nullptr || pitch < static_cast<int32_t>(width * 4u)) {
    if (bits != nullptr) texture->Unlock();
    texture->Release();
    return nullptr;
  }
  uint8_t* rows = static_cast<uint8_t*>(bits);
  std::memset(rows, 0, size_t{static_cast<uint32_t>(pitch)} * height);
  for (int32_t y = 0; y < h; ++y) {
    // The pitch may be larger than the picture's row, so rows are copied one at a time.
    std::memcpy(rows + size_t{static_cast<uint32_t>(y)} * static_cast<uint32_t>(pitch),
                pixels + size_t{static_cast<uint32_t>(y)} * rowBytes, rowBytes);
  }
  texture->Unlock();
  return texture;
}

}  // namespace

hxgl::CDX9Texture* ConvertImportPixels(const uint8_t* pixels, int32_t w, int32_t h, int32_t* outWidth,
                                       int32_t* outHeight) {
  if (pixels == nullptr || w <= 0 || h <= 0 || w > kImportMaxSide || h > kImportMaxSide) return nullptr;
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  // The draw needs a scene of its own and the target stack free to push.
  if (device == nullptr || device->GetD3DDevice() == nullptr || device->InScene()) return nullptr;
  hxgl::CDX9Texture* source = MakeSourceTexture(device, pixels, w, h);
  if (source == nullptr) return nullptr;
  hxgl::CDX9Texture* target =
      device->CreateSurfaceTexture(kImportPictureSide, kImportPictureSide, 1, hxgl::kTexFormatA8R8G8B8, 0, 0);
  hxgl::CDX9Surface* surface = target == nullptr ? nullptr : target->LevelSurface(0);
  int32_t tw = 0;
  int32_t th = 0;
  FitImportSize(w, h, &tw, &th);
  // Set only once the draw has gone through; every other way out of the nested steps releases the
  // target and returns null.
  bool drawn = false;
  constexpr uint32_t kClearColours = 0xF;
  const bool sceneBegun = surface != nullptr && device->BeginScene(0, hxgl::S_DX9_GD_COLOR{}, 1.0f, 0);
  // A scene whose default targets could not be pushed is open all the same.
  if (!sceneBegun && device->InScene()) device->EndScene();
  if (sceneBegun) {
    // A refused push is settled by the device: only a pushed target is
    // popped.
    const bool pushed = device->SetColorTargets(1, &surface, kClearColours, hxgl::S_DX9_GD_COLOR{});
    if (pushed) {
      device->SetDefaultStates();
      if (device->Begin2D()) {
        // Stage 0 passes the texture through: texture times white, alpha too.
        constexpr uint32_t kTextureTimesColour = 3;
        device->SetBatchMode(nullptr, kTextureTimesColour);
        device->SetTexture(0, &source->slot);
        const float rect[4] = {0.0f, 0.0f, static_cast<float>(tw), static_cast<float>(th)};
        // Only the part of the source texture that holds the picture is sampled. A 300 x 200
        // picture sits in a 512 x 256 texture, so the far corner is 300 / 512 = 0.586 and 200 /
        // 256 = 0.781, drawn into 256 x 170 pixels.
        const float texRect[4] = {0.0f, 0.0f, static_cast<float>(w) / static_cast<float>(source->slot.width),
                                  static_cast<float>(h) / static_cast<float>(source->slot.height)};
        device->DrawRectF(rect, texRect, hxgl::S_DX9_GD_COLOR{255, 255, 255, 255}, 0.0f);
        device->End2D();
        // Unbinds the source before its release below, so that stage 0 does not keep referring to
        // it.
        device->SetTexture(0, nullptr);
        device->SetDefaultStates();
        drawn = true;
      }
      device->PopRenderTargets();
    }
    device->EndScene();
  }
  source->Release();
  if (!drawn) {
    if (target != nullptr) target->Release();
    return nullptr;
  }
  // The sizes are written on success alone; after a failure the caller's variables keep their old
  // values.
  if (outWidth != nullptr) *outWidth = tw;
  if (outHeight != nullptr) *outHeight = th;
  return target;
}

bool ReadTexturePixels(const hxgl::CDX9Texture* texture, uint8_t* destination) {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr || device->GetD3DDevice() == nullptr || texture == nullptr ||
      destination == nullptr || texture->slot.width != kImportPictureSide ||
      texture->slot.height != kImportPictureSide ||
      texture->slot.FormatCode() != hxgl::kTexFormatA8R8G8B8) {
    return false;
  }
  const hxgl::CDX9Surface* target = texture->LevelSurface(0);
  if (target == nullptr || target->d3d == nullptr) return false;
  pf::gfx::CDevice9* d3d = device->GetD3DDevice();
  pf::gfx::CSurface9* copy = nullptr;
  // Direct3D 9 copies a render target into a system-memory surface only when size and format
  // match, which is why both were checked above.
  if (pf::Failed(d3d->CreateOffscreenPlainSurface(kImportPictureSide, kImportPictureSide,
                                                  pf::gfx::kFmtA8R8G8B8, pf::gfx::kPoolSystemMem,
                                                  &copy))) {
    return false;
  }
  bool ok = false;
  pf::gfx::LockedRect locked;
  // The destination is first written after both calls have succeeded, so a failed read-back leaves
  // it as it was.
  if (pf::Succeeded(d3d->GetRenderTargetData(target->d3d, copy)) &&
      pf::Succeeded(copy->LockRect(&locked, nullptr, pf::gfx::kLockReadOnly))) {
    const uint32_t rowBytes = kImportPictureSide * 4;
    for (uint32_t row = 0; row < kImportPictureSide; ++row) {
      // The destination is packed at 1,024 bytes a row, while the locked surface steps by its own
      // pitch.
      std::memcpy(destination + size_t{row} * rowBytes,
                  static_cast<const uint8_t*>(locked.bits) + size_t{row} * static_cast<uint32_t>(locked.pitch),
                  rowBytes);
    }
    copy->UnlockRect();
    ok = true;
  }
  copy->Release();
  return ok;
}
