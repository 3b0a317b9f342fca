/*
 * Height maps are built in memory with the data writer, loaded through the engine's stream loader,
 * and then queried for cells, heights, normals, triangles and object bounds. Many tests use a
 * tilted plane, because both triangles of a cell then lie on it and the expected height has a
 * closed form whichever way the cell is split. Queries that take a cursor first need
 * LocateOnHeightField, which fills in the cell, the offsets inside it and the triangle. The
 * fixture keeps the loaded fields and drops its references before the base fixture is torn down.
 */
#include "engine/collision/height_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "engine/collision/collision_object.h"
#include "engine/core/files/byte_array_input_stream.h"
#include "tests/engine/collision/collision_fixture.h"
#include "tools/data_writers/height_map_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;
using hxgl::CHeightFieldResource;
using hxgl::S_VECTOR4;

std::function<bool(int, int)> AllSplit(bool split) {
  return [split](int, int) { return split; };
}

class HeightFieldTest : public CollisionFixture {
 protected:
  void TearDown() override {
    for (CHeightFieldResource* f : fields_) f->Release();
    CollisionFixture::TearDown();
  }
  // The pointer returned is borrowed: the fixture owns the loader's reference and drops it in
  // TearDown, so a test must not release it. Refused maps give null and are not recorded, which
  // keeps null out of the release loop.
  CHeightFieldResource* Load(const Bytes& map) {
    hxgl::CByteArrayInputStream stream;
    if (!stream.Open(map.data(), static_cast<uint32_t>(map.size()))) return nullptr;
    CHeightFieldResource* f = hxgl::LoadHeightField(&stream, &allocator_);
    if (f != nullptr) fields_.push_back(f);
    return f;
  }
  // A w x d field of cell size 2 on the plane y = 0.5 x + 0.25 z + 1.
  CHeightFieldResource* Plane(int w, int d, bool split) {
    // The callback gets vertex indices, so they are scaled by the cell size to give x and z.
    // Vertex (1, 2) is at x = 2, z = 4 and gets height 1 + 1 + 1 = 3.
    return Load(datawriters::BuildHeightMap(
        static_cast<uint16_t>(w), static_cast<uint16_t>(d), 2.0f,
        [](int i, int j) { return 0.5f * (2.0f * i) + 0.25f * (2.0f * j) + 1.0f; }, AllSplit(split)));
  }
  static float PlaneAt(float x, float z) { return 0.5f * x + 0.25f * z + 1.0f; }

  std::vector<CHeightFieldResource*> fields_;
};

