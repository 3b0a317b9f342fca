/*
 * Drives a displayed actor from the node graph: its motion, model options, effect record, playback
 * rate and placement. EnterNode raises an entered mark that HandleNodeChange, UpdateMotion and
 * UpdateModel react to and AdvanceMotion takes down, so these have to run between an entry and the
 * next motion step. Decide takes a transition first and then settles the effect and rate of the
 * node it led to. BeginStep serves requests left in the manager's hold word and reveals a hidden
 * actor once its resources are ready. The cue is a condition code that holds until a transition
 * uses it up.
 */
#include "game/actor/action/act_module_action_mot_node_gallery.h"

#include "engine/core/memory/dx9_critical_section.h"
#include "game/actor/action/act_add_state.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/action/mot_node_shared.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_motion_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_event_lists.h"
#include "game/actor/core/actor_frame_phases.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/status_kind_sets.h"
#include "game/actor/resource/chara_rsc_loader.h"

using motnode::InRange;

// Sections: helpers, the life cycle, the frame steps, transitions and
// conditions, the node window operations.

// ---------------------------------------------------------------------- helpers

namespace {

constexpr uint32_t kGalleryHideBits = 0x18200;          // Status A: hidden until the resources are ready
constexpr uint32_t kGalleryResourceWait = 0x4000000;    // Status B: waits for its resources
constexpr int32_t kGalleryVehicleKind = 46;
constexpr uint32_t kGalleryWeaponSwap = 0x200;          // transitionFlags
constexpr uint32_t kGallerySequenceOn = 0x2000;
constexpr uint32_t kGallerySequenceOff = 0x4000;

bool IsGalleryViewKind(int32_t kind) { return kind == 4 || kind == 5 || kind == 12 || kind == 13; }

// The move sets' nodes play once; every other node loops.
bool IsGalleryLoopingNode(int32_t id) { return !InRange(id, 1541, 1709); }

CActModuleMotionBase* GalleryMotionOf(const CActModuleStatusBase* status) {
  return status != nullptr && status->owner != nullptr ? status->owner->GetMotion() : nullptr;
}

}  // namespace

// ------------------------------------------------------------------- the life cycle

// The destructor out of line keeps the class's virtual table in this file.
CActModuleActionMotNodeGallery::~CActModuleActionMotNodeGallery() = default;

void CActModuleActionMotNodeGallery::Setup() {
  LoadNodeTables();
  cue = 2;
  // Resources are asked for just when the actor is hidden; a visible one was already started by
  // LoadNodeTables above.
  if (status != nullptr && (status->FirstFlags() & kStatusHidden) != 0 && RequestGalleryResources()) ShowWhenReady();
}

void CActModuleActionMotNodeGallery::ShowWhenReady() {
  // Callers must have checked status. The bits go first because LoadNodeTables does nothing while
  // the actor is hidden; kGalleryShow then lets AdvanceMotion clear the inactive bits after its
  // next motion step.
  status->ClearFlags(kGalleryHideBits, 0);
  LoadNodeTables();
  actionFlags |= kGalleryShow;
}

// The answer is polled: Setup asks once, and BeginStep asks again in later frames while a flag
// still needs it. Kinds 49 to 66 use the readiness query, which takes no spawn parameter.
bool CActModuleActionMotNodeGallery::RequestGalleryResources() {
  CharaRscLoader* loader = GetCharaRscLoader();
  if (loader == nullptr || status == nullptr) return false;
  const int32_t chara = status->GetCharaId();
  if (InRange(status->kind, 49, 66)) return IsCharaRscRequestReady(loader, chara, status->GetCostumeId());
  return RequestCharaRscForId(loader, chara, status->GetCostumeId(), status->GetSpawnParam());
}

void CActModuleActionMotNodeGallery::ClearGalleryNodeState() {
  // The tables stay: they are the spawn's until the gallery's own table
  // rule loads them, and a cleared table could not come back.
  currentNode = nullptr;
  previousNode = nullptr;
  transition = nullptr;
  actionTime = 0.0f;
  previousNodeTime = -1.0f;
  totalTime = 0.0f;
}

