// An effect file ("XF1G") as the effect system meets it: read from a memory
// blob, then built into an effect object, whose groups and emitters are
// stepped, faded, sent events and asked whether they have finished, and
// whose copied particle sets must stay inside their own blocks. A refused
// file, and every object, leaves no block behind.
//
// Input: the file image.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/effect/effect_data.h"
#include "engine/effect/effect_object.h"
#include "engine/effect/particle_effect.h"
#include "tests/support/test_allocator.h"

namespace {

void Exercise(hxgl::CEffectObject* object) {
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
    hxgl::CEffectObject* object = hxgl::CEffectObject::Create(&allocator, effect, nullptr);
    if (object != nullptr) {
      Exercise(object);
      object->Release();
    }
    effect->Release();
  }
  if (allocator.LiveBlocks() != 0 || allocator.BadFrees() != 0) {
    std::fprintf(stderr, "fuzz: the effect file left blocks behind\n");
    std::abort();
  }
  return 0;
}
