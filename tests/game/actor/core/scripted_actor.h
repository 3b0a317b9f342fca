#pragma once
// ScriptedActor: an actor whose modules answer what a test sets and record
// what the queries, contacts and timed effects hand them; and a fixture
// that puts such actors straight into the manager's table (not from the
// pools) and takes them out again before the manager is destroyed.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "game/actor/core/act_data.h"
#include "tests/game/actor/core/actor_fixture.h"

class ScriptedStatus : public CActModuleStatusBase {
 public:
  // The rider link a test sets in place of the ride pair's record.
  CActDataBase* GetRider() const override { return rider; }
  CActDataBase* rider = nullptr;
  // The field names differ from the slots they answer: armsType is the model id, itemId the item
  // type and stateCode the character type id. Pick the field by the override that returns it.
  int32_t GetModelId() override { return armsType; }
  int32_t GetItemType() override { return itemId; }
  int32_t GetCharaTypeId() override { return stateCode; }
  float GetBodyRadius() override { return radius; }
  // The flag is ignored here and in both queries below, so one pointer serves either flag value.
  // Setting null makes HasCounterPartner false again.
  void SetCounterPartner(CActDataBase* actor, bool) override { counterPartner = actor; }
  bool HasCounterPartner(bool) override { return counterPartner != nullptr; }
  CActDataBase* GetCounterPartner(bool) override { return counterPartner; }
  int32_t GetAffinityType() override { return affinity; }
  bool CheckRanbuStock() override { return ready; }
  int32_t GetSide() override { return side; }
  void GetSpiritLevelTo(int32_t* out) override { *out = spirit; }
  void SetSpiritLevel(int32_t value) override { spirit = value; }
  bool UsesAffinity() override { return usesAffinity; }
  int32_t GetSpiritLevel() override { return spirit; }
  // Stores a copy, so the entry stays valid after the caller's vector is gone.
  void SetTargetPoint(const hxgl::S_VECTOR4* point) override { targetPoints.push_back(*point); }
  float GetMoveSpeed() override { return moveSpeed; }
  float GetLife() override { return life; }
  float GetMaxLife() override { return maxLife; }
  bool IsFirstWeaponForm() override { return firstForm; }
  // Raises and lowers, recorded as signed amounts (lowering negative).
  bool Heal(float amount) override {
    // Life itself is not touched: after Heal(5) and Damage(3) this holds 5 and -3, while GetLife
    // still answers what the test set.
    changes.push_back(amount);
    return false;
  }
  bool Damage(float amount, bool) override {
    changes.push_back(-amount);
    return damageAnswer;
  }
  bool AddRanbuGauge(float amount) override {
    gauge.push_back(amount);
    return false;
  }
  // Shares the vector with AddRanbuGauge, so the order of raises and drains is kept: adding 4 and
  // then draining 1 leaves 4, -1.
  void DrainRanbuGauge(float amount, bool) override { gauge.push_back(-amount); }
  int32_t GetAwakeCount() override { return awakeCount; }
  int32_t awakeCount = 0;

  int32_t armsType = -1;
  int32_t itemId = -1;
  int32_t stateCode = 0;
  float radius = 10.0f;
  CActDataBase* counterPartner = nullptr;
  int32_t affinity = 0;
  bool ready = true;
  int32_t side = 2;
  int32_t spirit = 0;
  bool usesAffinity = false;
  bool firstForm = false;
  bool damageAnswer = false;
  std::vector<float> changes;
  std::vector<float> gauge;
  std::vector<hxgl::S_VECTOR4> targetPoints;
  float moveSpeed = 0.0f;
  float life = 0.0f;
  float maxLife = 0.0f;
};

