// Shot rows from outside bytes settled on a unit the way the damage pass
// settles them: each row bound to a shot of its own that hits the same
// victim, resolved by both damage collision classes directly and then as
// queued pairs of the frame's damage pass. The victim's flags, action
// states, node flags, facing, kind and damage bytes and the master's flags
// and states come from the input too. Afterwards every collision holds a
// result of -1..2, a hit type of -1..4, a reaction of -1..27 (a reaction
// taken only when it is one), finite angles wrapped into [-pi, pi] or left
// at 2 pi, a finite blow scale and damage; the victim's request holds a
// reaction of -1..27; the pass's reaction entries are finite and its queue
// is empty. The tear-down gives the program heap back every byte.
//
// Input: a 24-byte header and then 160-byte rows (at most 64 are read; a
// trailing partial row is not part of the table). Header: u8 victim flags
// (bits 0, 1 the player bits, 2 down, 3 officer, 4 both of 0x30, 5 spared,
// 6 protected, 7 out of hits), u8 master flags (bits 0, 1 the player bits,
// 2 down, 3 officer), u64 the victim's true action states (bit c: code c),
// u8 the master's states as the victim's rotated by this many bits, u8 the
// victim's facing in steps of 1.5 degrees, u8 victim kind choice, u8 owner
// choice (0 none, 1 the master owns the shot, 2 the same with the shot's
// side code -1), i8 the shot's side code, u8 damage bytes
// (bit 0 armour, 1 auto-guard, 2 a guard lock, 3 cannot die, 4 no flinch,
// 5 an auto-guard state, 6 a strong-blow state on the master, 7 a
// fight-all state on the master), u32 the victim node's low flags, u32 its
// high flags.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "fuzz/support/fuzz_world.h"
#include "game/actor/action/act_module_action_aad.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/attack_emission.h"
#include "game/actor/action/mot_node_records.h"
#include "game/actor/collision/act_collide_damage.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_contact_lists.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/status/act_module_status_object.h"
#include "tests/support/actor_fakes.h"