TEST_F(HeightFieldTest, HeaderRules) {
  // 2 x 3 cells have 3 x 4 vertices of one float each. The heights start at 0, so the -1 written
  // over the maximum below really is under the minimum.
  const Bytes good = datawriters::BuildHeightMap(2, 3, 1.0f, [](int i, int j) { return float(i + j); },
                                                 AllSplit(false));
  ASSERT_EQ(good.size(), 80u);  // 3 x 4 x 4 + 32
  // Each edit changes one header field in a fresh copy, so a refusal can be put down to that
  // field. The offset plus the length must stay within the 80 bytes, as nothing checks it.
  auto edited = [&](size_t at, const void* bytes, size_t n) {
    Bytes b = good;
    std::memcpy(b.data() + at, bytes, n);
    return b;
  };
  const uint32_t size76 = 76;
  const uint16_t zero16 = 0;
  const float zero = 0.0f, negative = -1.0f, nan = std::nanf(""), inf = INFINITY;
  struct Case {
    const char* name;
    Bytes map;
    bool loads;
  };
  const Case cases[] = {
      {"w 2 d 3 size 80", good, true},
      {"size 76", edited(12, &size76, 4), false},
      {"version 0000", edited(4, "0000", 4), false},
      {"magic", edited(0, "_MHX", 4), false},
      {"w 0", edited(16, &zero16, 2), false},
      {"d 0", edited(18, &zero16, 2), false},
      {"cell 0", edited(20, &zero, 4), false},
      {"cell -1", edited(20, &negative, 4), false},
      {"cell nan", edited(20, &nan, 4), false},
      {"cell inf", edited(20, &inf, 4), false},
      {"minimum inf", edited(24, &inf, 4), false},
      {"maximum below minimum", edited(28, &negative, 4), false},
  };
  for (const Case& c : cases) EXPECT_EQ(Load(c.map) != nullptr, c.loads) << c.name;
  // Counted only now because the accepted map is still held in fields_; a count taken before the
  // loop would look like a leak.
  const int32_t before = allocator_.LiveBlocks();
  for (size_t cut = 0; cut < good.size(); ++cut) {
    const Bytes part(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    hxgl::CByteArrayInputStream stream;
    // The result is ignored on purpose: whatever opening does with the empty prefix, the read
    // after it must give null and leave no block allocated.
    stream.Open(part.data(), static_cast<uint32_t>(part.size()));
    EXPECT_EQ(hxgl::ReadHeightMap(&stream, &allocator_, hxgl::kHeightFieldPrefix), nullptr) << cut;
    EXPECT_EQ(allocator_.LiveBlocks(), before) << cut;
  }
}

TEST_F(HeightFieldTest, ResourceFieldsAndBorders) {
  CHeightFieldResource* f = Plane(4, 3, false);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetRefCount(), 1);
  EXPECT_EQ(f->extentX, 8.0f);
  EXPECT_EQ(f->extentZ, 6.0f);
  EXPECT_FLOAT_EQ(f->range, f->MaxHeight() - f->MinHeight());
  // The far border lies in the last cell with u = cell size.
  hxgl::S_CE_HF_CURSOR c;
  // 8 / 2 would be cell 4, one past the last, so the index is held at 3 and u becomes 8 - 3 * 2 =
  // 2.
  hxgl::LocateOnHeightField(&c, f, 8.0f, 6.0f);
  EXPECT_EQ(c.i, 3);
  EXPECT_EQ(c.j, 2);
  EXPECT_EQ(c.u, 2.0f);
  EXPECT_EQ(c.v, 2.0f);
  // Outside on every side the border triangles' planes continue.
  const float outside[][2] = {{-1.5f, 1.0f}, {9.5f, 3.0f}, {4.0f, -2.0f}, {3.0f, 7.5f}, {-3, -3}};
  for (const auto& p : outside) {
    EXPECT_NEAR(hxgl::GetHeightAt(f, p[0], p[1]), PlaneAt(p[0], p[1]), 1e-4f) << p[0] << "," << p[1];
  }
  hxgl::LocateOnHeightField(&c, f, -1.5f, 1.0f);
  EXPECT_EQ(c.i, 0);
  EXPECT_LT(c.u, 0.0f);
}

