#pragma once
// CActModuleEffectItem: the effect module of items and dropped weapons. An
// item lands with a sound, flashes once the first time it is shown and
// glows while it is shown; the glow starts again each time it reappears.
// Actor kinds hold it by value, so its size is part of their pool's block
// size.

#include <cstdint>

#include "game/actor/core/act_module_effect_base.h"

// Effect flags: the first-show flash has played (never again for this
// actor), the glow is running.
inline constexpr uint32_t kItemFirstShowPlayed = 0x1;
inline constexpr uint32_t kItemGlowRunning = 0x2;

inline constexpr int32_t kItemLandSound = 94;
inline constexpr int32_t kItemFirstShowEffect = 1398;
inline constexpr int32_t kItemGlowEffect = 1419;
inline constexpr int32_t kItemEffectKind = 54;

class CActModuleEffectItem : public CActModuleEffectBase {
 public:
  CActModuleEffectItem() = default;
  ~CActModuleEffectItem() override;

  void Start() override;   // 1: the landing sound at the item
  void Update() override;  // 3: the flash and the glow while shown
};
