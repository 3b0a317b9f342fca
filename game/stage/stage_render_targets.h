#pragma once
// The stage render system's screen targets: the default-pool render-target
// textures the active stage set draws into (its depth pass among them), in
// one of the stage's two target layouts.
//
// They exist only while a stage render system does: the stage renderer
// makes the record with its two layouts when it sets a stage up and
// destroys it with the stage. An application-driven device reset drops the
// targets before the reset and re-creates them after it, in the layout the
// record's flag chooses; without a record both do nothing.

#include <cstdint>

namespace hxgl {
class CDX9Texture;
}

inline constexpr int32_t kStageRenderTargetSlots = 4;

// One target of a layout; a width or height of 0 leaves the slot empty.
struct StageRenderTargetDesc {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t formatCode = 0;  // the engine's texture format code
};

struct StageRenderTargets {
  StageRenderTargetDesc layouts[2][kStageRenderTargetSlots] = {};
  // 1: the second layout is built.
  uint8_t secondLayout = 0;
  hxgl::CDX9Texture* targets[kStageRenderTargetSlots] = {};
};

// Null while no stage render system exists.
StageRenderTargets* GetStageRenderTargets();
// Makes the record with the two layouts and builds the chosen one's
// targets; a record that exists is replaced (its targets released). False
// when a target could not be made (its slot stays empty), or when a layout
// is missing (then nothing changes).
bool CreateStageRenderTargets(const StageRenderTargetDesc first[kStageRenderTargetSlots],
                              const StageRenderTargetDesc second[kStageRenderTargetSlots], bool secondLayout);
// Releases the targets, then the record.
void DestroyStageRenderTargets();

// Before a device reset: every target released, the slots cleared.
// Nothing without a stage render system.
void ReleaseStageRenderTargets();
// After a successful reset: the targets of the layout the flag chooses,
// made anew (whatever was left released first). True without a stage
// render system; false when the device is missing or refused a target.
bool RecreateStageRenderTargets();
