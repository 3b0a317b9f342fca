#include "game/app/texture_quality.h"

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "game/app/device_lost_resolver.h"
#include "game/app/game_settings.h"
#include "pf/gfx.h"

namespace {

// Sampler filter codes of the device layer.
constexpr uint16_t kCodePoint = 0;
constexpr uint16_t kCodeLinear = 1;
constexpr uint16_t kCodeAnisotropic = 2;
constexpr uint16_t kMipNone = 0;
constexpr uint16_t kMipLinear = 2;

uint16_t Pack(uint16_t mag, uint16_t min, uint16_t mip) {
  return static_cast<uint16_t>(mag | (min << 4) | (mip << 8));
}

}  // namespace

uint16_t FilteredSamplerWord(uint16_t word, int32_t filter, uint32_t filterCaps) {
  uint16_t codes = 0;
  switch (filter) {
    case 0: {
      const bool magAniso = (filterCaps & pf::gfx::kPtfilterCapsMagfAnisotropic) != 0;
      const bool minAniso = (filterCaps & pf::gfx::kPtfilterCapsMinfAnisotropic) != 0;
      codes = Pack(magAniso ? kCodeAnisotropic : kCodeLinear,
                   minAniso ? kCodeAnisotropic : kCodeLinear, kMipLinear);
      break;
    }
    case 1:
      codes = Pack(kCodeLinear, kCodeLinear, kMipLinear);
      break;
    case 2:
      codes = Pack(kCodeLinear, kCodeLinear, kMipNone);
      break;
    case 3:
      codes = Pack(kCodePoint, kCodePoint, kMipNone);
      break;
    default:
      return word;
  }
  return static_cast<uint16_t>((word & 0xF000u) | codes);
}

void ApplyTextureFilterSetting(hxgl::CDX9TexContext* context) {
  if (context == nullptr) return;
  hxgl::S_DX9_GD_TEX_CTX_LIST* node = context->GetListNode();
  if (node == nullptr || node->slots == nullptr) return;
  const int32_t filter = GetGameSettings().filter.load(std::memory_order_relaxed);
  const uint32_t caps = GetDeviceContext()->caps.textureFilterCaps;
  for (uint32_t i = 0; i < node->textureCount; ++i) {
    hxgl::S_DX9_GD_SAMPLER_DESC& sampler = node->slots[i].sampler;
    sampler.filter = FilteredSamplerWord(sampler.filter, filter, caps);
  }
}

hxgl::CDX9TexContext* CreateFilteredTexContext(hxgl::IInputStream* stream) {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr || stream == nullptr) return nullptr;
  hxgl::CDX9TexContext* context =
      device->LoadTexContext(stream, static_cast<uint32_t>(GetTextureDetailLevel()));
  ApplyTextureFilterSetting(context);
  return context;
}
