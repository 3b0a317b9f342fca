/*
 * Tests particles against an emitter shape by taking each placed position through a stored
 * world-to-region matrix and handing the local point to an operation chosen by the region's kind.
 * BeginRegion has to come first, since it binds the shape and fills that matrix. StepRegion then
 * moves the transform and rebuilds the matrix, so tests run afterwards see the region's new place.
 * The flagging kinds overwrite their state bit on each test that runs, while the mark-and-release
 * kind reads its bit as a memory of earlier tests.
 */
#include "engine/effect/region_test.h"

#include <cstring>

#include "engine/core/math/matrix_product.h"
#include "engine/effect/effect.h"
#include "engine/effect/effect_container.h"
#include "engine/effect/effect_link.h"
#include "engine/effect/effect_node_fields.h"
#include "engine/effect/particle_set.h"
#include "engine/effect/particle_slot_access.h"

namespace hxgl {

namespace {

constexpr uint16_t kParticleInsideB = 0x2;

// A shape without an operations row counts as outside, so such a region kills or unflags what it
// tests.
bool Inside(const RegionTest* region, const S_VECTOR4* local) {
  const EmitterShapeOps* row = EmitterShapeRow(&region->shape);
  return row != nullptr && row->Contains(&region->shape, local);
}
void SetFlag(Particle* particle, uint16_t bit, bool on) {
  particle->state = static_cast<uint16_t>(on ? particle->state | bit : particle->state & ~bit);
}

void KillOutside(ParticleGroup* group, Particle* particle, const RegionTest* region, const S_VECTOR4* local) {
  if (!Inside(region, local)) ParticleGroup::Kill(group, particle);
}
void FlagInside(ParticleGroup*, Particle* particle, const RegionTest* region, const S_VECTOR4* local) {
  SetFlag(particle, kParticleMarked, Inside(region, local));
}
void FlagInsideB(ParticleGroup*, Particle* particle, const RegionTest* region, const S_VECTOR4* local) {
  SetFlag(particle, kParticleInsideB, Inside(region, local));
}
// Marked on entering; released once on the first test outside.
void MarkAndRelease(ParticleGroup* group, Particle* particle, const RegionTest* region, const S_VECTOR4* local) {
  // MarkParticle runs on each test that finds the particle inside, not just on the first.
  if (Inside(region, local)) {
    OpsOf(group).MarkParticle(group, particle);
  } else if ((particle->state & kParticleMarked) != 0) {
    OpsOf(group).RunReleaseProgram(group, particle);
    // Clearing the bit keeps the next outside test from running the release program again.
    SetFlag(particle, kParticleMarked, false);
  }
}
// A leaver re-enters where the shape's wrap puts it, back in world space.
void Wrap(ParticleGroup* group, Particle* particle, const RegionTest* region, const S_VECTOR4* local) {
  if (Inside(region, local)) return;
  const EmitterShapeOps* row = EmitterShapeRow(&region->shape);
  // Inside also answers false when there is no row, so that case does reach this check.
  if (row == nullptr) return;
  S_VECTOR4 wrapped;
  row->Wrap(&region->shape, &wrapped, local);
  const S_MATRIX44 toRegion = LoadMatrix(region->worldToRegion);
  S_MATRIX44 toWorld;
  MatrixInverseScaledRigid(&toWorld, &toRegion);
  S_VECTOR4 world;
  Vec4Transform(&world, &toWorld, &wrapped);
  SetSlotVector(group, particle, SLOT_PLACED_POSITION, world);
}

const CEffectContainer* EmitterGroupOf(const ParticleGroup* group) {
  const ParticleSet* set = ResolveLink<const ParticleSet>(&group->SetHeader);
  return set != nullptr && set->Owner != nullptr ? set->Owner->GetOwnerGroup() : nullptr;
}

void RefreshMatrix(RegionTest* region) {
  const S_MATRIX44 inverse = LoadMatrix(region->transform.InverseMatrix);
  const S_MATRIX44 attachment = LoadMatrix(region->attachment);
  // The left factor applies first: a world point goes through the transform's inverse, then
  // through the attachment matrix.
  S_MATRIX44 product;
  MatrixProduct(&product, &inverse, &attachment);
  StoreMatrix(region->worldToRegion, product);
}

}  // namespace

// Indexed by the region's kind, so the order must follow REGION_TEST_KIND_ID.
const RegionTestOp RegionTestTable[REGION_TEST_KIND_COUNT] = {KillOutside, FlagInside, FlagInsideB, MarkAndRelease,
                                                               Wrap};

uint32_t RegionTestBytes(int32_t shapeKind) { return kRegionShapeAt + EmitterShapeNodeSize(shapeKind); }

void BeginRegion(ParticleGroup* group, RegionTest* region) {
  BindEmitterShape(&region->shape);
  region->transform.UseCount = 1;
  region->transform.Span = 0.0f;
  AttachmentTransform::CheckAttachments(&region->transform, EmitterGroupOf(group));
  RefreshMatrix(region);
}

void StepRegion(ParticleGroup* group, RegionTest* region, float dt) {
  AttachmentTransform::CheckAttachments(&region->transform, EmitterGroupOf(group));
  AttachmentTransform::Advance(&region->transform, dt);
  RefreshMatrix(region);
}

void RunRegionTest(ParticleGroup* group, Particle* particle, RegionTest* region) {
  if (region->testMask != 0) {
    if (uint8_t* seed = SlotField(group, particle, PARTICLE_SLOT_SEED)) {
      const uint32_t count = LoadFieldWord(seed);
      StoreFieldWord(seed, count + 1);
      // The count has already moved on, skipped or not. With mask 3 the test runs at counts 0, 4,
      // 8 and is skipped at 1, 2, 3.
      if ((region->testMask & count) != 0) return;
    }
  }
  const S_VECTOR4 placed = SlotVector(group, particle, SLOT_PLACED_POSITION);
  const S_MATRIX44 toRegion = LoadMatrix(region->worldToRegion);
  S_VECTOR4 local;
  Vec4Transform(&local, &toRegion, &placed);
  // A kind outside the table leaves the particle untouched.
  if (region->kind >= 0 && region->kind < REGION_TEST_KIND_COUNT) {
    RegionTestTable[region->kind](group, particle, region, &local);
  }
}

void ForgetRegionReferences(RegionTest* region) {
  region->transform.NodeSourceA = nullptr;
  region->transform.NodeSourceB = nullptr;
}

}  // namespace hxgl
