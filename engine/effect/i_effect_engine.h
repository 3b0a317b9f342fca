#pragma once
// hxgl::IEffectEngine: what a particle group calls to hand the draw item of a
// particle, with its depth, to whatever collects the frame's draw items. The
// effect channel's register answers it on the channel's worker thread.

namespace hxgl {

class IEffectEngine {
 public:
  virtual ~IEffectEngine() = default;
  // Slot 1: registers `item` in the current display list at `depth`.
  virtual void Register(void* item, float depth) = 0;

 protected:
  IEffectEngine() = default;
  IEffectEngine(const IEffectEngine&) = default;
  IEffectEngine& operator=(const IEffectEngine&) = default;
};

}  // namespace hxgl
