/*
 * Forwards a view's two effect passes to the effect root, looked up afresh on each call.
 */
#include "game/app/effect_root_draws.h"

#include "game/effect/effect_root.h"

namespace {

class EffectRootDraws final : public IEffectRootDraws {
 public:
  void DrawEffects(int32_t view) override {
    // Unchecked, the cast would turn view -1 into 4,294,967,295.
    if (Effect::g_pEffectRoot != nullptr && view >= 0) {
      Effect::g_pEffectRoot->DrawMainEffects(static_cast<uint32_t>(view), nullptr);
    }
  }
  void DrawSecondEffects(int32_t view) override {
    if (Effect::g_pEffectRoot != nullptr && view >= 0) {
      Effect::g_pEffectRoot->DrawOverlayEffects(static_cast<uint32_t>(view), nullptr);
    }
  }
  void DrawOverlays() override {}
};

EffectRootDraws g_draws;

}  // namespace

// Static storage: callers must not delete it.
IEffectRootDraws* GetEffectRootDraws() { return &g_draws; }
