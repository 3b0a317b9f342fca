#include "game/battle/mode/map_view_mode.h"

namespace {

struct PoseKey {
  MAP_VIEW_PRESET_ID main;
  MAP_VIEW_PRESET_ID second;
  float tilt;
};

constexpr PoseKey kR{MAP_VIEW_R, MAP_VIEW_Q, kMapViewTilted};
constexpr PoseKey kS{MAP_VIEW_S, MAP_VIEW_Q, kMapViewTilted};
constexpr PoseKey kU{MAP_VIEW_U, MAP_VIEW_P0, kMapViewFlat};
constexpr PoseKey kV{MAP_VIEW_V, MAP_VIEW_P0, kMapViewFlat};
constexpr PoseKey kW{MAP_VIEW_W, MAP_VIEW_Q, kMapViewTilted};

// The new mode's row of the start table: 0, 1 (and 4), 2, 3 (and any
// value outside 0..5), 5.
int32_t StartRow(int32_t mode) {
  switch (mode) {
    case 0: return 0;
    case 1:
    case 4: return 1;
    case 2: return 2;
    case 5: return 4;
    default: return 3;
  }
}

// Start views by new mode (rows as StartRow) and old mode (0..5). Most
// start at the old mode's own preset; the map's move was laid out by
// hand, so old mode 4 mostly starts flat at V, and a switch to 5 from
// 2, 3 or 4 starts at R. An entry equal to the row's own mode is never
// used (an unchanged mode does not move).
constexpr PoseKey kStartTable[5][kMapViewModes] = {
    {kR, kS, kU, kV, kV, kW},  // to 0
    {kR, kV, kU, kV, kV, kW},  // to 1 or 4 (1 <-> 4 starts at V)
    {kR, kS, kU, kV, kV, kV},  // to 2
    {kR, kS, kU, kV, kU, kU},  // to 3 and other values
    {kR, kS, kR, kR, kR, kW},  // to 5
};

PoseKey EndKey(int32_t mode) {
  switch (mode) {
    case 0: return kR;
    case 1:
    case 4: return kS;
    case 2: return kU;
    case 5: return kW;
    default: return kV;
  }
}

// The old mode's column; a stored mode outside 0..5 (which SetMapViewMode
// accepts) starts as mode 3.
int32_t OldColumn(int32_t mode) { return mode >= 0 && mode < kMapViewModes ? mode : 3; }

MapViewPose PoseOf(const MapViewRecord& record, const PoseKey& key) {
  MapViewPose pose;
  pose.main[0] = record.presets[key.main][0];
  pose.main[1] = record.presets[key.main][1];
  pose.second[0] = record.presets[key.second][0];
  pose.second[1] = record.presets[key.second][1];
  pose.tilt = key.tilt;
  return pose;
}

int32_t OffsetPair(int32_t mode) {
  switch (mode) {
    case 0: return 0;
    case 1:
    case 4: return 1;
    case 5: return 3;
    default: return 2;
  }
}

}  // namespace

MapViewRecord* SetMapViewMode(MapViewRecord* record, int32_t mode) {
  if (record == nullptr) return nullptr;
  const int32_t previous = record->mode;
  record->mode = mode;
  record->counter = kMapViewSettledCounter;
  if (mode == previous) return record;
  record->counter = 0;
  record->start = PoseOf(*record, kStartTable[StartRow(mode)][OldColumn(previous)]);
  record->end = PoseOf(*record, EndKey(mode));
  return record;
}

void ScaleMapPoint(float out[2], const float point[2], const MapViewRecord& record) {
  const float* offset = record.offsets[OffsetPair(record.mode)];
  out[0] = record.scaleC * (record.scaleD * point[0]) + offset[0];
  out[1] = record.scaleC * (record.scaleD * point[1]) + offset[1];
}