class ScriptedAction : public CActModuleActionBase {
 public:
  // Bit c of `accepted` answers code c (0..63).
  bool TestActionState(int32_t code) override {
    // The range check comes first because shifting a 64-bit value by a negative count or by 64 and
    // more is undefined. With accepted at 0x8, code 3 is true and codes 2 and 64 are false.
    return code >= 0 && code < 64 && (accepted & (uint64_t{1} << code)) != 0;
  }
  // Slot 41 counts 1 for `partnerOf`, 0 for any other index; slot 43
  // records what it is handed.
  int32_t CountAddedStates(int32_t index) override { return index == partnerOf ? 1 : 0; }
  void ProcessAddedStates(int32_t index) override { processed.push_back(index); }
  int32_t GetNodeId() override { return motionId; }
  // Both starts go into one vector, so their order shows too: StartC followed by StartB leaves 3,
  // 2.
  void StartB() override { starts.push_back(2); }
  void StartC() override { starts.push_back(3); }
  // Slots 45..47: the framing answers, when `framing` is set.
  int32_t GetFramingPoints(hxgl::S_VECTOR4* first, hxgl::S_VECTOR4* second) override {
    // Answers 0 without writing, so the caller's two points keep what they held before the call.
    if (!framing) return 0;
    *first = framingPoints[0];
    *second = framingPoints[1];
    return 1;
  }
  bool GetFramingDistanceHint(float* out) override {
    if (!framing) return false;
    *out = framingHints[0];
    return true;
  }
  bool GetFramingDistanceHintB(float* out) override {
    if (!framing) return false;
    *out = framingHints[1];
    return true;
  }
  // One switch opens the points and both distance hints together. A test that sets it should fill
  // framingPoints and framingHints as well.
  bool framing = false;
  hxgl::S_VECTOR4 framingPoints[2] = {};
  float framingHints[2] = {};
  std::vector<int32_t> starts;  // 2: slot 4, 3: slot 5
  int32_t motionId = -1;
  uint64_t accepted = 0;
  // At -1 no table index from 0 up counts as a partner.
  int32_t partnerOf = -1;
  std::vector<int32_t> processed;
};

class ScriptedCollision : public CActModuleCollisionBase {
 public:
  void AddActorPush(const hxgl::S_VECTOR4* v) override { pushes.push_back(*v); }
  // Only `other` is kept; the push vector is dropped, unlike in AddActorPush.
  void AddStagePush(int32_t other, const hxgl::S_VECTOR4*) override { notified.push_back(other); }
  uint32_t GetPushPriority() override { return weight; }
  uint32_t weight = 0;
  std::vector<hxgl::S_VECTOR4> pushes;
  std::vector<int32_t> notified;
};

class ScriptedPosition : public CActModulePositionBase {
 public:
  // Hands out the field's own address, so a pointer the caller keeps also sees later SetVelocity
  // calls.
  const hxgl::S_VECTOR4* GetVelocity() override { return &velocity; }
  void SetVelocity(const hxgl::S_VECTOR4* v) override { velocity = *v; }
  void ClearHeightUpdated() override { ++heightClears; }
  void SetGroundHeight(float height) override { groundHeights.push_back(height); }
  int32_t GetGroundSurfaceId() override { return surfaceId; }
  std::vector<float> groundHeights;
  int32_t surfaceId = -1;
  hxgl::S_VECTOR4 velocity{0.0f, 0.0f, 0.0f, 0.0f};
  int32_t heightClears = 0;
};

class ScriptedEffect : public CActModuleEffectBase {
 public:
  // Folds the flag into the number: item 5 gives 5 without it and 1005 with it. Item ids must stay
  // below 1,000 for the two to be told apart.
  void OnItemTaken(int32_t item, bool flag) override { taken.push_back(flag ? item + 1000 : item); }
  std::vector<int32_t> taken;  // the item id, plus 1,000 when the flag was set
};

class ScriptedBehavior : public CActModuleBehaviorBase {
 public:
  void SetMountTarget(int32_t mount) override { mounts.push_back(mount); }
  void SetAimTarget(const hxgl::S_VECTOR4* point) override { aimTarget = *point; }
  hxgl::S_VECTOR4 GetAimTarget() override { return aimTarget; }
  // Type 3 is logged as 3 when started and as -97 when not, which is unambiguous for types 0 to
  // 99.
  void AimCommand(int32_t type, bool start) override { aimCommands.push_back(start ? type : type - 100); }
  float GetAimYaw() override { return aimYaw; }
  // Derived from the same field as GetPendingActor, so the two answers cannot disagree; index 0
  // counts as pending.
  bool HasPendingActor() override { return pendingActor >= 0; }
  int32_t GetPendingActor() override { return pendingActor; }
  float aimYaw = 0.0f;
  int32_t pendingActor = -1;
  std::vector<int32_t> mounts;
  hxgl::S_VECTOR4 aimTarget{0.0f, 0.0f, 0.0f, 1.0f};
  std::vector<int32_t> aimCommands;  // the type, less 100 when not started
};

