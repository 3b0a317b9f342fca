#pragma once
// hxgl::CClothBaseObject: what every cloth kind keeps around its solver.
//
// Sections: the records, the object (construction, set operations, frame,
// attachments, pose snapshots, skip mask, allocation helpers).
//
// The cloth's frame is the world matrix of the node it hangs from; each
// step derives the frame's velocities and the inertial accelerations the
// cloth feels, with a hard limit (too violent: the cloth resets) and a
// soft saturation. Attachments are the collision shapes of the model data
// carried by model nodes. Two pose-snapshot buffers let the game thread
// capture node-matrix pointers while a worker simulates from the previous
// capture; a lock in the object's tail guards the flags, the selector, the
// snapshots and the attachment array between those two threads.
//
// One allocation holds the derived object, then the tail: the built-in
// attachment records, the lock and the two snapshot buffers, all sized for
// the built-in capacity. Attachments move to an allocated block when they
// outgrow it.

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <new>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "engine/core/memory/resource.h"
#include "engine/physics/cloth/cloth_attachment.h"

namespace pf::os {
class CCriticalSection;
}

namespace hxgl {

class CModelData;
class CModelObject;
struct S_CLOTH_ANCHOR_LIST;
class IModelAttachment;
struct ClothCollider;
struct ClothContactScratch;
struct ClothSet;

// --- The records ---

// Pointer-sized words: nine header words, then one node-matrix pointer per
// attachment (AttachmentMatrices).
struct ClothPoseSnapshot {
  S_MATRIX44* ownerPalette;  // the owner's bone matrices
  S_MATRIX44* subPalette;    // the sub-model's, or null
  intptr_t ownerMapValue;    // the value stored before the node map's length
  intptr_t subMapValue;
  const uint16_t* ownerMap;  // node -> palette slot, 0xFFFF for none
  const uint16_t* subMap;
  uintptr_t ownerMapLength;
  uintptr_t subMapLength;
  S_MATRIX44* clothNodeMatrix;  // the world matrix of the cloth's node

  S_MATRIX44** AttachmentMatrices() { return reinterpret_cast<S_MATRIX44**>(this + 1); }
  S_MATRIX44* const* AttachmentMatrices() const {
    return reinterpret_cast<S_MATRIX44* const*>(this + 1);
  }
  // Bytes of a buffer for `attachments`, rounded up to 16.
  static uint32_t BufferBytes(uint32_t attachments) {
    return static_cast<uint32_t>(((sizeof(ClothPoseSnapshot) + sizeof(void*) * attachments) + 15u) & ~size_t{15});
  }
};
static_assert(sizeof(ClothPoseSnapshot) == 9 * sizeof(void*));

// What the solvers and kernels read each step, in the cloth's frame.
struct ClothFrameMotion {
  S_VECTOR4 velocity;             // before this update, w copied
  S_VECTOR4 linearAcceleration;
  S_VECTOR4 angularVelocity;      // before this update, w copied
  S_VECTOR4 angularAcceleration;
  S_VECTOR4 gravityMinusAcceleration;
  S_VECTOR4 externalForce;
};

enum CLOTH_FLAG_ID : uint32_t {
  CLOTH_FLAG_RESET = 1u,        // the next step rebuilds the rest state
  CLOTH_FLAG_HARD_LIMIT = 4u,   // too violent frame motion resets the cloth
  CLOTH_FLAG_SOFT_LIMIT = 8u,   // frame accelerations are softly saturated
  CLOTH_FLAG_FRAME_SET = 16u,   // the next step's inertial accelerations are 0
  CLOTH_FLAG_TELEPORT = 64u,    // the next step jumps to the new frame
};

// --- The object ---

class CClothBaseObject : public CResource {
 public:
  static constexpr uint32_t kInitialFlags = CLOTH_FLAG_RESET | CLOTH_FLAG_HARD_LIMIT | CLOTH_FLAG_SOFT_LIMIT;
  static constexpr uint32_t kNoCapacity = 0;

  // Slot 0.
  ~CClothBaseObject() override;
  // Slot 2: the set's work-buffer user count drops when the object was one,
  // then the object goes back to the set's allocator. Every kind shares it.
  void Destroy() override;
  // Slot 3: adds the node-based skip bits (the cloth's node and the nodes
  // of the selected kind-1 attachment groups); kinds add their anchors.
  virtual void RefreshSkipMask();

  // The kind's step, from a pose snapshot or (null) the live model.
  virtual void Update(float dt, const ClothPoseSnapshot* snapshot) = 0;
  // Kinds with render buffers: the buffers swap and the new-result flag
  // rises; nothing for kinds without them.
  virtual void PublishResult();

