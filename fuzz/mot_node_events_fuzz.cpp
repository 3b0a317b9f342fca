// A node's event rows from outside bytes run through a motion-node
// action's frames: the hand-over (state, motion, model, collision) and the
// end step that fires the events whose windows the node time crosses, with
// any frame window, interval, kind, target mode, launch frame, offset,
// alternative event and shot count, from a node entered late through a
// transition. Afterwards the request list holds at most 100 requests, each
// an attack object of a shot class with an id of the attack objects' range
// and none twice; no pair lane holds more than 300; the tear-down gives the
// program heap back every byte.
//
// Input: a 16-byte header and then 160-byte rows; a trailing partial row is
// not part of the table. Header: u8 the node's first event, u8 its event
// count, u8 the start time, u8 the frame step in quarter ticks, u8 bit 0
// the node entered in the first frame, bit 1 low bit 19, bit 2 a player's
// actor, u8 the transition's start offset, u8 the actor's yaw in steps of
// 1.5 degrees, u8 the marks the holders carry; u32 the node's low and
// u32 its high flag word.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "fuzz/attack_request_checks.h"
#include "fuzz/support/fuzz_world.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/action_services.h"
#include "game/actor/action/attack_emission.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_pair_registry.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/spawn_request.h"
#include "tests/support/actor_fakes.h"

namespace {

constexpr size_t kHeaderBytes = 16;
constexpr int32_t kFrames = 12;

using FuzzEventActor =
    CActDataTmpl<CActModuleActionMotNode, CActModuleCollisionBase, CActModuleInputBase, CActModuleModelBase,
                 CActModuleMotionBase, CActModulePositionBase, CActModuleEffectBase, CActModuleBehaviorBase,
                 CActModuleStatusBase>;


void InstallEventServices() {
  static ActorServices services;
  services = ActorServices{};
  UseFakeActorKinds(&services);
  services.kindSize = [](int32_t) -> uint32_t { return sizeof(FuzzEventActor); };
  services.constructKind = [](int32_t, void* block) -> CActDataBase* { return new (block) FuzzEventActor(); };
  services.addedStateSize = [] { return AddedStateBlockSize(); };
  InstallActorActionServices(&services);
  InstallActorServices(&services);
}

FuzzEventActor* Put(ActorManager* manager, int32_t index, hxgl::S_VECTOR4 at) {
  auto* actor = static_cast<FuzzEventActor*>(PlaceTestActor(manager, 5, index));
  if (actor == nullptr) fuzz::FailAttack("placing an actor");
  actor->action.status = &actor->status;
  actor->action.input = &actor->input;
  actor->action.position = &actor->position;
  actor->action.model = &actor->model;
  actor->action.behavior = &actor->behaviour;
  actor->action.Setup();
  actor->position.Position = at;
  return actor;
}

uint32_t Word(const uint8_t* at) {
  uint32_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  if (size < kHeaderBytes) return 0;
  InstallEventServices();
  const uint32_t before = GetProgramHeap().heap.GetFreeBytes();

  std::vector<uint8_t> bytes;
  std::vector<const uint8_t*> rows;
  fuzz::CopyAttackRows(data, size, kHeaderBytes, &bytes, &rows);
  MotNodeEventList events;
  events.rows = rows.data();
  events.first = data[0];
  events.count = data[1];
  events.total = static_cast<uint32_t>(rows.size());

  MotNodeAttributes attributes;
  attributes.nodeFlagsLo = Word(data + 8);
  attributes.nodeFlagsHi = Word(data + 12);
  attributes.framingKind = static_cast<int8_t>(data[6] % 8);
  MotNodeRecord node;
  node.nodeId = 40;
  node.attributes = &attributes;
  node.events = &events;
  const MotNodeRecord* nodes[1] = {&node};
  MotNodeTable table;
  table.nodes = nodes;
  table.nodeCount = 1;
  node.table = &table;

  ActorManager* manager = CreateActorManager();
  if (manager == nullptr || !SetUpActorManager(manager)) std::abort();
  FuzzEventActor* actor = Put(manager, 1, {0, 0, 0, 1});
  if ((data[4] & 0x4) != 0) actor->status.SetFlags(0x1, 0);
  actor->position.Rotation.y = static_cast<float>(data[6]) * 0.02617994f - 3.1415927f;
  // Holders of the actor's marks around it, for the mark-holder modes.
  for (int32_t i = 0; i < 3; ++i) {
    FuzzEventActor* holder = Put(manager, 2 + i, {static_cast<float>(i * 300 - 300), 0, 400, 1});
    for (int32_t m = 0; m < data[7] % 4; ++m) GiveMarkedByAttacker(&holder->action, 1, true);
  }

  CActModuleActionMotNode& action = actor->action;
  action.nodeTables[0] = &table;
  action.EnterNode(40);
  MotNodeTransition transition;
  transition.startOffset = data[5];
  transition.blendKind = data[5] % 5;
  action.transition = &transition;
  action.actionFlags = (data[4] & 0x1) != 0 ? kActNodeEntered : 0;
  if ((data[4] & 0x2) != 0) action.actionFlags |= 0x80000;
  action.actionTime = static_cast<float>(data[2]);
  const float step = static_cast<float>(data[3] % 33) * 0.25f;
  for (int32_t frame = 0; frame < kFrames; ++frame) {
    action.frameStep = step;
    action.UpdateState(false);
    action.UpdateMotion(&actor->motion, 0);
    action.UpdateModel(&actor->model);
    action.UpdateCollision(&actor->collision);
    action.EndStep();
    fuzz::CheckAttackRequests(manager);
    action.actionFlags &= ~kActNodeEntered;
    action.actionTime += step;
  }

  DestroyActorSystem();
  ResetActorSystem();
  if (GetProgramHeap().heap.GetFreeBytes() != before) fuzz::FailAttack("the actor system kept program heap bytes");
  return 0;
}
