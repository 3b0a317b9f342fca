// The quad kinds' cull and collect, and kind 2's step on its own offsets.

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "engine/effect/effect_camera.h"
#include "engine/effect/effect_heap.h"
#include "engine/effect/i_effect_engine.h"
#include "engine/effect/particle_group.h"
#include "engine/effect/quad_particle_group.h"
#include "tests/engine/effect/effect_test_files.h"
#include "tests/engine/effect/particle_test_sets.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/le_bytes.h"

namespace hxgl {
namespace {

using test::LiveParticleSet;
using test::SetParticleValue;

// Runs the quad kinds through a group's operation table and checks what comes out. Each cull case
// builds a live set of one group, spawns particles, overwrites their fields by byte offset and
// calls CullAndCollect with a collector that records command pointers and depths. The fields must
// be written after Spawn and before the cull, since the cull judges the particle as it stands. One
// case advances time to end a life, and the last builds a whole effect file and passes it through
// the loader.
class QuadRecordingCollector : public IEffectEngine {
 public:
  void Register(void* item, float depth) override { items.emplace_back(item, depth); }
  std::vector<std::pair<void*, float>> items;
};

// Near 1, far 100, a quarter turn of view, looking along -z from the origin.
CEffectCamera QuadTestCamera() {
  CCamera base;
  // With a 90 degree view and aspect 1, the visible half width at distance d is d itself, so at
  // distance 10 the screen edge lies at x = -10 and 10.
  base.Setup({0, 0, 0, 1}, {0, 0, -1, 1}, {0, 1, 0, 0}, 0.0f, 1.5707964f, 1.0f, 100.0f, 1.0f, 0.0f);
  CEffectCamera camera;
  camera.SetFromCameraBlock(&base.params);
  return camera;
}

datawriters::Xf1gParticleGroup QuadKind(uint32_t kind, uint8_t killFlags = 0) {
  datawriters::Xf1gParticleGroup group = test::QuadGroupOf(4);
  group.kind = kind;
  group.killFlags = killFlags;
  if (kind == 2) {
    // Kind 2 has fields as far out as its age at byte 156, so both sizes change before the
    // defaults below are sized from templateBytes.
    group.stride = kOrientedParticleBytes;
    group.templateBytes = kOrientedParticleBytes;
  }
  // The quad kinds' command codes are their kind numbers.
  group.defaults.assign(group.templateBytes - 4, 0);
  // The defaults leave out the template's first 4 bytes, so the command code at template byte 32
  // goes to index 28.
  datawriters::PutLe(&group.defaults, 32 - 4, kind, 2);
  return group;
}

// These offsets hold for kinds 0 and 1. Kind 2 has an axis at byte 80 and its centre at 128, so
// its tests write the fields themselves.
void PlaceQuad(Particle* particle, S_VECTOR4 centre, float width, float height) {
  SetParticleValue(particle, 80, centre);
  SetParticleValue(particle, 52, width);
  SetParticleValue(particle, 56, height);
}

class QuadParticleGroupTest : public ::testing::Test {
 protected:
  TestAllocator allocator_;
  CEffectCamera camera_ = QuadTestCamera();
  QuadRecordingCollector collector_;
};

TEST_F(QuadParticleGroupTest, CameraFacingKindsCullByTheirScreenExtent) {
  struct Case {
    const char* name;
    uint32_t kind;
    S_VECTOR4 centre;
    float width;
    bool visible;
  } cases[] = {
      {"ahead", 0, {0, 0, -10, 1}, 1, true},
      {"at the eye", 0, {0, 0, 0, 1}, 1, false},
      {"behind", 0, {0, 0, 10, 1}, 1, false},
      {"beyond the far plane", 0, {0, 0, -150, 1}, 1, false},
      // Centre 10.5 to the left at distance 10: off screen by 0.5.
      {"left, kind 0", 0, {-10.5f, 0, -10, 1}, 2, true},
      {"far left, kind 0", 0, {-11.1f, 0, -10, 1}, 2, false},
      // Kind 1 bounds a turned quad by width + height.
      {"far left, kind 1", 1, {-11.1f, 0, -10, 1}, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LiveParticleSet live(test::SetOfGroups({QuadKind(c.kind)}), &allocator_, nullptr);
    ASSERT_TRUE(live.Initialised());
    Particle* particle = live.Spawn();
    ASSERT_NE(particle, nullptr);
    // With the edge at -10, a quad of width 2 centred at -10.5 reaches to -9.5 and shows, while
    // one at -11.1 ends at -10.1 and does not.
    PlaceQuad(particle, c.centre, c.width, 0.5f);
    collector_.items.clear();
    OpsOf(live.group()).CullAndCollect(live.group(), &collector_, &camera_);
    ASSERT_EQ(collector_.items.size(), c.visible ? 1u : 0u);
    if (c.visible) {
      // What gets registered is the draw command inside the particle, 32 bytes from its start, and
      // not the particle itself.
      EXPECT_EQ(collector_.items[0].first, reinterpret_cast<uint8_t*>(particle) + 32);
      EXPECT_FLOAT_EQ(collector_.items[0].second, -c.centre.z / 100.0f);
    }
    EXPECT_EQ(live.Live(), 1u);  // no kill flag: it lives on
  }
}

TEST_F(QuadParticleGroupTest, OffScreenParticlesDieOnlyWithKillBitThree) {
  LiveParticleSet live(test::SetOfGroups({QuadKind(0, kKillOffScreen)}), &allocator_, nullptr);
  Particle* hidden = live.Spawn();
  Particle* shown = live.Spawn();
  // Two particles share one group and one cull call, so the kill has to take the one behind the
  // eye and spare its neighbour.
  PlaceQuad(hidden, {0, 0, 10, 1}, 1, 1);
  PlaceQuad(shown, {0, 0, -10, 1}, 1, 1);
  OpsOf(live.group()).CullAndCollect(live.group(), &collector_, &camera_);
  EXPECT_EQ(collector_.items.size(), 1u);
  EXPECT_EQ(live.Live(), 1u);
}

TEST_F(QuadParticleGroupTest, OrientedQuadsRegisterBelowTheFarPlane) {
  struct Case {
    const char* name;
    float z;
    bool visible;
    float depth;
  } cases[] = {
      {"near", -10.0f, true, 0.1f},
      {"far away", -99.5f, true, kParticleMaxDepth},
      {"behind", 10.0f, false, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LiveParticleSet live(test::SetOfGroups({QuadKind(2)}), &allocator_, nullptr);
    ASSERT_TRUE(live.Initialised());
    Particle* particle = live.Spawn();
    ASSERT_NE(particle, nullptr);
    SetParticleValue(particle, 52, 1.0f);
    SetParticleValue(particle, 56, 1.0f);
    SetParticleValue(particle, 80, S_VECTOR4{1, 0, 0, 0});
    SetParticleValue(particle, 96, S_VECTOR4{0, 0, 1, 0});  // lying flat: its second axis along the view
    SetParticleValue(particle, 128, S_VECTOR4{0, 0, c.z, 1});
    collector_.items.clear();
    OpsOf(live.group()).CullAndCollect(live.group(), &collector_, &camera_);
    ASSERT_EQ(collector_.items.size(), c.visible ? 1u : 0u);
    // Depth: |c.w| plus the quad's reach along the view, capped.
    if (c.visible) {
      // The second axis points along the view, so half of height 1 over far 100 adds 0.005: 0.1
      // becomes 0.105. At z -99.5 the sum would reach 1.0 and the cap applies.
      EXPECT_NEAR(collector_.items[0].second, std::min(c.depth + 0.005f, kParticleMaxDepth), 1e-6);
    }
  }
}

TEST_F(QuadParticleGroupTest, OrientedKindStepsItsOwnLifetimeAndAge) {
  LiveParticleSet live(test::SetOfGroups({QuadKind(2)}), &allocator_, nullptr);
  Particle* particle = live.Spawn();
  ASSERT_NE(particle, nullptr);
  SetParticleValue(particle, 152, 1.0f);  // lifetime
  SetParticleValue(particle, 104, 0.1f);  // where kinds 0 and 1 keep it: not read here
  live.group()->KillFlags = kKillAtLifeEnd;
  // The first step reaches age 0.5, below the lifetime of 1.0. Had the 0.1 at byte 104 been taken
  // as the lifetime, the particle would die here. The second step reaches 1.1 and ends it.
  ParticleGroup::Advance(live.group(), 0.5f, false);
  EXPECT_EQ(test::ParticleValue<float>(particle, 156), 0.5f);
  EXPECT_EQ(live.Live(), 1u);
  ParticleGroup::Advance(live.group(), 0.6f, false);
  EXPECT_EQ(live.Live(), 0u);
  EXPECT_EQ(OpsOf(live.group()).VerticesPerParticle(live.group()), 4u);
}

TEST_F(QuadParticleGroupTest, TheLoaderAcceptsOrientedQuadGroups) {
  datawriters::Xf1gFile file = test::EffectFileOf({1});
  datawriters::Xf1gParticleGroup group = QuadKind(2);
  group.stride = 176;
  group.templateBytes = 176;
  // The seed goes straight after the age word, which ends at byte 160, so stride and template are
  // widened to 176 to hold it.
  group.slots[PARTICLE_SLOT_SEED] = 160;
  datawriters::AddParticleGroup(&file.groups[0].emitters[0].set, group);
  XF1G_FAULT_ID fault = XF1G_OK;
  CEffectData* data = test::LoadEffectBytes(datawriters::BuildXf1g(file), &allocator_, &fault);
  ASSERT_NE(data, nullptr) << fault;
  data->Release();
}

}  // namespace
}  // namespace hxgl
