#include "engine/scene/nature/ocean_surface_query.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/camera.h"
#include "engine/scene/nature/ocean_half_float.h"

namespace hxgl {

namespace {

constexpr uint32_t kCells = kOceanGridCells;
constexpr uint32_t kSide = kOceanGridSide;
constexpr int32_t kMaxVisits = static_cast<int32_t>(kCells) + 1;
constexpr float kVertexSnap = 0.000011920929f;
constexpr float kAreaFloor = 0.000011920929f;
// A point this close to an edge (relative to the edge's length) is on it,
// so that rounding cannot send the walk back and forth across an edge.
constexpr float kEdgeTolerance = 1e-5f;

struct Point2 {
  float x;
  float z;
};

// Cell and fraction of a lattice coordinate, the cell brought into 0..n-1.
// Positions too large to hold a cell (or not numbers) fall into cell 0.
void LatticeCell(float f, uint32_t n, uint32_t* cell, float* fraction) {
  const float whole = std::floor(f);
  if (!std::isfinite(whole) || std::abs(whole) > 1e9f) {
    *cell = 0;
    *fraction = 0.0f;
    return;
  }
  *fraction = f - whole;
  const int64_t c = static_cast<int64_t>(whole) % static_cast<int64_t>(n);
  *cell = static_cast<uint32_t>(c < 0 ? c + n : c);
}

const OceanGridVertex& At(const OceanSurfaceView& view, uint32_t row, uint32_t column) {
  return view.grid[row * kSide + column];
}

S_VECTOR4 GridNormal(const OceanGridVertex& v) {
  const float nx = HalfToFloat(v.normalX);
  const float nz = HalfToFloat(v.normalZ);
  return {nx, std::sqrt(std::max(0.0f, 1.0f - nx * nx - nz * nz)), nz, 0.0f};
}

S_VECTOR4 Blend(const S_VECTOR4& a, const S_VECTOR4& b, float t) {
  return {a.x * (1.0f - t) + b.x * t, a.y * (1.0f - t) + b.y * t, a.z * (1.0f - t) + b.z * t, 0.0f};
}

S_VECTOR4 Normalised(const S_VECTOR4& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(length > 0.0f)) return {0.0f, 1.0f, 0.0f, 0.0f};
  return {v.x / length, v.y / length, v.z / length, 0.0f};
}

// (p - s) x (e - s) in the xz plane: 0 or more for points on the inner
// side of the edge s -> e of a cell walked A -> C -> D -> B.
float Cross(Point2 p, Point2 s, Point2 e) { return (p.x - s.x) * (e.z - s.z) - (p.z - s.z) * (e.x - s.x); }

float EdgeLength(Point2 s, Point2 e) { return std::sqrt((e.x - s.x) * (e.x - s.x) + (e.z - s.z) * (e.z - s.z)); }

bool InsideEdge(Point2 p, Point2 s, Point2 e) {
  return Cross(p, s, e) >= -kEdgeTolerance * EdgeLength(s, e) * EdgeLength(s, e);
}

Point2 Flat(const OceanGridVertex& v) { return {v.x, v.z}; }

// The bilinear cell of (x, z) and its weights.
void BilinearCell(const OceanSurfaceView& view, float x, float z, uint32_t* a, uint32_t* b, float* u,
                  float* v) {
  LatticeCell(static_cast<float>(kCells) * x / view.sizeX, kCells, a, u);
  LatticeCell(static_cast<float>(kCells) * z / view.sizeZ, kCells, b, v);
}

// Weights of p in the triangle (v0, v1, v2), in the xz plane.
void TriangleWeights(Point2 p, const Point2* v, float* w) {
  for (int i = 0; i < 3; ++i) {
    const float dx = p.x - v[i].x, dz = p.z - v[i].z;
    if (dx * dx + dz * dz < kVertexSnap) {
      w[0] = w[1] = w[2] = 0.0f;
      w[i] = 1.0f;
      return;
    }
  }
  // Area of the sub-triangle opposite each vertex.
  const float opposite0 = std::abs(Cross(p, v[1], v[2]));
  const float opposite1 = std::abs(Cross(p, v[2], v[0]));
  const float opposite2 = std::abs(Cross(p, v[0], v[1]));
  const float sum = opposite0 + opposite1 + opposite2;
  if (sum > kAreaFloor) {
    w[2] = opposite2 / sum;
    const float rest = opposite0 + opposite1;
    w[1] = rest > 0.0f ? opposite1 / rest * (1.0f - w[2]) : 0.0f;
    w[0] = 1.0f - w[1] - w[2];
    return;
  }
  // A degenerate triangle: place the point on its longest edge.
  int longest = 0;
  float longestLength = -1.0f;
  for (int i = 0; i < 3; ++i) {
    const float length = EdgeLength(v[i], v[(i + 1) % 3]);
    if (length > longestLength) {
      longestLength = length;
      longest = i;
    }
  }
  w[0] = w[1] = w[2] = 0.0f;
  if (!(longestLength > kAreaFloor)) {
    w[0] = w[1] = w[2] = 1.0f / 3.0f;
    return;
  }
  const int s = longest, e = (longest + 1) % 3;
  const float along = std::clamp(EdgeLength(v[s], p) / longestLength, 0.0f, 1.0f);
  w[s] = 1.0f - along;
  w[e] = along;
}

// Walks the displaced grid from the point's lattice cell to the cell that
// contains it; the local point moves by a patch when the walk wraps.
bool FindCell(const OceanSurfaceView& view, Point2* p, uint32_t* cellA, uint32_t* cellB) {
  int32_t a = static_cast<int32_t>(*cellA), b = static_cast<int32_t>(*cellB);
  int32_t lastDa = 0, lastDb = 0;
  const int32_t n = static_cast<int32_t>(kCells);
  for (int32_t visit = 0; visit < kMaxVisits; ++visit) {
    const uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
    const Point2 corner[4] = {Flat(At(view, ub + 1, ua + 1)), Flat(At(view, ub + 2, ua + 1)),
                              Flat(At(view, ub + 2, ua + 2)), Flat(At(view, ub + 1, ua + 2))};
    // Loop A -> C -> D -> B; edge i runs from corner i to corner i + 1.
    bool outside[4];
    bool turnsRight[4];
    int32_t negativeTurns = 0;
    bool inside = true;
    for (int i = 0; i < 4; ++i) {
      const Point2 s = corner[i], e = corner[(i + 1) % 4], next = corner[(i + 2) % 4];
      outside[i] = !InsideEdge(*p, s, e);
      inside = inside && !outside[i];
      // The turn at corner i + 1.
      turnsRight[(i + 1) % 4] = Cross(next, s, e) > 0.0f;
      negativeTurns += turnsRight[(i + 1) % 4] ? 0 : 1;
    }
    if (inside) {
      *cellA = ua;
      *cellB = ub;
      return true;
    }
    // Edges 0..3 (A->C, C->D, D->B, B->A) lead to a-1, b+1, a+1, b-1.
    static constexpr int32_t kStepA[4] = {-1, 0, 1, 0};
    static constexpr int32_t kStepB[4] = {0, 1, 0, -1};
    int32_t da = 0, db = 0;
    int edgeA = -1, edgeB = -1;
    if (negativeTurns < 3) {
      for (int i = 0; i < 4; ++i) {
        if (!outside[i]) continue;
        if (negativeTurns > 0 && !(turnsRight[i] && turnsRight[(i + 1) % 4])) continue;
        da += kStepA[i];
        db += kStepB[i];
        if (kStepA[i] != 0) edgeA = i;
        if (kStepB[i] != 0) edgeB = i;
      }
    }
    if (da == 0 && db == 0) {
      // A cell folded over itself: keep going the way the walk came.
      if (lastDa == 0 && lastDb == 0) return false;
      da = lastDa;
      db = lastDb;
    } else if (da == -lastDa && db == -lastDb && da != 0 && db != 0 && edgeA >= 0 && edgeB >= 0) {
      // Straight back: cross only the edge the point lies further beyond.
      const auto beyond = [&](int i) {
        const Point2 s = corner[i], e = corner[(i + 1) % 4];
        const float length = EdgeLength(s, e);
        return length > 0.0f ? std::abs(Cross(*p, s, e)) / length : 0.0f;
      };
      if (beyond(edgeA) > beyond(edgeB)) {
        db = 0;
      } else {
        da = 0;
      }
    }
    lastDa = da;
    lastDb = db;
    a += da;
    b += db;
    if (a < 0) {
      a += n;
      p->x += view.sizeX;
    } else if (a >= n) {
      a -= n;
      p->x -= view.sizeX;
    }
    if (b < 0) {
      b += n;
      p->z += view.sizeZ;
    } else if (b >= n) {
      b -= n;
      p->z -= view.sizeZ;
    }
  }
  return false;
}

bool InsideTriangle(Point2 p, const Point2* v) {
  const bool a = InsideEdge(p, v[0], v[1]), b = InsideEdge(p, v[1], v[2]), c = InsideEdge(p, v[2], v[0]);
  return a && b && c;
}

float LocalCoordinate(float world, float size) {
  const float r = std::fmod(world, size);
  return r >= 0.0f ? r - size / 2.0f : r + size / 2.0f;
}

}  // namespace

