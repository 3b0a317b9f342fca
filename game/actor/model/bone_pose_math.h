#pragma once
// Small vector steps the weapon adjusters (rope and grip) share on bone
// world matrices (row vectors: rows 0..2 the axes, row 3 the translation).

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"

inline constexpr float kBoneShortVector = 1.1920929e-5f;

hxgl::S_VECTOR4 BonePosition(const hxgl::S_MATRIX44& m);
// x, y and z of the translation; w stays.
void SetBonePosition(hxgl::S_MATRIX44* m, const hxgl::S_VECTOR4& p);
// a - b over x, y, z; w = 0.
hxgl::S_VECTOR4 Vec3Sub(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b);
// a + d x s over x, y, z; w of a.
hxgl::S_VECTOR4 Vec3AddScaled(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& d, float s);
// v / |v|, or `fallback` when v is shorter than kBoneShortVector (or not a
// number).
hxgl::S_VECTOR4 UnitOr(const hxgl::S_VECTOR4& v, const hxgl::S_VECTOR4& fallback);
// The three axis rows turned by the rotation q: the bone turned about its
// own origin.
void TurnBoneAxes(hxgl::S_MATRIX44* m, const hxgl::S_VECTOR4& q);
