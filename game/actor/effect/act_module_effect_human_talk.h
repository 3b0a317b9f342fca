#pragma once
// CActModuleEffectHumanTalk: the effect module of talking event actors.
// It keeps no continuous effects; it only ends the speech effect shown
// over its actor once the actor stops talking. Actor kinds hold it by
// value, so its size is part of their pool's block size.

#include <cstdint>

#include "game/actor/effect/act_module_effect_human_common.h"

class CActModuleEffectHumanTalk : public CActModuleEffectHumanCommon {
 public:
  CActModuleEffectHumanTalk() = default;
  ~CActModuleEffectHumanTalk() override;

  void Stop() override;              // 2: ends the talk effect
  void UpdateStates() override {}    // 11
  // 12. Shown and not flagged 0x40: kinds 57..66 keep the effect while
  // the talk system has them talking, players always keep it, others lose
  // it once the talk window closes. Hidden or flagged: it ends.
  void UpdateTalk() override;

  uint32_t* talkEffect = nullptr;  // the speech effect's handle

 private:
  void EndTalkEffect();
};
