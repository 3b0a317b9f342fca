// Mesh particle groups (kind 7): culling with the six mesh-select modes,
// the container's counted references, and the loader's checks of the
// kind's own fields.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <cstring>
#include <utility>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/effect/effect_camera.h"
#include "engine/effect/effect_data.h"
#include "engine/effect/effect_mesh_container.h"
#include "engine/effect/i_effect_engine.h"
#include "engine/effect/mesh_particle_group.h"
#include "engine/effect/particle_group.h"
#include "engine/effect/particle_set.h"
#include "tests/engine/effect/effect_test_files.h"
#include "tests/engine/effect/particle_test_sets.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/me1g_writer.h"
#include "tools/data_writers/xf1g_mesh_group_writer.h"

namespace hxgl {
namespace {

using test::LiveParticleSet;
using test::SetParticleValue;

// Exercises the culling of mesh particles against a small camera, then the loading of effect files
// that hold such groups. A culling test builds a particle set, gives its group the fixture's
// container, places particles by writing their fields, and runs one cull. That cull stores the
// chosen draw part in the particle and registers the visible ones with a recording collector, so a
// test can check both. The container must be set before the cull, since a group without one
// neither draws nor kills. The loading tests need no device: they build file bytes, damage one
// field at a time, and compare the fault the loader returns.
class MeshRecordingCollector : public IEffectEngine {
 public:
  void Register(void* item, float depth) override { items.emplace_back(item, depth); }
  std::vector<std::pair<void*, float>> items;
};

// Near 1, far 100, looking along -z from the origin.
CEffectCamera MeshTestCamera() {
  CCamera base;
  base.Setup({0, 0, 0, 1}, {0, 0, -1, 1}, {0, 1, 0, 0}, 0.0f, 1.5707964f, 1.0f, 100.0f, 1.0f, 0.0f);
  CEffectCamera camera;
  camera.SetFromCameraBlock(&base.params);
  return camera;
}

// A mesh group whose particles hold slots 3 and 4 at 176 and 180.
datawriters::Xf1gSet MeshSetOf(uint16_t mode, std::vector<float> thresholds, std::vector<uint32_t> indices,
                               uint8_t killFlags = 0) {
  datawriters::Xf1gParticleGroup group = test::QuadGroupOf(8);
  // The load test below accepts a stride of 176, so the two slot floats lie just past the bytes a
  // mesh particle needs. The second ends at 184, within 192.
  group.stride = 192;
  group.templateBytes = 192;
  group.killFlags = killFlags;
  group.slots[kMeshSelectSlotA] = 176;
  group.slots[kMeshSelectSlotB] = 180;
  datawriters::Xf1gMeshGroup mesh;
  mesh.selectMode = mode;
  mesh.thresholds = std::move(thresholds);
  mesh.indices = std::move(indices);
  datawriters::Xf1gSet set;
  datawriters::AddMeshParticleGroup(&set, group, mesh);
  return set;
}

// Places a particle on the camera's axis: the translation sits in the matrix's fourth row, so z
// -10 is ten units in front of the eye and z 10 is behind it. The scale is three floats in a row,
// all set to the same size.
void PlaceMesh(Particle* particle, float z, float size = 1.0f) {
  const S_MATRIX44 m = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, z, 1}}};
  SetParticleValue(particle, kMeshParticleMatrix, m);
  for (uint32_t i = 0; i < 3; ++i) SetParticleValue(particle, kMeshParticleScale + 4 * i, size);
}

// Reads the draw part pointer a cull left in the particle. Tests compare it by address with the
// container's own DrawPart, so it means something only after a cull that registered the particle.
const void* DrawPartOf(const Particle* particle) { return test::ParticleValue<const void*>(particle, kMeshParticleDrawPart); }