  int32_t AddRef();
  // At 0 the object is destroyed (slot 2). Returns the new count.
  int32_t Release();

  // -- flags, always under the lock --
  void SetFlags(uint32_t bits);
  void ClearFlags(uint32_t bits);
  uint32_t GetFlags() const;
  // Sets the teleport flag and stores the warm-up scale.
  void RequestTeleport(float warmUpScale);
  void SetSolverMode(int32_t mode);
  // Holds `data` as the sub-model's data (one reference), drops the old,
  // marks a reset and adds the skip bits of the new data; nothing when it
  // is the same.
  void ChangeSubModelData(CModelData* data);
  void SetOwner(IModelAttachment* newOwner);

  // -- frame --
  void SetFrame(const ClothPoseSnapshot* snapshot);
  void FollowFrame(const ClothPoseSnapshot* snapshot, float dt);
  // False when the frame moved too violently with the hard limit on: the
  // record is not written and the kind resets the cloth.
  bool ComputeFrameMotion(const ClothPoseSnapshot* snapshot, ClothFrameMotion* out, float h, float k,
                          bool* teleported);
  void CheckLinearLimit(const S_VECTOR4* velocity);
  void ResetFrameAndAttachments(const ClothPoseSnapshot* snapshot);
  // The world matrix of the cloth's node from the snapshot, or live.
  void ReadWorldMatrix(const ClothPoseSnapshot* snapshot, S_MATRIX44* out) const;

  // -- attachments --
  void SelectAttachmentGroups(uint32_t count, const uint32_t* groupIndices);
  void AddAttachmentsOfKind(IModelAttachment* provider, uint32_t kind);
  // *record gets the existing record (false) or the new one (true); null
  // and false when the array cannot grow.
  bool AddAttachment(const S_CLOTH_ATTACHMENT_ITEM* item, IModelAttachment* provider,
                     ClothAttachment** record);
  // No change when `needed` fits; else the capacity becomes
  // max(needed, 2 x capacity). False, with nothing changed, without memory.
  bool GrowAttachments(uint32_t needed);
  void ClearAttachments();
  bool HasActiveAttachments() const;
  void UpdateAttachmentMatrices();
  // Builds one collider per attachment into `colliders` (attachment count
  // records), under the lock.
  void PrepareColliders(const ClothPoseSnapshot* snapshot, ClothCollider* colliders, float dt,
                        uint32_t steps);
  // Colliders for every attachment followed by `contactCount` contact
  // records, pushed on the set's work buffer and prepared; null, with
  // nothing pushed, without active attachments or room. The caller pops.
  ClothCollider* PushColliders(const ClothPoseSnapshot* snapshot, uint32_t contactCount, float dt, uint32_t steps,
                               ClothContactScratch** contacts);
  uint32_t GetAttachmentCount() const { return attachmentCount; }
  uint32_t GetAttachmentCapacity() const { return attachmentCapacity; }
  ClothAttachment* GetAttachments() const { return attachments; }

  // -- pose snapshots --
  // Game thread: fills the buffer the next capture writes from the model.
  void CapturePose(const CModelObject* model);
  // Simulating thread: the buffer of the most recent capture.
  const ClothPoseSnapshot* TakePoseSnapshot();
  void RefreshSnapshotAttachments();
  const ClothPoseSnapshot* GetSnapshotBuffer(uint32_t i) const { return snapshots[i & 1u]; }

  // -- skip mask --
  // Sets bit j mod 32 for every variation j whose node map lacks `node`.
  void MarkNodeSkips(int32_t node);

  // -- particle kinds --
  // The opening every particle kind's update shares, for dt > 0: the
  // render buffers swap, the new-result flag drops, *current and *other
  // (the array two updates old and the last result) swap, and `bytes` of
  // scratch are pushed on the set's work buffer. Null when there is no
  // scratch: the last result then stays the result and the frame moves
  // on, and the update is over. The caller pops the scratch.
  void* BeginParticleUpdate(float dt, const ClothPoseSnapshot* snapshot, uint32_t particles, uint32_t bytes,
                            S_VECTOR4** current, S_VECTOR4** other);
  // The anchor list the kind's descriptor names, or null.
  const S_CLOTH_ANCHOR_LIST* AnchorList() const;

