#include "game/stage/stage_render_handover.h"

#include <cstring>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/texture_level_helpers.h"
#include "game/stage/stage_wind.h"

namespace {

constexpr float kDiagonal = 0.70710677f;
constexpr hxgl::S_VECTOR4 kDirections[kStageWindDirections] = {
    {0, 0, 1, 0},          {kDiagonal, 0, kDiagonal, 0},   {1, 0, 0, 0},
    {kDiagonal, 0, -kDiagonal, 0}, {0, 0, -1, 0},          {-kDiagonal, 0, -kDiagonal, 0},
    {-1, 0, 0, 0},         {-kDiagonal, 0, kDiagonal, 0},  {0, 0, 1, 0}};
constexpr int32_t kDirectionWords[kStageWindDirections] = {0, 0, 0, 0, 0, 0, 0, 0, 100};
constexpr int32_t kStrengthA[kStageWindPresets] = {0, 100, 300, 1000, 1000};
constexpr int32_t kStrengthB[kStageWindPresets] = {0, 0, 0, 0, 90};
constexpr int32_t kStrengthC[kStageWindPresets] = {0, 20, 20, 20, 5};

bool ValidView(const StageWind* wind, int32_t view) {
  return wind != nullptr && view >= 0 && view < kStageWindViews;
}

uint32_t DirectionIndex(const StageWind* wind, int32_t view) {
  return ValidView(wind, view) ? static_cast<uint32_t>(wind->direction[view]) % kStageWindDirections : 0;
}

uint32_t StrengthIndex(const StageWind* wind, int32_t view) {
  return ValidView(wind, view) ? static_cast<uint32_t>(wind->preset[view]) % kStageWindPresets : 0;
}

}  // namespace

hxgl::S_VECTOR4 GetWindDirection(const StageWind* wind, int32_t view) { return kDirections[DirectionIndex(wind, view)]; }

int32_t GetWindDirectionWord(const StageWind* wind, int32_t view) { return kDirectionWords[DirectionIndex(wind, view)]; }

int32_t GetWindStrengthA(const StageWind* wind, int32_t view) { return kStrengthA[StrengthIndex(wind, view)]; }

int32_t GetWindStrengthB(const StageWind* wind, int32_t view) { return kStrengthB[StrengthIndex(wind, view)]; }

float GetWindStrengthC(const StageWind* wind, int32_t view) {
  return static_cast<float>(kStrengthC[StrengthIndex(wind, view)]);
}

bool ApplyStageTextureQuality(hxgl::CDX9TexContext* set, const uint8_t* block, uint32_t size) {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (set == nullptr || set->GetListNode() == nullptr || block == nullptr || device == nullptr) return false;
  const uint32_t count = hxgl::GetTextureEntryCount(block, size);
  if (!hxgl::MeasureTexContainer(block, size) || count != set->GetListNode()->textureCount) return false;
  // The "Texture" setting's level: 0 -> 0, 1 -> 1, else 2.
  const uint32_t level = hxgl::CurrentTextureQuality();
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = hxgl::GetTextureEntry(block, size, i);
    if (entry == nullptr) continue;
    uint32_t word = 0;
    std::memcpy(&word, entry, sizeof(word));
    const uint32_t widthBits = (word >> 16) & 0xF;
    const uint32_t heightBits = (word >> 20) & 0xF;
    // 2^bits above 4: at least 8 texels on both sides.
    if (widthBits <= 2 || heightBits <= 2) continue;
    (void)device->RecreateTextureInSet(set, block, size, i, i, level);
  }
  return true;
}
