// A motion node's effect event list from outside bytes played into a human
// effect module's 25 slots, then three slot steps: every record decoded,
// any window, restart and frame offset, slot and one-shot paths, end and
// signal events, a list whose first and count disagree with its rows, a
// held actor playing its holder's list, a model with a draw object and
// effect handles whose ids come from the input. Afterwards no slot may hold
// a dead handle, and every attach bone is a node the model has or -1.
// With mode 0x10 the list runs through the modules' own frame steps
// instead: the human's, a vehicle's and an arms' Update over three frames,
// with their water, marker and sound steps, and the human's body trail
// from a trail record (a kind-28 added state) made of the input's last 16
// bytes when there are 16 past the header; every requested effect id is
// then one the manager knows.
//
// Input: a 12-byte header and then 40-byte event records; a trailing
// partial record is not part of the list. Header: u16 frame, u8 frame step
// in quarters, u32 action flag word, u8 the list's first row, i8 added to
// the record count to make the list's count, u8 modes (0x1 held by a
// holder, 0x2 the holder is not a unit actor, 0x4 the model has a draw
// object, 0x8 every effect takes the slot path, 0x10 the modules' frame
// steps, 0x20 with hidden models), u16 added to every
// handle's effect id.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/support/fuzz_world.h"
#include "game/actor/action/act_add_state.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_pair_registry.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/behaviour/act_module_behavior_arms.h"
#include "game/actor/effect/act_module_effect_arms.h"
#include "game/actor/effect/act_module_effect_human.h"
#include "game/actor/effect/act_module_effect_vehicle.h"
#include "game/actor/effect/motion_effect_events.h"
#include "game/actor/effect/motion_trail.h"
#include "tests/support/actor_fakes.h"

