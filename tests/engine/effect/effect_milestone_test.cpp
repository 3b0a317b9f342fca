// One effect file with every family of particle group: quads, a trail,
// meshes and a nested group with its own quads, fed by an emitter and its
// spawners, with its ME1G meshes, on a 64 KiB effect heap: started,
// stepped for two seconds, collected into a display list, built and drawn
// through the programmable and the fixed-function shader on the recording
// device; then released to the last block.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/effect/effect_container.h"
#include "engine/effect/effect_data.h"
#include "engine/effect/effect_display_list.h"
#include "engine/effect/effect_heap.h"
#include "engine/effect/effect_mesh_container.h"
#include "engine/effect/effect_object.h"
#include "engine/effect/effect_render_context.h"
#include "engine/effect/effect_system.h"
#include "engine/effect/hxgl_effect_shader.h"
#include "engine/effect/mesh_particle_group.h"
#include "engine/effect/nested_particle_group.h"
#include "engine/effect/particle_effect.h"
#include "engine/effect/particle_group.h"
#include "engine/effect/particle_set.h"
#include "engine/effect/trail_particle_group.h"
#include "engine/gfx/dx9_render_state_set.h"
#include "engine/gfx/dx9_surface.h"
#include "tests/engine/effect/effect_test_files.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/le_bytes.h"
#include "tools/data_writers/lhsq_writer.h"
#include "tools/data_writers/me1g_writer.h"
#include "tools/data_writers/xf1g_mesh_group_writer.h"

