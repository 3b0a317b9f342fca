#pragma once
// CActModuleEffectHuman: the effect module of officers, soldiers, player
// characters and summoned soldiers. So far it holds its state, its 25
// effect slots for the motion effect events and the frame's signal events;
// its frame step (continuous effects, water, weather) arrives with the rest
// of the module. Actor kinds hold it by value, so its size is part of their
// pool's block size.

#include <cstdint>

#include "game/actor/core/act_module_effect_base.h"

inline constexpr int32_t kHumanEffectSlotCount = 25;
inline constexpr int32_t kHumanSignalEventCount = 25;

class CActModuleEffectHuman : public CActModuleEffectBase {
 public:
  CActModuleEffectHuman();
  ~CActModuleEffectHuman() override;

  // 2. Ends what the module itself holds: the trail, the water state, the
  // extra effect, every slot and the signal events. Unlike the base it
  // does not stop everything the actor keys. The players' own marker
  // effect (kind 51) is not stopped yet: it arrives with the frame step.
  void Stop() override;
  ActorEffectSlot* FindFreeEffectSlot() override;  // 9

  // The signal events that fired this frame (their indices in the running
  // node's effect event list), filled in order from entry 0: the count of
  // entries that are not -1, the entry at `index` (-1 outside 0..24), a
  // new one (dropped once all 25 are taken) and clearing all to -1.
  int32_t CountSignalEvents() const;
  int32_t GetSignalEvent(int32_t index) const;
  void RecordSignalEvent(int32_t eventIndex);
  void ClearSignalEvents();

  float fallTimer = 0.0f;  // frames spent falling fast
  ActorEffectSlot slots[kHumanEffectSlotCount];
  int32_t signalEvents[kHumanSignalEventCount];
  uint32_t* extraEffect = nullptr;  // the tracked-officer pointer effect
  float waterHeight = -1.0f;        // negative: not wading
  int32_t trailEffect = -1;         // the running body-trail effect id
  uint8_t spare = 0;
};
