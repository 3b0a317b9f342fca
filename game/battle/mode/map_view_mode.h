#pragma once
// The view record of the battle map that the in-battle info menu shows,
// and its switch between the six view modes (0..5). Each mode has a
// preset view (a main pair, a second pair and a tilt); a switch starts a
// 12-frame move from a start view, chosen by the old and the new mode,
// to the new mode's preset. The menu's map update works from the counter
// and the two views; ScaleMapPoint places a world point on the map of the
// current mode.
//
// The owner fills the seven preset pairs, the two scale factors and the
// four offset pairs; nothing here knows their values.

#include <cstdint>

inline constexpr int32_t kMapViewModes = 6;
// The counter of a view that is not moving: the move's length in frames.
inline constexpr int32_t kMapViewSettledCounter = 12;
inline constexpr float kMapViewTilted = -35.0f;
inline constexpr float kMapViewFlat = 0.0f;

// The preset pairs, in record order.
enum MAP_VIEW_PRESET_ID : uint8_t {
  MAP_VIEW_P0,  // second pair of the flat views
  MAP_VIEW_Q,   // second pair of the tilted views
  MAP_VIEW_R,   // main pair of mode 0
  MAP_VIEW_S,   // main pair of modes 1 and 4
  MAP_VIEW_U,   // main pair of mode 2
  MAP_VIEW_V,   // main pair of mode 3 (and of any other value)
  MAP_VIEW_W,   // main pair of mode 5
  MAP_VIEW_PRESET_COUNT,
};

struct MapViewPose {
  float main[2] = {};
  float second[2] = {};
  float tilt = 0.0f;
};

struct MapViewRecord {
  int32_t mode = 0;
  int32_t counter = kMapViewSettledCounter;
  MapViewPose start;
  MapViewPose end;
  float presets[MAP_VIEW_PRESET_COUNT][2] = {};
  // World to map: map = c x (d x world) + offset of the current mode.
  float scaleC = 1.0f;
  float scaleD = 1.0f;
  // Offset pairs: 0 for mode 0, 1 for modes 1 and 4, 3 for mode 5, 2 for
  // every other mode.
  float offsets[4][2] = {};
};

// Stores `mode` and sets the counter to 12. When it differs from the mode
// before, the counter becomes 0, the start view is taken by the old and
// the new mode (mostly the old mode's preset; a few switches start
// elsewhere, see the source) and the end view is the new mode's preset:
// 0 R, Q, -35; 1 and 4 S, Q, -35; 2 U, P0, 0; 5 W, Q, -35; 3 and any
// other value V, P0, 0. Returns the record; nothing for null.
MapViewRecord* SetMapViewMode(MapViewRecord* record, int32_t mode);

// The world point (x, z) on the map: out = (c (d x) + ox, c (d z) + oz)
// with the offset pair of the record's current mode.
void ScaleMapPoint(float out[2], const float point[2], const MapViewRecord& record);
