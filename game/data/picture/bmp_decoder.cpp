/*
 * Turns a BMP file into rows of four-byte pixels and passes them on to become a texture. One
 * buffer serves both ends: the file is read into its front and the pixels are written behind it.
 * Allocate must succeed before a decode, and each decode overwrites the pixels of the one before.
 */
#include "game/data/picture/bmp_decoder.h"

#include <cstring>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/files/le_bytes.h"
#include "game/data/picture/import_picture.h"

namespace {

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kPixelsAfterHeaders = kFileHeaderBytes + kInfoHeaderBytes;  // 54
constexpr uint32_t kPaletteBytes = 256 * 4;

}  // namespace

int32_t CBmpDecoder::Allocate() {
  if (buffer_ != nullptr) return 0;
  if (allocator_ == nullptr) return -1;
  buffer_ = static_cast<uint8_t*>(allocator_->Alloc(kBufferBytes, kGameWorkTag));
  return buffer_ == nullptr ? -1 : 0;
}

int32_t CBmpDecoder::Release() {
  if (buffer_ != nullptr) allocator_->Free(buffer_);
  buffer_ = nullptr;
  return 0;
}

bool CBmpDecoder::DecodePixels(const char* path) {
  // Zeroed first, so a failed decode leaves no size from an earlier picture.
  pixelWidth_ = 0;
  pixelHeight_ = 0;
  if (buffer_ == nullptr) return false;
  const int32_t read = ReadWholeFile(path, buffer_, kMaxFileBytes);
  if (read < static_cast<int32_t>(kPixelsAfterHeaders)) return false;
  const uint8_t* file = buffer_;
  const uint32_t fileBytes = static_cast<uint32_t>(read);
  const uint16_t bits = LoadLe16(file + 28);
  const int32_t width = static_cast<int32_t>(LoadLe32(file + 18));
  const int32_t height = static_cast<int32_t>(LoadLe32(file + 22));
  if (LoadLe16(file) != 0x4D42 || LoadLe32(file + 14) != kInfoHeaderBytes || LoadLe32(file + 30) != 0 ||
      LoadLe16(file + 26) != 1) {
    return false;
  }
  if (bits != 8 && bits != 24 && bits != 32) return false;
  // This range check also keeps the negation of height below from overflowing.
  if (width < 1 || width > kImportMaxSide || height < -kImportMaxSide || height > kImportMaxSide || height == 0) {
    return false;
  }
  const bool topDown = height < 0;
  const uint32_t rows = static_cast<uint32_t>(topDown ? -height : height);
  const uint32_t w = static_cast<uint32_t>(width);
  // A width of 5 becomes 8.
  const uint32_t outWidth = (w + 3u) & ~3u;
  const uint32_t dataOffset = bits == 8 ? kPixelsAfterHeaders + kPaletteBytes : kPixelsAfterHeaders;
  // Rows in the file are padded to 4 bytes: at width 5 the pitch is 8 for 8 bits, 16 for 24 bits
  // (15 rounded up) and 20 for 32 bits.
  const uint32_t filePitch = bits == 8 ? outWidth : bits == 24 ? ((3u * w + 3u) & ~3u) : 4u * w;
  // The last row needs only its pixels, not its padding.
  const uint32_t lastRowBytes = w * (bits / 8u);
  // Two 24-bit rows of width 5 need 54 + 16 + 15 = 85 bytes. Past this check the loop reads no
  // pixel beyond the bytes read.
  if (fileBytes < dataOffset + (rows - 1u) * filePitch + lastRowBytes) return false;

  uint8_t* out = buffer_ + kMaxFileBytes;
  const uint8_t* palette = file + kPixelsAfterHeaders;
  for (uint32_t j = 0; j < rows; ++j) {
    const uint8_t* src = file + dataOffset + j * filePitch;
    // A positive height means the file stores its bottom row first: of 3 rows, j = 0 lands in
    // output row 2.
    uint8_t* dst = out + (topDown ? j : rows - 1u - j) * outWidth * 4u;
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* px = dst + x * 4u;
      if (bits == 8) {
        // The fourth byte of a palette entry is not alpha, so the pixel is made opaque instead.
        const uint8_t* entry = palette + src[x] * 4u;
        px[0] = entry[0];
        px[1] = entry[1];
        px[2] = entry[2];
        px[3] = 255;
      } else if (bits == 24) {
        px[0] = src[x * 3u];
        px[1] = src[x * 3u + 1u];
        px[2] = src[x * 3u + 2u];
        px[3] = 255;
      } else {
        std::memcpy(px, src + x * 4u, 4);
      }
    }
    // The rounded-up row's extra pixels belong to no source pixel.
    std::memset(dst + w * 4u, 0, (outWidth - w) * 4u);
  }
  pixelWidth_ = static_cast<int32_t>(outWidth);
  pixelHeight_ = static_cast<int32_t>(rows);
  return true;
}

// The rounded width goes into the fitting, so a 5 x 5 file reports a size of 8 x 5.
hxgl::CDX9Texture* CBmpDecoder::Decode(const char* path, int32_t* width, int32_t* height) {
  if (!DecodePixels(path)) return nullptr;
  return ConvertImportPixels(Pixels(), pixelWidth_, pixelHeight_, width, height);
}
