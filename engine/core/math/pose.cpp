// Bone pose.
//
//   1. Block layout and creation.
//   2. Lifetime and copies.
//   3. Lazy world and local updates.

#include "engine/core/math/pose.h"

#include <cstring>
#include <new>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_system.h"
#include "pf/os/interlocked.h"
#include "pf/os/sync.h"

namespace hxgl {
namespace {

constexpr AllocTag kPoseTag = MakeAllocTag(ALLOC_KIND_IK);
constexpr uint32_t kBytesPerBone = 2 * sizeof(S_BONE_TRANSFORM) + 3 * sizeof(int32_t);
static_assert(kBytesPerBone == 108);
constexpr uint32_t kBlockAlignment = 16;

}  // namespace

// --- 1. Block layout and creation ---

uint32_t PoseBoneBlockSize(int32_t n) {
  if (n < 1) return 0;
  const uint64_t bytes = (static_cast<uint64_t>(n) * kBytesPerBone + 15u) & ~uint64_t{15};
  if (bytes > UINT32_MAX) return 0;
  return static_cast<uint32_t>(bytes);
}

CPose* CPose::Create(IMemoryAllocator* allocator, int32_t n) {
  if (allocator == nullptr) allocator = GetSystemAllocator();
  if (allocator == nullptr) return nullptr;
  void* memory = allocator->Alloc(sizeof(CPose), kPoseTag);
  if (memory == nullptr) return nullptr;
  CPose* pose = new (memory) CPose(allocator);
  if (!pose->AllocateBones(n)) {
    pose->~CPose();
    allocator->Free(memory);
    return nullptr;
  }
  pose->refCount_ = 1;
  return pose;
}

bool CPose::AllocateBones(int32_t n) {
  const uint32_t size = PoseBoneBlockSize(n);
  if (size == 0) return false;
  // The transforms hold 16-byte-aligned vectors, so the block is asked for
  // with that alignment rather than trusting the allocator's default.
  auto* block = static_cast<uint8_t*>(allocator_->AllocAligned(size, kBlockAlignment, kPoseTag));
  if (block == nullptr) return false;
  std::memset(block, 0, size);
  if (world_ != nullptr) allocator_->Free(world_);

  const size_t count = static_cast<size_t>(n);
  world_ = reinterpret_cast<S_BONE_TRANSFORM*>(block);
  local_ = reinterpret_cast<S_BONE_TRANSFORM*>(block + 48 * count);
  worldDirty_ = reinterpret_cast<int32_t*>(block + 96 * count);
  localDirty_ = reinterpret_cast<int32_t*>(block + 100 * count);
  parent_ = reinterpret_cast<int32_t*>(block + 104 * count);
  boneCount_ = n;
  return true;
}

// --- 2. Lifetime and copies ---

CPose::~CPose() {
  if (world_ != nullptr) allocator_->Free(world_);
  world_ = nullptr;
  local_ = nullptr;
  worldDirty_ = nullptr;
  localDirty_ = nullptr;
  parent_ = nullptr;
  boneCount_ = 0;
}

void CPose::Destroy() {
  IMemoryAllocator* allocator = allocator_;
  this->~CPose();
  allocator->Free(this);
}

int32_t CPose::AddRef() { return AddRefUnderGlobalLock(); }

int32_t CPose::Release() { return ReleaseUnderGlobalLock(); }

bool CPose::CopyFrom(const CPose* src) {
  if (src == nullptr || src->boneCount_ != boneCount_) return false;
  if (src == this) return true;
  // The five arrays are consecutive in both blocks, so one copy moves them
  // all; the padding to 16 bytes is left out.
  std::memcpy(world_, src->world_, static_cast<size_t>(boneCount_) * kBytesPerBone);
  return true;
}

// --- 3. Lazy world and local updates ---

int32_t OrderedParent(const int32_t* parents, int32_t i) {
  if (i <= 0) return -1;
  const int32_t p = parents[i];
  return (p >= 0 && p < i) ? p : -1;
}

bool IsOrderedDescendant(const int32_t* parents, int32_t count, int32_t j, int32_t b) {
  if (j < 0 || j >= count || b < 0 || b >= count) return false;
  // Parents come first, so the walk can stop as soon as it drops below b.
  int32_t k = j;
  while (k > b) {
    k = OrderedParent(parents, k);
    if (k < 0) return false;
  }
  return k == b && j != b;
}

int32_t CPose::ParentOf(int32_t i) const { return OrderedParent(parent_, i); }

bool CPose::IsDescendant(int32_t j, int32_t b) const { return IsOrderedDescendant(parent_, boneCount_, j, b); }

void CPose::RecomputeWorld(int32_t i) {
  const int32_t p = ParentOf(i);
  if (p < 0) {
    world_[i] = local_[i];
  } else {
    TransformConcat(&world_[i], &world_[p], &local_[i]);
  }
  worldDirty_[i] = 0;
}

void CPose::UpdateWorldTransform(int32_t i) {
  if (!IsBone(i)) return;
  // Resolves the chain of stale ancestors from the root down without
  // recursion: each pass finds the highest stale bone whose parent is up to
  // date and recomputes it. After animation marks a whole skeleton stale
  // and bones are read in order, every query finds its parent fresh and
  // this is one pass.
  while (worldDirty_[i] != 0) {
    int32_t k = i;
    for (int32_t p = ParentOf(k); p >= 0 && worldDirty_[p] != 0; p = ParentOf(k)) k = p;
    RecomputeWorld(k);
  }
}

const S_BONE_TRANSFORM* CPose::GetWorldTransform(int32_t i) {
  if (!IsBone(i)) return nullptr;
  UpdateWorldTransform(i);
  return &world_[i];
}

void CPose::UpdateLocalTransform(int32_t i) {
  if (!IsBone(i) || localDirty_[i] == 0) return;
  local_[i] = world_[i];
  const int32_t p = ParentOf(i);
  if (p >= 0) {
    UpdateWorldTransform(p);
    TransformLocalFromWorld(&local_[i], &world_[p]);
  }
  localDirty_[i] = 0;
}

void CPose::FlushDescendantLocals(int32_t b) {
  if (!IsBone(b)) return;
  for (int32_t j = b + 1; j < boneCount_; ++j) {
    if (localDirty_[j] != 0 && IsDescendant(j, b)) UpdateLocalTransform(j);
  }
}

void CPose::SetWorldTransform(int32_t b, const S_BONE_TRANSFORM* transform) {
  if (!IsBone(b) || transform == nullptr) return;
  // Read before anything changes: the caller may pass a pointer into this
  // pose's own arrays.
  const S_BONE_TRANSFORM placed = *transform;
  FlushDescendantLocals(b);
  world_[b] = placed;
  worldDirty_[b] = 0;
  localDirty_[b] = 1;
  MarkDescendantsWorldDirty(b);
}

void CPose::MarkDescendantsWorldDirty(int32_t b) {
  for (int32_t j = b + 1; j < boneCount_; ++j) {
    if (IsDescendant(j, b)) worldDirty_[j] = 1;
  }
}

}  // namespace hxgl
