#pragma once
// Small camera operations the view kinds share beyond the base's: placing
// a camera's eye and target, and the close-ups' lowest eye.

#include "engine/core/math/vector4.h"

class CViewModuleBase;

// Eye and target of the module's camera set, the view dirty and its angles
// following the new target. Nothing without a camera.
void SetCameraPose(CViewModuleBase* module, const hxgl::S_VECTOR4& eye, const hxgl::S_VECTOR4& target);
// Raises the point to at least 100 above the terrain under it.
void RaiseAboveTerrain(hxgl::S_VECTOR4* eye);
