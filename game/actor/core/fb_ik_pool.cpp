// The full-body IK pool: the human link-tree definition, the two tree
// pools, the pose and scratch lending and the interaction slots.

#include "game/actor/core/fb_ik_pool.h"

#include <new>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/pose.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/physics/ik/fb_ik_dynamic_link_tree.h"
#include "engine/physics/ik/fb_ik_step_driver.h"
#include "engine/physics/ik/ik_scratch_region.h"

namespace {


// Pool 0 serves body class 0 and pool 1 serves classes 1 and 2, as FbIkPoolIndexOfClass maps them.
constexpr int32_t kPoolTrees[2] = {kFbIkPoolATrees, kFbIkPoolBTrees};

// Trees, pose copies and interaction slots come from here, and teardown frees the slots through
// the same choice, so the pool's allocator must not change while it holds any.
hxgl::IMemoryAllocator* PoolAllocator(const FbIkPool* pool) {
  return pool->allocator != nullptr ? pool->allocator : hxgl::GetSystemAllocator();
}

// --- The human tree ---

struct HumanLink {
  int32_t kind;
  float mass;
  float offsetY;  // centre of mass along the bone
};

// Joint kinds and masses by link (link 0, the hips, has the free joint).
constexpr HumanLink kHumanLinks[kFbIkHumanLinkCount] = {
    {hxgl::FB_IK_JOINT_FREE, 10.0f, 5.0f},       // 0 hips
    {hxgl::FB_IK_JOINT_BALL, 5.0f, 7.0f},        // 1 spine
    {hxgl::FB_IK_JOINT_BALL, 7.0f, -20.0f},      // 2 left thigh
    {hxgl::FB_IK_JOINT_BALL, 7.0f, -20.0f},      // 3 right thigh
    {hxgl::FB_IK_JOINT_BALL, 5.0f, 7.0f},        // 4 upper spine
    {hxgl::FB_IK_JOINT_HINGE, 4.0f, -20.0f},     // 5 left shin
    {hxgl::FB_IK_JOINT_HINGE, 4.0f, -20.0f},     // 6 right shin
    {hxgl::FB_IK_JOINT_BALL, 8.0f, 8.0f},        // 7 chest
    {hxgl::FB_IK_JOINT_BALL, 1.0f, 5.0f},        // 8 neck
    {hxgl::FB_IK_JOINT_UNIVERSAL, 1.0f, -3.0f},  // 9 left foot
    {hxgl::FB_IK_JOINT_UNIVERSAL, 1.0f, -3.0f},  // 10 right foot
    {hxgl::FB_IK_JOINT_BALL, 5.0f, 10.0f},       // 11 head
    {hxgl::FB_IK_JOINT_BALL, 1.5f, 0.0f},        // 12 left clavicle
    {hxgl::FB_IK_JOINT_BALL, 1.5f, 0.0f},        // 13 right clavicle
    {hxgl::FB_IK_JOINT_BALL, 2.0f, 0.0f},        // 14 left upper arm
    {hxgl::FB_IK_JOINT_BALL, 2.0f, 0.0f},        // 15 right upper arm
    {hxgl::FB_IK_JOINT_HINGE, 1.5f, 0.0f},       // 16 left forearm
    {hxgl::FB_IK_JOINT_HINGE, 1.5f, 0.0f},       // 17 right forearm
};

// Describes the joint that ties a link to its parent. Human() calls it for links 1 to 17; link 0
// has the free joint and no entry in the joint table.
hxgl::FbIkJointDesc HumanJoint(int32_t link) {
  hxgl::FbIkJointDesc desc;
  desc.kind = kHumanLinks[link].kind;
  desc.linkIndex = link;
  // The sine and cosine of 45 degrees, which make a quaternion of a quarter turn.
  const float h = 0.70710677f;
  switch (desc.kind) {
    case hxgl::FB_IK_JOINT_HINGE: {
      // Knees bend about the bone's x, elbows about its y: the hinge turns
      // about its frames' z.
      const hxgl::S_VECTOR4 knee = {0.0f, h, 0.0f, h};
      // The knee frame is a quarter turn about y, which lays the frame's z along the bone's x; the
      // elbow frame is one about x, which lays it along the bone's y.
      const hxgl::S_VECTOR4 elbow = {-h, 0.0f, 0.0f, h};
      // The hinged links are the shins, 5 and 6, and the forearms, 16 and 17, so link < 7 tells
      // knees from elbows.
      desc.parentFrame = desc.childFrame = link < 7 ? knee : elbow;
      // The hinge runs from 9 to 162 degrees, so a fully straight joint at 0 lies outside its
      // range.
      desc.limits[0] = hxgl::kPi / 20.0f;
      desc.limits[1] = 0.9f * hxgl::kPi;
      break;
    }
    case hxgl::FB_IK_JOINT_UNIVERSAL:
      // The first pair allows 18 degrees each way and the second 90.
      desc.limits[0] = -hxgl::kPi / 10.0f;
      desc.limits[1] = hxgl::kPi / 10.0f;
      desc.limits[2] = -hxgl::kPi / 2.0f;
      desc.limits[3] = hxgl::kPi / 2.0f;
      break;
    case hxgl::FB_IK_JOINT_BALL: {
      // Hips and shoulders swing wider than the spine and the neck.
      const bool wide = link == 2 || link == 3 || link == 14 || link == 15;
      // Each swing limit starts at 45 degrees; a thigh or upper arm then gets 90 on the positive y
      // side alone, and its twist widens from 45 to 90 degrees each way.
      for (float& limit : desc.limits) limit = hxgl::kPi / 4.0f;
      if (wide) desc.limits[hxgl::FB_IK_SWING_POS_Y] = hxgl::kPi / 2.0f;
      const float twist = wide ? hxgl::kPi / 2.0f : hxgl::kPi / 4.0f;
      for (int32_t k = 0; k < 5; ++k) {
        desc.twistLower[k] = -twist;
        desc.twistUpper[k] = twist;
      }
      break;
    }
    default: break;
  }
  return desc;
}

// Joints are stored one place below their link, because link 0 has none: link 5's joint is
// joints[4].
struct HumanDefinition {
  hxgl::FbIkJointDesc joints[kFbIkHumanLinkCount - 1];
  hxgl::FbIkDynamicLinkDesc masses[kFbIkHumanLinkCount];
};

// Built on the first call and kept for the rest of the program, since the engine keeps a pointer
// to a tree's mass table and the trees share this one.
const HumanDefinition& Human() {
  static const HumanDefinition definition = [] {
    HumanDefinition d;
    for (int32_t link = 0; link < kFbIkHumanLinkCount; ++link) {
      if (link > 0) d.joints[link - 1] = HumanJoint(link);
      hxgl::FbIkDynamicLinkDesc& mass = d.masses[link];
      // Masses follow link order while bones follow the skeleton's: link 4, the upper spine, names
      // bone 9.
      mass.bone = kFbIkHumanBones[link];
      mass.mass = kHumanLinks[link].mass;
      mass.centerOffset = {0.0f, kHumanLinks[link].offsetY, 0.0f, 0.0f};
      // Inertia grows with mass and is half as large about y, the bone's length: the hips' 10
      // gives 0.2, 0.1 and 0.2.
      mass.inertia[0] = 0.02f * mass.mass;
      mass.inertia[1] = 0.01f * mass.mass;
      mass.inertia[2] = 0.02f * mass.mass;
    }
    return d;
  }();
  return definition;
}

// A tree built by `build` over its own copy of `pose`: a tree keeps the
// pose it was built over, and the caller's pose stays the caller's. Null
// when the copy, the tree or the build fails.
template <typename Build>
hxgl::CFbIkDynamicLinkTree* BuildOverOwnCopy(hxgl::IMemoryAllocator* allocator, hxgl::CPose* pose, Build build) {
  hxgl::CPose* own = hxgl::CPose::Create(allocator, pose->GetBoneCount());
  if (own == nullptr) return nullptr;
  own->CopyFrom(pose);
  hxgl::CFbIkDynamicLinkTree* tree = hxgl::CFbIkDynamicLinkTree::Create(allocator);
  const bool built = tree != nullptr && build(tree, own);
  // The tree holds its own reference to the pose it was built over.
  own->Release();
  // A tree whose build failed is released here, so a caller gets either a ready tree or null.
  if (!built && tree != nullptr) {
    tree->Release();
    tree = nullptr;
  }
  return tree;
}

// Resets the whole record, index and pool included, so it suits teardown only; ClearTreeUse is the
// one for a record that will be lent again.
void ReleaseTree(FbIkTreeRecord* record) {
  if (record->tree != nullptr) record->tree->Release();
  *record = FbIkTreeRecord{};
}

// A returned record keeps its tree for the next user, nothing of the last.
void ClearTreeUse(FbIkTreeRecord* record) {
  // The index and pool stay as they are, because ReturnTree pushes the index back after this call.
  // The result is zeroed when the record is next acquired.
  record->inUse = 0;
  record->links = nullptr;
  record->extra = nullptr;
  record->linkCount = 0;
}

// Builds every tree of the pool over its own copy of `pose`.
bool BuildPool(FbIkPool* pool, int32_t which, hxgl::CPose* pose, int32_t bodyClass) {
  FbIkTreePool& p = pool->pools[which];
  hxgl::IMemoryAllocator* allocator = PoolAllocator(pool);
  p.treeCount = kPoolTrees[which];
  p.freeTrees = FbIkRing<int32_t, kFbIkPoolBTrees>{};
  // Both pools use the same ring type, so the capacity is set to this pool's own tree count.
  p.freeTrees.capacity = static_cast<uint32_t>(p.treeCount);
  p.inUse = 0;
  for (int32_t i = 0; i < p.treeCount; ++i) {
    FbIkTreeRecord& record = p.records[i];
    record = FbIkTreeRecord{};
    record.index = i;
    record.pool = which;
    record.tree = BuildOverOwnCopy(allocator, pose, [bodyClass](hxgl::CFbIkDynamicLinkTree* tree, hxgl::CPose* own) {
      return BuildFbIkClassTree(tree, own, bodyClass);
    });
    // Only a record that has a tree enters the free ring, so AcquireTree cannot hand out one whose
    // build failed.
    if (record.tree != nullptr) p.freeTrees.Push(i);
  }
  p.built = 1;
  return p.freeTrees.count > 0;
}

}  // namespace