namespace hxgl {
namespace {

constexpr uint32_t kMilestoneHeapBytes = 64 * 1024;
constexpr uint32_t kMilestoneShaderModes = 58;

// One technique per mode, each pass naming the three samplers.
std::vector<uint8_t> MilestoneShaderLibrary() {
  datawriters::LhsqLibrary lib;
  lib.name = "effect";
  lib.kind = kEffectShaderLibraryKind;
  for (uint32_t m = 0; m < kMilestoneShaderModes; ++m) {
    lib.groups[0].push_back(datawriters::LhsqWords({0, 2, 1, 0, 0, 0, 0, 1}, 48));
    lib.passes.push_back({-1, -1, 0,
                          {{0, kEffectSamplerSecond, 1, 0, "sTex2"},
                           {0, kEffectSamplerScreen, 2, -1, "sScreen"},
                           {0, kEffectSamplerEnvironment, 3, -1, "sEnv"}}});
  }
  return datawriters::BuildLhsq(lib);
}

std::vector<uint8_t> MilestoneMeshes() {
  return datawriters::BuildMe1g({datawriters::SampleQuadMe1gMesh()}, {{0, 4, 0, 4, 0, 6}});
}

void PutMilestoneFloat(std::vector<uint8_t>* defaults, uint32_t templateByte, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  datawriters::PutLe(defaults, templateByte - 4, bits, 4);
}

// Camera-facing quads laid out by layout 0 at the spawn position (slot 6),
// half a unit wide and high (slots 33, 34 scaled from the template), their
// storage taken from the effect heap at the first birth.
datawriters::Xf1gParticleGroup MilestoneQuads(uint32_t capacity, int32_t ownerSlot) {
  datawriters::Xf1gParticleGroup group;
  group.capacityPerBlock = capacity;
  group.flags = kGroupRunning | kGroupDeferStorage;
  group.stride = ownerSlot >= 0 ? 120 : 112;
  group.templateBytes = group.stride;
  group.defaults.assign(group.stride - 4, 0);
  datawriters::PutLe(&group.defaults, 48 - 4, 0xFFFFFFFFu, 4);
  PutMilestoneFloat(&group.defaults, 52, 0.5f);
  PutMilestoneFloat(&group.defaults, 56, 0.5f);
  group.slots[6] = 80;
  group.slots[33] = 52;
  group.slots[34] = 56;
  group.program = {{0, 0}, {1, 0}, {6, 2}};
  if (ownerSlot >= 0) {
    group.slots[PARTICLE_SLOT_OWNER] = ownerSlot;
    group.program.push_back({4, 0});
    group.killFlags = kKillByOwner;
  }
  return group;
}

datawriters::Xf1gParticleGroup MilestoneTrail() {
  datawriters::Xf1gParticleGroup group;
  group.kind = kTrailFirstKind;
  group.capacityPerBlock = 8;
  group.flags = kGroupRunning | kGroupDeferStorage;
  const uint16_t points = 8;
  datawriters::SetTrailFields(&group, {0x11, points, 0.05f, 0.5f, 0.25f, -1});
  const TrailLayout& at = TrailLayoutOf(kTrailFirstKind);
  group.stride = static_cast<uint32_t>((TrailParticleBytes(kTrailFirstKind, points) + 7) / 8 * 8);
  group.templateBytes = group.stride;
  group.defaults.assign(group.stride - 4, 0);
  datawriters::PutLe(&group.defaults, 32 - 4, 5, 2);
  datawriters::PutLe(&group.defaults, at.colour - 4, 0xFF8040C0u, 4);
  PutMilestoneFloat(&group.defaults, at.strength, 1.0f);
  PutMilestoneFloat(&group.defaults, at.width, 0.25f);
  PutMilestoneFloat(&group.defaults, at.frameState + 8, 1000.0f);
  group.slots[6] = static_cast<int32_t>(at.position);
  group.program = {{0, 3}, {16, 0}, {1, 0}};
  return group;
}

datawriters::Xf1gParticleGroup MilestoneMeshGroup() {
  datawriters::Xf1gParticleGroup group;
  group.kind = 7;
  group.capacityPerBlock = 8;
  group.flags = kGroupRunning | kGroupDeferStorage;
  group.stride = 184;
  group.templateBytes = 184;
  group.defaults.assign(group.stride - 4, 0);
  datawriters::PutLe(&group.defaults, 32 - 4, 6, 2);
  datawriters::PutLe(&group.defaults, 42 - 4, 96 + 32, 2);  // the shading word: mesh mode 32
  datawriters::PutLe(&group.defaults, 48 - 4, 0xFFFFFFFFu, 4);
  for (uint32_t i = 0; i < 3; ++i) PutMilestoneFloat(&group.defaults, kMeshParticleScale + 4 * i, 0.5f);
  group.slots[5] = kMeshParticleMatrix;
  group.slots[33] = kMeshParticleScale;
  group.slots[34] = kMeshParticleScale + 4;
  group.slots[35] = kMeshParticleScale + 8;
  group.program = {{0, 6}, {1, 8}, {6, 3}};  // the mesh layout, then the placement
  return group;
}

datawriters::Xf1gSpawner MilestoneSpawner(uint32_t target, float lifeValue = 0.0f) {
  datawriters::Xf1gSpawner spawner;
  spawner.targetGroup = static_cast<int32_t>(target);
  spawner.expressions.push_back({36, datawriters::ExprOp(0, {datawriters::ExprF(1.0f)})});
  if (lifeValue > 0.0f) spawner.expressions.push_back({64, datawriters::ExprOp(0, {datawriters::ExprF(lifeValue)})});
  return spawner;
}

// The set: an emitter at ten births a second feeding quads, a trail,
// meshes and a nested group whose particles live a second each and emit
// quads that hold them at twelve a second.
datawriters::Xf1gFile MilestoneFile() {
  datawriters::Xf1gFile file = test::EffectFileOf({1});
  datawriters::Xf1gSet& set = file.groups[0].emitters[0].set;
  const uint32_t quads = datawriters::AddParticleGroup(&set, MilestoneQuads(32, -1));
  const uint32_t trail = datawriters::AddParticleGroup(&set, MilestoneTrail());
  datawriters::Xf1gMeshGroup levels;
  levels.thresholds = {100.0f};
  levels.indices = {0};
  const uint32_t meshes = datawriters::AddMeshParticleGroup(&set, MilestoneMeshGroup(), levels);

  const uint32_t childQuads = datawriters::AddParticleGroup(&set, MilestoneQuads(64, 112));
  const uint32_t childSpawner = datawriters::AddSpawner(&set, MilestoneSpawner(childQuads));
  datawriters::Xf1gParticleGroup nestedGroup = datawriters::NestedGroupOf(kNestedKind, 8, {12.0f});
  nestedGroup.flags |= kGroupDeferStorage;
  nestedGroup.killFlags = kKillAtLifeEnd;
  nestedGroup.slots[28] = static_cast<int32_t>(kNestedLayout.lifetime);  // SpawnValueA: the life
  nestedGroup.program.push_back({5, 1});
  datawriters::Xf1gNested nested;
  datawriters::Xf1gNestedEmitter nestedEmitter;
  nestedEmitter.flags = kNestedRatePerSecond;
  nestedEmitter.shape.kind = 1;  // a box around the particle
  nestedEmitter.shape.params = {0.25f, 0.25f, 0.25f};
  nestedEmitter.shape.paramCount = 3;
  nestedEmitter.spawners = {childSpawner};
  nested.emitters = {nestedEmitter};
  nested.spawners = {childSpawner};
  nested.children = {childQuads};
  const uint32_t nestedAt = datawriters::AddNestedGroup(&set, nestedGroup, nested);

  datawriters::Xf1gParticleEmitter emitter;
  emitter.flags = 0x10 | 0x1;  // active, births per second
  emitter.intensityDefault = 10.0f;
  emitter.shape.kind = 1;
  emitter.shape.params = {1.0f, 1.0f, 0.5f};
  emitter.shape.paramCount = 3;
  for (const uint32_t target : {quads, trail, meshes}) {
    emitter.children.push_back(datawriters::AddSpawner(&set, MilestoneSpawner(target)));
  }
  emitter.children.push_back(datawriters::AddSpawner(&set, MilestoneSpawner(nestedAt, 1.0f)));
  datawriters::AddParticleEmitter(&set, emitter);
  return file;
}

class EffectMilestoneTest : public test::GfxDeviceTest {};

TEST_F(EffectMilestoneTest, EveryGroupFamilyRunsDrawsAndGivesEverythingBack) {
  ASSERT_NE(MakeDevice(), nullptr);
  TestAllocator allocator;
  const uint32_t heapBefore = GetEffectHeapSize();
  SetEffectHeapSize(kMilestoneHeapBytes);
  CEffectSystem* system = CEffectSystem::Create(device_, &allocator);
  SetEffectHeapSize(heapBefore);
  ASSERT_NE(system, nullptr);
  ASSERT_NE(system->GetHeap(), nullptr);
  EXPECT_EQ(system->GetHeap()->size, kMilestoneHeapBytes);

  const std::vector<uint8_t> meshFile = MilestoneMeshes();
  CByteArrayInputStream meshStream;
  meshStream.Open(meshFile.data(), static_cast<uint32_t>(meshFile.size()));
  CEffectMeshContainer* meshes = CEffectMeshContainer::CreateFromStream(device_, &meshStream, &allocator);
  ASSERT_NE(meshes, nullptr);
  XF1G_FAULT_ID fault = XF1G_OK;
  CEffectData* data = test::LoadEffectBytes(datawriters::BuildXf1g(MilestoneFile()), &allocator, &fault);
  ASSERT_EQ(fault, XF1G_OK);
  CEffectObject* object = CEffectSystem::CreateEffectObject(system, data, nullptr, &allocator);
  ASSERT_NE(object, nullptr);
  object->SetMeshContainer(meshes);

  // Started by the first advance (no delay), then two seconds at 60 Hz.
  for (int frame = 0; frame < 120; ++frame) object->Advance(1.0f / 60.0f);
  auto* effect = static_cast<CParticleEffect*>(object->GetGroup(0)->GetEmitter(0));
  ParticleSet* set = effect->GetParticleSet();
  ASSERT_EQ(set->CountC, 4u);
  uint32_t live[4] = {};
  for (uint32_t g = 0; g < 4; ++g) {
    uint32_t bytes = 0;
    ParticleGroup::CountParticles(ParticleSet::Group(set, g), &live[g], &bytes);
  }
  EXPECT_EQ(live[0], 20u);  // ten a second for two seconds
  EXPECT_EQ(live[1], 8u);   // the trail's capacity
  EXPECT_EQ(live[2], 8u);   // the meshes' capacity
  // Nested: about ten particles of the last second, each with its quads.
  ParticleGroup* nested = ParticleSet::Group(set, 3);
  ParticleGroup* children = NestedChildOf(nested, 0);
  uint32_t nestedOwn = 0;
  for (EffectRecordPool* pool = nested->FirstBlock; pool != nullptr; pool = pool->Next()) nestedOwn += pool->liveCount;
  EXPECT_GE(nestedOwn, 8u);
  EXPECT_LE(nestedOwn, 10u);
  EXPECT_GT(live[3], nestedOwn);
  EXPECT_TRUE(ParticleSet::IsAlive(set));
  EXPECT_LT(system->GetHeap()->freeBytes, kMilestoneHeapBytes);
  EXPECT_EQ(MeshGroupContainer(ParticleSet::Group(set, 2)), meshes);
  EXPECT_NE(children->FirstBlock, nullptr);

  // Collected and built for a camera looking at the effect.
  CDX9EffectDisplayList* list = CDX9EffectDisplayList::Create(4096, device_, 16, 256, &allocator);
  ASSERT_NE(list, nullptr);
  CCamera camera;
  camera.Setup({0, 0, 5, 1}, {0, 0, 0, 1}, {0, 1, 0, 0}, 0.0f, 1.0f, 1.0f, 50.0f, 16.0f / 9.0f, 0.0f);
  ASSERT_TRUE(list->BeginFrame(1, &camera.params));
  list->CollectEffectObject(object);
  EffectRenderContext* context = system->GetRenderContext();
  list->EndFrame(context);
  DisplayListFrame* frame = list->CurrentFrame();
  EXPECT_GT(frame->commandCount, 0u);
  bool meshCommand = false;
  for (uint32_t i = 0; i < frame->commandCount; ++i) meshCommand = meshCommand || frame->commands[i].drawPart != nullptr;
  EXPECT_TRUE(meshCommand);

  // Drawn through both shaders into a target; the states come back.
  const std::vector<uint8_t> library = MilestoneShaderLibrary();
  CHXGLEffectShader* shader = CreateEffectShader(library.data(), static_cast<uint32_t>(library.size()), device_, nullptr);
  ASSERT_NE(shader, nullptr);
  CDX9Surface* target = MakeTarget(1280, 720);
  ASSERT_NE(target, nullptr);
  ASSERT_TRUE(device_->PushColorTargets(1, &target, true));
  device_->SetZWriteEnable(true);
  S_DX9_GD_RENDER_STATE_SET before;
  device_->GetRenderStateSet(&before);
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  for (IEffectShader* drawer : {static_cast<IEffectShader*>(shader), static_cast<IEffectShader*>(nullptr)}) {
    SCOPED_TRACE(drawer != nullptr ? "programmable" : "fixed function");
    capture_.ClearCalls();
    EXPECT_TRUE(list->Draw(context, drawer, nullptr));
    EXPECT_FALSE(Calls("DrawPrimitive").empty());
    if (drawer != nullptr) {
      EXPECT_FALSE(Calls("DrawIndexedPrimitive").empty());  // the meshes
    }
    S_DX9_GD_RENDER_STATE_SET after;
    device_->GetRenderStateSet(&after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0);
  }
  device_->EndScene();
  device_->PopRenderTargets();
  target->Release();
  shader->Release();
  list->Release();

  // The object gives its heap blocks back whole; the system the rest.
  object->Release();
  EXPECT_EQ(system->GetHeap()->freeBytes, system->GetHeap()->size);
  data->Release();
  meshes->Release();
  system->Release();
  EXPECT_EQ(allocator.LiveBlocks(), 0);
  EXPECT_EQ(device_->DeclarationList(), nullptr);
  EXPECT_EQ(device_->SurfaceList(), nullptr);
}

}  // namespace
}  // namespace hxgl
