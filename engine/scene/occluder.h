#pragma once
// hxgl::COccluder: large quads of a stage ("_COQ" files) that hide what
// lies behind them. Each Update builds, for the quads in view, a volume of
// five planes (four through the eye and the quad's edges, one the quad's
// own plane) and sorts the volumes nearest first; the queries then walk
// the volumes until one lies deeper than the object.
//
// A query answers false (not hidden) until the volumes were built for the
// current view. The quads live in a fixed pool of 256 records kept in two
// lists (in use, free) linked by relative record distances; a file's quads
// form one group named by its handle.
//
// Sections:
//   1. Records
//   2. The occluder

#include <cstdint>

#include "engine/collision/frustum.h"
#include "engine/collision/pairs/geometry_records.h"
#include "engine/core/math/shape_records.h"
#include "engine/core/math/vector4.h"
#include "engine/core/memory/resource.h"

namespace hxgl {

class IInputStream;
class IMemoryAllocator;
struct S_CAMERA;

// --- 1. Records ---

inline constexpr uint32_t kOccluderQuadCapacity = 256;
inline constexpr uint32_t kOccluderFileHeaderSize = 16;
inline constexpr uint32_t kOccluderFileQuadSize = 64;

struct S_OCCLUDER_QUAD {
  S_VECTOR4 corners[4];
  int32_t group;    // -1 while free
  uint8_t loaded;   // 1 once read from a file
  uint8_t enabled;  // only enabled quads build volumes
  int16_t next;     // distance in records to the next one; 0 ends the list
  int16_t previous;
};

struct S_OCCLUDER_VOLUME {
  // Four side planes through the eye, then the quad's plane; a point is
  // inside the volume when it lies above every plane.
  S_VECTOR4 planes[5];
  S_OCCLUDER_QUAD* quad;
  float depthKey;  // depth of the quad's nearest corner
  uint8_t planeOrder;  // 1: the eye was in front of the quad's plane
  uint8_t hidden;      // hidden by a nearer volume
};
static_assert(sizeof(S_OCCLUDER_VOLUME) == 96);

// True when every point lies more than `distance` above all five planes.
bool IsPointSetOccluded(const S_OCCLUDER_VOLUME* volume, const S_VECTOR4* points, uint32_t count,
                        float distance);

// --- 2. The occluder ---

class COccluder : public CResource {
 public:
  // An empty pool; null without an allocator (none given and no system
  // allocator) or when the allocation fails.
  static COccluder* Create(IMemoryAllocator* allocator);
  // Reads one file. The group handle (not below 0), or -1 with the pool as
  // it was: wrong header, a count the pool cannot take, a short read.
  static int32_t Load(IInputStream* stream, COccluder* occluder);
  // Rebuilds the volumes when the view-projection of `camera` gives a
  // frustum other than the one they were built for.
  static void Update(COccluder* occluder, const S_CAMERA* camera);
  static bool IsSphereOccluded(const S_CE_SPHERE* sphere, const COccluder* occluder);
  static bool IsBoxOccluded(const COccluder* occluder, const S_ORIENTED_BOX* box);

  // Every record free, in order.
  static void Reset(COccluder* occluder);
  // The first free record moved to the head of the in-use list; null when
  // the pool is full.
  static S_OCCLUDER_QUAD* AllocRecord(COccluder* occluder);
  static void FreeRecord(COccluder* occluder, S_OCCLUDER_QUAD* record);

  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }
  void Destroy() override;

  uint32_t QuadsInUse() const { return quadsInUse_; }
  uint32_t VolumeCount() const { return volumeCount_; }
  bool IsBuilt() const { return built_ != 0; }
  const S_OCCLUDER_VOLUME* Volume(uint32_t i) const {
    return i < volumeCount_ ? &volumes_[i] : nullptr;
  }
  // Counts how often Update rebuilt the volumes (for tests of the cache).
  uint32_t BuildCount() const { return buildCount_; }
  // The record's index in the pool, -1 for a record of another pool.
  int32_t IndexOf(const S_OCCLUDER_QUAD* record) const;
  S_OCCLUDER_QUAD* Record(int32_t index) {
    return index >= 0 && index < static_cast<int32_t>(kOccluderQuadCapacity) ? &pool_[index]
                                                                             : nullptr;
  }

 private:
  explicit COccluder(IMemoryAllocator* allocator);
  ~COccluder() override = default;
  void BuildVolumes(const S_VECTOR4& eye);
  // The plane whose distance gives depths: frustum plane z = -w.
  const S_VECTOR4& DepthPlane() const { return frustum_.planes[FRUSTUM_NEAR]; }
  static S_OCCLUDER_QUAD* Step(S_OCCLUDER_QUAD* record, int16_t distance) {
    return distance == 0 ? nullptr : record + distance;
  }
  static int16_t Distance(const S_OCCLUDER_QUAD* from, const S_OCCLUDER_QUAD* to) {
    return to == nullptr ? 0 : static_cast<int16_t>(to - from);
  }

  IMemoryAllocator* allocator_;
  S_OCCLUDER_QUAD* pool_;
  S_OCCLUDER_QUAD* firstUsed_ = nullptr;
  S_OCCLUDER_QUAD* firstFree_ = nullptr;
  S_OCCLUDER_VOLUME* volumes_;
  Frustum frustum_{};
  uint32_t capacity_ = kOccluderQuadCapacity;
  uint32_t quadsInUse_ = 0;
  uint32_t volumeCount_ = 0;
  uint8_t built_ = 0;
  uint32_t buildCount_ = 0;
  S_OCCLUDER_QUAD poolStorage_[kOccluderQuadCapacity];
  S_OCCLUDER_VOLUME volumeStorage_[kOccluderQuadCapacity];
};

}  // namespace hxgl
