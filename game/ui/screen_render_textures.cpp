/*
 * Owns the one table of screen-sized render targets and lays out two full-screen sprites, a still
 * that samples the scene copy and a veil to dim it. Creating the table points g_table at static
 * storage, and lookups go through that pointer, so they give null before creation and after
 * destruction. Recreating first releases the references held and then makes new targets under the
 * render lock, leaving null in an entry that fails.
 */
#include "game/ui/screen_render_textures.h"

#include "engine/core/memory/render_lock.h"
#include "engine/gfx/dx9_format_table.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_texture.h"
#include "game/ui/prim.h"
#include "game/ui/prim_sprt.h"

namespace {

constexpr uint32_t kFloat16FormatCode = 3;  // A16B16G16R16F

ScreenRenderTextures g_tableStorage;
ScreenRenderTextures* g_table = nullptr;

constexpr float kSceneCopyScreenWidth = 1280.0f;
constexpr float kSceneCopyScreenHeight = 720.0f;
constexpr uint32_t kSceneCopyStillShaderMode = 2;
constexpr uint32_t kSceneCopyStillOutputPreset = 5;
constexpr uint8_t kSceneCopyVeilAlpha = 128;

void CoverSceneCopyScreen(CPrimSprt* sprite) {
  sprite->header = WithScaleMode(sprite->header, 0);
  sprite->x0 = 0.0f;
  sprite->y0 = 0.0f;
  sprite->x1 = kSceneCopyScreenWidth;
  sprite->y1 = kSceneCopyScreenHeight;
}

}  // namespace

ScreenRenderTextures* GetScreenRenderTextures() { return g_table; }

hxgl::CDX9Texture* GetSceneCopyTexture() { return GetScreenRenderTexture(kSceneCopyRenderTargetEntry); }

void LayOutSceneCopyStill(CPrimSprt* picture) {
  const hxgl::CDX9Texture* capture = GetSceneCopyTexture();
  // The sprite gets the address of a member inside the texture, not a counted reference, so it has
  // to be laid out again once the targets are released or recreated.
  picture->texture = capture != nullptr ? &capture->slot : nullptr;
  CoverSceneCopyScreen(picture);
  picture->header = WithShaderMode(picture->header, kSceneCopyStillShaderMode);
  picture->header = WithOutputPreset(picture->header, kSceneCopyStillOutputPreset);
  picture->u0 = picture->v0 = 0.0f;
  picture->u1 = picture->v1 = 1.0f;
  picture->SetHidden(picture->texture == nullptr);
}

void LayOutSceneCopyVeil(CPrimSprt* veil) {
  CoverSceneCopyScreen(veil);
  veil->header = WithShaderMode(veil->header, kPrimShaderModeUntextured);
  veil->colour = ToLinearColor(0, 0, 0, kSceneCopyVeilAlpha);
}

hxgl::CDX9Texture* GetScreenRenderTexture(int32_t entry) {
  if (g_table == nullptr || entry < 0 || entry >= kScreenRenderTextureCount) return nullptr;
  return g_table->entries[entry].texture;
}

bool CreateScreenRenderTextures(int32_t width, int32_t height, bool float16) {
  // A repeated call keeps the existing table, so that RecreateRenderTargets can release its
  // references; a fresh record written over it would lose them.
  if (g_table == nullptr) {
    g_tableStorage = ScreenRenderTextures{};
    g_table = &g_tableStorage;
  }
  if (hxgl::GetGraphicsDevice() != nullptr) RecreateRenderTargets(g_table, width, height, float16);
  return true;
}

void DestroyScreenRenderTextures() {
  if (g_table == nullptr) return;
  ReleaseRenderTargets(g_table);
  g_table = nullptr;
}

namespace {

void DropReference(hxgl::CDX9Texture*& texture) {
  if (texture != nullptr) texture->Release();
  texture = nullptr;
}

}  // namespace

void ReleaseRenderTargets(ScreenRenderTextures* table) {
  for (ScreenRenderTexture& entry : table->entries) {
    DropReference(entry.texture);
    for (hxgl::CDX9Texture*& companion : entry.companions) DropReference(companion);
  }
}

bool RecreateRenderTargets(ScreenRenderTextures* table, int32_t width, int32_t height, bool float16) {
  // Released before the checks below, so a missing device or a size under 1 leaves the entries
  // null rather than holding targets of the old size.
  ReleaseRenderTargets(table);
  // Made under the render lock like every render texture (CreateRenderTexture);
  // the lock is recursive, so a device reset that holds it may call this.
  RenderLockScope lock;
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr || width < 1 || height < 1) return false;
  bool all = true;
  for (int32_t i = 0; i < kScreenRenderTextureCount; ++i) {
    const uint32_t format =
        i == kFloatRenderTargetEntry && float16 ? kFloat16FormatCode : hxgl::kTexFormatA8R8G8B8;
    table->entries[i].texture = device->CreateSurfaceTexture(static_cast<uint32_t>(width),
                                                             static_cast<uint32_t>(height), 1, format, 0, 0);
    // One failure does not end the loop: the entries after it are still made, and the result
    // reports it.
    if (table->entries[i].texture == nullptr) all = false;
  }
  return all;
}
