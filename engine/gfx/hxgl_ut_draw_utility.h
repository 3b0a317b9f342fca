#pragma once
// The engine utility's debug shapes: boxes and spheres drawn with the draw
// record's unit figures (hxgl_ut_draw_records.h) through a caller's shader.
// Each draw writes the shape's world matrix into the state manager's
// local-to-world rows, commits the shader's parameters and draws the
// figure. Drawing thread only.

#include "engine/core/math/vector4.h"

namespace hxgl {
class CShader;
struct S_ORIENTED_BOX;
}

namespace HxglUT {

// The box between its minimum and maximum corners: the unit box moved to
// their midpoint and scaled by half their difference, no rotation. False,
// drawing nothing, without a utility, a shader or a state manager.
bool DrawBox(const hxgl::S_VECTOR4 corners[2], hxgl::CShader* shader);
// The axis-aligned box that bounds an oriented box (its centre, plus and
// minus the half extents along each axis, every axis taken at its full
// reach), drawn as DrawBox draws it.
bool DrawBoxOf(const hxgl::S_ORIENTED_BOX* box, hxgl::CShader* shader);
// The unit sphere at (x, y, z) of `sphere` scaled by its w (the radius).
bool DrawSphere(const hxgl::S_VECTOR4* sphere, hxgl::CShader* shader);

}  // namespace HxglUT
