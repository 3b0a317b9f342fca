/*
 * Keeps the effect objects of each id in a chain sorted by serial, and resolves handles by walking
 * that chain. Creation takes a handle cell and heap memory, binds the resources or queues the
 * object while the root is deferring, and then inserts it in the chain, which gives it its serial.
 * The queued objects are bound later by ProcessPendingCreates, which destroys those that fail.
 * Destruction unlinks an object from its chain first; the stop and end functions look the object
 * up and pass it on.
 */
#include "game/effect/effect_handles.h"

#include <new>

#include "game/effect/effect_operations.h"
#include "game/effect/effect_root.h"
#include "game/effect/normal_effect_object.h"

// Sections: look-up, chains, creation and binding, destruction and
// release, by-handle operations.

namespace Effect {

namespace {

// Also turns away the none handle, whose low 16 bits give 65535.
bool IsValidId(uint32_t id) { return id <= static_cast<uint32_t>(kMaxEffectId); }


}  // namespace

// Tests only against the none value; the id may still be out of range and the object may be gone.
bool IsValidHandle(uint32_t handle) { return handle != kNoEffectHandle; }

// ----------------------------------------------------------------- look-up ---

CNormalEffectObject* SEffectRoot::Find(uint32_t handle) const {
  const uint32_t id = HandleId(handle);
  if (!IsValidId(id)) return nullptr;
  const uint32_t serial = HandleSerial(handle);
  CNormalEffectObject* object = chainHeads[id];
  // Serial 0 takes the head whatever serial it has, so a bare id finds the first living instance.
  // DestroyEffectByHandle and ReleaseEffectByHandle compare serials exactly instead.
  if (serial == 0) return object;
  for (; object != nullptr; object = object->nextInChain) {
    if (object->GetSerial() == serial) return object;
    // Serials ascend along the chain, so a larger one means that the wanted one is absent.
    if (object->GetSerial() > serial) return nullptr;
  }
  return nullptr;
}

CNormalEffectObject* FindEffectObject(uint32_t handle) {
  return g_pEffectRoot != nullptr ? g_pEffectRoot->Find(handle) : nullptr;
}

CNormalEffectObject* GetFirstEffectObject(int32_t id) {
  if (g_pEffectRoot == nullptr || id < 0 || id > kMaxEffectId) return nullptr;
  return g_pEffectRoot->chainHeads[id];
}

// ------------------------------------------------------------------ chains ---

bool SEffectRoot::InsertInChain(CNormalEffectObject* object, int32_t id) {
  if (object == nullptr || id < 0 || id > kMaxEffectId) return false;
  CNormalEffectObject* head = chainHeads[id];
  // Serial 0 is free when the chain is empty or its head has a higher serial, and the new object
  // becomes the head.
  if (head == nullptr || head->GetSerial() != 0) {
    object->nextInChain = head;
    chainHeads[id] = object;
    object->SetIdAndSerial(static_cast<uint32_t>(id), 0);
    return true;
  }
  uint32_t counter = 0;
  CNormalEffectObject* last = nullptr;
  CNormalEffectObject* current = head;
  // Walks the unbroken run from 0 and stops at the first gap. With serials 0, 1 and 3 the counter
  // ends at 2, and the object goes between 1 and 3, which keeps the order Find relies on.
  while (current != nullptr && current->GetSerial() == counter) {
    last = current;
    current = current->nextInChain;
    ++counter;
  }
  if (counter >= kMaxSerials) return false;
  object->nextInChain = current;
  // The head has serial 0 here, so the loop ran at least once and last is not null.
  last->nextInChain = object;
  object->SetIdAndSerial(static_cast<uint32_t>(id), counter);
  return true;
}

bool SEffectRoot::RemoveFromChain(int32_t id, CNormalEffectObject* object) {
  if (object == nullptr || id < 0 || id > kMaxEffectId) return false;
  // Walking the links rather than the objects lets the head be removed in the same way as any
  // other.
  CNormalEffectObject** link = &chainHeads[id];
  for (; *link != nullptr; link = &(*link)->nextInChain) {
    if (*link != object) continue;
    *link = object->nextInChain;
    // The object no longer leads to the rest of the chain, so a caller walking the chain must not
    // step on from it.
    object->nextInChain = nullptr;
    return true;
  }
  return false;
}

// ---------------------------------------------------- creation and binding ---

CNormalEffectObject* SEffectRoot::CreateEffectObject(int32_t id) {
  if (id < 0 || id > kMaxEffectId) return nullptr;
  // Checked before a handle cell is taken, so that a full heap costs nothing to undo.
  if (effectHeap.GetMaxFreeBlockSize() < sizeof(CNormalEffectObject)) return nullptr;
  uint32_t* cell = handles.Take();
  if (cell == nullptr) return nullptr;
  void* memory = effectHeap.Alloc(sizeof(CNormalEffectObject), AllocTag{ALLOC_KIND_GAME_WORK, 0});
  if (memory == nullptr) {
    handles.Give(cell);
    return nullptr;
  }
  CNormalEffectObject* object = new (memory) CNormalEffectObject(cell);
  // A deferred object is queued at the tail, which keeps creation order, and still enters its
  // chain below, so its handle can be found before its resources are bound.
  if (IsDeferring()) {
    object->pendingId = id;
    CNormalEffectObject** tail = &pendingHead;
    while (*tail != nullptr) tail = &(*tail)->nextPending;
    *tail = object;
  } else if (!BindEffectResources(object, id)) {
    // The object is in no chain yet, so there is nothing to unlink.
    CNormalEffectObject::Delete(object);
    return nullptr;
  }
  // Insertion fails when the id has used up its serials.
  if (InsertInChain(object, id)) return object;
  DestroyEffectObject(object);
  return nullptr;
}

bool SEffectRoot::RemovePending(CNormalEffectObject* object) {
  for (CNormalEffectObject** link = &pendingHead; *link != nullptr; link = &(*link)->nextPending) {
    if (*link != object) continue;
    *link = object->nextPending;
    object->nextPending = nullptr;
    return true;
  }
  return false;
}

void SEffectRoot::ProcessPendingCreates() {
  CNormalEffectObject* object = pendingHead;
  // The list is detached before the walk, so an object queued during it starts a new list and
  // waits for the next call.
  pendingHead = nullptr;
  while (object != nullptr) {
    // Read first, because the object may be destroyed below.
    CNormalEffectObject* next = object->nextPending;
    object->nextPending = nullptr;
    const int32_t id = object->pendingId;
    if (BindEffectResources(object, id)) {
      object->SetInUse();
    } else {
      // The object has been in its chain since creation, so it is unlinked before it goes.
      RemoveFromChain(id, object);
      DestroyEffectObject(object);
    }
    object = next;
  }
}

// --------------------------------------------------- destruction and release ---

void SEffectRoot::DestroyEffectByHandle(uint32_t handle) {
  const uint32_t id = HandleId(handle);
  if (!IsValidId(id)) return;
  const uint32_t serial = HandleSerial(handle);
  for (CNormalEffectObject* object = chainHeads[id]; object != nullptr; object = object->nextInChain) {
    if (object->GetSerial() != serial) continue;
    RemoveFromChain(static_cast<int32_t>(id), object);
    DestroyEffectObject(object);
    return;
  }
}

void SEffectRoot::DestroyEffectsOfId(int32_t id) {
  if (id < 0 || id > kMaxEffectId) return;
  // The head is read afresh on each pass, since the previous one has been unlinked and destroyed.
  while (CNormalEffectObject* object = chainHeads[id]) {
    RemoveFromChain(id, object);
    DestroyEffectObject(object);
  }
}

void SEffectRoot::ReleaseEffectByHandle(uint32_t handle) {
  const uint32_t id = HandleId(handle);
  if (!IsValidId(id)) return;
  for (CNormalEffectObject* object = chainHeads[id]; object != nullptr; object = object->nextInChain) {
    if (object->GetSerial() == HandleSerial(handle)) {
      // The chain is not edited here, unlike in DestroyEffectByHandle.
      object->Release();
      return;
    }
  }
}

void SEffectRoot::ReleaseEffectsOfId(int32_t id) {
  if (id < 0 || id > kMaxEffectId) return;
  for (CNormalEffectObject* object = chainHeads[id]; object != nullptr; object = object->nextInChain) {
    object->Release();
  }
}

// ------------------------------------------------------ by-handle operations ---

void StopEffectByHandle(SEffectRoot* root, uint32_t handle, bool fade) {
  if (root == nullptr) return;
  CNormalEffectObject* object = root->Find(handle);
  if (object == nullptr) return;
  if (object->visibility == EVS_HIDDEN) fade = false;
  StopEffectObject(object, fade);
}

void StopEffectByHandle(uint32_t handle, bool fade) { StopEffectByHandle(g_pEffectRoot, handle, fade); }

void StopEffectByHandleRef(const uint32_t* handleRef) {
  if (handleRef == nullptr || g_pEffectRoot == nullptr) return;
  const uint32_t handle = *handleRef;
  if (!IsValidId(HandleId(handle))) return;
  StopEffectByHandle(g_pEffectRoot, handle, true);
}

void EndEffectByHandle(SEffectRoot* root, uint32_t handle, bool fade) {
  if (root == nullptr) return;
  // Unlike a stop, an end passes the fade on unchanged for a hidden object.
  if (CNormalEffectObject* object = root->Find(handle)) EndEffectObject(object, fade);
}

void EndEffectByHandle(uint32_t handle, bool fade) { EndEffectByHandle(g_pEffectRoot, handle, fade); }

}  // namespace Effect