// Maps link to bone. The orders differ in the middle: links 9 and 10, the feet, are bones 7 and 8,
// while link 7, the chest, is bone 10.
const int32_t kFbIkHumanBones[kFbIkHumanLinkCount] = {1, 2, 3, 4, 9, 5, 6, 10, 11, 7, 8, 12, 13, 14, 15, 16, 17, 18};

// Whatever the listed ranges leave out is class 1, negative kinds included: 50 gives 0, 110 and
// 220 give 2, and 105 or -1 give 1.
int32_t FbIkBodyClassOf(int32_t bodyKind) {
  if (bodyKind >= 0 && bodyKind <= 99) return 0;
  if ((bodyKind >= 107 && bodyKind <= 122) || (bodyKind >= 215 && bodyKind <= 222)) return 2;
  return 1;
}

// The -1 also serves callers as the test for an unknown class.
int32_t FbIkPoolIndexOfClass(int32_t bodyClass) {
  if (bodyClass == 0) return 0;
  if (bodyClass == 1 || bodyClass == 2) return 1;
  return -1;
}

// The class is only checked for validity: all three classes get the same human tree, which lets
// classes 1 and 2 share a pool.
bool BuildFbIkClassTree(hxgl::CFbIkDynamicLinkTree* tree, hxgl::CPose* pose, int32_t bodyClass) {
  if (tree == nullptr || pose == nullptr || FbIkPoolIndexOfClass(bodyClass) < 0) return false;
  // A skeleton that lacks any of the 18 bones is refused before Init is given bone numbers it does
  // not have.
  for (int32_t bone : kFbIkHumanBones) {
    if (!pose->IsBone(bone)) return false;
  }
  const HumanDefinition& d = Human();
  const hxgl::FbIkTreeSettings settings = {-1.0f, 0.001f, {0.001f, 0.005f, 0.001f}, 0.5f, {0, 0, 0, 0}};
  if (!tree->Init(d.masses, kFbIkHumanLinkCount, d.joints, pose, kFbIkHumanBones, kFbIkHumanLinkCount, settings)) {
    return false;
  }
  tree->dampingReference = 50.0f;
  // These are link numbers, not bones: the left and right foot.
  tree->supportLinks[0] = 9;
  tree->supportLinks[1] = 10;
  return true;
}

