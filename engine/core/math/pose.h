#pragma once
// hxgl::CPose: one skeleton's bone transforms, kept both relative to the
// parent bone (local) and in skeleton space (world), reconciled lazily.
//
//   1. Creation, lifetime and the bone block.
//   2. World and local queries and updates.
//   3. Direct access to the arrays.
//   4. Model nodes and single-bone edits of the inverse kinematics (their
//      bodies are in engine/physics/ik/ik_pose_operations.cpp; callers link
//      engine_physics_ik).
//
// A change on one side marks what the other side must recompute, and a
// query recomputes only the stale bones on the way from the root to the
// bone asked for. Bones are stored parents first (parent[i] < i); bone 0
// is the root and its parent entry is never followed.
//
// Bad bone indices and broken parent links never reach memory outside the
// arrays: an operation on an index outside 0..n-1 does nothing (a query
// returns null), and a bone whose parent entry is not below its own index is
// treated as a root of its own, so its world and local transforms are the
// same and no walk upwards can loop.
//
// A pose has no lock: one thread at a time uses it.

#include <cstdint>

#include "engine/core/math/bone_transform.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/memory/resource.h"

namespace hxgl {

struct S_POSE_BUFFER;
struct IkScratchRegion;

// Parent links stored parents first (parents[i] < i), as poses and model
// node tables keep them. A link that breaks the order (a node naming itself
// or a later node) reads as no parent, so no walk upwards can loop; node 0
// and below have no parent and their words are never read.
int32_t OrderedParent(const int32_t* parents, int32_t i);
// True when walking the links up from j reaches b (j != b); false for an
// index outside 0..count-1.
bool IsOrderedDescendant(const int32_t* parents, int32_t count, int32_t j, int32_t b);

class CPose : public CResource {
 public:
  // --- 1. Creation, lifetime and the bone block ---

  // A pose for n bones with a reference count of 1, its object and bone
  // block both from `allocator` (the system allocator when null). Null when
  // there is no allocator, n is below 1 or too large, or an allocation is
  // refused; nothing is left allocated then. The arrays start zeroed.
  static CPose* Create(IMemoryAllocator* allocator, int32_t n);

  // Slot 0: returns the bone block; the object itself is freed by Destroy.
  ~CPose() override;
  // Slot 2: runs the destructor, then frees the object through its
  // allocator.
  void Destroy() override;

  // Both return the new count, changed under the global resource lock;
  // Release destroys the pose at 0.
  int32_t AddRef();
  int32_t Release();

  // Replaces the bone block by a zeroed one for n bones. False, with the
  // pose unchanged, when n is below 1 or too large or the allocator refuses.
  bool AllocateBones(int32_t n);
  // Copies all five arrays from `src` when both have the same bone count;
  // false and nothing copied otherwise.
  bool CopyFrom(const CPose* src);

  // --- 2. World and local queries and updates ---

  // Sets bone b's world transform. The locals of b's descendants are first
  // brought up to date against b's old placement, then b's local is marked
  // stale and every descendant's world transform stale: the descendants
  // follow b from now on.
  void SetWorldTransform(int32_t b, const S_BONE_TRANSFORM* transform);
  // Brings world[i] up to date, stale ancestors first.
  void UpdateWorldTransform(int32_t i);
  // The same, then world[i]; null for an index outside the pose.
  const S_BONE_TRANSFORM* GetWorldTransform(int32_t i);
  // Brings local[i] up to date from world[i] and the parent's world.
  void UpdateLocalTransform(int32_t i);
  // Brings every stale local transform of b's descendants up to date.
  void FlushDescendantLocals(int32_t b);
  // True when walking parent links up from j reaches b (j != b).
  bool IsDescendant(int32_t j, int32_t b) const;

  // --- 3. Direct access to the arrays ---
  // Callers (animation, inverse kinematics) write local transforms and
  // parent indices here and set the matching dirty flags themselves.

