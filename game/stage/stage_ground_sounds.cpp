#include "game/stage/stage_ground_sounds.h"

#include <iterator>

#include "game/stage/stage_layout.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_settings.h"

namespace {

constexpr int32_t kGroundSe[] = {846, 836, 830, 829, 844, 845, 851};
constexpr int32_t kAmbientSe[] = {-1,  833, 834, 835, 836, 836, 836, 829, 851, 851, 829,
                                  829, 830, 845, 844, 843, 851, -1,  830, 829, 834};
constexpr int32_t kLayerSe[] = {833, 834, 835, 837, 838, 839, 840, 841, 842, 843, 847, 848, 849, 850, 832, -1};
constexpr int32_t kVariantSe[] = {867, 847, 848, 832};
// Ambient table values from here on (and -1) name no sound.
constexpr uint32_t kAmbientSeLimit = 7560;
constexpr int32_t kWetGroundSe = 835;
constexpr int32_t kLayerCount = 4;

const StageCell* CellOf(const StageLayout* layout, int32_t cellX, int32_t cellZ) {
  if (layout == nullptr || layout->cells == nullptr || cellX < 0 || cellZ < 0) return nullptr;
  const uint32_t cellsX = GetStageLayoutCellsX(layout);
  if (static_cast<uint32_t>(cellX) >= cellsX || static_cast<uint32_t>(cellZ) >= GetStageLayoutCellsZ(layout)) {
    return nullptr;
  }
  return &layout->cells[static_cast<uint32_t>(cellX) + static_cast<uint32_t>(cellZ) * cellsX];
}

bool IsRain(int32_t ambient) { return ambient == 1 || ambient == 2; }
bool IsOpenGround(int32_t se) { return se == 844 || se == 845 || se == 846; }

}  // namespace

int32_t GetStageSeForCell(const StageLayout* layout, int32_t cellX, int32_t cellZ) {
  const StageCell* cell = CellOf(layout, cellX, cellZ);
  if (cell == nullptr) return -1;
  const int32_t ground = cell->soundMaterial < std::size(kGroundSe) ? kGroundSe[cell->soundMaterial] : -1;
  const StageSettings* settings = GetCurStageSetSlot4();
  const int32_t ambient = settings != nullptr ? settings->viewAmbientKind[0] : -1;
  if (ambient < 0 || ambient >= static_cast<int32_t>(std::size(kAmbientSe))) return ground;
  if (IsRain(ambient) && IsOpenGround(ground)) return kWetGroundSe;
  const int32_t value = kAmbientSe[ambient];
  return static_cast<uint32_t>(value) < kAmbientSeLimit ? value : ground;
}

int32_t GetStageSeAtCell(int32_t cellX, int32_t cellZ) {
  return GetStageSeForCell(GetCurStageSetSlot0(), cellX, cellZ);
}

int32_t GetStageLayerSe(const StageLayout* layout, int32_t cellX, int32_t cellZ, int32_t layer, int32_t variant) {
  const StageCell* cell = CellOf(layout, cellX, cellZ);
  if (cell == nullptr || layer < 0 || layer >= kLayerCount) return -1;
  const uint8_t material = cell->layerSound[layer];
  const int32_t se = material < std::size(kLayerSe) ? kLayerSe[material] : -1;
  if (variant >= 0 && variant < static_cast<int32_t>(std::size(kVariantSe)) && (se == 847 || se == 848 || se == 832)) {
    return kVariantSe[variant];
  }
  return se;
}

int32_t GetStageLayerSeAtCell(int32_t cellX, int32_t cellZ, int32_t layer, int32_t variant) {
  return GetStageLayerSe(GetCurStageSetSlot0(), cellX, cellZ, layer, variant);
}
