/*
 * Answers size and shape questions about the resolution types and finds which of them the display
 * adapter offers. Sizes come from one constant table indexed by type, and the configured type is
 * read from the settings on each call, so a change shows at the next query. Render heights also
 * depend on two flags in the device context. Enumeration rewrites that context's whole mode table,
 * and the availability check runs it before searching.
 */
#include "game/app/display_modes.h"

#include <atomic>

#include "game/app/device_lost_resolver.h"
#include "game/app/game_settings.h"
#include "pf/gfx.h"
#include "pf/wnd.h"

namespace {

struct ResolutionType {
  int32_t width, height, renderHeight;
};

constexpr ResolutionType kResolutionTypes[kResolutionTypeCount] = {
    {640, 480, 360},    {800, 600, 450},    {1024, 768, 576},  {1280, 720, 720},
    {1280, 768, 720},   {1280, 960, 720},   {1280, 1024, 720}, {1600, 900, 900},
    {1600, 1200, 900},  {1920, 1080, 1080}, {1920, 1200, 1080},
};
constexpr ResolutionType kOtherType = {1024, 768, 576};

const ResolutionType& TypeRecord(int32_t type) {
  return type >= 0 && type < kResolutionTypeCount ? kResolutionTypes[type] : kOtherType;
}

int32_t ConfiguredType() { return GetGameSettings().resolution.load(std::memory_order_relaxed); }

}  // namespace

// Cross-multiplying in 64 bits keeps the test exact and free of overflow. 1280 x 768 gives 9 *
// 1280 = 11520 = 15 * 768, class 3; 1366 x 768 gives 12294 against 12288, matches no ratio and
// ends as class 0.
int32_t AspectClassOf(int32_t width, int32_t height) {
  const int64_t w = width;
  const int64_t h = height;
  if (9 * w == 16 * h) return kAspect16x9;
  if (3 * w == 4 * h) return kAspect4x3;
  if (4 * w == 5 * h) return kAspect5x4;
  if (9 * w == 15 * h) return kAspect15x9;
  if (10 * w == 16 * h) return kAspect16x10;
  return kAspect16x9;
}

int32_t GetScreenWidthForType(int32_t type) { return TypeRecord(type).width; }
int32_t GetScreenHeightForType(int32_t type) { return TypeRecord(type).height; }

int32_t GetRenderHeightForType(int32_t type) {
  const CDeviceLostResolver* context = GetDeviceContext();
  const ResolutionType& record = TypeRecord(type);
  // The full-height flag wins when both are set. For type 6 the three rules give 1024, 768 and
  // 720.
  if (context->fullHeightRender != 0) return record.height;
  if (context->threeQuarterRender != 0) return static_cast<int32_t>(static_cast<float>(record.height) * 0.75f);
  return record.renderHeight;
}

int32_t GetScreenWidth() { return GetScreenWidthForType(ConfiguredType()); }
int32_t GetScreenHeight() { return GetScreenHeightForType(ConfiguredType()); }
int32_t GetRenderHeight() { return GetRenderHeightForType(ConfiguredType()); }

int32_t GetScreenAspectClass() {
  const pf::wnd::Size desktop = pf::wnd::GetDesktopSize();
  return AspectClassOf(desktop.width, desktop.height);
}

int32_t GetResolutionAspectClass() { return AspectClassOf(GetScreenWidth(), GetScreenHeight()); }

void EnumerateDisplayModes(CDeviceLostResolver* context) {
  const pf::gfx::CD3D9* d3d = context->creation.d3d;
  // Without a Direct3D object the count is 0, so the inner loop never reaches the null pointer.
  const uint32_t modes = d3d != nullptr ? d3d->GetAdapterModeCount(0, pf::gfx::kFmtX8R8G8B8) : 0;
  const pf::wnd::Size desktop = pf::wnd::GetDesktopSize();
  for (int32_t type = 0; type < kResolutionTypeCount; ++type) {
    DisplayModeEntry& entry = context->modeTable[type];
    const ResolutionType& record = kResolutionTypes[type];
    entry.width = static_cast<uint16_t>(record.width);
    entry.height = static_cast<uint16_t>(record.height);
    entry.available = 0;
    for (uint32_t i = 0; i < modes; ++i) {
      pf::gfx::DisplayMode mode;
      if (d3d->EnumAdapterModes(0, pf::gfx::kFmtX8R8G8B8, i, &mode) != pf::S_OK) continue;
      if (mode.width == static_cast<uint32_t>(record.width) && mode.height == static_cast<uint32_t>(record.height)) {
        entry.available = 1;
        break;
      }
    }
    // An equal size stays: a 1920 x 1080 desktop clears only 1920 x 1200.
    if (context->windowed != 0 && (record.width > desktop.width || record.height > desktop.height)) {
      entry = DisplayModeEntry{};
    }
  }
}

// Height comes before width; both are int32_t, so swapped arguments still compile.
bool IsDisplayModeAvailable(CDeviceLostResolver* context, int32_t height, int32_t width) {
  EnumerateDisplayModes(context);
  for (const DisplayModeEntry& entry : context->modeTable) {
    if (entry.available != 0 && entry.width == width && entry.height == height) return true;
  }
  return false;
}
