/*
 * Looks motion nodes up by id in six tables, enters them, and picks the transition that leads out
 * of the current one. The table index one entry resolves to is kept as the selector of the next,
 * so lookups depend on what was entered before. Selection reads the span from actionTime to
 * actionTime + frameStep, so both must be up to date when it runs. It answers a candidate without
 * entering it; the caller records the transition and passes a node id to EnterNode. Filling the
 * tables and answering condition codes is left to the derived class.
 */
#include "game/actor/action/act_module_action_mot_node_common.h"

#include <cstring>

#include "game/actor/action/mot_node_shared.h"
#include "game/actor/core/act_module_input_base.h"
#include "game/actor/core/act_module_position_base.h"

using motnode::Any;
using motnode::FacingModule;
using motnode::InRange;

// Sections: node lookup, the class, the free functions.

// --------------------------------------------------------------- node lookup

namespace {

constexpr int32_t kFallNode = 84;
constexpr int32_t kFallNodeB = 85;
constexpr uint32_t kFallNodeBFlag = 1u << 13;
constexpr int32_t kSharedDataNode = 1500;
// Transitions a node table carries switched off.
constexpr uint32_t kDisabledTransition = 0x40 | 0x2000000;
constexpr int16_t kWindowAtNodeEnd = 0x7FFF;

// A linear search, so a table needs no order; null entries are skipped and the first of two nodes
// with the same id wins.
const MotNodeRecord* SearchTable(const MotNodeTable* table, int32_t id) {
  if (table == nullptr || table->nodes == nullptr || table->nodeCount <= 0) return nullptr;
  for (int32_t i = 0; i < table->nodeCount; ++i) {
    const MotNodeRecord* node = table->nodes[i];
    if (node != nullptr && node->nodeId == id) return node;
  }
  return nullptr;
}

}  // namespace

int32_t GetNodeTableIndex(int32_t selector, int32_t id) {
  const bool hands = InRange(id, 1541, 1573) || InRange(id, 1607, 1639);
  // A selected hand keeps ids of both hand ranges: id 1550 gives 3 under selector 3, but 1 under
  // selector -1.
  if ((selector == 1 || selector == 3) && hands) return selector;
  if (InRange(id, 1541, 1573)) return 1;
  if (InRange(id, 1574, 1606)) return 2;
  if (InRange(id, 1607, 1639)) return 3;
  if (InRange(id, 1640, 1709)) return 4;
  if (InRange(id, 3000, 3213)) return 5;
  return 0;
}

const MotNodeRecord* FindNode(int32_t selector, const MotNodeTable* const* tables, int32_t id,
                              int32_t* outSelector) {
  const int32_t index = GetNodeTableIndex(selector, id);
  if (outSelector != nullptr) *outSelector = index;
  if (tables == nullptr) return nullptr;
  const MotNodeTable* table = tables[index];
  const MotNodeRecord* node = SearchTable(table, id);
  // The retry stays in the same table: under selector 3, id 1550 is searched in table 3 as 1550
  // and then as 1616. The node found can therefore carry another id than the one asked for.
  if (node == nullptr && (index == 1 || index == 3)) {
    // The two ranges are the two hands of one move set.
    if (InRange(id, 1541, 1573)) node = SearchTable(table, id + 66);
    else if (InRange(id, 1607, 1639)) node = SearchTable(table, id - 66);
  }
  return node;
}

// ------------------------------------------------------------------ the class

CActModuleActionMotNodeCommon::~CActModuleActionMotNodeCommon() = default;

void CActModuleActionMotNodeCommon::Setup() { LoadNodeTables(); }

void CActModuleActionMotNodeCommon::CollectConditionMask(uint8_t* out) {
  if (out != nullptr) std::memset(out, 0, kConditionMaskBytes);
}

void CActModuleActionMotNodeCommon::Reset() {
  CActModuleActionBase::Reset();
  currentNode = nullptr;
  previousNode = nullptr;
  nodeTableSelector = -1;
  for (float(&group)[4] : tint) group[0] = group[1] = group[2] = group[3] = 1.0f;
  // With the tables cleared, lookups find nothing until they are filled again.
  for (const MotNodeTable*& table : nodeTables) table = nullptr;
  chainCount = 0;
  transition = nullptr;
  previousNodeTime = -1.0f;
  blendCounters[0] = blendCounters[1] = 0.0f;
}

