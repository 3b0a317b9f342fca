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
    nodes_.push_back(NodeEntry{table, MotNodeRecord{}, {}});
    NodeEntry& entry = nodes_.back();
    entry.record.nodeId = id;
    entry.record.attributes = &attributes_.back();
    return *this;
  }
  // Without attributes: a node record that cannot be entered safely by the
  // frame steps but is found by lookups.
  NodeGraphBuilder& BareNode(int32_t table, int32_t id) {
    nodes_.push_back(NodeEntry{table, MotNodeRecord{}, {}});
    nodes_.back().record.nodeId = id;
    return *this;
  }
  NodeGraphBuilder& Extra(void* extra) {
    nodes_.back().record.extra = extra;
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
        entry.record.transitionCount = static_cast<uint16_t>(entry.transitions.size());
        for (const MotNodeTransition* transition : entry.transitions) transitionPointers_[t].push_back(transition);
        nodePointers_[t].push_back(&entry.record);
      }
    }
    for (int32_t t = 0; t < kMotNodeTableCount; ++t) {
      for (NodeEntry& entry : nodes_) {
        if (entry.table == t) entry.record.transitions = transitionPointers_[t].data();
      }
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
// test with the yaw it was given.
class RecordingInput : public CActModuleInputBase {
 public:
  bool TestInput(int32_t button, int32_t mode, float yaw) override {
    tests.push_back({button, mode});
    yaws.push_back(yaw);
    return held.count({button, mode}) != 0;
  }
  std::set<std::pair<int32_t, int32_t>> held;
  std::vector<std::pair<int32_t, int32_t>> tests;
  std::vector<float> yaws;
};

class RecordingBehavior : public CActModuleBehaviorBase {
 public:
  void Think() override { ++thinks; }
  bool IsPlainMountSide() override {
    ++mountSideQueries;
    return plainMountSide;
  }
  int32_t thinks = 0;
  int32_t mountSideQueries = 0;
  bool plainMountSide = false;
};

class RecordingMotion : public CActModuleMotionBase {
 public:
  void ApplyToPosition(CActModulePositionBase*) override { calls.push_back("ApplyToPosition"); }
  bool Step(float step) override {
    calls.push_back("Step");
    lastStep = step;
    return false;
  }
  std::vector<std::string> calls;
  float lastStep = 0.0f;
};

// A Status module whose hold answer, speed and weapon selection a test sets
// and reads.
class AnswerStatus : public CActModuleStatusBase {
 public:
  bool IsHoldTimeAOver() override {
    ++holdQueries;
    return holdTimeOver;
  }
  float GetMoveSpeed() override { return moveSpeed; }
  void SetDualWeapon(bool on) override { weaponSelections.push_back(on); }
  bool holdTimeOver = false;
  int32_t holdQueries = 0;
  float moveSpeed = 0.0f;
  std::vector<bool> weaponSelections;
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
