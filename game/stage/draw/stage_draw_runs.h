#pragma once
// The draw context the stage's passes draw their display lists with: the
// stage model objects' entries grouped by shader or entry by entry
// (RunStagePrims / RunStagePrimsDirect of the render frame), each drawn
// with the stage objects' per-entry draw.

#include "game/render/frame/display_list.h"

namespace hxgl {
class CDX9GraphicsDevice;
}

// The device, the process-wide shader slot table (whose scene the render
// manager's set-up gives it) and the stage objects' two runs. Without the
// table's scene a run draws nothing.
PrimDrawContext StageDrawContextFor(hxgl::CDX9GraphicsDevice* device);