// The old contents are torn down first, while the old allocator is still in place to free them. No
// tree is made here; each waits for the first request that needs it.
void SetUpFbIkPool(FbIkPool* pool, FbIkWorkArea* area, hxgl::IMemoryAllocator* allocator) {
  if (pool == nullptr) return;
  TearDownFbIkPool(pool);
  pool->area = area;
  pool->allocator = allocator;
}

// Releases trees that are still lent out too, so their users must be finished. The work area is
// only forgotten, not freed.
void TearDownFbIkPool(FbIkPool* pool) {
  if (pool == nullptr) return;
  for (FbIkTreePool& p : pool->pools) {
    for (FbIkTreeRecord& record : p.records) ReleaseTree(&record);
    p = FbIkTreePool{};
  }
  for (FbIkTreeRecord& horse : pool->horses) ReleaseTree(&horse);
  for (FbIkPlayerRecord& player : pool->players) {
    ReleaseTree(&player.tree);
    // The record's pose pointers are borrowed from the work area, so they are dropped without a
    // release.
    player = FbIkPlayerRecord{};
  }
  // Looked up before the field is cleared below; afterwards the lookup would answer the system
  // allocator even for slots that came from another.
  hxgl::IMemoryAllocator* allocator = PoolAllocator(pool);
  for (int32_t i = 0; i < kFbIkInteractionSlots; ++i) {
    if (pool->interactions[i] != nullptr) allocator->Free(pool->interactions[i]);
    pool->interactions[i] = nullptr;
    pool->interactionUsed[i] = 0;
  }
  pool->area = nullptr;
  pool->allocator = nullptr;
}

