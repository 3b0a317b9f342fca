#pragma once
// CActModuleActionMotNode: the motion-node action of officers, soldiers,
// animals and the other acting actors. On the node graph of its base it
// keeps the frame-by-frame machinery: seven rate controllers, the added
// states, the action request, the pose layers and the per-node timers.
//
// Sections: the action flag bits, the records, the class, the restart
// requests and the pose layers.
//
// Every field belongs to one actor and is written only from that actor's
// steps; the added-state pool of the actor manager is the one shared part,
// locked per take and return.

#include <cstdint>

#include "game/actor/action/act_add_state.h"
#include "game/actor/action/act_module_action_mot_node_common.h"
#include "game/actor/action/f_rate_controller.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/skeleton/bone_operation_list.h"

// ------------------------------------------------------- the action flag bits
// Low half (bit n of actionFlags).
inline constexpr uint64_t kActNodeMotionEnded = 0x1;          // request: the node's motion ended
inline constexpr uint64_t kActRequestPending = 0x2;           // request: the action request is filled
inline constexpr uint64_t kActRequestRestart = 0x4;           // request: restart (plain)
inline constexpr uint64_t kActRequestAutomatic = 0x8;         // request: take an automatic transition
inline constexpr uint64_t kActRequestNode3138 = 0x10;         // request: enter node 3138
inline constexpr uint64_t kActRequestRecovery = 0x20;         // request: enter a recovery node
inline constexpr uint64_t kActLowRequests = 0x3F;
inline constexpr uint64_t kActForcedEntry = 0x100;            // entered with the forced flag
inline constexpr uint64_t kActTimedTransitionPending = 0x1000;
inline constexpr uint64_t kActNodeEntered = 0x2000;           // a node was entered this frame
inline constexpr uint64_t kActStartCleared = 0x8000;          // cleared by UpdateState and every start
inline constexpr uint64_t kActRestartHeld = 0x10000;          // set by RequestRestartHeld
inline constexpr uint64_t kActTablesReloaded = 0x200000;      // reloaded when shown again
inline constexpr uint64_t kActGuardHold = uint64_t{1} << 28;
inline constexpr uint64_t kActGuardRelease = uint64_t{1} << 29;
inline constexpr uint64_t kActRecoveryHold = 0x40000000;      // tested by query 37
// High half (bit n of the high half is bit 32 + n).
inline constexpr uint64_t kActRestartPending = uint64_t{0x8} << 32;
inline constexpr uint64_t kActEventMotionOnce = uint64_t{0x10000} << 32;  // kinds 43/44
inline constexpr uint64_t kActRequestNode3040 = uint64_t{0x40000} << 32;
inline constexpr uint64_t kActFireTimedTransition = uint64_t{0x200000} << 32;
inline constexpr uint64_t kActDecisionsSuspended = uint64_t{0x2000000} << 32;
inline constexpr uint64_t kActResetRequest = uint64_t{0x4} << 32;
// Every request bit a served request or a restart clears.
inline constexpr uint64_t kActAllRequests = kActLowRequests | kActRequestNode3040 | kActFireTimedTransition;

inline constexpr int32_t kRateControllerCount = 7;
inline constexpr int32_t kNodeTimerCount = 11;
inline constexpr int32_t kPoseLayerCount = 6;
inline constexpr int32_t kSpeedFactorCount = 8;
inline constexpr int32_t kDirtLevelCount = 4;

// ----------------------------------------------------------------- the records

// What a node entry hands the Motion module to resume a saved motion.
struct MotNodeSavedMotion {
  float frame = 0.0f;
  uint32_t word = 0;
  int32_t id = -1;
};

