#pragma once
// FbIkPool: the link trees, poses and scratch the actors' full-body IK
// modifiers borrow, one inside the actor manager beside the IK work area
// whose pose rings and scratch buffer it lends.
//
//   1. Body classes and the link-tree definition.
//   2. Tree records and the two tree pools.
//   3. The pool and its operations.
//
// Two tree pools: pool A (8 trees) for body class 0, pool B (15 trees) for
// classes 1 and 2. Each is built once, on its first request, from the
// first pose handed in; afterwards trees are only lent and taken back.
// Used by the stepping thread only.

#include <cstdint>

#include "game/actor/core/fb_ik_work_area.h"

namespace hxgl {
class CFbIkDynamicLinkTree;
class CPose;
class IMemoryAllocator;
struct FbIkBalanceTarget;
struct FbIkEffector;
struct FbIkStepState;
struct IkScratchRegion;
}  // namespace hxgl

// --- 1. Body classes and the link-tree definition ---

inline constexpr int32_t kFbIkBodyClassCount = 3;
// The body class of a body kind: 0 for 0..99, 2 for 107..122 and
// 215..222, 1 for every other kind.
int32_t FbIkBodyClassOf(int32_t bodyKind);
// Which pool serves a body class: 0 (A) for class 0, 1 (B) for 1 and 2;
// -1 outside 0..2.
int32_t FbIkPoolIndexOfClass(int32_t bodyClass);

// The human link tree: 18 links (link index = entry), link 0 the hips.
// Link roles the modifiers name: 1 and 4 the spine, 9 and 10 the feet, 11
// the head.
inline constexpr int32_t kFbIkHumanLinkCount = 18;
// The skeleton bone of each link of the human tree.
extern const int32_t kFbIkHumanBones[kFbIkHumanLinkCount];

// Builds `tree` over `pose` with the link-tree definition of the body
// class (the same human definition for all three; the horse tree is its
// modifier's own). False when the pose lacks a bone of the definition or
// the engine refuses the build.
bool BuildFbIkClassTree(hxgl::CFbIkDynamicLinkTree* tree, hxgl::CPose* pose, int32_t bodyClass);

// --- 2. Tree records and the two tree pools ---

// What a modifier holds while it borrows a tree, and what it hands the
// engine's IK worker: the tree and this solve's links.
struct FbIkTreeRecord {
  hxgl::CFbIkDynamicLinkTree* tree = nullptr;  // counted; null when it could not be made
  int32_t index = -1;                          // in its pool
  int32_t pool = -1;                           // 0 (A) or 1 (B)
  hxgl::FbIkEffector* links = nullptr;         // this solve's dynamic links
  int32_t linkCount = 0;
  hxgl::FbIkBalanceTarget* extra = nullptr;    // the centre and balance links
  int32_t result = 0;                          // extra link count (0 or 2)
  uint8_t inUse = 0;
};

inline constexpr int32_t kFbIkPoolATrees = 8;
inline constexpr int32_t kFbIkPoolBTrees = 15;
inline constexpr int32_t kFbIkPoseKinds = 3;  // work, second, source

enum FB_IK_POSE_KIND_ID : int32_t {
  FB_IK_POSE_WORK = 0,
  FB_IK_POSE_SECOND = 1,
  FB_IK_POSE_SOURCE = 2,
};

struct FbIkTreePool {
  FbIkTreeRecord records[kFbIkPoolBTrees];
  int32_t treeCount = 0;  // 8 or 15
  FbIkRing<int32_t, kFbIkPoolBTrees> freeTrees;
  int32_t inUse = 0;
  uint8_t built = 0;
};

// Interaction slots: the step-motion states of the interaction IK.
inline constexpr int32_t kFbIkInteractionSlots = 4;

// The player records: each player's own tree (built over its work pose),
// the work area's player poses it lends, the constraint callback and the
// state words the player's solve reads.
inline constexpr int32_t kFbIkPlayerSlots = 2;
inline constexpr int32_t kFbIkPreparedPoses = 7;

using FbIkConstraintCallback = void (*)(void* modifier, const float* params);

