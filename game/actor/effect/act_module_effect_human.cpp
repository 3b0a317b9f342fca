#include "game/actor/effect/act_module_effect_human.h"

#include "game/actor/effect/motion_effect_events.h"

CActModuleEffectHuman::CActModuleEffectHuman() { ClearSignalEvents(); }

// The destructor out of line keeps the class's virtual table in this file.
CActModuleEffectHuman::~CActModuleEffectHuman() = default;

void CActModuleEffectHuman::Stop() {
  trailEffect = -1;
  waterHeight = 0.0f;
  spare = 0;
  // A handle kept past Stop would name a manager entry that may be reused.
  ActorEffectSlot extra;
  extra.effect = extraEffect;
  ReleaseEffectSlot(&extra, 0);
  extraEffect = nullptr;
  for (ActorEffectSlot& slot : slots) ReleaseEffectSlot(&slot, 0);
  ClearSignalEvents();
  effectFlags = 0;
  effectFlags2 = 0;
}

ActorEffectSlot* CActModuleEffectHuman::FindFreeEffectSlot() { return FirstFreeEffectSlot(slots); }

int32_t CActModuleEffectHuman::CountSignalEvents() const {
  int32_t count = 0;
  for (const int32_t value : signalEvents) count += value != -1 ? 1 : 0;
  return count;
}

int32_t CActModuleEffectHuman::GetSignalEvent(int32_t index) const {
  return index >= 0 && index < kHumanSignalEventCount ? signalEvents[index] : -1;
}

void CActModuleEffectHuman::RecordSignalEvent(int32_t eventIndex) {
  for (int32_t& value : signalEvents) {
    if (value == -1) {
      value = eventIndex;
      return;
    }
  }
}

void CActModuleEffectHuman::ClearSignalEvents() {
  for (int32_t& value : signalEvents) value = -1;
}