float OceanBilinearHeight(const OceanSurfaceView& view, S_VECTOR4* position) {
  uint32_t a = 0, b = 0;
  float u = 0.0f, v = 0.0f;
  BilinearCell(view, position->x, position->z, &a, &b, &u, &v);
  const float h = (At(view, b + 1, a + 1).y * (1.0f - v) + At(view, b + 2, a + 1).y * v) * (1.0f - u) +
                  (At(view, b + 1, a + 2).y * (1.0f - v) + At(view, b + 2, a + 2).y * v) * u;
  position->y = view.seaLevel + h;
  return position->y;
}

float OceanBilinearHeightAndNormal(const OceanSurfaceView& view, S_VECTOR4* position, S_VECTOR4* normal) {
  uint32_t a = 0, b = 0;
  float u = 0.0f, v = 0.0f;
  BilinearCell(view, position->x, position->z, &a, &b, &u, &v);
  const float y = OceanBilinearHeight(view, position);
  const S_VECTOR4 left = Normalised(
      Blend(GridNormal(At(view, b + 1, a + 1)), GridNormal(At(view, b + 2, a + 1)), v));
  const S_VECTOR4 right = Normalised(
      Blend(GridNormal(At(view, b + 1, a + 2)), GridNormal(At(view, b + 2, a + 2)), v));
  *normal = Normalised(Blend(left, right, u));
  return y;
}

