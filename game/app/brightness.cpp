#include "game/app/brightness.h"

#include <algorithm>
#include <cmath>

#include "engine/gfx/dx9_graphics_device.h"
#include "game/app/game_system.h"
#include "game/data/state/system_option_record.h"

namespace {

constexpr int32_t kBrightnessOptionByte = 9;
constexpr int32_t kDefaultBrightnessOption = 8;
constexpr uint32_t kGammaCalibrate = 1;  // D3DSGR_CALIBRATE

}  // namespace

float BrightnessOfOption(int32_t option) {
  const float b = static_cast<float>(option >= 0 && option <= 15 ? option : -1);
  // Single precision at every step, as the value is stored.
  const float half = (8.0f - b) * 0.5f;
  return std::clamp(half + 4.0f, 0.0f, 8.0f);
}

void ApplyBrightnessSetting() {
  const SystemOptionRecord* record = GetSystemOptionRecord();
  const int32_t option =
      record != nullptr ? GetSystemOption(record, kBrightnessOptionByte) : kDefaultBrightnessOption;
  SetBrightness(BrightnessOfOption(option));
}

void SetBrightness(float value) {
  GameSystem* system = GetGameSystem();
  system->brightness.store(value, std::memory_order_relaxed);
  system->brightnessPending.store(1, std::memory_order_release);
}

int32_t GammaStepOfBrightness(float brightness) {
  if (std::isnan(brightness)) brightness = 8.0f;
  const float d = 8.0f - brightness;
  // Clamp before truncating: 16 x d of an infinite or huge value has no
  // integer part that fits.
  const float scaled = d * 16.0f;
  if (scaled >= 255.0f - 60.0f) return 255;
  if (scaled <= 1.0f - 60.0f) return 1;
  return 60 + static_cast<int32_t>(std::trunc(scaled));
}

void ComputeGammaRamp(float brightness, pf::gfx::GammaRamp* ramp) {
  const int32_t e = GammaStepOfBrightness(brightness);
  const float gamma =
      e == 128 ? 1.0f : static_cast<float>(std::tan(static_cast<double>(e) / 256.0 * 1.5707963705062866));
  const float exponent = 1.0f / gamma;
  for (int i = 0; i < 256; ++i) {
    const double level = std::pow(static_cast<double>(i) / 255.0, static_cast<double>(exponent)) * 65535.0;
    const double rounded = std::nearbyint(level);
    const uint16_t value = rounded <= 0.0 ? 0 : rounded >= 65535.0 ? 65535 : static_cast<uint16_t>(rounded);
    ramp->red[i] = value;
    ramp->green[i] = value;
    ramp->blue[i] = value;
  }
}

void SetBrightnessGamma(float brightness) {
  pf::gfx::GammaRamp ramp;
  ComputeGammaRamp(brightness, &ramp);
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr || device->GetD3DDevice() == nullptr) return;
  device->GetD3DDevice()->SetGammaRamp(0, kGammaCalibrate, &ramp);
}

void ApplyPendingBrightness(GameSystem* system) {
  // Cleared before the value is read: a value stored meanwhile raises the
  // flag again and is applied on the next pass instead of being lost.
  if (system->brightnessPending.exchange(0, std::memory_order_acquire) == 0) return;
  SetBrightnessGamma(system->brightness.load(std::memory_order_relaxed));
}
