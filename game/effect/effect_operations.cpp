/*
 * Carries out operations on effect objects at once or puts them off. The plain functions go
 * through Dispatch, which asks QueueFor whether the state of the object or the root calls for a
 * queue; if so the arguments are posted there, and if not the matching Now function acts on the
 * engine object. A queue's replay calls the plain functions again, so the choice is made anew at
 * that time. The Now functions also keep the game-side object in step, including its place in the
 * root's list of attached objects, which DetachEffectsFromModel walks.
 */
#include "game/effect/effect_operations.h"

#include "engine/effect/effect.h"
#include "engine/effect/effect_container.h"
#include "engine/effect/effect_object.h"
#include "game/effect/effect_root.h"
#include "game/effect/effect_services.h"
#include "game/effect/normal_effect_object.h"

// Sections: deferral, the direct actions, the dispatching operations,
// detaching a model.

namespace Effect {

namespace {

constexpr uint32_t kGroupShown = 3;

template <typename F>
void ForEachGroup(hxgl::CEffectObject* engine, F&& f) {
  for (uint32_t g = 0; g < engine->GetGroupCount(); ++g) f(engine->GetGroup(g));
}

void SetPlaying(hxgl::CEffectObject* engine, bool on) {
  ForEachGroup(engine, [on](hxgl::CEffectContainer* group) {
    group->stateFlags = on ? (group->stateFlags | hxgl::kEffectGroupPlaying) : (group->stateFlags & ~hxgl::kEffectGroupPlaying);
    for (uint32_t e = 0; e < group->GetEmitterCount(); ++e) group->GetEmitter(e)->SetActive(on);
  });
}

// The last step shared by the play, restart and start actions. Callers set the matrix and scale or
// send the start message first, so that the prewarm comes after them.
void MarkPlaying(hxgl::CEffectObject* engine) {
  ForEachGroup(engine, [](hxgl::CEffectContainer* group) { group->displayFlags = kGroupShown; });
  SetPlaying(engine, true);
  engine->Prewarm();
}

void Hide(hxgl::CEffectObject* engine) {
  ForEachGroup(engine, [](hxgl::CEffectContainer* group) { group->displayFlags = 0; });
}

void UnlinkFromRoot(CNormalEffectObject* object) {
  if (g_pEffectRoot != nullptr) g_pEffectRoot->UnlinkAttached(object);
}

void Touch(CNormalEffectObject* object) { object->flags = static_cast<uint8_t>(object->flags | NEF_TOUCHED); }

// The queue an operation on `object` goes to now; null: act at once.
CEffectOperateManager* QueueFor(const CNormalEffectObject* object) {
  SEffectRoot* root = g_pEffectRoot;
  if (root == nullptr) return nullptr;
  // The channel test comes first: an object whose advance is in a work channel goes to queueA even
  // while the root is deferring.
  if (object->IsInChannel()) return &root->queueA;
  if (root->IsDeferring()) return &root->queueB;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- deferral ---

bool IsSceneFrameCurrent() { return GetEffectServices().sceneFrameCurrent(); }

// In the update phase operations are not deferred even inside a scene frame, so a replay in that
// phase is not sent back to queueB.
bool SEffectRoot::IsDeferring() const { return IsSceneFrameCurrent() && updatePhase != EUP_UPDATE; }

// -------------------------------------------------------- the direct actions ---

void PlayEffectObjectScaledNow(const hxgl::S_MATRIX44& matrix, CNormalEffectObject* object, float scale,
                               uint32_t viewMask) {
  hxgl::CEffectObject* engine = object->engineObject;
  if (engine == nullptr) return;
  // The mask is stored in 8 bits and higher bits are dropped: 0x101 is kept as 1.
  object->viewMask = static_cast<uint8_t>(viewMask);
  // The rewind comes first so that the matrix and scale are set on the rewound object.
  engine->Rewind();
  engine->SetMatrix(matrix);
  engine->SetParam1(scale);
  object->world = matrix;
  MarkPlaying(engine);
}

void RestartEffectObjectScaledNow(CNormalEffectObject* object, float scale, uint32_t viewMask) {
  hxgl::CEffectObject* engine = object->engineObject;
  if (engine == nullptr) return;
  object->viewMask = static_cast<uint8_t>(viewMask);
  engine->Rewind();
  engine->SetParam1(scale);
  MarkPlaying(engine);
}

void StopEffectObjectNow(CNormalEffectObject* object, bool fade) {
  hxgl::CEffectObject* engine = object->engineObject;
  if (engine == nullptr) return;
  // A fading stop only begins the fade: the object stays in use and attached, its groups are not
  // hidden, and NEF_STOPPING marks it.
  if (fade) {
    engine->BeginFade();
    object->flags = static_cast<uint8_t>(object->flags | NEF_STOPPING);
    return;
  }
  Hide(engine);
  // Releasing the object clears the stopping mark too, since an earlier fading stop may have set
  // it.
  object->flags = static_cast<uint8_t>(object->flags & ~(NEF_IN_USE | NEF_STOPPING));
  SetPlaying(engine, false);
  engine->Rewind();
  if (object->attachment != nullptr) {
    engine->Detach();
    object->attachment = nullptr;
    UnlinkFromRoot(object);
  }
}

void StartEffectObjectNow(CNormalEffectObject* object, const hxgl::S_MATRIX44& matrix,
                          const hxgl::S_MATRIX44* second, uint32_t value, uint32_t viewMask) {
  hxgl::CEffectObject* engine = object->engineObject;
  if (engine == nullptr) return;
  object->viewMask = static_cast<uint8_t>(viewMask);
  // Unlike the play action, this neither rewinds nor sets the engine object's matrix; the matrices
  // go to each group by address, as part of a message.
  ForEachGroup(engine, [&](hxgl::CEffectContainer* group) {
    if (second != nullptr) {
      group->SendPointerPair(value, &matrix, second);
    } else {
      group->SendPointer(value, &matrix);
    }
    group->ClearParams();
  });
  MarkPlaying(engine);
}

void StartEffectObjectValueNow(CNormalEffectObject* object, uint32_t value, uint32_t viewMask) {
  hxgl::CEffectObject* engine = object->engineObject;
  if (engine == nullptr) return;
  object->viewMask = static_cast<uint8_t>(viewMask);
  // The same course as StartEffectObjectNow, but the message holds only the value, and no matrix
  // is involved.
  ForEachGroup(engine, [value](hxgl::CEffectContainer* group) {
    group->SendValue(value);
    group->ClearParams();
  });
  MarkPlaying(engine);
}

void StartEffectObjectAttachedNow(CNormalEffectObject* object, hxgl::IModelAttachment* attachment, uint32_t node,
                                  const hxgl::S_MATRIX44& matrix, float scale, uint32_t viewMask) {
  hxgl::CEffectObject* engine = object->engineObject;
  if (engine == nullptr) return;
  object->viewMask = static_cast<uint8_t>(viewMask);
  const auto attach = [&](hxgl::CEffectContainer* group) {
    group->parent = attachment;
    group->nodeIndex = node;
  };
  ForEachGroup(engine, attach);
  // The rewind resets the groups; the parent is set again after it.
  engine->Rewind();
  ForEachGroup(engine, attach);
  object->attachment = attachment;
  // The object's copy of the node has 16 bits while the groups get all 32, so a node above 65535
  // would differ between the two.
  object->nodeIndex = static_cast<uint16_t>(node);
  hxgl::CEffectContainer* first = engine->GetGroup(0);
  // The matrix and scale are applied only when there is no first group or it is not marked as
  // playing.
  if (first == nullptr || (first->stateFlags & hxgl::kEffectGroupPlaying) == 0) {
    PlayEffectObjectScaledNow(matrix, object, scale, viewMask);
  }
  // The attachment is stored before the object is linked, because DetachEffectsFromModel picks
  // objects from the list by that pointer.
  if (g_pEffectRoot != nullptr) g_pEffectRoot->LinkAttached(object);
}

void EndEffectObjectNow(CNormalEffectObject* object, bool fade) {
  hxgl::CEffectObject* engine = object->engineObject;
  if (engine == nullptr) return;
  // A hidden object skips the fade and ends at once, even when a fade was asked for.
  if (fade && object->visibility != EVS_HIDDEN) {
    engine->BeginFade();
    // NEF_ENDING tells this fade from that of StopEffectObjectNow, which sets only NEF_STOPPING.
    object->flags = static_cast<uint8_t>(object->flags | NEF_STOPPING | NEF_ENDING);
    return;
  }
  engine->Detach();
  Hide(engine);
  SetPlaying(engine, false);
  engine->Rewind();
  object->flags = static_cast<uint8_t>(object->flags & ~(NEF_IN_USE | NEF_STOPPING | NEF_ENDING));
  // Unlike a stop, an end clears the attachment and unlinks whether or not the object was
  // attached, and it also resets the node.
  object->attachment = nullptr;
  object->nodeIndex = 0;
  UnlinkFromRoot(object);
}

void SetEffectObjectMatrixNow(CNormalEffectObject* object, const hxgl::S_MATRIX44& matrix) {
  if (object->engineObject == nullptr) return;
  // An attached object keeps its stored world matrix, though the engine object still takes the new
  // one.
  if (object->attachment == nullptr) object->world = matrix;
  object->engineObject->SetMatrix(matrix);
}

void SetEffectObjectScaleNow(CNormalEffectObject* object, float scale) {
  if (object->engineObject != nullptr) object->engineObject->SetParam1(scale);
}

void SetEffectObjectColorNow(CNormalEffectObject* object, float c0, float c1, float c2, float c3) {
  if (object->engineObject == nullptr) return;
  ForEachGroup(object->engineObject, [&](hxgl::CEffectContainer* group) {
    // Parameters 8 to 11 take c0 to c3 in order; the game-side object keeps no copy of the colour.
    group->SetFloatParam(8, c0);
    group->SetFloatParam(9, c1);
    group->SetFloatParam(10, c2);
    group->SetFloatParam(11, c3);
  });
}

void PrewarmEffectObjectNow(CNormalEffectObject* object) {
  if (object->engineObject == nullptr) return;
  // Prewarm, advance and param 0 mark the object only after the null check, so one without an
  // engine object stays unmarked.
  Touch(object);
  object->engineObject->Prewarm();
}

void AdvanceEffectObjectNow(CNormalEffectObject* object, float t) {
  if (object->engineObject == nullptr) return;
  Touch(object);
  // Runs the time step at once; an advance replayed from a queue goes to SetPendingAdvance
  // instead.
  object->engineObject->Advance(t);
}

void SetEffectObjectParam0Now(CNormalEffectObject* object, float value) {
  if (object->engineObject == nullptr) return;
  Touch(object);
  object->engineObject->SetParam0(value);
}

// ------------------------------------------------ the dispatching operations ---

namespace {

// Posts to the queue the object's state asks for, else acts at once.
template <typename Post, typename Now>
void Dispatch(CNormalEffectObject* object, Post&& post, Now&& now) {
  // Null is dropped here, since QueueFor and the Now functions read the object without a check.
  if (object == nullptr) return;
  if (CEffectOperateManager* queue = QueueFor(object)) {
    // The result is not passed on: when the queue is busy or full, the operation is dropped and
    // the caller is not told.
    post(*queue);
  } else {
    now();
  }
}

}  // namespace

void PlayEffectObjectScaled(const hxgl::S_MATRIX44& matrix, CNormalEffectObject* object, float scale,
                            uint32_t viewMask) {
  // Capturing by reference works because Dispatch runs one of the lambdas before it returns, and
  // the queue copies the matrix it keeps.
  Dispatch(object, [&](CEffectOperateManager& q) { q.PostPlayScaled(object, matrix, scale, viewMask); },
           [&] { PlayEffectObjectScaledNow(matrix, object, scale, viewMask); });
}

void RestartEffectObjectScaled(CNormalEffectObject* object, float scale, uint32_t viewMask) {
  Dispatch(object, [&](CEffectOperateManager& q) { q.PostRestartScaled(object, scale, viewMask); },
           [&] { RestartEffectObjectScaledNow(object, scale, viewMask); });
}

void StopEffectObject(CNormalEffectObject* object, bool fade) {
  Dispatch(object, [&](CEffectOperateManager& q) { q.PostStop(object, fade); },
           [&] { StopEffectObjectNow(object, fade); });
}

void StartEffectObject(CNormalEffectObject* object, const hxgl::S_MATRIX44& matrix, const hxgl::S_MATRIX44* second,
                       uint32_t value, uint32_t viewMask) {
  Dispatch(object, [&](CEffectOperateManager& q) { q.PostStart(object, matrix, second, value, viewMask); },
           [&] { StartEffectObjectNow(object, matrix, second, value, viewMask); });
}

void StartEffectObjectValue(CNormalEffectObject* object, uint32_t value, uint32_t viewMask) {
  Dispatch(object, [&](CEffectOperateManager& q) { q.PostStartValue(object, value, viewMask); },
           [&] { StartEffectObjectValueNow(object, value, viewMask); });
}

void StartEffectObjectAttached(CNormalEffectObject* object, hxgl::IModelAttachment* attachment, uint32_t node,
                               const hxgl::S_MATRIX44& matrix, float scale, uint32_t viewMask) {
  Dispatch(object, [&](CEffectOperateManager& q) { q.PostStartAttached(object, attachment, node, matrix, scale, viewMask); },
           [&] { StartEffectObjectAttachedNow(object, attachment, node, matrix, scale, viewMask); });
}

void EndEffectObject(CNormalEffectObject* object, bool fade) {
  Dispatch(object, [&](CEffectOperateManager& q) { q.PostEnd(object, fade); },
           [&] { EndEffectObjectNow(object, fade); });
}

void SetEffectObjectMatrix(CNormalEffectObject* object, const hxgl::S_MATRIX44& matrix) {
  Dispatch(object, [&](CEffectOperateManager& q) { q.PostSetMatrix(object, matrix); },
           [&] { SetEffectObjectMatrixNow(object, matrix); });
}

void SetEffectObjectScale(CNormalEffectObject* object, float scale) {
  Dispatch(object, [&](CEffectOperateManager& q) { q.PostSetScale(object, scale); },
           [&] { SetEffectObjectScaleNow(object, scale); });
}

void SetEffectObjectColor(CNormalEffectObject* object, float c0, float c1, float c2, float c3) {
  Dispatch(object, [&](CEffectOperateManager& q) { q.PostSetColor(object, c0, c1, c2, c3); },
           [&] { SetEffectObjectColorNow(object, c0, c1, c2, c3); });
}

void PrewarmEffectObject(CNormalEffectObject* object) {
  Dispatch(object, [&](CEffectOperateManager& q) { q.PostPrewarm(object); }, [&] { PrewarmEffectObjectNow(object); });
}

void AdvanceEffectObject(CNormalEffectObject* object, float t) {
  Dispatch(object, [&](CEffectOperateManager& q) { q.PostAdvance(object, t); },
           [&] { AdvanceEffectObjectNow(object, t); });
}

void SetEffectObjectParam0(CNormalEffectObject* object, float value) {
  Dispatch(object, [&](CEffectOperateManager& q) { q.PostSetParam0(object, value); },
           [&] { SetEffectObjectParam0Now(object, value); });
}

void SetEffectObjectPosition(CNormalEffectObject* object, float x, float y, float z, float w) {
  // Builds a fresh identity matrix with the position in row 3, so rotation and scale from an
  // earlier matrix are not kept. The result takes the usual dispatching path and may be queued.
  hxgl::S_MATRIX44 matrix{};
  for (int i = 0; i < 4; ++i) matrix.m[i][i] = 1.0f;
  matrix.m[3][0] = x;
  matrix.m[3][1] = y;
  matrix.m[3][2] = z;
  // This overwrites the 1 set by the loop; an ordinary point needs w = 1.
  matrix.m[3][3] = w;
  SetEffectObjectMatrix(object, matrix);
}

// ------------------------------------------------------------ detaching a model ---

void SEffectRoot::DetachEffectsFromModel(hxgl::IModelAttachment* attachment) {
  if ((flags & ERF_DATA_LOADED) == 0) return;
  for (int32_t i = 0; i < CActionEffectManager::kEntryCount; ++i) {
    ActionEffectEntry* entry = actionManager.GetEntry(i);
    if (entry->model == attachment) entry->model = nullptr;
  }
  // Queued starts are removed before the walk, so a later replay of them can't attach an object to
  // this model again.
  queueA.RemoveAttachOps(attachment);
  queueB.RemoveAttachOps(attachment);
  CNormalEffectObject* object = attachedHead;
  while (object != nullptr) {
    // Ending unlinks the object: its successor is taken first.
    CNormalEffectObject* next = object->nextAttached;
    if (object->engineObject != nullptr && (object->flags & NEF_IN_USE) != 0 && object->attachment == attachment) {
      // No fade is asked for, because a fading end would leave the object attached to the model
      // while it fades.
      EndEffectObject(object, false);
    }
    object = next;
  }
}

}  // namespace Effect