void CActModuleActionMotNodeCommon::StartAtNode(int32_t id) {
  // Entered first, because EnterNode records the node being left and its time. The lines below
  // erase that record, so a start has no previous node to blend from and no transition behind it.
  EnterNode(id);
  previousNodeTime = -1.0f;
  previousNode = nullptr;
  transition = nullptr;
  actionTime = 0.0f;
  chainCount = 0;
}

void CActModuleActionMotNodeCommon::Start() { StartAtNode(0); }

void CActModuleActionMotNodeCommon::StartB() { StartAtNode(5); }

void CActModuleActionMotNodeCommon::StartC() { StartAtNode(38); }

int32_t CActModuleActionMotNodeCommon::GetNodeId() { return currentNode != nullptr ? currentNode->nodeId : -1; }

const float* CActModuleActionMotNodeCommon::GetTint(int32_t index) {
  // Only 0 and 1 are views; any other index reads the first.
  return tint[index == 1 ? 1 : 0];
}

void CActModuleActionMotNodeCommon::GetFacing(float* out) {
  CActModulePositionBase* source = FacingModule(this);
  if (source == nullptr) {
    CActModuleActionBase::GetFacing(out);
    return;
  }
  const hxgl::S_VECTOR4* rotation = source->GetRotation();
  out[0] = rotation->x;
  out[1] = rotation->y;
  out[2] = rotation->z;
  out[3] = rotation->w;
}

void CActModuleActionMotNodeCommon::EnterFallNode() {
  const MotNodeAttributes* attributes = CurrentAttributes();
  const bool second = attributes != nullptr && (attributes->nodeFlagsLo & kFallNodeBFlag) != 0;
  StartAtNode(second ? kFallNodeB : kFallNode);
}

void CActModuleActionMotNodeCommon::EnterNode(int32_t id) {
  previousNode = currentNode;
  const float time = GetActionTime();
  // Read before actionTime is zeroed below. A negative time becomes 0, which leaves -1 to the
  // states that Reset and StartAtNode set up.
  previousNodeTime = time < 0.0f ? 0.0f : time;
  // The selector is both read and overwritten: entering 1550 under selector 3 keeps 3, while an id
  // outside the listed ranges sets it to 0.
  currentNode = FindNode(nodeTableSelector, nodeTables, id, &nodeTableSelector);
  // An unknown id falls back to node 0. The selector keeps the index of the failed id, and the
  // node is still null when table 0 has no node 0.
  if (currentNode == nullptr) currentNode = FindNode(-1, nodeTables, 0, nullptr);
  actionTime = 0.0f;
}

bool CActModuleActionMotNodeCommon::TestTransitionInput(const MotNodeTransition* t) {
  const uint8_t buttons[2] = {t->inputAButton, t->inputBButton};
  const uint8_t modes[2] = {t->inputAMode, t->inputBMode};
  for (int32_t i = 0; i < 2; ++i) {
    // A value above the last button marks an unused input, which passes. Both used inputs must
    // hold, and a used one fails without an input module.
    if (buttons[i] > kMotNodeLastButton) continue;
    if (input == nullptr) return false;
    CActModulePositionBase* source = FacingModule(this);
    const float yaw = source != nullptr ? source->GetRotation()->y : 0.0f;
    if (!input->TestInput(buttons[i], modes[i], yaw)) return false;
  }
  return true;
}

bool CActModuleActionMotNodeCommon::TestTransitionConditions(const MotNodeTransition* t) {
  for (int32_t i = 0; i < kMotNodeTransitionConditions; ++i) {
    if (IsConditionCodeUsed(t, i) && !TestCondition(t->conditions[i])) return false;
  }
  return true;
}

bool CActModuleActionMotNodeCommon::IsConditionCodeUsed(const MotNodeTransition* t, int32_t index) {
  if (index < 0 || index >= kMotNodeTransitionConditions) return false;
  const int32_t code = t->conditions[index];
  // A code outside the range is an empty slot that TestTransitionConditions skips, so a transition
  // with four-square empty slots holds without conditions.
  return code >= 0 && code < kMotNodeConditionCodeCount;
}

const MotNodeTransition* CActModuleActionMotNodeCommon::FindAutomaticTransition() {
  if (currentNode == nullptr) return nullptr;
  for (uint32_t i = 0; i < currentNode->transitionCount; ++i) {
    const MotNodeTransition* t = NodeTransitionAt(currentNode, i);
    if (t == nullptr || (t->transitionFlags & kTransitionAutomatic) == 0) continue;
    // Conditions alone decide here; the window, the input and the switched-off flags are not
    // looked at.
    if (TestTransitionConditions(t)) return t;
  }
  return nullptr;
}

