// Terrain visibility: display lists, the quadtree walk that fills them,
// the morph classification of a patch and the removal of occluded patches.
//
// Sections:
//   1. The list
//   2. Building a list
//   3. Morph classes
//   4. Occluded patches

#include "engine/scene/terrain/terrain_display_list.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <new>

#include "engine/core/memory/dx9_system.h"
#include "engine/core/threads/shadow_cascade_set.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/scene/occluder.h"
#include "engine/scene/terrain/terrain.h"

namespace hxgl {

namespace {

// Selects the terrain patches a camera sees and keeps them in a list of fixed capacity.
// BuildDisplayList takes the frustum and a horizontal view direction into terrain space, stores
// the distance plane and level-of-detail range in the list, then walks the quadtree from the root,
// adding a patch where a node is far enough away or a leaf. ClassifyPatch and RemoveOccluded work
// on a built list: one applies the walk's range rule again to find a patch's morph class, the
// other drops entries hidden by an occluder. Entries point into the terrain's arrays, so the
// terrain must outlive their use.
constexpr AllocTag kListTag = MakeAllocTag(ALLOC_KIND_TEMPORARY_TABLE);
// The smallest half height a node box is given, so that a flat patch still
// has a volume for the occluder test.
constexpr float kFlatHalfHeight = 1.1920929e-05f;
// Deeper than any quadtree over float coordinates; a malformed chain of
// nodes stops here instead of exhausting the stack.
constexpr int32_t kMaxVisitDepth = 64;

// Indexed by the list's quadrant: bit 0 for a view towards negative x, bit 1 for negative z.
// Opposite directions visit the children in exactly reversed order, as rows 0 and 3 or 1 and 2
// show.
constexpr uint8_t kChildOrder[4][4] = {{0, 1, 2, 3}, {1, 3, 0, 2}, {2, 0, 3, 1}, {3, 2, 1, 0}};

float Dot4(const S_VECTOR4& a, const float b[4]) { return a.x * b[0] + a.y * b[1] + a.z * b[2] + a.w * b[3]; }

// A plane (row vector) taken through the transpose of m: p' = p m^T, so
// that p' . x = p . (x m) for a point x of the space m maps from.
S_VECTOR4 PlaneThroughTranspose(const S_VECTOR4& p, const S_MATRIX44& m) {
  S_VECTOR4 out;
  float* o = &out.x;
  // Each component is p times one row of m. For a translation of 5 along z, the plane (0, 0, 1,
  // -2) becomes (0, 0, 1, 3), since (z + 5) - 2 = z + 3.
  for (int32_t r = 0; r < 4; ++r) o[r] = p.x * m.m[r][0] + p.y * m.m[r][1] + p.z * m.m[r][2] + p.w * m.m[r][3];
  return out;
}

struct TerrainFrustum {
  S_VECTOR4 planes[6];
  S_VECTOR4 abs[6];
};

// Inner sides are positive and the view looks down negative z. A field of view of 90 degrees gives
// t = 1 and sb = 0.707, so plane 2 is (0, 0.707, -0.707, 0). Taking the planes to terrain space
// once spares transforming each node's box.
void BuildTerrainFrustum(const S_CAMERA& camera, const S_MATRIX44& world, TerrainFrustum* out) {
  const float t = std::tan(camera.fieldOfView * 0.5f);
  const float ta = std::fabs(camera.aspect) * t;
  const float sa = 1.0f / std::sqrt(1.0f + ta * ta), sb = 1.0f / std::sqrt(1.0f + t * t);
  const S_VECTOR4 view[6] = {{sa, 0, -ta * sa, 0}, {-sa, 0, -ta * sa, 0}, {0, sb, -t * sb, 0},
                             {0, -sb, -t * sb, 0}, {0, 0, 1, camera.farPlane}, {0, 0, -1, -camera.nearPlane}};
  S_MATRIX44 worldView;
  MatrixMultiply4x4(&worldView, &world, &camera.view);
  for (int32_t k = 0; k < 6; ++k) {
    out->planes[k] = PlaneThroughTranspose(view[k], worldView);
    out->abs[k] = {std::fabs(out->planes[k].x), std::fabs(out->planes[k].y), std::fabs(out->planes[k].z), 0.0f};
  }
}

// The comparison is exact, so a matrix off by rounding counts as not identity and merely costs the
// inverse in BuildDisplayList.
bool IsIdentity(const S_MATRIX44& m) {
  for (int32_t r = 0; r < 4; ++r) {
    for (int32_t c = 0; c < 4; ++c) {
      if (m.m[r][c] != (r == c ? 1.0f : 0.0f)) return false;
    }
  }
  return true;
}

// The constructor picks the child order from list->quadrant, so the list's view fields must be
// filled in before a walk is made.
class CTerrainWalk {
 public:
  CTerrainWalk(const CTerrain& terrain, const TerrainFrustum& frustum, CTerrainDisplayList* list)
      : terrain_(terrain), frustum_(frustum), list_(list), order_(kChildOrder[list->quadrant]) {}

