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
inline constexpr uint64_t kGalleryStartMark = 0x80;   // cleared by Start
inline constexpr uint64_t kGalleryShow = 0x100;       // the hide flags go at the next AdvanceMotion
inline constexpr uint64_t kGalleryEventHeld = 0x200;
inline constexpr uint64_t kGalleryFadeReady = 0x400;
inline constexpr uint64_t kGalleryFade = 0x800;
inline constexpr uint64_t kGalleryCueFlag = 0x2000;   // read by condition 1
inline constexpr uint64_t kGalleryOwnIds = 0x4000;    // follows its own node ids on the display screens
inline constexpr uint64_t kGallerySequence = 0x8000;  // a display sequence is running

// The display screens' request word bits (BeginStep).
inline constexpr uint16_t kGalleryRequestHide = 0x1;
inline constexpr uint16_t kGalleryRequestShow = 0x2;
inline constexpr uint16_t kGalleryRequestReload = 0x4;

class CActModuleActionMotNodeGallery : public CActModuleActionMotNodeCommon {
 public:
  CActModuleActionMotNodeGallery() = default;
  ~CActModuleActionMotNodeGallery() override;
  // The tables, then the display cue 2; a hidden actor whose resources
  // are ready is shown again.
  void Setup() override;
  // The common reset, then the gallery's own fields.
  void Reset() override;
  // Node 0 with the start clearing; outside the display mode (or following
  // its own ids) the effect records start over from the tables.
  void Start() override;
  // The frame step, scaled by the controller while it runs.
  void AdvanceTime(float ticks) override;
  // The end or next transition, then (unless the display screens hold the
  // actor back) the node change, the effect window and the rate window.
  void Decide(bool) override;
  // The display screens' requests for the actor.
  bool BeginStep() override;
  // The node end, the times, the fade and the pending show.
  void AdvanceMotion(CActModuleMotionBase* motion) override;
  // The yaw follows the current camera view.
  void PositionStageA(CActModulePositionBase* position) override;
  // Places the actor at its display position (from the officer's display
  // settings; nowhere new without them).
  void PositionStageC(CActModulePositionBase* position) override;
  // A node entered in this frame starts its motion (blended from the node
  // left when the entering transition blends); the overlay motion follows
  // the fade state.
  void UpdateMotion(CActModuleMotionBase* motion, int32_t mode) override;
  // The model's adjust motions and weight for the current node.
  void UpdateModel(CActModuleModelBase* model) override;
  // Only query 5: a shown actor in a node with the high attribute bit
  // 0x100000.
  bool TestActionState(int32_t code) override;
  // The common entry, then the entered mark and a stopped controller.
  void EnterNode(int32_t id) override;
  bool TestCondition(int32_t code) override;
  // Skipped while the actor is hidden; the tables stay those the spawn
  // gave, then the start.
  void LoadNodeTables() override;
  // Starts the controller at each rate window of the current node that
  // opens in this frame.
  virtual void StartNodeRate();                                // 70
  // Steps the added states; ended ones leave the list and the pool. The
  // gallery's own frame steps never call it: the display screens that add
  // the states (AddGalleryState) step them.
  virtual void StepAddedStates(float dt);                      // 71
  // What the entering transition of a node entered in this frame asks of
  // the weapon and the display sequence.
  virtual void HandleNodeChange();                             // 72
  // The effect record of the current node window.
  virtual void SelectNodeEffect();                             // 73
  virtual void TakeEndTransition();                            // 74
  // Whether a transition was taken.
  virtual bool TakeNextTransition();                           // 75
  // Enters the transition's target (node 0 on the display screens unless
  // the actor follows its own ids), keeps the chain count by the
  // transition's flags, moves the display fade along and clears the cue.
  void TakeGalleryTransition(const MotNodeTransition* t);
  // Links the state at the head of the list and counts its kind.
  void AddGalleryState(CActAddStateBase* state);

  int32_t cue = -1;           // the display screens' cue, compared by the conditions
  const MotNodeEffectRecord* currentEffect = nullptr;
  const MotNodeEffectRecord* previousEffect = nullptr;
  // The default effect record of each node table (indexed by
  // GetNodeTableIndex with no selector); the conditions hold only in a node
  // whose table has one.
  const MotNodeEffectRecord* tableEffects[kMotNodeTableCount] = {};
  float fadeTimer = 0.0f;     // counts up to 4 while the fade flag is set
  CFRateController controller;
  CActAddStateBase* addedStates = nullptr;
  uint8_t addedStateCount[61] = {};

 private:
  // The default effect record of each node table.
  void ReadTableEffects();
  // Whether the character resources answer ready (kinds 49-66) or were
  // requested successfully (the others).
  bool RequestGalleryResources();
  // Shows a hidden actor again once its resources are ready: the hide
  // bits 0x18200 go, the tables load and the show waits for the motion.
  void ShowWhenReady();
  // The current node, the previous one, the times and the transition.
  void ClearGalleryNodeState();
};
