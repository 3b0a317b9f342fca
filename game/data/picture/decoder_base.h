#pragma once
// CDecoderBase: the interface of the picture decoders of the import. The
// base answers "nothing done" for every operation.

#include <cstdint>

#include "engine/gfx/dx9_texture.h"
#include "game/data/picture/import_picture.h"

class CDecoderBase {
 public:
  virtual ~CDecoderBase() = default;
  // Takes the decoder's buffers from its allocator: 0, or -1 without room.
  virtual int32_t Allocate() { return 0; }
  // Returns the buffers: 0.
  virtual int32_t Release() { return 0; }
  // Decodes `path` and draws it into a new 256 x 256 render-target texture
  // (ConvertImportPixels), the caller's reference; null on failure. The
  // fitted size goes to width and height where they are not null.
  virtual hxgl::CDX9Texture* Decode(const char* /*path*/, int32_t* /*width*/, int32_t* /*height*/) {
    return nullptr;
  }
  // Decode, then the texture's 262,144 bytes into `destination`: 0, or -1
  // when the decode or the read-back failed.
  virtual int32_t DecodeInto(const char* path, uint8_t* destination) {
    hxgl::CDX9Texture* texture = Decode(path, nullptr, nullptr);
    if (texture == nullptr) return -1;
    const bool read = ReadTexturePixels(texture, destination);
    texture->Release();
    return read ? 0 : -1;
  }

 protected:
  CDecoderBase() = default;
  CDecoderBase(const CDecoderBase&) = delete;
  CDecoderBase& operator=(const CDecoderBase&) = delete;
};
