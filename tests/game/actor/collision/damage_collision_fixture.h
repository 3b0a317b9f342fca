#pragma once
// The damage collision tests' fixture: unit, clone and shot actors on the
// action tests' manager, a table of attack rows the shots bind, and the
// answers the tests choose (action states, unit type, stored value, the
// hit signals and player contacts the modules receive).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <set>
#include <vector>

#include "game/actor/action/act_module_action_aad.h"
#include "game/actor/collision/act_collide_damage.h"
#include "game/actor/status/act_module_status_clone_unit.h"
#include "game/actor/status/act_module_status_object.h"
#include "game/actor/status/act_module_status_unit_instances.h"
#include "tests/game/actor/action/action_fixture.h"
#include "tools/data_writers/attack_row_writer.h"

// What the fixture's units answer for a clash, by actor index (kept out of
// the actors, whose size the test pools' blocks bound): the motion's clash
// class (0: the motion does not clash) and the special state.
struct DamageClashAnswers {
  int8_t clashClass[kActorSlotCount];
  bool specialState[kActorSlotCount];
};
inline DamageClashAnswers g_damageClash;
inline int32_t DamageAnswerIndex(const CActModuleStatusBase* status) {
  return status != nullptr && status->index >= 0 && status->index < kActorSlotCount ? status->index : -1;
}

// A motion-node action that answers TestActionState for chosen codes and
// the clash data of its motion from g_damageClash.
class StateAnswerAction : public CActModuleActionMotNode {
 public:
  bool TestActionState(int32_t code) override { return trueStates.count(code) != 0; }
  bool CanMotionClash() override { return GetMotionClashClass() != 0; }
  int32_t GetMotionClashClass() override {
    const int32_t i = DamageAnswerIndex(status);
    return i >= 0 ? g_damageClash.clashClass[i] : 0;
  }
  std::set<int32_t> trueStates;
};

// A position that keeps the velocity it is given, as a shot's does.
class VelocityPosition : public FakePosition {
 public:
  void SetVelocity(const hxgl::S_VECTOR4* v) override { velocity = *v; }
  const hxgl::S_VECTOR4* GetVelocity() override { return &velocity; }
  hxgl::S_VECTOR4 velocity{0.0f, 0.0f, 0.0f, 0.0f};
};

// A status whose unit type a test chooses; it keeps a stored value,
// records the player contacts it is told of and answers the guard tests
// as the test sets them.
class TypedStatus : public AnswerStatus {
 public:
  int32_t GetCharaTypeId() override { return charaTypeId; }
  float GetStoredValue() override { return storedValue; }
  void AddStoredValue(float amount) override { storedValue += amount; }
  void OnPlayerContact(CActDataBase* other) override {
    lastContact = other;
    ++contactCount;
  }
  bool IsInSpecialState() override {
    const int32_t i = DamageAnswerIndex(this);
    return i >= 0 && g_damageClash.specialState[i];
  }
  bool CannotGuard() override { return cannotGuard; }
  bool AllowsAutoGuard() override { return allowsAutoGuard; }
  float GetMaxLife() override { return maxLife; }
  int32_t charaTypeId = -1;
  float storedValue = 0.0f;
  bool cannotGuard = false;
  bool allowsAutoGuard = false;
  float maxLife = 0.0f;  // 0: the victim takes no damage
  CActDataBase* lastContact = nullptr;
  int32_t contactCount = 0;
};

// An input that records the hit signals it receives.
class HitSignalInput : public RecordingInput {
 public:
  void SignalHit(int32_t code) override {
    lastSignal = code;
    ++signalCount;
  }
  int32_t lastSignal = -1;
  int32_t signalCount = 0;
};

using DamageUnit = CActDataTmpl<StateAnswerAction, FakeCollision, HitSignalInput, AnswerModel, RecordingMotion,
                                FakePosition, FakeEffect, RecordingBehavior, TypedStatus>;
using DamageShot = CActDataTmpl<CActModuleActionAAD, FakeCollision, RecordingInput, AnswerModel, RecordingMotion,
                                VelocityPosition, FakeEffect, RecordingBehavior, CActModuleStatusObject>;
// A clone (kinds 67..86): its status names the master it fights for.
using DamageClone = CActDataTmpl<StateAnswerAction, FakeCollision, RecordingInput, AnswerModel, RecordingMotion,
                                 FakePosition, FakeEffect, RecordingBehavior, CActModuleStatusCloneUnit>;
// A unit with the game's player status: it takes targets, has attack and
// defence rates and reads its side from the battle's unit records.
using DamageOfficer = CActDataTmpl<CActModuleActionMotNode, FakeCollision, RecordingInput, AnswerModel, RecordingMotion,
                                   FakePosition, FakeEffect, RecordingBehavior, CActModuleStatusUnitPlayer>;
inline constexpr int32_t kDamageOfficerKind = 1;
// A unit with the game's computer-officer status: it has spirit, no rush.
using DamageCommander = CActDataTmpl<CActModuleActionMotNode, FakeCollision, RecordingInput, AnswerModel,
                                     RecordingMotion, FakePosition, FakeEffect, RecordingBehavior,
                                     CActModuleStatusUnitOfficer>;