void CActModuleActionMotNodeGallery::ReadTableEffects() {
  for (int32_t i = 0; i < kMotNodeTableCount; ++i) {
    // The pointers are copies of what the tables hold now, so this has to run again after the
    // tables change. A null entry makes TestCondition fail for nodes of that table.
    tableEffects[i] = nodeTables[i] != nullptr ? nodeTables[i]->defaultEffect : nullptr;
  }
}

void CActModuleActionMotNodeGallery::Reset() {
  CActModuleActionMotNodeCommon::Reset();
  cue = -1;
  currentEffect = nullptr;
  previousEffect = nullptr;
  for (const MotNodeEffectRecord*& effect : tableEffects) effect = nullptr;
  fadeTimer = 0.0f;
  // The list goes back to the pool before the pointer that heads it is
  // cleared; dropped, its blocks would be lost to every later actor.
  for (CActAddStateBase* state = addedStates; state != nullptr;) {
    // Read before the release, because the block belongs to the pool afterwards.
    CActAddStateBase* next = state->next;
    state->next = nullptr;
    ReleaseAddState(state, GetActorManager());
    state = next;
  }
  addedStates = nullptr;
  for (uint8_t& count : addedStateCount) count = 0;
}

void CActModuleActionMotNodeGallery::Start() {
  StartAtNode(0);
  // In the edit gallery an actor without its own ids keeps the effect records it has across a
  // restart; in other cases they are read afresh from the tables.
  if (!TestActorFlags(kActorModeEditGallery) || (actionFlags & kGalleryOwnIds) != 0) {
    currentEffect = nullptr;
    previousEffect = nullptr;
    ReadTableEffects();
  }
  if (status != nullptr) status->SetDualWeapon(false);
  actionFlags &= ~kGalleryStartMark;
}

// ------------------------------------------------------------------ the frame steps

void CActModuleActionMotNodeGallery::AdvanceTime(float ticks) {
  previousStep = frameStep;
  // A running controller scales the step: 1 tick at rate 0.5 gives a frameStep of 0.5. The motion,
  // the fade timer and the transition windows then slow down together, as they all use frameStep.
  frameStep = controller.IsActive() ? ticks * controller.ReadRate(false) : ticks;
}