// The first request builds the whole pool from its pose. Later ones ignore the pose and may pass
// null, so a user must not expect the tree to hold the pose it passed in.
FbIkTreeRecord* AcquireTree(FbIkPool* pool, hxgl::CPose* pose, int32_t bodyClass) {
  const int32_t which = FbIkPoolIndexOfClass(bodyClass);
  if (pool == nullptr || which < 0) return nullptr;
  FbIkTreePool& p = pool->pools[which];
  if (p.built == 0) {
    // A skeleton without the tree's bones builds nothing: the pool waits
    // for one that has them rather than staying empty for good.
    if (pose == nullptr) return nullptr;
    for (int32_t bone : kFbIkHumanBones) {
      if (!pose->IsBone(bone)) return nullptr;
    }
    BuildPool(pool, which, pose, bodyClass);
  }
  int32_t index = -1;
  // An empty ring means that no built tree is free, and the caller goes without one.
  if (!p.freeTrees.Take(&index) || index < 0 || index >= p.treeCount) return nullptr;
  FbIkTreeRecord* record = &p.records[index];
  record->inUse = 1;
  record->result = 0;
  ++p.inUse;
  return record;
}

void ReturnTree(FbIkPool* pool, FbIkTreeRecord* record) {
  // The inUse test makes a second return of the same record do nothing, which keeps its index from
  // entering the ring twice.
  if (pool == nullptr || record == nullptr || record->inUse == 0 || record->pool < 0 || record->pool > 1) return;
  FbIkTreePool& p = pool->pools[record->pool];
  // The record must lie inside this pool's own array, so horse and player records are turned away
  // here.
  if (record < p.records || record >= p.records + p.treeCount) return;
  ClearTreeUse(record);
  if (p.freeTrees.Push(record->index) && p.inUse > 0) --p.inUse;
}

