/*
 * Fills one table of mapper functions, kOps, with small lambdas whose results can be worked out by
 * hand. Calls leave their traces in two places: global atomic counters for the frustum, test and
 * projection calls, and a FakeMapper for what is handed to the mapper itself. The counters and the
 * projection gate are shared by every test in the program, so ResetDouble has to run before a test
 * relies on them.
 */
#pragma once
// A shadow mapper stand-in for the cascaded shadow-map tests. Its frusta
// give every cascade the depth range [0, split] and the light rectangle
// [-100, 100]^2; light space is world space, so an object's depth is the z
// of its translation row. The matrix builders mark which variant ran.

#include <atomic>
#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/threads/cascade_shadow_mapper_ops.h"
#include "engine/core/threads/shadow_cascade_set.h"
#include "tests/engine/core/threads/thread_test_env.h"

namespace shadow_test {

// What the test mapper remembers of ApplyResult.
struct FakeMapper {
  hxgl::S_MATRIX44 matrices[hxgl::kMaxShadowCascades]{};
  // -1 means no matrices have been handed over yet, which a count of 0 could not show.
  int32_t matrixCount = -1;
  hxgl::S_SHADOW_SPLIT_RECORD splits{};
  uint32_t mask = 0;
  int32_t layouts = 0;
  hxgl::S_SHADOW_TILE tilesSeen[hxgl::kMaxShadowCascades]{};
  int32_t changed = 0;