class MeshParticleGroupTest : public test::GfxDeviceTest {
 protected:
  void SetUp() override {
    test::GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    datawriters::Me1gMesh mesh;
    mesh.elements.push_back({0, 0, 2, 0, 0});
    mesh.vertexCount = 3;
    mesh.stride = 12;
    mesh.indexCount = 3;
    // Three draw parts with equal contents: the tests tell them apart by index through DrawPart,
    // not by what they hold. Indices 0 to 2 are valid, and the mode 1 test uses 7 to go past them.
    const std::vector<uint8_t> file =
        datawriters::BuildMe1g({mesh}, {{0, 3, 0, 3, 0, 3}, {0, 3, 0, 3, 0, 3}, {0, 3, 0, 3, 0, 3}});
    CByteArrayInputStream stream;
    stream.Open(file.data(), static_cast<uint32_t>(file.size()));
    container_ = CEffectMeshContainer::CreateFromStream(device_, &stream, &allocator_);
    ASSERT_NE(container_, nullptr);
  }
  void TearDown() override {
    // GoogleTest runs TearDown even when an ASSERT ended SetUp early, so the container may still
    // be null here. It was created on the device, so it is released before the base fixture tears
    // down.
    if (container_ != nullptr) container_->Release();
    test::GfxDeviceTest::TearDown();
  }
  void Cull(LiveParticleSet* live) {
    // Drops the previous cull's registrations, so a test that culls twice counts just the second
    // pass.
    collector_.items.clear();
    OpsOf(live->group()).CullAndCollect(live->group(), &collector_, &camera_);
  }

  TestAllocator allocator_;
  // The fixture's own reference, given back in TearDown. Sets local to a test body are destroyed
  // before that, so their groups have dropped theirs by then.
  CEffectMeshContainer* container_ = nullptr;
  CEffectCamera camera_ = MeshTestCamera();
  MeshRecordingCollector collector_;
};

TEST_F(MeshParticleGroupTest, WithoutAContainerNothingIsDrawnOrKilled) {
  LiveParticleSet live(MeshSetOf(0, {1}, {0}, kKillOffScreen), &allocator_, nullptr);
  ASSERT_TRUE(live.Initialised());
  PlaceMesh(live.Spawn(), -10);
  PlaceMesh(live.Spawn(), 10);  // behind the eye
  Cull(&live);
  EXPECT_TRUE(collector_.items.empty());
  // The particle behind the eye survives although the group kills off-screen particles: without a
  // container the cull leaves the particles alone.
  EXPECT_EQ(live.Live(), 2u);
  // With one: the visible one is drawn, the hidden one dies.
  OpsOf(live.group()).SetMeshContainer(live.group(), container_);
  Cull(&live);
  // At z -10 the clip w is 10; with an extent of 1 and the far plane at 100, (10 + 1) / 100 gives
  // the 0.11 expected below.
  ASSERT_EQ(collector_.items.size(), 1u);
  // The clip w widened by the particle's depth extent.
  EXPECT_FLOAT_EQ(collector_.items[0].second, 0.11f);
  EXPECT_EQ(live.Live(), 1u);
  EXPECT_EQ(OpsOf(live.group()).VerticesPerParticle(live.group()), 2u);
}

TEST_F(MeshParticleGroupTest, DistanceChoosesTheLevelOfDetail) {
  {
    // One level: its index whatever the distance.
    LiveParticleSet live(MeshSetOf(0, {5}, {2}), &allocator_, nullptr);
    OpsOf(live.group()).SetMeshContainer(live.group(), container_);
    Particle* near = live.Spawn();
    Particle* far = live.Spawn();
    PlaceMesh(near, -2);
    // Distance 50 lies far past the only threshold, 5, but there is no further level to move to.
    PlaceMesh(far, -50);
    Cull(&live);
    EXPECT_EQ(collector_.items.size(), 2u);
    EXPECT_EQ(DrawPartOf(near), container_->DrawPart(2));
    EXPECT_EQ(DrawPartOf(far), container_->DrawPart(2));
  }
  // A level serves distances up to its threshold, and the last one also serves those beyond it: 5
  // takes level 0 (part 2), 15 takes level 1 (part 1), and both 25 and 35 take level 2 (part 0).
  // The indices run backwards so that a level number cannot pass for a part number.
  LiveParticleSet live(MeshSetOf(0, {10, 20, 30}, {2, 1, 0}), &allocator_, nullptr);
  OpsOf(live.group()).SetMeshContainer(live.group(), container_);
  // Walked down and up from the previous particle's level.
  const std::pair<float, uint32_t> cases[] = {{-5, 2}, {-35, 0}, {-15, 1}, {-25, 0}, {-20.5f, 0}, {-9, 2}};
  std::vector<Particle*> particles;
  for (const auto& [z, part] : cases) {
    particles.push_back(live.Spawn());
    PlaceMesh(particles.back(), z);
  }
  Cull(&live);
  // Each particle must have been registered, otherwise its draw part would not be this cull's
  // choice.
  ASSERT_EQ(collector_.items.size(), std::size(cases));
  for (size_t i = 0; i < particles.size(); ++i) {
    EXPECT_EQ(DrawPartOf(particles[i]), container_->DrawPart(cases[i].second)) << cases[i].first;
  }
}

