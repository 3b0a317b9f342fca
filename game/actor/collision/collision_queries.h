#pragma once
// The game's questions to its collision world: what a segment hits first
// (ground heights, camera lines, deployment, characters' line checks),
// which stage objects such a query looks at (the visitors), and whether a
// sphere lies in a view frustum.
//
// Ray casts run under the collision context's lock and remember their
// last four answers, because the same segment is often asked several times
// in one frame by different callers; an answer is reused only for the same
// key and the same kind of visitor (each accepts other objects), and the
// collision step and the clearing of every object forget them.

#include <cstdint>

#include "engine/collision/ray_query.h"
#include "engine/core/math/vector4.h"

namespace hxgl {
struct S_MATRIX44;
}  // namespace hxgl

struct CollisionWorldContext;

// The kinds the stage's collision objects take (2, 3 and 11): the only
// objects the visitors ever accept, and the camera rays' kind mask.
inline constexpr uint32_t kStageCollisionKindBits = 0x80cu;
// Every kind.
inline constexpr int32_t kAllCollisionKinds = 4095;

// The first object a segment hits: its game id, with the hit point (w 1)
// and surface normal; -1 when nothing is hit, for a segment of no length
// (within 1.1920929e-5), a NaN in its start, direction or length, or
// without a collision world. `key` restricts the objects to those whose
// kind bit it names (0: every kind); `visitor` may be null.
int32_t CastRay(hxgl::S_VECTOR4* hitPoint, hxgl::S_VECTOR4* hitNormal, const hxgl::S_VECTOR4* start,
                const hxgl::S_VECTOR4* direction, float length, int32_t key,
                hxgl::ICollisionObjectVisitor* visitor);
// CastRay for a caller that holds the context lock already.
int32_t CastRayUnlocked(CollisionWorldContext* context, hxgl::ICollisionObjectVisitor* visitor,
                        const hxgl::S_VECTOR4* direction, hxgl::S_VECTOR4* hitPoint, hxgl::S_VECTOR4* hitNormal,
                        const hxgl::S_VECTOR4* start, float length, int32_t key);
int32_t CastRayAllKinds(hxgl::S_VECTOR4* hitPoint, hxgl::S_VECTOR4* hitNormal, const hxgl::S_VECTOR4* start,
                        const hxgl::S_VECTOR4* direction, float length);
// The unit direction (w 0) of the segment from `origin` to `target`, and
// its length; a segment of no length keeps a zero direction (a cast
// refuses it by its length).
float SegmentDirection(const hxgl::S_VECTOR4* target, const hxgl::S_VECTOR4* origin, hxgl::S_VECTOR4* direction);
// The segment from `origin` to `target`.
int32_t CastRayBetween(const hxgl::S_VECTOR4* target, const hxgl::S_VECTOR4* origin, hxgl::S_VECTOR4* hitPoint,
                       hxgl::S_VECTOR4* hitNormal, int32_t key, hxgl::ICollisionObjectVisitor* visitor);
int32_t CastRayBetweenAllKinds(const hxgl::S_VECTOR4* target, const hxgl::S_VECTOR4* origin,
                               hxgl::S_VECTOR4* hitPoint, hxgl::S_VECTOR4* hitNormal);

// Whether a ray cast's answer names an object (an id 0..1023).
inline bool IsCollisionHit(int32_t id) { return id >= 0 && id < 1024; }

// The visitors, built on the stack around one query. Each accepts only a
// stage object (kind 2, 3 or 11) whose owner number names an object of
// the active stage object set, and then by that object's parameters:
// characters' lines stop at objects that block characters, camera lines
// at those that block the camera, deployment heights at every object but
// those of height kind 2, ground heights at those of height kind 1.
class CCharaVisitor : public hxgl::ICollisionObjectVisitor {
 public:
  int32_t Visit(hxgl::S_CE_OBJECT* object) override;
};
class CCameraVisitor : public hxgl::ICollisionObjectVisitor {
 public:
  int32_t Visit(hxgl::S_CE_OBJECT* object) override;
};
class CDeployVisitor : public hxgl::ICollisionObjectVisitor {
 public:
  int32_t Visit(hxgl::S_CE_OBJECT* object) override;
};
class CHeightVisitor : public hxgl::ICollisionObjectVisitor {
 public:
  int32_t Visit(hxgl::S_CE_OBJECT* object) override;
};

// Six planes (a, b, c, d), normals pointing inwards: left, right, top,
// bottom, near, far.
struct ViewFrustumPlanes {
  hxgl::S_VECTOR4 planes[6];
};

// False when the sphere lies wholly outside one of the planes; true for a
// null frustum.
bool IsSphereInFrustum(const hxgl::S_VECTOR4* centre, const ViewFrustumPlanes* frustum, float radius);
// The planes of a view-projection matrix (row vectors: clip = p x M),
// each scaled so its normal has unit length.
void ExtractFrustumPlanes(const hxgl::S_MATRIX44* matrix, ViewFrustumPlanes* out);
