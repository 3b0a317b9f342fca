#include "game/stage/stage_support.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/data/dlc/dlc_registry.h"
#include "game/data/tables/xls_binary.h"
#include "game/render/light/light_manager.h"
#include "game/stage/stage_files.h"
#include "game/stage/stage_heights.h"
#include "game/stage/stage_layout.h"
#include "game/stage/stage_object_set.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_settings.h"

namespace {

using hxgl::S_VECTOR4;

constexpr int32_t kFirstContentStage = 140;
// Half the side of the box FindStageObjectsAround collects areas under.
constexpr float kAroundReach = 500.0f;
constexpr float kBitSquare = 100.0f;
constexpr int32_t kBitSquareMax = 1280;

// The areas of the view's special area against the areas found.
bool SharesNoArea(const uint32_t found[4], const StageViewEnvironment* view, const StageLayout* layout) {
  // A view in no special area touches every area, also where the cells
  // name none (an empty mask would share no bit with anything).
  if (view->specialAreaId == -1) return false;
  uint32_t special[4];
  GetAreaMask(special, view->specialAreaId, layout);
  for (int32_t i = 0; i < 4; ++i) {
    if ((found[i] & special[i]) != 0) return false;
  }
  return true;
}

}  // namespace

// --- resource file numbering ---

int32_t GetStageResourceFileId(int32_t base, int32_t stageNumber, int32_t contentBase) {
  // A content stage whose item is not registered has no files of its own
  // installed: stage 0's serve rather than a missing file.
  if (stageNumber >= kFirstContentStage && stageNumber < kStageNumberCount &&
      !IsServedDlcItemRegistered(static_cast<uint32_t>(stageNumber + kStageContentItemBase))) {
    return base;
  }
  // The caller passes the range's content base, which serves either range.
  return StageFileId(base, stageNumber, contentBase, contentBase);
}

// --- weight table ---

int32_t ReadStageWeightTable(const CXLSBinary* table, StageWeightRecord* record) {
  if (record == nullptr) return 0;
  *record = StageWeightRecord{};
  if (table == nullptr) return 0;
  const uint32_t rows = std::min<uint32_t>(table->GetRowCount(), kStageWeightRows);
  for (uint32_t row = 0; row < rows; ++row) {
    const int32_t id = table->GetInt32(0, row);
    if (id == -1) break;
    StageWeightRow& out = record->rows[record->rowCount];
    out.id = id;
    for (int32_t k = 0; k < kStageWeightValues; ++k) out.values[k] = table->GetFloat(static_cast<uint32_t>(1 + k), row);
    out.kind = static_cast<uint8_t>(table->GetInt32(6, row));
    for (int32_t k = 0; k < kStageWeightWords; ++k) out.words[k] = table->GetInt32(static_cast<uint32_t>(7 + k), row);
    record->weightSum += out.values[2];
    ++record->rowCount;
  }
  return record->rowCount;
}

// --- water flow ---

namespace {

float RaiseToFlowMin(float c) { return c > kStageWaterFlowMin ? c : kStageWaterFlowMin; }

}  // namespace

void SetWaterFlow(StageWater* water, const S_VECTOR4* vector, bool atOnce) {
  if (water == nullptr || vector == nullptr) return;
  const float x = RaiseToFlowMin(vector->x);
  const float z = RaiseToFlowMin(vector->z);
  // The stored flow has no height, so the height (raised like the others)
  // takes no part in the test: compared with it, no flow would ever equal
  // the stored one and every call would mark the drawing side's copy
  // changed again. A flow kept for later that is then asked for at once
  // still has to reach the drawing side's copy.
  const float flow[4] = {x, 0.0f, z, 0.0f};
  const bool flowing = std::equal(flow, flow + 4, water->flow);
  if (flowing && (!atOnce || std::equal(flow, flow + 4, water->renderFlow))) return;
  std::copy(flow, flow + 4, water->flow);
  water->flowLength = std::sqrt(x * x + z * z);
  if (!atOnce) return;
  std::copy(flow, flow + 4, water->renderFlow);
  water->renderFlowChanged = 1;
}

// --- areas ---