// Records the head-turn and eye-line slots; answers as the base otherwise.
class ScriptedModel : public CActModuleModelBase {
 public:
  struct Effector {
    int32_t kind;
    hxgl::S_VECTOR4 target, extra;
  };
  void SetFbIkEffector(int32_t kind, const hxgl::S_VECTOR4* target, const hxgl::S_VECTOR4* extra) override {
    // Both points are read at once and copied, so neither may be null here.
    effectors.push_back(Effector{kind, *target, *extra});
  }
  void SetPartFlag(int32_t n) override { partFlags.push_back(n); }
  void ReleaseFbIkEffector(int32_t kind) override { releasedEffectors.push_back(kind); }
  void RequestRefresh() override { ++refreshes; }
  void SetEyeLineTarget(int32_t a, int32_t b, int32_t p, int32_t q) override { eyeLines.push_back({a, b, p, q}); }
  float GetFactorB() override { return heightScale; }
  void SetReinsEvent(bool on, int32_t value) override { reins.emplace_back(on, value); }
  // The matrix called shadow is what the bounding box query answers. It goes out by address, so a
  // change to the field shows through pointers already handed out.
  const hxgl::S_MATRIX44* GetBoundingBox() override { return &shadow; }
  void GetHeadAngles(hxgl::S_VECTOR4* out) override { *out = headAngles; }
  // A drawable model answers its node matrices; node 12 is scripted.
  bool IsLoaded() override { return drawable; }
  bool IsDrawRequested() override { return drawable; }
  const hxgl::S_MATRIX44* GetNodeMatrix(int32_t node) override {
    // Other nodes, and node 12 while drawable is false, get the base class's answer. A test that
    // sets drawable should fill node12 too.
    return drawable && node == 12 ? &node12 : CActModuleModelBase::GetNodeMatrix(node);
  }
  bool drawable = false;
  hxgl::S_MATRIX44 node12{};
  hxgl::S_MATRIX44 shadow{};
  hxgl::S_VECTOR4 headAngles{0.0f, 0.0f, 0.0f, 0.0f};
  std::vector<std::pair<bool, int32_t>> reins;
  float heightScale = 1.0f;
  std::vector<Effector> effectors;
  std::vector<int32_t> partFlags;
  std::vector<int32_t> releasedEffectors;
  int32_t refreshes = 0;
  std::vector<std::vector<int32_t>> eyeLines;
};

class ScriptedInput : public CActModuleInputBase {
 public:
  // Words set are logged and not fed back: GetInputWord goes on answering inputWord, which the
  // test sets by itself.
  void SetInputWord(uint64_t word) override { words.push_back(word); }
  uint64_t GetInputWord() override { return inputWord; }
  uint64_t inputWord = 0;
  void SetDirection(float value, uint32_t count) override { directions.push_back({value, count}); }
  void SetSubDirection(float value, uint32_t count) override { subDirections.push_back({value, count}); }
  std::vector<uint64_t> words;
  std::vector<std::pair<float, uint32_t>> directions;
  std::vector<std::pair<float, uint32_t>> subDirections;
};

class ScriptedMotion : public CActModuleMotionBase {
 public:
  void SetRootLock(bool on) override { rootLocks.push_back(on); }
  std::vector<bool> rootLocks;
};

using ScriptedActor = CActDataTmpl<ScriptedAction, ScriptedCollision, ScriptedInput, ScriptedModel,
                                   ScriptedMotion, ScriptedPosition, ScriptedEffect, ScriptedBehavior,
                                   ScriptedStatus>;

class ScriptedActorTest : public ActorCoreTest {
 protected:
  void TearDown() override {
    for (const std::unique_ptr<ScriptedActor>& actor : actors_) {
      const int32_t index = actor->status.index;
      // Clears the slot only if it still holds this actor. If a later Put took the same index, the
      // first actor leaves that entry alone and the second one clears it.
      if (manager_->actors[index] == actor.get()) manager_->actors[index] = nullptr;
    }
    // Comes after the loop because the loop still reads manager_. The actors themselves are freed
    // later, with the fixture's members.
    ActorCoreTest::TearDown();
  }

  // An actor of `kind` in table slot `index` at (x, 0, z), category 0.
  ScriptedActor* Put(int32_t index, int32_t kind, float x = 0.0f, float z = 0.0f) {
    // Each actor has its own heap allocation, so the raw pointers in the table and in the test
    // stay valid when the vector grows.
    actors_.push_back(std::make_unique<ScriptedActor>());
    ScriptedActor* actor = actors_.back().get();
    actor->status.kind = kind;
    actor->status.index = index;
    actor->status.owner = actor;
    actor->status.category = 0;
    // Put links the status into the action module only; a test whose code reads it through another
    // module links that one itself.
    actor->action.status = &actor->status;
    actor->position.Position = hxgl::S_VECTOR4{x, 0.0f, z, 1.0f};
    // Replaces whatever the slot held, and index must lie inside the manager's table.
    manager_->actors[index] = actor;
    return actor;
  }

  std::vector<std::unique_ptr<ScriptedActor>> actors_;
};