  // The pointer is only a handle. It may go to the table's functions, which cast it back with
  // Fake, but not to code that uses a real CShadowMapper.
  hxgl::CShadowMapper* AsMapper() { return reinterpret_cast<hxgl::CShadowMapper*>(this); }
};

enum MatrixMarker : int32_t { kMarkWarped = 1, kMarkWarped2 = 2, kMarkUniform = 3 };

// Atomic, so that table functions called from several threads at once lose no counts.
struct Counters {
  std::atomic<int32_t> frusta{0};
  std::atomic<int32_t> warpedTests{0};
  std::atomic<int32_t> warped2Tests{0};
  std::atomic<int32_t> projections{0};
};

inline Counters g_counters;
// When set, every projection waits here first.
inline Gate g_projectionGate;
// Set this before the jobs start, because a projection reads it once on its way in.
inline std::atomic<bool> g_gateProjections{false};

inline FakeMapper* Fake(hxgl::CShadowMapper* m) { return reinterpret_cast<FakeMapper*>(m); }
inline const FakeMapper* Fake(const hxgl::CShadowMapper* m) {
  return reinterpret_cast<const FakeMapper*>(m);
}

// Leaves a matrix that is no transform but a label: the marker sits in the first element and the
// cascade index in the last. Cascade 1 built by the second warped variant shows 2 and 1.
inline void Mark(hxgl::S_SHADOW_CASCADE* c, hxgl::S_MATRIX44* out, int32_t marker) {
  *out = hxgl::S_MATRIX44{};
  out->m[0][0] = static_cast<float>(marker);
  out->m[3][3] = static_cast<float>(c->index);
}

// The depth is written even when the answer is false. The far limit is inclusive and the near
// depth is not looked at.
inline bool DepthOfObject(float* depth, hxgl::S_SHADOW_CASCADE* c, const hxgl::S_MATRIX44* o) {
  *depth = o->m[3][2];
  return o->m[3][2] <= c->farDepth;
}

// The entries are matched to the table's members by position. Several share a signature, so two
// swapped ones would still compile.
inline const hxgl::CascadeShadowMapperOps kOps = {
    [](hxgl::S_SHADOW_CASCADE_SET* set, const hxgl::S_SHADOW_JOB_PARAMS*, hxgl::S_MATRIX44*) {
      g_counters.frusta.fetch_add(1);
      // The splits must be set before this runs. All ranges start at 0 and so overlap: with splits
      // 10 and 20, an object at depth 5 belongs to both cascades.
      for (int32_t i = 0; i < set->count; ++i) {
        hxgl::S_SHADOW_CASCADE& c = set->cascades[i];
        c.nearDepth = 0.0f;
        c.farDepth = c.split;
        c.rect = hxgl::S_VECTOR4{-100.0f, -100.0f, 100.0f, 100.0f};
        c.lightMatrix = hxgl::S_MATRIX44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
      }
    },
    [](hxgl::S_SHADOW_CASCADE* c, hxgl::S_MATRIX44* out) { Mark(c, out, kMarkWarped); },
    [](hxgl::S_SHADOW_CASCADE* c, hxgl::S_MATRIX44* out) { Mark(c, out, kMarkWarped2); },
    [](hxgl::S_SHADOW_CASCADE* c, hxgl::S_MATRIX44* out) { Mark(c, out, kMarkUniform); },
    [](hxgl::S_SHADOW_CASCADE_SET* set, hxgl::S_SHADOW_SPLIT_RECORD* out) {
      *out = hxgl::S_SHADOW_SPLIT_RECORD{};
      for (int32_t i = 0; i < set->count; ++i) out->values[i] = set->cascades[i].split;
    },
    [](float* depth, hxgl::S_SHADOW_CASCADE* c, const hxgl::S_MATRIX44* o) {
      // Both warped tests give the same answer, and only the counter tells which one was called.
      g_counters.warpedTests.fetch_add(1);
      return DepthOfObject(depth, c, o);
    },
    [](float* depth, hxgl::S_SHADOW_CASCADE* c, const hxgl::S_MATRIX44* o) {
      g_counters.warped2Tests.fetch_add(1);
      return DepthOfObject(depth, c, o);
    },
    [](float* depth, hxgl::S_SHADOW_CASCADE* c, const hxgl::S_MATRIX44* o, hxgl::S_VECTOR4* lo,
       hxgl::S_VECTOR4* hi) {
      // Counted before the gate and the depth test, so waiting and rejected objects are included.
      g_counters.projections.fetch_add(1);
      if (g_gateProjections.load()) g_projectionGate.Pass();
      // On a rejection the two bounds are left unwritten.
      if (!DepthOfObject(depth, c, o)) return false;
      *lo = hxgl::S_VECTOR4{o->m[3][0] - 1, o->m[3][1] - 1, o->m[3][2] - 1, 1};
      *hi = hxgl::S_VECTOR4{o->m[3][0] + 1, o->m[3][1] + 1, o->m[3][2] + 1, 1};
      return true;
    },
    [](const hxgl::S_VECTOR4* centre, float radius, float nearDepth, float farDepth) {
      // Looks at depth alone, limits included: a sphere at z = 12 with radius 2 still passes a far
      // depth of 10.
      return centre->z + radius >= nearDepth && centre->z - radius <= farDepth;
    },
    [](const hxgl::S_MATRIX44* m, hxgl::S_VECTOR4* corners) {
      for (int32_t i = 0; i < 8; ++i) {
        // The three low bits of i pick the signs of x, y and z, so i = 5 gives (1, -1, 1). The w
        // of 1 lets the translation row apply.
        const hxgl::S_VECTOR4 unit{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f,
                                   (i & 4) ? 1.0f : -1.0f, 1.0f};
        hxgl::Vec4Transform(&corners[i], m, &unit);
      }
    },
    [](hxgl::CShadowMapper* m, const hxgl::S_MATRIX44* matrices, int32_t count) {
      // The count must not exceed kMaxShadowCascades, the size of the array. Entries past the
      // count keep what an earlier call left.
      for (int32_t i = 0; i < count; ++i) Fake(m)->matrices[i] = matrices[i];
      Fake(m)->matrixCount = count;
    },
    [](hxgl::CShadowMapper* m, const hxgl::S_SHADOW_SPLIT_RECORD* s) { Fake(m)->splits = *s; },
    [](const hxgl::CShadowMapper* m) { return Fake(m)->mask; },
    [](hxgl::CShadowMapper* m, uint32_t mask) { Fake(m)->mask = mask; },
    [](hxgl::CShadowMapper* m, uint32_t, hxgl::S_SHADOW_TILE* tiles) {
      ++Fake(m)->layouts;
      for (int32_t i = 0; i < hxgl::kMaxShadowCascades; ++i) Fake(m)->tilesSeen[i] = tiles[i];
    },
    [](hxgl::CShadowMapper* m) { ++Fake(m)->changed; },
};

// Also closes the gate, so call it while no projection is waiting there. A FakeMapper is not
// touched.
inline void ResetDouble() {
  g_counters.frusta = 0;
  g_counters.warpedTests = 0;
  g_counters.warped2Tests = 0;
  g_counters.projections = 0;
  g_gateProjections = false;
  g_projectionGate.Reset();
}

// A world matrix for a unit box at (x, y, z).
inline hxgl::S_MATRIX44 At(float x, float y, float z) {
  // The translation is in the fourth row, whose third element is the depth DepthOfObject reads.
  return hxgl::S_MATRIX44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}};
}

}  // namespace shadow_test
