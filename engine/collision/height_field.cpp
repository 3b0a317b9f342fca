/*
 * Answers height and normal queries on a grid of samples that shares one memory block with its
 * resource object. ReadHeightMap checks and loads the bytes behind a free prefix,
 * InitHeightFieldResource builds the object in that prefix, and the accessors reach the header and
 * samples from the object's own address. Point queries go through LocateOnHeightField, which fills
 * a cursor with the cell, triangle and nearby samples; HeightOnTriangle, SurfaceNormalAt and
 * GetPatchTriangles then work from that cursor.
 */
#include "engine/collision/height_field.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/collision/block_bytes.h"
#include "engine/collision/pairs/float4_ops.h"
#include "engine/collision/pairs/geometry.h"
#include "engine/core/files/input_stream.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/i_memory_allocator.h"

namespace hxgl {

namespace {

using ce::LoadHalf;
using ce::LoadFloat;
using ce::LoadWord;

using ce::Add;
using ce::Dot;
using ce::Mul;

constexpr AllocTag kMapTag = MakeAllocTag(ALLOC_KIND_COLLISION_FILE);
// One unit above 2^-24: the height code's step per unit of range.
constexpr float kCodeStep = std::bit_cast<float>(uint32_t{0x33800001});
// Within this share of a cell of a grid edge or vertex, the normal blends
// the triangles that meet there.
constexpr float kNormalBand = 0.05f;


int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The grid corners of the two triangles of a cell, in the order whose
// plane faces up: split 0 (i, j), (i, j+1), (i+1, j) and (i+1, j+1),
// (i+1, j), (i, j+1); split set (i, j+1), (i+1, j+1), (i, j) and
// (i+1, j), (i, j), (i+1, j+1).
struct GridCorner {
  int32_t i, j;
};
// Both triangles start at their right-angled corner. out[0] belongs to cursor cases 0 and 2 and
// out[1] to 1 and 3, which GetCellQuad relies on.
void CellCorners(int32_t i, int32_t j, bool split, GridCorner out[2][3]) {
  if (!split) {
    out[0][0] = {i, j}, out[0][1] = {i, j + 1}, out[0][2] = {i + 1, j};
    out[1][0] = {i + 1, j + 1}, out[1][1] = {i + 1, j}, out[1][2] = {i, j + 1};
  } else {
    out[0][0] = {i, j + 1}, out[0][1] = {i + 1, j + 1}, out[0][2] = {i, j};
    out[1][0] = {i + 1, j}, out[1][1] = {i, j}, out[1][2] = {i + 1, j + 1};
  }
}

S_PLANE_TRIANGLE LocalTriangle(const CHeightFieldResource* f, const GridCorner c[3]) {
  S_PLANE_TRIANGLE t;
  for (int32_t k = 0; k < 3; ++k) {
    t.vertex[k] = f->LocalVertex(static_cast<uint32_t>(c[k].i), static_cast<uint32_t>(c[k].j));
  }
  TriangleUpdatePlane(&t);
  return t;
}

bool HasCorner(const GridCorner c[3], GridCorner p) {
  for (int32_t k = 0; k < 3; ++k) {
    if (c[k].i == p.i && c[k].j == p.j) return true;
  }
  return false;
}

// The normalised sum of the normals of every triangle that has all of the
// given grid corners (one corner: a vertex normal; two: an edge normal).
// Heights are a function of x and z, so every normal points up and the sum
// is never zero.
S_VECTOR4 BlendedNormal(const CHeightFieldResource* f, const GridCorner* corners, int32_t n) {
  const int32_t w = static_cast<int32_t>(f->Width()), d = static_cast<int32_t>(f->Depth());
  int32_t loI = corners[0].i, hiI = corners[0].i, loJ = corners[0].j, hiJ = corners[0].j;
  for (int32_t k = 1; k < n; ++k) {
    loI = std::min(loI, corners[k].i), hiI = std::max(hiI, corners[k].i);
    loJ = std::min(loJ, corners[k].j), hiJ = std::max(hiJ, corners[k].j);
  }
  S_VECTOR4 sum = {0.0f, 0.0f, 0.0f, 0.0f};
  // A vertex touches the cells on both sides of it, hence lo - 1. For an edge the range is wider
  // than needed: (3, 5)-(4, 5) visits cells 2..4 by 4..5, and the HasCorner test keeps the two
  // triangles that share it. At the grid border the clamps leave fewer cells.
  for (int32_t cj = std::max(loJ - 1, 0); cj <= std::min(hiJ, d - 1); ++cj) {
    for (int32_t ci = std::max(loI - 1, 0); ci <= std::min(hiI, w - 1); ++ci) {
      GridCorner tris[2][3];
      CellCorners(ci, cj, f->Split(static_cast<uint32_t>(ci), static_cast<uint32_t>(cj)), tris);
      for (const auto& tri : tris) {
        bool all = true;
        for (int32_t k = 0; k < n; ++k) all = all && HasCorner(tri, corners[k]);
        if (all) sum = Add(sum, LocalTriangle(f, tri).plane);
      }
    }
  }
  const float length = std::sqrt(Dot(sum, sum));
  if (!(length > 0.0f)) return {0.0f, 1.0f, 0.0f, 0.0f};
  return Mul(sum, 1.0f / length);
}

}  // namespace

// --- 1. The file and the resource ---

const uint8_t* CHeightFieldResource::Header() const {
  // Holds only for an object at the start of a ReadHeightMap block, since the header is found at a
  // fixed distance from this.
  return reinterpret_cast<const uint8_t*>(this) + kHeightFieldPrefix;
}
uint32_t CHeightFieldResource::Width() const { return LoadHalf(Header() + 16); }
uint32_t CHeightFieldResource::Depth() const { return LoadHalf(Header() + 18); }
float CHeightFieldResource::CellSize() const { return LoadFloat(Header() + 20); }
float CHeightFieldResource::MinHeight() const { return LoadFloat(Header() + 24); }
float CHeightFieldResource::MaxHeight() const { return LoadFloat(Header() + 28); }

uint32_t CHeightFieldResource::Sample(uint32_t i, uint32_t j) const {
  const uint32_t w = Width(), d = Depth();
  if (i > w) i = w;
  if (j > d) j = d;
  // Rows hold w + 1 vertices, one more than cells. With w = 4, vertex (2, 3) is sample 2 + 3 x 5 =
  // 17, at byte 32 + 68 = 100 of the map.
  return LoadWord(Header() + kHeightMapHeaderSize + 4u * (i + j * (w + 1)));
}

float CHeightFieldResource::VertexHeight(uint32_t i, uint32_t j) const {
  // The shift drops the split flag in the low byte; step is usable once InitHeightFieldResource
  // has set it.
  return MinHeight() + static_cast<float>(Sample(i, j) >> 8) * step;
}

S_VECTOR4 CHeightFieldResource::LocalVertex(uint32_t i, uint32_t j) const {
  return {static_cast<float>(i) * CellSize(), VertexHeight(i, j), static_cast<float>(j) * CellSize(),
          0.0f};
}

void CHeightFieldResource::Destroy() {
  // Copied first because the destructor ends the life of the member. The object starts the block,
  // so freeing this also releases the header and samples.
  IMemoryAllocator* allocator = allocator_;
  this->~CHeightFieldResource();
  allocator->Free(this);
}

uint8_t* ReadHeightMap(IInputStream* stream, IMemoryAllocator* allocator, uint32_t prefix) {
  if (stream == nullptr || allocator == nullptr) return nullptr;
  uint8_t header[kHeightMapHeaderSize];
  if (stream->Read(header, 0, kHeightMapHeaderSize) != kHeightMapHeaderSize) return nullptr;
  if (std::memcmp(header, "_MHQ", 4) != 0 || std::memcmp(header + 4, "0100", 4) != 0) {
    return nullptr;
  }
  const uint32_t w = LoadHalf(header + 16), d = LoadHalf(header + 18);
  const float cell = LoadFloat(header + 20);
  const float lo = LoadFloat(header + 24), hi = LoadFloat(header + 28);
  if (w == 0 || d == 0 || !std::isfinite(cell) || !(cell > 0.0f) || !std::isfinite(lo) ||
      !std::isfinite(hi) || hi < lo) {
    return nullptr;
  }
  // Computed in 64 bits: w = d = 65535 needs 65536 x 65536 x 4 = 2^34 bytes of samples, which
  // would wrap to 0 in 32 bits.
  const uint64_t size = uint64_t{w + 1} * (d + 1) * 4 + kHeightMapHeaderSize;
  if (LoadWord(header + 12) != size || size + prefix > UINT32_MAX) return nullptr;
  auto* block = static_cast<uint8_t*>(
      allocator->AllocAligned(static_cast<uint32_t>(size + prefix), 16, kMapTag));
  if (block == nullptr) return nullptr;
  std::memcpy(block + prefix, header, kHeightMapHeaderSize);
  const uint32_t rest = static_cast<uint32_t>(size) - kHeightMapHeaderSize;
  if (stream->Read(block, prefix + kHeightMapHeaderSize, rest) != rest) {
    // A short read gives the block back, so the caller owns memory only on a non-null return.
    allocator->Free(block);
    return nullptr;
  }
  return block;
}

CHeightFieldResource* InitHeightFieldResource(void* block, IMemoryAllocator* allocator) {
  if (block == nullptr) return nullptr;
  auto* f = new (block) CHeightFieldResource(allocator);
  f->range = f->MaxHeight() - f->MinHeight();
  // The largest code, 0xFFFFFF, times kCodeStep rounds to exactly 1 in float, so with range 1 the
  // top code spans the whole range; a plain 2^-24 would stop just short.
  f->step = f->range * kCodeStep;
  f->extentX = static_cast<float>(f->Width()) * f->CellSize();
  f->extentZ = static_cast<float>(f->Depth()) * f->CellSize();
  return f;
}

CHeightFieldResource* LoadHeightField(IInputStream* stream, IMemoryAllocator* allocator) {
  return InitHeightFieldResource(ReadHeightMap(stream, allocator, kHeightFieldPrefix), allocator);
}

S_CE_HEIGHTFIELD_DATA MakeHeightFieldData(CHeightFieldResource* field) {
  S_CE_HEIGHTFIELD_DATA data = {};
  data.field = field;
  RefreshHeightFieldData(&data);
  return data;
}

// Copies values, so a change to the resource's offsets reaches the shape data only through another
// call.
void RefreshHeightFieldData(S_CE_HEIGHTFIELD_DATA* data) {
  const CHeightFieldResource* f = data->field;
  data->offsetX = f->offsetX;
  data->offsetY = f->offsetY;
  data->offsetZ = f->offsetZ;
  data->extentX = f->extentX;
  data->extentZ = f->extentZ;
  data->maxHeight = f->MaxHeight();
  data->minHeight = f->MinHeight();
}

// --- 2. The cursor ---

int32_t GridCellOf(float coordinate, float cell, int32_t count) {
  // With cell 2 and count 3, coordinate 7.5 floors to 3 and is held at 2. A NaN ends up in cell 0,
  // because fmax returns its other argument.
  const float c = std::floor(coordinate / cell);
  // Clamped as a float first: a far point must not overflow the cast.
  return static_cast<int32_t>(std::fmin(std::fmax(c, 0.0f), static_cast<float>(count - 1)));
}

void LocateOnHeightField(S_CE_HF_CURSOR* c, const CHeightFieldResource* f, float x, float z) {
  const float cell = f->CellSize();
  const int32_t w = static_cast<int32_t>(f->Width()), d = static_cast<int32_t>(f->Depth());
  const float lx = x + f->offsetX, lz = z + f->offsetZ;
  const int32_t i = GridCellOf(lx, cell, w);
  const int32_t j = GridCellOf(lz, cell, d);
  for (int32_t b = 0; b < 4; ++b) {
    for (int32_t a = 0; a < 4; ++a) {
      // Clamped while still signed: at i = 0 the first column is -1, which as unsigned would be
      // huge and make Sample pick the far edge instead of 0.
      c->block[b][a] = f->Sample(static_cast<uint32_t>(Clamp(i - 1 + a, 0, w)),
                                 static_cast<uint32_t>(Clamp(j - 1 + b, 0, d)));
    }
  }
  c->field = f;
  c->cellSize = cell;
  c->i = i;
  c->j = j;
  c->split = (c->block[1][1] & 0xFFu) != 0 ? 1 : 0;
  // Measured from the cell's own corner, so that a point beyond the grid
  // continues the border triangle's plane on every side.
  c->u = lx - static_cast<float>(i) * cell;
  c->v = lz - static_cast<float>(j) * cell;
  // x - u is the world x of the cell's own corner, and one cell further back is column i - 1. At
  // the border this position lies off the grid, while its samples repeat the edge.
  c->blockX = x - c->u - cell;
  c->blockZ = z - c->v - cell;
  GridCorner corner[3];
  const float u = c->u, v = c->v;
  if (c->split == 0) {
    // This diagonal is the line u + v = cell, and points on it go to case 1. With cell 2, u = 1.5
    // and v = 1 the sum is 2.5, so distances are taken from (i + 1, j + 1): weights 0.5 and 1.
    if (u + v >= cell) {
      c->triangleCase = 1;
      c->weight[0] = cell - u, c->weight[1] = cell - v;
      corner[0] = {i + 1, j + 1}, corner[1] = {i, j + 1}, corner[2] = {i + 1, j};
    } else {
      c->triangleCase = 0;
      c->weight[0] = u, c->weight[1] = v;
      corner[0] = {i, j}, corner[1] = {i + 1, j}, corner[2] = {i, j + 1};
    }
  } else if ((cell - u) + v < cell) {
    // With the split set the diagonal is u = v, so the test amounts to v < u. For cell 2, u = 1.5
    // and v = 0.5 the right angle is at (i + 1, j) and both weights are 0.5.
    c->triangleCase = 3;
    c->weight[0] = cell - u, c->weight[1] = v;
    corner[0] = {i + 1, j}, corner[1] = {i, j}, corner[2] = {i + 1, j + 1};
  } else {
    c->triangleCase = 2;
    c->weight[0] = u, c->weight[1] = cell - v;
    corner[0] = {i, j + 1}, corner[1] = {i + 1, j + 1}, corner[2] = {i, j};
  }
  for (int32_t k = 0; k < 3; ++k) {
    const S_VECTOR4 local = f->LocalVertex(static_cast<uint32_t>(corner[k].i),
                                           static_cast<uint32_t>(corner[k].j));
    c->tri[k] = {local.x - f->offsetX, local.y - f->offsetY, local.z - f->offsetZ, 1.0f};
  }
}

float HeightOnTriangle(const S_CE_HF_CURSOR* c) {
  // Turns the weights into fractions of the two legs from v0. Corner heights 10, 14 and 12 with a
  // = 0.25 and b = 0.5 give 10 + 1 + 1 = 12. Off the grid a fraction can leave 0..1, and the same
  // formula extends the plane.
  const float a = c->weight[0] / c->cellSize, b = c->weight[1] / c->cellSize;
  return c->tri[0].y + (c->tri[1].y - c->tri[0].y) * a + (c->tri[2].y - c->tri[0].y) * b;
}

// Blends over one grid corner near a vertex, over two near an edge, and takes the plain triangle
// normal elsewhere. Vertices are tested first because a point near one is also near an edge, and
// would otherwise get only the triangles along that edge.
S_VECTOR4* SurfaceNormalAt(const S_CE_HF_CURSOR* c, S_VECTOR4* out) {
  const float cell = c->cellSize;
  const float e = kNormalBand * cell, h = cell - e;
  const int32_t i = c->i, j = c->j;
  GridCorner corners[2];
  int32_t n = 0;
  // With cell 2 the band is 0.1 wide, so u = 0.05 and v = 1.95 pick vertex (i, j + 1).
  if (c->u < e && (c->v < e || c->v > h)) {
    corners[n++] = {i, c->v < e ? j : j + 1};
  } else if (c->u > h && (c->v < e || c->v > h)) {
    corners[n++] = {i + 1, c->v < e ? j : j + 1};
  } else {
    // The located triangle's corners: v0 at the right angle, v1 along x,
    // v2 along z, as grid coordinates.
    GridCorner v0, v1, v2;
    switch (c->triangleCase) {
      case 0: v0 = {i, j}, v1 = {i + 1, j}, v2 = {i, j + 1}; break;
      case 1: v0 = {i + 1, j + 1}, v1 = {i, j + 1}, v2 = {i + 1, j}; break;
      case 3: v0 = {i + 1, j}, v1 = {i, j}, v2 = {i + 1, j + 1}; break;
      default: v0 = {i, j + 1}, v1 = {i + 1, j + 1}, v2 = {i, j}; break;
    }
    // On the diagonal the two weights add up to cell. With cell 2, weights 1.2 and 0.75 sum to
    // 1.95, above 1.9, and count as near it.
    if (c->weight[0] + c->weight[1] > cell - e) {
      corners[0] = v1, corners[1] = v2, n = 2;  // the diagonal
    } else if (c->weight[0] < e) {
      // A small distance along x puts the point near the leg that runs along z, from v0 to v2.
      corners[0] = v0, corners[1] = v2, n = 2;
    } else if (c->weight[1] < e) {
      corners[0] = v0, corners[1] = v1, n = 2;
    } else {
      GridCorner tri[3] = {v0, v1, v2};
      S_VECTOR4 normal = LocalTriangle(c->field, tri).plane;
      // The order v0, v1, v2 winds cases 0 and 1 the opposite way from CellCorners, so their
      // planes face down and are turned up here.
      if (normal.y < 0.0f) normal = Mul(normal, -1.0f);
      *out = {normal.x, normal.y, normal.z, 0.0f};
      return out;
    }
  }
  *out = BlendedNormal(c->field, corners, n);
  return out;
}

// --- 3. Queries ---

float GetHeightAt(const CHeightFieldResource* field, float x, float z) {
  S_CE_HF_CURSOR c;
  LocateOnHeightField(&c, field, x, z);
  return HeightOnTriangle(&c);
}

float GetHeightAndNormalAt(const CHeightFieldResource* field, float x, float z, S_VECTOR4* normal) {
  S_CE_HF_CURSOR c;
  LocateOnHeightField(&c, field, x, z);
  SurfaceNormalAt(&c, normal);
  return HeightOnTriangle(&c);
}

void SampleSurface(const CHeightFieldResource* field, float x, float z, S_CE_HF_SAMPLE* out) {
  S_CE_HF_CURSOR c;
  LocateOnHeightField(&c, field, x, z);
  SurfaceNormalAt(&c, &out->normal);
  out->height = HeightOnTriangle(&c);
  out->cell = static_cast<uint32_t>(c.i) + static_cast<uint32_t>(c.j) * field->Width();
  out->triangleCase = c.triangleCase;
  out->split = c.split;
}

bool GetCellTriangles(const CHeightFieldResource* field, uint32_t i, uint32_t j,
                      S_PLANE_TRIANGLE out[2]) {
  // Sample clamps instead of failing, so without this test a cell past the edge would yield
  // triangles off the grid.
  if (i >= field->Width() || j >= field->Depth()) return false;
  GridCorner tris[2][3];
  CellCorners(static_cast<int32_t>(i), static_cast<int32_t>(j), field->Split(i, j), tris);
  out[0] = LocalTriangle(field, tris[0]);
  out[1] = LocalTriangle(field, tris[1]);
  return true;
}

bool GetCellQuad(const CHeightFieldResource* field, uint32_t cell, int32_t triangleCase,
                 S_CE_HF_QUAD* out) {
  const uint32_t w = field->Width();
  // With w = 4, cell 11 is (3, 2). i is always below w, so an index past the end shows as a j
  // beyond the depth and is refused by GetCellTriangles.
  const uint32_t i = cell % w, j = cell / w;
  S_PLANE_TRIANGLE tris[2];
  if (!GetCellTriangles(field, i, j, tris)) return false;
  const uint32_t ci[4] = {i, i, i + 1, i + 1}, cj[4] = {j, j + 1, j + 1, j};
  for (int32_t k = 0; k < 4; ++k) {
    const S_VECTOR4 local = field->LocalVertex(ci[k], cj[k]);
    out->corner[k] = {local.x - field->offsetX, local.y - field->offsetY,
                      local.z - field->offsetZ, 1.0f};
  }
  // Cases 0 and 2 are each split's first triangle.
  const S_VECTOR4& n = tris[(triangleCase & 1) != 0 ? 1 : 0].plane;
  // The field-local normal also holds in world space, since the two differ by a shift alone; the
  // plane's d would not, and is left out.
  out->normal = {n.x, n.y, n.z, 0.0f};
  return true;
}

// Indexes the cursor's 4 x 4 samples, so a and b count from the block's first vertex. The located
// cell is a = b = 1 and its triangles are out[8] and out[9]. At the grid border the outer cells
// lie beyond the grid and repeat the edge heights.
void GetPatchTriangles(const S_CE_HF_CURSOR* c, S_PLANE_TRIANGLE out[18]) {
  const float cell = c->cellSize;
  const float y0 = c->field->MinHeight() - c->field->offsetY;
  const float step = c->field->step;
  auto vertex = [&](int32_t a, int32_t b) {
    return S_VECTOR4{c->blockX + static_cast<float>(a) * cell,
                     y0 + static_cast<float>(c->block[b][a] >> 8) * step,
                     c->blockZ + static_cast<float>(b) * cell, 0.0f};
  };
  int32_t n = 0;
  for (int32_t b = 0; b < 3; ++b) {
    for (int32_t a = 0; a < 3; ++a) {
      GridCorner tris[2][3];
      CellCorners(a, b, (c->block[b][a] & 0xFFu) != 0, tris);
      for (const auto& tri : tris) {
        S_PLANE_TRIANGLE& t = out[n++];
        for (int32_t k = 0; k < 3; ++k) t.vertex[k] = vertex(tri[k].i, tri[k].j);
        TriangleUpdatePlane(&t);
      }
    }
  }
}

}  // namespace hxgl
