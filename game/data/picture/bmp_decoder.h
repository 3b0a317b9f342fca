#pragma once
// CBmpDecoder: uncompressed 8-, 24- and 32-bit BMP files of up to
// 1,024 x 1,024 pixels for the picture import.

#include <cstdint>

#include "engine/core/memory/i_memory_allocator.h"
#include "game/data/picture/decoder_base.h"

class CBmpDecoder : public CDecoderBase {
 public:
  static constexpr uint32_t kMaxFileBytes = 4194358;  // 54 + 1,024 x 1,024 x 4
  static constexpr uint32_t kPixelBytes = 1024u * 1024u * 4u;
  static constexpr uint32_t kBufferBytes = kMaxFileBytes + kPixelBytes;
  static_assert(kBufferBytes == 8388662u);

  explicit CBmpDecoder(hxgl::IMemoryAllocator* allocator) : allocator_(allocator) {}
  ~CBmpDecoder() override { Release(); }

  int32_t Allocate() override;
  int32_t Release() override;
  hxgl::CDX9Texture* Decode(const char* path, int32_t* width, int32_t* height) override;

  // Reads and checks the file into the pixel area (rows of PixelWidth()
  // pixels, top row first). False for anything but a well-formed, complete
  // file of a supported kind.
  bool DecodePixels(const char* path);
  const uint8_t* Pixels() const { return buffer_ == nullptr ? nullptr : buffer_ + kMaxFileBytes; }
  // The width rounded up to a multiple of 4.
  int32_t PixelWidth() const { return pixelWidth_; }
  int32_t PixelHeight() const { return pixelHeight_; }

 private:
  hxgl::IMemoryAllocator* allocator_;
  uint8_t* buffer_ = nullptr;  // the file image, then the pixel area
  int32_t pixelWidth_ = 0;
  int32_t pixelHeight_ = 0;
};
