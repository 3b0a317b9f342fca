#pragma once
// The RIFF container the WAV and xWMA stream readers share: the 12-byte
// header checked against its form, then the chunk headers in file order,
// each checked against the file before its size is believed.

#include <cstdint>
#include <cstring>

#include "pf/result.h"
#include "sound/hxsl/hxsl_str_file.h"

namespace hxsl {

inline uint32_t ReadRiffWord(const uint8_t* p) {
  uint32_t v = 0;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

struct RiffChunk {
  char id[4] = {};
  uint32_t bytes = 0;
  uint64_t body = 0;    // file position of the chunk's body
  bool inside = false;  // the whole body lies inside the file

  bool Is(const char (&tag)[5]) const { return std::memcmp(id, tag, 4) == 0; }
};

class RiffChunkWalk {
 public:
  // S_OK for a RIFF header of the given form at offset; E_UNSUPPORTED_TYPE
  // for another container or form; E_FAIL for a file too short or a form
  // too small to hold a chunk.
  pf::HResult Open(CHxslStrFile* file, uint64_t offset, const char (&form)[5]);
  // The next chunk header of the form; false at the form's end and for a
  // header past the file's end or unreadable (the readers then find no
  // data chunk and fail).
  bool Next(RiffChunk* chunk);

 private:
  CHxslStrFile* file_ = nullptr;
  uint64_t offset_ = 0;
  uint64_t fileSize_ = 0;
  uint64_t at_ = 0;   // next chunk header, from offset_
  uint64_t end_ = 0;  // the form's end, from offset_
  bool failed_ = false;  // a header could not be read: no more chunks
};

}  // namespace hxsl
