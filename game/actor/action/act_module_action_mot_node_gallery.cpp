#include "game/actor/action/act_module_action_mot_node_gallery.h"

#include "game/actor/action/mot_node_shared.h"
#include "game/actor/core/act_module_motion_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_frame_phases.h"
#include "game/actor/core/actor_manager.h"

using motnode::InRange;

// The destructor out of line keeps the class's virtual table in this file.
CActModuleActionMotNodeGallery::~CActModuleActionMotNodeGallery() = default;

void CActModuleActionMotNodeGallery::Setup() {
  LoadNodeTables();
  cue = 2;
}

void CActModuleActionMotNodeGallery::Reset() {
  CActModuleActionMotNodeCommon::Reset();
  cue = -1;
  currentEffect = nullptr;
  previousEffect = nullptr;
  for (const void*& effect : tableEffects) effect = nullptr;
  fadeTimer = 0.0f;
  addedStates = nullptr;
  for (uint8_t& count : addedStateCount) count = 0;
}

void CActModuleActionMotNodeGallery::AdvanceTime(float ticks) {
  previousStep = frameStep;
  frameStep = controller.IsActive() ? ticks * controller.ReadRate(false) : ticks;
}

void CActModuleActionMotNodeGallery::AdvanceMotion(CActModuleMotionBase* motion) {
  if (motion != nullptr) {
    if (motion->Step(frameStep)) actionFlags |= kGalleryMotionEnded;
    actionTime = motion->GetFrame(true);
    if (!motion->IsCrossFading() && !motion->IsBlendingIn()) actionFlags &= ~kGalleryBlending;
  }
  const float total = totalTime + frameStep;
  totalTime = total < kActorClockLimit ? total : kActorClockLimit;
  actionFlags &= ~kGalleryNodeEntered;
  if ((actionFlags & kGalleryFade) != 0) {
    fadeTimer += frameStep;
    if (fadeTimer >= 4.0f) {
      fadeTimer = 0.0f;
      actionFlags &= ~kGalleryFade;
    }
  }
  if ((actionFlags & kGalleryShow) != 0) {
    if (status != nullptr) status->ClearFlags(kStatusInactiveSet, 0);
    actionFlags &= ~kGalleryShow;
  }
  if (status == nullptr || (status->FirstFlags() & kStatusEventControl) == 0) actionFlags &= ~kGalleryEventHeld;
}

bool CActModuleActionMotNodeGallery::TestActionState(int32_t code) {
  if (code != 5 || status == nullptr || (status->FirstFlags() & kStatusHidden) != 0) return false;
  const MotNodeAttributes* n = CurrentAttributes();
  return n != nullptr && (n->nodeFlagsHi & 0x100000) != 0;
}

void CActModuleActionMotNodeGallery::EnterNode(int32_t id) {
  CActModuleActionMotNodeCommon::EnterNode(id);
  actionFlags |= kGalleryNodeEntered;
  controller.Stop();
}

bool CActModuleActionMotNodeGallery::TestCondition(int32_t code) {
  if (code < 0 || code > 41) return false;
  if (tableEffects[GetNodeTableIndex(-1, GetNodeId())] == nullptr) return false;
  if (code == 0) return status != nullptr && !status->IsRushTimerActive();
  if (code == 1) return (actionFlags & kGalleryCueFlag) != 0;
  if (code == 31) return chainCount != 0;
  if (code >= 32 && code <= 35) return chainCount > static_cast<uint32_t>(code - 31);
  if (code >= 36 && code <= 40) return chainCount < static_cast<uint32_t>(code - 34);
  return code == cue;  // 2-30 and 41
}

void CActModuleActionMotNodeGallery::LoadNodeTables() {
  if (status != nullptr && (status->FirstFlags() & kStatusHidden) != 0) return;
  Start();
}

void CActModuleActionMotNodeGallery::TakeGalleryTransition(const MotNodeTransition* t) {
  if (t == nullptr) return;
  transition = t;
  const bool display = TestActorFlags(kActorModeEditGallery);
  const int32_t target = display && (actionFlags & kGalleryOwnIds) == 0 ? 0 : t->target;
  EnterNode(target);
  if ((t->transitionFlags & 0x10) != 0) IncrementChainCount(this);
  else if ((t->transitionFlags & 0x20) == 0) chainCount = 0;
  const int32_t kind = status != nullptr ? status->kind : -1;
  const MotNodeAttributes* n = CurrentAttributes();
  const uint32_t hi = n != nullptr ? n->nodeFlagsHi : 0;
  const bool fades = (InRange(kind, 0, 42) || InRange(kind, 49, 66)) && ((hi & 0x5B00) == 0 || (hi & 0x200) != 0);
  if (fades) {
    if ((actionFlags & kGalleryFadeReady) != 0) {
      actionFlags = (actionFlags & ~kGalleryFadeReady) | kGalleryFade;
      fadeTimer = 0.0f;
    }
  } else if (InRange(kind, 0, 46)) {
    actionFlags |= kGalleryFadeReady;
  }
  if (display && target == 0 && previousNode != nullptr && previousNode->nodeId != 0) currentEffect = nullptr;
  cue = -1;
  ApplyEntryFacing(position);
  ApplyEntryVelocity(position);
  ApplyEntryPosition(position);
}
