/*
 * Checks a particle set through the effect that owns it: fades, events, cloning, counting and the
 * empty set. Each test builds one effect whose set it chose, drives it by Advance, events or
 * direct spawns, then reads the set's fade fields or the live count. Effect data, object and heap
 * belong to the fixture, so the teardown also serves as a leak check after every test.
 */
#include "engine/effect/particle_set.h"

#include <gtest/gtest.h>

#include "engine/effect/effect_data.h"
#include "engine/effect/effect_object.h"
#include "engine/effect/particle_effect.h"
#include "engine/effect/particle_group.h"
#include "tests/engine/effect/effect_test_files.h"
#include "tests/engine/effect/particle_test_sets.h"
#include "tests/support/test_allocator.h"

namespace hxgl {
namespace {

// Both the size the heap is created with and the free count expected at teardown, so the two must
// stay the same value.
constexpr uint32_t kSetTestHeapBytes = 1 << 14;

// One effect object of one group with one particle effect whose set is
// `set`, its storage from the test's heap.
class ParticleSetTest : public ::testing::Test {
 protected:
  void SetUp() override { heap_ = EffectHeap::Create(kSetTestHeapBytes, &allocator_); }
  // The order matters: the object goes first so that its particles' blocks are back in the heap
  // before the free bytes are compared, and the heap goes before the allocator's blocks are
  // counted. The null checks cover a Build that failed halfway.
  void TearDown() override {
    if (object_ != nullptr) object_->Release();
    if (data_ != nullptr) data_->Release();
    EXPECT_EQ(heap_->freeBytes, kSetTestHeapBytes);
    EffectHeap::Destroy(heap_);
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
  }

  // Call it once per test: a second call would overwrite data_ and object_, and the first pair
  // would never be released. It uses EXPECT with an early null return because ASSERT macros need a
  // void function, so callers assert the result themselves.
  CParticleEffect* Build(const datawriters::Xf1gSet& set) {
    datawriters::Xf1gFile file = test::EffectFileOf({1});
    file.groups[0].emitters[0].set = set;
    data_ = test::LoadEffectFile(file, &allocator_);
    EXPECT_NE(data_, nullptr);
    if (data_ == nullptr) return nullptr;
    object_ = CEffectObject::Create(&allocator_, data_, heap_);
    EXPECT_NE(object_, nullptr);
    return object_ == nullptr ? nullptr : static_cast<CParticleEffect*>(object_->GetGroup(0)->GetEmitter(0));
  }
  // The position passed is the matrix's own last row, from float 12: (0, 0, 0).
  static Particle* Spawn(CParticleEffect* effect, uint32_t group = 0) {
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    return ParticleGroup::Spawn(ParticleSet::Group(effect->GetParticleSet(), group), nullptr, kIdentity,
                                kIdentity + 12, nullptr, 0.0f);
  }
  static uint32_t Live(CEffect* effect) {
    uint32_t live = 0;
    uint32_t bytes = 0;
    effect->CountParticles(&live, &bytes);
    return live;
  }
  // An untouched heap reports all its bytes as free, so the difference is what the groups hold
  // now.
  uint32_t HeapUsed() const { return kSetTestHeapBytes - heap_->freeBytes; }