TEST_F(HeightFieldTest, HeightsExactOnTiltedPlanesInEveryCase) {
  // Points of cell (1, 1) in each triangle of both splits.
  struct Case {
    bool split;
    float u, v;
    int triangleCase;
  };
  // The cell size is 2. With the split set, (1.5, 0.3) and (0.3, 1.5) lie on either side of u = v;
  // without it, sums of 1.0 and 2.7 lie on either side of u + v = 2. The points (1, 1) sit on the
  // diagonal and pin down which triangle wins a tie.
  const Case cases[] = {
      {false, 0.4f, 0.6f, 0}, {false, 1.5f, 1.2f, 1}, {false, 1.0f, 1.0f, 1},
      {true, 1.5f, 0.3f, 3},  {true, 0.3f, 1.5f, 2},  {true, 1.0f, 1.0f, 2},
  };
  for (const Case& k : cases) {
    CHeightFieldResource* f = Plane(3, 3, k.split);
    ASSERT_NE(f, nullptr);
    f->offsetX = 10.0f;  // world = local - offset
    f->offsetZ = -4.0f;
    f->offsetY = 0.5f;
    // Local is world plus offset. For u = 0.4 the world x is -7.6, and adding 10 gives 2.4, which
    // is cell 1 with 0.4 left over.
    const float x = 2.0f + k.u - 10.0f, z = 2.0f + k.v + 4.0f;
    hxgl::S_CE_HF_CURSOR c;
    hxgl::LocateOnHeightField(&c, f, x, z);
    EXPECT_EQ(c.triangleCase, k.triangleCase) << k.u << "," << k.v;
    EXPECT_EQ(c.split, k.split ? 1 : 0);
    EXPECT_NEAR(hxgl::HeightOnTriangle(&c), PlaneAt(2.0f + k.u, 2.0f + k.v) - 0.5f, 1e-4f)
        << k.u << "," << k.v;
    // On a plane every band gives the plane's normal.
    S_VECTOR4 n;
    hxgl::SurfaceNormalAt(&c, &n);
    // Before scaling, the plane's upward normal is (-0.5, 1, -0.25); this is its length.
    const float len = std::sqrt(0.25f + 1.0f + 0.0625f);
    EXPECT_NEAR(n.x, -0.5f / len, 1e-5f);
    EXPECT_NEAR(n.y, 1.0f / len, 1e-5f);
    EXPECT_NEAR(n.z, -0.25f / len, 1e-5f);
  }
}

TEST_F(HeightFieldTest, NormalIsUnitInEveryBand) {
  // A fixed seed keeps the rough terrain the same on every run.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> height(-5.0f, 5.0f);
  std::vector<float> heights(6 * 6);
  for (float& h : heights) h = height(rng);
  for (bool split : {false, true}) {
    // 5 x 5 cells need the 6 x 6 heights. The splits form a checkerboard, and the second pass
    // inverts it, so every sampled cell is tried with both diagonals.
    CHeightFieldResource* f = Load(datawriters::BuildHeightMap(
        5, 5, 1.0f, [&](int i, int j) { return heights[i + 6 * j]; },
        [split](int i, int j) { return split != ((i + j) % 2 == 0); }));
    ASSERT_NE(f, nullptr);
    // Vertex bands, edge bands, the diagonal band and the inside, of an
    // inner and a border cell.
    const float offsets[] = {0.01f, 0.03f, 0.5f, 0.97f, 0.99f, 0.3f, 0.7f};
    for (float base : {0.0f, 2.0f, 4.0f}) {
      for (float du : offsets) {
        for (float dv : offsets) {
          S_VECTOR4 n;
          hxgl::GetHeightAndNormalAt(f, base + du, base + dv, &n);
          EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-5f) << base + du << "," << base + dv;
          EXPECT_GT(n.y, 0.0f);
          EXPECT_EQ(n.w, 0.0f);
        }
      }
    }
  }
}