  IMemoryAllocator* GetAllocator() const { return allocator_; }
  int32_t GetBoneCount() const { return boneCount_; }
  S_BONE_TRANSFORM* GetWorldArray() { return world_; }
  S_BONE_TRANSFORM* GetLocalArray() { return local_; }
  int32_t* GetWorldDirtyArray() { return worldDirty_; }
  int32_t* GetLocalDirtyArray() { return localDirty_; }
  int32_t* GetParentArray() { return parent_; }
  bool IsBone(int32_t i) const { return i >= 0 && i < boneCount_; }
  // parent[i] when it is a usable link (0 <= parent < i), else -1: a walk
  // up the parents can then never loop.
  int32_t ParentOf(int32_t i) const;

  // --- 4. Model nodes and single-bone edits ---
  // A model's nodes are the records of a pose buffer (scale, rotation,
  // translation per bone); its parents are the bone records of the
  // object's skeleton.

  // Locals and parents from the model's nodes (their rotations normalised
  // in place), every bone marked world-dirty; *out = (0, 0, 0, 0). The
  // transforms pass through two blocks taken from `scratch`. False, with
  // the pose, the model and *out unchanged, when the scratch region has no
  // room for both or the model has fewer nodes than the pose has bones.
  bool ImportModelNodes(IkScratchRegion* scratch, const S_POSE_BUFFER* model, S_VECTOR4* out);
  // The model's nodes from the locals (stale ones re-derived first); the
  // fourth float of each node's scale is left alone. False, writing
  // nothing, when the model has fewer nodes than the pose has bones.
  bool ExportModelNodes(const S_POSE_BUFFER* model);
  // Import, then bone a placed under bone b (its world transform kept)
  // unless b descends from a, is a itself or comes after it. Returns a's
  // parent before the change; -1 when the import fails.
  int32_t ImportAndReparent(IkScratchRegion* scratch, const S_POSE_BUFFER* model, S_VECTOR4* out,
                            int32_t a, int32_t b);
  // Exports with bone a under bone b for the duration (by the rule of
  // ImportAndReparent), so a's node receives its transform relative to b;
  // the parents are restored after, a's local left stale.
  bool SetParentIfEarlier(int32_t a, int32_t b, const S_POSE_BUFFER* model);
  // Every local (world-dirty, not stale) and, when given, every parent.
  void SetLocalTransforms(const S_BONE_TRANSFORM* transforms, const int32_t* parents);
  // One local; the descendants keep their locals and follow.
  void SetLocalTransform(int32_t k, const S_BONE_TRANSFORM* transform);
  // One world rotation, q normalised; a q too short to have a direction
  // keeps the old rotation.
  void SetWorldRotation(int32_t k, const S_VECTOR4* q);
  // Moves bone a under bone b by the rule of ImportAndReparent: a keeps its
  // world transform and its local is re-derived against b when next read.
  // False, with nothing changed, when b descends from a, is a itself or
  // comes after it, or either is no bone.
  bool ReparentUnder(int32_t a, int32_t b);

 private:

  explicit CPose(IMemoryAllocator* allocator) : allocator_(allocator) {}
  // World-dirty for every descendant of b: they follow b's new placement.
  void MarkDescendantsWorldDirty(int32_t b);
  void RecomputeWorld(int32_t i);

  IMemoryAllocator* allocator_;
  int32_t boneCount_ = 0;
  // Five arrays in one block: world at 0, local at 48n, world dirty at 96n,
  // local dirty at 100n, parent at 104n bytes.
  S_BONE_TRANSFORM* world_ = nullptr;
  S_BONE_TRANSFORM* local_ = nullptr;
  int32_t* worldDirty_ = nullptr;
  int32_t* localDirty_ = nullptr;
  int32_t* parent_ = nullptr;
};

// Bytes of the bone block for n bones: n * 108 rounded up to 16; 0 when n is
// below 1 or the size does not fit the allocators' 32-bit sizes.
uint32_t PoseBoneBlockSize(int32_t n);

}  // namespace hxgl
