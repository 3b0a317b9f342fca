#pragma once
// A mesh resource built by the project's writer for the collision
// benchmarks, placed unturned at the origin, with every triangle also kept
// as a plane triangle for the loops that test them all; and the resting
// partners the pair benchmarks place on it.

#include <cstdint>
#include <vector>

#include "engine/collision/collision_blocks.h"
#include "engine/collision/collision_object.h"
#include "engine/collision/shape_data.h"
#include "engine/core/math/shape_records.h"
#include "tools/data_writers/collision_file_writer.h"

struct BenchMesh {
  hxgl::CTriangleMesh* mesh = nullptr;
  hxgl::S_CE_MESH_DATA data = {};
  std::vector<hxgl::S_PLANE_TRIANGLE> all;
};

// Leaves of 8 triangles, nodes of 8 children.
inline void MakeBenchMesh(BenchMesh* out, const std::vector<datawriters::Float3>& vertices,
                          const std::vector<datawriters::Index3>& triangles, hxgl::IMemoryAllocator* allocator) {
  const std::vector<uint8_t> block = datawriters::BuildMeshBlock(
      vertices, triangles, datawriters::MeshTreeLayout(static_cast<uint32_t>(triangles.size()), 8, 8));
  out->mesh = hxgl::MakeMeshResource(block.data(), static_cast<uint32_t>(block.size()), allocator);
  for (int r = 0; r < 4; ++r) out->data.matrix[r][r] = 1.0f;
  out->data.scale = 1.0f;
  out->data.mesh = out->mesh;
  for (const auto& t : triangles) {
    hxgl::S_VECTOR4 p[3];
    for (int c = 0; c < 3; ++c) p[c] = {vertices[t[c]][0], vertices[t[c]][1], vertices[t[c]][2], 0.0f};
    hxgl::S_PLANE_TRIANGLE tri;
    hxgl::TriangleSetWithPlane(&tri, &p[0], &p[1], &p[2]);
    out->all.push_back(tri);
  }
}

// A unit box, a sphere of radius 0.5 or a capsule (radius 0.5, half height
// 0.8, lying along x) centred at `c`.
inline hxgl::S_CE_SHAPE_DATA BenchPartnerAt(uint8_t type, const hxgl::S_VECTOR4& c) {
  hxgl::S_CE_SHAPE_DATA d = {};
  switch (type) {
    case hxgl::CE_SHAPE_BOX:
      d.box = {c, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0.5f, 0.5f, 0.5f, 0}};
      break;
    case hxgl::CE_SHAPE_SPHERE:
      d.sphere = {c, 0.5f};
      break;
    default:
      d.capsule = {c, {1, 0, 0, 0}, 0.8f, 0.5f};
      break;
  }
  return d;
}