namespace {

// The work area's ring of a kind for the class's pool; null when there is
// no area or the arguments are out of range.
template <typename F>
auto WithPoseRing(FbIkPool* pool, int32_t bodyClass, int32_t kind, F f) {
  const int32_t which = FbIkPoolIndexOfClass(bodyClass);
  using Result = decltype(f(pool->area->poses8[0]));
  // The decltype above evaluates nothing, so no pointer has been followed before this test.
  // Result{} is null for a borrow and false for a return.
  if (pool == nullptr || pool->area == nullptr || which < 0 || kind < 0 || kind >= kFbIkPoseKinds) return Result{};
  // The two ring arrays may differ in type, so f is a generic callable and both branches must give
  // the same result type.
  return which == 0 ? f(pool->area->poses8[kind]) : f(pool->area->poses15[kind]);
}

}  // namespace

// The pose leaves the ring and is the caller's until ReturnPose gets it back with the same class
// and kind. Null means that the ring is empty or that there is none.
hxgl::CPose* BorrowPose(FbIkPool* pool, int32_t bodyClass, int32_t kind) {
  return WithPoseRing(pool, bodyClass, kind, [](auto& ring) -> hxgl::CPose* {
    hxgl::CPose* pose = nullptr;
    return ring.Take(&pose) ? pose : nullptr;
  });
}

void ReturnPose(FbIkPool* pool, int32_t bodyClass, int32_t kind, hxgl::CPose* pose) {
  if (pose == nullptr) return;
  const bool kept = WithPoseRing(pool, bodyClass, kind, [pose](auto& ring) -> bool { return ring.Push(pose); });
  // The caller's hold on the pose ends either way: a pose that no ring accepts, as after teardown,
  // is released instead of leaking.
  if (!kept) pose->Release();
}

// The work buffer has one user at a time. Any fitting request gets all of it: asking for 1000 of
// 4096 bytes lends 4096 and sets used to 4096, and the next request fails until
// ReleaseFbIkScratch.
bool TakeFbIkScratch(FbIkPool* pool, uint32_t bytes, hxgl::IkScratchRegion* out) {
  *out = hxgl::IkScratchRegion{};
  if (pool == nullptr || pool->area == nullptr) return false;
  FbIkLinearBuffer& buffer = pool->area->work;
  if (buffer.data == nullptr || buffer.used != 0 || buffer.size < bytes) return false;
  buffer.used = buffer.size;
  *out = hxgl::IkScratchRegion{buffer.data, 0, buffer.size};
  return true;
}

// Nothing checks who is calling, so only the user whose take succeeded may release; otherwise the
// buffer could be lent again while in use.
void ReleaseFbIkScratch(FbIkPool* pool) {
  if (pool != nullptr && pool->area != nullptr) pool->area->work.used = 0;
}

FbIkPlayerRecord* GetFbIkPlayerRecord(FbIkPool* pool, int32_t slot) {
  if (pool == nullptr || slot < 0 || slot >= kFbIkPlayerSlots) return nullptr;
  FbIkPlayerRecord* record = &pool->players[slot];
  // The pose pointers are filled in on the first call that finds a work area. Until then the
  // record comes back with a null work pose, and a later call tries again.
  if (record->work == nullptr && pool->area != nullptr) {
    hxgl::CPose* const* poses = pool->area->players[slot].poses;
    record->work = poses[0];
    for (int32_t i = 0; i < kFbIkPreparedPoses; ++i) record->prepared[i] = poses[1 + i];
    record->source = poses[8];
    record->second = poses[9];
  }
  return record;
}

