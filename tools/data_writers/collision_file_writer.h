#pragma once
// Writers of the collision files (test fixtures, fuzz seeds, benchmarks):
// "OC1G" files of primitive lists or of one embedded block, "HVB_" mesh
// blocks with their bounding-volume tree, "HLP_" hull blocks with their
// octant tables.
//
//   datawriters::CollisionFileWriter file;
//   file.AddSphere({0, 1, 0}, 0.5f);
//   std::vector<uint8_t> image = file.Build();
//   std::vector<uint8_t> mesh = datawriters::WrapCollisionBlock(
//       datawriters::BuildMeshBlock(vertices, triangles, datawriters::MeshTreeLayout(n, 4, 8)),
//       1);
//
// Broken images are made by editing the bytes afterwards; the offsets of
// the block fields are those the readers use.

#include <array>
#include <cstdint>
#include <vector>

namespace datawriters {

using Float3 = std::array<float, 3>;
using Index3 = std::array<uint16_t, 3>;

class CollisionFileWriter {
 public:
  // Unit axes; the rows of the box's rotation.
  void AddBox(const Float3& centre, const Float3& half,
              const std::array<Float3, 3>& axes = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
  void AddSphere(const Float3& centre, float radius);
  void AddCylinder(const Float3& centre, const Float3& axis, float halfHeight, float radius);
  void AddCapsule(const Float3& centre, const Float3& axis, float halfHeight, float radius);
  // A kind byte with no element bytes (kinds outside 0..3).
  void AddKind(uint8_t kind);

  // `skip` bytes of padding between the header and the kind list (the
  // header's offset byte).
  std::vector<uint8_t> Build(uint32_t version = 50, int8_t skip = 0, uint8_t storage = 0) const;

 private:
  void AddRound(uint8_t kind, const Float3& centre, const Float3& axis, float halfHeight,
                float radius);
  std::vector<uint8_t> kinds_;
  std::vector<uint8_t> elements_;
};

// An "OC1G" file holding one block (storage 1 mesh, 2 hull), count 1.
std::vector<uint8_t> WrapCollisionBlock(const std::vector<uint8_t>& block, uint8_t storage,
                                        uint32_t version = 50);

// A tree node in block order: children are `firstChild` nodes after this
// one, consecutive; a leaf holds triangles [firstTriangle, + count).
struct MeshNodeSpec {
  uint32_t childCount = 0;
  int32_t firstChild = 0;
  uint32_t triangleCount = 0;
  uint32_t firstTriangle = 0;
};

// A breadth-first tree over `triangleCount` consecutive triangles: leaves
// of at most `leafSize`, inner nodes of at most `fanout` (<= 8) children.
// Node 0 is the root.
std::vector<MeshNodeSpec> MeshTreeLayout(uint32_t triangleCount, uint32_t leafSize, uint32_t fanout);

// Layout: envelope, the header words (root, triangles, vertices) at 20,
// 28 and 36, nodes from 48, the triangles, then the vertices (w 1) at a
// 16-byte boundary. Node boxes are computed from the triangles under them.
std::vector<uint8_t> BuildMeshBlock(const std::vector<Float3>& vertices,
                                    const std::vector<Index3>& triangles,
                                    const std::vector<MeshNodeSpec>& nodes, uint32_t version = 50);

// Layout: envelope, counts and offsets at 16..31, the vertex octant table
// at 32, then the face octant table (when asked), the octant lists, the
// faces and the vertices (w 1). Octant lists keep every vertex that no
// other vertex beats for all directions of the octant, and every face whose
// box reaches into the octant or whose normal no other face's beats there
// (the hull is expected to hold its origin).
std::vector<uint8_t> BuildHullBlock(const std::vector<Float3>& vertices,
                                    const std::vector<Index3>& faces, bool faceOctants = true,
                                    uint32_t version = 51);

}  // namespace datawriters
