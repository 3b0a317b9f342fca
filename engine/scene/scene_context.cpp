#include "engine/scene/scene_context.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/math/fast_trig.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"

namespace hxgl {

namespace {

constexpr AllocTag kContextTag = MakeAllocTag(ALLOC_KIND_DISPLAY_LIST);  // kind 7: scene resources

// The narrowest cosine band a spot cone's edge fades over. Equal angles
// (both 0 when a light's description gives none) leave no band, and
// 1 / band would write an infinite falloff scale and offset into the
// record: such a cone gets a hard edge at its inner angle instead, the
// light fading out over this band (2.5 degrees of cone angle for a cone
// of no width, a twentieth of a degree for one of 60 degrees).
constexpr float kHardConeEdgeBand = 1.0f / 4096.0f;

uint32_t DataBytes(uint32_t capacity) {
  uint32_t bytes = 0;
  for (uint32_t k = 0; k < kSceneLightKinds; ++k) bytes += kSceneLightBytes[k] * SceneLightCount(capacity, k);
  return bytes + ((capacity & kSceneAmbientBit) != 0 ? 16 : 0);
}

}  // namespace

CSceneContext* CSceneContext::Create(IMemoryAllocator* allocator, uint32_t capacity) {
  if (allocator == nullptr) {
    CDX9System* system = GetGlobalSystem();
    if (system == nullptr) return nullptr;
    allocator = system->GetAllocator();
  }
  const uint32_t head = (DataBytes(capacity) + 15) & ~15u;
  void* block = allocator->AllocAligned(head + sizeof(CSceneContext), 16, kContextTag);
  if (block == nullptr) return nullptr;
  std::memset(block, 0, head);
  auto* context = new (static_cast<uint8_t*>(block) + head) CSceneContext();
  context->refCount_ = 1;
  context->allocator = allocator;
  context->data = static_cast<uint8_t*>(block);
  context->capacityWord = capacity;
  return context;
}

void CSceneContext::Destroy() {
  IMemoryAllocator* owner = allocator;
  void* block = data;
  this->~CSceneContext();
  owner->Free(block);
}

uint32_t CSceneContext::OffsetOf(uint32_t kind) const {
  uint32_t offset = 0;
  for (uint32_t k = 0; k < kind; ++k) offset += kSceneLightBytes[k] * SceneLightCount(capacityWord, k);
  return offset;
}

float* CSceneContext::Lights(uint32_t kind) const {
  if (kind >= kSceneLightKinds || SceneLightCount(capacityWord, kind) == 0) return nullptr;
  return reinterpret_cast<float*>(data + OffsetOf(kind));
}

float* CSceneContext::Ambient() const {
  if ((capacityWord & kSceneAmbientBit) == 0) return nullptr;
  return reinterpret_cast<float*>(data + OffsetOf(kSceneLightKinds));
}

void BuildLightState(S_SHADER_SCENE* state, const CSceneContext* context) {
  for (uint32_t k = 0; k < kSceneLightKinds; ++k) {
    // A use count above the capacity would read past the light data.
    const uint32_t used = SceneLightCount(context->useWord, k);
    const uint32_t room = SceneLightCount(context->capacityWord, k);
    state->lightCounts[k] = used < room ? used : room;
    state->lights[k] = context->Lights(k);
  }
  const float* ambient = (context->useWord & kSceneAmbientBit) != 0 ? context->Ambient() : nullptr;
  if (ambient != nullptr) {
    std::memcpy(state->ambient, ambient, 16);
  } else {
    std::memset(state->ambient, 0, 16);
  }
}

void SetSceneAmbient(CSceneContext* context, const float colour[4]) {
  float* ambient = context->Ambient();
  if (ambient == nullptr) return;
  context->useWord |= kSceneAmbientBit;
  std::memcpy(ambient, colour, 16);
}

void SetSpotLightCone(float* record, float outer, float inner) {
  const float cosInner = FastCos(inner * 0.5f);
  float band = cosInner - FastCos(outer * 0.5f);
  if (std::fabs(band) < kHardConeEdgeBand) band = kHardConeEdgeBand;
  const float d = 1.0f / band;
  record[20] = cosInner * d;
  record[21] = outer;
  record[22] = inner;
  record[23] = d;
}

}  // namespace hxgl
