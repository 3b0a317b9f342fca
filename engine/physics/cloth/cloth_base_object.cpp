/*
 * Keeps the parts of a cloth object that do not depend on its particles: the moving frame it is
 * simulated in, its collision attachments, and the pose data read from the model. A pose is
 * captured into one of two snapshots and taken out for an update. The update moves the frame to
 * it, derives velocities and accelerations, and builds colliders relative to that frame. Flags
 * carry requests such as reset or teleport between calls and change under one lock. The object,
 * its first attachment records, the lock and both snapshots share a single allocation; larger
 * attachment arrays move to a separate block.
 */
#include "engine/physics/cloth/cloth_base_object.h"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "engine/core/math/matrix_product.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/physics/cloth/cloth_collider.h"
#include "engine/physics/cloth/cloth_kernels.h"
#include "engine/physics/cloth/cloth_particle_math.h"
#include "engine/physics/cloth/cloth_set.h"
#include "engine/physics/cloth/cloth_work_buffer.h"
#include "engine/scene/model_object.h"
#include "pf/os/interlocked.h"
#include "pf/os/sync.h"

namespace hxgl {

namespace {

using clothmath::kIdentity;

constexpr AllocTag kClothTag{ALLOC_KIND_CLOTH, 0};
// Top bit of a node number: set for a node of the sub model, clear for one of the owner's model.
// The remaining 31 bits are the index into that model's node map.
constexpr uint32_t kNodeBit = 0x80000000u;
// Node map entry of a node that has no matrix in the palette.
constexpr uint16_t kNoSlot = 0xFFFF;


// Rounded up to a multiple of 16, so a 40 byte lock would take 48, and the snapshot buffers behind
// the lock keep the alignment the records left them with.
constexpr uint32_t kLockBytes = (sizeof(pf::os::CCriticalSection) + 15u) & ~uint32_t{15};

// Rows 0 to 2 are the axes and row 3 is the translation; the frame code reads positions from row
// 3.
const S_VECTOR4& RowOf(const S_MATRIX44& m, int r) { return *reinterpret_cast<const S_VECTOR4*>(m.m[r]); }

float Length3Squared(const S_VECTOR4& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

// Gives null when there is no group table, and callers also test the result, so an unresolved
// index contributes no items.
const S_CLOTH_ATTACHMENT_GROUP* GroupAt(const CModelData* data, uint32_t index) {
  if (data == nullptr || data->clothAttachmentGroups == nullptr) return nullptr;
  return data->clothAttachmentGroups->Get(index);
}

// The attachment's matrix in the cloth's frame from the node states:
// item local x provider state x the inverse of the cloth node's state;
// planes are made orthonormal.
void ComputeAttachmentMatrix(ClothAttachment* a, const S_MATRIX44& clothNodeInverse) {
  S_MATRIX44 state, n;
  a->provider->GetNodeState(static_cast<uint32_t>(a->item->node), &state);
  MatrixProduct(&n, &state, &clothNodeInverse);
  MatrixProduct(&a->matrix, &a->item->local, &n);
  if (a->item->shapeKind == CLOTH_SHAPE_PLANE) {
    // The copy is needed because the rows passed as input would otherwise be overwritten while the
    // result is written to the same matrix.
    const S_MATRIX44 m = a->matrix;
    MatrixFromDirUpPos(&a->matrix, &RowOf(m, 3), &RowOf(m, 1), &RowOf(m, 2));
  }
}

// Rotates v into the frame whose inverse is `inverse`; w kept.
S_VECTOR4 IntoFrame(const S_MATRIX44& inverse, const S_VECTOR4& v) {
  S_VECTOR4 out;
  Vec3TransformNormal(&out, &inverse, &v);
  return out;
}

}  // namespace

// ------------------------------------------------------------ construction ---

uint32_t CClothBaseObject::TailSizeFor(uint32_t attachments) {
  // Must match the order the constructor uses: records, lock, two snapshot buffers. The
  // constructor finds its capacity by calling this again, so both have to change together.
  return static_cast<uint32_t>(sizeof(ClothAttachment)) * attachments + kLockBytes +
         2u * ClothPoseSnapshot::BufferBytes(attachments);
}

// Counts the items of every listed group whatever its kind, and a group listed twice counts twice.
// The result is therefore an upper bound for the records these groups can need from one provider.
uint32_t CClothBaseObject::ComputeTailSize(uint32_t count, const uint32_t* groupIndices, const CModelData* data) {
  uint32_t total = 0;
  for (uint32_t i = 0; groupIndices != nullptr && i < count; ++i) {
    if (const S_CLOTH_ATTACHMENT_GROUP* group = GroupAt(data, groupIndices[i])) total += group->itemCount;
  }
  return TailSizeFor(total);
}

void* CClothBaseObject::AllocateBlock(ClothSet* set, uint32_t derivedSize, uint32_t tailBytes, uint32_t* blockSize) {
  if (set == nullptr || set->allocator == nullptr) return nullptr;
  const uint32_t minimum = TailSizeFor(0);
  // The sum is made in 64 bits so that it cannot wrap before the size check. A tail smaller than
  // the one for zero attachments is raised to it, because the lock and the snapshot headers are
  // needed even then.
  const uint64_t total = static_cast<uint64_t>(RoundUp16(derivedSize)) + (tailBytes > minimum ? tailBytes : minimum);
  if (total > 0x7FFFFFFFu) return nullptr;
  *blockSize = static_cast<uint32_t>(total);
  // The caller passes the size stored in blockSize on to the constructor, which works out the
  // tail's capacity from it.
  return set->allocator->AllocAligned(*blockSize, 16, kClothTag);
}

// Divides a separately allocated block: records first, then the two snapshot buffers. Unlike the
// tail there is no lock in between, since the lock stays in the object for its whole life.
void CClothBaseObject::LayOut(uint8_t* bytes, uint32_t capacity, ClothAttachment** records,
                              ClothPoseSnapshot** first, ClothPoseSnapshot** second) const {
  *records = reinterpret_cast<ClothAttachment*>(bytes);
  uint8_t* snapshots = bytes + sizeof(ClothAttachment) * capacity;
  *first = reinterpret_cast<ClothPoseSnapshot*>(snapshots);
  *second = reinterpret_cast<ClothPoseSnapshot*>(snapshots + ClothPoseSnapshot::BufferBytes(capacity));
}

// Expects to be built at the start of a block from AllocateBlock, with the same derivedSize;
// otherwise the tail would overlap the derived class's fields. Both model data objects are
// referenced here, while the owner is kept as a plain pointer.
CClothBaseObject::CClothBaseObject(uint32_t size, uint32_t derivedSize, ClothSet* set, CModelData* data,
                                   IModelAttachment* ownerModel, int32_t node, CModelData* subData)
    : blockSize(size), worldMatrix(kIdentity), inverseWorldMatrix(kIdentity), nodeIndex(node),
      owner(ownerModel), modelData(data), subModelData(subData), clothSet(set) {
  refCount_ = 1;
  // The tail: built-in records, the lock, then both snapshot buffers.
  uint8_t* tail = reinterpret_cast<uint8_t*>(this) + RoundUp16(derivedSize);
  const uint32_t tailBytes = size - RoundUp16(derivedSize);
  // Finds the largest number of attachments whose full layout still fits. Space for 5 records and
  // their snapshot pointers gives 5, and a remainder too small for a sixth stays unused.
  uint32_t capacity = 0;
  while (TailSizeFor(capacity + 1) <= tailBytes) ++capacity;
  lock_ = new (tail + sizeof(ClothAttachment) * capacity) pf::os::CCriticalSection();
  uint8_t* snapshotBytes = tail + sizeof(ClothAttachment) * capacity + kLockBytes;
  builtInAttachments_ = reinterpret_cast<ClothAttachment*>(tail);
  builtInSnapshots_[0] = reinterpret_cast<ClothPoseSnapshot*>(snapshotBytes);
  builtInSnapshots_[1] =
      reinterpret_cast<ClothPoseSnapshot*>(snapshotBytes + ClothPoseSnapshot::BufferBytes(capacity));
  // Zeroed so that a snapshot read before the first capture shows null palettes, maps and
  // matrices, which its readers test for.
  std::memset(snapshotBytes, 0, 2u * ClothPoseSnapshot::BufferBytes(capacity));
  attachments = builtInAttachments_;
  attachmentCapacity = capacity;
  snapshots[0] = builtInSnapshots_[0];
  snapshots[1] = builtInSnapshots_[1];
  if (modelData != nullptr) modelData->AddRef();
  if (subModelData != nullptr) subModelData->AddRef();
}

// The attachments go first because clearing them takes the lock and may free their block through
// the set. The lock was made with placement new, so its destructor is called by hand, and last.
CClothBaseObject::~CClothBaseObject() {
  ClearAttachments();
  if (modelData != nullptr) modelData->Release();
  if (subModelData != nullptr) subModelData->Release();
  lock_->~CCriticalSection();
}

// The set and its allocator are read into locals first, as the members are gone once the
// destructor has run and the memory still has to be freed.
void CClothBaseObject::Destroy() {
  ClothSet* set = clothSet;
  if (countsAsWorkBufferUser && set != nullptr && set->workBufferUsers > 0) --set->workBufferUsers;
  IMemoryAllocator* allocator = set != nullptr ? set->allocator : nullptr;
  this->~CClothBaseObject();
  if (allocator != nullptr) allocator->Free(this);
}

int32_t CClothBaseObject::AddRef() { return pf::os::InterlockedIncrement(&refCount_); }

// The count is returned from the local, because the object may already have been destroyed.
int32_t CClothBaseObject::Release() {
  const int32_t count = pf::os::InterlockedDecrement(&refCount_);
  if (count == 0) Destroy();
  return count;
}

// Calls nest on one thread: AddAttachmentsOfKind holds the lock while GrowAttachments and
// RefreshSnapshotAttachments take it again. The critical section must therefore allow re-entry.
void CClothBaseObject::Lock() const { lock_->Enter(); }
void CClothBaseObject::Unlock() const { lock_->Leave(); }

// ------------------------------------------------------------------ flags ---

void CClothBaseObject::SetFlags(uint32_t bits) {
  Lock();
  flags_ |= bits;
  Unlock();
}

void CClothBaseObject::ClearFlags(uint32_t bits) {
  Lock();
  flags_ &= ~bits;
  Unlock();
}

uint32_t CClothBaseObject::GetFlags() const {
  Lock();
  const uint32_t flags = flags_;
  Unlock();
  return flags;
}

// Flag and scale are set under one lock, so a thread that sees the request under the lock also
// gets its scale. ComputeFrameMotion consumes the flag.
void CClothBaseObject::RequestTeleport(float warmUpScale) {
  Lock();
  flags_ |= CLOTH_FLAG_TELEPORT;
  teleportWarmUpScale = warmUpScale;
  Unlock();
}

void CClothBaseObject::SetSolverMode(int32_t mode) {
  Lock();
  solverMode = mode;
  Unlock();
}

// The new data is referenced before the swap and the old released after it, outside the lock, so
// the member never points to data this object holds no reference to. The reset flag is needed
// because the pose so far belonged to the old data.
void CClothBaseObject::ChangeSubModelData(CModelData* data) {
  if (data == subModelData) return;
  if (data != nullptr) data->AddRef();
  CModelData* old = subModelData;
  Lock();
  subModelData = data;
  flags_ |= CLOTH_FLAG_RESET;
  Unlock();
  if (old != nullptr) old->Release();
  RefreshSkipMask();
}

// Every record is redirected to the new owner, including those added for another provider. Their
// matrices still describe the old nodes until the requested reset recomputes them.
void CClothBaseObject::SetOwner(IModelAttachment* newOwner) {
  Lock();
  owner = newOwner;
  for (uint32_t i = 0; i < attachmentCount; ++i) attachments[i].provider = newOwner;
  flags_ |= CLOTH_FLAG_RESET;
  Unlock();
}

// --------------------------------------------------------- particle kinds ---

void CClothBaseObject::PublishResult() {
  if (renderBuffers[0] == nullptr) return;
  std::swap(renderBuffers[0], renderBuffers[1]);
  newResult.store(1);
}

// Undoes the swap of PublishResult and withdraws its result before new data is written. The
// particle arrays then trade places, so `other` holds the last positions and `current` is free to
// be filled. A null return means the step is already dealt with and the caller must not simulate.
void* CClothBaseObject::BeginParticleUpdate(float dt, const ClothPoseSnapshot* snapshot, uint32_t particles,
                                            uint32_t bytes, S_VECTOR4** current, S_VECTOR4** other) {
  std::swap(renderBuffers[0], renderBuffers[1]);
  newResult.store(0);
  std::swap(*current, *other);
  ClothWorkBuffer* buffer = clothSet != nullptr ? clothSet->workBuffer : nullptr;
  void* scratch = buffer != nullptr ? buffer->Push(bytes) : nullptr;
  if (scratch == nullptr) {
    // No scratch to step with: the last result stays and the frame moves.
    std::memcpy(static_cast<void*>(*current), *other, sizeof(S_VECTOR4) * particles);
    FollowFrame(snapshot, dt);
  }
  return scratch;
}

// ------------------------------------------------------------------ frame ---

void CClothBaseObject::ReadWorldMatrix(const ClothPoseSnapshot* snapshot, S_MATRIX44* out) const {
  if (snapshot != nullptr) {
    if (snapshot->clothNodeMatrix != nullptr) {
      MatrixAffineCopy(out, snapshot->clothNodeMatrix);
    } else {
      *out = kIdentity;
    }
  } else if (owner != nullptr) {
    owner->GetNodeMatrix(static_cast<uint32_t>(nodeIndex), out);
  } else {
    *out = kIdentity;
  }
}

// Places the frame without treating the change as motion. The flag makes the next
// ComputeFrameMotion drop its accelerations, which would otherwise be computed from velocities
// that were just set to zero.
void CClothBaseObject::SetFrame(const ClothPoseSnapshot* snapshot) {
  frameVelocity = {0, 0, 0, 0};
  frameAngularVelocity = {0, 0, 0, 0};
  ReadWorldMatrix(snapshot, &worldMatrix);
  MatrixInverseAffine(&worldMatrix, &inverseWorldMatrix);
  SetFlags(CLOTH_FLAG_FRAME_SET);
}

// Moves the frame without producing accelerations, but keeps the velocities current so the next
// real step does not see a jump. A move of 0.5 in a dt of 0.02 with inertia scale 1 gives a
// velocity of 25. With dt at zero only the matrices change, and velocities and flag are kept.
void CClothBaseObject::FollowFrame(const ClothPoseSnapshot* snapshot, float dt) {
  const S_VECTOR4 oldTranslation = RowOf(worldMatrix, 3);
  S_MATRIX44 next;
  ReadWorldMatrix(snapshot, &next);
  if (dt > 0.0f) {
    S_VECTOR4 move;
    Vec4Sub(&move, &RowOf(next, 3), &oldTranslation);
    Vec4Scale(&frameVelocity, &move, linearInertiaScale / dt);
    S_MATRIX44 relative;
    // Old inverse times new matrix is the motion that carries the old pose to the new one; its
    // rotation vector divided by dt is the angular velocity.
    MatrixProduct(&relative, &inverseWorldMatrix, &next);
    const S_VECTOR4 r = RotationVectorFromMatrix(&relative);
    Vec4Scale(&frameAngularVelocity, &r, 1.0f / dt);
    ClearFlags(CLOTH_FLAG_FRAME_SET);
  }
  worldMatrix = next;
  MatrixInverseAffine(&worldMatrix, &inverseWorldMatrix);
}

// Measures how far the frame moved since the last call and turns the difference from the expected
// motion into an acceleration: (move - velocity x h) x k squared. With h 0.5, k 2, a move of 1 and
// a velocity of 1 this is (1 - 0.5) x 4 = 2, and the velocity becomes 1 + 2 x 0.5 = 2, which is
// the move divided by h. False means a hard limit was passed; `out` is then not written, but the
// frame and its velocities have already advanced.
bool CClothBaseObject::ComputeFrameMotion(const ClothPoseSnapshot* snapshot, ClothFrameMotion* out, float h,
                                          float k, bool* teleported) {
  S_MATRIX44 next, nextInverse = kIdentity;
  ReadWorldMatrix(snapshot, &next);
  MatrixInverseAffine(&next, &nextInverse);
  *teleported = false;
  Lock();
  const bool teleport = (flags_ & CLOTH_FLAG_TELEPORT) != 0;
  // The request is read and cleared under one lock, so it acts once and a request made later is
  // kept for the next call.
  flags_ &= ~CLOTH_FLAG_TELEPORT;
  Unlock();
  if (teleport) {
    // With the stored frame already at the new pose, the move and the relative rotation below come
    // out as none, so the jump itself does not drag the cloth.
    worldMatrix = next;
    inverseWorldMatrix = nextInverse;
    *teleported = true;
  }
  const float kk = k * k;
  S_VECTOR4 move, a, alpha;
  Vec4Sub(&move, &RowOf(next, 3), &RowOf(worldMatrix, 3));
  Vec4ScaleInPlace(&move, linearInertiaScale);
  Vec4SubScaled(&a, &move, &frameVelocity, h);
  Vec4ScaleInPlace(&a, kk);
  S_MATRIX44 relative;
  MatrixProduct(&relative, &inverseWorldMatrix, &next);
  const S_VECTOR4 r = RotationVectorFromMatrix(&relative);
  Vec4SubScaled(&alpha, &r, &frameAngularVelocity, h);
  Vec4ScaleInPlace(&alpha, kk);

  worldMatrix = next;
  inverseWorldMatrix = nextInverse;
  // Saved before the update because the outputs describe the velocity at the start of the step,
  // together with the acceleration acting during it.
  const S_VECTOR4 oldVelocity = frameVelocity;
  const S_VECTOR4 oldAngular = frameAngularVelocity;
  Vec4AddScaled(&frameVelocity, &a, h);
  Vec4AddScaled(&frameAngularVelocity, &alpha, h);

  Lock();
  const uint32_t flags = flags_;
  flags_ &= ~CLOTH_FLAG_FRAME_SET;
  Unlock();
  // The first step after SetFrame has no earlier velocity to compare with, so its accelerations
  // are dropped and the hard limits are not tested.
  if ((flags & CLOTH_FLAG_FRAME_SET) != 0) {
    a = {0, 0, 0, 0};
    alpha = {0, 0, 0, 0};
  } else if ((flags & CLOTH_FLAG_HARD_LIMIT) != 0 &&
             (Length3Squared(a) > hardLinearLimit || Length3Squared(alpha) > hardAngularLimit)) {
    return false;
  }
  if ((flags & CLOTH_FLAG_SOFT_LIMIT) != 0) {
    // Compresses the length smoothly towards the root of the limit without reaching it. For a
    // limit of 100, a length of 10 is scaled by 1/2 to 5 and a length of 30 by 1/4 to 7.5. The
    // limits must be above zero, since a zero acceleration over a zero limit is not a number.
    Vec4ScaleInPlace(&a, 1.0f / (1.0f + std::sqrt(Length3Squared(a) / softLinearLimit)));
    Vec4ScaleInPlace(&alpha, 1.0f / (1.0f + std::sqrt(Length3Squared(alpha) / softAngularLimit)));
  }
  S_VECTOR4 gravityLeft;
  // In an accelerating frame the particles feel the frame's acceleration reversed, so it is
  // subtracted from gravity once here.
  Vec4Sub(&gravityLeft, &gravity, &a);
  out->velocity = IntoFrame(inverseWorldMatrix, oldVelocity);
  out->linearAcceleration = IntoFrame(inverseWorldMatrix, a);
  out->angularVelocity = IntoFrame(inverseWorldMatrix, oldAngular);
  out->angularAcceleration = IntoFrame(inverseWorldMatrix, alpha);
  out->gravityMinusAcceleration = IntoFrame(inverseWorldMatrix, gravityLeft);
  out->externalForce = IntoFrame(inverseWorldMatrix, externalForce);
  return true;
}

// Only requests a reset and leaves the frame alone. The limit is a squared length here too, as in
// ComputeFrameMotion.
void CClothBaseObject::CheckLinearLimit(const S_VECTOR4* velocity) {
  Lock();
  if ((flags_ & CLOTH_FLAG_HARD_LIMIT) != 0 && Length3Squared(*velocity) > hardLinearLimit) {
    flags_ |= CLOTH_FLAG_RESET;
  }
  Unlock();
}

// The frame is set on every call, the attachment matrices only when a reset is pending. The flag
// is cleared after they are recomputed, as AddAttachmentsOfKind relies on it to know that this
// work is still to come.
void CClothBaseObject::ResetFrameAndAttachments(const ClothPoseSnapshot* snapshot) {
  SetFrame(snapshot);
  if ((GetFlags() & CLOTH_FLAG_RESET) != 0) {
    UpdateAttachmentMatrices();
    ClearFlags(CLOTH_FLAG_RESET);
  }
}

// ------------------------------------------------------------ attachments ---

void CClothBaseObject::SelectAttachmentGroups(uint32_t count, const uint32_t* groupIndices) {
  selectedGroupCount = groupIndices == nullptr ? 0 : count;
  selectedGroups = groupIndices;
  uint32_t total = 0;
  for (uint32_t i = 0; i < selectedGroupCount; ++i) {
    if (const S_CLOTH_ATTACHMENT_GROUP* group = GroupAt(modelData, selectedGroups[i])) total += group->itemCount;
  }
  // Room for all kinds is reserved in one step, so that adding the items does not reallocate
  // several times.
  GrowAttachments(total);
  if (owner == nullptr) return;
  for (uint32_t i = 0; i < selectedGroupCount; ++i) {
    const S_CLOTH_ATTACHMENT_GROUP* group = GroupAt(modelData, selectedGroups[i]);
    if (group == nullptr || group->kind != 1) continue;
    for (uint32_t k = 0; k < group->itemCount; ++k) {
      ClothAttachment* record;
      AddAttachment(&group->items[k], owner, &record);
    }
  }
}

void CClothBaseObject::AddAttachmentsOfKind(IModelAttachment* provider, uint32_t kind) {
  Lock();
  // While a reset is pending the matrices are left out, because the reset computes them for all
  // records. Otherwise a new record needs its start pose now, or its first collider would sweep in
  // from identity.
  const bool computeNow = (flags_ & CLOTH_FLAG_RESET) == 0 && owner != nullptr;
  S_MATRIX44 nodeInverse = kIdentity;
  if (computeNow) {
    S_MATRIX44 state;
    owner->GetNodeState(static_cast<uint32_t>(nodeIndex), &state);
    MatrixInverseAffine(&state, &nodeInverse);
  }
  for (uint32_t i = 0; i < selectedGroupCount; ++i) {
    const S_CLOTH_ATTACHMENT_GROUP* group = GroupAt(modelData, selectedGroups[i]);
    if (group == nullptr || group->kind != kind) continue;
    GrowAttachments(attachmentCount + group->itemCount);
    for (uint32_t k = 0; k < group->itemCount; ++k) {
      ClothAttachment* record;
      // False for a record that already exists, which keeps the matrix of its last collider build.
      if (AddAttachment(&group->items[k], provider, &record) && computeNow && provider != nullptr) {
        ComputeAttachmentMatrix(record, nodeInverse);
      }
    }
  }
  // The latest snapshot was captured before these records existed, so their node pointers are
  // filled in afterwards.
  RefreshSnapshotAttachments();
  Unlock();
}

// The pair of item and provider is unique. False has two meanings: with a record, the pair was
// already there and its use count is unchanged; with null, there was no memory. The returned
// pointer is valid only until the array grows or is cleared.
bool CClothBaseObject::AddAttachment(const S_CLOTH_ATTACHMENT_ITEM* item, IModelAttachment* provider,
                                     ClothAttachment** record) {
  for (uint32_t i = 0; i < attachmentCount; ++i) {
    if (attachments[i].item == item && attachments[i].provider == provider) {
      *record = &attachments[i];
      return false;
    }
  }
  if (attachmentCount >= attachmentCapacity) {
    // At least 16, which also covers a capacity of 0 after clearing, where doubling would give
    // nothing.
    const uint32_t grown = attachmentCapacity * 2 > 16 ? attachmentCapacity * 2 : 16;
    if (!GrowAttachments(grown)) {
      *record = nullptr;
      return false;
    }
  }
  ClothAttachment* added = &attachments[attachmentCount++];
  *added = ClothAttachment{item, provider, 1, kIdentity};
  *record = added;
  return true;
}

bool CClothBaseObject::GrowAttachments(uint32_t needed) {
  if (needed <= attachmentCapacity) return true;
  // At least doubles: with room for 10, a need of 12 gives 20 and a need of 30 gives 30.
  const uint32_t capacity = needed > 2 * attachmentCapacity ? needed : 2 * attachmentCapacity;
  IMemoryAllocator* allocator = clothSet != nullptr ? clothSet->allocator : nullptr;
  if (allocator == nullptr) return false;
  const uint64_t bytes = static_cast<uint64_t>(sizeof(ClothAttachment)) * capacity +
                         2ull * ClothPoseSnapshot::BufferBytes(capacity);
  if (bytes > 0x7FFFFFFFu) return false;
  uint8_t* block = static_cast<uint8_t*>(allocator->AllocAligned(static_cast<uint32_t>(bytes), 16, kClothTag));
  if (block == nullptr) return false;
  std::memset(block, 0, static_cast<size_t>(bytes));
  ClothAttachment* records;
  ClothPoseSnapshot* first;
  ClothPoseSnapshot* second;
  LayOut(block, capacity, &records, &first, &second);
  // The block is allocated and cleared before the lock is taken, so the lock covers just the copy
  // and the change of pointers, and a failure leaves the old arrays in use.
  Lock();
  if (attachmentCount > 0) std::memcpy(static_cast<void*>(records), attachments, sizeof(ClothAttachment) * attachmentCount);
  // Header plus the pointers in use, which lie directly behind it; the rest of the new buffer
  // stays null from the clearing above.
  const size_t snapshotWords = sizeof(ClothPoseSnapshot) + sizeof(void*) * attachmentCount;
  std::memcpy(first, snapshots[0], snapshotWords);
  std::memcpy(second, snapshots[1], snapshotWords);
  ClothAttachment* old = attachments;
  attachments = records;
  snapshots[0] = first;
  snapshots[1] = second;
  attachmentCapacity = capacity;
  Unlock();
  // The built-in records are part of the object's own block and must not be freed separately.
  // Freeing the old block also ends its snapshot buffers.
  if (old != builtInAttachments_) allocator->Free(old);
  return true;
}

void CClothBaseObject::ClearAttachments() {
  Lock();
  if (attachments != builtInAttachments_) {
    // Snapshot buffers live in the same block; the built-in ones (room for
    // no attachment once the capacity is 0) take over again.
    ClothPoseSnapshot* first = builtInSnapshots_[0];
    ClothPoseSnapshot* second = builtInSnapshots_[1];
    // Only the headers are copied back, since no attachment is left for the pointers behind them.
    // This must happen before the block is freed.
    std::memcpy(first, snapshots[0], sizeof(ClothPoseSnapshot));
    std::memcpy(second, snapshots[1], sizeof(ClothPoseSnapshot));
    snapshots[0] = first;
    snapshots[1] = second;
    if (clothSet != nullptr && clothSet->allocator != nullptr) clothSet->allocator->Free(attachments);
  }
  attachments = builtInAttachments_;
  attachmentCount = 0;
  attachmentCapacity = 0;
  RefreshSnapshotAttachments();
  Unlock();
}

// One record in use is enough; records with a use count of zero keep their place but cause no
// collision work by themselves.
bool CClothBaseObject::HasActiveAttachments() const {
  if (collisionsEnabled == 0) return false;
  for (uint32_t i = 0; i < attachmentCount; ++i) {
    if (attachments[i].useCount != 0) return true;
  }
  return false;
}

// Uses the models' current node states and not a snapshot. Records without a provider keep their
// matrix, and without an owner nothing changes, as there is no cloth frame to convert into.
void CClothBaseObject::UpdateAttachmentMatrices() {
  Lock();
  if (attachmentCount > 0 && owner != nullptr) {
    S_MATRIX44 state, nodeInverse = kIdentity;
    owner->GetNodeState(static_cast<uint32_t>(nodeIndex), &state);
    MatrixInverseAffine(&state, &nodeInverse);
    for (uint32_t i = 0; i < attachmentCount; ++i) {
      if (attachments[i].provider != nullptr) ComputeAttachmentMatrix(&attachments[i], nodeInverse);
    }
  }
  Unlock();
}

// Colliders and contacts come from a single Push, contacts directly behind the colliders. Null
// means no collision this update: collisions are off, no attachment is in use, or there is no
// scratch memory.
ClothCollider* CClothBaseObject::PushColliders(const ClothPoseSnapshot* snapshot, uint32_t contactCount, float dt,
                                               uint32_t steps, ClothContactScratch** contacts) {
  *contacts = nullptr;
  ClothWorkBuffer* buffer = clothSet != nullptr ? clothSet->workBuffer : nullptr;
  if (buffer == nullptr || !HasActiveAttachments()) return nullptr;
  // All records are counted, inactive ones too, because collider i belongs to attachment i.
  const uint32_t count = GetAttachmentCount();
  auto* colliders = static_cast<ClothCollider*>(buffer->Push(static_cast<uint32_t>(sizeof(ClothCollider)) * count +
                                                             static_cast<uint32_t>(sizeof(ClothContactScratch)) *
                                                                 contactCount));
  if (colliders == nullptr) return nullptr;
  *contacts = reinterpret_cast<ClothContactScratch*>(colliders + count);
  PrepareColliders(snapshot, colliders, dt, steps);
  return colliders;
}

// Reads inverseWorldMatrix as the frame functions left it, so the frame has to be moved to the
// same pose first.
void CClothBaseObject::PrepareColliders(const ClothPoseSnapshot* snapshot, ClothCollider* colliders, float dt,
                                        uint32_t steps) {
  if (steps == 0) steps = 1;
  const float inverseSteps = 1.0f / static_cast<float>(steps);
  // Turns movement per step into velocity: 4 steps in a dt of 0.02 give 200. Zero for a dt of zero
  // avoids the division and gives no velocity.
  const float stepsPerTime = dt > 0.0f ? static_cast<float>(steps) / dt : 0.0f;
  Lock();
  for (uint32_t i = 0; i < attachmentCount; ++i) {
    ClothAttachment& a = attachments[i];
    S_MATRIX44 shape = kIdentity;
    S_MATRIX44* const* pointers = snapshot != nullptr ? snapshot->AttachmentMatrices() : nullptr;
    // The snapshot's node matrix is preferred; without one the provider is asked directly, and
    // with neither the shape stays at identity.
    if (pointers != nullptr && pointers[i] != nullptr) {
      S_MATRIX44 node;
      MatrixAffineCopy(&node, pointers[i]);
      MatrixProduct(&shape, &a.item->local, &node);
    } else if (a.provider != nullptr) {
      a.provider->MultiplyByNodeMatrix(static_cast<uint32_t>(a.item->node), &shape, &a.item->local);
    }
    BuildCollider(&inverseWorldMatrix, &shape, &a, steps, inverseSteps, stepsPerTime, &colliders[i],
                  a.item->shapeKind);
  }
  Unlock();
}

// --------------------------------------------------------- pose snapshots ---

void CClothBaseObject::CapturePose(const CModelObject* model) {
  Lock();
  ClothPoseSnapshot* buffer = snapshots[snapshotSelector_ & 1u];
  snapshotSelector_ ^= 1u;
  const CModelObject* sub = model != nullptr ? model->GetParent() : nullptr;
  const S_MODEL_SKELETON* skeleton = model != nullptr ? model->GetSkeleton() : nullptr;
  const S_MODEL_SKELETON* subSkeleton = sub != nullptr ? sub->GetSkeleton() : nullptr;
  buffer->ownerPalette = model != nullptr ? model->GetBoneMatrices() : nullptr;
  buffer->subPalette = sub != nullptr ? sub->GetBoneMatrices() : nullptr;
  buffer->ownerMapValue = skeleton != nullptr ? skeleton->boneCount : 0;
  buffer->subMapValue = subSkeleton != nullptr ? subSkeleton->boneCount : 0;
  buffer->ownerMap = skeleton != nullptr ? skeleton->nodeMap : nullptr;
  buffer->subMap = subSkeleton != nullptr ? subSkeleton->nodeMap : nullptr;
  // The length is zero when the map is missing, so a range test alone already rejects every node.
  buffer->ownerMapLength = skeleton != nullptr && skeleton->nodeMap != nullptr ? skeleton->mapLength : 0;
  buffer->subMapLength = subSkeleton != nullptr && subSkeleton->nodeMap != nullptr ? subSkeleton->mapLength : 0;
  buffer->clothNodeMatrix = owner != nullptr ? owner->GetNodeMatrixPointer(static_cast<uint32_t>(nodeIndex)) : nullptr;
  S_MATRIX44** pointers = buffer->AttachmentMatrices();
  for (uint32_t i = 0; i < attachmentCount; ++i) {
    const ClothAttachment& a = attachments[i];
    pointers[i] = a.provider != nullptr ? a.provider->GetNodeMatrixPointer(static_cast<uint32_t>(a.item->node)) : nullptr;
  }
  Unlock();
}

// Bit 1 of the selector names the buffer to read. From 0, a capture fills buffer 0 and leaves 1, a
// take reads buffer 0 and leaves 3, and the next pair uses buffer 1 and returns to 0. This holds
// only while each capture is matched by one take. The pointer ends when growing or clearing frees
// its block.
const ClothPoseSnapshot* CClothBaseObject::TakePoseSnapshot() {
  Lock();
  const uint32_t read = (snapshotSelector_ >> 1) & 1u;
  snapshotSelector_ ^= 2u;
  const ClothPoseSnapshot* buffer = snapshots[read];
  Unlock();
  return buffer;
}

void CClothBaseObject::RefreshSnapshotAttachments() {
  Lock();
  // Bit 0 already points to the next buffer to write, so the opposite one is the latest capture.
  ClothPoseSnapshot* buffer = snapshots[(snapshotSelector_ & 1u) ^ 1u];
  S_MATRIX44** pointers = buffer->AttachmentMatrices();
  for (uint32_t i = 0; i < attachmentCount; ++i) {
    const ClothAttachment& a = attachments[i];
    pointers[i] = a.provider != nullptr ? a.provider->GetNodeMatrixPointer(static_cast<uint32_t>(a.item->node)) : nullptr;
  }
  Unlock();
}

// Node 0x80000005 looks up entry 5 of the sub model's map, node 5 that of the owner's. Returns -1
// when the map or palette is missing, the node is out of range or it has no slot; `palette` is
// written in every case.
int32_t SnapshotPaletteSlot(const ClothPoseSnapshot* snapshot, int32_t node, S_MATRIX44** palette) {
  const bool sub = (static_cast<uint32_t>(node) & kNodeBit) != 0;
  const uint32_t n = static_cast<uint32_t>(node) & ~kNodeBit;
  const uint16_t* map = sub ? snapshot->subMap : snapshot->ownerMap;
  const uintptr_t length = sub ? snapshot->subMapLength : snapshot->ownerMapLength;
  *palette = sub ? snapshot->subPalette : snapshot->ownerPalette;
  if (map == nullptr || *palette == nullptr || n >= length || map[n] == kNoSlot) return -1;
  return map[n];
}

// -------------------------------------------------------------- skip mask ---

void CClothBaseObject::MarkNodeSkips(int32_t node) {
  const bool sub = (static_cast<uint32_t>(node) & kNodeBit) != 0;
  const uint32_t n = static_cast<uint32_t>(node) & ~kNodeBit;
  const CModelData* data = sub ? subModelData : modelData;
  if (data == nullptr || data->meshGroups == nullptr) return;
  const S_MESH_GROUP_LIST& groups = *data->meshGroups;
  for (uint32_t j = 0; j < groups.total; ++j) {
    const S_MODEL_SKELETON* skeleton = groups.groups[j].skeleton;
    const bool absent = skeleton == nullptr || skeleton->nodeMap == nullptr || n >= skeleton->mapLength ||
                        skeleton->nodeMap[n] == kNoSlot;
    // Groups beyond 31 share bits: group 33 uses bit 1.
    if (absent) skipMask |= 1u << (j % 32u);
  }
}

const S_CLOTH_ANCHOR_LIST* CClothBaseObject::AnchorList() const {
  return anchorListIndex == kNoAnchorList ? nullptr : clothmath::AnchorListOf(modelData, anchorListIndex);
}

// Gathers every node the cloth depends on in the owner's models: its own, those of its anchors and
// those of the kind 1 attachments. Other kinds are left out because their nodes belong to the
// provider they are added with.
void CClothBaseObject::RefreshSkipMask() {
  MarkNodeSkips(nodeIndex);
  clothmath::MarkAnchorSkips(this, AnchorList());
  for (uint32_t i = 0; i < selectedGroupCount; ++i) {
    const S_CLOTH_ATTACHMENT_GROUP* group = GroupAt(modelData, selectedGroups[i]);
    if (group == nullptr || group->kind != 1) continue;
    for (uint32_t k = 0; k < group->itemCount; ++k) MarkNodeSkips(group->items[k].node);
  }
}

}  // namespace hxgl
