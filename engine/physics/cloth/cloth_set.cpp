/*
 * Builds a model's cloth objects in one block, steps them, and writes ponytail joints and skinned
 * bones back to a matrix palette. Update is the synchronous route and works on the live model. On
 * the threaded route StartStep publishes the last results and captures poses, and a worker later
 * runs Simulate on those captures with the same variation. Two atomics, the count of steps in
 * flight and the results claim, keep publishing and stepping apart.
 */
#include "engine/physics/cloth/cloth_set.h"

#include <cstring>
#include <new>

#include "engine/core/math/matrix_product.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/physics/cloth/cloth_work_buffer.h"
#include "engine/scene/model_object.h"
#include "pf/os/time.h"

namespace hxgl {

namespace {

constexpr AllocTag kClothTag{ALLOC_KIND_CLOTH, 0};
constexpr uint32_t kNodeBit = 0x80000000u;

template <typename T>
uint32_t CountOf(const S_MODEL_LIST<T>* list) {
  return list == nullptr ? 0 : list->count;
}

// Computed in 64 bits so a large count cannot wrap. With 8-byte pointers, 3 entries take 24 bytes
// and round up to 32; a count of 0 takes none.
uint64_t ArrayBytes(uint32_t count) { return (static_cast<uint64_t>(count) * sizeof(void*) + 15u) & ~uint64_t{15}; }

// A set bit means skip. Variations share bits modulo 32, so 33 tests the same bit as 1;
// DrawEntrySkipMask wraps its bit the same way.
bool Skipped(const CClothBaseObject* object, uint32_t variation) {
  return (object->skipMask & (1u << (variation % 32u))) != 0;
}

template <typename T>
void ReleaseArray(T** array, uint32_t* count) {
  while (*count > 0) {
    // The count drops before the release, so it no longer covers the entry being released, and a
    // second call finds 0 and does nothing.
    const uint32_t last = --*count;
    if (array[last] != nullptr) array[last]->Release();
    array[last] = nullptr;
  }
}

}  // namespace

// Sets a bit for each mesh group in which no mesh draws the cloth `id`: with three groups of which
// only the middle one names it, the mask is 5. Without mesh groups the result is 0 and nothing is
// skipped.
uint32_t ClothSet::DrawEntrySkipMask(const CModelObject* owner, uint32_t id) {
  const CModelData* data = owner != nullptr ? owner->modelData : nullptr;
  if (data == nullptr || data->meshGroups == nullptr) return 0;
  uint32_t mask = 0;
  uint32_t bit = 1;
  for (uint32_t j = 0; j < data->meshGroups->total; ++j) {
    const S_MESH_GROUP& group = data->meshGroups->groups[j];
    const uint32_t meshes = group.meshes == nullptr ? 0 : group.c1 + group.c2;
    bool named = false;
    for (uint32_t m = 0; m < meshes && !named; ++m) {
      named = group.meshes[m].value == kNamedMeshCloth && group.meshes[m].clothRef == id;
    }
    if (!named) mask |= bit;
    // Rotates instead of shifting, so group 32 comes back to bit 0 rather than losing its bit.
    bit = (bit << 1) | (bit >> 31);
  }
  return mask;
}

ClothSet* ClothSet::Create(IMemoryAllocator* allocator, CModelObject* owner, IModelAttachment* ownerAttachment) {
  CModelData* data = owner != nullptr ? owner->modelData : nullptr;
  if (data == nullptr) return nullptr;
  const uint32_t clothTotal = CountOf(data->cloths);
  const uint32_t verletTotal = CountOf(data->verletCloths);
  const uint32_t ponytailTotal = CountOf(data->ponytails);
  const uint32_t skinnedTotal = CountOf(data->skinnedCloths);
  if (clothTotal + verletTotal + ponytailTotal + skinnedTotal == 0) return nullptr;
  if (allocator == nullptr) {
    CDX9System* system = GetGlobalSystem();
    allocator = system != nullptr ? system->GetAllocator() : nullptr;
  }
  if (allocator == nullptr) return nullptr;

  const uint64_t header = (sizeof(ClothSet) + 15u) & ~uint64_t{15};
  const uint64_t total = header + ArrayBytes(clothTotal) + ArrayBytes(verletTotal) + ArrayBytes(skinnedTotal) +
                         ArrayBytes(ponytailTotal);
  // The allocator is given a 32-bit size; refusing larger totals keeps the cast below exact.
  if (total > 0x7FFFFFFFu) return nullptr;
  uint8_t* block = static_cast<uint8_t*>(allocator->AllocAligned(static_cast<uint32_t>(total), 16, kClothTag));
  if (block == nullptr) return nullptr;
  std::memset(block, 0, static_cast<size_t>(total));
  ClothSet* set = new (block) ClothSet{};
  // The buffer has to be in place before any object is made, because ReserveScratch fails without
  // one.
  set->workBuffer = ClothWorkBuffer::AcquireDefault();
  // The default buffer takes the first allocator a set brings it.
  if (set->workBuffer->allocator == nullptr) set->workBuffer->Bind(allocator, 0);
  set->allocator = allocator;
  uint8_t* arrays = block + header;
  set->cloths = reinterpret_cast<CClothObject**>(arrays);
  arrays += ArrayBytes(clothTotal);
  set->verlets = reinterpret_cast<CVerletClothObject**>(arrays);
  arrays += ArrayBytes(verletTotal);
  set->skinned = reinterpret_cast<CSkinnedClothObject**>(arrays);
  arrays += ArrayBytes(skinnedTotal);
  set->ponytails = reinterpret_cast<CPonytailObject**>(arrays);
  set->owner = owner;

  const CModelObject* parent = owner->GetParent();
  CModelData* subData = parent != nullptr ? parent->modelData : nullptr;
  for (uint32_t i = 0; i < clothTotal; ++i) {
    CClothObject* object = CClothObject::Create(set, &data->cloths->entries[i], data, ownerAttachment, subData);
    // A failed object is stored as null and still counted, so entry i stays record i of the model
    // data.
    set->cloths[set->clothCount++] = object;
    if (object != nullptr) object->skipMask |= DrawEntrySkipMask(owner, i);
  }
  for (uint32_t i = 0; i < verletTotal; ++i) {
    CVerletClothObject* object =
        CVerletClothObject::Create(set, &data->verletCloths->entries[i], data, ownerAttachment, subData);
    set->verlets[set->verletCount++] = object;
    if (object != nullptr) object->skipMask |= DrawEntrySkipMask(owner, kClothIdVerletBase + i);
  }
  for (uint32_t i = 0; i < ponytailTotal; ++i) {
    set->ponytails[set->ponytailCount++] =
        CPonytailObject::Create(set, &data->ponytails->entries[i], data, ownerAttachment, subData);
  }
  for (uint32_t i = 0; i < skinnedTotal; ++i) {
    set->skinned[set->skinnedCount++] =
        CSkinnedClothObject::Create(set, &data->skinnedCloths->entries[i], data, ownerAttachment, subData);
  }
  return set;
}

ClothSet* ClothSet::Release() {
  // Objects go before the buffer reference, while the buffer they reserved scratch in is still
  // held.
  ReleaseObjects();
  if (workBuffer != nullptr) workBuffer->Release();
  workBuffer = nullptr;
  return this;
}

void ClothSet::ReleaseObjects() {
  ReleaseArray(cloths, &clothCount);
  ReleaseArray(verlets, &verletCount);
  ReleaseArray(skinned, &skinnedCount);
  ReleaseArray(ponytails, &ponytailCount);
}

void ClothSet::RequestReset() {
  ForEachObject([](CClothBaseObject* o) { o->SetFlags(CLOTH_FLAG_RESET); });
}

void ClothSet::Teleport(float warmUpScale) {
  ForEachObject([warmUpScale](CClothBaseObject* o) { o->RequestTeleport(warmUpScale); });
}

void ClothSet::SetExternalForce(float x, float y, float z) {
  ForEachObject([x, y, z](CClothBaseObject* o) { o->externalForce = {x, y, z, 0.0f}; });
}

void ClothSet::EnableMotionReset() {
  ForEachObject([](CClothBaseObject* o) { o->SetFlags(CLOTH_FLAG_HARD_LIMIT); });
}

void ClothSet::SyncSubModel() {
  // An owner without a parent gives null, the same as DetachSubModel, so this call covers both
  // gaining and losing a sub-model.
  const CModelObject* parent = owner != nullptr ? owner->GetParent() : nullptr;
  CModelData* subData = parent != nullptr ? parent->modelData : nullptr;
  ForEachObject([subData](CClothBaseObject* o) { o->ChangeSubModelData(subData); });
}

void ClothSet::DetachSubModel() {
  ForEachObject([](CClothBaseObject* o) { o->ChangeSubModelData(nullptr); });
}

void ClothSet::HandOver(CModelObject* newOwner, IModelAttachment* attachment) {
  owner = newOwner;
  ForEachObject([attachment](CClothBaseObject* o) { o->SetOwner(attachment); });
}

void ClothSet::Update(float dt) {
  const uint32_t variation = owner != nullptr ? owner->meshGroup : 0;
  for (uint32_t i = 0; i < clothCount; ++i) {
    if (cloths[i] != nullptr && !Skipped(cloths[i], variation)) cloths[i]->Update(dt, nullptr);
  }
  for (uint32_t i = 0; i < ponytailCount; ++i) {
    if (ponytails[i] == nullptr || Skipped(ponytails[i], variation)) continue;
    ponytails[i]->Update(dt, nullptr);
    // Written before the Verlet and skinned cloths step, so the live palette already holds the new
    // joints by then.
    WritePonytailJoints(ponytails[i], nullptr);
  }
  for (uint32_t i = 0; i < verletCount; ++i) {
    if (verlets[i] != nullptr && !Skipped(verlets[i], variation)) verlets[i]->Update(dt, nullptr);
  }
  for (uint32_t i = 0; i < skinnedCount; ++i) {
    if (skinned[i] == nullptr || Skipped(skinned[i], variation)) continue;
    skinned[i]->Update(dt, nullptr);
    if (owner == nullptr) continue;
    const int32_t bones = owner->GetBoneCount();
    // A negative bone count becomes 0; cast directly it would turn into a huge unsigned length.
    skinned[i]->WriteBones(owner->GetBoneMatrices(), bones > 0 ? static_cast<uint32_t>(bones) : 0u, variation);
  }
}

void ClothSet::Simulate(uint16_t variation, float dt) {
  for (uint32_t i = 0; i < clothCount; ++i) {
    if (cloths[i] != nullptr && !Skipped(cloths[i], variation)) cloths[i]->Update(dt, cloths[i]->TakePoseSnapshot());
  }
  for (uint32_t i = 0; i < ponytailCount; ++i) {
    if (ponytails[i] == nullptr || Skipped(ponytails[i], variation)) continue;
    // Taken once and reused for the write-back: each take answers one capture, so a second one
    // would put the pairing out of step.
    const ClothPoseSnapshot* snapshot = ponytails[i]->TakePoseSnapshot();
    ponytails[i]->Update(dt, snapshot);
    WritePonytailJoints(ponytails[i], snapshot);
  }
  for (uint32_t i = 0; i < verletCount; ++i) {
    if (verlets[i] != nullptr && !Skipped(verlets[i], variation)) verlets[i]->Update(dt, verlets[i]->TakePoseSnapshot());
  }
  for (uint32_t i = 0; i < skinnedCount; ++i) {
    if (skinned[i] == nullptr || Skipped(skinned[i], variation)) continue;
    const ClothPoseSnapshot* snapshot = skinned[i]->TakePoseSnapshot();
    skinned[i]->Update(dt, snapshot);
    skinned[i]->WriteBonesFromSnapshot(snapshot);
  }
}

// A spin lock that is not recursive: a thread that claims again while holding it would wait
// forever. The acquire order pairs with the release store in ReleaseResults, so a new holder sees
// what the last one wrote.
void ClothSet::ClaimResults() {
  int32_t free = 0;
  while (!resultsClaim.compare_exchange_weak(free, 1, std::memory_order_acquire, std::memory_order_relaxed)) {
    // A failed exchange writes the value it found into `free`. Without the reset the next try
    // would expect 1 and succeed while another thread holds the claim.
    free = 0;
    pf::os::Sleep(0);
  }
}

// The count is waited out before the claim is taken. The other way round would hang, with this
// thread holding the claim that a counted step waits for. The claim is still held on return, so
// PublishResults has to release it.
void ClothSet::WaitOutSteps() {
  while (stepsInFlight.load(std::memory_order_acquire) != 0) pf::os::Sleep(0);
  ClaimResults();
}

void ClothSet::PublishResults() {
  // Steps already submitted to the cloth channel may still be on the
  // workers: the publish waits for them, so their buffers never swap under
  // them. A step the model-object worker has not submitted yet (it submits
  // after its flip) is not counted and not waited for: the result published
  // may then be a frame older. A step submitted after that look waits on
  // the claim for the publish, or the publish waits on it for the whole step.
  WaitOutSteps();
  ForEachObject([](CClothBaseObject* o) { o->PublishResult(); });
  ReleaseResults();
}

void ClothSet::StartStep(uint16_t variation) {
  // Publishing first means the steps already submitted have finished before any new pose is
  // captured.
  PublishResults();
  const CModelObject* model = owner;
  ForEachObject([variation, model](CClothBaseObject* o) {
    if (!Skipped(o, variation)) o->CapturePose(model);
  });
}

// Resolves each joint to a palette slot and overwrites the matrix there. A joint without a slot is
// left out and the rest go on.
void ClothSet::WritePonytailJoints(const CPonytailObject* ponytail, const ClothPoseSnapshot* snapshot) const {
  for (uint32_t j = 0; j < ponytail->jointCount; ++j) {
    const PonytailJoint& joint = ponytail->joints[j];
    S_MATRIX44* palette = nullptr;
    int32_t slot = -1;
    if (snapshot != nullptr) {
      slot = SnapshotPaletteSlot(snapshot, joint.nodeIndex, &palette);
      const intptr_t length =
          (static_cast<uint32_t>(joint.nodeIndex) & kNodeBit) != 0 ? snapshot->subMapValue : snapshot->ownerMapValue;
      // Slots must lie below the map value of the model the joint's top bit selects: with 60, slot
      // 59 is written and 60 is dropped.
      if (slot >= length) slot = -1;
    } else if (owner != nullptr) {
      // A sub-model node goes through the sub-model's own map and palette.
      const bool sub = (static_cast<uint32_t>(joint.nodeIndex) & kNodeBit) != 0;
      const CModelObject* model = sub ? owner->GetParent() : owner;
      const S_MODEL_SKELETON* skeleton = model != nullptr ? model->GetSkeleton() : nullptr;
      const uint32_t n = static_cast<uint32_t>(joint.nodeIndex) & ~kNodeBit;
      // The node must lie inside the map, 0xFFFF marks a node without a slot, and the slot must be
      // below the bone count: a node mapped to 12 needs at least 13 bones.
      if (skeleton != nullptr && skeleton->nodeMap != nullptr && n < skeleton->mapLength &&
          skeleton->nodeMap[n] != 0xFFFF && skeleton->nodeMap[n] < model->GetBoneCount()) {
        slot = skeleton->nodeMap[n];
        palette = model->GetBoneMatrices();
      }
    }
    if (slot < 0 || palette == nullptr) continue;
    MatrixProduct(&palette[slot], &joint.frame, &ponytail->worldMatrix);
  }
}

void ClothSet::SetWorkBuffer(ClothWorkBuffer* buffer) {
  if (buffer == workBuffer) return;
  if (buffer != nullptr) {
    buffer->AddRef();
  } else {
    buffer = ClothWorkBuffer::AcquireDefault();
    // The set already holds a reference to this buffer, so the one AcquireDefault just gave goes
    // back.
    if (buffer == workBuffer) {
      buffer->Release();
      return;
    }
    if (buffer->allocator == nullptr) buffer->Bind(allocator, 0);
  }
  ClothWorkBuffer* old = workBuffer;
  if (old != nullptr) {
    // An unbound buffer is set up like the one it replaces, large enough
    // for the scratch the objects reserved there.
    if (buffer->allocator == nullptr) {
      buffer->Bind(old->allocator, 0);
      if (workBufferUsers > 0) buffer->Reserve(old->size);
    }
    // Released last, because its allocator and size are still read above and this may be the final
    // reference.
    old->Release();
  }
  workBuffer = buffer;
}

bool ClothSet::ReserveScratch(uint32_t bytes) {
  if (workBuffer == nullptr || !workBuffer->Reserve(bytes)) return false;
  // Counted only on success; SetWorkBuffer takes a count above 0 as the sign that an unbound
  // replacement needs the old size.
  ++workBufferUsers;
  return true;
}

}  // namespace hxgl
