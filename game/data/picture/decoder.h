#pragma once
// CDecoder: the holder of the import's two decoders, and the choice of
// decoder by a file's extension.

#include "engine/core/memory/i_memory_allocator.h"
#include "game/data/picture/bmp_decoder.h"
#include "game/data/picture/jpg_decoder.h"

class CDecoder {
 public:
  explicit CDecoder(hxgl::IMemoryAllocator* allocator) : jpg_(allocator), bmp_(allocator) {}
  virtual ~CDecoder() = default;
  CDecoder(const CDecoder&) = delete;
  CDecoder& operator=(const CDecoder&) = delete;

  CJpgDecoder& Jpg() { return jpg_; }
  CBmpDecoder& Bmp() { return bmp_; }

 private:
  CJpgDecoder jpg_;
  CBmpDecoder bmp_;
};

// True for the extensions the import lists, compared exactly, case and all:
// "jpg", "JPG", "jpeg", "JPEG", "jpe", "JPE", "bmp", "BMP".
bool IsImportExtension(const char* name);

// The decoder for `path` by its extension after the last '.': the JPEG
// decoder for the six JPEG spellings, the BMP decoder for the two BMP ones;
// null for any other extension or a name without '.'.
CDecoderBase* GetDecoderFor(CDecoder* holder, const char* path);