bool OceanSurfaceHeight(const OceanSurfaceView& view, S_VECTOR4* position, S_VECTOR4* normal,
                        const S_CAMERA* camera) {
  if (!std::isfinite(position->x) || !std::isfinite(position->z)) return false;
  Point2 p{LocalCoordinate(position->x, view.sizeX), LocalCoordinate(position->z, view.sizeZ)};
  uint32_t a = 0, b = 0;
  float u = 0.0f, v = 0.0f;
  BilinearCell(view, position->x, position->z, &a, &b, &u, &v);
  if (!FindCell(view, &p, &a, &b)) return false;

  // The cell split along C-B into (A, C, B) and (D, B, C).
  const OceanGridVertex* A = &At(view, b + 1, a + 1);
  const OceanGridVertex* B = &At(view, b + 1, a + 2);
  const OceanGridVertex* C = &At(view, b + 2, a + 1);
  const OceanGridVertex* D = &At(view, b + 2, a + 2);
  const OceanGridVertex* triangles[2][3] = {{A, C, B}, {D, B, C}};
  const OceanGridVertex* const* found = nullptr;
  Point2 corners[3];
  for (const auto& triangle : triangles) {
    for (int i = 0; i < 3; ++i) corners[i] = Flat(*triangle[i]);
    if (InsideTriangle(p, corners)) {
      found = triangle;
      break;
    }
  }
  if (found == nullptr) return false;

  float w[3];
  TriangleWeights(p, corners, w);
  float h = w[0] * found[0]->y + w[1] * found[1]->y + w[2] * found[2]->y;
  S_VECTOR4 n{0.0f, 1.0f, 0.0f, 0.0f};
  if (normal != nullptr) {
    const S_VECTOR4 n0 = GridNormal(*found[0]), n1 = GridNormal(*found[1]), n2 = GridNormal(*found[2]);
    n = Normalised({w[0] * n0.x + w[1] * n1.x + w[2] * n2.x, w[0] * n0.y + w[1] * n1.y + w[2] * n2.y,
                    w[0] * n0.z + w[1] * n1.z + w[2] * n2.z, 0.0f});
  }
  if (camera != nullptr) {
    float dx = camera->target.x - camera->eye.x, dz = camera->target.z - camera->eye.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    // Looking straight down there is no "ahead": nothing fades.
    dx = length > 0.0f ? dx / length : 0.0f;
    dz = length > 0.0f ? dz / length : 0.0f;
    const float ahead = (position->x - camera->eye.x) * dx + (position->z - camera->eye.z) * dz;
    float fade = 1.0f;
    if (view.farDistance > 0.0f) {
      fade = std::clamp(1.0f - ahead / view.farDistance, 0.0f, 1.0f);
    } else if (ahead > 0.0f) {
      fade = 0.0f;
    }
    h *= fade;
    n.x *= fade;
    n.z *= fade;
    n.y = std::sqrt(std::max(0.0f, 1.0f - n.x * n.x - n.z * n.z));
  }
  position->y = view.seaLevel + h;
  if (normal != nullptr) *normal = {n.x, n.y, n.z, 1.0f};
  return true;
}

float OceanWaveAmplitude(const OceanGridBox& box) {
  return std::min(std::abs(box.max.y), std::abs(box.min.y));
}

}  // namespace hxgl
