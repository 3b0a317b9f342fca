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
  return static_cast<int32_t>(done);
}

void FitImportSize(int32_t w, int32_t h, int32_t* outWidth, int32_t* outHeight) {
  const int32_t side = static_cast<int32_t>(kImportPictureSide);
  int32_t tw = w;
  int32_t th = h;
  if (w < h && h > side) {
    tw = w * side / h;
    th = side;
  } else if (w >= h && w > side) {
    tw = side;
    th = h * side / w;
  }
  // A very thin picture would otherwise vanish entirely.
  *outWidth = tw < 1 ? 1 : tw;
  *outHeight = th < 1 ? 1 : th;
}

bool ConvertImportPixels(const uint8_t* pixels, int32_t* width, int32_t* height, uint8_t* picture) {
  if (pixels == nullptr || width == nullptr || height == nullptr || picture == nullptr) return false;
  const int32_t w = *width;
  const int32_t h = *height;
  if (w <= 0 || h <= 0 || w > kImportMaxSide || h > kImportMaxSide) return false;
  int32_t tw = 0;
  int32_t th = 0;
  FitImportSize(w, h, &tw, &th);
  std::memset(picture, 0, kImportPictureBytes);
  const uint32_t srcPitch = static_cast<uint32_t>(w) * 4u;
  for (int32_t ty = 0; ty < th; ++ty) {
    const int32_t y0 = ty * h / th;
    int32_t y1 = (ty + 1) * h / th;
    if (y1 <= y0) y1 = y0 + 1;
    for (int32_t tx = 0; tx < tw; ++tx) {
      const int32_t x0 = tx * w / tw;
      int32_t x1 = (tx + 1) * w / tw;
      if (x1 <= x0) x1 = x0 + 1;
      uint32_t sum[4] = {0, 0, 0, 0};
      for (int32_t y = y0; y < y1; ++y) {
        const uint8_t* row = pixels + static_cast<uint32_t>(y) * srcPitch;
        for (int32_t x = x0; x < x1; ++x) {
          for (uint32_t c = 0; c < 4; ++c) sum[c] += row[static_cast<uint32_t>(x) * 4u + c];
        }
      }
      const uint32_t count = static_cast<uint32_t>((y1 - y0) * (x1 - x0));
      uint8_t* out = picture + (static_cast<uint32_t>(ty) * kImportPictureSide + static_cast<uint32_t>(tx)) * 4u;
      // Rounded to nearest, so a flat area keeps its exact value.
      for (uint32_t c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
    }
  }
  *width = tw;
  *height = th;
  return true;
}

bool FitDecodedPixels(const uint8_t* pixels, int32_t w, int32_t h, uint8_t* picture, int32_t* width,
                      int32_t* height) {
  if (!ConvertImportPixels(pixels, &w, &h, picture)) return false;
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  return true;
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
  if (pf::Failed(d3d->CreateOffscreenPlainSurface(kImportPictureSide, kImportPictureSide,
                                                  pf::gfx::kFmtA8R8G8B8, pf::gfx::kPoolSystemMem,
                                                  &copy))) {
    return false;
  }
  bool ok = false;
  pf::gfx::LockedRect locked;
  if (pf::Succeeded(d3d->GetRenderTargetData(target->d3d, copy)) &&
      pf::Succeeded(copy->LockRect(&locked, nullptr, pf::gfx::kLockReadOnly))) {
    const uint32_t rowBytes = kImportPictureSide * 4;
    for (uint32_t row = 0; row < kImportPictureSide; ++row) {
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
