#include "engine/core/files/zlib_block.h"

#include <zlib.h>

#include <cstddef>
#include <cstring>

#include "engine/core/files/input_stream.h"

static_assert(sizeof(uInt) == sizeof(uint32_t), "zlib counts must hold a 32-bit block");

namespace hxgl {
namespace {

// The work area as a bump allocator: used front to back, nothing given back,
// dropped with the call.
struct ZlibArena {
  uint8_t* next;
  uint8_t* end;
};

// The free function zlib is given: the arena is dropped as a whole.
void ArenaFree(voidpf, voidpf) {}

// zlib keeps pointers and words in its state, so every block it asks for
// starts on a boundary that suits any object, whatever the length of the
// compressed data in front of it.
voidpf ArenaAlloc(voidpf opaque, uInt items, uInt size) {
  ZlibArena* arena = static_cast<ZlibArena*>(opaque);
  const uint64_t bytes = static_cast<uint64_t>(items) * size;
  const uintptr_t align = alignof(std::max_align_t);
  const uintptr_t start =
      (reinterpret_cast<uintptr_t>(arena->next) + (align - 1)) & ~(align - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(arena->end);
  if (start > end || end - start < bytes) return Z_NULL;
  uint8_t* block = arena->next + (start - reinterpret_cast<uintptr_t>(arena->next));
  std::memset(block, 0, static_cast<size_t>(bytes));
  arena->next = block + bytes;
  return block;
}

}  // namespace

bool ReadZlibBlock(void* output, uint32_t* outputSize, IInputStream* stream,
                   uint32_t* consumed, void* work, uint32_t workSize) {
  uint32_t consumedLocal = 0;
  uint32_t& taken = consumed != nullptr ? *consumed : consumedLocal;
  taken = 0;
  if (outputSize == nullptr) return false;
  const uint32_t capacity = *outputSize;
  *outputSize = 0;
  if (stream == nullptr) return false;

  uint8_t lengthBytes[kZlibBlockHeaderSize] = {};
  taken = stream->Read(lengthBytes, 0, kZlibBlockHeaderSize);
  if (taken != kZlibBlockHeaderSize) return false;
  const uint32_t length = static_cast<uint32_t>(lengthBytes[0]) |
                          static_cast<uint32_t>(lengthBytes[1]) << 8 |
                          static_cast<uint32_t>(lengthBytes[2]) << 16 |
                          static_cast<uint32_t>(lengthBytes[3]) << 24;
  if (length == 0) return true;

  // A length the work area cannot hold is refused before any of it is read,
  // so a damaged length field never reads on into the next record.
  if (work == nullptr) workSize = 0;
  if (length > workSize) return false;
  uint8_t* compressed = static_cast<uint8_t*>(work);
  const uint32_t read = stream->Read(compressed, 0, length);
  taken += read;
  if (read != length) return false;

  ZlibArena arena{compressed + length, compressed + workSize};
  z_stream z;
  std::memset(&z, 0, sizeof(z));
  z.next_in = compressed;
  z.avail_in = length;
  z.next_out = static_cast<Bytef*>(output);
  z.avail_out = output != nullptr ? capacity : 0;
  z.zalloc = ArenaAlloc;
  z.zfree = ArenaFree;
  z.opaque = &arena;
  if (inflateInit(&z) != Z_OK) return false;

  // Z_FINISH tells zlib this is the only call, which lets it inflate
  // straight into the output without taking its window from the arena.
  const int result = inflate(&z, Z_FINISH);
  const uint32_t total = static_cast<uint32_t>(z.total_out);
  inflateEnd(&z);
  if (result != Z_STREAM_END) return false;
  *outputSize = total;
  return true;
}

}  // namespace hxgl