  TestAllocator allocator_;
  EffectBlockHeader* heap_ = nullptr;
  CEffectData* data_ = nullptr;
  CEffectObject* object_ = nullptr;
};

// Mode 0 is no fade, 1 linear, 2 proportional. Storage is deferred so that a test can watch heap
// bytes being taken by a spawn and given back later.
datawriters::Xf1gSet FadingSet(uint16_t mode, float duration) {
  datawriters::Xf1gSet set = test::SetOfGroups({test::QuadGroupOf(4, kGroupDeferStorage)});
  set.fadeMode = mode;
  set.fadeDuration = duration;
  return set;
}

TEST_F(ParticleSetTest, BeginFadeOnceAndFactorsMoveALinearFade) {
  CParticleEffect* effect = Build(FadingSet(1, 2.0f));
  ASSERT_NE(effect, nullptr);
  ParticleSet* set = effect->GetParticleSet();
  effect->BeginFade();
  EXPECT_EQ(set->FadeActive, 1);
  EXPECT_FLOAT_EQ(set->FadeElapsed, 0.0f);
  // Setting a factor moves the elapsed time to match: 2.0 x (1 - 0.25) = 1.5.
  effect->SetFadeFactor(0.25f);
  EXPECT_FLOAT_EQ(set->FadeElapsed, 1.5f);
  EXPECT_FLOAT_EQ(set->FadeFactor, 0.25f);
  // A second begin must not restart a running fade; the elapsed time stays at 1.5.
  effect->BeginFade();
  EXPECT_FLOAT_EQ(set->FadeElapsed, 1.5f);
  // 1.5 + 0.25 = 1.75 of 2.0 leaves 1 - 0.875 = 0.125.
  effect->Advance(0.25f);
  EXPECT_FLOAT_EQ(set->FadeFactor, 0.125f);
}

TEST_F(ParticleSetTest, WithoutAFadeModeNoFadeBegins) {
  CParticleEffect* effect = Build(FadingSet(0, 2.0f));
  ASSERT_NE(effect, nullptr);
  effect->BeginFade();
  EXPECT_EQ(effect->GetParticleSet()->FadeActive, 0);
}

// A linear fade would stand at 0.9 after this step; the proportional one has already lost 0.3.
TEST_F(ParticleSetTest, AProportionalFadeFallsInProportionToItself) {
  CParticleEffect* effect = Build(FadingSet(2, 1.0f));
  ASSERT_NE(effect, nullptr);
  effect->BeginFade();
  effect->Advance(0.1f);
  EXPECT_FLOAT_EQ(effect->GetParticleSet()->FadeFactor, 0.7f);
}

// Past its duration the factor is 0 at once, but the fade ends only once
// nothing lives: then the heap blocks go and the owner stops playing.
TEST_F(ParticleSetTest, ALinearFadeEndsOnlyWhenNothingLives) {
  CParticleEffect* effect = Build(FadingSet(1, 1.0f));
  ASSERT_NE(effect, nullptr);
  ParticleSet* set = effect->GetParticleSet();
  Particle* particle = Spawn(effect);
  ASSERT_NE(particle, nullptr);
  ASSERT_GT(HeapUsed(), 0u);
  // Set beforehand so that the inactive state at the end can only come from the fade ending.
  effect->SetActive(true);
  effect->BeginFade();
  // 1.5 of 1.0 would give -0.5; the factor stops at 0.
  effect->Advance(1.5f);
  EXPECT_EQ(set->FadeFactor, 0.0f);
  EXPECT_EQ(set->FadeActive, 1);
  EXPECT_TRUE(effect->IsActive());
  EXPECT_TRUE(effect->IsAlive());

  // Marks the particle dead by hand; its group notices only at the next step.
  particle->state &= static_cast<uint16_t>(~kParticleLive);
  effect->Advance(0.1f);  // the group releases the particle; the empty block goes too
  EXPECT_FALSE(effect->IsAlive());
  // The step that frees the last particle does not end the fade yet; the following one, which
  // starts with nothing alive, does. Hence the two Advance calls.
  EXPECT_EQ(set->FadeActive, 1);
  effect->Advance(0.1f);
  EXPECT_EQ(set->FadeActive, 0);
  EXPECT_FALSE(effect->IsActive());
  EXPECT_EQ(HeapUsed(), 0u);
}

TEST_F(ParticleSetTest, TheEffectsOwnEventsAndTheSetsEvents) {
  CParticleEffect* effect = Build(test::SetOfGroups({test::QuadGroupOf(4)}));
  ASSERT_NE(effect, nullptr);
  ASSERT_NE(Spawn(effect), nullptr);
  ASSERT_EQ(Live(effect), 1u);
  // The event's argument is the new active state: 0 stops, 1 plays.
  effect->HandleEvent(0x00008000u, 0);
  EXPECT_FALSE(effect->IsActive());
  effect->HandleEvent(0x00008000u, 1);
  EXPECT_TRUE(effect->IsActive());
  effect->HandleEvent(0x00008001u, 0);  // Reset
  EXPECT_EQ(Live(effect), 0u);
  EXPECT_EQ(effect->GetTime(), 0.0f);
  ASSERT_NE(Spawn(effect), nullptr);
  effect->HandleEvent(0xFF009301u, 0);  // every group's Reset, through the set
  EXPECT_EQ(Live(effect), 0u);
  EXPECT_EQ(effect->GetParticleSet()->Owner, effect);
}

TEST_F(ParticleSetTest, ACloneHoldsNoParticleAndSharesNoBlock) {
  // One group of each storage kind, each with a live particle, so the original has a block in both
  // when the clone's are compared with it.
  CParticleEffect* effect = Build(test::SetOfGroups({test::QuadGroupOf(4), test::QuadGroupOf(2, kGroupDeferStorage)}));
  ASSERT_NE(effect, nullptr);
  ASSERT_NE(Spawn(effect, 0), nullptr);
  ASSERT_NE(Spawn(effect, 1), nullptr);
  // Taken after the spawns and before the clone, so that destroying the copy must bring the count
  // back exactly here.
  const int32_t blocksBefore = allocator_.LiveBlocks();
  CEffect* copy = effect->Clone(object_->GetGroup(0), &allocator_, heap_);
  ASSERT_NE(copy, nullptr);
  auto* particles = static_cast<CParticleEffect*>(copy);
  ParticleSet* set = particles->GetParticleSet();
  EXPECT_EQ(set->Owner, copy);
  EXPECT_EQ(copy->GetOwnerGroup(), object_->GetGroup(0));
  EXPECT_EQ(Live(copy), 0u);
  EXPECT_EQ(Live(effect), 2u);
  for (uint32_t g = 0; g < 2; ++g) {
    EXPECT_NE(ParticleSet::Group(set, g)->FirstBlock, ParticleSet::Group(effect->GetParticleSet(), g)->FirstBlock);
    EXPECT_EQ(ParticleSet::Group(set, g)->Heap, heap_);
  }
  // The copy's deferred group must be able to take storage of its own, without changing the
  // original.
  ASSERT_NE(Spawn(particles, 1), nullptr);
  EXPECT_EQ(Live(copy), 1u);
  // The fixture knows nothing of the copy, so the test destroys it before teardown checks the
  // heap.
  copy->Destroy();
  EXPECT_EQ(allocator_.LiveBlocks(), blocksBefore);
}

TEST_F(ParticleSetTest, CountsLiveParticlesAndTheirBlocks) {
  CParticleEffect* effect = Build(test::SetOfGroups({test::QuadGroupOf(2), test::QuadGroupOf(2, kGroupDeferStorage)}));
  ASSERT_NE(effect, nullptr);
  for (uint32_t g = 0; g < 2; ++g) ASSERT_NE(Spawn(effect, g), nullptr);
  // One particle in the first group and two in the second make 3; the bytes, 224 + 32 + 1024 =
  // 1280, are those of the blocks.
  ASSERT_NE(Spawn(effect, 1), nullptr);
  uint32_t live = 0;
  uint32_t bytes = 0;
  effect->CountParticles(&live, &bytes);
  EXPECT_EQ(live, 3u);
  EXPECT_EQ(bytes, 2u * 112 + 32 + 1024);
}

// With no groups, every entry point of the set must still be callable and change nothing.
TEST_F(ParticleSetTest, AnEmptySetDoesNothingAndIsNotAlive) {
  CParticleEffect* effect = Build(datawriters::Xf1gSet{});
  ASSERT_NE(effect, nullptr);
  ParticleSet* set = effect->GetParticleSet();
  ParticleSet::Step(set, 0.1f);
  ParticleSet::StepGroupsOnly(set, 0.1f);
  ParticleSet::StepParticles(set, 0.1f);
  ParticleSet::HandleEvent(set, 0xFF009106u, 0);
  ParticleSet::EmitByRate(set, 0.1f);
  EXPECT_FALSE(ParticleSet::IsAlive(set));
  EXPECT_EQ(Live(effect), 0u);
  EXPECT_FALSE(object_->UsesCollision());
}

}  // namespace
}  // namespace hxgl
