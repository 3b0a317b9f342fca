/*
 * Turns a layout's cell bytes, sound points and sound lines into sound ids, with -1 for no sound.
 * Cell queries go through one bounds check and then a constant table indexed by the cell's byte,
 * while live state such as a gust, the ambient kind or a player's grid cell can override the
 * result. Points and lines are filed as cell numbers and become world positions at cell centres,
 * with heights asked from the terrain. The variants without a layout parameter pass on the active
 * set's layout, and a null one is handled by the functions they call.
 */
#include "game/stage/stage_ground_sounds.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <iterator>

#include "game/stage/stage_heights.h"
#include "game/stage/stage_layout.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_services.h"
#include "game/stage/stage_settings.h"

namespace {

constexpr int32_t kGroundSe[] = {846, 836, 830, 829, 844, 845, 851};
// Indexed by ambient kind, so the order matters; the -1 at kinds 0 and 17 keeps the ground's own
// sound.
constexpr int32_t kAmbientSe[] = {-1,  833, 834, 835, 836, 836, 836, 829, 851, 851, 829,
                                  829, 830, 845, 844, 843, 851, -1,  830, 829, 834};
constexpr int32_t kLayerSe[] = {833, 834, 835, 837, 838, 839, 840, 841, 842, 843, 847, 848, 849, 850, 832, -1};
constexpr int32_t kVariantSe[] = {867, 847, 848, 832};
// Ambient table values from here on (and -1) name no sound.
constexpr uint32_t kAmbientSeLimit = 7560;
constexpr int32_t kWetGroundSe = 835;
constexpr int32_t kGustSe = 831;
constexpr int32_t kWaterLayerSe = 842;
constexpr int32_t kLayerCount = 4;
// Filled up with -1 to kSoundKinds entries, so the check of a point's kind against that constant
// also bounds the index here.
constexpr int32_t kPointSe[] = {853, 858, 859, 860, 861, 862, 863, 864, 865, 857, -1, -1, -1, -1, -1, -1};
constexpr int32_t kLineSe[] = {854, 855, 856, 859};
constexpr int32_t kSoundKinds = 16;
constexpr int32_t kNightTimeId = 3;
constexpr int32_t kMorningTimeId = 1;
// Beyond this a found line point keeps the asking point's height: the
// sound is too far for the ground's shape to matter.
constexpr float kLineGroundingDistance = 5000.0f;

// Copied with memcpy so that the offset need not be aligned for a 16-bit read.
uint16_t SoundHeaderHalf(const StageLayout* layout, uint32_t offset) {
  uint16_t value = 0;
  std::memcpy(&value, layout->header + offset, sizeof(value));
  return value;
}

// The half puts the position in the middle of the cell: cell 3 lies at 3.5 cell sizes.
float CellCentre(uint8_t cell) { return (static_cast<float>(cell) + 0.5f) * kStageCellSize; }

const StageCell* CellOf(const StageLayout* layout, int32_t cellX, int32_t cellZ) {
  if (layout == nullptr || layout->cells == nullptr || cellX < 0 || cellZ < 0) return nullptr;
  const uint32_t cellsX = GetStageLayoutCellsX(layout);
  if (static_cast<uint32_t>(cellX) >= cellsX || static_cast<uint32_t>(cellZ) >= GetStageLayoutCellsZ(layout)) {
    return nullptr;
  }
  // Cells are stored row by row along x: with 100 cells to a row, cell (5, 2) is index 205.
  return &layout->cells[static_cast<uint32_t>(cellX) + static_cast<uint32_t>(cellZ) * cellsX];
}

bool IsRain(int32_t ambient) { return ambient == 1 || ambient == 2; }
bool IsOpenGround(int32_t se) { return se == 844 || se == 845 || se == 846; }

}  // namespace

int32_t GetStageSeForCell(const StageLayout* layout, int32_t cellX, int32_t cellZ) {
  // The gust's wind drowns whatever the ground would say, wherever the cell.
  if (GetStageServices().playerInBlowingGust()) return kGustSe;
  const StageCell* cell = CellOf(layout, cellX, cellZ);
  if (cell == nullptr) return -1;
  // A material outside the table is not final: material 9 gives -1 here, yet ambient kind 3 still
  // turns the result into 835.
  const int32_t ground = cell->soundMaterial < std::size(kGroundSe) ? kGroundSe[cell->soundMaterial] : -1;
  const StageSettings* settings = GetCurStageSetSlot4();
  const int32_t ambient = settings != nullptr ? settings->viewAmbientKind[0] : -1;
  if (ambient < 0 || ambient >= static_cast<int32_t>(std::size(kAmbientSe))) return ground;
  // Must come before the ambient table, which has its own entries for rain. In ambient kind 1,
  // material 0 (846) becomes 835 here, while material 1 (836) goes on to the table and gets 833.
  if (IsRain(ambient) && IsOpenGround(ground)) return kWetGroundSe;
  const int32_t value = kAmbientSe[ambient];
  // The unsigned cast makes -1 a huge number, so one comparison rejects both it and values past
  // the limit.
  return static_cast<uint32_t>(value) < kAmbientSeLimit ? value : ground;
}

int32_t GetStageSeAtCell(int32_t cellX, int32_t cellZ) {
  return GetStageSeForCell(GetCurStageSetSlot0(), cellX, cellZ);
}

