#include "engine/scene/nature/ocean_tile_mesh.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/nature/ocean_half_float.h"

namespace hxgl {

namespace {

constexpr uint32_t kSurfaceFirst = 1;
constexpr uint32_t kSurfaceLast = kOceanGridCells + 1;  // 17

struct GridPoint {
  uint32_t row;
  uint32_t column;
};

uint16_t GridIndex(GridPoint p) { return static_cast<uint16_t>(p.row * kOceanGridSide + p.column); }

// Twice the signed area in (column, row); every surface triangle is written
// with a negative value, which faces +y once columns run along x and rows
// along z. Skirt flaps written the same way face outwards when folded down.
int32_t Area2(GridPoint a, GridPoint b, GridPoint c) {
  const int32_t c0 = static_cast<int32_t>(a.column), r0 = static_cast<int32_t>(a.row);
  const int32_t c1 = static_cast<int32_t>(b.column), r1 = static_cast<int32_t>(b.row);
  const int32_t c2 = static_cast<int32_t>(c.column), r2 = static_cast<int32_t>(c.row);
  return (c1 - c0) * (r2 - r0) - (r1 - r0) * (c2 - c0);
}

// One range as one triangle strip; runs of strip are joined by repeating
// the last index and the next first one, padded so that each run starts on
// an even position (its first triangle keeps its winding). With no memory
// it only counts.
class StripWriter {
 public:
  explicit StripWriter(uint16_t* out) : out_(out) {}
  uint32_t Count() const { return count_; }

  // Strip between two lines of equal length: a0 b0 a1 b1 ...
  void Ladder(const GridPoint* a, const GridPoint* b, uint32_t n) {
    if (n < 2) return;
    if (Area2(a[0], b[0], a[1]) > 0) std::swap(a, b);
    BeginRun(GridIndex(a[0]));
    Put(GridIndex(b[0]));
    for (uint32_t k = 1; k < n; ++k) {
      Put(GridIndex(a[k]));
      Put(GridIndex(b[k]));
    }
  }

  void Triangle(GridPoint p, GridPoint q, GridPoint r) {
    if (Area2(p, q, r) > 0) std::swap(q, r);
    BeginRun(GridIndex(p));
    Put(GridIndex(q));
    Put(GridIndex(r));
  }

 private:
  void BeginRun(uint16_t first) {
    if (count_ > 0) {
      Put(last_);
      Put(first);
      if (count_ % 2 != 0) Put(first);
    }
    Put(first);
  }
  void Put(uint16_t index) {
    if (out_ != nullptr) out_[count_] = index;
    ++count_;
    last_ = index;
  }

