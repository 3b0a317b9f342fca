#pragma once
// The world sphere query's record: a sphere moved along a segment through
// the world, what the caller asks and what it gets back.
// S_CE_WORLD::CastSphere (collision_world.h) runs the query; the objects
// it may skip are chosen as for the ray query (ray_query.h).

#include <cstdint>

#include "engine/collision/ray_query.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

class S_CE_OBJECT;

// What a sphere query ended with.
enum CE_SPHERE_QUERY_ID : int32_t {
  CE_SPHERE_QUERY_REFUSED = -1,  // a coordinate, the direction, length or radius unusable; nothing looked at
  CE_SPHERE_QUERY_MISS = 0,
  CE_SPHERE_QUERY_HIT = 1,
};

// Start overlap modes.
inline constexpr uint8_t kCeSphereReportOverlaps = 0;  // an object the sphere starts in is hit at fraction 0
// ... unless the motion leads out of it (or along its surface): a sweep
// that starts touching a wall and moves away or along it is not stopped.
inline constexpr uint8_t kCeSphereSkipLeaving = 1;

struct S_CE_SPHERE_QUERY {
  S_VECTOR4 hitPoint;   // output: the point of the object the sphere touches first
  S_VECTOR4 hitNormal;  // output: unit, from that point towards the sphere's centre
  S_VECTOR4 origin;     // the centre where the sphere starts
  S_VECTOR4 direction;  // unit length; not read when the length is 0
  S_CE_OBJECT* hitObject;            // output: null without a hit
  ICollisionObjectVisitor* visitor;  // may be null
  uint32_t categoryMask;             // 0: no filter
  float length;                      // how far the centre moves (finite, >= 0)
  float radius;                      // finite, >= 0
  float hitDistance;                 // output: how far the centre moved before the touch
  float hitFraction;                 // output: hitDistance / length (0 for a length of 0)
  int32_t hitIndex;                  // output: the object's index in the world, -1 without a hit
  int32_t result;                    // output: CE_SPHERE_QUERY_ID
  uint8_t maskMode;                  // kCeRaySkipShared or kCeRayKeepShared
  uint8_t startOverlap;              // kCeSphereReportOverlaps or kCeSphereSkipLeaving
};

}  // namespace hxgl
