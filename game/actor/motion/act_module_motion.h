#pragma once
// CActModuleMotion: a simple motion module whose time runs by itself up to
// an end frame, with the blink animation of the actor's eyes.

#include "game/actor/motion/act_blink_anime.h"
#include "game/actor/motion/act_module_motion_simple.h"

class CActModuleMotion : public CActModuleMotionSimple {
 public:
  CActModuleMotion() = default;
  ~CActModuleMotion() override;

  void Setup() override;
  void Reset() override;
  void Clear() override;
  bool Step(float dt) override;
  void PlayRange(const ActorMotionData* m, float fromFrame, float toFrame) override;
  float GetEndFrame() override { return endFrame; }
  bool IsEnding(float dt) override { return endFrame <= frame + dt; }
  void AddMotionBoneOps(ActorBoneOpList* list) override;

  float endFrame = -1.0f;
  CActBlinkAnime blink;

 protected:
  // Whether the eyes blink this frame (demo message, actor flag 8, second
  // motion, mesh detail).
  bool BlinksNow();
};