inline constexpr int32_t kDamageCommanderKind = 4;
// The sides the fixture's unit records answer for DamageOfficer units.
inline int32_t g_damageOfficerSides[150];
// The test pools' blocks take the largest of the fixture's actors.
inline constexpr uint32_t kDamageActorBlock = static_cast<uint32_t>(
    std::max({sizeof(ActionTestActor), sizeof(DamageOfficer), sizeof(DamageCommander), sizeof(DamageUnit),
              sizeof(DamageClone), sizeof(DamageShot)}));

constexpr int32_t kDamageRows = 110;
constexpr int32_t kPlainRow = 0;

// Public: the case tables' functions set rows and node flags through it.
class DamageCollisionTest : public ActionTest {
 public:
  void SetUp() override {
    ActionTest::SetUp();
    // The pools already built took blocks of the action tests' actor; the
    // manager is built again with blocks that fit every actor here.
    RebuildManager(kDamageActorBlock);
    if (HasFatalFailure()) return;
    services_->constructKind = [](int32_t kind, void* block) -> CActDataBase* {
      if (kind >= 107 && kind <= 119) return new (block) DamageShot();
      if (kind >= 67 && kind <= 86) return new (block) DamageClone();
      if (kind == kDamageOfficerKind) return new (block) DamageOfficer();
      if (kind == kDamageCommanderKind) return new (block) DamageCommander();
      return new (block) DamageUnit();
    };
    for (int32_t& side : g_damageOfficerSides) side = 2;
    g_damageClash = DamageClashAnswers{};
    services_->unitStatusRecord = [](int32_t unit, ActorUnitStatusRecord* out) {
      if (unit < 0 || unit >= 150) return false;
      out->side = g_damageOfficerSides[unit];
      return true;
    };
    // Side 0 fights side 1 and side 1 fights side 0.
    services_->sideHostileMask = [](int32_t side) -> uint32_t { return side == 0 ? 0x2u : (side == 1 ? 0x1u : 0u); };
    InstallActorCollisionServices(&*services_);
    datawriters::AttackRowSpec spec;
    spec.hitLimit = 3;
    spec.range = 6000;
    const std::vector<uint8_t> bytes = datawriters::BuildAttackRow(spec);
    for (int32_t i = 0; i < kDamageRows; ++i) {
      std::memcpy(rows_[i], bytes.data(), sizeof rows_[i]);
      pointers_[i] = rows_[i];
    }
    node_.attributes = &attributes_;
  }

  // The manager built again with pool blocks of `block` bytes.
  void RebuildManager(uint32_t block) {
    blockBytes_ = block;
    services_->kindSize = [](int32_t) -> uint32_t { return blockBytes_; };
    DestroyActorSystem();
    manager_ = CreateActorManager();
    ASSERT_NE(manager_, nullptr);
    ASSERT_TRUE(SetUpActorManager(manager_));
  }

  DamageUnit* Unit(int32_t index, int32_t side, int32_t kind = 5) {
    auto* unit = static_cast<DamageUnit*>(PlaceTestActor(manager_, kind, index));
    if (unit == nullptr) return nullptr;
    unit->status.side = side;
    unit->action.status = &unit->status;
    unit->action.position = &unit->position;
    unit->action.currentNode = &node_;
    return unit;
  }
  DamageOfficer* Officer(int32_t index, int32_t side) {
    auto* unit = static_cast<DamageOfficer*>(PlaceTestActor(manager_, kDamageOfficerKind, index));
    if (unit == nullptr) return nullptr;
    g_damageOfficerSides[index] = side;
    unit->action.status = &unit->status;
    unit->action.position = &unit->position;
    unit->action.currentNode = &node_;
    return unit;
  }
  DamageCommander* Commander(int32_t index, int32_t side) {
    auto* unit = static_cast<DamageCommander*>(PlaceTestActor(manager_, kDamageCommanderKind, index));
    if (unit == nullptr) return nullptr;
    g_damageOfficerSides[index] = side;
    unit->action.status = &unit->status;
    unit->action.position = &unit->position;
    unit->action.currentNode = &node_;
    return unit;
  }
  DamageShot* Shot(int32_t index, int32_t sideCode, CActDataBase* owner, int32_t row = kPlainRow) {
    auto* shot = static_cast<DamageShot*>(PlaceTestActor(manager_, 107, index));
    if (shot == nullptr) return nullptr;
    shot->action.status = &shot->status;
    shot->action.position = &shot->position;
    shot->action.BindParamRecord(pointers_, row);
    shot->status.sideCode = sideCode;
    shot->status.ownerLink.Remember(owner);
    return shot;
  }
  void SetWord(int32_t row, uint32_t at, uint32_t word) { std::memcpy(rows_[row] + at, &word, sizeof word); }
  void SetWord3(int32_t row, uint16_t word) { std::memcpy(rows_[row] + 148, &word, sizeof word); }
  void SetAngleOffset(int32_t row, int16_t degrees) { std::memcpy(rows_[row] + 98, &degrees, sizeof degrees); }

  static inline uint32_t blockBytes_ = kDamageActorBlock;
  uint8_t rows_[kDamageRows][160];
  const uint8_t* pointers_[kDamageRows];
  MotNodeAttributes attributes_;
  MotNodeRecord node_;
};