void CActModuleActionMotNodeGallery::AdvanceMotion(CActModuleMotionBase* motion) {
  if (motion != nullptr) {
    // The mark stays up until Decide has used it, since the end is noticed here but answered
    // there.
    if (motion->Step(frameStep)) actionFlags |= kGalleryMotionEnded;
    // The action time follows the clip's own frame rather than a sum of steps, so node windows are
    // measured on the clip.
    actionTime = motion->GetFrame(true);
    if (!motion->IsCrossFading() && !motion->IsBlendingIn()) actionFlags &= ~kGalleryBlending;
  }
  const float total = totalTime + frameStep;
  totalTime = total < kActorClockLimit ? total : kActorClockLimit;
  // The entry counts as handled from here on, so the motion and model updates must have read the
  // mark before this call.
  actionFlags &= ~kGalleryNodeEntered;
  if ((actionFlags & kGalleryFade) != 0) {
    fadeTimer += frameStep;
    // At a frameStep of 1 the timer reads 1, 2, 3 and 4, and the fade ends in the fourth call.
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

void CActModuleActionMotNodeGallery::Decide(bool) {
  // An ordinary transition goes before an end transition. The end mark is dropped in both cases,
  // so the end of the old clip is not taken for the end of the new node's.
  if (TakeNextTransition()) {
    actionFlags &= ~(kGalleryMotionEnded | kGalleryEndPair);
  } else if ((actionFlags & kGalleryMotionEnded) != 0) {
    TakeEndTransition();
    actionFlags &= ~(kGalleryMotionEnded | kGalleryEndPair);
  }
  if (TestActorFlags(kActorModeEditGallery)) {
    // The display screens hold the actor back until its table has an effect
    // record (own ids) or the queue has its entry ready.
    if ((actionFlags & kGalleryOwnIds) != 0) {
      if (tableEffects[GetNodeTableIndex(-1, GetNodeId())] == nullptr) return;
    } else if (!GetActorServices().displayQueueReady(0)) {
      return;
    }
  }
  // The order matters: HandleNodeChange may replace currentNode and clears the old effect,
  // SelectNodeEffect then chooses for that node, and StartNodeRate reads the same node's windows.
  // The early returns above skip these steps but leave a transition already taken in force.
  HandleNodeChange();
  SelectNodeEffect();
  StartNodeRate();
}

bool CActModuleActionMotNodeGallery::BeginStep() {
  ActorManager* manager = GetActorManager();
  if (manager == nullptr || status == nullptr || status->index < 0 || status->index > kLastActorIndex) return false;
  const ActorServices& services = GetActorServices();
  uint16_t& word = manager->holdFlags[status->index];
  const bool display = TestActorFlags(kActorModeEditGallery);
  // The request scans the resource slots: asked for only when a flag
  // needs it, and at most once a frame.
  int8_t ready = -1;
  auto resourcesReady = [&] {
    if (ready < 0) ready = RequestGalleryResources() ? 1 : 0;
    return ready == 1;
  };
  auto waiting = [&] { return (status->SecondFlags() & kGalleryResourceWait) != 0; };
  auto hidden = [&] { return (status->FirstFlags() & kStatusHidden) != 0; };
  // Only this action's three requests count: other owners' bits in the
  // shared word stay set and must not keep the resource wait from ending.
  constexpr uint16_t kServed = kGalleryRequestHide | kGalleryRequestShow | kGalleryRequestReload;
  if ((word & kServed) == 0) {
    // Without a request, an actor that waits for its resources is polled here in each frame; kind
    // 46 is polled in the edit gallery even without the wait bit.
    if ((waiting() || (display && status->kind == kGalleryVehicleKind)) && resourcesReady()) {
      status->ClearFlags(0, kGalleryResourceWait);
      if (hidden()) ShowWhenReady();
    }
    return false;
  }
  // Collects the requests that were served, so that one put off keeps its bit in the word and is
  // tried again.
  uint16_t handled = 0;
  // Hide comes before show: with both bits in one word the node state is cleared first, and the
  // show request then works on the hidden actor.
  if ((word & kGalleryRequestHide) != 0) {
    ClearGalleryNodeState();
    status->SetFlags(kStatusInactiveSet, 0);
    handled |= kGalleryRequestHide;
  }
  if ((word & kGalleryRequestShow) != 0) {
    if (hidden() && resourcesReady()) ShowWhenReady();
    if (waiting() && resourcesReady()) status->ClearFlags(0, kGalleryResourceWait);
    // Counts as served even when the resources are not ready. If the wait bit is set, the branch
    // for an empty word goes on polling and shows the actor later.
    handled |= kGalleryRequestShow;
  }
  // While the display officer is busy the reload is left unserved and its bit stays set for a
  // later frame.
  if ((word & kGalleryRequestReload) != 0 && !services.displayOfficerBusy()) {
    ClearGalleryNodeState();
    // Starts again at node 0 after the clearing; for a hidden actor it returns at once and the
    // node state stays empty until the actor is shown.
    LoadNodeTables();
    if (waiting() && resourcesReady()) status->ClearFlags(0, kGalleryResourceWait);
    handled |= kGalleryRequestReload;
  }
  word = static_cast<uint16_t>(word & ~handled);
  return false;
}

void CActModuleActionMotNodeGallery::PositionStageA(CActModulePositionBase* position) {
  if (position == nullptr) return;
  int32_t kind = -1;
  float angle = 0.0f;
  const bool found = GetActorServices().currentCameraView(&kind, &angle);
  // The yaw is written anew in each call: the view's angle for kinds 4, 5, 12 and 13, and 0 for
  // other kinds or when no view is found.
  position->Rotation.y = found && IsGalleryViewKind(kind) ? WrapAngle(angle) : 0.0f;
}

void CActModuleActionMotNodeGallery::PositionStageC(CActModulePositionBase* position) {
  if (position == nullptr || status == nullptr) return;
  float width = 0.0f;
  float height = 0.0f;
  int32_t weaponStyle = -1;
  if (!GetActorServices().displayPlacement(status->index, &width, &height, &weaponStyle)) return;
  // The one weapon style shown from its other hand stands higher in that
  // hand's nodes.
  const MotNodeAttributes* n = CurrentAttributes();
  const bool raised = InRange(GetNodeId(), 1607, 1639) &&
                      (weaponStyle == 62 || (n != nullptr && (n->nodeFlagsHi & 0x40000) != 0));
  // A width of 1280 gives x 540, and a height of 720 gives y 360, or 460 when raised.
  const hxgl::S_VECTOR4 place{width * 0.421875f, height * 0.5f + (raised ? 100.0f : 0.0f), 0.0f, 1.0f};
  position->SetMotionPosition(&place);
}

void CActModuleActionMotNodeGallery::UpdateMotion(CActModuleMotionBase* motion, int32_t) {
  if (motion == nullptr || currentNode == nullptr) return;
  // Clips are started in the entry frame alone; doing it in later frames would restart them.
  if ((actionFlags & kGalleryNodeEntered) != 0) {
    motion->boneOpPair = nullptr;
    // Without a transition 255 stands in, which fails the test below; inside that branch
    // transition is therefore known not to be null.
    const int32_t blendKind = transition != nullptr ? transition->blendKind : 255;
    if (blendKind <= 3) {
      const ActorMotionData* previousClip = previousNode != nullptr ? previousNode->motion : nullptr;
      const float blendFrames = static_cast<float>(transition->blendFrames);
      // The old clip is first put back to the time at which its node was left, so that the
      // cross-fade starts from that pose.
      motion->PlayRange(previousClip, previousNodeTime, -1.0f);
      motion->CrossFadeTo(currentNode->motion, blendFrames, frameStep, GetActionTime(), -1.0f);
      const MotNodeAttributes* previous = previousNode != nullptr ? previousNode->attributes : nullptr;
      if (status != nullptr) motion->boneOpPair = SelectTurnBoneOps(currentNode->attributes, previous, status);
    } else {
      motion->PlayRange(currentNode->motion, GetActionTime(), -1.0f);
    }
  }
  motion->SetModelFlag(IsGalleryLoopingNode(currentNode->nodeId));
  motion->flags |= CActModuleMotionBase::kInPlace;

  const ActorMotionData* overlay = nullptr;
  if ((actionFlags & kGalleryFadeReady) != 0 && status != nullptr) {
    const MotNodeAttributes* n = CurrentAttributes();
    const int32_t r = status->GetModelId();
    // With flag 0x200, model id 50 takes handle (0, 50). Without it the id takes handle (1, 50),
    // or the default motion when the actor's kind is in the sub set. Ids above 2917 and negative
    // ones get no overlay.
    if (n != nullptr && (n->nodeFlagsHi & 0x200) != 0 && InRange(r, 0, 99)) {
      overlay = GetMotionHandle(0, r);
    } else if (InRange(r, 0, 2917)) {
      overlay = IsStatusKindInSubSet(status) ? GetActorServices().defaultMotion() : GetMotionHandle(1, r);
    }
  }
  // Called with a null overlay too, so this frame's choice replaces the last one once
  // kGalleryFadeReady has gone.
  motion->SetSecondMotion(overlay, 0.0f, 0.0f);
}

void CActModuleActionMotNodeGallery::UpdateModel(CActModuleModelBase* model) {
  if (model == nullptr || currentNode == nullptr) return;
  CActModuleMotionBase* motion = GalleryMotionOf(status);
  const bool blendRunning = motion != nullptr && (motion->IsCrossFading() || motion->IsBlendingIn());
  const MotNodeAttributes* n = CurrentAttributes();
  // Held back while a blend runs, so the node's flag takes effect when its own clip plays alone.
  model->SetOption11(!blendRunning && n != nullptr && (n->nodeFlagsLo & 0x40) != 0);
  // The adjust motions are set once on entry. While the event mark is up they are replaced in each
  // call; otherwise they are left as they are.
  if ((actionFlags & kGalleryNodeEntered) != 0) {
    model->SetAdjustMotions(currentNode->motion, currentNode->layers);
  } else if ((actionFlags & kGalleryEventHeld) != 0) {
    model->ReplaceAdjustMotions(currentNode->motion, currentNode->layers);
  }
  const bool blending = (actionFlags & kGalleryBlending) != 0;
  const float ratio = blending && motion != nullptr ? motion->GetBlendRatio() : 0.0f;
  model->SetAdjustWeight(NodeAdjustWeight(currentNode, blending, ratio));
}

bool CActModuleActionMotNodeGallery::TestActionState(int32_t code) {
  if (code != 5 || status == nullptr || (status->FirstFlags() & kStatusHidden) != 0) return false;
  const MotNodeAttributes* n = CurrentAttributes();
  return n != nullptr && (n->nodeFlagsHi & 0x100000) != 0;
}

void CActModuleActionMotNodeGallery::EnterNode(int32_t id) {
  CActModuleActionMotNodeCommon::EnterNode(id);
  actionFlags |= kGalleryNodeEntered;
  // A rate started by the node being left must not carry over; StartNodeRate may start one for the
  // new node later in Decide.
  controller.Stop();
}

// -------------------------------------------------- transitions and conditions

void CActModuleActionMotNodeGallery::TakeEndTransition() {
  if (const MotNodeTransition* t = SelectEndTransition()) TakeGalleryTransition(t);
}

bool CActModuleActionMotNodeGallery::TakeNextTransition() {
  const MotNodeTransition* t = SelectTransition();
  if (t == nullptr) return false;
  TakeGalleryTransition(t);
  return true;
}

bool CActModuleActionMotNodeGallery::TestCondition(int32_t code) {
  if (code < 0 || code > 41) return false;
  // No code holds while the node's table has no effect record. Without a node the id is -1, which
  // maps to table 0.
  if (tableEffects[GetNodeTableIndex(-1, GetNodeId())] == nullptr) return false;
  if (code == 0) return status != nullptr && !status->IsRushTimerActive();
  if (code == 1) return (actionFlags & kGalleryCueFlag) != 0;
  if (code == 31) return chainCount != 0;
  // Codes 31 to 35 ask for a chain count above 0 to 4, and codes 36 to 40 for one below 2 to 6:
  // code 33 holds from 3 upwards, code 38 up to 3.
  if (code >= 32 && code <= 35) return chainCount > static_cast<uint32_t>(code - 31);
  if (code >= 36 && code <= 40) return chainCount < static_cast<uint32_t>(code - 34);
  return code == cue;  // 2-30 and 41
}

void CActModuleActionMotNodeGallery::LoadNodeTables() {
  // A hidden actor is left alone; ShowWhenReady calls this again once it has cleared the hide
  // bits.
  if (status != nullptr && (status->FirstFlags() & kStatusHidden) != 0) return;
  Start();
}

void CActModuleActionMotNodeGallery::TakeGalleryTransition(const MotNodeTransition* t) {
  if (t == nullptr) return;
  transition = t;
  const bool display = TestActorFlags(kActorModeEditGallery);
  // In the edit gallery an actor without its own ids goes to node 0 whatever target the transition
  // names.
  const int32_t target = display && (actionFlags & kGalleryOwnIds) == 0 ? 0 : t->target;
  EnterNode(target);
  // The motion update and the model weight read whether the entry blends.
  if (t->blendKind <= 3) actionFlags |= kGalleryBlending;
  else actionFlags &= ~kGalleryBlending;
  // From a chain count of 2, flag 0x10 makes it 3, flag 0x20 alone keeps 2, and neither of them
  // sets it to 0.
  if ((t->transitionFlags & 0x10) != 0) IncrementChainCount(this);
  else if ((t->transitionFlags & 0x20) == 0) chainCount = 0;
  const int32_t kind = status != nullptr ? status->kind : -1;
  const MotNodeAttributes* n = CurrentAttributes();
  const uint32_t hi = n != nullptr ? n->nodeFlagsHi : 0;
  // Flag 0x200 overrides the other bits of the mask: 0 and 0x300 fade, 0x100 does not.
  const bool fades = (InRange(kind, 0, 42) || InRange(kind, 49, 66)) && ((hi & 0x5B00) == 0 || (hi & 0x200) != 0);
  if (fades) {
    // The fade takes two transitions: one into a node that does not fade raises kGalleryFadeReady,
    // and a later one into a node that does turns it into a running fade.
    if ((actionFlags & kGalleryFadeReady) != 0) {
      actionFlags = (actionFlags & ~kGalleryFadeReady) | kGalleryFade;
      fadeTimer = 0.0f;
    }
  } else if (InRange(kind, 0, 46)) {
    actionFlags |= kGalleryFadeReady;
  }
  if (display && target == 0 && previousNode != nullptr && previousNode->nodeId != 0) currentEffect = nullptr;
  // A cue serves one transition. Left standing, it could fire a transition of the new node that
  // waits for the same code.
  cue = -1;
  ApplyEntryFacing(position);
  ApplyEntryVelocity(position);
  ApplyEntryPosition(position);
}

// ------------------------------------------------------ the node window operations

void CActModuleActionMotNodeGallery::StartNodeRate() {
  if (currentNode == nullptr || currentNode->rateWindows == nullptr) return;
  const float t = GetActionTime();
  for (uint16_t i = 0; i < currentNode->rateWindowCount; ++i) {
    const MotNodeRateWindow& w = currentNode->rateWindows[i];
    const float start = static_cast<float>(w.start);
    // A window acts in the step that reaches its start: at t 10 with a frameStep of 1, a start of
    // 10 acts now and one of 11 waits. A percent of 50 is passed on as 0.5.
    if (w.skip != 0 || start < t || start >= t + frameStep) continue;
    controller.Start(static_cast<float>(w.rate), static_cast<float>(w.percent) / 100.0f, nullptr);
  }
}

void CActModuleActionMotNodeGallery::AddGalleryState(CActAddStateBase* state) {
  // A refused state is neither linked nor counted, and the caller gets no answer about it.
  if (state == nullptr || state->kind < 0 || state->kind >= kAddedStateKindCount) return;
  // Held over both the linking and the counting, so the list and its counts change together.
  const LockOrGlobalScope listEdit(AddedStateLock(GetActorManager()));
  state->next = addedStates;
  addedStates = state;
  CountAddStateIn(addedStateCount[state->kind], state->kind);
}

void CActModuleActionMotNodeGallery::StepAddedStates(float dt) {
  // Points at the pointer that leads to the current state, so the head is removed like the others.
  // After a removal it stays in place, because it already leads to the next state.
  CActAddStateBase** link = &addedStates;
  while (*link != nullptr) {
    CActAddStateBase* state = *link;
    // A true answer from Step means the state has finished and is to be removed.
    if (!state->Step(dt)) {
      link = &state->next;
      continue;
    }
    {
      const LockOrGlobalScope listEdit(AddedStateLock(GetActorManager()));
      *link = state->next;
      state->next = nullptr;
      if (state->kind >= 0 && state->kind < kAddedStateKindCount) {
        CountAddStateOut(addedStateCount[state->kind], state->kind);
      }
    }
    // Released after the lock's scope has ended; by then the state is unlinked and its next
    // pointer is cleared.
    ReleaseAddState(state, GetActorManager());
  }
}

void CActModuleActionMotNodeGallery::HandleNodeChange() {
  // A node entered by a start has no transition and is left alone here.
  if ((actionFlags & kGalleryNodeEntered) == 0 || transition == nullptr) return;
  // Selector -1 makes the id alone decide: 1550 gives table 1 and 1620 gives table 3, whichever
  // hand was selected.
  const int32_t table = GetNodeTableIndex(-1, GetNodeId());
  const int32_t previousTable = previousNode != nullptr ? GetNodeTableIndex(-1, previousNode->nodeId) : 0;
  const uint32_t flags = transition->transitionFlags;
  const bool display = TestActorFlags(kActorModeEditGallery);
  if ((flags & kGalleryWeaponSwap) != 0) {
    if (status != nullptr && status->CanSwitchWeapon()) {
      status->SwitchWeapon();
      // Table 0 stays the spawn's until the weapon's table rule loads it;
      // the node is looked up again in what the tables now hold.
      const MotNodeRecord* node = FindNode(nodeTableSelector, nodeTables, transition->target, &nodeTableSelector);
      if (node != nullptr) currentNode = node;
      ReadTableEffects();
      currentEffect = nullptr;
    }
    // Ends the handling even when the weapon could not be switched; the current effect then stays,
    // and the sequence flags are not read.
    return;
  }
  // Going from 1550 to 1620 is a change from table 1 to 3 and counts; entering table 1 from table
  // 0 does not.
  const bool tableSwap = table != previousTable && InRange(table, 1, 4) && InRange(previousTable, 1, 4);
  if (status != nullptr && ((flags & kGallerySequenceOn) != 0 || (display && tableSwap))) status->SetDualWeapon(true);
  // Tested after the switch-on, so a transition carrying both flags ends with the dual weapon off.
  if ((flags & kGallerySequenceOff) != 0) {
    if (status != nullptr) status->SetDualWeapon(false);
    if (display) {
      CActDataBase* first = ActorAtIndex(GetActorManager(), 0);
      // The cast gives null when actor 0 runs another kind of action, and its cue is then left
      // alone.
      auto* lead = first != nullptr ? dynamic_cast<CActModuleActionMotNodeGallery*>(first->GetAction()) : nullptr;
      if (lead != nullptr) {
        lead->cue = 2;
        lead->actionFlags &= ~kGalleryCueFlag;
      }
      actionFlags |= kGallerySequence;
    }
  }
  // SelectNodeEffect now compares its choice with no effect instead of the old node's.
  currentEffect = nullptr;
}

void CActModuleActionMotNodeGallery::SelectNodeEffect() {
  if (currentNode == nullptr) return;
  const float t = GetActionTime();
  const float s = frameStep;
  const MotNodeEffectRecord* chosen = nullptr;
  bool matched = false;
  for (uint16_t i = 0; currentNode->effectWindows != nullptr && i < currentNode->effectWindowCount; ++i) {
    const MotNodeEffectWindow& w = currentNode->effectWindows[i];
    if ((w.flags & 0xF) != 0) continue;
    const float start = static_cast<float>(w.start);
    const float end = static_cast<float>(w.end);
    // The end is exclusive here: with start 12, end 20 and s 1, the window matches at t 11.5 and
    // 19.5 but not at 20. The second half catches a window of no length, such as 10 to 10 at t 10.
    if ((start - s < t && t < end) || (start >= t && end < t + s)) {
      chosen = w.record;
      // Kept apart from the record because a matching window may hold a null one, which then
      // stands instead of the table's default.
      matched = true;
      break;
    }
  }
  const int32_t nodeId = currentNode->nodeId;
  if (!matched) chosen = tableEffects[GetNodeTableIndex(-1, nodeId)];
  bool change = !SameEffectRecord(chosen, currentEffect);
  if (!change && chosen != nullptr && (actionFlags & kGallerySequence) != 0 && nodeId == 0 && status != nullptr) {
    // The same record plays again when the queue moved on to another effect.
    change = chosen->effectKey != GetActorServices().displayQueueEffect(status->index);
  }
  if (change) {
    // Moved on just when the effect changes, so previousEffect is the one before the current
    // effect and not the last frame's.
    previousEffect = currentEffect;
    currentEffect = chosen;
  }
  // The notice goes out in each call in which no window matched, not just when the effect changes.
  if (!matched && (actionFlags & kGalleryOwnIds) == 0) {
    ActorManager* manager = GetActorManager();
    if (!TestActorFlags(kActorModeGallery) && manager != nullptr && status != nullptr && status->index >= 0) {
      AppendActorNotice(&manager->events, status->passLane, static_cast<uint32_t>(status->index) & 0xFFFFu);
    }
    // Ended after the replay test above has read it, so a sequence gets that test at node 0 before
    // the mark goes.
    if (nodeId == 0) actionFlags &= ~kGallerySequence;
  }
}
