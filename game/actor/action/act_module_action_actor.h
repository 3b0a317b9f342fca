#pragma once
// CActModuleActionActor: the action module of the persons and objects a
// demo or event scene puts on the stage: demo actors (actor indices
// 300..449) and event objects (1252..1701). It decides nothing itself:
// each frame it takes the actor's place from the scene (through the actor
// services), plays the motions it was given, reports the demo actor's head
// and head turn back to the scene and keeps the actor's eight prop slots
// in step with the scene's. An actor with any other index gets the origin,
// no rotation and no scene reports. Actor kinds hold it by value, so its
// size is part of their pool's block size.

#include <cstdint>

#include "game/actor/core/act_module_action_base.h"

struct ActorMotionData;

// Action flag bits (low word of actionFlags).
inline constexpr uint64_t kActorActionMotionEnded = 0x1;   // the motion's Step reached its end
inline constexpr uint64_t kActorActionScriptEnd = 0x2;     // a scripted motion reached its end this frame
inline constexpr uint64_t kActorActionFading = 0x4;        // cleared when the motion no longer cross-fades
inline constexpr uint64_t kActorActionShowPending = 0x8;
inline constexpr uint64_t kActorActionMotionChanged = 0x10;  // from then on the jiggle resets each frame

inline constexpr int32_t kActorPropSlots = 8;

class CActModuleActionActor : public CActModuleActionBase {
 public:
  CActModuleActionActor() = default;
  ~CActModuleActionActor() override;

  // actionTime and the clock 0; a demo actor's props not yet reported.
  void Setup() override;                                         // 1
  // The scene's step: previousStep the last frame's, frameStep the
  // current entry's step (the time step handed in is not used), clockStep
  // the step at the actor's voice rate.
  void AdvanceTime(float) override;                              // 6
  // 2 Reset is the base's: the steps, times, counter and flags, the added
  // fields kept.
  // The scene's motion and second motion (a new one restarts its time and
  // clock); while the scene's kind-22 demo runs for a demo actor, the
  // motion scripted for it instead, which starts over (0x2, endFrame) once
  // the action time reaches its length over the target frame rate. Then,
  // for demo actors, each prop slot the scene shows or hides anew is
  // reported once (a show notice, or the slot hidden and a hide request).
  void Decide(bool) override;                                    // 7
  // Mirrors the scene's control of the actor into the Status event-control
  // bits (0x40, 0x400), then serves the still actors' request word.
  bool BeginStep() override;                                     // 10
  // The demo actor's head position and angles to the scene (the unit
  // vector w while the scene drives the actor), then the motion's step,
  // the action time, the total time and the clock.
  void AdvanceMotion(CActModuleMotionBase* motion) override;     // 12
  void PositionStageA(CActModulePositionBase* position) override;  // 14 the scene's rotation
  void PositionStageC(CActModulePositionBase* position) override;  // 16 the scene's position
  // The main motion from the action time; for demo actors a scripted
  // end's reset (replayed from its end and cross-faded back while the
  // scene's kind-22 demo runs), the model flag the entry asks or the body
  // scale height, the head turn angle (bone 9) for the scene; then the
  // second motion at the clock. Nothing in mode 1.
  void UpdateMotion(CActModuleMotionBase* motion, int32_t mode) override;  // 18
  void AfterCollision(CActModulePositionBase*) override {}       // 19
  // A demo actor's model takes its record's fade value as its cloth
  // warm-up (1.0 during a type-7 demo event); the jiggle reset once the
  // motion changed.
  void UpdateModel(CActModuleModelBase* model) override;         // 20
  void UpdateCollision(CActModuleCollisionBase* collision) override;  // 21

  int32_t ActorIndex() const;
  bool IsDemoActor() const;
  bool IsEventObject() const;

  const ActorMotionData* mainMotion = nullptr;
  const ActorMotionData* secondMotion = nullptr;
  float clockStep = -1.0f;
  float clock = -1.0f;
  float endFrame = -1.0f;  // the action time a scripted motion last ended at
  int32_t propShown[kActorPropSlots] = {-1, -1, -1, -1, -1, -1, -1, -1};  // -1 not yet reported

 private:
  void ChooseMotions();
  void SyncProps();
  float VoiceRate() const;
  void PostPropHideRequest(int32_t slot);
};

// The head turn of a bone rotation: its first Euler angle less pi / 2,
// wrapped into (-pi, pi].
float DemoActorTurnAngle(const hxgl::S_VECTOR4& rotation);
