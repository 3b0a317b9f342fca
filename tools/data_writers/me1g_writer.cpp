/*
 * Serialises effect meshes and their draw parts in a single forward pass, every number
 * little-endian. Nothing is patched afterwards: the counts come from the two lists, and the two
 * header words after the magic stay zero. Draw parts follow all the meshes and are written as
 * given, without checking their mesh number or ranges.
 */
#include "tools/data_writers/me1g_writer.h"

#include <cstddef>

namespace datawriters {

namespace {

// Only the low 16 bits are kept: 0x12345 is written as 45 23.
void Put16(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(static_cast<uint8_t>(v));
  out->push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>* out, uint32_t v) {
  Put16(out, v & 0xFFFFu);
  Put16(out, v >> 16);
}

size_t IndexBytes(const Me1gMesh& mesh) {
  const size_t size = mesh.indexFormat == 2 ? 4 : mesh.indexFormat == 1 ? 2 : 1;
  return size * mesh.indexCount;
}

}  // namespace

std::vector<uint8_t> BuildMe1g(const std::vector<Me1gMesh>& meshes, const std::vector<Me1gDrawPart>& parts) {
  std::vector<uint8_t> out = {'M', 'E', '1', 'G'};
  Put32(&out, 0);
  Put32(&out, 0);
  Put16(&out, static_cast<uint32_t>(meshes.size()));
  Put16(&out, static_cast<uint32_t>(parts.size()));
  for (const Me1gMesh& mesh : meshes) {
    Put32(&out, static_cast<uint32_t>(mesh.elements.size()));
    for (const Me1gElement& e : mesh.elements) {
      Put16(&out, e.stream);
      Put16(&out, e.offset);
      out.push_back(e.type);
      // The zero byte between type and usage brings the element to 8 bytes.
      out.push_back(0);
      out.push_back(e.usage);
      out.push_back(e.usageIndex);
    }
    Put32(&out, mesh.vertexCount);
    Put32(&out, mesh.stride);
    Put32(&out, mesh.indexCount);
    Put32(&out, mesh.indexFormat);
    // Supplied bytes go out as they are, whatever their length; the count and stride written above
    // are not adjusted to them.
    if (mesh.vertexBytes.empty()) {
      // Widened to size_t first so that the product is not computed in 32 bits.
      out.resize(out.size() + size_t{mesh.vertexCount} * mesh.stride, 0);
    } else {
      out.insert(out.end(), mesh.vertexBytes.begin(), mesh.vertexBytes.end());
    }
    if (mesh.indexBytes.empty()) {
      out.resize(out.size() + IndexBytes(mesh), 0);
    } else {
      out.insert(out.end(), mesh.indexBytes.begin(), mesh.indexBytes.end());
    }
  }
  for (const Me1gDrawPart& part : parts) {
    Put32(&out, part.mesh);
    Put32(&out, part.primitiveType);
    Put16(&out, part.minVertex);
    Put16(&out, part.vertexCount);
    Put16(&out, part.startIndex);
    Put16(&out, part.indexCount);
  }
  return out;
}

Me1gMesh SampleQuadMe1gMesh() {
  Me1gMesh mesh;
  mesh.elements.push_back({0, 0, 2, 0, 0});  // position
  mesh.vertexCount = 4;
  mesh.stride = 12;
  mesh.vertexBytes.assign(48, 0);
  mesh.indexCount = 6;
  mesh.indexFormat = 1;
  // Little-endian pairs: triangles 0, 1, 2 and 2, 1, 3, which share the edge between vertices 1
  // and 2.
  mesh.indexBytes = {0, 0, 1, 0, 2, 0, 2, 0, 1, 0, 3, 0};
  return mesh;
}

}  // namespace datawriters