  // r is the range of the node's own level and halves with each step down: a root range of 400
  // means 200 for its children and 100 for theirs. Three children recurse and the fourth continues
  // the loop, which keeps the stack shallow.
  void Visit(const S_TERRAIN_NODE* node, float r, int32_t depth) {
    while (node != nullptr && depth < kMaxVisitDepth) {
      const bool inner = (node->flags & kTerrainNodeInner) != 0;
      const bool noGeometry = (node->flags & kTerrainNodeNoGeometry) != 0;
      if (!inner && noGeometry) return;
      // Rejecting a node drops its whole subtree, so a node's box has to enclose its children's.
      if (Outside(*node)) return;
      const float along = Dot4(list_->front, node->centre);
      // Half the box's length along the horizontal view direction. With front (0.6, 0, 0.8), half
      // extents of 10 and a centre at 50, reach is 14 and the box spans 36 to 64.
      const float reach = list_->frontAbs.x * node->halfExtents[0] + list_->frontAbs.z * node->halfExtents[2];
      const float n = along - reach, f = along + reach;
      // An inner node without geometry is split whatever its distance, and a leaf is taken
      // whatever its distance.
      if (!noGeometry && (!inner || n >= r)) {
        Add(node, n, f);
        return;
      }
      S_TERRAIN_NODE* const* children = TerrainNodeChildren(node);
      if (children == nullptr) return;
      r *= 0.5f;
      ++depth;
      for (int32_t k = 0; k < 3; ++k) Visit(children[order_[k]], r, depth);
      node = children[order_[3]];
    }
  }

 private:
  // Planes in the order 0, 1, 2, 3, 5, 4: the sides, then near, then far.
  bool Outside(const S_TERRAIN_NODE& node) const {
    static constexpr int32_t kOrder[6] = {0, 1, 2, 3, 5, 4};
    for (const int32_t k : kOrder) {
      const S_VECTOR4& a = frustum_.abs[k];
      // The value at the box corner farthest along the plane's normal. If even that is not
      // positive the box is wholly outside, while a box beyond a frustum corner can still pass.
      const float d = Dot4(frustum_.planes[k], node.centre) + a.x * node.halfExtents[0] +
                      a.y * node.halfExtents[1] + a.z * node.halfExtents[2];
      if (d <= 0.0f) return true;
    }
    return false;
  }

  void Add(const S_TERRAIN_NODE* node, float n, float f) {
    // A full list drops further patches silently, as does a node whose patch index is out of
    // range.
    if (list_->count >= list_->capacity || node->patch >= terrain_.counts.patches) return;
    list_->entries[list_->count++] = {node, &terrain_.patches[node->patch], n, f};
  }

