#pragma once
// Action fakes: a builder of motion-node graphs (tables, nodes, attribute
// and transition records kept alive by the builder), recording Input,
// Behavior and Motion modules, a Status module with settable answers, and
// a motion-node action whose conditions a test chooses.

#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/mot_node_records.h"
#include "game/actor/core/act_module_behavior_base.h"
#include "game/actor/core/act_module_input_base.h"
#include "game/actor/core/act_module_motion_base.h"
#include "game/actor/core/act_module_status_base.h"

// Builds node tables: Node() adds a node to a table, Transition() adds a
// transition out of the last node added; Install() lays the tables out and
// sets them on an action. The builder owns every record and must outlive
// the action's use of them.
class NodeGraphBuilder {
 public:
  NodeGraphBuilder& Node(int32_t table, int32_t id, MotNodeAttributes attributes = {}) {
    attributes_.push_back(attributes);
    nodes_.push_back(NodeEntry{table, MotNodeRecord{}, {}, 0});
    NodeEntry& entry = nodes_.back();
    entry.record.nodeId = id;
    entry.record.attributes = &attributes_.back();
    return *this;
  }
  // Without attributes: a node record that cannot be entered safely by the
  // frame steps but is found by lookups.
  NodeGraphBuilder& BareNode(int32_t table, int32_t id) {
    nodes_.push_back(NodeEntry{table, MotNodeRecord{}, {}, 0});
    nodes_.back().record.nodeId = id;
    return *this;
  }
  NodeGraphBuilder& Extra(void* extra) {
    nodes_.back().record.extra = extra;
    return *this;
  }
  // The event list stays the caller's.
  NodeGraphBuilder& Events(const MotNodeEventList* events) {
    nodes_.back().record.events = events;
    return *this;
  }
  // Widens the last node's transition range past what it was given (for
  // ranges that run past the end of the table's array).
  NodeGraphBuilder& ExtraTransitionRange(uint16_t more) {
    nodes_.back().extraRange = more;
    return *this;
  }
  NodeGraphBuilder& Transition(MotNodeTransition transition) {
    transitions_.push_back(transition);
    nodes_.back().transitions.push_back(&transitions_.back());
    return *this;
  }
  NodeGraphBuilder& MotionPack(int32_t table, const void* pack) {
    packs_[table] = pack;
    return *this;
  }

  void Install(CActModuleActionMotNodeCommon* action) {
    for (int32_t t = 0; t < kMotNodeTableCount; ++t) {
      nodePointers_[t].clear();
      transitionPointers_[t].clear();
      for (NodeEntry& entry : nodes_) {
        if (entry.table != t) continue;
        entry.record.firstTransition = static_cast<uint16_t>(transitionPointers_[t].size());
        entry.record.transitionCount = static_cast<uint16_t>(entry.transitions.size() + entry.extraRange);
        for (const MotNodeTransition* transition : entry.transitions) transitionPointers_[t].push_back(transition);
        nodePointers_[t].push_back(&entry.record);
      }
    }
    for (int32_t t = 0; t < kMotNodeTableCount; ++t) {
      for (NodeEntry& entry : nodes_) {
        if (entry.table != t) continue;
        entry.record.transitions = transitionPointers_[t].data();
        entry.record.table = &tables_[t];
      }
      tables_[t].transitionTotal = static_cast<uint32_t>(transitionPointers_[t].size());
      tables_[t].motionPack = packs_[t];
      tables_[t].nodes = nodePointers_[t].data();
      tables_[t].nodeCount = static_cast<int32_t>(nodePointers_[t].size());
      action->nodeTables[t] = tables_[t].nodeCount > 0 || packs_[t] != nullptr ? &tables_[t] : nullptr;
    }
  }

 private:
  struct NodeEntry {
    int32_t table;
    MotNodeRecord record;
    std::vector<const MotNodeTransition*> transitions;
    uint16_t extraRange = 0;
  };
  std::deque<MotNodeAttributes> attributes_;
  std::deque<MotNodeTransition> transitions_;
  std::deque<NodeEntry> nodes_;
  std::vector<const MotNodeRecord*> nodePointers_[kMotNodeTableCount];
  std::vector<const MotNodeTransition*> transitionPointers_[kMotNodeTableCount];
  MotNodeTable tables_[kMotNodeTableCount];
  const void* packs_[kMotNodeTableCount] = {};
};