TEST_F(HeightFieldTest, CellTrianglesQuadAndPatch) {
  CHeightFieldResource* f = Plane(4, 4, false);
  ASSERT_NE(f, nullptr);
  f->offsetX = 1.0f;
  hxgl::S_PLANE_TRIANGLE cell[2];
  ASSERT_TRUE(hxgl::GetCellTriangles(f, 1, 2, cell));
  EXPECT_FALSE(hxgl::GetCellTriangles(f, 4, 0, cell));
  // Cell triangles stay in local space: x is 2 although offsetX is 1. The quad below is in world
  // space, so its corners are shifted by -1.
  EXPECT_TRUE(VecEq(cell[0].vertex[0], {2, PlaneAt(2, 4), 4, 0}));
  EXPECT_GT(cell[0].plane.y, 0.0f);
  EXPECT_GT(cell[1].plane.y, 0.0f);

  hxgl::S_CE_HF_QUAD quad;
  // The quad takes one running index, i + j * width, so cell (1, 2) is 9 and 16 is the first index
  // out of range.
  ASSERT_TRUE(hxgl::GetCellQuad(f, 1 + 2 * 4, 0, &quad));
  const float cx[4] = {2, 2, 4, 4}, cz[4] = {4, 6, 6, 4};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(quad.corner[k].x, cx[k] - 1.0f, 1e-6f) << k;
    EXPECT_NEAR(quad.corner[k].z, cz[k], 1e-6f) << k;
    EXPECT_NEAR(quad.corner[k].y, PlaneAt(cx[k], cz[k]), 1e-4f) << k;
    EXPECT_EQ(quad.corner[k].w, 1.0f);
  }
  // The quad's widths as the physics reads them.
  EXPECT_EQ(quad.corner[2].x - quad.corner[1].x, 2.0f);
  EXPECT_EQ(quad.corner[1].z - quad.corner[0].z, 2.0f);
  EXPECT_FALSE(hxgl::GetCellQuad(f, 16, 0, &quad));

  // An inner cell's patch lies on the plane; a border cell's patch holds
  // the located cell's triangles in the middle.
  const float points[2][2] = {{3.5f - 1.0f, 3.5f}, {0.5f - 1.0f, 0.5f}};
  for (const auto& p : points) {
    hxgl::S_CE_HF_CURSOR c;
    hxgl::LocateOnHeightField(&c, f, p[0], p[1]);
    // The patch is 3 x 3 cells of two triangles. The located cell is the fifth, so its pair starts
    // at 8.
    hxgl::S_PLANE_TRIANGLE patch[18];
    hxgl::GetPatchTriangles(&c, patch);
    hxgl::S_PLANE_TRIANGLE own[2];
    ASSERT_TRUE(hxgl::GetCellTriangles(f, static_cast<uint32_t>(c.i), static_cast<uint32_t>(c.j), own));
    for (int t = 0; t < 2; ++t) {
      for (int k = 0; k < 3; ++k) {
        const S_VECTOR4& got = patch[8 + t].vertex[k];
        EXPECT_NEAR(got.x, own[t].vertex[k].x - 1.0f, 1e-5f);
        EXPECT_NEAR(got.y, own[t].vertex[k].y, 1e-4f);
        EXPECT_NEAR(got.z, own[t].vertex[k].z, 1e-5f);
      }
    }
    if (c.i == 1) {
      for (const auto& t : patch) {
        for (const auto& v : t.vertex) EXPECT_NEAR(v.y, PlaneAt(v.x + 1.0f, v.z), 1e-4f);
      }
    }
  }
}

TEST_F(HeightFieldTest, ObjectCentreRoundTripsAndHoldsAReference) {
  CHeightFieldResource* f = Plane(4, 2, true);
  ASSERT_NE(f, nullptr);
  const hxgl::S_CE_HEIGHTFIELD_DATA data = hxgl::MakeHeightFieldData(f);
  hxgl::S_CE_OBJECT* object = Keep(system_->CreateHeightField(&data));
  ASSERT_NE(object, nullptr);
  // One reference is the loader's and one the object's; the clone below adds a third.
  EXPECT_EQ(f->GetRefCount(), 2);
  const S_VECTOR4 v = V(10, -3, 7, 1);
  object->SetShapeCenter(&v);
  S_VECTOR4 got;
  object->GetShapeCenter(&got);
  EXPECT_TRUE(VecEq(got, {10, -3, 7, 1}));
  hxgl::S_CE_AABB box;
  object->GetBounds(&box);
  EXPECT_NEAR(box.max.x - box.min.x, 8.0f, 1e-5f);
  EXPECT_NEAR(box.max.z - box.min.z, 4.0f, 1e-5f);
  EXPECT_NEAR((box.max.x + box.min.x) * 0.5f, 10.0f, 1e-5f);
  hxgl::S_CE_OBJECT* copy = Keep(system_->CloneObject(object));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(f->GetRefCount(), 3);
}

}  // namespace
