#include "engine/collision/pairs/ray_casts.h"

#include <cmath>

#include "engine/collision/pairs/float4_ops.h"
#include "engine/collision/pairs/geometry.h"
#include "engine/collision/pairs/line_primitives.h"

namespace hxgl {

namespace {

using ce::Add;
using ce::Direction;
using ce::Dot;
using ce::Mul;
using ce::Point;
using ce::Sub;

void HitAlong(S_VECTOR4* hit, const S_CE_RAY* ray, float t) {
  *hit = Point(Add(ray->origin, Mul(ray->dir, t)));
}

// Where the ray's line leaves the sphere (the far root), for an origin
// inside the sphere or inside a capsule that the sphere closes.
bool SphereExit(S_VECTOR4* hit, S_VECTOR4* normal, const S_CE_SPHERE* sphere,
                const S_CE_RAY* ray) {
  const S_VECTOR4 d = Sub(sphere->centre, ray->origin);
  const float tc = Dot(d, ray->dir);
  const S_VECTOR4 off = Sub(Mul(ray->dir, tc), d);
  const float k2 = sphere->radius * sphere->radius - Dot(off, off);
  if (k2 < 0.0f) return false;
  const float t = tc + std::sqrt(k2);
  if (t < -kCeTiny) return false;
  HitAlong(hit, ray, t);
  *normal = ce::UnitOrZero(Sub(*hit, sphere->centre));
  return true;
}

// The measures both round casts share: the origin against the bottom end
// and the side quadratic A t^2 + B t + C.
struct RoundRay {
  S_VECTOR4 bottom;
  float y0;      // height of the origin above the bottom end
  float rho;     // distance of the origin from the axis line
  float q;       // a . u
  float a, b, c;  // the side quadratic
  float disc;
  float top;  // 2h