namespace {

constexpr int32_t kFuzzNodeCount = 6;

// A motion-node action, so the trail reader finds its added states.
class FuzzEventAction : public CActModuleActionMotNode {
 public:
  bool TestCondition(int32_t) override { return false; }
  void LoadNodeTables() override {}
  // The frame steps read more states: the action flag word's low bits
  // stand for states 0..31 besides the held state.
  bool TestActionState(int32_t code) override {
    if (code == 31) return held;
    return code >= 0 && code < 31 && ((static_cast<uint32_t>(actionFlags) >> code) & 1) != 0;
  }
  bool held = false;
};

class FuzzEventModel : public CActModuleModelBase {
 public:
  CActModelObjectBase* GetDrawModelObject() override { return drawObject; }
  int32_t GetNodeCount(bool) override { return kFuzzNodeCount; }
  bool IsDrawRequested() override { return shown; }
  CActModelObjectBase* drawObject = nullptr;
  bool shown = true;
};

using FuzzEventActor =
    CActDataTmpl<FuzzEventAction, CActModuleCollisionBase, CActModuleInputBase, FuzzEventModel,
                 CActModuleMotionBase, CActModulePositionBase, CActModuleEffectHuman, CActModuleBehaviorBase,
                 CActModuleStatusBase>;

template <typename Effect, typename Behavior = CActModuleBehaviorBase>
using FuzzModuleActor =
    CActDataTmpl<FuzzEventAction, CActModuleCollisionBase, CActModuleInputBase, FuzzEventModel,
                 CActModuleMotionBase, CActModulePositionBase, Effect, Behavior, CActModuleStatusBase>;

uint32_t g_handles[64];
uint32_t g_nextHandle = 0;
uint16_t g_handleBias = 0;

void InstallFuzzEffectManager() {
  static ActorServices services;
  services = ActorServices{};
  UseFakeActorKinds(&services);
  services.remapEffectId = [](int32_t number) { return number >= 0 && number <= 2680 ? number : -1; };
  services.isEffectRootLoaded = [](int32_t id) { return id < 1000; };
  services.footstepTypeOfEffect = [](int32_t id) { return id == 1420 ? 0 : -1; };
  services.requestActionEffect = [](const ActionEffectRequest* request, int32_t id, int32_t bone) -> uint32_t* {
    // A free effect has no bone; an attached one only a node the model has.
    if (request->drawObject == nullptr && bone != -1) std::abort();
    if (bone != -1 && (bone < 0 || bone >= kFuzzNodeCount)) std::abort();
    if (id < 0 || id > kLastEffectNumber) std::abort();
    if (id % 5 == 0) return nullptr;
    uint32_t* handle = &g_handles[g_nextHandle++ % 64];
    *handle = static_cast<uint32_t>(static_cast<uint16_t>(id + g_handleBias));
    return handle;
  };
  InstallActorServices(&services);
}

template <typename Actor>
void WireFuzzActor(Actor* actor, int32_t index, const MotNodeRecord* node, float frame, float step,
                   uint32_t flags) {
  actor->status.owner = actor;
  actor->status.index = index;
  actor->effect.status = &actor->status;
  actor->action.currentNode = node;
  actor->action.actionTime = frame;
  actor->action.frameStep = step;
  actor->action.actionFlags = flags;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kHeader = 12;
  if (size < kHeader) return 0;
  fuzz::EnsureWorld();
  InstallFuzzEffectManager();
  uint16_t frame = 0;
  uint32_t flags = 0;
  std::memcpy(&frame, data, 2);
  const float step = static_cast<float>(data[2]) / 4.0f;
  std::memcpy(&flags, data + 3, 4);
  const uint8_t first = data[7];
  const int32_t countDelta = static_cast<int8_t>(data[8]);
  const uint8_t modes = data[9];
  std::memcpy(&g_handleBias, data + 10, 2);

  // The row array holds `total` rows, as the motion data's does; first and
  // count may say otherwise.
  const size_t records = std::min<size_t>((size - kHeader) / kMotionEffectEventBytes, 0xFFFF);
  std::vector<const uint8_t*> rows;
  for (size_t i = 0; i < records; ++i) rows.push_back(data + kHeader + i * kMotionEffectEventBytes);
  MotNodeEventList list;
  list.rows = rows.data();
  list.first = first;
  list.count = static_cast<uint16_t>(std::clamp<int64_t>(static_cast<int64_t>(records) + countDelta, 0, 0xFFFF));
  list.total = static_cast<uint32_t>(rows.size());
  MotNodeRecord node;
  node.nodeId = 7;
  node.effectEvents = &list;

  alignas(16) static uint8_t drawObject[64];
  FuzzEventActor actor;
  FuzzEventActor holder;
  const bool held = (modes & 0x1) != 0;
  ActorManager* manager = nullptr;
  if (held) {
    // The held actor has no list of its own: only the holder's can play.
    WireFuzzActor(&actor, 3, nullptr, 0.0f, step, 0);
    WireFuzzActor(&holder, (modes & 0x2) != 0 ? 200 : 60, &node, static_cast<float>(frame), 1.0f, flags);
    actor.action.held = true;
    manager = CreateActorManager();
    if (manager == nullptr || !SetUpActorManager(manager)) std::abort();
    if (PlaceTestPair(manager, &holder, &actor, 2, 0) == nullptr) std::abort();
  } else {
    WireFuzzActor(&actor, 3, &node, static_cast<float>(frame), step, flags);
  }
  if ((modes & 0x4) != 0) actor.model.drawObject = reinterpret_cast<CActModelObjectBase*>(drawObject);

  if ((modes & 0x10) != 0 && !held) {
    // The modules' frame steps over the same list, as the frame pass runs
    // them; mode 0x20 hides the models.
    FuzzModuleActor<CActModuleEffectVehicle> vehicle;
    FuzzModuleActor<CActModuleEffectArms, CActModuleBehaviorArms> arms;
    WireFuzzActor(&vehicle, 4, &node, static_cast<float>(frame), step, flags);
    WireFuzzActor(&arms, 5, &node, static_cast<float>(frame), step, flags);
    arms.behaviour.aimMode = static_cast<int32_t>(flags % 7);
    CActDataBase* actors[] = {&actor, &vehicle, &arms};
    actor.model.shown = vehicle.model.shown = arms.model.shown = (modes & 0x20) == 0;
    // The trail record: the input's last 16 bytes.
    constexpr size_t kTrailRecordBytes = 16;
    uint8_t trailRecord[kTrailRecordBytes] = {};
    CActAddStateSed trail;
    const bool hasTrail = size >= kHeader + kTrailRecordBytes;
    if (hasTrail) {
      std::memcpy(trailRecord, data + size - kTrailRecordBytes, kTrailRecordBytes);
      trail.InitWithRecord(kTrailAddedStateKind, 10.0f, trailRecord);
      CountAddStateKind(&actor.action, &trail);
    }
    for (int32_t i = 0; i < 3; ++i) {
      for (CActDataBase* each : actors) {
        each->GetAction()->actionTime += step;
        each->GetEffect()->Update();
      }
    }
    auto noDeadHandle = [](const ActorEffectSlot& slot) {
      if (!slot.IsFree() && EffectHandleId(slot.effect) > kLastLiveEffectId) std::abort();
    };
    for (const ActorEffectSlot& slot : actor.effect.slots) noDeadHandle(slot);
    for (const ActorEffectSlot& slot : arms.effect.armsSlots) noDeadHandle(slot);
    noDeadHandle(vehicle.effect.slot);
    if (!arms.effect.slot.IsFree()) std::abort();  // the arms' events play into its own slots
    if (actor.effect.CountSignalEvents() > kHumanSignalEventCount) std::abort();
    for (CActDataBase* each : actors) each->GetEffect()->Stop();
    for (const ActorEffectSlot& slot : actor.effect.slots) {
      if (!slot.IsFree()) std::abort();
    }
    for (const ActorEffectSlot& slot : arms.effect.armsSlots) {
      if (!slot.IsFree()) std::abort();
    }
    if (hasTrail) UnlinkAddState(&actor.action, &trail);
    return 0;
  }

  MotionEffectEventRules rules;
  rules.context = &actor.effect;
  rules.recordSignal = [](void* context, int32_t index) {
    static_cast<CActModuleEffectHuman*>(context)->RecordSignalEvent(index);
  };
  if ((modes & 0x8) != 0) rules.alwaysSlot = [](int32_t) { return true; };
  PlayMotionEffectEvents(&actor.effect, actor.effect.slots, rules);
  for (int32_t i = 0; i < 3; ++i) StepEffectSlots(&actor.effect, actor.effect.slots);
  // The step clears every slot whose handle names a dead effect.
  for (const ActorEffectSlot& slot : actor.effect.slots) {
    if (!slot.IsFree() && EffectHandleId(slot.effect) > kLastLiveEffectId) std::abort();
  }
  if (actor.effect.CountSignalEvents() > kHumanSignalEventCount) std::abort();
  actor.effect.Stop();
  for (const ActorEffectSlot& slot : actor.effect.slots) {
    if (!slot.IsFree()) std::abort();
  }
  if (manager != nullptr) {
    ClearAllPairs(&manager->pairs);
    DestroyActorSystem();
    ResetActorSystem();
  }
  return 0;
}