int32_t GetStageLayerSe(const StageLayout* layout, int32_t cellX, int32_t cellZ, int32_t layer, int32_t variant) {
  const StageCell* cell = CellOf(layout, cellX, cellZ);
  // Checked ahead of the water override, so a bad cell or layer stays silent even while an officer
  // stands in such a grid cell.
  if (cell == nullptr || layer < 0 || layer >= kLayerCount) return -1;
  // On a battlefield an officer standing in a cell of state 1 hears water
  // in every feature; the residences (110..139) keep their own sounds.
  if (!IsCurStageId110To139()) {
    const StageServices& services = GetStageServices();
    if (services.playerGridCellState(0) == 1 || services.playerGridCellState(1) == 1) return kWaterLayerSe;
  }
  const uint8_t material = cell->layerSound[layer];
  const int32_t se = material < std::size(kLayerSe) ? kLayerSe[material] : -1;
  // Materials 10, 11 and 14 give these three sounds. Material 10 (847) becomes 867 for variant 0
  // and 848 for variant 2, and stays 847 without a variant.
  if (variant >= 0 && variant < static_cast<int32_t>(std::size(kVariantSe)) && (se == 847 || se == 848 || se == 832)) {
    return kVariantSe[variant];
  }
  return se;
}

int32_t GetStageLayerSeAtCell(int32_t cellX, int32_t cellZ, int32_t layer, int32_t variant) {
  return GetStageLayerSe(GetCurStageSetSlot0(), cellX, cellZ, layer, variant);
}

int32_t GetStageSoundPoint(hxgl::S_VECTOR4* outPoint, const StageLayout* layout, int32_t row, int32_t timeId) {
  if (layout == nullptr || layout->soundPoints == nullptr || row < 0 ||
      row >= static_cast<int32_t>(SoundHeaderHalf(layout, kStageHeaderSoundPointCount))) {
    return -1;
  }
  const StageSoundPoint& entry = layout->soundPoints[row];
  if (entry.kind >= kSoundKinds) return -1;
  int32_t se = kPointSe[entry.kind];
  // Kind 3 (860) sounds 863 at night and kind 6 (863) sounds 860 in the morning; other kinds and
  // time ids keep the table's sound.
  if (se == 860 && timeId == kNightTimeId) se = 863;
  else if (se == 863 && timeId == kMorningTimeId) se = 860;
  // Also filled for the silent kinds 10..15, so a result of -1 does not by itself mean the point
  // was left alone.
  if (outPoint != nullptr) {
    *outPoint = hxgl::S_VECTOR4{CellCentre(entry.cellX), 0.0f, CellCentre(entry.cellZ), 1.0f};
    outPoint->y = GetTerrainHeightAt(outPoint);
  }
  return se;
}

int32_t GetStageSoundPointInActiveLayout(hxgl::S_VECTOR4* outPoint, int32_t row) {
  return GetStageSoundPoint(outPoint, GetCurStageSetSlot0(), row, kStageNoTimeId);
}

// Scans the group's lines one by one, projects the point onto each segment in the ground plane and
// keeps the closest hit. The sound depends on the group alone and is returned even when no line
// was found, so a caller tells a miss by the distance still being FLT_MAX.
int32_t FindNearestStageSoundLine(const StageLayout* layout, float* outDistance, const hxgl::S_VECTOR4* point,
                                  int32_t group, hxgl::S_VECTOR4* outPoint) {
  if (group < 0 || group >= static_cast<int32_t>(std::size(kLineSe))) return -1;
  const int32_t se = kLineSe[group];
  float best = FLT_MAX;
  hxgl::S_VECTOR4 nearest{FLT_MAX, FLT_MAX, FLT_MAX, 1.0f};
  const bool inside = point != nullptr && point->x >= 0.0f && point->x < kStageMaxExtent && point->z >= 0.0f &&
                      point->z < kStageMaxExtent;
  if (inside && layout != nullptr && layout->soundLines != nullptr) {
    const int32_t count = SoundHeaderHalf(layout, kStageHeaderSoundLineCount);
    for (int32_t i = 0; i < count; ++i) {
      const StageSoundLine& line = layout->soundLines[i];
      if (line.group != group) continue;
      // A line within one cell has no length, and the projection below would divide by zero.
      if (line.firstX == line.secondX && line.firstZ == line.secondZ) continue;
      const float ax = CellCentre(line.firstX);
      const float az = CellCentre(line.firstZ);
      const float dx = CellCentre(line.secondX) - ax;
      const float dz = CellCentre(line.secondZ) - az;
      // The ends lie at the point's height, so the nearest point of the
      // segment is found in the ground plane.
      float t = ((point->x - ax) * dx + (point->z - az) * dz) / (dx * dx + dz * dz);
      // Clamping keeps the result on the segment: for a line from x = 0 to 100 at the point's z, a
      // point at x = 150 gives t = 1.5, which becomes 1, the far end.
      t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
      const float nx = ax + t * dx;
      const float nz = az + t * dz;
      const float distance = std::sqrt((nx - point->x) * (nx - point->x) + (nz - point->z) * (nz - point->z));
      // The strict comparison lets the earlier line win a tie.
      if (distance < best) {
        best = distance;
        nearest = hxgl::S_VECTOR4{nx, point->y, nz, 1.0f};
      }
    }
    // A miss leaves best at FLT_MAX and so skips the terrain query. The distance is not recomputed
    // for the new height; it stays the one measured in the ground plane.
    if (best < kLineGroundingDistance) nearest.y = GetTerrainHeightAt(&nearest);
  }
  if (outDistance != nullptr) *outDistance = best;
  if (outPoint != nullptr) *outPoint = nearest;
  return se;
}

int32_t FindNearestStageSoundLineInActiveLayout(float* outDistance, const hxgl::S_VECTOR4* point, int32_t group,
                                                hxgl::S_VECTOR4* outPoint) {
  return FindNearestStageSoundLine(GetCurStageSetSlot0(), outDistance, point, group, outPoint);
}
