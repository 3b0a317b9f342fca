/*
 * Keeps one heap record behind g_record, which creation fills, release empties and the getters
 * read without ever making it.
 */
#include "game/ui/ui_pixel_shader.h"

#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_hl_shader.h"
#include "game/data/archive/whole_link_data_file.h"

namespace {

ShaderRecord2D* g_record = nullptr;

}  // namespace

bool Create2DShaderRecord() {
  if (g_record != nullptr) return true;
  g_record = NewOnProgramHeap<ShaderRecord2D>();
  if (g_record == nullptr) return false;
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  // Still a success: the record stays with a null shader, and later calls return early, so the
  // shader is not tried again until the record has been released.
  if (device == nullptr) return true;
  // The code is only needed while the device copies it.
  WholeLinkDataFile file(kUiPixelShaderFile);
  if (file.data() != nullptr) g_record->shader = device->CreateHLPixelShader(file.data(), file.size());
  return true;
}

void Release2DShaderRecord() {
  if (g_record == nullptr) return;
  // The shader goes first, since freeing the record loses the pointer to it.
  if (g_record->shader != nullptr) g_record->shader->Release();
  g_record->shader = nullptr;
  DeleteOnProgramHeap(g_record);
  // Null makes a repeated release do nothing and lets creation start afresh.
  g_record = nullptr;
}

ShaderRecord2D* Get2DShaderRecord() { return g_record; }

hxgl::CDX9HLPixelShader* GetUiPixelShader() { return g_record != nullptr ? g_record->shader : nullptr; }