  // -- sizes and allocation --
  static uint32_t RoundUp16(uint64_t n) { return static_cast<uint32_t>((n + 15u) & ~uint64_t{15}); }
  // Tail bytes for `count` groups of the data's attachment-group table:
  // records, lock and two snapshot buffers for their total item count.
  static uint32_t ComputeTailSize(uint32_t count, const uint32_t* groupIndices, const CModelData* data);
  static uint32_t TailSizeFor(uint32_t attachments);
  // Memory for a kind of `derivedSize` bytes plus `tailBytes`, from the
  // set's allocator; null when there is none.
  static void* AllocateBlock(ClothSet* set, uint32_t derivedSize, uint32_t tailBytes, uint32_t* blockSize);
  // A kind of `derivedSize` bytes (its arrays after the object, the first
  // at RoundUp16(sizeof(Kind))) with a tail for the attachment groups,
  // constructed as Kind(block size, derived size, set, args..., arrays)
  // and its skip mask refreshed (slot 3); null without memory. The kind
  // lets CClothBaseObject reach that constructor.
  template <typename Kind, typename... Args>
  static Kind* CreateKind(ClothSet* set, uint64_t derivedSize, uint32_t groupCount, const uint32_t* groups,
                          const CModelData* data, const Args&... args) {
    if (derivedSize > 0x7FFFFFFFu) return nullptr;
    const uint32_t derived = static_cast<uint32_t>(derivedSize);
    uint32_t blockSize = 0;
    void* block = AllocateBlock(set, derived, ComputeTailSize(groupCount, groups, data), &blockSize);
    if (block == nullptr) return nullptr;
    Kind* kind = new (block)
        Kind(blockSize, derived, set, args..., static_cast<uint8_t*>(block) + RoundUp16(sizeof(Kind)));
    kind->RefreshSkipMask();
    return kind;
  }

  // Fields the kinds and the set read and write. Flags and the selector
  // change only under the lock.
  uint32_t blockSize;
  // Refreshed on the game thread while workers read it to skip variations.
  std::atomic<uint32_t> skipMask{0};
  S_MATRIX44 worldMatrix;
  S_MATRIX44 inverseWorldMatrix;
  S_VECTOR4 frameVelocity = {0, 0, 0, 0};
  S_VECTOR4 frameAngularVelocity = {0, 0, 0, 0};
  int32_t nodeIndex;
  int32_t solverMode = 2;
  int32_t collisionsEnabled = 1;
  S_VECTOR4 gravity = {0, -980.0f, 0, 0};
  S_VECTOR4 externalForce = {0, 0, 0, 0};
  IModelAttachment* owner;
  CModelData* modelData;
  CModelData* subModelData;
  float hardLinearLimit = 1.296e11f;
  float hardAngularLimit = 31977518.0f;
  float softLinearLimit = 51840000.0f;
  float softAngularLimit = 15791.368f;
  float linearInertiaScale = 1.0f;
  float teleportWarmUpScale = -1.0f;
  uint32_t selectedGroupCount = 0;
  ClothSet* clothSet;
  const uint32_t* selectedGroups = nullptr;
  bool countsAsWorkBufferUser = false;
  // The grid kinds' anchor list (none: kNoAnchorList); slot 3 marks its
  // nodes too.
  static constexpr uint32_t kNoAnchorList = 0xFFFFFFFFu;
  uint32_t anchorListIndex = kNoAnchorList;
  // Render buffers of the kinds that have them (front, back).
  std::atomic<uint32_t> newResult{0};
  S_VECTOR4* renderBuffers[2] = {nullptr, nullptr};

 protected:
  // `blockSize` bytes were allocated for the derived object (of
  // `derivedSize` bytes) and its tail.
  CClothBaseObject(uint32_t blockSize, uint32_t derivedSize, ClothSet* set, CModelData* data,
                   IModelAttachment* owner, int32_t node, CModelData* subData);

 private:
  void Lock() const;
  void Unlock() const;
  // Attachment records and both snapshot buffers for `capacity` in one
  // block laid out from `bytes`.
  void LayOut(uint8_t* bytes, uint32_t capacity, ClothAttachment** records, ClothPoseSnapshot** first,
              ClothPoseSnapshot** second) const;

  uint32_t flags_ = kInitialFlags;
  uint32_t snapshotSelector_ = 0;
  ClothPoseSnapshot* snapshots[2] = {nullptr, nullptr};
  ClothAttachment* attachments = nullptr;
  uint32_t attachmentCount = 0;
  uint32_t attachmentCapacity = 0;
  ClothAttachment* builtInAttachments_ = nullptr;
  ClothPoseSnapshot* builtInSnapshots_[2] = {nullptr, nullptr};
  pf::os::CCriticalSection* lock_ = nullptr;
};

// The palette slot of a node in a snapshot's maps (the sub-model's for a
// node with bit 31 set); -1 when the node has none.
int32_t SnapshotPaletteSlot(const ClothPoseSnapshot* snapshot, int32_t node, S_MATRIX44** palette);

}  // namespace hxgl
