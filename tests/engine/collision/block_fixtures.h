#pragma once
// Geometry for the collision block tests: a box hull with outward faces,
// a flat grid mesh, and the writers' blocks made from them.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tools/data_writers/collision_file_writer.h"

namespace blockfixtures {

using datawriters::Float3;
using datawriters::Index3;

struct Shape {
  std::vector<Float3> vertices;
  std::vector<Index3> faces;
};

// The box [-hx, hx] x [-hy, hy] x [-hz, hz] centred at `c`: vertex k has
// the positive x, y, z corner when bit 0, 1, 2 of k is set; two outward
// triangles per side, the first on the side's lower diagonal.
inline Shape BoxHull(Float3 half, Float3 c = {0, 0, 0}) {
  Shape s;
  for (int k = 0; k < 8; ++k) {
    s.vertices.push_back({c[0] + ((k & 1) ? half[0] : -half[0]),
                          c[1] + ((k & 2) ? half[1] : -half[1]),
                          c[2] + ((k & 4) ? half[2] : -half[2])});
  }
  for (int axis = 0; axis < 3; ++axis) {
    for (int side = 0; side < 2; ++side) {
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      auto corner = [&](int a, int b) {
        return static_cast<uint16_t>((side << axis) | (a << u) | (b << v));
      };
      // (u, v, axis) is right-handed: counter-clockwise about +axis.
      Index3 f1 = {corner(0, 0), corner(1, 0), corner(1, 1)};
      Index3 f2 = {corner(0, 0), corner(1, 1), corner(0, 1)};
      if (side == 0) {
        std::swap(f1[1], f1[2]);
        std::swap(f2[1], f2[2]);
      }
      s.faces.push_back(f1);
      s.faces.push_back(f2);
    }
  }
  return s;
}

// n x n unit quads in the plane y = 0 from the origin towards +x and +z,
// two triangles each with normal +y, row by row along z.
inline Shape GridMesh(int n, float cell = 1.0f) {
  Shape s;
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) s.vertices.push_back({i * cell, 0.0f, j * cell});
  }
  auto at = [n](int i, int j) { return static_cast<uint16_t>(i + j * (n + 1)); };
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      s.faces.push_back({at(i, j), at(i, j + 1), at(i + 1, j)});
      s.faces.push_back({at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)});
    }
  }
  return s;
}

// An unturned, unscaled world matrix at (x, y, z), translation in the
// fourth row.
inline void PlacedMatrix(float (&matrix)[4][4], float x, float y, float z) {
  std::memset(matrix, 0, sizeof(matrix));
  for (int r = 0; r < 4; ++r) matrix[r][r] = 1.0f;
  matrix[3][0] = x;
  matrix[3][1] = y;
  matrix[3][2] = z;
}

inline std::vector<uint8_t> HullBlock(const Shape& s, bool faceOctants = true) {
  return datawriters::BuildHullBlock(s.vertices, s.faces, faceOctants);
}

inline std::vector<uint8_t> MeshBlock(const Shape& s, uint32_t leafSize = 4, uint32_t fanout = 4) {
  return datawriters::BuildMeshBlock(
      s.vertices, s.faces,
      datawriters::MeshTreeLayout(static_cast<uint32_t>(s.faces.size()), leafSize, fanout));
}

inline void PutWord(std::vector<uint8_t>* b, size_t at, uint32_t v) { std::memcpy(b->data() + at, &v, 4); }
inline void PutHalf(std::vector<uint8_t>* b, size_t at, uint16_t v) { std::memcpy(b->data() + at, &v, 2); }
inline uint32_t GetWord(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
inline uint16_t GetHalf(const std::vector<uint8_t>& b, size_t at) {
  uint16_t v;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}

}  // namespace blockfixtures