// Answers button tests from a set of (button, mode) pairs and records every
// test with the yaw it was given; records the node-entry mode calls.
class RecordingInput : public CActModuleInputBase {
 public:
  bool TestInput(int32_t button, int32_t mode, float yaw) override {
    tests.push_back({button, mode});
    yaws.push_back(yaw);
    return held.count({button, mode}) != 0;
  }
  uint32_t GetMashCount() override { return mashCount; }
  void SetDirection(float angle, uint32_t time) override {
    calls.push_back("Direction " + std::to_string(time) + (angle > 6.28f ? " none" : ""));
  }
  void SetSubDirection(float angle, uint32_t time) override {
    calls.push_back("SubDirection " + std::to_string(time) + (angle > 6.28f ? " none" : ""));
  }
  void EnableRotaryInput() override { calls.push_back("RotaryOn"); }
  void DisableRotaryInput() override { calls.push_back("RotaryOff"); }
  void EnableFlickInput() override { calls.push_back("FlickOn"); }
  void DisableFlickInput() override { calls.push_back("FlickOff"); }
  bool IsViewRelative() override { return viewRelative; }
  int32_t GetViewIndex() override { return viewIndex; }
  void Vibrate(int32_t level) override { calls.push_back("Vibrate " + std::to_string(level)); }
  void ClearButton(int32_t button) override { cleared.push_back(button); }
  bool HasDirection() override { return stick; }
  float GetDirection() override { return stick ? stickDirection : kNoDirection; }
  // The hold gate's two reads: the input word repeats and the stick is
  // steady.
  bool IsInputWordRepeated() override { return inputRepeated; }
  bool IsDirectionSteady(float) override { return directionSteady; }
  bool inputRepeated = false;
  bool directionSteady = false;
  bool HasSubDirection() override { return subStick; }
  float GetSubDirection() override { return subStick ? subStickDirection : kNoDirection; }
  int32_t GetStickX() override { return axes[0]; }
  int32_t GetStickY() override { return axes[1]; }
  int32_t GetStick2X() override { return axes[2]; }
  int32_t GetStick2Y() override { return axes[3]; }
  int32_t axes[4] = {};  // the four axis readings
  std::vector<int32_t> cleared;
  std::set<std::pair<int32_t, int32_t>> held;
  std::vector<std::pair<int32_t, int32_t>> tests;
  std::vector<float> yaws;
  std::vector<std::string> calls;
  uint32_t mashCount = 0;
  bool viewRelative = false;
  int32_t viewIndex = -1;
  bool stick = false;  // the stick is held, toward stickDirection
  float stickDirection = 0.0f;
  bool subStick = false;  // the second stick, likewise
  float subStickDirection = 0.0f;
};

// Answers the behaviour's climb and mount questions from its fields.
class RecordingBehavior : public CActModuleBehaviorBase {
 public:
  void Think() override { ++thinks; }
  bool CanStartClimb() override {
    ++climbQueries;
    return canStartClimb;
  }
  bool IsPlainMountSide() override { return plainMountSide; }
  bool IsTypeAMountSide() override { return typeAMountSide; }
  bool IsTypeBMountSide() override { return typeBMountSide; }
  bool IsSpecialMountReady() override { return specialMountReady; }
  bool HasNearGimmick() override { return nearGimmick; }
  int32_t IsMountOnNegativeSide() override { return plainNegative; }
  int32_t IsTypeAMountOnNegativeSide() override { return typeANegative; }
  int32_t IsTypeBMountOnNegativeSide() override { return typeBNegative; }
  bool IsNearClimbTop() override { return nearClimbTop; }
  bool IsNearClimbBottom() override { return nearClimbBottom; }
  bool MustLeaveClimb() override { return mustLeaveClimb; }
  int32_t GetMountTarget() override { return mountTarget; }
  void SetMountTarget(int32_t officer) override { mountCalls.push_back(officer); }
  std::vector<int32_t> mountCalls;
  void SetPendingActor(int32_t index) override { pendingActors.push_back(index); }
  int32_t GetUserValue() override { return userValue; }
  std::vector<int32_t> pendingActors;
  int32_t userValue = -1;
  int32_t GetNearGimmickIndex() override { return nearGimmickIndex; }
  int32_t thinks = 0;
  int32_t climbQueries = 0;
  bool canStartClimb = false;
  bool plainMountSide = false;
  bool typeAMountSide = false;
  bool typeBMountSide = false;
  bool specialMountReady = false;
  bool nearGimmick = false;
  int32_t plainNegative = -1;
  int32_t typeANegative = -1;
  int32_t typeBNegative = -1;
  bool nearClimbTop = false;
  bool nearClimbBottom = false;
  bool mustLeaveClimb = false;
  int32_t mountTarget = -1;
  int32_t nearGimmickIndex = -1;
  uint32_t GetStateWord() override { return stateWord; }
  const hxgl::S_VECTOR4* GetGoalPoint() override { return hasGoal ? &goal : nullptr; }
  uint32_t stateWord = 0;
  bool hasGoal = false;
  hxgl::S_VECTOR4 goal{0.0f, 0.0f, 0.0f, 1.0f};
};

