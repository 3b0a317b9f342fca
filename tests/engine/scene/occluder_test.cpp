// Occluders: "_COQ" loading into the record pool (refusals leave the pool
// as it was), the volume cache, hiding from both sides of a quad, quads
// hidden by nearer ones, and a seeded property: whatever is reported hidden
// is seen from the eye only through one quad.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/scene/camera.h"
#include "engine/scene/occluder.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/occluder_file_writer.h"

namespace hxgl {
namespace {

using datawriters::OccluderQuad;

// A square of side 2 s centred at (x, y) in the plane z.
OccluderQuad OccSquare(float x, float y, float z, float s) {
  return {{{x - s, y - s, z}, {x + s, y - s, z}, {x + s, y + s, z}, {x - s, y + s, z}}};
}

class OccluderTest : public ::testing::Test {
 protected:
  void SetUp() override { occluder = COccluder::Create(&allocator); }
  void TearDown() override {
    if (occluder != nullptr) occluder->Release();
    EXPECT_EQ(allocator.LiveBlocks(), 0);
  }
  int32_t LoadBytes(const std::vector<uint8_t>& bytes) {
    CByteArrayInputStream stream;
    stream.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return COccluder::Load(&stream, occluder);
  }
  void Look(float ex, float ey, float ez, float tx, float ty, float tz) {
    camera.Setup({ex, ey, ez, 1}, {tx, ty, tz, 1}, {0, 1, 0, 0}, 0, 1.2f, 0.5f, 500, 1.5f, 1);
    COccluder::Update(occluder, &camera.params);
  }
  bool SphereHidden(float x, float y, float z, float r) const {
    const S_CE_SPHERE sphere = {{x, y, z, 1}, r};
    return COccluder::IsSphereOccluded(&sphere, occluder);
  }
  bool BoxHidden(float x, float y, float z, float e) const {
    const S_ORIENTED_BOX box = {{x, y, z, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {e, e, e, 0}};
    return COccluder::IsBoxOccluded(occluder, &box);
  }

  TestAllocator allocator;
  COccluder* occluder = nullptr;
  CCamera camera;
};

TEST_F(OccluderTest, CreateTakesOneBlockOfItsOwnKind) {
  ASSERT_NE(occluder, nullptr);
  ASSERT_EQ(allocator.Tags().size(), 1u);
  EXPECT_EQ(allocator.Tags()[0].kind, 36u);
  EXPECT_EQ(occluder->QuadsInUse(), 0u);
}

TEST_F(OccluderTest, LoadRefusesBadFilesAndLeavesThePoolAsItWas) {
  ASSERT_EQ(LoadBytes(datawriters::BuildOccluderFile({OccSquare(0, 0, 0, 1)})), 0);
  std::vector<uint8_t> good = datawriters::BuildOccluderFile({OccSquare(0, 0, 0, 1), OccSquare(3, 0, 0, 1)});
  std::vector<uint8_t> badMagic = good;
  badMagic[0] = 'X';
  std::vector<uint8_t> truncated = good;
  truncated.resize(good.size() - 1);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"no quads", datawriters::BuildOccluderFile({})},
      {"size not 16 + 64 n", datawriters::BuildOccluderFile({OccSquare(0, 0, 0, 1)}, "0100", 81)},
      {"version", datawriters::BuildOccluderFile({OccSquare(0, 0, 0, 1)}, "0200")},
      {"magic", badMagic},
      {"short read", truncated},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 16)},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LoadBytes(c.bytes), -1) << c.name;
    EXPECT_EQ(occluder->QuadsInUse(), 1u) << c.name;
    // The next record taken is still record 1: nothing of the refused file
    // stayed in use.
    int32_t inUse = 0;
    for (int32_t i = 0; i < 256; ++i) inUse += occluder->Record(i)->group >= 0 ? 1 : 0;
    EXPECT_EQ(inUse, 1) << c.name;
  }
  // The handle is the last record the load took; every quad of the file
  // carries it.
  EXPECT_EQ(LoadBytes(good), 2);
  EXPECT_EQ(occluder->Record(1)->group, 2);
  EXPECT_EQ(occluder->Record(2)->group, 2);
  EXPECT_EQ(occluder->Record(2)->corners[3].w, 1.0f);
  EXPECT_EQ(occluder->QuadsInUse(), 3u);
}

TEST_F(OccluderTest, ThePoolHoldsAtMost256Quads) {
  std::vector<OccluderQuad> quads(200, OccSquare(0, 0, 0, 1));
  ASSERT_EQ(LoadBytes(datawriters::BuildOccluderFile(quads)), 199);
  EXPECT_EQ(LoadBytes(datawriters::BuildOccluderFile(std::vector<OccluderQuad>(57, OccSquare(0, 0, 0, 1)))), -1);
  EXPECT_EQ(occluder->QuadsInUse(), 200u);
  EXPECT_EQ(LoadBytes(datawriters::BuildOccluderFile(std::vector<OccluderQuad>(56, OccSquare(0, 0, 0, 1)))), 255);
  EXPECT_EQ(COccluder::AllocRecord(occluder), nullptr);
}

