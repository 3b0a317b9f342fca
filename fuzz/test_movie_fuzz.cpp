// The project's own movie container as the test source reads it: the
// header (the file's first 40 bytes, or fewer) checked against the file's
// length, then every frame and the sound read where the layout puts them.
// A layout that reaches past the file's end stops the run.
//
// Input: the movie file.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "platform/movie/test_movie_file.h"

namespace {

// Reads [offset, offset + count) of the file as the source's ReadAt does:
// into the caller's buffer, refusing a read past the end.
void ReadAt(const uint8_t* data, size_t size, uint64_t offset, uint64_t count, uint8_t* into) {
  if (offset > size || count > size - offset) {
    std::fprintf(stderr, "fuzz: the layout reads %llu bytes at %llu of a %zu-byte file\n",
                 static_cast<unsigned long long>(count), static_cast<unsigned long long>(offset), size);
    std::abort();
  }
  if (count > 0) std::memcpy(into, data + offset, count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pf::movie::internal;
  const std::span<const uint8_t> head(data, std::min(size, sizeof(TestMovieHeader)));
  TestMovieLayout layout;
  if (ParseTestMovie(head, size, &layout) != TestMovieError::kOk) return 0;
  // One frame buffer for the whole movie, as the player holds one.
  std::vector<uint8_t> frame(layout.frameBytes);
  for (uint32_t i = 0; i < layout.info.frameCount; ++i) {
    ReadAt(data, size, layout.FrameOffset(i), layout.frameBytes, frame.data());
  }
  std::vector<uint8_t> sound(layout.info.audio.bytes);
  ReadAt(data, size, layout.audioOffset, layout.info.audio.bytes, sound.data());
  return 0;
}
