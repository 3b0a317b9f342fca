// An attack parameter table from outside bytes emitted into a running
// actor system: every row by an actor at an actor (EmitAttackDirected) and
// at a world transform (EmitAttackAt), its area targets and its
// mark-holder shots. Any class, mode, shot count, fan, offset, lifetime and
// flag word. Afterwards the request list holds at most 100 requests, each
// an attack object of a shot class with an id of the attack objects'
// range and none twice; no pair lane holds more than 300; the area targets
// are hostile, living, other actors. Then a shot flies each row through its
// life steps (set-up, hits on the two actors, time, the world bounds, the
// end test and the closing hit step): no pair lane holds more than 300
// requests. The tear-down gives the program heap back every byte.
//
// Input: an 8-byte header and then 160-byte rows; a trailing partial row
// is not part of the table. Header: u8 the attacker's lane, u8 the
// target's lane, i8 x and i8 z of the target (units of 50), u8 launch
// direction choice (0 forward, 1 up, 2 down, 3 zero, else along the
// target), u8 the transform's yaw in steps of 1.5 degrees, u8 shot count
// for the mark-holder shots, u8 a side for the third actor.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/math/matrix44.h"
#include "engine/core/memory/program_heap.h"
#include "fuzz/attack_request_checks.h"
#include "fuzz/support/fuzz_world.h"
#include "game/actor/action/act_module_action_aad.h"
#include "game/actor/action/attack_emission.h"
#include "game/actor/collision/act_collide_damage.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_pair_registry.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/spawn_request.h"
#include "game/actor/status/act_module_status_object.h"
#include "tests/support/actor_fakes.h"

