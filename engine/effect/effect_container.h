#pragma once
// hxgl::CEffectContainer: one emitter group of an effect object: a world
// matrix, its own clock and the emitters read from one group record of the
// effect file. As an IModelAttachment it gives its emitters their frame,
// and it may itself hang under a model node (its parent).

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/scene/model_attachment.h"

namespace hxgl {

class CEffect;
class IMemoryAllocator;
struct EffectBlockHeader;

inline constexpr uint32_t kEffectGroupPlaying = 0x1;
inline constexpr uint32_t kEffectGroupStarted = 0x2;
inline constexpr uint32_t kEffectGroupDrawn = 0x1;

// The event codes the senders use: 0x91 addresses the particle emitters,
// 0x93 and 0x95 the particle groups; top byte 0xFF every element.
inline constexpr uint32_t kEffectEventEmitterValue = 0xFFFF9105u;
inline constexpr uint32_t kEffectEventEmitterParam = 0xFFFF9106u;
inline constexpr uint32_t kEffectEventGroupEnd = 0xFFFF950Au;
inline constexpr uint32_t kEffectEventFirstGroupMotion = 0x00009308u;
inline constexpr uint32_t kEffectParamType = 0x10004u;

class CEffectContainer : public IModelAttachment {
 public:
  static constexpr uint32_t kAttachmentCount = 12;
  static constexpr uint32_t kFloatParamCount = 12;

  CEffectContainer();
  // Runs Clear.
  ~CEffectContainer() override;

  // Reads the group record at `record` and builds its emitters; the address
  // behind the record's last emitter entry, or null when an emitter kind is
  // not a particle effect or an emitter cannot be built (the emitters built
  // so far stay, counted, for Clear).
  const uint8_t* Load(const uint8_t* record, IMemoryAllocator* allocator, EffectBlockHeader* heap);
  // Nothing unless playing; the clock runs from the first call, the
  // emitters only once the start delay has been reached.
  void Advance(float dt);
  bool IsFinished() const;
  // Destroys every emitter and frees the array.
  void Clear();

  // The event senders; each emitter gets its own block.
  void SendValue(uint32_t value);
  void SendPointer(uint32_t value, const void* pointer);
  void SendPointerPair(uint32_t value, const void* pointer, const void* second);
  // Index 0..11 maps to parameter ids 4, 3, 5, 6, ..., 14; others ignored.
  void SetFloatParam(uint32_t index, float value);
  void ClearParams();
  void SendEnd();
  // Sends `code` with a copy of `block` to every emitter.
  void SendToEmitters(uint32_t code, const struct EffectEventBlock& block);

  // IModelAttachment.
  void GetNodeMatrix(uint32_t node, S_MATRIX44* out) const override;
  void GetNodeInverseMatrix(uint32_t node, S_MATRIX44* out) const override;
  void MultiplyByNodeMatrix(uint32_t node, S_MATRIX44* out, const S_MATRIX44* m) const override;
  void GetNodeState(uint32_t node, S_MATRIX44* out) const override;
  S_MATRIX44* GetNodeMatrixPointer(uint32_t node) override;

  IModelAttachment* parent = nullptr;
  uint32_t nodeIndex = 0;  // added to every node number asked of the parent
  float elapsed = 0.0f;
  float startDelay = 0.0f;
  float lifetime = -1.0f;  // below 0: endless
  uint32_t stateFlags = kEffectGroupPlaying;
  S_MATRIX44 world{};
  uint32_t extraLife = 0;  // frames added to every new particle's life
  uint32_t displayFlags = 3;
  // Entry 0 the group itself, 1 the effect system's camera, 2..11 free.
  IModelAttachment* attachments[kAttachmentCount] = {};

  CEffect* GetEmitter(uint32_t i) const { return i < emitterCount_ ? emitters_[i] : nullptr; }
  uint32_t GetEmitterCount() const { return emitterCount_; }

 private:
  // The parent's node product or the world matrix.
  void FrameMatrix(uint32_t node, S_MATRIX44* out) const;

  IMemoryAllocator* allocator_ = nullptr;
  CEffect** emitters_ = nullptr;
  uint32_t emitterCount_ = 0;
};

}  // namespace hxgl
