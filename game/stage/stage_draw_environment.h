#pragma once
// The drawing side's hand-over of the stage environment, once per drawn
// view: the light parameter set the render queue's read block carries for
// the view goes to the systems that draw with it.
//   the deferred lighting: the view's sun-light record (the snow cover)
//     and, while view 0's ambient kind is 1, 2 or 20, the rain overlay;
//   the light-map colours and the stage colours: colour 0 of the set's
//     light-map pair becomes colour B, colour 1 colour A;
//   the settings' view record: the set's plane values;
//   the sky record: the view's sun entry and its second entry, the cloud
//     cover and two further values;
//   the water's drawing record (on a stage with water): colour, heights and
//     scroll;
//   the post effects: the set's HDR group through the view setters.
// The stepping side's half is stage_light_handover.h.
//
// Everything runs on the drawing thread. The sky record is written under
// the settings' environment lock, as the stepping side writes it.

#include <cstdint>

struct LightParamSet;
struct StageSettings;
struct StageSky;

// The hand-over of view `view` (0 or 1) from the read block's light set:
// ApplyStageDeferredLight, the colours, the view record, the sky's
// entries, the water and ApplyStagePostEffects. Nothing for a null settings record, another view
// or without a render queue.
void ApplyStageEnvironmentToView(int32_t view, StageSettings* settings);
// The same on the settings of the frame being drawn (GetDrawStageSetSlot4);
// nothing while that block's set has not loaded (IsDrawStageSetLoaded).
void ApplyDrawStageEnvironment(int32_t view);
// The view's sun-light record (ConvertSunLight of `set`) to the deferred
// lighting, and the rain overlay's four values and two words while view
// 0's ambient kind in `settings` is 1, 2 or 20.
void ApplyStageDeferredLight(const LightParamSet& set, const StageSettings* settings, int32_t view);
// The HDR group of `set` to the post effects of `view`, in the order gamma
// (2.2 for a value not above 0), colour scale, saturation scale, bloom
// threshold, bloom weight (negative: 0), middle grey, exposure range; each
// only while the post-effect path stays enabled.
void ApplyStagePostEffects(int32_t view, const LightParamSet& set);

// Entry n (0..kStageSkyVectors-1) of the sky record's vector table; nothing
// for another n, a null record or an unchanged value.
void SetEnvRecordVector(int32_t n, const float vector[4], StageSky* record);
// View `view`'s sun entry of the active settings' sky record into `out`;
// false, with `out` untouched, without settings, a sky or for another view.
bool GetStageSunRecord(int32_t view, float out[4]);
