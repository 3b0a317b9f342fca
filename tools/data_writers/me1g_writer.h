#pragma once
// BuildMe1g: the bytes of an "ME1G" effect mesh file: the 16-byte header,
// each mesh (its elements, vertex and index info, vertex and index bytes),
// then the 16-byte draw parts.

#include <cstdint>
#include <vector>

namespace datawriters {

struct Me1gElement {
  uint16_t stream = 0;  // ignored by the reader (taken as 0)
  uint16_t offset = 0;
  uint8_t type = 2;     // engine type code (2: three floats)
  uint8_t usage = 0;    // engine usage code (0: position)
  uint8_t usageIndex = 0;
};

struct Me1gMesh {
  std::vector<Me1gElement> elements;
  uint32_t vertexCount = 0;
  uint32_t stride = 0;
  uint32_t indexCount = 0;
  uint32_t indexFormat = 1;  // 2: 32-bit, 1: 16-bit, other: one byte
  std::vector<uint8_t> vertexBytes;  // empty: vertexCount x stride zero bytes
  std::vector<uint8_t> indexBytes;   // empty: zero bytes of the format's size
};

struct Me1gDrawPart {
  uint32_t mesh = 0;
  uint32_t primitiveType = 3;
  uint16_t minVertex = 0;
  uint16_t vertexCount = 0;
  uint16_t startIndex = 0;
  uint16_t indexCount = 0;
};

std::vector<uint8_t> BuildMe1g(const std::vector<Me1gMesh>& meshes, const std::vector<Me1gDrawPart>& parts);

// A quad: four positions (all zero) and two triangles of 16-bit indices.
Me1gMesh SampleQuadMe1gMesh();

}  // namespace datawriters