  uint16_t* out_;
  uint32_t count_ = 0;
  uint16_t last_ = 0;
};

// Samples of a straight grid line from `from` to `to` (inclusive) at `step`.
uint32_t LinePoints(GridPoint from, GridPoint to, uint32_t step, GridPoint* out) {
  const int32_t dr = (to.row > from.row) - (to.row < from.row);
  const int32_t dc = (to.column > from.column) - (to.column < from.column);
  const uint32_t length = std::max(to.row > from.row ? to.row - from.row : from.row - to.row,
                                   to.column > from.column ? to.column - from.column
                                                           : from.column - to.column);
  uint32_t n = 0;
  for (uint32_t t = 0; t <= length; t += step) {
    out[n++] = {static_cast<uint32_t>(static_cast<int32_t>(from.row) + dr * static_cast<int32_t>(t)),
                static_cast<uint32_t>(static_cast<int32_t>(from.column) + dc * static_cast<int32_t>(t))};
  }
  return n;
}

// Position of a point along a line that runs in rows (alongRows) or columns.
uint32_t Along(GridPoint p, bool alongRows) { return alongRows ? p.row : p.column; }

// Closes the band between two parallel lines sampled at different steps.
// The next triangle takes the side whose new edge has the nearer middle, so
// each coarse segment fans its first half of fine vertices to one end, its
// second half to the other, with one triangle joining the middle vertex to
// both ends.
void Zip(StripWriter* writer, const GridPoint* inner, uint32_t innerCount, const GridPoint* outer,
         uint32_t outerCount, bool alongRows) {
  uint32_t i = 0, o = 0;
  // Lines may run backwards; compare positions in the direction of travel.
  const bool backwards = Along(inner[innerCount - 1], alongRows) < Along(inner[0], alongRows);
  auto key = [&](GridPoint p) {
    const int32_t v = static_cast<int32_t>(Along(p, alongRows));
    return backwards ? -v : v;
  };
  while (i + 1 < innerCount || o + 1 < outerCount) {
    const bool innerStep =
        o + 1 >= outerCount ||
        (i + 1 < innerCount && key(inner[i]) + key(inner[i + 1]) <= key(outer[o]) + key(outer[o + 1]));
    if (innerStep) {
      writer->Triangle(inner[i], inner[i + 1], outer[o]);
      ++i;
    } else {
      writer->Triangle(inner[i], outer[o], outer[o + 1]);
      ++o;
    }
  }
}

// One range: own step s, +x neighbour's step sx, +z neighbour's step sz.
void WriteRange(StripWriter* writer, uint32_t s, uint32_t sx, uint32_t sz) {
  GridPoint a[kOceanGridSide], b[kOceanGridSide];
  // The interior stops one band short of an edge whose neighbour differs.
  const uint32_t xEnd = sx == s ? kSurfaceLast : kSurfaceLast - s;
  const uint32_t zEnd = sz == s ? kSurfaceLast : kSurfaceLast - s;
  for (uint32_t r = kSurfaceFirst; r < zEnd; r += s) {
    const uint32_t n = LinePoints({r, kSurfaceFirst}, {r, xEnd}, s, a);
    LinePoints({r + s, kSurfaceFirst}, {r + s, xEnd}, s, b);
    writer->Ladder(a, b, n);
  }
  // The +x band runs from row 1 to the interior's corner; the +z band from
  // that corner back to column 1. Both end on the edge from the interior
  // corner to the outer corner (17, 17), so together they close the corner.
  if (sx != s) {
    const uint32_t ni = LinePoints({kSurfaceFirst, xEnd}, {zEnd, xEnd}, s, a);
    const uint32_t no = LinePoints({kSurfaceFirst, kSurfaceLast}, {kSurfaceLast, kSurfaceLast}, sx, b);
    Zip(writer, a, ni, b, no, true);
  }
  if (sz != s) {
    const uint32_t ni = LinePoints({zEnd, xEnd}, {zEnd, kSurfaceFirst}, s, a);
    const uint32_t no = LinePoints({kSurfaceLast, kSurfaceLast}, {kSurfaceLast, kSurfaceFirst}, sz, b);
    Zip(writer, a, ni, b, no, false);
  }
  // Skirts: each border at the step the tile on that side uses.
  struct Skirt {
    GridPoint from, to, skirtFrom, skirtTo;
    uint32_t step;
  };
  const Skirt skirts[] = {
      {{1, 1}, {1, 17}, {0, 1}, {0, 17}, s},
      {{1, 1}, {17, 1}, {1, 0}, {17, 0}, s},
      {{17, 1}, {17, 17}, {18, 1}, {18, 17}, sz},
      {{1, 17}, {17, 17}, {1, 18}, {17, 18}, sx},
  };
  for (const Skirt& skirt : skirts) {
    const uint32_t n = LinePoints(skirt.from, skirt.to, skirt.step, a);
    LinePoints(skirt.skirtFrom, skirt.skirtTo, skirt.step, b);
    writer->Ladder(a, b, n);
  }
}

bool LevelsAllowed(uint32_t own, uint32_t x, uint32_t z, uint32_t maxDifference) {
  const uint32_t dx = own > x ? own - x : x - own;
  const uint32_t dz = own > z ? own - z : z - own;
  return dx <= maxDifference && dz <= maxDifference;
}

// Counts (indices null, table null) or writes everything.
uint32_t WriteTable(uint16_t* indices, OceanTileRange* table, uint32_t maxDifference) {
  uint32_t total = 0;
  for (uint32_t own = 0; own < kOceanLevelCount; ++own) {
    for (uint32_t x = 0; x < kOceanLevelCount; ++x) {
      for (uint32_t z = 0; z < kOceanLevelCount; ++z) {
        OceanTileRange range{0, 0};
        if (LevelsAllowed(own, x, z, maxDifference)) {
          StripWriter writer(indices != nullptr ? indices + total : nullptr);
          WriteRange(&writer, 1u << own, 1u << x, 1u << z);
          range = {total, writer.Count()};
          total += writer.Count();
        }
        if (table != nullptr) table[OceanRangeIndex(own, x, z)] = range;
      }
    }
  }
  return total;
}

}  // namespace

uint32_t OceanMaxLevelDifference(float sizeX, float sizeZ, float farDistance) {
  const float value = std::max(sizeX, sizeZ) / (farDistance / 3.0f) + 1.0f;
  // A far distance of 0 (or a NaN) allows every difference.
  if (!(value < static_cast<float>(kOceanLevelCount))) return kOceanLevelCount - 1;
  return static_cast<uint32_t>(value);
}

uint32_t CountOceanTileIndices(uint32_t maxLevelDifference) {
  return WriteTable(nullptr, nullptr, maxLevelDifference);
}

void BuildOceanTileIndexTable(uint16_t* indices, OceanTileRange* table, uint32_t maxLevelDifference) {
  WriteTable(indices, table, maxLevelDifference);
}

void BuildOceanLevelThresholds(float* thresholds, float sizeX, float sizeZ, float farDistance) {
  thresholds[0] = 0.0f;
  for (uint32_t l = 1; l < kOceanLevelCount; ++l) {
    thresholds[l] = static_cast<float>(l) * farDistance / 3.0f + std::max(sizeX, sizeZ) / 2.0f;
  }
}

uint32_t SelectOceanLevel(const float* thresholds, float distance) {
  for (uint32_t l = kOceanLevelCount - 1; l >= 1; --l) {
    if (thresholds[l] < distance) return l;
  }
  return 0;
}

void FillOceanGridTexcoords(OceanGridTexcoord* out) {
  const float cells = static_cast<float>(kOceanGridCells);
  for (uint32_t r = 0; r < kOceanGridSide; ++r) {
    for (uint32_t c = 0; c < kOceanGridSide; ++c) {
      const float u = std::clamp((static_cast<float>(c) - 1.0f) / cells, 0.0f, 1.0f);
      const float v = std::clamp((static_cast<float>(r) - 1.0f) / cells, 0.0f, 1.0f);
      out[r * kOceanGridSide + c] = {FloatToHalfTruncated(u), FloatToHalfTruncated(v)};
    }
  }
}

}  // namespace hxgl
