#pragma once
// The records the grass scene, its blocks and the renderer share: the grass
// vertex, the quad index stream's size, the vertex pool and the level table.

#include <cstddef>
#include <cstdint>

namespace hxgl {
class CDX9GraphicsDevice;
class CDX9VertexStream;
}  // namespace hxgl

namespace hxgl::grass {

// One corner of a blade quad (stream 0, stride 64).
struct S_GRASS_VERTEX {
  float position[3];    // blade root in world space
  float fadeDistance;   // blend weight
  float corner[3];      // point size: -/+ half width, 0 or height, 0
  float normal[3];
  float tangent[3];
  float uv[2];
  uint32_t colour;      // four unsigned bytes, normalised
};
static_assert(sizeof(S_GRASS_VERTEX) == 64);
static_assert(offsetof(S_GRASS_VERTEX, fadeDistance) == 12);
static_assert(offsetof(S_GRASS_VERTEX, corner) == 16);
static_assert(offsetof(S_GRASS_VERTEX, normal) == 28);
static_assert(offsetof(S_GRASS_VERTEX, tangent) == 40);
static_assert(offsetof(S_GRASS_VERTEX, uv) == 52);
static_assert(offsetof(S_GRASS_VERTEX, colour) == 60);

// A block holds at most this many quads: the one index stream serves them.
inline constexpr uint32_t kGrassMaxQuads = 1024;
inline constexpr uint32_t kGrassIndexBytes = kGrassMaxQuads * 6 * sizeof(uint16_t);
static_assert(kGrassIndexBytes == 12288);
inline constexpr uint32_t kGrassQuadBytes = 4 * sizeof(S_GRASS_VERTEX);

// Ground height under (x, z) in world space.
using GrassHeightCallback = float (*)(float x, float z, void* user);

enum GRASS_POOL_STATE_ID : uint32_t {
  GRASS_POOL_IN_USE = 0,
  GRASS_POOL_WAITING = 1,  // released by a block; free after the next update
  GRASS_POOL_FREE = 2,
};

// A vertex buffer recycled between blocks. A free record may still hold its
// stream until the allocation that takes it releases it.
struct S_GRASS_POOL_RECORD {
  CDX9VertexStream* stream;  // referenced
  uint32_t vertexCount;
  uint32_t bytes;
  uint32_t state;            // GRASS_POOL_STATE_ID
  int32_t countdown;
};

struct S_GRASS_VERTEX_POOL {
  S_GRASS_POOL_RECORD* records;
  uint32_t count;
  CDX9GraphicsDevice* device;  // creates the streams
};

// Per level: the density factor and the fraction of the view distance up
// to which the level applies (negative: everywhere).
struct S_GRASS_LEVEL {
  float densityFactor;
  float distanceFraction;
};

}  // namespace hxgl::grass
