/*
 * Plays a motion by adding dt to frame until endFrame, where Step holds the frame and returns
 * true. The blink runs beside it on its own timer: Setup binds it, Step advances it while the
 * motion runs, and AddMotionBoneOps adds its eyelid operations after the base class's own.
 */
#include "game/actor/motion/act_module_motion.h"

#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/motion/motion_sampling.h"

CActModuleMotion::~CActModuleMotion() = default;

void CActModuleMotion::Setup() { blink.Bind(Model()); }

void CActModuleMotion::Reset() {
  blink.Reset();
  CActModuleMotionSimple::Reset();
  endFrame = -1.0f;
}

void CActModuleMotion::Clear() {
  CActModuleMotionSimple::Clear();
  endFrame = -1.0f;
}

bool CActModuleMotion::Step(float dt) {
  frame += dt;
  // An endFrame of -1, as Reset and Clear leave it, ends any non-negative frame at once. The blink
  // is not advanced on the call that reaches the end.
  if (endFrame <= frame) {
    frame = endFrame;
    return true;
  }
  if (blink.IsActive()) blink.Step(dt);
  return false;
}

void CActModuleMotion::PlayRange(const ActorMotionData* m, float fromFrame, float toFrame) {
  CancelBlend();
  motion = m;
  frame = fromFrame;
  endFrame = ClampFrame(m, toFrame);
}

bool CActModuleMotion::BlinksNow() {
  if (!blink.IsActive()) return false;
  const ActorServices& services = GetActorServices();
  const int32_t demo = services.demoRequestKind();
  // For these demo kinds the message state alone decides; the actor flag and the second motion are
  // not consulted.
  if (demo == 7 || demo == 8 || demo == 10) return services.demoMessageShown();
  if (TestActorFlags(8)) return false;
  return !IsMotionLoaded(secondMotion);
}

void CActModuleMotion::AddMotionBoneOps(ActorBoneOpList* list) {
  CActModuleMotionSimple::AddMotionBoneOps(list);
  CActModuleModelBase* model = Model();
  if (BlinksNow() && model != nullptr && model->GetDetailIndex() == 0) blink.Apply(list);
  if (status == nullptr) return;
  const bool rider = (status->FirstFlags() & kStatusOfficer) != 0 && status->kind >= 49 && status->kind <= 66;
  // The status modules have no exemption test yet: no rider is exempt.
  if (rider) AppendBoneOperation(list, hxgl::S_VECTOR4{0.0f, 10.0f, 0.0f, 1.0f}, 80, kBoneOpSetTranslation);
}
