#pragma once
// The stepping side's hand-over of a view's light set to the light
// manager, which the render queue then copies into the frame block it
// captures:
//   the ambient colour of the view;
//   the view's three registered directional slots (the main light, and
//     the two secondary lights the manager's defaults register at 0.4 and
//     0.2): each direction from the set's light's yaw and pitch (degrees),
//     its colour, and intensities 1.0, 0.4 and 0.2; the secondary lights'
//     angles are taken against the view's camera (the stage services'
//     viewCameraAngles; a camera at rest without one or for angles that
//     are no numbers): yaw + camera yaw + 180 wrapped into (-180, 180],
//     pitch - camera pitch clamped to [-90, 90] (the frame block's
//     camera-relative entries, TurnLightWithCamera, add the pitch instead);
//   view light record 0 (kind 1): the set's view-record values 0..3 in
//     words 0..3 (their float bits), values 4 and 5 after the kind word;
//   view light record 2 (kind 4): the sky's light values (values 0, 1 the
//     sky's 22 and 23, value 2 zero, 3..5 its 4..6, 6 its 20, 7..9 its
//     8..10, 10 its 21).
// A slot the manager has not registered (inactive) is left alone.
//
// The drawing side's half (the deferred lighting, the colours, the sky and
// water records and the post effects of the frame being drawn) is
// stage_draw_environment.h.

#include <cstdint>

struct LightParamSet;

inline constexpr uint32_t kViewRecordSetKind = 1;
inline constexpr uint32_t kViewRecordSkyKind = 4;

// Nothing without a light manager or for a view other than 0 and 1.
void ApplyLightSetToLightManager(const LightParamSet& set, int32_t view);
// The same with the base set of view `view` of the active settings;
// nothing without settings.
void ApplyViewLightSet(int32_t view);