void GetAreaMask(uint32_t out[4], int32_t areaId, const StageLayout* layout) {
  if (areaId == -1) {
    std::fill(out, out + 4, 0xFFFFFFFFu);
    return;
  }
  // Negative ids other than -1 wrap like the positive ones do.
  const uint32_t index = static_cast<uint32_t>(areaId) % kStageAreaCount;
  const uint8_t* record = GetStageAreaRecord(static_cast<int32_t>(index), layout);
  if (record == nullptr) {
    std::fill(out, out + 4, 0u);
    return;
  }
  std::memcpy(out, record, 4 * sizeof(uint32_t));
}

int32_t GetAreaSettingByte1(int32_t areaId) {
  const uint8_t* setting = areaId == -1 ? nullptr : GetStageAreaSetting(areaId, GetCurStageSetSlot0());
  return setting != nullptr ? setting[1] : 0;
}

int32_t GetAreaSettingByte2(int32_t areaId) {
  const uint8_t* setting = areaId == -1 ? nullptr : GetStageAreaSetting(areaId, GetCurStageSetSlot0());
  return setting != nullptr ? setting[2] : -1;
}

bool FindStageObjectsAround(const S_VECTOR4* point, const StageViewEnvironment* view) {
  const StageLayout* layout = GetCurStageSetSlot0();
  if (point == nullptr || view == nullptr || layout == nullptr) return false;
  const S_VECTOR4 lower{point->x - kAroundReach, point->y, point->z - kAroundReach, 1.0f};
  const S_VECTOR4 upper{point->x + kAroundReach, point->y, point->z + kAroundReach, 1.0f};
  uint32_t found[4];
  CollectCellAreas(&lower, layout, found, &upper);
  return SharesNoArea(found, view, layout);
}

bool IsPointOutsideViewArea(const S_VECTOR4* point, const StageViewEnvironment* view) {
  const StageLayout* layout = GetCurStageSetSlot0();
  if (point == nullptr || view == nullptr || layout == nullptr) return false;
  uint32_t found[4];
  CollectCellAreas(point, layout, found, point);
  return SharesNoArea(found, view, layout);
}

// --- cells ---

S_VECTOR4 GetCellCentre(int32_t cellX, int32_t cellZ) {
  return S_VECTOR4{(static_cast<float>(cellX) + 0.5f) * kStageCellSize, 0.0f,
                   (static_cast<float>(cellZ) + 0.5f) * kStageCellSize, 1.0f};
}

void GetCellBox(const uint8_t cells[4], S_VECTOR4* outMin, S_VECTOR4* outMax) {
  if (cells == nullptr || outMin == nullptr || outMax == nullptr) return;
  const float x1 = static_cast<float>(cells[0]) * kStageCellSize;
  const float z1 = static_cast<float>(cells[1]) * kStageCellSize;
  const float x0 = static_cast<float>(cells[2]) * kStageCellSize;
  const float z0 = static_cast<float>(cells[3]) * kStageCellSize;
  *outMin = S_VECTOR4{std::min(x0, x1), 0.0f, std::min(z0, z1), 1.0f};
  *outMax = S_VECTOR4{std::max(x0, x1), kStageHeightMax, std::max(z0, z1), 1.0f};
}

int32_t GetCellSideValue(int32_t splitType, int32_t cellZ, const S_VECTOR4* point, int32_t cellX, int32_t c,
                         int32_t d) {
  if (splitType == 5 || point == nullptr || std::isnan(point->x) || std::isnan(point->z)) return d;
  const float dx = point->x - kStageCellSize * static_cast<float>(cellX);
  if (splitType == 3 || splitType == 4) {
    const bool before = dx + (point->z - kStageCellSize * static_cast<float>(cellZ + 1)) < 0.0f;
    return before == (splitType == 3) ? c : d;
  }
  const bool beyond = dx - (point->z - kStageCellSize * static_cast<float>(cellZ)) > 0.0f;
  return beyond == (splitType == 2) ? c : d;
}

// The layout's own tests take the square as (z, x); both clamp the bit
// index into the map.
bool TestLayoutBitA(int32_t x, int32_t z) { return TestStageBitMap2(z, x); }
bool TestLayoutBitB(int32_t x, int32_t z) { return TestStageBitMap1(z, x); }
bool TestLayoutBit512(int32_t x, int32_t z) { return TestStageBitMap0(z, x); }

