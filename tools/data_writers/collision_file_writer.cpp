/*
 * Assembles little-endian collision images in memory: primitive lists, triangle meshes with a box
 * tree, and convex hulls with per-octant candidate lists. Each image begins with a 16-byte
 * envelope whose size field is filled in last, and section offsets are patched into the header as
 * the sections are reached, so the order of appends decides the layout. A mesh goes from
 * MeshTreeLayout through BuildMeshBlock, and WrapCollisionBlock can then embed that block or a
 * hull block in an outer file. Indices and ranges are used as given, without bounds checks.
 */
#include "tools/data_writers/collision_file_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "tools/data_writers/le_bytes.h"

namespace datawriters {

namespace {

void AppendVec(std::vector<uint8_t>* out, const Float3& v, float w) {
  for (float c : v) AppendFloatLe(out, c);
  AppendFloatLe(out, w);
}

void PadTo(std::vector<uint8_t>* out, size_t multiple) {
  while (out->size() % multiple != 0) out->push_back(0);
}

void Envelope(std::vector<uint8_t>* out, const char* magic, uint32_t version) {
  out->insert(out->end(), magic, magic + 4);
  AppendLe(out, version, 4);
  AppendLe(out, 0, 4);
  AppendLe(out, 0, 4);  // size, filled at the end
}

// Byte 12 is the size field in all the envelopes here. Call this after the last append, since the
// size counts the whole image including the envelope.
void FinishSize(std::vector<uint8_t>* out) { PutLe(out, 12, out->size(), 4); }

struct Box {
  // Starts inside out, so the first point added sets both corners.
  Float3 max{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
             -std::numeric_limits<float>::max()};
  Float3 min{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
             std::numeric_limits<float>::max()};
  void Add(const Float3& p) {
    for (int a = 0; a < 3; ++a) {
      max[a] = std::max(max[a], p[a]);
      min[a] = std::min(min[a], p[a]);
    }
  }
  void Add(const Box& b) {
    Add(b.max);
    Add(b.min);
  }
};

// Works from the leaves up by recursion, and a childCount of 0 is what makes a node a leaf.
// Children sit at i + firstChild, so the links must never lead back to a node above, or the
// recursion would not end.
Box NodeBox(const std::vector<Float3>& vertices, const std::vector<Index3>& triangles,
            const std::vector<MeshNodeSpec>& nodes, size_t i) {
  Box box;
  const MeshNodeSpec& n = nodes[i];
  if (n.childCount == 0) {
    for (uint32_t t = 0; t < n.triangleCount; ++t) {
      for (uint16_t v : triangles[n.firstTriangle + t]) box.Add(vertices[v]);
    }
    return box;
  }
  for (uint32_t k = 0; k < n.childCount; ++k) {
    box.Add(NodeBox(vertices, triangles, nodes, i + n.firstChild + k));
  }
  return box;
}

Float3 Sub(const Float3& a, const Float3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// Every component of d on the octant's side (closed): the direction beats
// for every direction of the octant.
bool OnOctantSide(const Float3& d, int octant) {
  for (int a = 0; a < 3; ++a) {
    // Bit a of the octant stands for axis a, set meaning positive: octant 5 is +x, -y, +z. A zero
    // component passes on either side.
    const bool positive = (octant >> a) & 1;
    if (positive ? d[a] < 0.0f : d[a] > 0.0f) return false;
  }
  return true;
}

// Indices of the points no other point beats for every direction of the
// octant (equal points: the first is kept).
std::vector<uint16_t> Undominated(const std::vector<Float3>& points, int octant) {
  std::vector<uint16_t> kept;
  for (size_t i = 0; i < points.size(); ++i) {
    bool beaten = false;
    for (size_t j = 0; j < points.size() && !beaten; ++j) {
      if (i == j) continue;
      // If the step from point i to point j lies on the octant's side, j reaches at least as far
      // in every direction there. In octant 7, (1, 1, 1) beats (0, 1, 0) because the step is (1,
      // 0, 1).
      const Float3 d = Sub(points[j], points[i]);
      const bool same = d[0] == 0.0f && d[1] == 0.0f && d[2] == 0.0f;
      // Equal points would knock each other out, since a zero step passes OnOctantSide, so only
      // the earlier one may beat the later.
      beaten = same ? j < i : OnOctantSide(d, octant);
    }
    if (!beaten) kept.push_back(static_cast<uint16_t>(i));
  }
  return kept;
}

Float3 FaceNormal(const std::vector<Float3>& v, const Index3& f) {
  const Float3 e1 = Sub(v[f[1]], v[f[0]]), e2 = Sub(v[f[2]], v[f[0]]);
  Float3 n = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
              e1[0] * e2[1] - e1[1] * e2[0]};
  const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // A face without area keeps a zero normal instead of dividing by zero.
  if (len > 0.0f) n = {n[0] / len, n[1] / len, n[2] / len};
  return n;
}

bool FaceBoxReaches(const std::vector<Float3>& v, const Index3& f, int octant) {
  Box box;
  for (uint16_t i : f) box.Add(v[i]);
  for (int a = 0; a < 3; ++a) {
    const bool positive = (octant >> a) & 1;
    // Compares the box with the origin's planes: a face spanning x from 1 to 2 fails every octant
    // whose x bit is clear, while a box touching 0 passes on that axis.
    if (positive ? box.max[a] < 0.0f : box.min[a] > 0.0f) return false;
  }
  return true;
}

}  // namespace

void CollisionFileWriter::AddBox(const Float3& centre, const Float3& half,
                                 const std::array<Float3, 3>& axes) {
  // Kinds and element bytes grow in step, and no element offset is stored, so both lists must keep
  // the same order. A box takes 80 bytes, a sphere 20, a cylinder or capsule 40.
  kinds_.push_back(0);
  AppendVec(&elements_, centre, 0.0f);
  for (const Float3& axis : axes) AppendVec(&elements_, axis, 0.0f);
  AppendVec(&elements_, half, 0.0f);
}

void CollisionFileWriter::AddSphere(const Float3& centre, float radius) {
  kinds_.push_back(1);
  AppendVec(&elements_, centre, 0.0f);
  AppendFloatLe(&elements_, radius);
}

void CollisionFileWriter::AddRound(uint8_t kind, const Float3& centre, const Float3& axis,
                                   float halfHeight, float radius) {
  kinds_.push_back(kind);
  AppendVec(&elements_, centre, 0.0f);
  AppendVec(&elements_, axis, 0.0f);
  AppendFloatLe(&elements_, halfHeight);
  AppendFloatLe(&elements_, radius);
}

void CollisionFileWriter::AddCylinder(const Float3& centre, const Float3& axis, float halfHeight,
                                      float radius) {
  AddRound(2, centre, axis, halfHeight, radius);
}

void CollisionFileWriter::AddCapsule(const Float3& centre, const Float3& axis, float halfHeight,
                                     float radius) {
  AddRound(3, centre, axis, halfHeight, radius);
}

void CollisionFileWriter::AddKind(uint8_t kind) { kinds_.push_back(kind); }

std::vector<uint8_t> CollisionFileWriter::Build(uint32_t version, int8_t skip,
                                                uint8_t storage) const {
  std::vector<uint8_t> out = {'O', 'C', '1', 'G'};
  AppendLe(&out, version, 4);
  out.push_back(0);
  out.push_back(static_cast<uint8_t>(skip));
  out.push_back(static_cast<uint8_t>(kinds_.size()));
  out.push_back(storage);
  AppendLe(&out, 0, 4);
  // A reader that ignores the offset byte meets 0xCD here instead of a kind from 0 to 3. A
  // negative skip adds no padding.
  for (int i = 0; i < skip; ++i) out.push_back(0xCD);
  out.insert(out.end(), kinds_.begin(), kinds_.end());
  out.insert(out.end(), elements_.begin(), elements_.end());
  FinishSize(&out);
  return out;
}

std::vector<uint8_t> WrapCollisionBlock(const std::vector<uint8_t>& block, uint8_t storage,
                                        uint32_t version) {
  std::vector<uint8_t> out = {'O', 'C', '1', 'G'};
  AppendLe(&out, version, 4);
  out.push_back(0);
  out.push_back(0);
  out.push_back(1);
  out.push_back(storage);
  AppendLe(&out, 0, 4);
  out.insert(out.end(), block.begin(), block.end());
  FinishSize(&out);
  return out;
}

// Ten triangles with leafSize 4 and fanout 2 give leaves of 4, 4 and 2, then levels of two nodes
// and one. The levels start at nodes 0, 1 and 3, so node 2 gets firstChild 3 + 2 - 2 = 3, which
// leads to node 5.
std::vector<MeshNodeSpec> MeshTreeLayout(uint32_t triangleCount, uint32_t leafSize,
                                         uint32_t fanout) {
  leafSize = std::max(leafSize, 1u);
  // A fanout of 1 would never shrink a level, and the loop below would not end.
  fanout = std::clamp(fanout, 2u, 8u);
  // Level by level from the leaves up: each level's node ranges of
  // triangles; then written breadth-first from the root.
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> levels;  // [first, count) per node
  std::vector<std::pair<uint32_t, uint32_t>> leaves;
  for (uint32_t t = 0; t < triangleCount || leaves.empty(); t += leafSize) {
    leaves.push_back({t, std::min(leafSize, triangleCount - std::min(t, triangleCount))});
    // No triangles still gives one empty leaf, so there is always a root.
    if (triangleCount == 0) break;
  }
  levels.push_back(leaves);
  while (levels.back().size() > 1) {
    std::vector<std::pair<uint32_t, uint32_t>> up;  // children range in the level below
    // This reference is good only until the push_back below, which may move the levels.
    const auto& below = levels.back();
    for (uint32_t i = 0; i < below.size(); i += fanout) {
      up.push_back({i, std::min<uint32_t>(fanout, static_cast<uint32_t>(below.size()) - i)});
    }
    levels.push_back(up);
  }
  // Breadth-first: the top level first. Level L (from the top) starts at
  // `start[L]`; children of node i of level L are at start[L + 1] + first.
  std::vector<size_t> start;
  size_t at = 0;
  for (size_t l = levels.size(); l-- > 0;) {
    start.push_back(at);
    at += levels[l].size();
  }
  std::vector<MeshNodeSpec> nodes(at);
  for (size_t depth = 0; depth < levels.size(); ++depth) {
    const auto& level = levels[levels.size() - 1 - depth];
    for (size_t i = 0; i < level.size(); ++i) {
      MeshNodeSpec& n = nodes[start[depth] + i];
      if (depth + 1 == levels.size()) {
        n.firstTriangle = level[i].first;
        n.triangleCount = level[i].second;
      } else {
        n.childCount = level[i].second;
        n.firstChild =
            static_cast<int32_t>(start[depth + 1] + level[i].first - (start[depth] + i));
      }
    }
  }
  return nodes;
}

std::vector<uint8_t> BuildMeshBlock(const std::vector<Float3>& vertices,
                                    const std::vector<Index3>& triangles,
                                    const std::vector<MeshNodeSpec>& nodes, uint32_t version) {
  std::vector<uint8_t> out;
  Envelope(&out, "HVB_", version);
  out.resize(48, 0);
  // Nodes begin right after the 48-byte header, and each takes 48 bytes as well: two corners and
  // four words.
  PutLe(&out, 20, 48, 4);
  for (size_t i = 0; i < nodes.size(); ++i) {
    const Box box = NodeBox(vertices, triangles, nodes, i);
    AppendVec(&out, box.max, 1.0f);
    AppendVec(&out, box.min, 1.0f);
    AppendLe(&out, nodes[i].childCount, 4);
    AppendLe(&out, static_cast<uint32_t>(nodes[i].firstChild), 4);
    AppendLe(&out, nodes[i].triangleCount, 4);
    AppendLe(&out, nodes[i].firstTriangle, 4);
  }
  PutLe(&out, 28, out.size(), 4);
  for (const Index3& t : triangles) {
    for (uint16_t i : t) AppendLe(&out, i, 2);
  }
  // Triangles take 6 bytes each, so they seldom end on a boundary: one node and two triangles end
  // at 108, and the vertices start at 112.
  PadTo(&out, 16);
  PutLe(&out, 36, out.size(), 4);
  for (const Float3& v : vertices) AppendVec(&out, v, 1.0f);
  FinishSize(&out);
  return out;
}

std::vector<uint8_t> BuildHullBlock(const std::vector<Float3>& vertices,
                                    const std::vector<Index3>& faces, bool faceOctants,
                                    uint32_t version) {
  std::vector<Float3> normals;
  for (const Index3& f : faces) normals.push_back(FaceNormal(vertices, f));
  std::vector<std::vector<uint16_t>> vertexLists(8), faceLists(8);
  for (int o = 0; o < 8; ++o) {
    vertexLists[o] = Undominated(vertices, o);
    const std::vector<uint16_t> best = Undominated(normals, o);
    for (size_t f = 0; f < faces.size(); ++f) {
      const bool chosen = std::find(best.begin(), best.end(), f) != best.end();
      // A face gets in by either test, so one whose normal is beaten still counts when its box
      // reaches the octant.
      if (chosen || FaceBoxReaches(vertices, faces[f], o)) {
        faceLists[o].push_back(static_cast<uint16_t>(f));
      }
    }
  }
  std::vector<uint8_t> out;
  Envelope(&out, "HLP_", version);
  AppendLe(&out, faces.size(), 4);
  AppendLe(&out, 0, 4);  // face offset
  AppendLe(&out, vertices.size(), 4);
  AppendLe(&out, 0, 2);  // vertex offset
  AppendLe(&out, 0, 2);  // face table offset
  out.resize(64, 0);     // vertex octant table
  size_t faceTable = 0;
  if (faceOctants) {
    faceTable = out.size();
    // Without face octants this field stays 0 and the lists follow the vertex table directly at
    // 64.
    PutLe(&out, 30, faceTable, 2);
    out.resize(out.size() + 32, 0);
  }
  for (int o = 0; o < 8; ++o) {
    // Each table entry is a 16-bit offset and a 16-bit count. Vertex list offsets count from the
    // block's start, but face list offsets count from the face table: with that table at 96 - 32 =
    // 64, a list at byte 100 is stored as 36.
    PutLe(&out, 32 + 4 * o, out.size(), 2);
    PutLe(&out, 34 + 4 * o, vertexLists[o].size(), 2);
    for (uint16_t i : vertexLists[o]) AppendLe(&out, i, 2);
    if (faceOctants) {
      PutLe(&out, faceTable + 4 * o, out.size() - faceTable, 2);
      PutLe(&out, faceTable + 4 * o + 2, faceLists[o].size(), 2);
      for (uint16_t i : faceLists[o]) AppendLe(&out, i, 2);
    }
  }
  PutLe(&out, 20, out.size(), 4);
  for (const Index3& f : faces) {
    for (uint16_t i : f) AppendLe(&out, i, 2);
  }
  PadTo(&out, 16);
  // This offset has only 16 bits, unlike the face offset, so everything before the vertices must
  // stay below 65536 bytes.
  PutLe(&out, 28, out.size(), 2);
  for (const Float3& v : vertices) AppendVec(&out, v, 1.0f);
  FinishSize(&out);
  return out;
}

}  // namespace datawriters
