#pragma once
// CJpgDecoder: JPEG files of up to 1,024 x 1,024 pixels for the picture
// import, decoded with libjpeg.

#include <cstdint>

#include "engine/core/memory/i_memory_allocator.h"
#include "game/data/picture/decoder_base.h"

class CJpgDecoder : public CDecoderBase {
 public:
  static constexpr uint32_t kPixelBytes = 1024u * 1024u * 4u;

  explicit CJpgDecoder(hxgl::IMemoryAllocator* allocator) : allocator_(allocator) {}
  ~CJpgDecoder() override { Release(); }

  int32_t Allocate() override;
  int32_t Release() override;
  hxgl::CDX9Texture* Decode(const char* path, int32_t* width, int32_t* height) override;

  // Decodes into the pixel buffer (rows of Width() pixels, blue, green,
  // red, 255). False on any library error, for a picture over 1,024
  // pixels on either side, or when the file cannot be opened.
  bool DecodePixels(const char* path);
  const uint8_t* Pixels() const { return pixels_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }

 private:
  hxgl::IMemoryAllocator* allocator_;
  uint8_t* pixels_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
};