struct FbIkPlayerRecord {
  FbIkTreeRecord tree;                // the player's own; not on any ring
  hxgl::CPose* work = nullptr;        // the player context's poses 0..9
  hxgl::CPose* prepared[kFbIkPreparedPoses] = {};
  hxgl::CPose* source = nullptr;
  hxgl::CPose* second = nullptr;
  FbIkConstraintCallback constraint = nullptr;
  void* constraintOwner = nullptr;
  float constraintParams[3] = {};
  int32_t mode = 0;     // 1..4 keep the pose, 5 done
  int32_t counter = 0;
  uint8_t resetByte = 0;
  float values[2] = {};
  float difference = 0.0f;
};

// The horse trees: two, over the work area's horse poses (the common
// context's two pose rings: work, source). A horse tree links bones 0..21
// in order; its leg chains are links 1-3-5 and 2-4-6 (fore) and 16-18-20
// and 17-19-21 (hind).
inline constexpr int32_t kFbIkHorseTrees = 2;
inline constexpr int32_t kFbIkHorseLinkCount = 22;
inline constexpr int32_t kFbIkHorseLegs = 4;
extern const int32_t kFbIkHorseLegChains[kFbIkHorseLegs][3];

// --- 3. The pool and its operations ---

struct FbIkPool {
  FbIkWorkArea* area = nullptr;  // pose rings and scratch; null: none to lend
  // Trees, their poses and the dynamic links; null: the system allocator.
  hxgl::IMemoryAllocator* allocator = nullptr;
  FbIkTreePool pools[2];
  hxgl::FbIkStepState* interactions[kFbIkInteractionSlots] = {};
  // The countdown a look's countdown restarts from (frames); 0 unless the
  // scene sets one.
  float countdownSetting = 0.0f;
  uint8_t interactionUsed[kFbIkInteractionSlots] = {};
  FbIkPlayerRecord players[kFbIkPlayerSlots];
  FbIkTreeRecord horses[kFbIkHorseTrees];
};

// Empties the pool and binds it to `area` (may be null) and `allocator`.
void SetUpFbIkPool(FbIkPool* pool, FbIkWorkArea* area, hxgl::IMemoryAllocator* allocator);
// Releases every tree and interaction slot; the poses the modifiers still
// hold are theirs to give back first.
void TearDownFbIkPool(FbIkPool* pool);

// Builds the class's pool on its first call from `pose`, then lends the
// next free tree: null when the ring is empty, the class is unknown or the
// build failed. The record comes back with ReturnTree.
FbIkTreeRecord* AcquireTree(FbIkPool* pool, hxgl::CPose* pose, int32_t bodyClass);
// Puts a lent tree back on its ring (a record not lent is ignored).
void ReturnTree(FbIkPool* pool, FbIkTreeRecord* record);

// A pose of the kind from the class's set of the work area's rings; null
// when the ring is empty. ReturnPose puts one back (a full ring drops it,
// releasing the reference).
hxgl::CPose* BorrowPose(FbIkPool* pool, int32_t bodyClass, int32_t kind);
void ReturnPose(FbIkPool* pool, int32_t bodyClass, int32_t kind, hxgl::CPose* pose);

// The work area's scratch for skeleton copies, emptied; false (and an
// empty region) when there is none or it is smaller than `bytes`.
bool TakeFbIkScratch(FbIkPool* pool, uint32_t bytes, hxgl::IkScratchRegion* out);
void ReleaseFbIkScratch(FbIkPool* pool);

// The record of player slot 0 or 1, its poses bound from the work area's
// player context (null poses without one); null for another slot.
FbIkPlayerRecord* GetFbIkPlayerRecord(FbIkPool* pool, int32_t slot);
// Builds the record's own tree over a copy of its work pose once; false
// when it cannot be built.
bool BuildFbIkPlayerTree(FbIkPool* pool, FbIkPlayerRecord* record);

// A horse tree built over (a copy of) `pose` the first time its record is
// lent; null when both are lent or the tree cannot be built.
FbIkTreeRecord* AcquireHorseTree(FbIkPool* pool, hxgl::CPose* pose);
void ReturnHorseTree(FbIkPool* pool, FbIkTreeRecord* record);
// The horse's work (0) and source (1) poses; null when the ring is empty.
hxgl::CPose* BorrowHorsePose(FbIkPool* pool, int32_t kind);
void ReturnHorsePose(FbIkPool* pool, int32_t kind, hxgl::CPose* pose);

// An interaction slot (made on first use); null when all are taken.
hxgl::FbIkStepState* TakeInteractionSlot(FbIkPool* pool);
void ReturnInteractionSlot(FbIkPool* pool, hxgl::FbIkStepState* slot);
