#pragma once
// CActModuleActionMotNodeGallery: the node machine of the actors shown on
// the display screens (kinds 39-42 and the vehicle kind 46), without input
// or battle logic: it plays the nodes of its tables with its own rate
// controller and a cue the display screens set. Actor kinds hold it by
// value, so its size is part of their pool's block size.

#include <cstdint>

#include "game/actor/action/act_module_action_mot_node_common.h"
#include "game/actor/action/f_rate_controller.h"

class CActAddStateBase;

// The gallery's own bits of the action flags.
inline constexpr uint64_t kGalleryMotionEnded = 0x1;
inline constexpr uint64_t kGalleryEndPair = 0x2;      // cleared with the end by Decide
inline constexpr uint64_t kGalleryNodeEntered = 0x20;
inline constexpr uint64_t kGalleryBlending = 0x40;
inline constexpr uint64_t kGalleryShow = 0x100;       // the hide flags go at the next AdvanceMotion
inline constexpr uint64_t kGalleryEventHeld = 0x200;
inline constexpr uint64_t kGalleryFadeReady = 0x400;
inline constexpr uint64_t kGalleryFade = 0x800;
inline constexpr uint64_t kGalleryCueFlag = 0x2000;   // read by condition 1
inline constexpr uint64_t kGalleryOwnIds = 0x4000;    // follows its own node ids on the display screens

class CActModuleActionMotNodeGallery : public CActModuleActionMotNodeCommon {
 public:
  CActModuleActionMotNodeGallery() = default;
  ~CActModuleActionMotNodeGallery() override;
  // The tables, then the display cue 2.
  void Setup() override;
  // The common reset, then the gallery's own fields.
  void Reset() override;
  // The frame step, scaled by the controller while it runs.
  void AdvanceTime(float ticks) override;
  // The node end, the times, the fade and the pending show.
  void AdvanceMotion(CActModuleMotionBase* motion) override;
  // Only query 5: a shown actor in a node with the high attribute bit
  // 0x100000.
  bool TestActionState(int32_t code) override;
  // The common entry, then the entered mark and a stopped controller.
  void EnterNode(int32_t id) override;
  bool TestCondition(int32_t code) override;
  // Enters the transition's target (node 0 on the display screens unless
  // the actor follows its own ids), keeps the chain count by the
  // transition's flags, moves the display fade along and clears the cue.
  void TakeGalleryTransition(const MotNodeTransition* t);
  // Skipped while the actor is hidden; the tables stay those the spawn
  // gave, then the start.
  void LoadNodeTables() override;

  int32_t cue = -1;           // the display screens' cue, compared by the conditions
  const void* currentEffect = nullptr;
  const void* previousEffect = nullptr;
  // The default effect record of each node table (indexed by
  // GetNodeTableIndex with no selector); the conditions hold only in a node
  // whose table has one.
  const void* tableEffects[kMotNodeTableCount] = {};
  float fadeTimer = 0.0f;     // counts up to 4 while the fade flag is set
  CFRateController controller;
  CActAddStateBase* addedStates = nullptr;
  uint8_t addedStateCount[61] = {};
};