  RoundRay(const S_CE_CYLINDER* shape, const S_CE_RAY* ray) {
    bottom = Sub(shape->centre, Mul(shape->axis, shape->halfHeight));
    const S_VECTOR4 rel = Sub(ray->origin, bottom);
    y0 = Dot(shape->axis, rel);
    const S_VECTOR4 e = Sub(rel, Mul(shape->axis, y0));
    rho = std::sqrt(Dot(e, e));
    const S_VECTOR4 eHat = rho > 0.0f ? Mul(e, 1.0f / rho) : S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
    const float p = Dot(eHat, ray->dir);
    q = Dot(shape->axis, ray->dir);
    a = p * p + (1.0f - (q * q + p * p));
    b = 2.0f * rho * p;
    c = rho * rho - shape->radius * shape->radius;
    disc = b * b - 4.0f * a * c;
    top = 2.0f * shape->halfHeight;
  }
  bool Parallel() const { return std::fabs(a) <= kCeEpsilon || disc < 0.0f; }
  bool Between() const { return y0 > 0.0f && y0 < top; }
  // The two side crossings.
  void Roots(float* t1, float* t2) const {
    const float s = std::sqrt(disc);
    *t1 = -(b + s) / (2.0f * a);
    *t2 = -(b - s) / (2.0f * a);
  }
};

// Steps 5 and 6 of the side cast: the heights clamped onto the caps and
// the crossing chosen. Writes the chosen parameter and its clamped height.
void ChooseCrossing(const RoundRay& rr, float t1, float t2, float* t, float* height) {
  float yc1 = std::fmin(std::fmax(rr.y0 + rr.q * t1, 0.0f), rr.top);
  float yc2 = std::fmin(std::fmax(rr.y0 + rr.q * t2, 0.0f), rr.top);
  if (std::fabs(rr.q) > kCeEpsilon) {
    t1 = (yc1 - rr.y0) / rr.q;
    t2 = (yc2 - rr.y0) / rr.q;
  }
  if (t1 >= -kCeTiny && t1 < t2) {
    *t = t1;
    *height = yc1;
  } else if (t2 > -kCeTiny) {
    *t = t2;
    *height = yc2;
  } else {
    *t = t1;
    *height = yc1;
  }
}

S_VECTOR4 RadialNormal(const S_CE_CYLINDER* shape, const RoundRay& rr, const S_VECTOR4& hit) {
  const S_VECTOR4 onAxis =
      Add(rr.bottom, Mul(shape->axis, Dot(shape->axis, Sub(hit, rr.bottom))));
  return ce::UnitOrZero(Sub(hit, onAxis));
}

bool CylinderCast(S_CE_ROUNDHIT* out, const S_CE_CYLINDER* shape, const S_CE_RAY* ray) {
  const RoundRay rr(shape, ray);
  out->inside = rr.rho <= shape->radius + kCeTiny && -kCeTiny < rr.y0 && rr.y0 < rr.top + kCeTiny;
  if (rr.Parallel()) {
    if (rr.rho > shape->radius) return false;
    // Below the bottom: the bottom cap; above the top: the top cap; between
    // the caps: the cap the ray points at.
    const int32_t end = rr.y0 <= 0.0f ? 0 : (rr.y0 >= rr.top || rr.q > 0.0f ? 1 : 0);
    S_VECTOR4 plane;
    CapsuleEndPlane(&plane, shape, end);
    return IntersectRayPlane(&out->point, &out->normal, &plane, ray);
  }
  float t1, t2;
  rr.Roots(&t1, &t2);
  if (t1 < -kCeTiny && t2 < -kCeTiny) return false;
  const float y1 = rr.y0 + rr.q * t1, y2 = rr.y0 + rr.q * t2;
  if (y1 > rr.top + kCeTiny && y2 > rr.top + kCeTiny) return false;
  if (y1 < -kCeTiny && y2 < -kCeTiny) return false;
  float t, height;
  ChooseCrossing(rr, t1, t2, &t, &height);
  HitAlong(&out->point, ray, t);
  if (height == 0.0f) {
    out->normal = Mul(shape->axis, -1.0f);
  } else if (height == rr.top) {
    out->normal = Direction(shape->axis);
  } else {
    out->normal = RadialNormal(shape, rr, out->point);
  }
  return true;
}

// The end sphere hit on `end`'s side: the exit point when the origin lies
// inside the capsule, else the entry point.
bool CapsuleEndHit(S_CE_ROUNDHIT* out, const S_CE_CAPSULE* shape, int32_t end,
                   const S_CE_RAY* ray) {
  S_CE_SPHERE sphere;
  CapsuleEndSphere(&sphere, shape, end);
  if (out->inside != 0) return SphereExit(&out->point, &out->normal, &sphere, ray);
  return RayCastSphere(&out->point, &out->normal, &sphere, ray);
}

// The ray's line passes within r of the end sphere and the sphere is not
// behind an origin outside it.
bool TouchesEndSphere(const S_CE_CAPSULE* shape, int32_t end, const S_CE_RAY* ray) {
  S_CE_SPHERE sphere;
  CapsuleEndSphere(&sphere, shape, end);
  const S_VECTOR4 d = Sub(sphere.centre, ray->origin);
  const float r2 = sphere.radius * sphere.radius;
  if (Dot(d, d) <= r2) return true;
  const float tc = Dot(d, ray->dir);
  if (tc < 0.0f) return false;
  const S_VECTOR4 off = Sub(Mul(ray->dir, tc), d);
  return Dot(off, off) <= r2;
}

bool CapsuleCast(S_CE_ROUNDHIT* out, const S_CE_CAPSULE* shape, const S_CE_RAY* ray) {
  const RoundRay rr(shape, ray);
  out->inside = CapsuleContainsPoint(shape, &ray->origin) ? 1 : 0;
  if (rr.Parallel()) {
    if (rr.rho > shape->radius) return false;
    // From outside: the end on the origin's side; from inside: the end
    // the ray points at, where it leaves.
    int32_t end;
    if (out->inside != 0) {
      end = rr.q > 0.0f ? 1 : 0;
    } else {
      end = rr.y0 <= kCeTiny ? 0 : 1;
    }
    return CapsuleEndHit(out, shape, end, ray);
  }
  float t1, t2;
  rr.Roots(&t1, &t2);
  if (t1 < -kCeTiny && t2 < -kCeTiny) return false;
  const float y1 = rr.y0 + rr.q * t1, y2 = rr.y0 + rr.q * t2;
  const bool reachesSide = (y1 <= rr.top + kCeTiny || y2 <= rr.top + kCeTiny) &&
                           (y1 >= -kCeTiny || y2 >= -kCeTiny);
  if (!reachesSide && !TouchesEndSphere(shape, 0, ray) && !TouchesEndSphere(shape, 1, ray)) {
    return false;
  }
  float t, height;
  if (out->inside != 0) {
    // From inside the ray leaves through the side or through the end
    // sphere beyond which it leaves the side's cylinder.
    t = t2;
    height = rr.y0 + rr.q * t2;
  } else {
    ChooseCrossing(rr, t1, t2, &t, &height);
  }
  if (height > 0.0f && height < rr.top) {
    HitAlong(&out->point, ray, t);
    out->normal = RadialNormal(shape, rr, out->point);
    return true;
  }
  return CapsuleEndHit(out, shape, height > 0.0f ? 1 : 0, ray);
}

bool Report(S_VECTOR4* hit, S_VECTOR4* normal, const S_CE_ROUNDHIT& r, bool ok) {
  if (!ok) return false;
  *hit = Point(r.point);
  *normal = Direction(r.normal);
  return true;
}

}  // namespace

bool RayCastBox(S_VECTOR4* hit, S_VECTOR4* normal, const S_ORIENTED_BOX* box,
                const S_CE_RAY* ray) {
  S_CE_RAYHIT r;
  if (!IntersectRayBox(box, &r, ray)) return false;
  HitAlong(hit, ray, r.t);
  *normal = Direction(r.normal);
  return true;
}

bool RayCastSphere(S_VECTOR4* hit, S_VECTOR4* normal, const S_CE_SPHERE* sphere,
                   const S_CE_RAY* ray) {
  const S_VECTOR4 d = Sub(sphere->centre, ray->origin);
  const float tc = Dot(d, ray->dir);
  const float r2 = sphere->radius * sphere->radius;
  const bool inside = Dot(d, d) <= r2;
  if (tc < -kCeTiny && !inside) return false;
  const S_VECTOR4 off = Sub(Mul(ray->dir, tc), d);
  const float d2 = Dot(off, off);
  if (d2 - r2 > 0.0f) return false;
  const float k = std::sqrt(r2 - d2);
  HitAlong(hit, ray, inside ? tc + k : tc - k);
  *normal = ce::UnitOrZero(Sub(*hit, sphere->centre));
  return true;
}

bool RayCastCylinder(S_VECTOR4* hit, S_VECTOR4* normal, const S_CE_CYLINDER* cylinder,
                     const S_CE_RAY* ray) {
  S_CE_ROUNDHIT r;
  const bool ok = CylinderCast(&r, cylinder, ray);
  return Report(hit, normal, r, ok);
}

bool RayCastCapsule(S_VECTOR4* hit, S_VECTOR4* normal, const S_CE_CAPSULE* capsule,
                    const S_CE_RAY* ray) {
  S_CE_ROUNDHIT r;
  const bool ok = CapsuleCast(&r, capsule, ray);
  return Report(hit, normal, r, ok);
}

bool RayCastTriangle(S_VECTOR4* hit, S_VECTOR4* normal, const S_PLANE_TRIANGLE* tri,
                     const S_CE_RAY* ray) {
  S_VECTOR4 at;
  if (!IntersectRayTriangle(&at, tri, ray)) return false;
  *hit = Point(at);
  *normal = Direction(tri->plane);
  return true;
}

bool RayHitsAabb(const S_CE_AABB* bounds, const S_CE_RAY* ray) {
  S_CE_RAYHIT r;
  return IntersectRayAabb(ray, &r, bounds);
}

bool RayCastAabb(S_VECTOR4* hit, S_VECTOR4* normal, const S_CE_AABB* bounds,
                 const S_CE_RAY* ray) {
  S_CE_RAYHIT r;
  if (!IntersectRayAabb(ray, &r, bounds)) return false;
  HitAlong(hit, ray, r.t);
  *normal = Direction(r.normal);
  return true;
}

bool RayHitsBox(const S_ORIENTED_BOX* box, const S_CE_RAY* ray) {
  S_CE_RAYHIT r;
  return IntersectRayBox(box, &r, ray);
}

}  // namespace hxgl