namespace {

constexpr size_t kHeaderBytes = 24;
constexpr size_t kMostRows = 64;

// A motion-node action whose state test answers the input's states.
class FuzzStateAction : public CActModuleActionMotNode {
 public:
  bool TestActionState(int32_t code) override { return code >= 0 && code < 64 && ((states >> code) & 1u) != 0; }
  uint64_t states = 0;
};

// A unit status with a side and a life the hits take.
class FuzzUnitStatus : public CActModuleStatusBase {
 public:
  int32_t GetSide() override { return side; }
  float GetMaxLife() override { return 1000.0f; }
  bool Damage(float amount, bool cannotDie) override {
    life -= amount;
    if (cannotDie && life < 1.0f) life = 1.0f;
    return life <= 0.0f;
  }
  int32_t side = -1;
  float life = 500.0f;
};

using FuzzUnit = CActDataTmpl<FuzzStateAction, CActModuleCollisionBase, CActModuleInputBase, CActModuleModelBase,
                              CActModuleMotionBase, CActModulePositionBase, CActModuleEffectBase,
                              CActModuleBehaviorBase, FuzzUnitStatus>;
using FuzzShot = CActDataTmpl<CActModuleActionAAD, CActModuleCollisionBase, CActModuleInputBase, CActModuleModelBase,
                              CActModuleMotionBase, CActModulePositionBase, CActModuleEffectBase,
                              CActModuleBehaviorBase, CActModuleStatusObject>;

bool IsShotKind(int32_t kind) { return kind >= 107 && kind <= 119; }

void InstallDamageServices() {
  static ActorServices services;
  services = ActorServices{};
  UseFakeActorKinds(&services);
  services.kindSize = [](int32_t kind) -> uint32_t {
    return IsShotKind(kind) ? sizeof(FuzzShot) : sizeof(FuzzUnit);
  };
  services.constructKind = [](int32_t kind, void* block) -> CActDataBase* {
    if (IsShotKind(kind)) return new (block) FuzzShot();
    return new (block) FuzzUnit();
  };
  // Side 0 fights side 1 and side 1 side 0.
  services.sideHostileMask = [](int32_t side) -> uint32_t { return side == 0 ? 0x2u : (side == 1 ? 0x1u : 0u); };
  InstallActorCollisionServices(&services);
  InstallActorServices(&services);
}

void Fail(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

uint32_t ReadU32(const uint8_t* at) {
  uint32_t value = 0;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// Status flags from an input byte: the player bits, then down, officer and
// the ones the hit tests read.
uint32_t UnitFlags(uint8_t bits, bool victim) {
  uint32_t flags = bits & 0x3u;
  if ((bits & 0x4) != 0) flags |= 0x100;
  if ((bits & 0x8) != 0) flags |= 0x80000000u;
  if (!victim) return flags;
  if ((bits & 0x10) != 0) flags |= 0x30;
  if ((bits & 0x20) != 0) flags |= 0x400000;
  if ((bits & 0x40) != 0) flags |= 0x200000;
  if ((bits & 0x80) != 0) flags |= 0x100000;
  return flags;
}

FuzzUnit* PutUnit(ActorManager* manager, int32_t index, int32_t kind, int32_t side, MotNodeRecord* node) {
  auto* unit = static_cast<FuzzUnit*>(PlaceTestActor(manager, kind, index));
  if (unit == nullptr) Fail("a unit could not be placed");
  unit->status.side = side;
  unit->action.status = &unit->status;
  unit->action.position = &unit->position;
  unit->action.currentNode = node;
  return unit;
}

constexpr float kPi = 3.1415927f;
// What an angle the collision never set holds.
constexpr float kNoAngle = 6.2831855f;

// Wrapped into [-pi, pi] (with a float's slack), or never set.
bool IsWrappedOrUnset(float angle) {
  if (!std::isfinite(angle)) return false;
  return angle == kNoAngle || std::fabs(angle) <= kPi + 1e-4f;
}

void CheckCollision(const CActCollideDamageNoMasterObj2Unit& hit) {
  if (hit.result < -1 || hit.result > 2) Fail("result");
  if (hit.hitType < -1 || hit.hitType > 4) Fail("hit type");
  if (hit.reactionIndex < -1 || hit.reactionIndex > 27) Fail("reaction");
  if (hit.reactionApplied != 0 && hit.reactionIndex < 0) Fail("a reaction taken without one");
  if (!IsWrappedOrUnset(hit.hitAngle) || !IsWrappedOrUnset(hit.relativeAngle) ||
      !IsWrappedOrUnset(hit.blowDirection)) {
    Fail("angle");
  }
  if (!std::isfinite(hit.blowScale) || !std::isfinite(hit.damage) || hit.damage < 0.0f) Fail("blow scale or damage");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  if (size < kHeaderBytes + kAttackRowBytes) return 0;
  InstallDamageServices();
  const uint32_t before = GetProgramHeap().heap.GetFreeBytes();

  // The rows are copied: the table must not point into the input.
  size_t rowCount = (size - kHeaderBytes) / kAttackRowBytes;
  if (rowCount > kMostRows) rowCount = kMostRows;
  std::vector<uint8_t> bytes(data + kHeaderBytes, data + kHeaderBytes + rowCount * kAttackRowBytes);
  std::vector<const uint8_t*> rows;
  for (size_t i = 0; i < rowCount; ++i) rows.push_back(bytes.data() + i * kAttackRowBytes);

  ActorManager* manager = CreateActorManager();
  if (manager == nullptr || !SetUpActorManager(manager)) std::abort();

  MotNodeAttributes attributes;
  attributes.nodeFlagsLo = ReadU32(data + 16);
  attributes.nodeFlagsHi = ReadU32(data + 20);
  MotNodeRecord node;
  node.attributes = &attributes;

  static constexpr int32_t kVictimKinds[] = {5, 43, 44, 2, 0, 31, 46, 49};
  const int32_t victimKind = kVictimKinds[data[12] % (sizeof kVictimKinds / sizeof kVictimKinds[0])];
  FuzzUnit* master = PutUnit(manager, 0, 5, 0, &node);
  FuzzUnit* victim = PutUnit(manager, 1, victimKind, 1, &node);
  master->status.SetFlags(UnitFlags(data[1], false), 0);
  victim->status.SetFlags(UnitFlags(data[0], true), 0);
  uint64_t states = 0;
  std::memcpy(&states, data + 2, sizeof states);
  victim->action.states = states;
  const uint32_t turn = data[10] % 64u;
  master->action.states = turn == 0 ? states : (states << turn) | (states >> (64u - turn));
  master->position.Position = hxgl::S_VECTOR4{0.0f, 40.0f, 300.0f, 1.0f};
  victim->position.Rotation.y = static_cast<float>(data[11]) * 0.02617994f - kPi;
  victim->position.Rotation.y = victim->position.Rotation.y > kPi ? victim->position.Rotation.y - 2.0f * kPi
                                                                  : victim->position.Rotation.y;
  const uint8_t damageBytes = data[15];
  victim->action.damageBytes.armour = damageBytes & 0x1;
  victim->action.damageBytes.autoGuard = (damageBytes >> 1) & 0x1;
  victim->action.damageBytes.guardLocks[0] = (damageBytes >> 2) & 0x1;
  victim->action.damageBytes.cannotDie = (damageBytes >> 3) & 0x1;
  victim->action.damageBytes.noFlinch = (damageBytes >> 4) & 0x1;
  victim->action.damageBytes.armourAmount = 50.0f;
  victim->action.addedStateCount[27] = (damageBytes >> 5) & 0x1;
  master->action.addedStateCount[44] = (damageBytes >> 6) & 0x1;
  master->action.addedStateCount[kAddedStateFightsAll] = (damageBytes >> 7) & 0x1;

  const int32_t ownerChoice = data[13] % 3;
  const auto sideCode = static_cast<int8_t>(data[14]);
  DamageRecord& record = manager->contacts.damage;
  ResetDamageRecord(&record);
  for (size_t r = 0; r < rowCount; ++r) {
    auto* shot = static_cast<FuzzShot*>(PlaceTestActor(manager, 107, -1));
    if (shot == nullptr) break;  // the attack objects' ring is used up
    shot->action.status = &shot->status;
    shot->action.position = &shot->position;
    shot->action.BindParamRecord(rows.data(), static_cast<int32_t>(r));
    shot->position.Position = hxgl::S_VECTOR4{0.0f, 40.0f, 200.0f, 1.0f};
    shot->status.sideCode = ownerChoice == 2 ? -1 : sideCode;
    shot->status.ownerLink.Remember(ownerChoice == 0 ? nullptr : master);

    victim->action.actionRequest.requestKind = -1;
    {
      CActCollideDamageNoMasterObj2Unit alone(shot, victim);
      alone.Resolve();
      CheckCollision(alone);
    }
    {
      CActCollideDamageObj2Unit owned(shot, victim);
      owned.Resolve();
      CheckCollision(owned);
    }
    const int32_t request = victim->action.actionRequest.requestKind;
    if (request < -1 || request > 27) Fail("the victim's request");
    QueueDamagePair(&record, shot->status.index, 1);
  }
  ResolveDamagePairs(&record);
  if (record.pairCount != 0) Fail("the pass left pairs queued");
  for (const hxgl::S_VECTOR4& entry : record.reactions) {
    if (!std::isfinite(entry.x) || !std::isfinite(entry.y) || !std::isfinite(entry.z) || !std::isfinite(entry.w)) {
      Fail("reaction entry");
    }
  }

  DestroyActorSystem();
  ResetActorSystem();
  if (GetProgramHeap().heap.GetFreeBytes() != before) Fail("the actor system kept program heap bytes");
  return 0;
}
