#include "game/app/colour_table_textures.h"

#include "engine/core/memory/resource.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_texture.h"

namespace {

// Bits 0-11 of the address word hold the U, V and W modes; code 0 is wrap.
constexpr uint16_t kAddressModeBits = 0x0FFFu;

void ResetIds(ColourTableTextures* record) {
  for (int32_t& id : record->currentIds) id = -1;
  record->valid = 0;
}

}  // namespace

void ReleaseColourTableTextures(ColourTableTextures* record) {
  if (record == nullptr) return;
  if (record->context != nullptr) hxgl::HoldTexContext(&record->context, nullptr);
  ReleaseAndClear(&record->table);
  ReleaseAndClear(&record->target);
  ResetIds(record);
}

bool CreateColourTableTextures(ColourTableTextures* record, uint32_t formatCode) {
  if (record == nullptr) return false;
  ReleaseColourTableTextures(record);
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr) return false;
  record->target = device->CreateSurfaceTexture(kColourTableWidth, kColourTableRowsA, 1, formatCode, 0, 0);
  record->table = device->CreateTexture(kColourTableWidth, kColourTableRowsB, formatCode);
  record->context = device->CreateTexContext(1, 0, 0);
  if (record->target == nullptr || record->table == nullptr || record->context == nullptr) {
    // Half a set would leave the model scene sampling a texture that was
    // never made; it goes without both.
    ReleaseColourTableTextures(record);
    return false;
  }
  record->target->slot.sampler.address &= static_cast<uint16_t>(~kAddressModeBits);
  record->target->slot.sampler.srgbRead = 1;
  record->context->SetSlot(0, &record->target->slot);
  return true;
}
