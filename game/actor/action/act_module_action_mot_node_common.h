#pragma once
// CActModuleActionMotNodeCommon: the node graph of a motion-node action and
// its bookkeeping: the six node tables, the current and previous node, the
// table selector, node lookup and entry, the transition tests and the
// automatic-transition search. Abstract: the condition vocabulary and the
// loading of the tables belong to the derived class.
//
// Sections: the class, node lookup and the shared free functions.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/actor/action/mot_node_records.h"
#include "game/actor/core/act_module_action_base.h"

inline constexpr uint32_t kMaxChainCount = 65535;
inline constexpr int32_t kConditionMaskBytes = 64;

class CActModuleActionMotNodeCommon : public CActModuleActionBase {
 public:
  CActModuleActionMotNodeCommon() = default;
  ~CActModuleActionMotNodeCommon() override;

  void Setup() override;                              // 1
  void Reset() override;                              // 2
  void Start() override;                              // 3
  void StartB() override;                             // 4
  void StartC() override;                             // 5
  int32_t GetNodeId() override;                       // 33
  const float* GetTint(int32_t index) override;       // 34
  void GetFacing(float* out) override;                // 39
  int32_t GetNodeTableSelector() override { return nodeTableSelector; }  // 44
  uint32_t GetChainCount() override { return chainCount; }
  // Slots 45 to 47 (the framing) are the action base's; from 49 on the
  // neutral answers stand until the derived class or a later step of the
  // machine gives them a body.
  bool TestActionState(int32_t) override { return false; }                             // 48
  virtual uint8_t GetIntakeMask() { return 0; }                                         // 49
  virtual uint8_t GetIntakeMask2() { return 0; }                                        // 50
  virtual bool GetBlendSource(const void**, float*, float*, int32_t) { return false; }  // 51
  virtual bool IsHeldByAddedState() { return false; }                                   // 52
  virtual bool IsHeldByAddedStateInNode() { return false; }                             // 53
  virtual void SpareOperationA() {}                                                     // 54
  void SetNodeTableSelector(int32_t value) override { nodeTableSelector = value; }      // 55
  void ClearNodeTableSelector() override { nodeTableSelector = -1; }                    // 56
  // 0 stops the selection, 2 skips the transition, anything else goes on.
  virtual int32_t PrecheckTransition(const MotNodeTransition*) { return 1; }            // 57
  virtual int32_t SetPendingTransition(const MotNodeTransition*) { return 0; }          // 58
  virtual void EnterFallNode();                                                         // 59
  virtual void EnterNode(int32_t id);                                                   // 60
  // The 64-byte mask of the condition codes that hold now (bit i of byte
  // i / 8 for code i). Variants without a condition vocabulary of their own
  // answer that none holds.
  virtual void CollectConditionMask(uint8_t* out);                                      // 61
  virtual bool TestTransitionInput(const MotNodeTransition* transition);                // 62
  virtual bool TestTransitionConditions(const MotNodeTransition* transition);           // 63
  virtual bool IsConditionCodeUsed(const MotNodeTransition* transition, int32_t index);  // 64
  virtual bool TestCondition(int32_t code) = 0;                                         // 65
  virtual void LoadNodeTables() = 0;                                                    // 66
  virtual void ApplyEntryFacing(CActModulePositionBase*) {}                             // 67
  virtual void ApplyEntryVelocity(CActModulePositionBase*) {}                           // 68
  virtual void ApplyEntryPosition(CActModulePositionBase*) {}                           // 69

  // The first transition of the current node that may fire in this frame's
  // window; a deferred one goes to SetPendingTransition instead (none is
  // answered).
  const MotNodeTransition* SelectTransition();
  // The transition to take when the node's motion has ended: the first
  // end transition that holds, else the last fallback one, else none.
  const MotNodeTransition* SelectEndTransition();
  // The first automatic transition (flag bit 25) of the current node whose
  // conditions hold; null when none does or there is no node.
  const MotNodeTransition* FindAutomaticTransition();
  // The current node's attributes; null without a node.
  const MotNodeAttributes* CurrentAttributes() const;

  const MotNodeRecord* currentNode = nullptr;
  const MotNodeRecord* previousNode = nullptr;
  int32_t nodeTableSelector = -1;  // the table 1..5 the last lookup resolved to; -1 none
  float tint[2][4] = {{1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
  const MotNodeTable* nodeTables[kMotNodeTableCount] = {};
  uint32_t chainCount = 0;  // at most 65,535
  const MotNodeTransition* transition = nullptr;  // the one that entered the current node
  float previousNodeTime = -1.0f;  // the action time of the node left; 0 when it was negative
  float blendCounters[2] = {0.0f, 0.0f};

 protected:
  // The node change of the three starts, then the start clearing.
  void StartAtNode(int32_t id);
};

// ---------------------------------------------- node lookup and free functions

// The table index 0..5 of a node id under selector s.
int32_t GetNodeTableIndex(int32_t selector, int32_t id);
// Looks the id up in the table its index and the selector give; in tables
// 1 and 3 an id missing from its hand is tried in the mirrored hand. The
// table index goes to *outSelector (when given) found or not.
const MotNodeRecord* FindNode(int32_t selector, const MotNodeTable* const* tables, int32_t id,
                              int32_t* outSelector);
// Node 1500's extra pointer (looked up with selector -1); null without it.
void* GetSharedNodeData(const CActModuleActionMotNodeCommon* action);
// The current node when it has the id, else the node the current selector
// finds, else null.
const MotNodeRecord* FindNodeBody(const CActModuleActionMotNodeCommon* action, int32_t id);
// chainCount + 1, held at 65,535.
void IncrementChainCount(CActModuleActionMotNodeCommon* action);
// chainCount compared with n: at least n, at most n.
inline bool IsChainAtLeast(const CActModuleActionMotNodeCommon* action, uint32_t n) { return action->chainCount >= n; }
inline bool IsChainAtMost(const CActModuleActionMotNodeCommon* action, uint32_t n) { return action->chainCount <= n; }
// The node table the current node's id and the selector give; null
// without a current node or a table there.
const MotNodeTable* GetCurrentNodeTable(const CActModuleActionMotNodeCommon* action);
