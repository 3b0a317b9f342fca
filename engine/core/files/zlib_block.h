#pragma once
// hxgl::ReadZlibBlock: reads one length-prefixed zlib block from a stream and
// inflates it in a single call, with a caller-supplied work area as zlib's
// only memory.
//
// Block layout, inside whatever the stream delivers:
//   +0  u32 L, little-endian: length of the compressed data (0: empty data)
//   +4  L bytes of a zlib stream (two-byte header, deflate data, Adler-32)

#include <cstdint>

namespace hxgl {

class IInputStream;

// Bytes the length field takes in front of the compressed data.
inline constexpr uint32_t kZlibBlockHeaderSize = 4;

// `outputSize` holds the capacity of `output` on entry and the inflated size
// on return; `consumed` (may be null) receives the bytes taken from `stream`.
// Both are set to 0 first. The work area holds the compressed bytes at its
// start and then zlib's inflate state; it must be at least L plus that state
// (a few KiB), and the 32 KiB window is never needed because the block is
// inflated in one call. A missing work area counts as size 0.
//
// False, with output size 0, for a missing stream or size, a short length
// field, a block longer than the work area (nothing more is read), a short
// data read, or anything but a complete zlib stream in one call: output too
// small, corrupt data, a wrong check value, or a work area too small for the
// inflate state.
bool ReadZlibBlock(void* output, uint32_t* outputSize, IInputStream* stream,
                   uint32_t* consumed, void* work, uint32_t workSize);

}  // namespace hxgl
