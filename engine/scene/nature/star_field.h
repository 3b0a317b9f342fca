#pragma once
// The night sky's star field: point sprites read from a "_DVS" star file,
// kept on a sphere centred on the camera, and the star shader's twinkle
// table.
//
// "_DVS" file (little-endian):
//   0   4  magic "_DVS"
//   4   4  version "1000"
//   8   4  vertex count n
//   12  4  not read
//   16  20 x n vertices (StarVertex)

#include <cstddef>
#include <cstdint>

#include "engine/core/math/matrix44.h"

namespace hxgl {

class CDX9GraphicsDevice;
class CDX9TexContext;
class CDX9VertexDeclaration;
class CDX9VertexStream;
class IInputStream;
class IMemoryAllocator;

// One star, also the vertex stream's format.
struct StarVertex {
  float x;
  float y;
  float z;
  float pointSize;
  uint32_t colour;  // four bytes, read as normalised unsigned bytes
};
static_assert(sizeof(StarVertex) == 20);
static_assert(offsetof(StarVertex, pointSize) == 12);
static_assert(offsetof(StarVertex, colour) == 16);

inline constexpr uint32_t kStarFileHeaderBytes = 16;

// The loaded star field; reference-counted by its own count.
struct StarField {
  S_MATRIX44 rotation;  // identity after loading
  IMemoryAllocator* allocator;
  CDX9VertexDeclaration* declaration;
  CDX9VertexStream* stream;  // n x 20 bytes; none when n is 0
  CDX9TexContext* textures;  // may be null
  uint32_t vertexCount;
  float sizeScale;   // 1.0
  float sizeBias;    // 0
  float brightness;  // 1.0; 0 hides the stars
  int32_t refCount;  // 1 at creation
};

// Checks a star file's 16-byte header; true with the vertex count when the
// magic and version match and the vertices' bytes fit in 32 bits.
bool ReadStarFileHeader(const uint8_t* header, uint32_t size, uint32_t* vertexCount);

// A star field read from `file`, with one reference, or null: for a null
// file, device or allocator, no memory, a short file, another magic or
// version, or a stream or declaration that cannot be made. `textures` may
// be null; the field takes a reference to it.
StarField* CreateStarField(IInputStream* file, CDX9TexContext* textures, CDX9GraphicsDevice* device,
                           IMemoryAllocator* allocator);
// Drops a reference; the last one releases the textures, the declaration
// and the stream and frees the record. Null is ignored.
void ReleaseStarField(StarField* field);

// The twinkle table of the star shader: for i in 0..47 with a = i pi / 48,
// T[i] = 0.8 + sum over k = 1..8 of 0.06 (sin a + 2) 0.85^k sin(2^k a)
// (the engine's fast sine), and T[48] = T[0].
inline constexpr uint32_t kStarTwinkleValues = 49;
void BuildStarTwinkleTable(float* table);
// The 16 float4 rows of the shader's entry 3: row r = T[3r .. 3r + 3], so
// neighbouring rows share one value.
void BuildStarTwinkleRows(const float* table, float* rows);

}  // namespace hxgl
