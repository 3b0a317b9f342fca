#pragma once
// hxgl::S_CE_WORLD: a set of collision objects with its broad phase, its
// narrow-phase job queues and its keyed callbacks.
//
// A frame: objects move (marking themselves dirty), then Update, or
// Collide followed by DeliverResults. Collide filters the broad phase's
// pairs by category words and the row-0 callbacks, queues a push-out job
// for each pair kept and runs the jobs; DeliverResults hands the results
// to the row-1 callbacks.
//
// The world holds one reference on each of its objects; an object's index
// in the world's array is its index everywhere in the broad phase. The
// world lock guards the array, the broad phase and its dirty list. An
// object appends itself to the dirty list under its own lock only, so
// objects are not moved while the world runs its pass.

#include <cstdint>

#include "engine/collision/broad_phase.h"
#include "engine/collision/collision_events.h"
#include "engine/collision/narrow_phase.h"
#include "engine/collision/ray_query.h"
#include "engine/collision/sphere_query.h"
#include "engine/core/memory/resource.h"
#include "pf/os/sync.h"

namespace hxgl {

class CCollisionSystem;
class IMemoryAllocator;

// The eight creation words; without a block every word takes its
// default (32, then as the rules say, 8 and 4 slabs).
struct S_CE_WORLD_PARAMETERS {
  int32_t initialCapacity;  // raised to 1,024 when smaller
  int32_t growthStep;       // 0 -> initialCapacity
  int32_t queueCapacity;    // 0 -> initialCapacity
  int32_t queueGrowth;      // 0 -> queueCapacity
  IMemoryAllocator* broadPhaseAllocator;  // null -> the system's
  IMemoryAllocator* callbackAllocator;    // null -> the system's
  int32_t primarySlabs;                   // 0 -> 1, above 64 -> 64
  int32_t secondarySlabs;                 // the same, then at most primarySlabs
};

inline constexpr int32_t kCeLeastObjectCapacity = 1024;
// Packed pairs hold 16-bit indices.
inline constexpr uint32_t kCeMaxWorldObjects = 65535;

class S_CE_WORLD : public CResource {
 public:
  // A world of `system` with the parameters (defaults when null), count 1,
  // not in the system's list (CCollisionSystem::CreateWorld lists it).
  // Null when an allocation fails, with everything built so far released.
  static S_CE_WORLD* Create(CCollisionSystem* system, const S_CE_WORLD_PARAMETERS* parameters);

  // Slot 2: removes every object, frees the broad phase and the array,
  // leaves the system's list, frees the record.
  void Destroy() override;
  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }

  bool ContainsObject(S_CE_OBJECT* object);
  // False for null, for an object already in a world (this or another),
  // for a world already holding the most objects packed pairs can name,
  // and when the array cannot grow (the object stays out).
  bool AddObject(S_CE_OBJECT* object);
  // Nothing when the object is not in this world. The last object takes
  // the removed one's index.
  void RemoveObject(S_CE_OBJECT* object);
  void RemoveAllObjects();
  // The broad-phase pass with the system's parallel flag; then every
  // object is marked dirty again for the next pass. The pass's result.
  bool Update();

  // Under the callback lock: replaces the functor, mode and mask of the
  // row's entry with this key, or appends one. False when the row cannot
  // grow or the row is not 0 or 1.
  bool SetGroupCallback(int32_t row, uint16_t key, int32_t mode, CeCallback* functor);
  // Under the callback lock: removes the row's entry with this key when it
  // still calls `functor`, so an owner going away cannot take another
  // owner's registration with it. False when there was none.
  bool RemoveGroupCallback(int32_t row, uint16_t key, const CeCallback* functor);
  // The serial broad-phase pass, the category filter and the row-0
  // callbacks (every entry that applies; a pair one of them marked gets
  // the marked job, else a push-out job unless one answered 0), then every
  // queued job on this thread (contacts first).
  // False when the pass failed or a job could not be queued.
  bool Collide();
  // Queues a contact job for the pair; allowed from inside a row-0
  // callback (it takes only the queue's lock). False when it is lost.
  bool RequestContacts(const CCollisionBpPair* pair);
  // Hands every nonzero result (queue 1), then every contact set with
  // contacts (queue 2), to the row-1 entries that apply. Returns 1.
  int32_t DeliverResults();

  // Fills handler slot k (0..31) for its owner; a null handler empties it.
  // False for a slot out of range.
  bool SetEventHandler(int32_t slot, ICollisionEventHandler* handler, int32_t threshold,
                       uint32_t flags);
  // Subscribes the object to slot k: the slot takes a reference and the
  // object's handler and event masks gain bit k. False for a slot out of
  // range, an object already there, or when the list cannot grow.
  bool SubscribeEventObject(int32_t slot, S_CE_OBJECT* object);

  // The nearest object the query's ray segment hits, walking the slab grid
  // of `broadPhase` in steps of one primary slab so that the first step
  // with a hit ends the walk (an infinite length walks to where the ray
  // leaves the bounds); null when none. On a hit the query gets the
  // object, point and normal. Runs under the caller's lock, never while
  // the world runs Update or Collide.
  S_CE_OBJECT* CastRay(S_CE_RAY_QUERY* query, S_CE_BROADPHASE* broadPhase);
  // The first object a sphere moved along the query's segment touches,
  // walking the same slab grid in steps along the segment (each step's box
  // widened by the radius) so that the first step with a touch ends the
  // walk; null when none, or when the query is refused (its result says
  // which). On a hit the query gets the object, its index, the touched
  // point, the normal and how far the sphere got. Under the caller's lock,
  // as CastRay.
  S_CE_OBJECT* CastSphere(S_CE_SPHERE_QUERY* query, S_CE_BROADPHASE* broadPhase);

  S_CE_OBJECT* GetObject(uint32_t index) const {
    return index < objects.count ? objects.objects[index] : nullptr;
  }

  IMemoryAllocator* allocator = nullptr;
  S_CE_BROADPHASE* broadPhase = nullptr;
  pf::os::CSpinLock worldLock;
  S_CE_OBJECT_ARRAY objects = {0, 0, nullptr};
  pf::os::CSpinLock callbackLock;
  S_CE_WORLD_PARAMETERS parameters = {};
  S_CE_JOB_QUEUE queues[2];  // 0: overlap and push-out, 1: contacts
  S_CE_CALLBACK_ROW rows[2];   // 0: pair callbacks, 1: result callbacks
  S_CE_EVENT_TABLE* events = nullptr;
  CCollisionBpPair currentPair = {nullptr, nullptr, nullptr, 0};
  // Row 0's built-in entry (key 0, every pair with a group-0 object):
  // accepts the pair.
  gp::LazyConcreteFunctionoid<unsigned int (*)(CCollisionBpPair*)> acceptPair{&AcceptPair};
  CCollisionSystem* system = nullptr;
  uint8_t changed = 0;  // set by add and remove, cleared by a pass

 private:
  S_CE_WORLD() = default;
  ~S_CE_WORLD() override = default;
  static unsigned int AcceptPair(CCollisionBpPair*) { return 1; }
  bool GrowObjects(uint32_t capacity);
  bool GrowRow(S_CE_CALLBACK_ROW* row, int32_t capacity);
  void DeliverQueue(S_CE_JOB_QUEUE* queue, bool contacts);
  void RemoveAllLocked();
};

// Appends `index` to the world's dirty list; false (and nothing appended)
// when the list is full, which a world that sizes it to its object
// capacity never sees.
bool AppendDirtyIndex(S_CE_WORLD* world, int32_t index);

}  // namespace hxgl