TEST_F(OccluderTest, FreedRecordsAreTakenAgainFirst) {
  S_OCCLUDER_QUAD* a = COccluder::AllocRecord(occluder);
  S_OCCLUDER_QUAD* b = COccluder::AllocRecord(occluder);
  S_OCCLUDER_QUAD* c = COccluder::AllocRecord(occluder);
  EXPECT_EQ(occluder->IndexOf(c), 2);
  COccluder::FreeRecord(occluder, b);
  EXPECT_EQ(b->group, -1);
  EXPECT_EQ(COccluder::AllocRecord(occluder), b);
  COccluder::FreeRecord(occluder, a);
  COccluder::FreeRecord(occluder, c);
  COccluder::FreeRecord(occluder, b);
  // The free list now starts b, c, a, then 3, 4, ...
  EXPECT_EQ(COccluder::AllocRecord(occluder), b);
  EXPECT_EQ(COccluder::AllocRecord(occluder), c);
  EXPECT_EQ(COccluder::AllocRecord(occluder), a);
  EXPECT_EQ(occluder->IndexOf(COccluder::AllocRecord(occluder)), 3);
  COccluder::Reset(occluder);
  EXPECT_EQ(COccluder::AllocRecord(occluder), occluder->Record(0));
}

TEST_F(OccluderTest, QueriesWaitForTheFirstUpdateAndTheCacheFollowsTheView) {
  ASSERT_GE(LoadBytes(datawriters::BuildOccluderFile({OccSquare(0, 0, 0, 2)})), 0);
  EXPECT_FALSE(SphereHidden(0, 0, -10, 0.5f));
  EXPECT_FALSE(BoxHidden(0, 0, -10, 0.5f));
  Look(0, 0, 10, 0, 0, 0);
  EXPECT_EQ(occluder->BuildCount(), 1u);
  Look(0, 0, 10, 0, 0, 0);
  EXPECT_EQ(occluder->BuildCount(), 1u);
  Look(0, 0.1f, 10, 0, 0, 0);
  EXPECT_EQ(occluder->BuildCount(), 2u);
  // A new file clears the built flag: the same view rebuilds.
  ASSERT_GE(LoadBytes(datawriters::BuildOccluderFile({OccSquare(9, 0, 0, 1)})), 0);
  EXPECT_FALSE(SphereHidden(0, 0, -10, 0.5f));
  Look(0, 0.1f, 10, 0, 0, 0);
  EXPECT_EQ(occluder->BuildCount(), 3u);
}

TEST_F(OccluderTest, AQuadHidesFromEitherSide) {
  ASSERT_GE(LoadBytes(datawriters::BuildOccluderFile({OccSquare(0, 0, 0, 2)})), 0);
  for (const float side : {1.0f, -1.0f}) {
    Look(0, 0, 10 * side, 0, 0, 0);
    ASSERT_EQ(occluder->VolumeCount(), 1u) << side;
    EXPECT_TRUE(SphereHidden(0, 0, -10 * side, 0.5f)) << side;
    EXPECT_TRUE(BoxHidden(0.5f, 0, -10 * side, 0.5f)) << side;
    // The quad covers a square of half side 4 at that depth: too big to
    // hide, beside the quad, in front of it.
    EXPECT_FALSE(SphereHidden(0, 0, -10 * side, 4.5f)) << side;
    EXPECT_FALSE(BoxHidden(0, 0, -10 * side, 4.0f)) << side;
    EXPECT_FALSE(SphereHidden(6, 0, -10 * side, 0.5f)) << side;
    EXPECT_FALSE(SphereHidden(0, 0, 5 * side, 0.5f)) << side;
    EXPECT_FALSE(BoxHidden(0, 0, 5 * side, 0.5f)) << side;
  }
}

TEST_F(OccluderTest, QuadsOutOfViewOrBehindNearerQuadsBuildNoVolume) {
  ASSERT_GE(LoadBytes(datawriters::BuildOccluderFile(
                {OccSquare(0, 0, -5, 1), OccSquare(0, 0, 0, 3), OccSquare(0, 0, 50, 2)})),
            0);
  Look(0, 0, 10, 0, 0, 0);
  // The quad behind the eye is out of view; the small far quad lies inside
  // the near one's volume.
  ASSERT_EQ(occluder->VolumeCount(), 1u);
  EXPECT_EQ(occluder->Volume(0)->quad->corners[1].x, 3.0f);
  // Seen from the side the far quad is no longer covered: both stay, the
  // nearer first.
  Look(30, 0, 10, 0, 0, -2);
  ASSERT_EQ(occluder->VolumeCount(), 2u);
  EXPECT_LE(occluder->Volume(0)->depthKey, occluder->Volume(1)->depthKey);
}