  const CTerrain& terrain_;
  const TerrainFrustum& frustum_;
  CTerrainDisplayList* list_;
  const uint8_t* order_;
};

}  // namespace

// --- 1. The list ---

CTerrainDisplayList* CTerrainDisplayList::Create(IMemoryAllocator* allocator, uint32_t capacity) {
  if (allocator == nullptr) allocator = GetSystemAllocator();
  if (allocator == nullptr) return nullptr;
  // List and entries share one block. Rounding the head up to 16 keeps the entries on a 16-byte
  // boundary: 200 bytes would become 208.
  const uint64_t head = (sizeof(CTerrainDisplayList) + 15) / 16 * 16;
  const uint64_t total = head + uint64_t{sizeof(S_TERRAIN_LIST_ENTRY)} * capacity;
  // The sum is made in 64 bits and checked before it is narrowed to the allocator's 32-bit size.
  if (total > 0x7FFFFFFF) return nullptr;
  auto* block = static_cast<uint8_t*>(allocator->AllocAlignedZeroed(static_cast<uint32_t>(total), 16, kListTag));
  if (block == nullptr) return nullptr;
  auto* list = new (block) CTerrainDisplayList();
  list->allocator = allocator;
  list->capacity = capacity;
  list->morphStart = std::bit_cast<float>(0x3F2AAAABu);  // 2/3
  list->entries = reinterpret_cast<S_TERRAIN_LIST_ENTRY*>(block + head);
  return list;
}

void CTerrainDisplayList::Destroy() {
  // Read before the destructor ends the object's lifetime, because the block is freed through it.
  IMemoryAllocator* owner = allocator;
  this->~CTerrainDisplayList();
  owner->Free(this);
}

void CTerrainDisplayList::SetMorphStartFraction(float fraction) {
  morphStart = fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
}

// --- 2. Building a list ---

float CTerrain::GetLodDistance(const CTerrain* terrain, float screenFactor, float fovy) {
  if (terrain == nullptr || !(screenFactor > 0.0f)) return FLT_MAX;
  // A leaf patch size of 8, a 90 degree view and a factor of 0.5 give 8 / (1 * 2 * 0.5) = 8.
  return terrain->parameters.leafPatchSize / (std::tan(fovy * 0.5f) * 2.0f * screenFactor);
}

bool CTerrain::BuildDisplayList(const S_MATRIX44* worldMatrix, CTerrainDisplayList* list, const CTerrain* terrain,
                                const S_CAMERA* camera, float lodScale) {
  if (list == nullptr) return false;
  // Missing inputs and a terrain without data return true and leave the list untouched.
  if (terrain == nullptr || camera == nullptr || worldMatrix == nullptr) return true;
  if (terrain->counts.vertexBytes == 0 && terrain->counts.indexBytes == 0) return true;

  TerrainFrustum frustum;
  BuildTerrainFrustum(*camera, *worldMatrix, &frustum);
  float range;
  // The lowest range makes the root pass the distance test at once, giving the coarsest patches. A
  // scale not above 0, or NaN, gives a range so large that the walk goes on to the leaves.
  if (lodScale == FLT_MAX) {
    range = -FLT_MAX;
  } else if (!(lodScale > 0.0f)) {
    range = FLT_MAX;
  } else {
    // With depth 4, leaf size 8, a 90 degree view and scale 0.5 the root range is 8 * 8 / 1 = 64.
    // Halved three times it is 8, the GetLodDistance of the same inputs, at the level above the
    // leaves.
    range = std::ldexp(1.0f, static_cast<int32_t>(terrain->parameters.depth) - 1) *
            terrain->parameters.leafPatchSize / (std::tan(camera->fieldOfView * 0.5f) * 2.0f * lodScale);
  }

  list->count = 0;
  list->camera = *camera;
  list->world = *worldMatrix;
  list->flags = IsIdentity(*worldMatrix) ? 0 : kTerrainListWorldNotIdentity;
  // The near plane's normal points along the view, here already in terrain space.
  const S_VECTOR4& back = frustum.planes[5];
  const float length = std::sqrt(back.x * back.x + back.z * back.z);
  // Looking straight down there is no horizontal direction: the zero plane
  // puts every patch at distance 0.
  const float nx = length > 0.0f ? back.x / length : 0.0f;
  const float nz = length > 0.0f ? back.z / length : 0.0f;
  // The distance plane is compared with node boxes in terrain space, so the eye has to be there
  // too. If the matrix has no inverse the eye stays as it was.
  S_VECTOR4 eye = camera->eye;
  if ((list->flags & kTerrainListWorldNotIdentity) != 0) {
    S_MATRIX44 inverse;
    if (MatrixInverseAffine(worldMatrix, &inverse) != nullptr) {
      const S_VECTOR4 point{eye.x, eye.y, eye.z, 1.0f};
      Vec3TransformCoord(&eye, &inverse, &point);
    }
  }
  // The last component makes the distance 0 at the eye. With y left out, height does not affect
  // the level of detail.
  list->front = {nx, 0.0f, nz, -(eye.x * nx + eye.z * nz)};
  list->frontAbs = {std::fabs(nx), 0.0f, std::fabs(nz), 0.0f};
  list->quadrant = (back.x < 0.0f ? 1u : 0u) | (back.z < 0.0f ? 2u : 0u);
  list->rootRange = range;
  CTerrainWalk(*terrain, frustum, list).Visit(terrain->Root(), range, 0);
  return true;
}

// --- 3. Morph classes ---

int32_t CTerrainDisplayList::ClassifyPatch(int32_t level, const CTerrainDisplayList* list, S_VECTOR4* out,
                                           uint32_t i) {
  if (list == nullptr || out == nullptr) return 0;
  const float fraction = list->morphStart;
  // s is the range of the parent level and h that of the patch's own level, the band in which the
  // walk picks this level. A root range of 400 at level 2 gives s = 200 and h = 100.
  const float s = std::ldexp(2.0f, -level) * list->rootRange;
  const float h = 0.5f * s;
  const float m = h + (s - h) * fraction;
  const float w = s - m;
  float k = 0.0f, o = 0.0f;
  // The plane yields 0 at distance m and 1 at s. With s = 200, h = 100 and fraction 0.5, m is 150,
  // k is 0.02 and o is -3. At fraction 1 the band is empty and the plane stays zero.
  if (w > 0.0f) {
    k = 1.0f / w;
    o = -m * k;
  }
  const S_VECTOR4& front = list->front;
  *out = {front.x * k, 0.0f, front.z * k, front.w * k + o};
  // The plane depends on the level alone, so it is written even when the index is out of range.
  if (i >= list->count) return 0;
  const S_TERRAIN_LIST_ENTRY& entry = list->entries[i];
  // 3 means the patch lies wholly beyond the band, 1 wholly before the morph starts, and 2 that it
  // reaches into the morph.
  if (s <= entry.nearDistance) return 3;
  if ((1.0f - fraction) * h + fraction * s > entry.farDistance) return 1;
  return 2;
}

// --- 4. Occluded patches ---

void MakeTerrainBoxTransform(S_TERRAIN_BOX_TRANSFORM* out, const COccluder* occluder, bool transformFlag,
                             const S_MATRIX44* matrix) {
  out->occluder = occluder;
  out->transformed = transformFlag && matrix != nullptr ? 1 : 0;
  if (out->transformed == 0) {
    out->axes[0] = {1, 0, 0, 0};
    out->axes[1] = {0, 1, 0, 0};
    out->axes[2] = {0, 0, 1, 0};
    out->translation = {0, 0, 0, 1};
    out->lengths = {1, 1, 1, 1};
    return;
  }
  float* lengths = &out->lengths.x;
  for (int32_t r = 0; r < 3; ++r) {
    const float* row = matrix->m[r];
    // Scale and direction are kept apart because the box needs unit axes and scaled half extents.
    // A row (0, 0, 3) gives length 3 and axis (0, 0, 1); a zero row gives a zero axis instead of a
    // division by zero.
    const float length = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
    lengths[r] = length;
    const float inverse = length > 0.0f ? 1.0f / length : 0.0f;
    out->axes[r] = {row[0] * inverse, row[1] * inverse, row[2] * inverse, row[3]};
  }
  lengths[3] = 1.0f;
  out->translation = {matrix->m[3][0], matrix->m[3][1], matrix->m[3][2], matrix->m[3][3]};
}

void MakeTerrainNodeBox(const S_TERRAIN_BOX_TRANSFORM* transform, const S_TERRAIN_NODE* node, S_ORIENTED_BOX* out) {
  float ey = node->halfExtents[1];
  if (std::fabs(ey) < kFlatHalfHeight) ey = kFlatHalfHeight;
  *out = {{node->centre[0], node->centre[1], node->centre[2], 0.0f},
          {1, 0, 0, 0},
          {0, 1, 0, 0},
          {0, 0, 1, 0},
          {node->halfExtents[0], ey, node->halfExtents[2], 0.0f}};
  if (transform->transformed == 0) return;
  // The centre goes through the whole matrix (axes times lengths): through
  // the normalised rows alone a scaled terrain's boxes would be misplaced.
  const S_VECTOR4* a = transform->axes;
  const S_VECTOR4& len = transform->lengths;
  const float c[3] = {node->centre[0] * len.x, node->centre[1] * len.y, node->centre[2] * len.z};
  out->centre = {c[0] * a[0].x + c[1] * a[1].x + c[2] * a[2].x + transform->translation.x,
                 c[0] * a[0].y + c[1] * a[1].y + c[2] * a[2].y + transform->translation.y,
                 c[0] * a[0].z + c[1] * a[1].z + c[2] * a[2].z + transform->translation.z, 0.0f};
  out->axis_x = {a[0].x, a[0].y, a[0].z, 0.0f};
  out->axis_y = {a[1].x, a[1].y, a[1].z, 0.0f};
  out->axis_z = {a[2].x, a[2].y, a[2].z, 0.0f};
  // With an x scale of 3 and a translation of 5, a centre at 10 lands at 35 and a half extent of 4
  // becomes 12.
  out->half_extents = {out->half_extents.x * len.x, out->half_extents.y * len.y, out->half_extents.z * len.z, 0.0f};
}

void CTerrainDisplayList::RemoveOccluded(const S_TERRAIN_BOX_TRANSFORM* transform, CTerrainDisplayList* list) {
  if (transform == nullptr || list == nullptr) return;
  uint32_t kept = 0;
  for (uint32_t i = 0; i < list->count; ++i) {
    S_ORIENTED_BOX box;
    MakeTerrainNodeBox(transform, list->entries[i].node, &box);
    // Survivors move down in place and keep their order; kept never passes i, so no unread entry
    // is overwritten. If entries 1 and 3 of five are hidden, 0, 2 and 4 end at 0, 1 and 2, so
    // indices taken earlier no longer hold.
    if (!COccluder::IsBoxOccluded(transform->occluder, &box)) list->entries[kept++] = list->entries[i];
  }
  list->count = kept;
}

}  // namespace hxgl
