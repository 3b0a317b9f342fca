/*
 * Holds the game-side state of one effect around its engine object: where it is, which views it
 * belongs to, how it is culled and when it may be freed. Step advances the engine object directly
 * or posts the advance to a channel worker, and from then on the in-channel flag makes the methods
 * that would rewind or alter it hold back. Ending takes two stages: Release only stamps the frame
 * counter, and once IsReleaseSettled answers true the object pass calls DestroyEffectObject, which
 * frees the object or, while a channel may still use it, puts it on the root's retired list.
 */
#include "game/effect/normal_effect_object.h"

#include "engine/core/shared_random.h"
#include "engine/effect/effect.h"
#include "engine/effect/effect_channel.h"
#include "engine/effect/effect_object.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/effect/effect_operations.h"
#include "game/effect/effect_root.h"
#include "game/effect/effect_services.h"

// Sections: construction, release stamp, the step, visibility, queries,
// destruction.

namespace Effect {

namespace {

// A release without a current frame: settled by any later test without a
// frame, and the stamp stays distinct from "not released".
constexpr uint64_t kStampWithoutFrame = 3;
constexpr uint64_t kSettleFrames = 6;

// Every group's state bit 0 and every emitter's active flag cleared.
void ClearPlaying(hxgl::CEffectObject* engine) {
  for (uint32_t g = 0; g < engine->GetGroupCount(); ++g) {
    hxgl::CEffectContainer* group = engine->GetGroup(g);
    group->stateFlags &= ~hxgl::kEffectGroupPlaying;
    for (uint32_t e = 0; e < group->GetEmitterCount(); ++e) group->GetEmitter(e)->SetActive(false);
  }
}

}  // namespace

bool IsDetailSkipped(int32_t id) { return (id >= 1551 && id <= 1576) || (id >= 1589 && id <= 1590); }

// ------------------------------------------------------------ construction ---

CNormalEffectObject::CNormalEffectObject(uint32_t* handleCell) : handle_(handleCell != nullptr ? handleCell : &ownHandle_) {
  ResetFields();
}

CNormalEffectObject::~CNormalEffectObject() { ResetFields(); }

void CNormalEffectObject::ResetFields() {
  pendingId = -1;
  *handle_ = 0xFFFFFFFFu;
  flags = 0;
  viewMask = 0;
  nodeIndex = 0;
  releaseStamp = kNotReleased;
  attachment = nullptr;
  engineObject = nullptr;
  channel = nullptr;
  nextAttached = previousAttached = nullptr;
  nextPending = nullptr;
  nextInChain = nullptr;
  world = hxgl::S_MATRIX44{};
  pendingAdvance = 0.0f;
  visibility = EVS_UNSET;
  detailSkipping = 0;
  spare = 0;
  stepPhase = 0;
}

// Takes the object off its outside cell while keeping the handle's value, so the cell can be given
// to another object before this one is freed.
uint32_t* CNormalEffectObject::DetachHandleCell() {
  uint32_t* cell = GetHandleCell();
  ownHandle_ = *handle_;
  handle_ = &ownHandle_;
  return cell;
}

void CNormalEffectObject::Delete(CNormalEffectObject* object) {
  if (object == nullptr) return;
  // The cell's address is taken before the destructor runs and the cell handed back after it,
  // because the destructor's reset still writes to it.
  uint32_t* cell = object->GetHandleCell();
  object->~CNormalEffectObject();
  SEffectRoot* root = g_pEffectRoot;
  if (root == nullptr) return;
  root->handles.Give(cell);
  root->effectHeap.Free(object);
}

// ----------------------------------------------------------- release stamp ---

void CNormalEffectObject::Release() {
  uint64_t counter = 0;
  releaseStamp = GetEffectServices().frameStepCounter(&counter) ? counter : kStampWithoutFrame;
  // A counter that reads like "not released" would never settle.
  if (releaseStamp == kNotReleased) releaseStamp = kNotReleased - 1;
}

bool CNormalEffectObject::IsReleaseSettled() const {
  if (releaseStamp == kNotReleased) return false;
  uint64_t counter = 0;
  if (!GetEffectServices().frameStepCounter(&counter)) return true;
  // A counter below the stamp (the frame's counter restarted) gives a
  // large difference, so the release counts as settled.
  const uint64_t d = counter >= releaseStamp ? counter - releaseStamp : counter - releaseStamp - 1;
  // With stamp 100, counter 105 gives 5 and has not settled, 106 gives 6 and has. Counter 2 gives
  // 2 - 100 - 1, which wraps to a value near 2^64 and settles at once.
  return d >= kSettleFrames;
}

// ---------------------------------------------------------------- the step ---

bool CNormalEffectObject::Step(float dt) {
  // Answers true once the effect has finished and been rewound, false while it plays, is hidden or
  // is still in a channel.
  SEffectRoot* root = g_pEffectRoot;
  const bool heldMatrix = (flags & NEF_HOLD_MATRIX) != 0;
  if (!IsInChannel() && !AnyGroupUnfinished()) {
    hxgl::CEffectObject* engine = engineObject;
    if ((flags & NEF_STOPPING) != 0) {
      if (engine != nullptr) {
        for (uint32_t g = 0; g < engine->GetGroupCount(); ++g) engine->GetGroup(g)->displayFlags = 0;
      }
      flags = static_cast<uint8_t>(flags & ~NEF_STOPPING);
    }
    if ((flags & NEF_ENDING) != 0 || attachment != nullptr) {
      if (engine != nullptr) engine->Detach();
      attachment = nullptr;
      if (root != nullptr) root->UnlinkAttached(this);
      if ((flags & NEF_ENDING) != 0) {
        flags = static_cast<uint8_t>(flags & ~NEF_ENDING);
        nodeIndex = 0;
      }
    }
    flags = static_cast<uint8_t>(flags & ~(NEF_HOLD_MATRIX | NEF_IN_USE));
    if (engine != nullptr) {
      ClearPlaying(engine);
      engine->Rewind();
    }
    return true;
  }
  // Done before the hidden test, so a hidden effect keeps following its node and is in place when
  // it shows again.
  if (!heldMatrix && attachment != nullptr) attachment->GetNodeMatrix(nodeIndex, &world);
  // Nothing below runs while hidden: the effect's time stands still, and pendingAdvance and
  // stepPhase keep their values.
  if (visibility == EVS_HIDDEN) return false;
  flags = static_cast<uint8_t>(flags | NEF_TOUCHED);
  bool due = true;
  // Only objects marked for detail skipping leave out steps. Visibility 2 advances at phases 0, 3,
  // 6, visibility 3 at 0, 4, 8; values without a case advance on each step.
  if (detailSkipping != 0) {
    switch (visibility) {
      case 0: due = stepPhase % 2 == 0; break;
      case 2: due = stepPhase % 3 == 0; break;
      case 3: due = stepPhase % 4 == 0; break;
      default: break;
    }
  }
  if (due) {
    const float t = pendingAdvance + dt;
    if (root != nullptr && (root->flags & ERF_SCENE_RUNNING) != 0) {
      if (channel != nullptr && engineObject != nullptr) {
        // Set before the post, because the worker may start on the engine object at once and the
        // flag is what holds the other methods off.
        flags = static_cast<uint8_t>(flags | NEF_IN_CHANNEL);
        channel->PostAdvance(engineObject, t);
      }
    } else if (engineObject != nullptr) {
      engineObject->Advance(t);
    }
    pendingAdvance = 0.0f;
  }
  ++stepPhase;
  return false;
}

// -------------------------------------------------------------- visibility ---

void CNormalEffectObject::UpdateVisibility(uint32_t views, const hxgl::S_VECTOR4& centre, float radius,
                                           float distance) {
  // Split views: the effect is drawn when any view sees it, so it is hidden
  // only when no view does.
  bool seen = views == 0;
  const EffectServices& services = GetEffectServices();
  for (uint32_t v = 0; v < views && !seen; ++v) seen = services.sphereInView(v, centre, radius);
  if (!seen) {
    visibility = EVS_HIDDEN;
    return;
  }
  visibility = distance < kFarEffectDistance ? EVS_NEAR : EVS_FAR;
}

// ----------------------------------------------------------------- queries ---

int32_t CNormalEffectObject::GetViewIndex() const {
  // With both view bits set view 0 wins; 2 means neither is set.
  if ((viewMask & 0x02) != 0) return 0;
  if ((viewMask & 0x04) != 0) return 1;
  return 2;
}

bool CNormalEffectObject::AnyGroupUnfinished() const {
  if (engineObject == nullptr) return false;
  for (uint32_t g = 0; g < engineObject->GetGroupCount(); ++g) {
    if (!engineObject->GetGroup(g)->IsFinished()) return true;
  }
  return false;
}

void CNormalEffectObject::SetPendingAdvance(float x) {
  const float step = g_pEffectRoot != nullptr ? g_pEffectRoot->timeStep : 1.0f;
  // x counts sixtieths scaled by the time step: 30 with a step of 1 gives 0.5, which the next due
  // step adds to its dt.
  pendingAdvance = x * step / 60.0f;
}

void CNormalEffectObject::SendToFirstEmitter(uint32_t group,
                                             void (*callback)(hxgl::ParticleGroup*, hxgl::EffectRecordHeader*, float),
                                             uint32_t value, uint32_t extra) {
  // The callback is dropped, not delayed, when the object is in a channel.
  if (IsInChannel() || engineObject == nullptr) return;
  engineObject->SendToFirstEmitter(group, callback, value, extra);
}

// ------------------------------------------------------------- destruction ---

void ResetEffectObject(CNormalEffectObject* object) {
  // An object in a channel is left wholly unchanged, so a reset takes effect only after the
  // channel is done with it.
  if (object == nullptr || object->IsInChannel()) return;
  if (object->attachment != nullptr) {
    EndEffectObjectNow(object, false);
  } else {
    StopEffectObjectNow(object, false);
  }
  object->flags = 0;
  object->viewMask = 0;
  object->channel = nullptr;
  object->ClearReleaseStamp();
  if (object->engineObject != nullptr) object->engineObject->Rewind();
}

void DestroyEffectObject(CNormalEffectObject* object) {
  if (object == nullptr) return;
  SEffectRoot* root = g_pEffectRoot;
  // The id and handle are cleared first, while handle_ still points at the outside cell, so
  // whoever reads the cell finds no effect.
  object->pendingId = -1;
  object->SetHandle(kNoEffectHandle);
  if (root != nullptr) {
    // Nothing may keep the object's address once its memory is back in the
    // heap: the attached and pending lists and both queues let go of it.
    root->UnlinkAttached(object);
    root->RemovePending(object);
    root->queueA.ForgetObject(object);
    root->queueB.ForgetObject(object);
  }
  if (root != nullptr && object->engineObject != nullptr && object->IsInChannel()) {
    // The channel's worker may still advance the engine object: it goes
    // once the channels are done with it, and its cell is free already.
    root->handles.Give(object->DetachHandleCell());
    // nextInChain is used again as the retired list's link, so the object must already be out of
    // its id's chain.
    object->nextInChain = root->retiredHead;
    root->retiredHead = object;
    return;
  }
  if (object->engineObject != nullptr) {
    ResetEffectObject(object);
    hxgl::CEffectObject* engine = object->engineObject;
    engine->SetTexContext(nullptr);
    engine->Release();
    object->engineObject = nullptr;
  }
  CNormalEffectObject::Delete(object);
}

}  // namespace Effect
