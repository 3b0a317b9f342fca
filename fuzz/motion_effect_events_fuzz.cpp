// A motion node's effect event list from outside bytes played into a human
// effect module's 25 slots, then three slot steps: every record decoded,
// any window, restart and frame offset, slot and one-shot paths, end and
// signal events. Slots must hold live handles or be free afterwards.
//
// Input: a 7-byte header (u16 frame, u8 frame step in quarters, u32 action
// flag word) and then 40-byte event records; a trailing partial record is
// not part of the list.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/support/fuzz_world.h"
#include "game/actor/action/act_module_action_mot_node_common.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/effect/act_module_effect_human.h"
#include "game/actor/effect/motion_effect_events.h"

namespace {

class FuzzEventAction : public CActModuleActionMotNodeCommon {
 public:
  bool TestCondition(int32_t) override { return false; }
  void LoadNodeTables() override {}
};

using FuzzEventActor =
    CActDataTmpl<FuzzEventAction, CActModuleCollisionBase, CActModuleInputBase, CActModuleModelBase,
                 CActModuleMotionBase, CActModulePositionBase, CActModuleEffectHuman, CActModuleBehaviorBase,
                 CActModuleStatusBase>;

uint32_t g_handles[64];
uint32_t g_nextHandle = 0;

void InstallFuzzEffectManager() {
  static ActorServices services;
  services = ActorServices{};
  services.remapEffectId = [](int32_t number) { return number >= 0 && number <= 2680 ? number : -1; };
  services.isEffectRootLoaded = [](int32_t id) { return id < 1000; };
  services.footstepTypeOfEffect = [](int32_t id) { return id == 1420 ? 0 : -1; };
  services.requestActionEffect = [](const ActionEffectRequest*, int32_t id, int32_t) -> uint32_t* {
    if (id % 5 == 0) return nullptr;
    uint32_t* handle = &g_handles[g_nextHandle++ % 64];
    *handle = static_cast<uint32_t>(id);
    return handle;
  };
  InstallActorServices(&services);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kHeader = 7;
  if (size < kHeader) return 0;
  fuzz::EnsureWorld();
  InstallFuzzEffectManager();
  uint16_t frame = 0;
  uint32_t flags = 0;
  std::memcpy(&frame, data, 2);
  const float step = static_cast<float>(data[2]) / 4.0f;
  std::memcpy(&flags, data + 3, 4);

  const size_t count = (size - kHeader) / kMotionEffectEventBytes;
  std::vector<const uint8_t*> rows;
  for (size_t i = 0; i < count && i < 0xFFFF; ++i) rows.push_back(data + kHeader + i * kMotionEffectEventBytes);
  MotNodeEventList list;
  list.rows = rows.data();
  list.count = static_cast<uint16_t>(rows.size());
  list.total = static_cast<uint32_t>(rows.size());
  MotNodeRecord node;
  node.nodeId = 7;
  node.effectEvents = &list;

  FuzzEventActor actor;
  actor.status.owner = &actor;
  actor.status.index = 3;
  actor.effect.status = &actor.status;
  actor.action.currentNode = &node;
  actor.action.actionTime = static_cast<float>(frame);
  actor.action.frameStep = step;
  actor.action.actionFlags = flags;
  MotionEffectEventRules rules;
  rules.context = &actor.effect;
  rules.recordSignal = [](void* context, int32_t index) {
    static_cast<CActModuleEffectHuman*>(context)->RecordSignalEvent(index);
  };
  PlayMotionEffectEvents(&actor.effect, actor.effect.slots, rules);
  for (int32_t i = 0; i < 3; ++i) StepEffectSlots(&actor.effect, actor.effect.slots);
  for (const ActorEffectSlot& slot : actor.effect.slots) {
    if (!slot.IsFree() && EffectHandleId(slot.effect) > kLastLiveEffectId) std::abort();
  }
  if (actor.effect.CountSignalEvents() > kHumanSignalEventCount) std::abort();
  return 0;
}
