#pragma once
// CActModuleActionStill: the action of a still-pose actor (kinds 127-130).
// It keeps its actor at the origin without rotation and replays motion set
// 431's motion 0 on it, with an optional second motion whose clock runs at
// the character's voice rate; the actor is hidden and shown only through
// the actor manager's request word. Actor kinds hold it by value, so its
// size is part of their pool's block size.

#include <cstdint>

#include "game/actor/core/act_module_action_base.h"

struct ActorMotionData;

// The motion set and record the still pose plays.
inline constexpr int32_t kStillPoseMotionSet = 431;
inline constexpr int32_t kStillPoseMotionId = 0;

// Action flag bits (low word of actionFlags); the demo actor's action uses
// the same bits.
inline constexpr uint64_t kStillMotionEnded = 0x1;    // the motion's Step reached its end
inline constexpr uint64_t kStillMainEnded = 0x2;      // cleared by AdvanceMotion
inline constexpr uint64_t kStillFading = 0x4;         // cleared when the motion no longer cross-fades
inline constexpr uint64_t kStillShowPending = 0x8;    // a show request waits for the end of the frame
inline constexpr uint64_t kStillMotionChanged = 0x10; // from then on the jiggle resets each frame

class CActModuleActionStill : public CActModuleActionBase {
 public:
  CActModuleActionStill() = default;
  ~CActModuleActionStill() override;

  void Setup() override;                                           // 1 actionTime and the clock 0
  // 2 Reset is the base's: the steps, times, counter and flags; the added
  // fields kept.
  // clockStep = dt x the actor's voice rate.
  void AdvanceTime(float dt) override;                             // 6
  // Set 431's motion 0; a changed motion restarts from frame 0 and marks
  // the jiggle reset. A second motion is dropped.
  void Decide(bool) override;                                      // 7
  // The request word: 0x1 hides, 0x2 shows (the display bits go at the end
  // of the frame); each bit served is cleared, the others are left.
  bool BeginStep() override;                                       // 10
  void AdvanceMotion(CActModuleMotionBase* motion) override;       // 12
  void PositionStageA(CActModulePositionBase* position) override;  // 14 no rotation
  void PositionStageC(CActModulePositionBase* position) override;  // 16 the origin
  // Nothing in mode 1 (event control).
  void UpdateMotion(CActModuleMotionBase* motion, int32_t mode) override;  // 18
  void AfterCollision(CActModulePositionBase*) override {}         // 19
  void UpdateModel(CActModuleModelBase* model) override;           // 20
  void UpdateCollision(CActModuleCollisionBase* collision) override;  // 21

  const ActorMotionData* mainMotion = nullptr;
  const ActorMotionData* secondMotion = nullptr;
  float clockStep = -1.0f;
  float clock = -1.0f;
};

// The playback-rate factor of the actor's voice: the rate of the officer
// behind it when its Status spawn parameter is a character 0..1199
// (compared unsigned), else 1.0.
float GetActorVoiceRate(CActModuleStatusBase* status);

// The still and scene actors' share of BeginStep: the actor manager's
// request word of the action's actor, 0x1 hiding it, 0x2 showing a hidden
// actor (the display bits wait for ServeStillShowAtFrameEnd); each bit
// served is cleared, the others are left.
void ServeStillRequestWord(CActModuleActionBase* action);
// The still and scene actors' motion bookkeeping after the frame: the
// motion's step (0x1 at its end), the action time from its frame, the
// capped total time, the clock by its step (a step of -1 stops it), 0x4
// dropped once the motion no longer cross-fades, 0x2 cleared and a pending
// show's display bits set free.
void AdvanceStillMotion(CActModuleActionBase* action, CActModuleMotionBase* motion, float clockStep,
                        float* clock);
