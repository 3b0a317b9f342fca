#pragma once
// hxgl::ClothSet: every cloth object of one model, created from its model
// data, and the per-model requests forwarded to each of them (reset,
// teleport, wind, sub-model changes, the step, the ponytail write-back).
//
// One allocation: the fields below, then the four pointer arrays (cloth,
// Verlet, skinned, ponytail), each rounded up to 16 bytes. An entry may be
// null (its object could not be made); every operation skips those.
//
// The set has no lock: flag changes are made under each object's lock, and
// a worker steps the set from pose snapshots captured before the step was
// queued. A worker's step and the game thread's publishing both swap the
// objects' render buffers, so they never run at once: publishing waits for
// the steps submitted to the cloth channel, and each side holds the set's
// results claim while it swaps (the step for all of its writes, since a
// publish that looked before the step was counted would otherwise expose a
// buffer the step still writes).

#include <atomic>
#include <cstdint>

namespace hxgl {

class CClothBaseObject;
class CClothObject;
class CModelObject;
class CPonytailObject;
class CSkinnedClothObject;
class CVerletClothObject;
class IMemoryAllocator;
class IModelAttachment;
struct ClothPoseSnapshot;
struct ClothWorkBuffer;

// Draw entries of a variation name cloths: cloth k by k, Verlet cloth k by
// kClothIdVerletBase + k.
inline constexpr uint32_t kClothIdVerletBase = 10000;
// The kind of a named mesh that draws a cloth.
inline constexpr uint16_t kNamedMeshCloth = 1;

struct ClothSet {
  IMemoryAllocator* allocator;
  ClothWorkBuffer* workBuffer;  // one reference held
  uint32_t workBufferUsers;     // objects that reserved scratch in the buffer
  uint32_t clothCount;
  uint32_t ponytailCount;
  uint32_t verletCount;
  uint32_t skinnedCount;
  CClothObject** cloths;
  CVerletClothObject** verlets;
  CPonytailObject** ponytails;
  CSkinnedClothObject** skinned;
  CModelObject* owner;  // variation, model data, palette, sub-model
  std::atomic<int32_t> stepsInFlight{0};  // worker steps submitted, not yet finished
  std::atomic<int32_t> resultsClaim{0};   // 1 while a step or a publish holds the results

  // The set of `owner`'s model data with all its cloth objects (null
  // allocator: the system's); null when the data has no cloth records or
  // there is no memory for the set.
  static ClothSet* Create(IMemoryAllocator* allocator, CModelObject* owner, IModelAttachment* ownerAttachment);
  // Releases the objects and the set's work-buffer reference; the caller
  // frees the set through its allocator.
  ClothSet* Release();
  void ReleaseObjects();

  void RequestReset();
  void Teleport(float warmUpScale);
  void SetExternalForce(float x, float y, float z);
  void EnableMotionReset();
  void SyncSubModel();
  void DetachSubModel();
  // Hands the set to another model object: it becomes the owner, and every
  // object takes `attachment` as its owner and as the provider of its
  // attachments, with a reset to rebuild around the new model.
  void HandOver(CModelObject* newOwner, IModelAttachment* attachment);

  // Synchronous step from the live model (variation from the owner).
  void Update(float dt);
  // A worker's step from each object's pose snapshot.
  void Simulate(uint16_t variation, float dt);
  // Waits for the set's steps already submitted to the cloth channel, then
  // publishes each object's last result (a step still waiting in the
  // model-object channel is not waited for: its frame publishes later).
  void PublishResults();
  // The worker side: a submitted step is noted before it is queued (and
  // the note taken back when the queue refuses it); the step runs under
  // the results claim and ends its note when it is done.
  void NoteStepSubmitted() { stepsInFlight.fetch_add(1, std::memory_order_acq_rel); }
  void EndStep() { stepsInFlight.fetch_sub(1, std::memory_order_acq_rel); }
  void ClaimResults();
  void ReleaseResults() { resultsClaim.store(0, std::memory_order_release); }
  // Before the set's objects go: waits until no step submitted to the
  // cloth channel is left, then takes the results claim and keeps it (a
  // step that starts after the look waits on the claim). Steps still queued
  // in the model-object channel, not yet handed to the cloth channel, are
  // not counted: the caller must have drained that channel of the owner's
  // items first.
  void WaitOutSteps();
  // Game thread, once for each worker step queued: publishes the last
  // results, then captures the pose of every object `variation` does not
  // mask out. The caller passes the variation the worker's Simulate will
  // be given for that step, so both skip the same objects and capture and
  // take stay one to one; an object masked out keeps its selector where
  // it was.
  void StartStep(uint16_t variation);

  // Null: the default buffer.
  void SetWorkBuffer(ClothWorkBuffer* buffer);
  // Makes the work buffer hold at least `bytes`; an object whose
  // reservation succeeds counts as a user. False when it cannot.
  bool ReserveScratch(uint32_t bytes);

  // Calls `visit` for every object of every list (nulls skipped), in the
  // order cloth, ponytail, Verlet, skinned.
  template <typename Visit>
  void ForEachObject(Visit visit) const;

  // Marks the variations whose draw entries do not name (base + index).
  static uint32_t DrawEntrySkipMask(const CModelObject* owner, uint32_t id);
  // The joints of a ponytail into the palette of the snapshot, or (null)
  // of the live model.
  void WritePonytailJoints(const CPonytailObject* ponytail, const ClothPoseSnapshot* snapshot) const;
};

}  // namespace hxgl

#include "engine/physics/cloth/cloth_object.h"
#include "engine/physics/cloth/ponytail_object.h"
#include "engine/physics/cloth/skinned_cloth_object.h"
#include "engine/physics/cloth/verlet_cloth_object.h"

namespace hxgl {

template <typename Visit>
void ClothSet::ForEachObject(Visit visit) const {
  for (uint32_t i = 0; i < clothCount; ++i) {
    if (cloths[i] != nullptr) visit(static_cast<CClothBaseObject*>(cloths[i]));
  }
  for (uint32_t i = 0; i < ponytailCount; ++i) {
    if (ponytails[i] != nullptr) visit(static_cast<CClothBaseObject*>(ponytails[i]));
  }
  for (uint32_t i = 0; i < verletCount; ++i) {
    if (verlets[i] != nullptr) visit(static_cast<CClothBaseObject*>(verlets[i]));
  }
  for (uint32_t i = 0; i < skinnedCount; ++i) {
    if (skinned[i] != nullptr) visit(static_cast<CClothBaseObject*>(skinned[i]));
  }
}

}  // namespace hxgl
