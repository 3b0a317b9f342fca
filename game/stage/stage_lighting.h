#pragma once
// The stage's light sets as a frame hands them to the render queue: the
// light set of a stage record, the stage-set selector that picks a record
// per frame block, and ApplyStageLighting, which writes a view's lights
// into the block being filled.
//
// The settings records (stage_settings.h) hold the stage's light parameter
// sets and each view's base set, which the environment step moves, but
// nothing fills a selector from them yet: a light set here holds only what
// the frame's lighting records take (the ambient colour and the sun), and
// without a selector the default light set applies, the values every frame
// block starts with.

#include <cstdint>

class RenderQueue;
struct LightParamDirectional;

inline constexpr uint32_t kStageSetRecords = 4;
inline constexpr uint32_t kStageSelectorBlocks = 3;

// A stage record's light set: the ambient colour and the main (sun) light
// of a view.
struct StageLightSet {
  float ambient[4];
  float sunDirection[4];
  float sunColour[4];
};

// The stage-set selector: per frame block a word choosing stage record
// 0..3, the default record, and each record's light set (null: the
// default light set).
struct StageSetSelector {
  int32_t blockRecord[kStageSelectorBlocks] = {0, 0, 0};
  int32_t defaultRecord = 0;
  const StageLightSet* lightSets[kStageSetRecords] = {};
};

// The light set used without a stage: ambient (0.4, 0.47, 0.55, 1.0), the
// sun along (0, -0.7071, 0.7071) in white.
const StageLightSet& GetDefaultStageLightSet();

// The light set of block W: with a selector and a queue, the selector's
// word for the block chooses the record; a word outside 0..3, or no queue,
// takes the default record (the default light set when that record is out
// of range or names none). Without a selector: the default light set.
const StageLightSet& SelectStageLightSet(const StageSetSelector* selector, const RenderQueue* queue);

// The light set of stage record `record` (the default light set without a
// selector, for a record out of range or one that names none).
const StageLightSet& GetStageRecordLightSet(const StageSetSelector* selector, int32_t record);

// Writes the light set into the lighting records of the queue's block W for
// the view (0 or 1): the view's ambient colour and its first directional
// light (the sun) with the sun's registered slot. Nothing without a queue
// or for another view.
void ApplyStageLighting(const StageLightSet& lightSet, int32_t view, RenderQueue* queue);

// Degrees into (-180, 180].
float WrapLightDegrees(float degrees);
// View `view`'s camera pitch and yaw in degrees (the stage services'
// viewCameraAngles); a view without a camera, or whose camera angles are
// no numbers, gives those of a camera at rest (0, 0). A null out is
// skipped.
void GetViewCameraAnglesDeg(int32_t view, float* pitch, float* yaw);
// A light's angles (degrees) taken against view `view`'s camera, in
// place: yaw + camera yaw + 180 wrapped into (-180, 180], pitch + camera
// pitch clamped to [-90, 90] (the camera as GetViewCameraAnglesDeg gives
// it). The rule of the frame block's camera-relative light entries; the
// light manager's secondary slots take the camera's pitch away instead
// (stage_light_handover.h).
void TurnLightWithCamera(int32_t view, float* yaw, float* pitch);

// One directional light of a light parameter set written into entry
// `slot` (0..4) of view `view`'s light table in the queue's block W, and
// into the registered slot of that entry, so a rebuild of the view's
// lights keeps it: the direction from the record's yaw and pitch
// (degrees); with `cameraRelative` the view's camera angles are added
// first (the stage services' viewCameraAngles, a camera at rest without
// one or for angles that are no numbers): yaw + camera yaw + 180 wrapped
// into (-180, 180], pitch + camera pitch clamped to [-90, 90]. The
// record's four colour words follow as they are, and `value` takes the
// direction's fourth word. Nothing without a queue or record, or for a
// view or slot out of range.
void SetLightDirectionEntry(int32_t view, const LightParamDirectional* record, int32_t slot, bool cameraRelative,
                            float value, RenderQueue* queue);
