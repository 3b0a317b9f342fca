#pragma once
// Region tests: a particle group's record that keeps its particles tied to
// an emitter shape placed in the world. The region moves with its own
// attachment transform; each step the group takes every particle's placed
// position into region space and, by the region's kind, kills the particles
// that left, flags whether they are inside, marks and releases them on
// entering and leaving, or wraps leavers back in.
//
// The record lies in effect data at a multiple of 8 (its transform holds
// pointers):
//   +4 kind (0..4), +8 test mask, +16 the AttachmentTransform,
//   +256 the attachment matrix, +320 the world-to-region matrix,
//   +384 an EmitterShape node.

#include <cstddef>
#include <cstdint>

#include "engine/effect/attachment_transform.h"
#include "engine/effect/emitter_shape.h"
#include "engine/effect/particle_group.h"

namespace hxgl {

struct RegionTest {
  uint32_t nodeWord;
  int32_t kind;
  uint32_t testMask;
  uint32_t unused12;
  AttachmentTransform transform;
  float attachment[16];
  float worldToRegion[16];
  EmitterShape shape;  // only as many parameters as its kind holds
};
static_assert(offsetof(RegionTest, transform) == 16);
static_assert(offsetof(RegionTest, attachment) == 256);
static_assert(offsetof(RegionTest, worldToRegion) == 320);
static_assert(offsetof(RegionTest, shape) == 384);
inline constexpr uint32_t kRegionShapeAt = 384;

enum REGION_TEST_KIND_ID : int32_t {
  REGION_KILL_OUTSIDE = 0,
  REGION_FLAG_INSIDE = 1,
  REGION_FLAG_INSIDE_B = 2,
  REGION_MARK_AND_RELEASE = 3,
  REGION_WRAP = 4,
  REGION_TEST_KIND_COUNT = 5,
};

// One operation per kind on a particle whose placed position, in region
// space, is `local`.
using RegionTestOp = void (*)(ParticleGroup* group, Particle* particle, const RegionTest* region,
                              const S_VECTOR4* local);
extern const RegionTestOp RegionTestTable[REGION_TEST_KIND_COUNT];

// The record bytes of a region whose shape is of `shapeKind`.
uint32_t RegionTestBytes(int32_t shapeKind);

// The group's set-up of its region: the shape bound, the transform counted
// once with no span, its attachments taken, the world-to-region matrix.
void BeginRegion(ParticleGroup* group, RegionTest* region);
// The region moved with its attachments over dt, and its matrix again.
void StepRegion(ParticleGroup* group, RegionTest* region, float dt);
// The test of one live particle. With a non-zero mask the particle's seed
// word counts its steps and the test is skipped on the steps the mask
// selects; a group without a seed slot tests every step.
void RunRegionTest(ParticleGroup* group, Particle* particle, RegionTest* region);
// Drops the transform's followed pointers, which in a copied file would
// point anywhere.
void ForgetRegionReferences(RegionTest* region);

}  // namespace hxgl