TEST_F(MeshParticleGroupTest, SelectModesPickTheirMeshes) {
  // The chosen level is the first whose threshold lies above the cycled value. Mode 3 gives 4.5 +
  // 1 = 5.5, cycled to 2.5, which is below 3 and so level 2. Mode 4 gives 5 / 2 = 2.5. Mode 5 adds
  // the value after dividing: 1 / 2 + 2 = 2.5, where (1 + 2) / 2 = 1.5 would pick level 1.
  struct Case {
    const char* name;
    uint16_t mode;
    float slotA, slotB, value;
    int32_t part;  // -1: skipped
  } cases[] = {
      {"cycled: 4.5 mod 3 lies below 2", 2, 4.5f, 0, 0, 1},
      {"cycled with the value added", 3, 4.5f, 0, 1.0f, 2},
      {"cycled ratio", 4, 5.0f, 2.0f, 0, 2},
      {"cycled ratio with the value added", 5, 1.0f, 2.0f, 2.0f, 2},
      {"negative: the previous index is kept", 2, -4.0f, 0, 0, 0},
      {"an unknown mode keeps the index", 9, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh set for each case with a single particle, so a kept index is the first level's and
    // not one left by another case.
    LiveParticleSet live(MeshSetOf(c.mode, {1, 2, 3}, {0, 1, 2}), &allocator_, nullptr);
    OpsOf(live.group()).SetMeshContainer(live.group(), container_);
    Particle* particle = live.Spawn();
    PlaceMesh(particle, -10);
    SetParticleValue(particle, 176, c.slotA);
    SetParticleValue(particle, 180, c.slotB);
    SetParticleValue(particle, kMeshParticleSelectValue, c.value);
    Cull(&live);
    ASSERT_EQ(collector_.items.size(), 1u);
    EXPECT_EQ(DrawPartOf(particle), container_->DrawPart(static_cast<uint32_t>(c.part)));
  }
  // Mode 1: the particle's own index into the levels; past them, or past
  // the container's draw parts, the particle is skipped.
  LiveParticleSet live(MeshSetOf(1, {0, 0}, {1, 7}), &allocator_, nullptr);
  OpsOf(live.group()).SetMeshContainer(live.group(), container_);
  // Value 0 takes level 0, whose index 1 is a real draw part. Value 1 takes index 7, past the
  // container's three parts, and value 2 is past the two levels, so one registration remains.
  const int32_t values[] = {0, 1, 2};
  std::vector<Particle*> particles;
  for (int32_t value : values) {
    particles.push_back(live.Spawn());
    PlaceMesh(particles.back(), -10);
    // The value is written as an int32 here, while the cycled modes above use the same field as a
    // float.
    SetParticleValue(particles.back(), kMeshParticleSelectValue, value);
  }
  Cull(&live);
  ASSERT_EQ(collector_.items.size(), 1u);
  // The collector receives the address of the mesh command inside the particle, at byte 32, and
  // not the particle's own address.
  EXPECT_EQ(collector_.items[0].first, reinterpret_cast<uint8_t*>(particles[0]) + 32);
  EXPECT_EQ(DrawPartOf(particles[0]), container_->DrawPart(1));
}

// A cycled value that no threshold lies above (a ratio over a zero slot
// cycles to NaN) keeps the mesh the previous particle of the same cull
// chose, not the first level's. Particles are visited in the group's
// list order, which the registrations show.
TEST_F(MeshParticleGroupTest, ACycledValueBelowNoThresholdKeepsThePreviousParticlesMesh) {
  LiveParticleSet live(MeshSetOf(4, {1, 2, 3}, {0, 1, 2}), &allocator_, nullptr);
  OpsOf(live.group()).SetMeshContainer(live.group(), container_);
  // With thresholds 1, 2 and 3 the ratios 2.5, 0.5 and 1.5 choose parts 2, 0 and 1. A zero second
  // slot gives an infinity or NaN, which cycles to NaN, and a comparison with NaN is false for
  // each threshold.
  const struct Case {
    float slotA, slotB;
    int32_t part;  // -1: no threshold lies above the value
  } cases[] = {{5, 2, 2}, {1, 0, -1}, {1, 2, 0}, {0, 0, -1}, {3, 2, 1}, {-3, 0, -1}, {5, 2, 2}};
  std::vector<Particle*> particles;
  for (const Case& c : cases) {
    particles.push_back(live.Spawn());
    PlaceMesh(particles.back(), -10);
    SetParticleValue(particles.back(), 176, c.slotA);
    SetParticleValue(particles.back(), 180, c.slotB);
  }
  Cull(&live);
  ASSERT_EQ(collector_.items.size(), std::size(cases));
  uint32_t previous = 0;  // the first level's mesh before any choice
  bool kept = false;
  // Replays the choices in registration order, because a kept mesh depends on which particle the
  // cull visited before, and that need not follow the order of spawning.
  for (const auto& item : collector_.items) {
    // Steps back from the registered command at byte 32 to the start of the particle, so it can be
    // looked up among the spawned ones.
    const auto* particle = reinterpret_cast<Particle*>(static_cast<uint8_t*>(item.first) - 32);
    const size_t i = static_cast<size_t>(std::find(particles.begin(), particles.end(), particle) - particles.begin());
    ASSERT_LT(i, particles.size());
    SCOPED_TRACE(i);
    if (cases[i].part >= 0) {
      previous = static_cast<uint32_t>(cases[i].part);
    } else {
      // Proves that the test saw a kept mesh differ from the first level's. In spawn order case 1
      // follows part 2 of case 0; in reverse, case 5 follows part 2 of case 6.
      kept = kept || previous != 0;
    }
    EXPECT_EQ(DrawPartOf(particles[i]), container_->DrawPart(previous));
  }
  // In either order some value without a level follows a particle that
  // chose another mesh than the first level's.
  EXPECT_TRUE(kept);
}

TEST_F(MeshParticleGroupTest, ACopyHoldsItsOwnReferenceToTheContainer) {
  const int32_t before = container_->GetRefCount();
  // Held by pointer so that the source can be destroyed while its copy is still in use.
  auto live = std::make_unique<LiveParticleSet>(MeshSetOf(0, {1}, {0}), &allocator_, nullptr);
  OpsOf(live->group()).SetMeshContainer(live->group(), container_);
  EXPECT_EQ(container_->GetRefCount(), before + 1);
  const ParticleSet* source = live->set();
  // Storage for the copy in 64-bit words, which keeps it aligned to 8 bytes: the size is rounded
  // up to whole words, with two spare. A set of 1001 bytes gets 126 + 2 words.
  std::vector<uint64_t> copy((source->TotalSize + 7) / 8 + 2, 0);
  auto* target = reinterpret_cast<ParticleSet*>(copy.data());
  ParticleSet::Clone(source, target, nullptr);
  EXPECT_EQ(container_->GetRefCount(), before + 2);
  EXPECT_EQ(MeshGroupContainer(ParticleSet::Group(target, 0)), container_);
  // The source goes first: the copy keeps the container alive.
  live.reset();
  EXPECT_EQ(container_->GetRefCount(), before + 1);
  // Gives up the copy's reference to the container; the bytes themselves belong to the vector, so
  // this must run before it goes out of scope.
  ParticleSet::Release(target, &allocator_);
  EXPECT_EQ(container_->GetRefCount(), before);
  // Setting the same or no container keeps the count right.
  LiveParticleSet other(MeshSetOf(0, {1}, {0}), &allocator_, nullptr);
  OpsOf(other.group()).SetMeshContainer(other.group(), container_);
  // Setting the container the group already holds must leave one reference, not two.
  OpsOf(other.group()).SetMeshContainer(other.group(), container_);
  EXPECT_EQ(container_->GetRefCount(), before + 1);
  OpsOf(other.group()).SetMeshContainer(other.group(), nullptr);
  EXPECT_EQ(container_->GetRefCount(), before);
}

// --------------------------------------------------------------- loading ---

std::vector<uint8_t> MeshGroupFile(const datawriters::Xf1gMeshGroup& mesh, uint32_t stride = 176,
                                   datawriters::Xf1gLayout* layout = nullptr,
                                   std::function<void(datawriters::Xf1gParticleGroup*)> edit = nullptr) {
  datawriters::Xf1gFile file = test::EffectFileOf({1});
  datawriters::Xf1gParticleGroup group = test::QuadGroupOf(4);
  group.stride = stride;
  group.templateBytes = stride;
  // The defaults begin at particle byte 4, so they are four bytes shorter than the stride, and a
  // field at particle byte 32 is written at index 28.
  group.defaults.assign(stride - 4, 0);
  datawriters::PutLe(&group.defaults, 32 - 4, 6, 2);  // the mesh instance command's code
  // Runs after the normal fields are filled, so an edit can overwrite them, as the callback case
  // does with the command code at index 28.
  if (edit) edit(&group);
  datawriters::AddMeshParticleGroup(&file.groups[0].emitters[0].set, group, mesh);
  std::vector<uint8_t> bytes = datawriters::BuildXf1g(file, layout);
  return bytes;
}

TEST(MeshParticleGroupLoadTest, MeshGroupsLoadAndRefuseWhatTheyCannotRead) {
  TestAllocator allocator;
  datawriters::Xf1gMeshGroup mesh;
  mesh.thresholds = {1, 2};
  mesh.indices = {0, 1};
  XF1G_FAULT_ID fault = XF1G_OK;
  CEffectData* data = test::LoadEffectBytes(MeshGroupFile(mesh), &allocator, &fault);
  EXPECT_EQ(fault, XF1G_OK);
  ASSERT_NE(data, nullptr);
  data->Release();

  datawriters::Xf1gMeshGroup tooMany = mesh;
  tooMany.levels = 4000;  // the tables hold two
  // The tables still hold two entries; a level count of zero must be accepted all the same.
  datawriters::Xf1gMeshGroup none = mesh;
  none.levels = 0;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    XF1G_FAULT_ID fault;
  };
  std::vector<uint8_t> withContainer = MeshGroupFile(mesh);
  {
    // The container word lies 32 bytes into the kind's fields, found by
    // the kind word (7) at record byte 4.
    datawriters::Xf1gLayout layout;
    withContainer = MeshGroupFile(mesh, 176, &layout);
    const uint32_t setAt = layout.sets[0];
    // Walks the set in steps of 8 bytes and tests the size as well as the kind, since a 7 alone
    // could turn up in other data. If no record matched, the bytes would stay loadable and the
    // case below would fail.
    for (size_t at = setAt; at + 8 <= withContainer.size(); at += 8) {
      uint32_t kind, size;
      std::memcpy(&size, withContainer.data() + at, 4);
      std::memcpy(&kind, withContainer.data() + at + 4, 4);
      if (kind == 7 && size == kMeshGroupBytes) {
        // One byte is enough to make the word non-zero. It holds a pointer set at run time, so a
        // value from the file would be taken for a container's address.
        withContainer[at + kMeshGroupContainer] = 1;
        break;
      }
    }
  }
  // Each entry breaks one rule of a file that otherwise loads. The stride of 168, for instance, is
  // 8 bytes short of the 176 accepted above.
  const Case cases[] = {
      {"more levels than the tables hold", MeshGroupFile(tooMany), XF1G_BAD_GROUP_RECORD},
      {"a container word from the file", withContainer, XF1G_BAD_GROUP_RECORD},
      {"a stride below the mesh particle", MeshGroupFile(mesh, 168), XF1G_BAD_TEMPLATE},
      {"a callback command code",
       MeshGroupFile(mesh, 176, nullptr,
                     [](datawriters::Xf1gParticleGroup* g) { datawriters::PutLe(&g->defaults, 28, 5, 2); }),
       XF1G_BAD_TEMPLATE},
      {"a slot over the draw part pointer",
       MeshGroupFile(mesh, 176, nullptr, [](datawriters::Xf1gParticleGroup* g) { g->slots[20] = 144; }),
       XF1G_BAD_SLOT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so a fault left by the one before cannot satisfy the check.
    fault = XF1G_OK;
    EXPECT_EQ(test::LoadEffectBytes(c.bytes, &allocator, &fault), nullptr);
    EXPECT_EQ(fault, c.fault);
  }
  // No levels: loads, draws nothing.
  data = test::LoadEffectBytes(MeshGroupFile(none), &allocator, &fault);
  ASSERT_NE(data, nullptr);
  data->Release();
  // Both loaded effects have been released, so a block still live would come from a refused load
  // that did not free what it had taken.
  EXPECT_EQ(allocator.LiveBlocks(), 0);
}

}  // namespace
}  // namespace hxgl