bool HasBlockingBitNear(const S_VECTOR4* point) {
  if (point == nullptr) return false;
  // A point that is no number is near nothing (clamp would pass NaN on to
  // the conversion). round() of a coordinate far off the map is clamped
  // before it becomes an index, so no conversion overflows.
  if (std::isnan(point->x) || std::isnan(point->z)) return false;
  const auto square = [](float c) {
    const float r = std::round(c / kBitSquare);
    return static_cast<int32_t>(std::clamp(r, 0.0f, static_cast<float>(kBitSquareMax)));
  };
  const int32_t i = square(point->x);
  const int32_t j = square(point->z);
  for (int32_t z = j - 1; z <= j; ++z) {
    for (int32_t x = i - 1; x <= i; ++x) {
      const int32_t cx = std::clamp(x, 0, kBitSquareMax);
      const int32_t cz = std::clamp(z, 0, kBitSquareMax);
      if (TestStageBitMap2(cz, cx) || TestStageBitMap1(cz, cx)) return true;
    }
  }
  return false;
}

// --- officer word ---

void SetStageOfficerWord(StageRoot* root, int32_t set, int32_t value) {
  if (root != nullptr && IsStageSetIndex(set)) root->ownerOfficer[set] = value;
}

// --- entries ---

bool CopyEntryMatrix(int32_t n, hxgl::S_MATRIX44* out) {
  const StageObjectEntry* entry = GetStageObjectEntry(n);
  if (entry == nullptr || out == nullptr) return false;
  *out = entry->worldMatrix;
  return true;
}

// --- kind pairs ---

namespace {

struct StageKindPair {
  int32_t a;
  int32_t b;
};

constexpr StageKindPair kStageKindPairs[] = {
    {0, 0},   {1, 0},   {9, 0},   {10, 0},  {104, 0}, {105, 0}, {106, 0}, {107, 0}, {45, 0},
    {46, 0},  {108, 0}, {109, 0}, {110, 0}, {111, 0}, {112, 0}, {113, 0}, {114, 0}, {115, 0},
    {36, 0},  {37, 0},  {63, 0},  {64, 0},  {116, 9}, {117, 9}, {118, 9}, {119, 9}, {120, 0},
    {121, 0}, {122, 0}, {123, 0}, {124, 0}, {125, 0}, {126, 0}, {127, 0}, {128, 0}, {129, 0},
    {130, 0}, {131, 0}, {132, 9}, {133, 9}, {134, 9}, {135, 9}, {136, 6}, {139, 8}, {139, 11},
};
static_assert(sizeof(kStageKindPairs) / sizeof(kStageKindPairs[0]) == kStageKindPairCount);

}  // namespace

bool LookupStageKindPair(int32_t n, int32_t* outA, int32_t* outB) {
  if (n < 0 || n >= kStageKindPairCount) return false;
  if (outA != nullptr) *outA = kStageKindPairs[n].a;
  if (outB != nullptr) *outB = kStageKindPairs[n].b;
  return true;
}

// --- dynamic lights ---

static_assert(kStageNoLight == kPointLightNone);

uint32_t AddStageDynamicLight(int32_t attenuation, int32_t colour, const float position[4]) {
  if (attenuation < 0 || attenuation > kStageLightPresetMax || colour < 0 || colour > kStageLightPresetMax) {
    return kStageNoLight;
  }
  LightManager* lights = GetLightManager();
  if (lights == nullptr || position == nullptr) return kStageNoLight;
  const uint32_t light =
      lights->AddDynamicLight(static_cast<uint32_t>(attenuation), static_cast<uint32_t>(colour), 0, position);
  return light < kStageNoLight ? light : kStageNoLight;
}

void RemoveStageDynamicLight(uint32_t* slot) {
  if (slot == nullptr) return;
  if (*slot < kStageNoLight) {
    if (LightManager* lights = GetLightManager()) lights->RemovePointLight(0, *slot);
  }
  *slot = kStageNoLight;
}