namespace {

constexpr size_t kHeaderBytes = 8;

class FuzzAttackStatus : public CActModuleStatusBase {
 public:
  int32_t GetSide() override { return side; }
  int32_t side = -1;
};

using FuzzAttackActor =
    CActDataTmpl<CActModuleActionBase, CActModuleCollisionBase, CActModuleInputBase, CActModuleModelBase,
                 CActModuleMotionBase, CActModulePositionBase, CActModuleEffectBase, CActModuleBehaviorBase,
                 FuzzAttackStatus>;

using FuzzShotActor =
    CActDataTmpl<CActModuleActionAAD, CActModuleCollisionBase, CActModuleInputBase, CActModuleModelBase,
                 CActModuleMotionBase, CActModulePositionBase, CActModuleEffectBase, CActModuleBehaviorBase,
                 CActModuleStatusObject>;

bool IsShotKind(int32_t kind) { return kind >= 107 && kind <= 119; }

struct FuzzAttackTable {
  std::vector<const uint8_t*> rows;
};

FuzzAttackTable& Table() {
  static FuzzAttackTable table;
  return table;
}

void InstallAttackServices() {
  static ActorServices services;
  services = ActorServices{};
  UseFakeActorKinds(&services);
  services.kindSize = [](int32_t kind) -> uint32_t {
    return IsShotKind(kind) ? sizeof(FuzzShotActor) : sizeof(FuzzAttackActor);
  };
  services.constructKind = [](int32_t kind, void* block) -> CActDataBase* {
    if (IsShotKind(kind)) return new (block) FuzzShotActor();
    return new (block) FuzzAttackActor();
  };
  services.shotTable = [](int32_t word, int32_t* rows) -> const void* {
    *rows = 0;
    if (word != kAttackTableWord || Table().rows.size() < 2) return nullptr;
    *rows = static_cast<int32_t>(Table().rows.size() - 1);
    return Table().rows.data();
  };
  services.weaponEffectRow = [](int32_t set, int32_t slot) -> int32_t {
    if (set != kDefaultEffectSet || slot < 0 || slot > 7) std::abort();
    return slot;
  };
  // Side 0 fights side 1 and side 1 side 0, through the damage
  // collisions' hostility test.
  services.sideHostileMask = [](int32_t side) -> uint32_t { return side == 0 ? 0x2u : (side == 1 ? 0x1u : 0u); };
  InstallActorCollisionServices(&services);
  InstallActorServices(&services);
}

FuzzAttackActor* Put(ActorManager* manager, int32_t index, int32_t side, int32_t lane, hxgl::S_VECTOR4 at) {
  auto* actor = static_cast<FuzzAttackActor*>(PlaceTestActor(manager, 5, index));
  if (actor == nullptr) std::abort();
  actor->GetStatus()->passLane = lane;
  static_cast<FuzzAttackStatus*>(actor->GetStatus())->side = side;
  actor->GetPosition()->Position = at;
  return actor;
}

// One shot of the row through a few frames of its life.
void FlyShot(ActorManager* manager, int32_t row, const hxgl::S_VECTOR4& at, float step, int32_t hit) {
  auto* shot = static_cast<FuzzShotActor*>(PlaceTestActor(manager, 107, -1));
  if (shot == nullptr) return;  // the attack objects' ring is used up
  shot->action.status = &shot->status;
  shot->action.position = &shot->position;
  shot->action.BindParamRecord(Table().rows.data(), row);
  shot->position.Position = at;
  shot->action.Setup();
  for (int32_t frame = 0; frame < 4; ++frame) {
    if (frame == 1) MarkCollideDamageHit(&shot->action, hit);
    shot->action.AdvanceTime(step);
    shot->action.AfterTime();
    shot->action.AdvanceMotion(&shot->motion);
    shot->position.Position.x += step * 50.0f;
  }
  for (uint32_t count : manager->pairs.removalCounts) {
    if (count > static_cast<uint32_t>(kPairRequestsPerLane)) fuzz::FailAttack("pair removal lane count");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  if (size < kHeaderBytes) return 0;
  InstallAttackServices();
  const uint32_t before = GetProgramHeap().heap.GetFreeBytes();

  std::vector<uint8_t> bytes;
  fuzz::CopyAttackRows(data, size, kHeaderBytes, &bytes, &Table().rows);
  const size_t rowCount = Table().rows.size();
  Table().rows.push_back(nullptr);

  ActorManager* manager = CreateActorManager();
  if (manager == nullptr || !SetUpActorManager(manager)) std::abort();
  const float tx = static_cast<float>(static_cast<int8_t>(data[2])) * 50.0f;
  const float tz = static_cast<float>(static_cast<int8_t>(data[3])) * 50.0f;
  FuzzAttackActor* attacker = Put(manager, 1, 0, data[0] % 5, {0, 0, 0, 1});
  FuzzAttackActor* target = Put(manager, 2, 1, data[1] % 5, {tx, 0, tz, 1});
  Put(manager, 3, static_cast<int8_t>(data[7]) % 3, 0, {tz, 0, tx, 1});

  hxgl::S_VECTOR4 direction{0, 0, 1, 0};
  switch (data[4]) {
    case 0: break;
    case 1: direction = {0, 1, 0, 0}; break;
    case 2: direction = {0, -1, 0, 0}; break;
    case 3: direction = {0, 0, 0, 0}; break;
    default: direction = {tx, 0, tz, 0}; break;
  }
  hxgl::S_MATRIX44 transform;
  hxgl::MatrixRotationY(&transform, static_cast<float>(data[5]) * 0.02617994f);
  transform.m[3][0] = tx;
  transform.m[3][2] = tz;
  const hxgl::S_VECTOR4 point{0, 50, 0, 1};
  const int32_t marks = data[6] % 17;

  for (int32_t kind = -1; kind <= static_cast<int32_t>(rowCount); ++kind) {
    const int32_t issued = EmitAttackDirected(&direction, attacker, target, kind, nullptr, &point, 1.0f, kind);
    if (issued < 0 || issued > 255) fuzz::FailAttack("directed count");
    if (EmitAttackAt(&direction, kind, &transform, 2.0f, kind) < 0) fuzz::FailAttack("positional count");
    fuzz::CheckAttackRequests(manager);
    if (kind < 0 || kind >= static_cast<int32_t>(rowCount)) continue;
    const uint8_t* row = Table().rows[kind];
    CActDataBase* list[8] = {};
    const int32_t found = CollectAreaTargets(manager, attacker, row, list, 8);
    if (found < 0 || found > 8) fuzz::FailAttack("area count");
    for (int32_t i = 0; i < found; ++i) {
      CActModuleStatusBase* status = list[i]->GetStatus();
      if (list[i] == attacker || status->GetSide() == 0 || status->GetSide() < 0) fuzz::FailAttack("area target");
    }
    uint8_t used[16] = {};
    const hxgl::S_VECTOR4 angles = DirectionToPitchYaw(direction);
    for (int32_t i = 0; i < marks; ++i) PlaceShotAtTarget(angles, target, point, row, marks, used);
    TurnByRecord(angles, row);
  }

  const float step = static_cast<float>(data[5] % 8);
  for (int32_t row = 0; row < static_cast<int32_t>(rowCount); ++row) {
    FlyShot(manager, row, {tx, static_cast<float>(data[6]) * 10.0f, tz, 1}, step, 1 + row % 2);
  }
  fuzz::CheckAttackRequests(manager);

  DestroyActorSystem();
  ResetActorSystem();
  Table().rows.clear();
  if (GetProgramHeap().heap.GetFreeBytes() != before) fuzz::FailAttack("the actor system kept program heap bytes");
  return 0;
}
