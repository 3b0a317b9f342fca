/*
 * Finds objects hidden behind large quads. Load takes records from the free list and marks them as
 * one group; Update turns the enabled quads in view into volumes, sorted by depth and thinned of
 * those already hidden; the sphere and box queries then only read that array. Loading and Reset
 * clear built_, which silences the queries until the next Update. Frustum planes face outwards and
 * volume planes face into the hidden space, so a positive distance means outside for the first and
 * inside for the second.
 */
#include "engine/scene/occluder.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/files/input_stream.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/scene/camera.h"
#include "pf/dx.h"

namespace hxgl {

namespace {

constexpr AllocTag kOccluderTag = MakeAllocTag(ALLOC_KIND_OCCLUDER);

float PlaneDistance(const S_VECTOR4& plane, const S_VECTOR4& p) {
  return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

// The order of the points decides which way the plane faces: swapping b and c turns it round.
S_VECTOR4 PlaneThrough(const S_VECTOR4& a, const S_VECTOR4& b, const S_VECTOR4& c) {
  const pf::dx::Vector3 pa{a.x, a.y, a.z}, pb{b.x, b.y, b.z}, pc{c.x, c.y, c.z};
  pf::dx::Plane plane;
  pf::dx::PlaneFromPoints(&plane, &pa, &pb, &pc);
  return {plane.a, plane.b, plane.c, plane.d};
}

// A triangle lies wholly outside the frustum when all three corners are
// beyond one plane.
bool TriangleOutside(const Frustum& frustum, const S_VECTOR4& a, const S_VECTOR4& b,
                     const S_VECTOR4& c) {
  // A triangle past a frustum corner can be outside without any single plane proving it. It then
  // counts as in view, which costs a volume but loses no quad.
  for (const S_VECTOR4& plane : frustum.planes) {
    if (PlaneDistance(plane, a) > 0.0f && PlaneDistance(plane, b) > 0.0f &&
        PlaneDistance(plane, c) > 0.0f) {
      return true;
    }
  }
  return false;
}

bool SameFrustum(const Frustum& a, const Frustum& b) {
  // Compares bytes, so 0 and -0 differ; that only causes one more rebuild.
  return std::memcmp(a.planes, b.planes, sizeof(a.planes)) == 0 &&
         std::memcmp(a.signs, b.signs, sizeof(a.signs)) == 0;
}

// How far the box reaches along the plane's normal from its centre.
float BoxReach(const S_VECTOR4& plane, const S_ORIENTED_BOX& box) {
  // The absolute value picks the box corner furthest along the normal. For a normal of (0.6, 0.8,
  // 0) and an axis-aligned box with half extents 1, 2, 3 the reach is 0.6 + 1.6 = 2.2.
  auto along = [&plane](const S_VECTOR4& axis) {
    return std::fabs(plane.x * axis.x + plane.y * axis.y + plane.z * axis.z);
  };
  return along(box.axis_x) * box.half_extents.x + along(box.axis_y) * box.half_extents.y +
         along(box.axis_z) * box.half_extents.z;
}

}  // namespace

bool IsPointSetOccluded(const S_OCCLUDER_VOLUME* volume, const S_VECTOR4* points, uint32_t count,
                        float distance) {
  for (uint32_t i = 0; i < count; ++i) {
    for (const S_VECTOR4& plane : volume->planes) {
      // Written as a negated test so that a NaN distance counts as not hidden, as does a point
      // exactly at the limit. An empty point set gives true.
      if (!(PlaneDistance(plane, points[i]) > distance)) return false;
    }
  }
  return true;
}

COccluder::COccluder(IMemoryAllocator* allocator)
    : allocator_(allocator), pool_(poolStorage_), volumes_(volumeStorage_) {
  // The creator holds this first reference.
  refCount_ = 1;
}

COccluder* COccluder::Create(IMemoryAllocator* allocator) {
  if (allocator == nullptr) allocator = GetSystemAllocator();
  if (allocator == nullptr) return nullptr;
  void* block = allocator->AllocAligned(sizeof(COccluder), alignof(COccluder), kOccluderTag);
  if (block == nullptr) return nullptr;
  auto* occluder = new (block) COccluder(allocator);
  // The constructor leaves the records unset and firstFree_ null; without this call the pool could
  // hand out nothing.
  Reset(occluder);
  return occluder;
}

void COccluder::Destroy() {
  // Read before the destructor ends the object that holds it.
  IMemoryAllocator* allocator = allocator_;
  this->~COccluder();
  allocator->Free(this);
}

int32_t COccluder::IndexOf(const S_OCCLUDER_QUAD* record) const {
  if (record < pool_ || record >= pool_ + capacity_) return -1;
  return static_cast<int32_t>(record - pool_);
}

// --- record lists ---

void COccluder::Reset(COccluder* o) {
  for (uint32_t i = 0; i < o->capacity_; ++i) {
    S_OCCLUDER_QUAD& r = o->pool_[i];
    r.group = -1;
    r.loaded = 0;
    r.enabled = 0;
    // Chains the records in index order, so a fresh pool hands out 0, 1, 2 and so on. The last one
    // gets 0, the end mark.
    r.next = i + 1 < o->capacity_ ? 1 : 0;
    r.previous = i == 0 ? 0 : -1;
  }
  o->firstFree_ = o->pool_;
  o->firstUsed_ = nullptr;
  o->quadsInUse_ = 0;
  o->volumeCount_ = 0;
  o->built_ = 0;
}

S_OCCLUDER_QUAD* COccluder::AllocRecord(COccluder* o) {
  S_OCCLUDER_QUAD* r = o->firstFree_;
  if (r == nullptr) return nullptr;
  o->firstFree_ = Step(r, r->next);
  // A list head has previous 0; the second free record, now the head, still pointed back at r.
  if (o->firstFree_ != nullptr) o->firstFree_->previous = 0;
  // Links are relative to the record holding them, so each side needs its own Distance call. In a
  // pool of 256 they stay within -255 to 255 and fit an int16_t.
  r->next = Distance(r, o->firstUsed_);
  r->previous = 0;
  if (o->firstUsed_ != nullptr) o->firstUsed_->previous = Distance(o->firstUsed_, r);
  o->firstUsed_ = r;
  return r;
}

void COccluder::FreeRecord(COccluder* o, S_OCCLUDER_QUAD* r) {
  // Both neighbours are looked up before r's links are overwritten for the free list. The freed
  // record becomes the head there and is the next to be handed out. quadsInUse_ and built_ are
  // left to the caller.
  S_OCCLUDER_QUAD* next = Step(r, r->next);
  S_OCCLUDER_QUAD* previous = Step(r, r->previous);
  if (previous != nullptr) {
    previous->next = Distance(previous, next);
  } else {
    o->firstUsed_ = next;
  }
  if (next != nullptr) next->previous = Distance(next, previous);
  r->group = -1;
  r->previous = 0;
  r->next = Distance(r, o->firstFree_);
  if (o->firstFree_ != nullptr) o->firstFree_->previous = Distance(o->firstFree_, r);
  o->firstFree_ = r;
}

// --- loading ---

int32_t COccluder::Load(IInputStream* stream, COccluder* o) {
  if (stream == nullptr || o == nullptr) return -1;
  uint8_t header[kOccluderFileHeaderSize];
  if (stream->Read(header, 0, kOccluderFileHeaderSize) != kOccluderFileHeaderSize) return -1;
  if (std::memcmp(header, "_COQ", 4) != 0 || std::memcmp(header + 4, "0100", 4) != 0) return -1;
  uint32_t size, count;
  std::memcpy(&size, header + 8, 4);
  std::memcpy(&count, header + 12, 4);
  // The size word must cover the header and exactly count quads: two quads need 16 + 2 * 64 = 144.
  // The size test comes before the subtraction so that it cannot wrap, and the product is 64 bits
  // wide for the same reason. Nothing is allocated until all of this holds.
  if (count == 0 || size < kOccluderFileHeaderSize ||
      uint64_t{count} * kOccluderFileQuadSize != size - kOccluderFileHeaderSize ||
      count > o->capacity_ - o->quadsInUse_) {
    return -1;
  }
  int32_t group = -1;
  S_OCCLUDER_QUAD* last = nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    S_OCCLUDER_QUAD* r = AllocRecord(o);
    bool ok = r != nullptr;
    if (ok) {
      // A provisional name, the index of the file's first record, so that a failed load can find
      // its own records.
      if (group < 0) group = o->IndexOf(r);
      r->group = group;
      r->loaded = 1;
      r->enabled = 1;
      float corners[16] = {};
      ok = stream->Read(corners, 0, kOccluderFileQuadSize) == kOccluderFileQuadSize;
      for (int32_t c = 0; c < 4; ++c) {
        // The fourth float of each corner in the file is ignored and w set to 1.
        r->corners[c] = {corners[4 * c], corners[4 * c + 1], corners[4 * c + 2], 1.0f};
      }
      last = r;
    }
    if (!ok) {
      for (S_OCCLUDER_QUAD* q = o->firstUsed_; q != nullptr;) {
        // Fetched first, because FreeRecord relinks q into the free list.
        S_OCCLUDER_QUAD* next = Step(q, q->next);
        if (q->group == group) FreeRecord(o, q);
        q = next;
      }
      return -1;
    }
  }
  // The final name is the index of the last record read. Three quads loaded into an empty pool
  // take records 0, 1 and 2 under the provisional group 0, and the handle is 2.
  const int32_t handle = o->IndexOf(last);
  for (S_OCCLUDER_QUAD* q = o->firstUsed_; q != nullptr; q = Step(q, q->next)) {
    if (q->group == group) q->group = handle;
  }
  // Counted only once the whole file is in, so the rollback above has no count to undo.
  o->quadsInUse_ += count;
  o->built_ = 0;
  return handle;
}

// --- volumes ---

void COccluder::Update(COccluder* o, const S_CAMERA* camera) {
  if (o == nullptr || camera == nullptr) return;
  Frustum frustum;
  ExtractFrustumPlanes(&camera->viewProjection, &frustum);
  // Must come before the comparison, which covers the sign bits too.
  frustum.PrepareSignBits();
  // Only the frustum and built_ are checked, so a changed enabled flag takes effect at the next
  // rebuild.
  if (o->built_ != 0 && SameFrustum(frustum, o->frustum_)) return;
  o->frustum_ = frustum;
  o->BuildVolumes(camera->eye);
  o->built_ = 1;
  ++o->buildCount_;
}

void COccluder::BuildVolumes(const S_VECTOR4& eye) {
  volumeCount_ = 0;
  const S_VECTOR4& depthPlane = DepthPlane();
  for (S_OCCLUDER_QUAD* q = firstUsed_; q != nullptr; q = Step(q, q->next)) {
    if (q->enabled == 0) continue;
    const S_VECTOR4* c = q->corners;
    // The quad is tested as two triangles sharing the diagonal from corner 0 to 2, and is dropped
    // only when both are outside.
    if (TriangleOutside(frustum_, c[0], c[1], c[2]) && TriangleOutside(frustum_, c[0], c[2], c[3])) {
      continue;
    }
    // Cannot overrun: each record in use adds at most one volume, and both arrays have the same
    // capacity.
    S_OCCLUDER_VOLUME& v = volumes_[volumeCount_++];
    v = {};
    v.quad = q;
    // The near plane faces the viewer, so the negated distance grows with depth. The smallest of
    // the four corners becomes the key.
    v.depthKey = -PlaneDistance(depthPlane, c[0]);
    for (int32_t k = 1; k < 4; ++k) v.depthKey = std::fmin(v.depthKey, -PlaneDistance(depthPlane, c[k]));
  }

  // Nearest first; insertion keeps equal keys in list order and needs no
  // scratch memory.
  for (uint32_t i = 1; i < volumeCount_; ++i) {
    const S_OCCLUDER_VOLUME moving = volumes_[i];
    uint32_t j = i;
    for (; j > 0 && volumes_[j - 1].depthKey > moving.depthKey; --j) volumes_[j] = volumes_[j - 1];
    volumes_[j] = moving;
  }

  const S_VECTOR4 e{eye.x, eye.y, eye.z, 1.0f};
  for (uint32_t i = 0; i < volumeCount_; ++i) {
    S_OCCLUDER_VOLUME& v = volumes_[i];
    const S_VECTOR4* c = v.quad->corners;
    S_VECTOR4 quadPlane = PlaneThrough(c[0], c[1], c[2]);
    // The volume is the space behind the quad as seen from the eye: the
    // quad plane and the side planes face away from the eye on either side.
    if (PlaneDistance(quadPlane, e) >= 0.0f) {
      // Flipped so that the eye is on the negative side and the space behind the quad on the
      // positive one. The side planes use the same four edges in both branches with the corners
      // reversed, which keeps them facing inwards; planes 0 and 1 also trade edges.
      quadPlane = {-quadPlane.x, -quadPlane.y, -quadPlane.z, -quadPlane.w};
      v.planes[0] = PlaneThrough(e, c[1], c[0]);
      v.planes[1] = PlaneThrough(e, c[3], c[2]);
      v.planes[2] = PlaneThrough(e, c[0], c[3]);
      v.planes[3] = PlaneThrough(e, c[2], c[1]);
      v.planeOrder = 1;
    } else {
      v.planes[0] = PlaneThrough(e, c[2], c[3]);
      v.planes[1] = PlaneThrough(e, c[0], c[1]);
      v.planes[2] = PlaneThrough(e, c[3], c[0]);
      v.planes[3] = PlaneThrough(e, c[1], c[2]);
      v.planeOrder = 0;
    }
    v.planes[4] = quadPlane;
  }

  // A quad wholly inside a nearer quad's volume hides nothing more.
  for (uint32_t i = 0; i < volumeCount_; ++i) {
    if (volumes_[i].hidden != 0) continue;
    for (uint32_t j = i + 1; j < volumeCount_; ++j) {
      if (volumes_[j].hidden == 0 && IsPointSetOccluded(&volumes_[i], volumes_[j].quad->corners, 4, 0.0f)) {
        volumes_[j].hidden = 1;
      }
    }
  }
  uint32_t kept = 0;
  for (uint32_t i = 0; i < volumeCount_; ++i) {
    // Compacts in place without changing the order, since the queries stop early on ascending
    // depth keys.
    if (volumes_[i].hidden == 0) volumes_[kept++] = volumes_[i];
  }
  volumeCount_ = kept;
}

bool COccluder::IsSphereOccluded(const S_CE_SPHERE* sphere, const COccluder* o) {
  if (o == nullptr || sphere == nullptr || o->built_ == 0 || o->volumeCount_ == 0) return false;
  const S_VECTOR4& n = o->DepthPlane();
  const S_VECTOR4 centre{sphere->centre.x, sphere->centre.y, sphere->centre.z, 1.0f};
  // The point of the sphere closest to the viewer, one radius from the centre along the near
  // plane's normal.
  const S_VECTOR4 nearest{centre.x + sphere->radius * n.x, centre.y + sphere->radius * n.y,
                          centre.z + sphere->radius * n.z, 1.0f};
  const float depth = -PlaneDistance(n, nearest);
  // Volumes that start deeper than the sphere's nearest point cannot hide all of it, and with
  // sorted keys none after them can. A centre at depth 50 with radius 5 stops the walk at the
  // first key above 45.
  for (uint32_t i = 0; i < o->volumeCount_ && o->volumes_[i].depthKey <= depth; ++i) {
    if (IsPointSetOccluded(&o->volumes_[i], &centre, 1, sphere->radius)) return true;
  }
  return false;
}

bool COccluder::IsBoxOccluded(const COccluder* o, const S_ORIENTED_BOX* box) {
  if (o == nullptr || box == nullptr || o->built_ == 0 || o->volumeCount_ == 0) return false;
  const S_VECTOR4& n = o->DepthPlane();
  const S_VECTOR4 centre{box->centre.x, box->centre.y, box->centre.z, 1.0f};
  const float depth = -(PlaneDistance(n, centre) + BoxReach(n, *box));
  for (uint32_t i = 0; i < o->volumeCount_ && o->volumes_[i].depthKey <= depth; ++i) {
    bool hides = true;
    for (const S_VECTOR4& plane : o->volumes_[i].planes) {
      // Without a normal the distance is the same everywhere and says nothing about the box, so
      // the plane takes no part in the answer.
      if (plane.x == 0.0f && plane.y == 0.0f && plane.z == 0.0f) continue;
      // Tests the box's lowest point over the plane: a centre 3 above it with a reach of 2.2
      // leaves 0.8, which is inside.
      if (!(PlaneDistance(plane, centre) - BoxReach(plane, *box) > 0.0f)) {
        hides = false;
        break;
      }
    }
    if (hides) return true;
  }
  return false;
}

}  // namespace hxgl
