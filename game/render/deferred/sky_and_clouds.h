#pragma once
// The game's side of the stage sky: the turn of the sun and star sky for a
// time of day, a cloud plane kept centred on a point (the camera), and the
// builders of the sky plane, star and cloud shaders from "LHSQ" library
// blobs (the plain class, or the decorated one when the library declares
// accessories; reference count 1; null for another blob).

#include <cstdint>

#include "engine/core/math/matrix44.h"

namespace hxgl {
class CCloudPlane;
class CShader;
}  // namespace hxgl

// A rotation (translation 0, w 1) for a tilt a (radians; a of pi/2 tilts
// nothing), an hour of the day b (9.7 turns nothing, each hour turns the
// sky 30 degrees about the vertical) and a fraction c of a full turn added
// on top (c above 0.5 counts as c - 1). A point is turned by the hour
// first, then tilted.
void ComputeSunRotation(hxgl::S_MATRIX44* out, float a, float b, float c);

// The plane's grid centred on `centre` (x, y, z), its altitude
// centre.y + 0.12 g and its fade -((centre.y / (0.12 g) + 1) x 0.1 / g),
// where g is the plane's height parameter (its radius). Nothing for a null
// plane or one whose g is not above 0 (the fade divides by it).
void PlaceCloudPlane(hxgl::CCloudPlane* plane, const float centre[4]);

hxgl::CShader* CreateSkyPlaneShader(const void* bytes, uint32_t size);
hxgl::CShader* CreateStarShader(const void* bytes, uint32_t size);
hxgl::CShader* CreateCloudPlaneShader(const void* bytes, uint32_t size);