class RecordingMotion : public CActModuleMotionBase {
 public:
  void ApplyToPosition(CActModulePositionBase*) override { calls.push_back("ApplyToPosition"); }
  bool Step(float step) override {
    calls.push_back("Step");
    lastStep = step;
    return false;
  }
  // Records the hand-over and writes the motion's root height.
  bool SampleRootHeight(float* out, const ActorMotionData*, float time) override {
    calls.push_back("SampleRootHeight");
    handOverTimes.push_back(time);
    *out = rootHeight;
    return true;
  }
  std::vector<std::string> calls;
  std::vector<float> handOverTimes;
  float lastStep = 0.0f;
  float rootHeight = 0.0f;
};

// A Status module whose answers a test sets and whose calls it reads.
class AnswerStatus : public CActModuleStatusBase {
 public:
  // The rider link a test sets in place of the ride pair's record.
  CActDataBase* GetRider() const override { return rider; }
  CActDataBase* rider = nullptr;
  // The clone's phase word, the summon's formation word and partner.
  int32_t GetPhaseWord() override { return phaseWord; }
  int32_t GetFormationWord() override { return formationWord; }
  CActDataBase* GetPartner() const override { return partner; }
  int32_t phaseWord = -1;
  int32_t formationWord = -1;
  CActDataBase* partner = nullptr;
  bool IsHoldTimeAOver() override {
    ++holdQueries;
    return holdTimeOver;
  }
  float GetMoveSpeed() override { return moveSpeed; }
  void SetDualWeapon(bool on) override {
    weaponSelections.push_back(on);
    dualWeapon = on;
  }
  bool IsDualWeapon() override { return dualWeapon; }
  int32_t GetModelId() override { return modelId; }
  int32_t GetWeaponTypeId() override { return weaponTypeId; }
  float GetBodyHeight() override { return bodyHeight; }
  bool HasParamKind(int32_t kind) override { return paramKinds.count(kind) != 0; }
  void StartRushTimer(float t) override { calls.push_back("RushTimer " + std::to_string(static_cast<int32_t>(t))); }
  bool IsRushTimerActive() override { return rushTimerActive; }
  bool IsHitTargetSet() override { return target != nullptr; }
  CActDataBase* GetHitTarget() override { return target; }
  CActDataBase* target = nullptr;
  bool HasRushTarget() override { return rushTarget != nullptr; }
  CActDataBase* GetRushTarget() override { return rushTarget; }
  bool IsSpiritEmpty() override { return spiritEmpty; }
  bool HasCounterPartner(bool which) override { return counterPartner[which ? 1 : 0] != nullptr; }
  CActDataBase* GetCounterPartner(bool which) override { return counterPartner[which ? 1 : 0]; }
  int32_t GetAffinityType() override { return affinityType; }
  bool IsAwake() override { return awake; }
  bool IsAwakeCountOver() override { return awakeCountOver; }
  void UseRanbuStock() override { calls.push_back("UseRanbuStock"); }
  bool CheckRanbuStock() override { return ranbuStock; }
  bool IsRanbuGaugeEmpty() override { return ranbuGaugeEmpty; }
  float GetLife() override { return life; }
  float GetMaxLife() override { return maxLife; }
  // The previous frame's life: the current one unless a test sets it.
  float GetStoredLife() override { return storedLifeSet ? storedLife : life; }
  bool UsesAffinity() override { return usesAffinity; }
  int32_t GetCharaTypeId() override { return stateCode; }
  int32_t GetCharaId() override { return charaId; }
  int32_t GetVehicleId() override { return vehicleId; }
  // Records the frame hand-over: step, class 3, airborne, guarding, bonus.
  void TakeFrameTime(float step, bool class3, bool airborne, bool guarding, bool bonus) override {
    frameTimes.push_back({step, class3, airborne, guarding, bonus});
  }
  struct FrameTime {
    float step;
    bool class3, airborne, guarding, bonus;
  };
  std::vector<FrameTime> frameTimes;
  int32_t stateCode = -1;
  int32_t charaId = -1;
  int32_t vehicleId = -1;
  int32_t GetSide() override { return side; }
  void SetRateA(float x) override { rates[0] = x; }
  void SetRateB(float x) override { rates[1] = x; }
  void SetRateC(float x) override {
    rates[2] = x;
    calls.push_back("RateC " + std::to_string(static_cast<int32_t>(x)));
  }
  void SetRateD(float x) override { rates[3] = x; }
  float rates[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // attack, defence, speed, fourth as last handed over
  // Life and gauge changes, in whole units.
  bool Heal(float x) override {
    changes.push_back("Heal " + std::to_string(static_cast<int32_t>(x)));
    return false;
  }
  bool Damage(float x, bool flag) override {
    changes.push_back("Damage " + std::to_string(static_cast<int32_t>(x)) + (flag ? " 1" : " 0"));
    return false;
  }
  bool AddRanbuGauge(float x) override {
    changes.push_back("Gauge " + std::to_string(static_cast<int32_t>(x)));
    return ranbuGaugeTakes;
  }
  bool ranbuGaugeTakes = false;
  bool AddStratagemGauge(float x) override {
    changes.push_back("PlayerGauge " + std::to_string(static_cast<int32_t>(x)));
    return playerGaugeTakes;
  }
  // The action's per-frame answers as "busy free holdable guardable" bits.
  void PruneTargets(bool busy, bool free, bool holdable, bool noGuard) override {
    actionStates.push_back(std::string(busy ? "1" : "0") + (free ? "1" : "0") + (holdable ? "1" : "0") +
                           (noGuard ? "1" : "0"));
  }
  void RefreshBattleFlags() override { calls.push_back("CommitActionStates"); }
  bool CanSwitchWeapon() override { return canSwapMotionSet; }
  int32_t SwitchWeapon() override {
    calls.push_back("PrepareSwap");
    return 0;
  }
  void ApplyWeaponCharaType() override { calls.push_back("FinishSwap"); }
  void UpdateAffinity(int32_t x) override { calls.push_back("Affinity " + std::to_string(x)); }
  std::vector<std::string> actionStates;
  bool playerGaugeTakes = false;
  bool canSwapMotionSet = false;
  void DrainRanbuGauge(float x, bool flag) override {
    changes.push_back("Drain " + std::to_string(static_cast<int32_t>(x)) + (flag ? " 1" : " 0"));
  }
  std::vector<std::string> changes;
  bool holdTimeOver = false;
  int32_t holdQueries = 0;
  float moveSpeed = 0.0f;
  std::vector<bool> weaponSelections;
  bool dualWeapon = false;
  int32_t modelId = -1;
  int32_t weaponTypeId = -1;
  float bodyHeight = 10.0f;
  std::set<int32_t> paramKinds;
  bool rushTimerActive = false;
  CActDataBase* rushTarget = nullptr;
  bool spiritEmpty = false;
  CActDataBase* counterPartner[2] = {nullptr, nullptr};
  int32_t affinityType = -1;
  bool awake = false;
  bool awakeCountOver = false;
  bool ranbuStock = false;
  bool ranbuGaugeEmpty = false;
  float life = 0.0f;
  float maxLife = 0.0f;
  bool storedLifeSet = false;
  float storedLife = 0.0f;
  bool usesAffinity = false;
  int32_t side = -1;
  std::vector<std::string> calls;
};

// A motion-node action whose transition conditions hold for the codes in
// `trueCodes`, recording every code asked.
class ChosenConditionAction : public CActModuleActionMotNode {
 public:
  bool TestCondition(int32_t code) override {
    asked.push_back(code);
    return trueCodes.count(code) != 0;
  }
  std::set<int32_t> trueCodes;
  std::vector<int32_t> asked;
};
