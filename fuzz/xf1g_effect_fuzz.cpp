// An effect file ("XF1G") as the effect system meets it: read from a memory
// blob, then built into an effect object with an effect heap, whose groups
// and emitters are stepped, faded, sent events (parameters to every
// particle group and force field included) and asked whether they have finished; each
// particle group spawns particles through its init program, is culled and
// has its draw commands built into a small frame, and each emitter is
// cloned. The copied particle sets must stay inside their own
// blocks. A refused file, and every object, leaves no block behind.
//
// Input: the file image.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/effect/effect_camera.h"
#include "engine/effect/effect_data.h"
#include "engine/effect/effect_display_list.h"
#include "engine/effect/effect_draw_list_builder.h"
#include "engine/effect/effect_render_context.h"
#include "engine/effect/i_effect_engine.h"
#include "engine/effect/particle_vertex_writer.h"
#include "engine/effect/effect_heap.h"
#include "engine/effect/effect_object.h"
#include "engine/effect/param_block.h"
#include "engine/effect/particle_effect.h"
#include "engine/effect/particle_emitter.h"
#include "engine/effect/particle_group.h"
#include "engine/effect/particle_set.h"
#include "engine/effect/particle_spawner.h"
#include "tests/support/test_allocator.h"

namespace {

constexpr float kFuzzIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Every registered command, chained for the draw list builder.
class FuzzCollector : public hxgl::IEffectEngine {
 public:
  void Register(void* item, float depth) override { items.push_back({item, nullptr, nullptr, depth}); }
  std::vector<hxgl::DisplayListItem> items;
};

// Culls every group with a camera at the origin looking along -z and
// builds the commands (trails and chains draw their own vertices) into a
// frame with room for a few of them.
void CullAndBuild(hxgl::ParticleSet* set) {
  hxgl::CCamera base;
  base.Setup({0, 0, 5, 1}, {0, 0, -1, 1}, {0, 1, 0, 0}, 0.0f, 1.5f, 0.5f, 200.0f, 1.0f, 0.0f);
  hxgl::CEffectCamera camera;
  camera.SetFromCameraBlock(&base.params);
  FuzzCollector collector;
  for (uint32_t g = 0; g < set->CountC; ++g) {
    hxgl::ParticleGroup* group = hxgl::ParticleSet::Group(set, g);
    hxgl::OpsOf(group).CullAndCollect(group, &collector, &camera);
  }
  for (size_t i = 0; i + 1 < collector.items.size(); ++i) collector.items[i].next = &collector.items[i + 1];
  static constexpr uint32_t kVertices = 512;
  std::vector<uint8_t> staging(kVertices * hxgl::kEffectVertexBytes);
  std::vector<hxgl::FrameDrawCommand> commands(32);
  hxgl::DisplayListFrame frame{};
  frame.staging = staging.data();
  frame.vertexBufferBytes = static_cast<uint32_t>(staging.size());
  frame.commands = commands.data();
  frame.commandCapacity = static_cast<uint32_t>(commands.size());
  frame.camera.VertexWriterTable = hxgl::VertexWriterTable;
  frame.camera.ShadingVariantMap = hxgl::ShadingVariantMap;
  frame.camera.BillboardMatrix = base.params.view;
  hxgl::EffectRenderContext::SetCamera(&frame.camera, base.params.view);
  hxgl::EffectRenderContext context;
  hxgl::EffectRenderContext::Init(&context, nullptr);
  hxgl::BuildDrawList(&context, collector.items.empty() ? nullptr : collector.items.data(), &frame, 1000);
}

void ExerciseParticles(hxgl::CParticleEffect* emitter, hxgl::IMemoryAllocator* allocator,
                       hxgl::EffectBlockHeader* heap) {
  hxgl::ParticleSet* set = emitter->GetParticleSet();
  alignas(16) uint8_t owner[80] = {};
  for (uint32_t g = 0; g < set->CountC; ++g) {
    hxgl::ParticleGroup* group = hxgl::ParticleSet::Group(set, g);
    for (int i = 0; i < 12; ++i) {
      hxgl::ParticleGroup::Spawn(group, nullptr, kFuzzIdentity, kFuzzIdentity + 12, i % 2 == 0 ? owner : nullptr,
                                 0.01f * static_cast<float>(i));
    }
  }
  emitter->HandleEvent(0xFF009300u, 1);
  for (uint32_t id = 0; id < 40; ++id) {
    hxgl::ParamBlock block{};
    block.id = id;
    block.type = static_cast<uint16_t>(id & 1);
    block.Value = 0x3F000000u + id;
    emitter->HandleEvent(0xFF009506u, reinterpret_cast<uintptr_t>(&block));
    emitter->HandleEvent(0xFF009306u, reinterpret_cast<uintptr_t>(&block));
    // Force fields, every one and the first alone: only a compound with a
    // transform takes these.
    emitter->HandleEvent(0xFF009406u, reinterpret_cast<uintptr_t>(&block));
    emitter->HandleEvent(0x00009406u, reinterpret_cast<uintptr_t>(&block));
  }
  // Nested groups pass inner events to their own lists (sub-code 7): a
  // colour to every child's particles, a spawner and a force field reset.
  hxgl::ParamBlock colour{};
  colour.id = 15;
  colour.Value = 0x80FF40C0u;
  for (const uint32_t inner : {0xFF009506u, 0xFF009201u, 0xFF009401u, 0x00009300u}) {
    hxgl::ParamBlock forward{};
    forward.id = inner;
    forward.Value = inner == 0xFF009506u ? reinterpret_cast<uintptr_t>(&colour) : 1;
    emitter->HandleEvent(0xFF009307u, reinterpret_cast<uintptr_t>(&forward));
  }
  emitter->HandleEvent(0xFF009300u, 1);
  // Emitters and spawners: on, an amount, parameters (not the two that
  // carry addresses), requests.
  emitter->HandleEvent(0xFF009100u, 1);
  emitter->HandleEvent(0xFF009104u, 0x40400000u);  // 3.0
  for (uint32_t id = 2; id < 40; ++id) {
    hxgl::ParamBlock block{};
    block.id = id;
    block.type = static_cast<uint16_t>(id & 1);
    block.Value = id;
    emitter->HandleEvent(0xFF009106u, reinterpret_cast<uintptr_t>(&block));
    emitter->HandleEvent(0xFF009206u, reinterpret_cast<uintptr_t>(&block));
  }
  // Attached-point shapes take a binding (words kept by the effect).
  const int32_t corners[4] = {0, 0, 4, 4};
  const hxgl::ShapeResourceBinding binding{{nullptr, nullptr}, {1, 2}, corners, nullptr, {1, 1}};
  emitter->HandleEvent(0xFF00910Cu, reinterpret_cast<uintptr_t>(&binding));
  const hxgl::EmitRequest requests[] = {
      {2, hxgl::kEmitRequestOn, {}, kFuzzIdentity + 12, nullptr},
      {1, hxgl::kEmitRequestMatrix | hxgl::kEmitRequestAtPoint, {}, kFuzzIdentity, kFuzzIdentity + 12},
  };
  for (const hxgl::EmitRequest& request : requests) {
    hxgl::ParticleSet::EmitOnRequest(set, &request);
    emitter->HandleEvent(0xFF009105u, reinterpret_cast<uintptr_t>(&request));
  }
  emitter->Advance(0.1f);
  emitter->Advance(0.1f);
  CullAndBuild(set);
  uint32_t live = 0;
  uint32_t bytes = 0;
  emitter->CountParticles(&live, &bytes);
  for (uint32_t g = 0; g < set->CountC; ++g) {
    hxgl::ParticleGroup* group = hxgl::ParticleSet::Group(set, g);
    hxgl::OpsOf(group).ReleaseDetached(group);
    for (hxgl::EffectRecordPool* pool = group->FirstBlock; pool != nullptr; pool = pool->Next()) {
      if (hxgl::Particle* particle = pool->UsedHead()) hxgl::OpsOf(group).RunReleaseProgram(group, particle);
    }
  }
  hxgl::CEffect* copy = emitter->Clone(emitter->GetOwnerGroup(), allocator, heap);
  if (copy != nullptr) {
    copy->Advance(0.1f);
    copy->Destroy();
  }
  emitter->HandleEvent(0xFF009301u, 0);
}

void Exercise(hxgl::CEffectObject* object, hxgl::IMemoryAllocator* allocator, hxgl::EffectBlockHeader* heap) {
  for (uint32_t g = 0; g < object->GetGroupCount(); ++g) {
    hxgl::CEffectContainer* group = object->GetGroup(g);
    for (uint32_t e = 0; e < group->GetEmitterCount(); ++e) {
      ExerciseParticles(static_cast<hxgl::CParticleEffect*>(group->GetEmitter(e)), allocator, heap);
    }
  }
  object->Prewarm();
  object->SetParam0(1.0f);
  for (int step = 0; step < 3; ++step) object->Advance(0.25f);
  object->BeginFade();
  object->Advance(0.5f);
  for (uint32_t g = 0; g < object->GetGroupCount(); ++g) {
    hxgl::CEffectContainer* group = object->GetGroup(g);
    volatile bool finished = group->IsFinished();
    (void)finished;
    for (uint32_t e = 0; e < group->GetEmitterCount(); ++e) {
      auto* emitter = static_cast<hxgl::CParticleEffect*>(group->GetEmitter(e));
      if (emitter->GetParticleSet()->Owner != emitter) std::abort();
    }
  }
  object->Rewind();
  object->SendToFirstEmitter(0, nullptr, 1, 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  TestAllocator allocator;
  hxgl::CByteArrayInputStream stream;
  stream.Open(data, static_cast<uint32_t>(size));
  hxgl::CEffectData* effect = hxgl::CEffectData::CreateFromStream(&stream, &allocator);
  if (effect != nullptr) {
    hxgl::EffectBlockHeader* heap = hxgl::EffectHeap::Create(1 << 16, &allocator);
    hxgl::CEffectObject* object = hxgl::CEffectObject::Create(&allocator, effect, heap);
    if (object != nullptr) {
      Exercise(object, &allocator, heap);
      object->Release();
    }
    if (heap != nullptr && heap->freeBytes != heap->size) {
      std::fprintf(stderr, "fuzz: particle storage stayed in the effect heap\n");
      std::abort();
    }
    hxgl::EffectHeap::Destroy(heap);
    effect->Release();
  }
  if (allocator.LiveBlocks() != 0 || allocator.BadFrees() != 0) {
    std::fprintf(stderr, "fuzz: the effect file left blocks behind\n");
    std::abort();
  }
  return 0;
}
