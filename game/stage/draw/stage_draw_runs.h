#pragma once
// The draw runs the stage's display lists are drawn with: the stage model
// objects' entries grouped by shader (each entry's shader from the scene's
// rows of the shader slot table) or entry by entry (its direct shaders),
// every entry drawn with the stage objects' per-entry draw
// (DrawStagePrimEntry: the stage object's shader values, then its meshes).

#include <cstdint>

#include "game/render/frame/display_list.h"

namespace hxgl {
class CDX9GraphicsDevice;
}

void RunStagePrims(const PrimDrawContext* context, const PrimSetEntry* entries, uint32_t count, uint32_t pass);
void RunStagePrimsDirect(const PrimDrawContext* context, const PrimSetEntry* entries, uint32_t count,
                         uint32_t pass);

// What the stage's passes draw their lists with: the device, the process-
// wide shader slot table (whose scene the render manager's set-up gives
// it) and the two runs above. Without the table's scene a run draws
// nothing.
PrimDrawContext StageDrawContextFor(hxgl::CDX9GraphicsDevice* device);