// Needs the work pose that GetFbIkPlayerRecord fills in, so that call comes first. A second call
// keeps the existing tree, which stays with the player until teardown and never enters a pool's
// ring.
bool BuildFbIkPlayerTree(FbIkPool* pool, FbIkPlayerRecord* record) {
  if (pool == nullptr || record == nullptr || record->work == nullptr) return false;
  if (record->tree.tree != nullptr) return true;
  hxgl::CFbIkDynamicLinkTree* tree =
      BuildOverOwnCopy(PoolAllocator(pool), record->work, [](hxgl::CFbIkDynamicLinkTree* t, hxgl::CPose* own) {
        return BuildFbIkClassTree(t, own, 0);
      });
  if (tree == nullptr) return false;
  record->tree = FbIkTreeRecord{};
  record->tree.tree = tree;
  record->tree.inUse = 1;
  return true;
}

// Each row is one leg from the top down: upper leg, knee, hoof. BuildHorseTree takes a link's role
// from its column, so link 3 is a knee and link 20 a hoof.
const int32_t kFbIkHorseLegChains[kFbIkHorseLegs][3] = {{1, 3, 5}, {2, 4, 6}, {16, 18, 20}, {17, 19, 21}};

namespace {

// The struct lets the initialiser below return the table by value, which a bare array cannot do.
struct HorseMasses {
  hxgl::FbIkDynamicLinkDesc table[kFbIkHorseLinkCount];
};

bool BuildHorseTree(hxgl::CFbIkDynamicLinkTree* tree, hxgl::CPose* pose) {
  // Links and bones share their numbers here, so the skeleton must reach the highest link's
  // number.
  if (!pose->IsBone(kFbIkHorseLinkCount - 1)) return false;
  // Upper legs swing, knees bend and hooves tilt; the spine and neck links
  // between them swing a little.
  // The engine keeps a pointer to the mass table: it outlives the trees.
  static const HorseMasses masses = [] {
    HorseMasses m;
    for (int32_t link = 0; link < kFbIkHorseLinkCount; ++link) {
      m.table[link].bone = link;
      // The root weighs 60 and gets moments of 1.2; each other link weighs 8 and gets 0.16.
      m.table[link].mass = link == 0 ? 60.0f : 8.0f;
      for (float& moment : m.table[link].inertia) moment = 0.02f * m.table[link].mass;
    }
    return m;
  }();
  hxgl::FbIkJointDesc joints[kFbIkHorseLinkCount - 1];
  int32_t bones[kFbIkHorseLinkCount];
  for (int32_t link = 0; link < kFbIkHorseLinkCount; ++link) {
    bones[link] = link;
    if (link == 0) continue;
    // A link in none of the leg chains keeps -1 and becomes a ball joint with the narrow swing.
    int32_t role = -1;  // 0 upper leg, 1 knee, 2 hoof
    for (const auto& chain : kFbIkHorseLegChains) {
      for (int32_t k = 0; k < 3; ++k) {
        if (chain[k] == link) role = k;
      }
    }
    hxgl::FbIkJointDesc& d = joints[link - 1];
    d = hxgl::FbIkJointDesc{};
    d.linkIndex = link;
    if (role == 1) {
      d.kind = hxgl::FB_IK_JOINT_HINGE;
      // Knees bend up to 162 degrees either way, unlike the human hinge, which bends to one side
      // only.
      d.limits[0] = -0.9f * hxgl::kPi;
      d.limits[1] = 0.9f * hxgl::kPi;
    } else if (role == 2) {
      d.kind = hxgl::FB_IK_JOINT_UNIVERSAL;
      // Hooves tilt 36 degrees each way on the first axis and 9 on the second.
      d.limits[0] = -hxgl::kPi / 5.0f;
      d.limits[1] = hxgl::kPi / 5.0f;
      d.limits[2] = -hxgl::kPi / 20.0f;
      d.limits[3] = hxgl::kPi / 20.0f;
    } else {
      d.kind = hxgl::FB_IK_JOINT_BALL;
      // Upper legs swing 45 degrees and the remaining ball joints 18; both twist up to 27 degrees
      // each way.
      const float swing = role == 0 ? hxgl::kPi / 4.0f : hxgl::kPi / 10.0f;
      for (float& limit : d.limits) limit = swing;
      for (int32_t k = 0; k < 5; ++k) {
        d.twistLower[k] = -3.0f * hxgl::kPi / 20.0f;
        d.twistUpper[k] = 3.0f * hxgl::kPi / 20.0f;
      }
    }
  }
  const hxgl::FbIkTreeSettings settings = {-1.0f, 0.001f, {0.001f, 0.005f, 0.001f}, 0.5f, {0, 0, 0, 0}};
  return tree->Init(masses.table, kFbIkHorseLinkCount, joints, pose, bones, kFbIkHorseLinkCount, settings);
}

}  // namespace

