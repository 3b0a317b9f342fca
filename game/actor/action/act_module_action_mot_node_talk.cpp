/*
 * Runs the node state of a talking actor: conditions are tested against the chain count, the view
 * distance, the status flags and a cue, and a taken transition enters its target node.
 * AdvanceMotion turns viewDistance into range flags once per frame, and TestCondition reads those
 * flags rather than the distance, so a changed distance shows up only after the next
 * AdvanceMotion. The entered mark set by EnterNode lasts until that same call clears it, so
 * whatever reacts to a new node must run in between.
 */
#include "game/actor/action/act_module_action_mot_node_talk.h"

#include "engine/core/shared_random.h"
#include "game/actor/action/mot_node_shared.h"
#include "game/actor/core/act_module_motion_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_frame_phases.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"

namespace {

constexpr uint32_t kTalkSideBits = 0x3;
constexpr uint32_t kTalkSceneStatus = 0x200;  // Status word B: the scene's own record

}  // namespace

// The destructor out of line keeps the class's virtual table in this file.
CActModuleActionMotNodeTalk::~CActModuleActionMotNodeTalk() = default;

void CActModuleActionMotNodeTalk::Reset() {
  CActModuleActionMotNodeCommon::Reset();
  // No condition code matches a cue of -1, so a reset actor waits for a real one.
  cue = -1;
  viewDistance = 0.0f;
  currentEffect = nullptr;
  previousEffect = nullptr;
  for (const void*& effect : tableEffects) effect = nullptr;
}

void CActModuleActionMotNodeTalk::AdvanceTime(float ticks) {
  previousStep = frameStep;
  frameStep = ticks;
}

void CActModuleActionMotNodeTalk::AdvanceMotion(CActModuleMotionBase* motion) {
  if (motion != nullptr) {
    if (motion->Step(frameStep)) actionFlags |= kTalkMotionEnded;
    actionTime = motion->GetFrame(true);
  }
  const float total = totalTime + frameStep;
  totalTime = total < kActorClockLimit ? total : kActorClockLimit;
  // The blend ends once the motion reports neither a cross fade nor a blend in; without a motion
  // it ends at once.
  if (motion == nullptr || (!motion->IsCrossFading() && !motion->IsBlendingIn())) actionFlags &= ~kTalkBlending;
  actionFlags &= ~(kTalkNodeEntered | kTalkModelMark);
  const int32_t kind = status != nullptr ? status->kind : -1;
  if (kind < 57 || kind > 66) actionFlags &= ~(kTalkSceneDriven | kTalkFacingLook);
  // The range flags are rebuilt from nothing each frame. A distance of 60 sets both near and far,
  // 300 only far, 520 none and 600 only away.
  actionFlags &= ~(kTalkFar | kTalkAway | kTalkNear);
  if (viewDistance <= 80.0f) actionFlags |= kTalkNear;
  if (viewDistance <= 500.0f) actionFlags |= kTalkFar;
  if (viewDistance >= 550.0f) actionFlags |= kTalkAway;
  if ((actionFlags & kTalkShow) != 0) {
    if (status != nullptr) status->ClearFlags(kStatusInactiveSet, 0);
    actionFlags &= ~kTalkShow;
  }
  // Must stay below the clearing of the entered mark above, or the mark set here would be lost in
  // the same call. It then lasts until the next AdvanceMotion.
  if ((actionFlags & kTalkRefreshed) != 0 && status != nullptr && (status->FirstFlags() & kStatusEventControl) == 0) {
    actionFlags &= ~kTalkRefreshed;
    if (TestActorFlags(kActorModeEvent) && (status->FirstFlags() & kTalkSideBits) != 0) actionFlags |= kTalkNodeEntered;
  }
}

void CActModuleActionMotNodeTalk::EnterNode(int32_t id) {
  CActModuleActionMotNodeCommon::EnterNode(id);
  actionFlags |= kTalkNodeEntered;
}

bool CActModuleActionMotNodeTalk::IsConditionCodeUsed(const MotNodeTransition* t, int32_t index) {
  // Accepts the code range TestCondition handles, so a negative code marks an unused slot. Being
  // used does not mean it can hold: 8 and 9 pass here but always test false.
  if (t == nullptr || index < 0 || index >= kMotNodeTransitionConditions) return false;
  const int32_t code = t->conditions[index];
  return code >= 0 && code <= 222;
}

bool CActModuleActionMotNodeTalk::TestCondition(int32_t code) {
  const uint32_t a = status != nullptr ? status->FirstFlags() : 0;
  // With the scene bit set, the cue, chain count and distance are ignored and 41 is the one code
  // that holds.
  if (status != nullptr && (status->SecondFlags() & kTalkSceneStatus) != 0) return code == 41;
  const bool noSide = (a & kTalkSideBits) == 0;
  switch (code) {
    case 0: return chainCount != 0;
    case 1: case 2: case 3: case 4: return chainCount > static_cast<uint32_t>(code);
    case 5: return noSide;
    case 6: return !noSide;
    case 7: return RandomPercent(50);
    // Upper bounds on the chain count: code 10 holds below 2, code 14 below 6.
    case 10: case 11: case 12: case 13: case 14: return chainCount < static_cast<uint32_t>(code - 8);
    case 15: return noSide && (actionFlags & (kTalkNear | kTalkFar)) != 0;
    case 16: return noSide && (actionFlags & kTalkAway) != 0;
    case 17:
      return (actionFlags & kTalkBlending) == 0 && status != nullptr && status->kind >= 57 && status->kind <= 66 &&
             GetActorServices().isActorTalking(status->index);
    case 18: return noSide && (actionFlags & kTalkNear) != 0;
    default: break;
  }
  // Cue codes start at 19, so cue 0 answers code 19 and cue 22 answers code 41. The lower bound
  // keeps cue -1 from matching code 18.
  return code >= 19 && code <= 222 && code == cue + 19;
}

void CActModuleActionMotNodeTalk::LoadNodeTables() { Start(); }

void CActModuleActionMotNodeTalk::TakeTalkTransition(const MotNodeTransition* t) {
  if (t == nullptr) return;
  transition = t;
  // Enter the node first: the blend, start time and chain count below are then set on top of
  // whatever the common entry does.
  EnterNode(t->target);
  if (t->blendKind <= 3) {
    actionFlags |= kTalkBlending;
    // Only blend kind 1 takes its length from the transition; other kinds up to 3 raise the
    // blending flag with zero counters.
    const float frames = t->blendKind == 1 ? static_cast<float>(t->blendFrames) : 0.0f;
    blendCounters[0] = blendCounters[1] = frames;
  } else {
    actionFlags &= ~kTalkBlending;
  }
  actionTime = static_cast<float>(t->startOffset);
  // Bit 0x10 wins over 0x20: the first counts the chain up, the second alone keeps it, and neither
  // restarts it at 0.
  if ((t->transitionFlags & 0x10) != 0) IncrementChainCount(this);
  else if ((t->transitionFlags & 0x20) == 0) chainCount = 0;
  CActModulePositionBase* active = motnode::FacingModule(this);
  ApplyEntryFacing(active);
  ApplyEntryVelocity(active);
  ApplyEntryPosition(active);
}