const MotNodeAttributes* CActModuleActionMotNodeCommon::CurrentAttributes() const {
  return currentNode != nullptr ? currentNode->attributes : nullptr;
}

const MotNodeTransition* CActModuleActionMotNodeCommon::SelectTransition() {
  if (currentNode == nullptr) return nullptr;
  const float t = actionTime;
  const float s = frameStep;
  for (uint32_t i = 0; i < currentNode->transitionCount; ++i) {
    const MotNodeTransition* candidate = NodeTransitionAt(currentNode, i);
    if (candidate == nullptr || Any(candidate->transitionFlags, kDisabledTransition)) continue;
    const float start = static_cast<float>(candidate->windowStart);
    const float end = static_cast<float>(candidate->windowEnd);
    // The frame covers t up to but not including t + s: at t 10 with s 1, an end of 10 is crossed
    // now and an end of 11 is left to the next frame.
    const bool endCrossed = t <= end && end < t + s;
    bool open;
    if (candidate->windowStart == candidate->windowEnd) {
      open = endCrossed;
    } else {
      // A window opens up to one step early, so a start between two frames is not missed: start 12
      // with s 1 already passes at t 11.5. The end itself still counts as inside.
      open = (start - s < t && t <= end) || (start >= t && end < t + s);
    }
    if (!open) continue;
    // Kind 1 waits for the frame in which its window's end is crossed, however long the window has
    // been open.
    if (candidate->windowKind == 1 && !endCrossed) continue;
    if (candidate->windowKind != 0) {
      const int32_t precheck = PrecheckTransition(candidate);
      if (precheck == 0) return nullptr;
      if (precheck == 2) continue;
    }
    // The order in the node is the priority: the first candidate that passes input and conditions
    // ends the search.
    if (!TestTransitionInput(candidate) || !TestTransitionConditions(candidate)) continue;
    if (candidate->windowKind == 2) {
      // A deferred transition waits for the node's end.
      SetPendingTransition(candidate);
      return nullptr;
    }
    return candidate;
  }
  return nullptr;
}

const MotNodeTransition* CActModuleActionMotNodeCommon::SelectEndTransition() {
  if (currentNode == nullptr) return nullptr;
  const MotNodeTransition* fallback = nullptr;
  for (uint32_t i = 0; i < currentNode->transitionCount; ++i) {
    const MotNodeTransition* candidate = NodeTransitionAt(currentNode, i);
    // The value 0x7FFF stands for the end of the motion whatever its length, so no time is
    // compared here.
    if (candidate == nullptr || candidate->windowKind != 1 || candidate->windowEnd != kWindowAtNodeEnd) continue;
    if (Any(candidate->transitionFlags, kDisabledTransition)) continue;
    if (Any(candidate->transitionFlags, 0x4)) {
      // A fallback is taken without testing its input or conditions. A later one replaces an
      // earlier one, and both give way to a tested transition that holds.
      fallback = candidate;
      continue;
    }
    if (TestTransitionInput(candidate) && TestTransitionConditions(candidate)) return candidate;
  }
  return fallback;
}

// ----------------------------------------------------------- the free functions

void* GetSharedNodeData(const CActModuleActionMotNodeCommon* action) {
  const MotNodeRecord* node = FindNode(-1, action->nodeTables, kSharedDataNode, nullptr);
  return node != nullptr ? node->extra : nullptr;
}

const MotNodeRecord* FindNodeBody(const CActModuleActionMotNodeCommon* action, int32_t id) {
  if (action->currentNode != nullptr && action->currentNode->nodeId == id) return action->currentNode;
  // Passing null for the output leaves the action's selector as it was, so this lookup does not
  // affect the next entry.
  return FindNode(action->nodeTableSelector, action->nodeTables, id, nullptr);
}

void IncrementChainCount(CActModuleActionMotNodeCommon* action) {
  if (action->chainCount < kMaxChainCount) ++action->chainCount;
}

const MotNodeTable* GetCurrentNodeTable(const CActModuleActionMotNodeCommon* action) {
  if (action->currentNode == nullptr) return nullptr;
  // Worked out from the node's id again, because the selector can name another table after
  // EnterNode fell back to node 0.
  const int32_t index = GetNodeTableIndex(action->nodeTableSelector, action->currentNode->nodeId);
  if (index < 0 || index >= kMotNodeTableCount) return nullptr;
  return action->nodeTables[index];
}