// The pending action request; its first six words are the node tables'
// motion packs, read at every start.
struct MotNodeActionRequest {
  const void* tableMotionPacks[kMotNodeTableCount] = {};
  int32_t targetKind = 0;
  void* targetLink = nullptr;
  int32_t requestKind = -1;           // 0..27; -1 none
  float requestDirection = 6.2831855f;  // relative to the actor; 2 pi none
  float requestHeight = -1.0f;        // -1 none
  int32_t requestTarget = -1;         // the requester's actor handle
  const MotNodeAttributes* requestObject = nullptr;  // the requester's node attributes
  const uint8_t* requestRow = nullptr;  // the attack row of the hit that asked for the reaction
  MotNodeSavedMotion savedMotion;
  uint32_t contactCount = 0;          // damage contacts held now
  float nodeBaseTime = 0.0f;
  int32_t facingMode = -1;            // Setup: 2, or 0 for sides, officers and kinds 43, 44, 67-90
  int32_t markD = -1;
  float stateTimer = -1.0f;
  CActAddStateBase* addedStates = nullptr;  // head of the actor's added states
  int32_t ids[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

struct PoseLayerRecord;

// The look-at layer set: two groups of six additive pose layers (group 1
// the layers coming in, group 2 those fading out after a reset), each with
// its time in frames and its table weight, and the set's height factor.
// It holds pointers, so it is larger than the 37 words of the 32-bit form.
struct MotNodePoseLayers {
  // maskGroup bytes.
  static constexpr int32_t kActive = 0;      // group 1's active layers
  static constexpr int32_t kFirst = 1;       // reset selection: which of the two reset tests a layer answers
  static constexpr int32_t kSecond = 2;      // group 1's fading layers
  static constexpr int32_t kKept = 3;        // group 2's active layers
  static constexpr int32_t kCurrent = 4;     // group 1's fixed-weight layer; 255: none
  static constexpr int32_t kRemembered = 5;  // group 2's fixed-weight layer; 255: none

  const PoseLayerRecord* layers[2 * kPoseLayerCount] = {};  // group 1: 0..5, group 2: 6..11
  float times[2 * kPoseLayerCount] = {};
  float heightFactor = 0.0f;
  float weights[2 * kPoseLayerCount] = {};
  uint8_t maskGroup[8] = {0, 0, 0, 0, 255, 255, 0, 0};
};

// ------------------------------------------------------------------- the class

class CActModuleActionMotNode : public CActModuleActionMotNodeCommon {
 public:
  CActModuleActionMotNode();
  ~CActModuleActionMotNode() override;

  void Setup() override;    // 1
  void Reset() override;    // 2
  void Start() override;    // 3
  void StartB() override;   // 4
  void StartC() override;   // 5
  int32_t CountAddedStates(int32_t key) override;     // 41
  float GetAddedStateTime(int32_t key) override;      // 42
  void ProcessAddedStates(int32_t key) override;      // 43
  // The camera framing of the current node (mot_node_framing.cpp): 0
  // nothing to frame, else the framing mode 1, 3, 5, 6 or 7.
  int32_t GetFramingPoints(hxgl::S_VECTOR4* eye, hxgl::S_VECTOR4* lookAt) override;  // 45
  bool GetFramingDistanceHint(float* out) override;   // 46, 47
  // The state tints (mot_node_state_tints.cpp): the aim vector clamped
  // to 0..1, the added-state glow, the hold and hit glow, the shading of
  // the actor's kind.
  void GetVectorA(float* out) override;               // 35
  void GetVectorB(float* out) override;               // 36
  void GetVectorC(float* out) override;               // 37
  void GetVectorD(float* out, float* scale, float* weight) override;  // 38
  bool TestActionState(int32_t code) override;        // 48
  uint8_t GetIntakeMask() override { return intakeWord[1]; }  // 49
  uint8_t GetIntakeMask2() override { return intakeMaskB; }   // 50
  bool IsHeldByAddedState() override;                 // 52
  bool IsHeldByAddedStateInNode() override;           // 53
  // A deferred transition waiting while another is pending: 0 replaces the
  // pending one, 2 skips; 1 without a pending one.
  int32_t PrecheckTransition(const MotNodeTransition* t) override;  // 57
  int32_t SetPendingTransition(const MotNodeTransition* t) override;  // 58
  void EnterNode(int32_t id) override;                // 60
  // Condition codes 0..261 of the node data; any other code is false.
  bool TestCondition(int32_t code) override;          // 65
  // Keeps the tables already set and starts; a hidden actor starts when it
  // is shown.
  void LoadNodeTables() override;                     // 66
  // The frame steps of the action pre-step and the finish step
  // (mot_node_frame_steps.cpp).
  void AdvanceTime(float ticks) override;             // 6
  void Decide(bool eventControl) override;            // 7
  // Serves the actor's command word; true only when a released freeze
  // found the resources present for a hidden actor.
  bool BeginStep() override;                          // 10
  void AfterTime() override;                          // 11
  void AdvanceMotion(CActModuleMotionBase* motion) override;  // 12
  void EventThink() override;                         // 13
  // Turning and leaning (mot_node_position_steps.cpp): toward the stick
  // at the node's rate, the second stick, the lean of a fall, the anchor
  // and the position's timed turns.
  void PositionStageA(CActModulePositionBase* position) override;  // 14
  // Speed and direction (mot_node_position_steps.cpp): stops in event
  // motion, steers toward the stick and bounces off the ground.
  void PositionStageB(CActModulePositionBase* position) override;  // 15
  // The frame's translation: the speed along the move direction, the
  // node's automatic movement, the vertical speed, the blend slide, the
  // behaviour's position and the point request.
  void PositionStageC(CActModulePositionBase* position) override;  // 16
  // The frame's step swept against the stage walls; mode 1 (event
  // control) first places the actor at its motion position, mode 0 ends
  // by reporting the focus point.
  void ApplyMotionToPosition(CActModulePositionBase* position, int32_t mode) override;  // 17
  // Puts a new actor onto the ground: onto the collision height below it
  // for the stage's placed figures, else onto its heights.
  void PlaceAfterSetup(CActModulePositionBase* position) override;  // 22
  // Hands the frame's final position to the Status module (kinds 0..48
  // and 90; kinds up to 46 refresh it first).
  void SyncStatus(CActModuleStatusBase* status) override;  // 23
  // Ground keeping once the collision world has stepped: the heights at
  // the new position, the ceiling, the landing and the step height.
  void AfterCollision(CActModulePositionBase* position) override;  // 19
  // Braking and gravity by the node's flags.
  void FinishPosition(CActModulePositionBase* position) override;  // 24
  // The hand-over of the action main step (mot_node_hand_over.cpp): the
  // own state first, then the current node to the Motion, Model and
  // Collision modules. Most of it runs in the frame a node was entered.
  void UpdateState(bool eventControl) override;                          // 8
  void UpdateMotion(CActModuleMotionBase* motion, int32_t mode) override;  // 18
  void UpdateModel(CActModuleModelBase* model) override;                 // 20
  void UpdateCollision(CActModuleCollisionBase* collision) override;     // 21
  // The last call of the main step (mot_node_end_step.cpp): the pending
  // attack, then the events of the node whose windows this frame's node
  // time crosses, each spawning its attack objects.
  void EndStep() override;                                               // 9
  // Slots 70 and up.
  // The look-at layers blended over the pose (mot_node_pose_layers.cpp):
  // 19 bone rotations and a translation; true when any layer took part.
  virtual bool ComputePoseLayers(hxgl::S_VECTOR4* rotations, hxgl::S_VECTOR4* translation);  // 70
  virtual void RequestReset() { actionFlags |= kActResetRequest; }                      // 71
  virtual void TakeTransition(const MotNodeTransition* t, bool keepFlag);                // 72
  virtual void AdvanceAtNodeEnd();                                                      // 73
  virtual void AdvanceNow(bool onlyReset);                                              // 74
  // The facing a node entry gives: the turns the new or the left node asks
  // and the turn back against the move direction.
  void ApplyEntryFacing(CActModulePositionBase* position) override;
  // The speeds a node entry gives: the transition's percentages of them,
  // the boost of a left dash node, the heavy clamp of the new node.
  void ApplyEntryVelocity(CActModulePositionBase* position) override;
  // The place a node entry gives: the new motion's root offset, the saved
  // height of a hand-over, the ground, the height a landing keeps.
  void ApplyEntryPosition(CActModulePositionBase* position) override;
  virtual void SpawnAddedStateEffects() {}                                              // 75
  virtual void SpareOperationC() {}                                                     // 76
  // Folds the added states into the Status module's rates and applies
  // their per-frame effects (mot_node_added_state_effects.cpp).
  virtual void ApplyAddedStateEffects();                                                // 77
  // Steps every state's clock and ends the states that ran out or that
  // the node or a motion-set swap ends (mot_node_player_sync.cpp).
  virtual void StepAddedStates(float step);                                             // 78
  // Appends event index `layer` to the frame's layer slot list unless an
  // event of the same slot group (byte 107) is already listed.
  virtual void AddLayerSlot(int32_t layer);                                             // 79
  // The hold gate: a held stick in a node that allows it suspends the
  // decisions (A.hi 0x2000000) for the frame.
  virtual void UpdateHoldGate();                                                        // 80
  // The turn request a node keeps or clears while the stick is held.
  virtual void ApplyInputTurnHold();                                                    // 81
  // The frame's answers to the Status module, the player's game-mode
  // flags, the hold timer, the gauges, the recovery skills and the unit's
  // revival.
  virtual void SyncPlayerStatus();                                                      // 82
  // A player's mount button brings the mount.
  virtual void CallPlayerMount();                                                       // 83
  // What the transition of a node entry asks of the motion set and the
  // held object.
  virtual void SwapMotionSetOnEntry();                                                  // 84
  virtual void WarnBeforeHit() {}                                                       // 85
  // 86, 87, 90 and 93..97: the late steps of a frame (mot_node_late_steps.cpp).
  virtual void RollDamageReactions();                                                   // 86
  virtual void CheckPlayerTrigger();                                                    // 87
  virtual void SelectAttackWindow() {}                                                  // 88
  virtual void FireMotionEvents() {}                                                    // 89
  virtual void ResetSpeedFactors();                                                     // 90
  virtual void SendButtonFeedback() {}                                                  // 91
  virtual void NotifyEffectDirector() {}                                                // 92
  virtual void UpdateChargeLevel();                                                     // 93
  virtual void UpdateDirt();                                                            // 94
  virtual void StepTimers();                                                            // 95
  virtual void CheckLanding();                                                          // 96
  virtual void UpdateStickOffsets();                                                    // 97
  virtual void ReportFocusPoint(void*) {}                                               // 98
  virtual void UpdateAttackAttributes(const void*) {}                                   // 99

  // 0 at a hold time of 0 or less, 1 below 60 frames, 2 below 120, else 3.
  int32_t GetHoldLevel() const;
  // 0..3 added to a requested transition's target by its direction mode.
  int32_t GetRequestDirectionOffset() const;
  // The action time a node entered through the current transition starts at.
  float GetNodeStartTime() const;
  // A player's actor with weapon skill 37, or else low on life.
  bool HasGuardSkill() const;
  // Whether the player has a live partner handle in the manager's
  // per-player handle slots.
  bool HasPlayerPartnerHandle(int32_t player) const;
  // With a node entered this frame: both intake masks to 0, true.
  bool ClearIntakeMasks();
  void ClearAddedStateCounts();
  void ClearNodeTimers();
  // No request: kind -1, direction 2 pi, height -1, target -1, object none.
  void ResetActionRequest();
  // Stops the seven controllers in index order.
  void StopRateControllers();
  // The controller at index 0..6 as it is typed now; null outside.
  CFRateController* RateController(int32_t index);
  // Shows an unparked actor again once its tables are reloaded (low bit
  // 21), then ends the event-held mark (low bit 22) once no event holds.
  void AfterUnpark();
  // A shown officer whose mount is riderless calls the mount and waits
  // for it in a recovery request; false when that does not apply.
  bool RemountOnUnpark();

  float nodeTimers[kNodeTimerCount] = {};
  // The controllers live in this storage and are re-typed in place.
  alignas(CFRateController) uint8_t rateControllerStorage[kRateControllerCount][sizeof(CFRateController)];
  CFRateController* rateControllerList[kRateControllerCount] = {};
  const MotNodeTransition* pendingTransition = nullptr;
  void* heldObject = nullptr;
  float aimVector[4] = {};
  // The frame's layer slot list: sixteen 16-bit event indices, ended by
  // -1; every end step clears it before its events.
  int32_t slotIds[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  float anchor[4] = {};
  MotNodeActionRequest actionRequest;
  MotNodePoseLayers poseLayers;
  float holdAngle = 0.0f;
  float holdTimer = 0.0f;  // frames
  int32_t decisionMark = -1;
  uint8_t intakeWord[4] = {};  // byte 1 intake mask A, byte 2 level B (signed)
  int32_t markB = -1;
  // Per kind: the number linked for kinds 4, 5 and 42, else 1 while linked.
  uint8_t addedStateCount[kAddedStateKindCount] = {};
  float heightOffset = 0.0f;
  float moveB = 0.0f;
  uint16_t flagWord = 0;
  uint8_t selector = 255;  // level 0..9; 255 none
  uint8_t intakeMaskB = 0;
  int32_t idA = -1;
  // The stick offsets of a leaning node: steering -3..3, lean angle in
  // degrees -30..30.
  int8_t framingWord[2] = {0, 0};
  int32_t idB = -1;
  float scratch = 0.0f;
  uint32_t scratchWords[4] = {};
  int32_t idC = -1;
  uint32_t scratchB = 0;
  uint16_t scratchBHalves[2] = {};
  uint8_t bufferA[64] = {};
  uint8_t bufferB[64] = {};
  // What the damage code reads of the actor beside its node: the
  // auto-guard byte, the three guard-lock bytes (any set: the guard
  // result is 1), the attribute mask (bit a: the actor's attacks may
  // fire attribute a), the armour byte (set: a frontal hit is an armoured
  // one) with the amount its armour still holds, the cannot-die byte
  // (set: no master's hit fells it) and the no-flinch byte (set: a hit
  // that lets it live starts no reaction). The rules that set them belong
  // to their own steps.
  struct DamageBytes {
    uint8_t autoGuard = 0;
    uint8_t guardLocks[3] = {};
    uint8_t attributeMask = 0;
    uint8_t armour = 0;
    uint8_t cannotDie = 0;
    float armourAmount = 0.0f;
    uint8_t noFlinch = 0;
  };
  DamageBytes damageBytes;
  // Per frame back to 1.0 (ResetSpeedFactors); the added states and the
  // node's events scale them.
  float speedFactors[kSpeedFactorCount] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  // Four dirt levels 0..1 and the timer (ticks) of their slow fading.
  float dirtLevels[kDirtLevelCount] = {};
  float dirtTimer = 0.0f;
  // 0 none, 1..6 by the charge node band.
  int32_t chargeLevel = 0;

 private:
  // The current node frames the actor as a slow-turning, leaning one.
  bool IsFramingKind6() const;
  // The automatic movement's speed before the mount bonus and the slope.
  float GetAutomaticSpeed(int32_t nodeClass);
  // The parts of the condition vocabulary that take more than one test.
  float GetNextStepHeight();
  bool IsLandingNow();
  bool IsModelPointHigh();
  bool IsLinkedActorBusy();
  bool IsTargetWithin1000();
  bool IsOwnerAtGoal();
  // The player slot 0 or 1 of a player's actor whose index is its player
  // unit's actor; -1 otherwise. `unit` gets the unit when given.
  int32_t PlayerUnitSlot(ActorPlayerUnit* unit) const;
  // The node-entry steps that follow the node change.
  void EnterNodeSteps();
  // The hand-over's parts (mot_node_hand_over.cpp).
  void CheckTimedTransition();
  // The frame the current node's clip blends in from.
  float BlendStartFrame() const;
  void UpdateObjectRootLock(CActModuleMotionBase* motion);
  void ApplyObjectBoneTurns(CActModuleMotionBase* motion);
  void ApplyWeaponHoldBones(CActModuleMotionBase* motion);
  void UpdateSecondMotion(CActModuleMotionBase* motion);
  bool IsGuardingForCollision();
  bool IsFacingLeadForCollision();
  // The end step's parts (mot_node_end_step.cpp). `memo` keeps the
  // surface class of one end step (-2 until it is drawn).
  int32_t PickAlternativeEvent(const MotNodeEventList* events, int32_t e, int32_t first, int32_t count,
                               int32_t* memo);
  void SpawnEventAttacks(const MotNodeRecord* node, int32_t e, CActDataBase* actor, const MotNodeEventList* events,
                         float age, const MotNodeAttributes* attributes, int32_t* outSlot, float lean);
  void EventSideEffects(int32_t e, const uint8_t* event, int32_t slot);
  // What an aimed shot aims at: the Status module's target point (word 2
  // bit 29), else the row's aim point; false without a point.
  bool AimedShotTarget(const uint8_t* event, hxgl::S_VECTOR4* out);

  enum class ControllerType { kPlain, kPushButton, kDamage, kValue };
  void BuildController(int32_t index, ControllerType type);
  void DestroyController(int32_t index);
  // The node change of a start and its clearing; the motion packs are read
  // again only by the three starts.
  void StartAt(int32_t id, bool clearLayers, bool readPacks = true);
  // The requests Decide serves.
  void TakeAutomaticTransition();
  void FireTimedTransition();
  void ServeActionRequest();
  void EnterNode3138();
  void EnterMountNode();
  void EnterNode3040();
  // Whether the actor's resources are present to show it again (the
  // loader slot of a mount, the character's resources of the others).
  bool AreResourcesReady();
  // Clears the out-of-play flags, reloads the tables and marks the
  // reload for AfterUnpark.
  void Unpark();
  // Every field of this class to its initial value (not the controllers).
  void ResetOwnFields();

  CFRateController* controllers_[kRateControllerCount] = {};
};

// --------------------------------------------------------- the restart requests
// Each clears every request bit, low bit 12, the pending transition and the
// action request, then sets its own bits; Decide serves it.
void ResetMotNodeAction(CActModuleActionMotNode* action);
void RequestRestartTo3040(CActModuleActionMotNode* action);
void RaiseActionRequest10(CActModuleActionMotNode* action);
void RequestRecovery(CActModuleActionMotNode* action);
void RequestRestartHeld(CActModuleActionMotNode* action);

// ------------------------------------------------------ the frame-start helpers
// The node tables, times, chain and node links back to none.
void ClearNodeState(CActModuleActionMotNode* action);
// Whether a parked actor may be shown this frame: always while the first
// game-mode flag word has 0x1000 and either bit of 0x60, else only in the
// first frame of each second of the game-mode frame counter (the frame's
// share of the second: the step factor times the ticks per frame).
bool IsUnparkTick();
// The weapon-skill bonus of skill 44: the player's level of it (0 without
// weapon data) or a given level, times the skill's table value, times 0.01.
float GetSkillBonus(int32_t player);
float GetSkillBonusAtLevel(int32_t level);
// Sets Status flag 0x20000 on the actor at the index; nothing without one.
void SetActorLinkFlag(int32_t index);
// Tells the behaviour of the actor at the index which officer calls it.
void CallBehaviorMount(int32_t index, int32_t officer);
// Appends the partner of every pair of kind 4 holding the actor to the
// actor's bucket list of pair events.
void RecordPairEvents(CActDataBase* actor);
// The defeat effect and sounds of a defeated object (kinds 43, 44).
void HandleObjectDefeat(CActModuleActionMotNode* action);

// The direction class of an angle relative to the actor: 0 ahead (within
// pi/4), 1 behind (3 pi/4 or more), 2 to the left, 3 to the right.
int32_t GetDirectionClass(float angle);

// The motion pack the action request keeps for the current node's table,
// or for table 5 while action state 31 holds; null without a current node.
const void* GetCurrentMotionPack(CActModuleActionMotNode* action);

// --------------------------------------------------------- turning and movement
// The wrapped difference to - from, clamped to [-maxStep, maxStep].
float AngleStepToward(float from, float to, float maxStep);
// yaw := wrap(yaw + delta); nothing without a module.
void RotateYaw(CActModulePositionBase* position, float delta);
// The turn a node's low flag word asks on entry: pi for 0x800000, else pi/2
// for 0x1000000, else -pi/2 for 0x2000000, else 0. Null attributes: 0.
float GetNodeTurnAngle(const MotNodeAttributes* attributes);
// A pending face request lands at once: while its time is above 0 the yaw
// takes its angle (wrapped); the request is then ended (time -1, angle 2 pi)
// whether or not it was running. Nothing without a module.
void FoldPendingTurn(CActModulePositionBase* position);
// The same for the turn request and the pitch.
void FoldPendingPitch(CActModulePositionBase* position);
// One step of a timed turn: the share min(remaining, dt) / remaining of
// wrap(target - current); the request ends (time -1, target 2 pi) once its
// time is used up. 0 while no request runs.
float StepTimedTurn(float* remaining, float* target, float current, float dt);
// Pitch by the turn request and yaw by the face request; with `notify` the
// yaw step also turns the motion around the position.
void ApplyTimedTurns(CActModulePositionBase* position, float dt, bool notify);
// The share of the way to the face point one step of dt covers, into
// `out`; the point and its time end as (0, 0, 0) and -1 once the time is
// used up. False (out untouched) while no point request runs.
bool StepTowardPoint(CActModulePositionBase* position, float dt, hxgl::S_VECTOR4* out);
// The point request's step, through the motion offset or straight onto
// the position.
void ApplyPointRequest(CActModulePositionBase* position, float dt, bool viaOffset);
// A walking speed on ground tilted by `tilt` toward `azimuth`: faster
// uphill-facing, slower downhill-facing; unchanged on flat ground.
float AdjustSpeedForSlope(float v, float dir, float tilt, float azimuth);
// v mirrored on the plane of the unit normal, normalised.
hxgl::S_VECTOR4 ReflectVector(const hxgl::S_VECTOR4& v, const hxgl::S_VECTOR4& normal);
bool IsMoving(const CActModulePositionBase* position);
// The player side (0, 1) of the mount's rider; -1 without a rider or for
// a rider that is no player's.
int32_t GetRiderSide(CActModuleStatusBase* mount);
// 1 + 0.01 x weapon skill 6's value when the side's player has skill 6,
// else 1.
float GetMountSpeedBonus(int32_t side);
// The stage's wall test of a step from `from` on ground surface `surface`:
// true with the corrected position (the second form when `second`).
bool WallSweep(const hxgl::S_VECTOR4& from, const hxgl::S_VECTOR4& step, int32_t surface, bool second,
               hxgl::S_VECTOR4* corrected);
// The same test on the collision surface found below `from`.
bool PointSweep(const hxgl::S_VECTOR4& from, const hxgl::S_VECTOR4& step, bool second, hxgl::S_VECTOR4* corrected);
// Settles the heights at the position and lands on them (body height h).
void KeepOnGround(CActModulePositionBase* position, float h);
// Moves the heights along this frame's step (x and z of `step`), then
// settles the ceiling and lands.
void MoveHeightsAlongStep(CActModulePositionBase* position, const hxgl::S_VECTOR4& step, float h);

// -------------------------------------------------------------- the late steps
// Whether an attack window [start, end] meets this frame at frame f with
// step d: start - d < f < end, or a window no longer than the step that
// lies inside it (start >= f and end < f + d).
bool InAttackWindow(float f, float d, float start, float end);
// Whether an attack record fits the hand the actor holds: always while
// the Status flag word has none of 0x1, 0x2, 0x4, 0x8; otherwise only with
// an added state of kind 13 whose integer value is the place (0..3) of
// the lowest of those bits that is set.
bool MatchesHoldSide(CActModuleActionMotNode* action);
// What ground of attribute `attribute` dirties by: the four dirt weights
// (amount x the ground's profile); false (out untouched) for no ground
// (0, 8 or above 13).
bool GroundDirtWeights(int32_t attribute, float amount, float out[kDirtLevelCount]);
// The charge level 1..6 a node id gives (464..651 in six bands); 0 for an
// id outside them.
int32_t ChargeLevelForNode(int32_t id);

// --------------------------------------------------------------- the pose layers
// Marks layer i kept, moves its value 25 into 31 and 0 into 6, clears
// values 0, 12, 18 and 25 and its active, first and second bits; a current
// layer is remembered and the current byte set to none.
void ClearPoseLayer(MotNodePoseLayers* layers, int32_t i);
// Clears each active layer of the first group whose choice holds: `a` for
// a layer with its reset-selection bit (the second mask byte), else `b`.
void ResetPoseLayers(MotNodePoseLayers* layers, bool a, bool b);

// ------------------------------------------------------------ the hand-over
// The fixed bone-operation pairs a blend into a turned node plays: the
// root's turn about the vertical (a quarter turn one way, the half turn, a
// quarter turn the other way) and a zero shift of the same bone.
const ActorBoneOpDescriptor* GetTurnBoneOps(int32_t degrees);
// The pair of a blend from the previous node's attributes into the
// current ones (actor kinds 0..42 and 49..66 only); null for none.
const ActorBoneOpDescriptor* SelectTurnBoneOps(const MotNodeAttributes* current, const MotNodeAttributes* previous,
                                               const CActModuleStatusBase* status);
// Whether a node's clip loops, by its id and the Status state code.
bool IsLoopingNode(int32_t id, int32_t state);
// Motion k (0..2) of a model id from the motion registry; none where the
// id has none.
const ActorMotionData* GetMotionHandle(int32_t k, int32_t id);
// The motion set of a character for a layer (0 body, 1 overlay); -1 for
// a character outside the table.
int32_t GetCharacterMotionSet(int32_t character, int32_t layer);
// The motion table's entry of a set, band and ordinal; none when the set
// has no row.
const ActorMotionData* GetMotionEntry(int32_t set, int32_t band, int32_t ordinal);
// The band of a node id: 1..4 for the four hand tables, 5 for table 5,
// else 0.
int32_t GetNodeBand(int32_t id);
// How many ids of the node's table from 1541 up to (not including) the id
// are nodes of that table; -1 outside 1541..1709.
int32_t GetBandOrdinal(const CActModuleActionMotNodeCommon* action, int32_t id);
// A player's actor, or an actor whose character record names an officer
// 0..2,102.
bool HasValidOfficer(int32_t index);
// Bit 2 of the flag word of the actor's character record.
bool IsCharacterFlag4(CActModuleStatusBase* status);
// The yaw from actor a's position to actor b's, in [-pi, pi].
float GetActorYawTo(CActDataBase* a, CActDataBase* b);

// ------------------------------------------------------------ the node events
// For f = start, start + interval, ... while f < end: true when t <= f <
// t + dt. An interval of 0 counts as one firing at start.
bool IsInRepeatWindow(float t, float dt, float start, float end, float interval);
// The actor's nearest other actor carrying its marks (3D distance below
// 100,000), one of whose marks it consumes; null for none.
CActDataBase* FindNearestMarkHolder(CActDataBase* actor);
// Up to `capacity` non-defeated holders of the actor's marks, each listed
// once per mark; the first holder's marks are consumed. The count.
int32_t CollectMarkHolders(CActDataBase* actor, CActDataBase** list, int32_t capacity);
// Up to `capacity` registered actors other than this one, not defeated
// (Status flag 0x100), within `radius` (3-D distance) of its position.
// The count.
int32_t CollectActorsWithin(CActDataBase* actor, float radius, CActDataBase** list, int32_t capacity);
// Orders holders by the angle between the actor's yaw and the yaw toward
// each, largest first (the first found on a tie).
void OrderByFacingAngle(CActDataBase* actor, CActDataBase** list, int32_t count);
// The event's offset turned by the yaw (by the transform's rotation with
// word 0 0x2000000) added to the transform's translation.
void OffsetByEventVector(const uint8_t* event, hxgl::S_MATRIX44* transform, float yaw);
// p, or with word 2 bit 0 on the collision height below it plus the
// event's ground height byte.
hxgl::S_VECTOR4 PlaceOnGroundIfNeeded(const hxgl::S_VECTOR4& p, const uint8_t* event);
// The launch direction d turned in the launch frame (the transform's
// rows, the ground under p, or upright) by the event's frame turns; its
// (pitch, yaw, 0, 0).
hxgl::S_VECTOR4 TurnLaunchInFrame(const hxgl::S_VECTOR4& d, const hxgl::S_MATRIX44& transform, const uint8_t* event,
                                  const hxgl::S_VECTOR4& p);

