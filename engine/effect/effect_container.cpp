// Sections: construction and loading, the clock, events, node queries.

#include "engine/effect/effect_container.h"

#include <cstring>

#include "engine/core/math/matrix_product.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/effect/effect.h"
#include "engine/effect/effect_alloc_tag.h"
#include "engine/effect/particle_effect.h"
#include "engine/effect/xf1g_records.h"

namespace hxgl {

namespace {

// Maps a parameter index to the id sent to emitters. The first two are swapped, 0 to 4 and 1 to 3;
// from index 2 on the id is index + 3, so 11 gives 14.
constexpr uint32_t kFloatParamIds[CEffectContainer::kFloatParamCount] = {4, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
constexpr uint32_t kPointerType = 2;
constexpr uint32_t kPointerPairType = 10;

uint64_t PointerWord(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

// Puts the float's bits in the low half and zeros above: 1.0 becomes 0x3F800000.
uint64_t FloatWord(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}

}  // namespace

// ------------------------------------------- construction and loading ---

CEffectContainer::CEffectContainer() { attachments[0] = this; }

CEffectContainer::~CEffectContainer() { Clear(); }

// Reads the group record, then for each emitter a 4-byte kind and its own record. Returns the
// address behind the last one, or null on failure, when the emitters built so far stay in place
// for Clear.
const uint8_t* CEffectContainer::Load(const uint8_t* record, IMemoryAllocator* allocator,
                                      EffectBlockHeader* heap) {
  allocator_ = allocator;
  attachments[0] = this;
  Xf1gGroupRecord group;
  std::memcpy(&group, record, sizeof(group));
  std::memcpy(&world, group.world, sizeof(world));
  elapsed = group.elapsed;
  startDelay = group.startDelay;
  lifetime = group.lifetime;
  stateFlags = group.stateFlags;
  const uint32_t count = group.emitterCount;
  emitterCount_ = 0;
  if (count > 0) {
    // Multiplied in 64 bits, so a large count is refused rather than cut to a small allocation.
    const uint64_t bytes = sizeof(CEffect*) * uint64_t{count};
    emitters_ = bytes > 0x7FFFFFFFu || allocator == nullptr
                    ? nullptr
                    : static_cast<CEffect**>(allocator->AllocZeroed(static_cast<uint32_t>(bytes),
                                                                    EffectAllocTag));
    if (emitters_ == nullptr) return nullptr;
  }
  const uint8_t* position = record + sizeof(Xf1gGroupRecord);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t kind = 0;
    std::memcpy(&kind, position, sizeof(kind));
    // An unknown kind ends the load: its record length is not known, so the next emitter could not
    // be found.
    if (kind != kXf1gEmitterParticleEffect) return nullptr;
    position += sizeof(kind);
    CParticleEffect* emitter = CParticleEffect::CreateFromRecord(this, &position, allocator, heap);
    if (emitter == nullptr) return nullptr;
    // The count grows only after a successful build, so loops over the emitters never meet an
    // empty entry.
    emitters_[emitterCount_++] = emitter;
  }
  return position;
}

void CEffectContainer::Clear() {
  // Emitters go before the array that lists them. Resetting both members makes a second call, such
  // as the destructor's, harmless.
  for (uint32_t i = 0; i < emitterCount_; ++i) {
    if (emitters_[i] != nullptr) emitters_[i]->Destroy();
  }
  if (emitters_ != nullptr && allocator_ != nullptr) allocator_->Free(emitters_);
  emitters_ = nullptr;
  emitterCount_ = 0;
}

// ------------------------------------------------------------ the clock ---

void CEffectContainer::Advance(float dt) {
  if ((stateFlags & kEffectGroupPlaying) == 0) return;
  elapsed += dt;
  // The started flag is not cleared here, so it holds from then on. With a delay of 0.5 and steps
  // of 0.2 it is set on the third call, and the emitters then get the whole 0.2, not just the part
  // past the delay.
  if (startDelay <= elapsed) stateFlags |= kEffectGroupStarted;
  if ((stateFlags & kEffectGroupStarted) == 0) return;
  for (uint32_t i = 0; i < emitterCount_; ++i) emitters_[i]->Advance(dt);
}

bool CEffectContainer::IsFinished() const {
  if ((stateFlags & kEffectGroupPlaying) == 0) return true;
  // A lifetime of 0 or more is compared with elapsed, which includes the start delay. A negative
  // one means no time limit: the group then ends when no emitter is both active and alive.
  if (lifetime >= 0.0f) return lifetime <= elapsed;
  for (uint32_t i = 0; i < emitterCount_; ++i) {
    if (emitters_[i]->IsActive() && emitters_[i]->IsAlive()) return false;
  }
  return true;
}

// --------------------------------------------------------------- events ---

void CEffectContainer::SendToEmitters(uint32_t code, const EffectEventBlock& block) {
  for (uint32_t i = 0; i < emitterCount_; ++i) {
    EffectEventBlock copy = block;  // an emitter may write into its block
    // The argument is the address of a local copy, valid only during the call, so an emitter must
    // not keep it.
    emitters_[i]->HandleEvent(code, PointerWord(&copy));
  }
}

void CEffectContainer::SendValue(uint32_t value) {
  SendToEmitters(kEffectEventEmitterValue, EffectEventBlock{value, 0, 0, 0});
}

void CEffectContainer::SendPointer(uint32_t value, const void* pointer) {
  SendToEmitters(kEffectEventEmitterValue, EffectEventBlock{value, kPointerType, PointerWord(pointer), 0});
}

void CEffectContainer::SendPointerPair(uint32_t value, const void* pointer, const void* second) {
  SendToEmitters(kEffectEventEmitterValue,
                 EffectEventBlock{value, kPointerPairType, PointerWord(pointer), PointerWord(second)});
}

void CEffectContainer::SetFloatParam(uint32_t index, float value) {
  if (index >= kFloatParamCount) return;
  SendToEmitters(kEffectEventEmitterParam, EffectEventBlock{kFloatParamIds[index], kEffectParamType, FloatWord(value), 0});
}

void CEffectContainer::ClearParams() {
  // Ids 2 and 21 are not in kFloatParamIds, so SetFloatParam cannot send them.
  SendToEmitters(kEffectEventEmitterParam, EffectEventBlock{2, kEffectParamType, FloatWord(0.0f), 0});
  SendToEmitters(kEffectEventEmitterParam, EffectEventBlock{21, kEffectParamType, FloatWord(0.0f), 0});
}

void CEffectContainer::SendEnd() { SendToEmitters(kEffectEventGroupEnd, EffectEventBlock{0, 0, 0, 0}); }

// --------------------------------------------------------- node queries ---

void CEffectContainer::FrameMatrix(uint32_t node, S_MATRIX44* out) const {
  if (parent != nullptr) {
    // The parent numbers its nodes from its own base, so this group's offset is added: node 2 with
    // nodeIndex 3 asks for node 5. The group's world matrix applies first, then the parent's node.
    // Without a parent the node number has no effect.
    parent->MultiplyByNodeMatrix(node + nodeIndex, out, &world);
  } else {
    *out = world;
  }
}

void CEffectContainer::GetNodeMatrix(uint32_t node, S_MATRIX44* out) const { FrameMatrix(node, out); }

void CEffectContainer::GetNodeInverseMatrix(uint32_t node, S_MATRIX44* out) const {
  S_MATRIX44 frame;
  FrameMatrix(node, &frame);
  // The affine inverse is right only while the frame has no projective part.
  MatrixInverseAffine(&frame, out);
}

void CEffectContainer::MultiplyByNodeMatrix(uint32_t node, S_MATRIX44* out, const S_MATRIX44* m) const {
  S_MATRIX44 frame;
  FrameMatrix(node, &frame);
  MatrixProduct(out, m, &frame);
}

void CEffectContainer::GetNodeState(uint32_t node, S_MATRIX44* out) const { GetNodeMatrix(node, out); }

// Under a parent the node matrix is a computed product with no storage to point at, so callers
// must handle null and use GetNodeMatrix. Without one, writing through the pointer moves the whole
// group.
S_MATRIX44* CEffectContainer::GetNodeMatrixPointer(uint32_t) { return parent != nullptr ? nullptr : &world; }

}  // namespace hxgl
