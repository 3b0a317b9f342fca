/*
 * Keeps one process-wide table of render-target textures that can be rebuilt at a new size.
 * Creating publishes the static storage through g_table and fills it if a graphics device exists;
 * releasing drops the textures and unpublishes it, after which lookups return null until the next
 * create.
 */
#include "game/ui/render_target_table.h"

#include "engine/core/memory/render_lock.h"
#include "engine/gfx/dx9_format_table.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_texture.h"

namespace {

constexpr uint32_t kFloat16FormatCode = 3;  // A16B16G16R16F

RenderTargetTable2D g_tableStorage;
RenderTargetTable2D* g_table = nullptr;

}  // namespace

RenderTargetTable2D* GetRenderTargetTable() { return g_table; }

hxgl::CDX9Texture* RenderTargetTableTexture(int32_t entry) {
  if (g_table == nullptr || entry < 0 || entry >= kRenderTargetTableEntries) return nullptr;
  return g_table->entries[entry].texture;
}

bool CreateRenderTargetTable(int32_t width, int32_t height, bool float16) {
  if (g_table == nullptr) {
    // Overwriting the entries leaks nothing: g_table is null only before the first create or after
    // ReleaseRenderTargetTable, which has already released them.
    g_tableStorage = RenderTargetTable2D{};
    g_table = &g_tableStorage;
  }
  if (hxgl::GetGraphicsDevice() != nullptr) RecreateRenderTargets(g_table, width, height, float16);
  return true;
}

void ReleaseRenderTargetTable() {
  if (g_table == nullptr) return;
  ReleaseRenderTargets(g_table);
  g_table = nullptr;
}

void ReleaseRenderTargets(RenderTargetTable2D* table) {
  for (RenderTargetEntry2D& entry : table->entries) {
    if (entry.texture != nullptr) entry.texture->Release();
    // Nulling the pointer keeps a second pass from releasing the same texture twice.
    entry.texture = nullptr;
  }
}

bool RecreateRenderTargets(RenderTargetTable2D* table, int32_t width, int32_t height, bool float16) {
  // Runs before the checks below, so a width of 0 or a missing device leaves every entry null.
  ReleaseRenderTargets(table);
  // Made under the render lock like every render texture (CreateRenderTexture);
  // the lock is recursive, so a device reset that holds it may call this.
  RenderLockScope lock;
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr || width < 1 || height < 1) return false;
  bool all = true;
  for (int32_t i = 0; i < kRenderTargetTableEntries; ++i) {
    const uint32_t format =
        i == kFloatRenderTargetEntry && float16 ? kFloat16FormatCode : hxgl::kTexFormatA8R8G8B8;
    table->entries[i].texture = device->CreateSurfaceTexture(static_cast<uint32_t>(width),
                                                             static_cast<uint32_t>(height), 1, format, 0, 0);
    // One failure does not stop the loop; later entries are still tried.
    if (table->entries[i].texture == nullptr) all = false;
  }
  return all;
}