// Segment p-q against the triangle a, b, c (Moller-Trumbore on the
// segment's parameter range).
bool OccSegmentCrossesTriangle(const S_VECTOR4& p, const S_VECTOR4& q, const S_VECTOR4& a,
                               const S_VECTOR4& b, const S_VECTOR4& c) {
  const double d[3] = {q.x - p.x, q.y - p.y, q.z - p.z};
  const double e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
  const double e2[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
  const double h[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
  const double det = e1[0] * h[0] + e1[1] * h[1] + e1[2] * h[2];
  if (std::fabs(det) < 1e-12) return false;
  const double s[3] = {p.x - a.x, p.y - a.y, p.z - a.z};
  const double u = (s[0] * h[0] + s[1] * h[1] + s[2] * h[2]) / det;
  const double k[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
  const double v = (d[0] * k[0] + d[1] * k[1] + d[2] * k[2]) / det;
  const double t = (e2[0] * k[0] + e2[1] * k[1] + e2[2] * k[2]) / det;
  const double eps = 1e-5;
  return u >= -eps && v >= -eps && u + v <= 1 + eps && t >= -eps && t <= 1 + eps;
}

TEST_F(OccluderTest, WhatIsHiddenIsSeenOnlyThroughOneQuad) {
  std::mt19937 random(51);
  std::uniform_real_distribution<float> spread(-8.0f, 8.0f), size(0.5f, 3.0f), unit(-1.0f, 1.0f);
  std::vector<OccluderQuad> quads;
  for (int i = 0; i < 12; ++i) {
    // Tilted quads: corners of a square in a random plane near z = 0..-10.
    const float cx = spread(random), cy = spread(random), cz = -5.0f + spread(random) * 0.6f;
    const float s = size(random), tilt = unit(random) * 0.7f;
    quads.push_back({{{cx - s, cy - s, cz - tilt * s}, {cx + s, cy - s, cz + tilt * s},
                      {cx + s, cy + s, cz + tilt * s}, {cx - s, cy + s, cz - tilt * s}}});
  }
  ASSERT_GE(LoadBytes(datawriters::BuildOccluderFile(quads)), 0);
  int hiddenCount = 0;
  for (int view = 0; view < 8; ++view) {
    const S_VECTOR4 eye = {unit(random) * 4, unit(random) * 4, 15 + unit(random) * 3, 1};
    Look(eye.x, eye.y, eye.z, 0, 0, -5);
    for (int n = 0; n < 200; ++n) {
      const S_CE_SPHERE sphere = {{spread(random) * 1.5f, spread(random) * 1.5f, -12 + spread(random), 1},
                                  size(random) * 0.4f};
      if (!COccluder::IsSphereOccluded(&sphere, occluder)) continue;
      ++hiddenCount;
      // Points of the sphere: centre, the six axis points, eight diagonals.
      std::vector<S_VECTOR4> points = {sphere.centre};
      const float r = sphere.radius, dr = r / std::sqrt(3.0f);
      for (int axis = 0; axis < 3; ++axis) {
        for (const float sign : {1.0f, -1.0f}) {
          S_VECTOR4 p = sphere.centre;
          (&p.x)[axis] += sign * r;
          points.push_back(p);
        }
      }
      for (int corner = 0; corner < 8; ++corner) {
        points.push_back({sphere.centre.x + ((corner & 1) ? dr : -dr), sphere.centre.y + ((corner & 2) ? dr : -dr),
                          sphere.centre.z + ((corner & 4) ? dr : -dr), 1});
      }
      bool oneQuadCoversAll = false;
      for (const OccluderQuad& q : quads) {
        const S_VECTOR4 c[4] = {{q[0].x, q[0].y, q[0].z, 1}, {q[1].x, q[1].y, q[1].z, 1},
                                {q[2].x, q[2].y, q[2].z, 1}, {q[3].x, q[3].y, q[3].z, 1}};
        bool all = true;
        for (const S_VECTOR4& p : points) {
          all = all && (OccSegmentCrossesTriangle(eye, p, c[0], c[1], c[2]) ||
                        OccSegmentCrossesTriangle(eye, p, c[0], c[2], c[3]));
        }
        oneQuadCoversAll = oneQuadCoversAll || all;
      }
      EXPECT_TRUE(oneQuadCoversAll) << "view " << view << " sphere " << n;
    }
  }
  // The property must have been put to the test.
  EXPECT_GT(hiddenCount, 20);
}

}  // namespace
}  // namespace hxgl
