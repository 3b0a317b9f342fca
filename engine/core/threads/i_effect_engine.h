#pragma once
// hxgl::IEffectEngine: what an effect calls to register itself in the
// display list being built. The effect channel's register answers it on the
// channel's worker thread.

namespace hxgl {

class IEffectEngine {
 public:
  virtual ~IEffectEngine() = default;
  // Registers `effect` in the current display list with `value`.
  virtual void RegisterEffect(void* effect, float value) = 0;

 protected:
  IEffectEngine() = default;
  IEffectEngine(const IEffectEngine&) = default;
  IEffectEngine& operator=(const IEffectEngine&) = default;
};

}  // namespace hxgl
