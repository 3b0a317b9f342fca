#pragma once
// CDecoderBase: the interface of the picture decoders of the import. The
// base answers "nothing done" for every operation.

#include <cstdint>

class CDecoderBase {
 public:
  virtual ~CDecoderBase() = default;
  // Takes the decoder's buffers from its allocator: 0, or -1 without room.
  virtual int32_t Allocate() { return 0; }
  // Returns the buffers: 0.
  virtual int32_t Release() { return 0; }
  // Decodes `path` and fits it into `picture` (a 256 x 256 import picture);
  // true on success with the fitted size in width and height.
  virtual bool Decode(const char* /*path*/, uint8_t* /*picture*/, int32_t* /*width*/, int32_t* /*height*/) {
    return false;
  }
  // Decode into `destination`: 0, or -1 when the decode failed.
  virtual int32_t DecodeInto(const char* path, uint8_t* destination) {
    int32_t w = 0;
    int32_t h = 0;
    return Decode(path, destination, &w, &h) ? 0 : -1;
  }

 protected:
  CDecoderBase() = default;
  CDecoderBase(const CDecoderBase&) = delete;
  CDecoderBase& operator=(const CDecoderBase&) = delete;
};