// Takes the first free record and builds its tree on first use. A record is reached only while
// those before it are in use, so trees are built in index order, and a free record without one
// means that no later record has one either.
FbIkTreeRecord* AcquireHorseTree(FbIkPool* pool, hxgl::CPose* pose) {
  if (pool == nullptr) return nullptr;
  for (int32_t i = 0; i < kFbIkHorseTrees; ++i) {
    FbIkTreeRecord& record = pool->horses[i];
    if (record.inUse != 0) continue;
    if (record.tree == nullptr) {
      // The pose matters only when a tree has to be built; a record that already has its tree is
      // lent without looking at it.
      if (pose == nullptr) return nullptr;
      hxgl::CFbIkDynamicLinkTree* tree = BuildOverOwnCopy(PoolAllocator(pool), pose, &BuildHorseTree);
      if (tree == nullptr) return nullptr;
      record = FbIkTreeRecord{};
      record.tree = tree;
      record.index = i;
    }
    record.inUse = 1;
    record.result = 0;
    return &record;
  }
  return nullptr;
}

void ReturnHorseTree(FbIkPool* pool, FbIkTreeRecord* record) {
  // Only a record from the horse array is accepted. Its tree stays in place for the next
  // AcquireHorseTree.
  if (pool == nullptr || record < pool->horses || record >= pool->horses + kFbIkHorseTrees) return;
  ClearTreeUse(record);
}

hxgl::CPose* BorrowHorsePose(FbIkPool* pool, int32_t kind) {
  if (pool == nullptr || pool->area == nullptr || kind < 0 || kind > 1) return nullptr;
  hxgl::CPose* pose = nullptr;
  return pool->area->common.poses[kind].Take(&pose) ? pose : nullptr;
}

void ReturnHorsePose(FbIkPool* pool, int32_t kind, hxgl::CPose* pose) {
  if (pose == nullptr) return;
  // Push comes last in the chain, so it runs only with a valid area and kind; if any test or the
  // push itself fails, the pose is released.
  if (pool == nullptr || pool->area == nullptr || kind < 0 || kind > 1 || !pool->area->common.poses[kind].Push(pose)) {
    pose->Release();
  }
}

// Slot memory is allocated on first use and kept until teardown, so later takes of the same slot
// need no allocation. Null means that all slots are in use or the allocation failed.
hxgl::FbIkStepState* TakeInteractionSlot(FbIkPool* pool) {
  if (pool == nullptr) return nullptr;
  for (int32_t i = 0; i < kFbIkInteractionSlots; ++i) {
    if (pool->interactionUsed[i] != 0) continue;
    if (pool->interactions[i] == nullptr) {
      void* memory = PoolAllocator(pool)->AllocAligned(sizeof(hxgl::FbIkStepState), 16, kGameWorkTag);
      if (memory == nullptr) return nullptr;
      pool->interactions[i] = new (memory) hxgl::FbIkStepState{};
    }
    // Runs on each take, not just the first, so nothing of the last user's state reaches the next.
    hxgl::FbIkStepConstruct(pool->interactions[i]);
    pool->interactionUsed[i] = 1;
    return pool->interactions[i];
  }
  return nullptr;
}

void ReturnInteractionSlot(FbIkPool* pool, hxgl::FbIkStepState* slot) {
  if (pool == nullptr || slot == nullptr) return;
  for (int32_t i = 0; i < kFbIkInteractionSlots; ++i) {
    // Only the mark is cleared and the memory stays with the pool, so the caller must not free it.
    // A pointer that is not one of the pool's slots changes nothing.
    if (pool->interactions[i] == slot) pool->interactionUsed[i] = 0;
  }
}
