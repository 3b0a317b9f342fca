#include "game/ui/draw_list_2d.h"

// Sections: the list, queuing, flushing, the state cache.

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_render_state_set.h"
#include "game/render/frame/render_queue.h"
#include "game/ui/prim.h"
#include "game/ui/ui_services.h"

namespace {

DrawList g_list;

bool Append(const void* first, const void* end, int32_t layer, bool prims) {
  // A range that ends at or before its start would send the walks of a
  // flush, and of the render queue's copy, past the primitives.
  if (!g_list.created || g_list.count >= kDrawListCapacity || first == nullptr ||
      reinterpret_cast<uintptr_t>(end) <= reinterpret_cast<uintptr_t>(first)) {
    return false;
  }
  const int32_t stored = g_list.layerOverride >= 0 ? g_list.layerOverride : layer;
  g_list.entries[g_list.count++] = DrawEntry2D{first, end, stored, prims};
  return true;
}

// Blend words of output presets 0-13 (operation, source and destination
// factors, separate alpha operation and factors); 14 and 15 leave the
// blend word alone.
constexpr uint32_t kOutputPresetBlend[14] = {0x554400, 0x114400, 0x114422, 0x998800, 0x118800,
                                             0x4400,   0x1100,   0x1100,   0x554400, 0x111100,
                                             0x4400,   0x1100,   0x440000, 0x440000};
// The device compare code of each depth preset (0 always, 3 less-or-equal).
constexpr uint32_t kDepthPresetCompare[8] = {7, 1, 2, 3, 4, 5, 6, 12};
// Direct3D fill and shade values.
constexpr uint32_t kSolidFill = 3;
constexpr uint32_t kGouraudShade = 2;

// The depth switches of whoever flushes: a 2D pass sets its own and must
// not leave them behind.
struct DepthSwitches {
  bool test;
  bool write;
};

// Begins a screen-space pass in the base state; null when the device cannot.
hxgl::CDX9GraphicsDevice* Begin2DPass(DepthSwitches* saved) {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr || device->GetD3DDevice() == nullptr) return nullptr;
  saved->test = device->GetCachedZEnable() == 1;
  saved->write = device->GetCachedZWriteEnable() == 1;
  if (!device->Begin2D()) return nullptr;
  g_list.openSceneTargets = 0;
  Apply2DBaseState(device, &g_list);
  return device;
}

void End2DPass(hxgl::CDX9GraphicsDevice* device, const DepthSwitches& saved) {
  if (g_list.openSceneTargets > 0) {
    // A range that began drawing into a target of its own and never ended
    // it: what it drew goes there, and the caller gets its target back.
    device->End2D();
    for (; g_list.openSceneTargets > 0; --g_list.openSceneTargets) device->PopRenderTargets();
    device->Begin2D();
  }
  Apply2DBaseState(device, &g_list);
  device->SetZEnable(saved.test);
  device->SetZWriteEnable(saved.write);
  device->End2D();
  // The pictures bound last may be released before the next pass; the
  // device must not keep pointing at them.
  if (g_list.texture != nullptr) device->SetTexture(0, nullptr);
}

}  // namespace

// ------------------------------------------------------------------ the list ---

DrawList* GetDrawList() { return &g_list; }

bool Create2DDrawList() {
  Reset2DDrawList();
  g_list.created = true;
  return true;
}

void Release2DDrawList() {
  Reset2DDrawList();
  g_list.created = false;
}

bool Is2DDrawListCreated() { return g_list.created; }

// ------------------------------------------------------------------ queuing ---

bool PushDrawEntry(const void* first, const void* end, int32_t layer) { return Append(first, end, layer, false); }

bool PushDrawEntry(const CPrim* first, const void* end, int32_t layer) { return Append(first, end, layer, true); }

void Reset2DDrawList() {
  g_list.Empty();
  ResetDrawStateCache(&g_list);
  g_list.nativeCoordinates = false;
}

void DrawList::Empty() {
  count = 0;
  layerOverride = kDrawLayerAll;
  transform3D.store(false, std::memory_order_relaxed);
}

const OverlayEntry* DrawList::Entries() {
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (!entries[i].prims) continue;
    // Queued as constant ranges; the queue only clones and draws them.
    auto* first = const_cast<CPrim*>(static_cast<const CPrim*>(entries[i].first));
    auto* end = reinterpret_cast<IOverlayPrim*>(const_cast<void*>(entries[i].end));
    overlayEntries[n++] = OverlayEntry{first, end, entries[i].layer};
  }
  overlayEntries[n] = OverlayEntry{nullptr, nullptr, 0};
  return overlayEntries;
}

// ----------------------------------------------------------------- flushing ---

void DrawPrimRange(hxgl::CDX9GraphicsDevice* device, DrawList* drawList, CPrim* first, const void* end) {
  const auto* stop = static_cast<const uint8_t*>(end);
  IOverlayPrim* prim = first;
  // A walk that would step past the end stops there rather than reading
  // beyond the range.
  while (prim != nullptr && reinterpret_cast<const uint8_t*>(prim) < stop) prim = prim->Draw(device, drawList);
}

int32_t Flush2DDrawList(int32_t layer, DrawEntryFunction draw) {
  if (draw == nullptr && GetUiServices().picturesThroughRenderQueue()) {
    // The screen steps on another thread, which is still filling the list:
    // its entries reach the screen through the render queue's copy of the
    // frame being shown, and the list stays as it is.
    DepthSwitches saved{};
    if (hxgl::CDX9GraphicsDevice* device = Begin2DPass(&saved)) {
      if (RenderQueue* queue = GetRenderQueue()) queue->DrawOverlay(layer, device);
      End2DPass(device, saved);
    }
    ResetDrawStateCache(&g_list);
    return 0;
  }
  hxgl::CDX9GraphicsDevice* device = nullptr;
  DepthSwitches saved{};
  if (draw == nullptr) {
    bool anyPrims = false;
    for (int32_t i = 0; i < g_list.count && !anyPrims; ++i) {
      anyPrims = g_list.entries[i].prims && g_list.entries[i].layer == layer;
    }
    if (anyPrims) device = Begin2DPass(&saved);
  }
  int32_t drawn = 0;
  int32_t kept = 0;
  for (int32_t i = 0; i < g_list.count; ++i) {
    const DrawEntry2D entry = g_list.entries[i];
    if (entry.layer == layer) {
      if (draw != nullptr) {
        draw(entry);
      } else if (device != nullptr && entry.prims) {
        // Queued as constant ranges: drawing changes nothing in them.
        DrawPrimRange(device, &g_list, const_cast<CPrim*>(static_cast<const CPrim*>(entry.first)), entry.end);
      }
      ++drawn;
    } else {
      g_list.entries[kept++] = entry;
    }
  }
  g_list.count = kept;
  if (device != nullptr) End2DPass(device, saved);
  if (kept == 0) {
    // Nothing waits for a later flush: the whole list starts over.
    Reset2DDrawList();
  } else if (draw == nullptr) {
    ResetDrawStateCache(&g_list);
  }
  return drawn;
}

int32_t Get2DDrawListCount() { return g_list.count; }

const DrawEntry2D* Get2DDrawEntry(int32_t index) {
  return index >= 0 && index < g_list.count ? &g_list.entries[index] : nullptr;
}

bool Is2DDrawListFull() { return g_list.count >= kDrawListCapacity; }

void Set2DLayerOverride(int32_t layer) { g_list.layerOverride = layer; }
int32_t Get2DLayerOverride() { return g_list.layerOverride; }

void Set2DNativeCoordinates(bool native) { g_list.nativeCoordinates = native; }

bool Is2DNativeCoordinates() { return g_list.nativeCoordinates; }

// -------------------------------------------------------------- state cache ---

void ResetDrawStateCache(DrawList* drawList) {
  drawList->shaderMode = kResetShaderMode;
  drawList->outputPreset = kResetOutputPreset;
  drawList->depthPreset = kResetDepthPreset;
  drawList->texture = nullptr;
}

uint32_t DepthPresetCompare(uint32_t preset) { return kDepthPresetCompare[preset & 7u]; }

void ApplyOutputPreset(hxgl::CDX9GraphicsDevice* device, uint32_t preset) {
  bool colour = true;
  bool alpha = true;
  bool alphaTest = true;
  switch (preset) {
    case 5: alphaTest = false; break;
    case 6: case 12: colour = false; alphaTest = false; break;
    case 7: case 13: colour = false; break;
    case 8: alpha = false; break;
    case 11: colour = false; alpha = false; alphaTest = false; break;
    default: break;
  }
  device->SetColorWriteEnable(0, colour, alpha);
  device->SetAlphaTestCached(alphaTest);
  if (preset < 14) device->SetBlendState(kOutputPresetBlend[preset]);
}

void Apply2DBaseState(hxgl::CDX9GraphicsDevice* device, DrawList* drawList) {
  device->SetAlphaBlendEnable(0, true);
  device->SetAlphaFunc(hxgl::COMPARE_GREATER, 0);
  device->SetZWriteEnable(true);
  device->SetZEnable(!drawList->transform3D.load(std::memory_order_relaxed));
  hxgl::S_DX9_GD_RENDER_STATE_SET states;
  device->GetRenderStateSet(&states);
  states.stencilEnable = 0;
  states.fill = kSolidFill;
  states.shade = kGouraudShade;
  device->ApplyRenderStateSet(&states);
  device->SetAlphaTestCached(true);
  device->SetScissorEnable(false);
  if (drawList->outputPreset != 0) {
    ApplyOutputPreset(device, 0);
    drawList->outputPreset = 0;
  }
  if (drawList->shaderMode != 0) {
    // Shader mode 0 is the built-in kind 3: texture times vertex colour.
    device->SetBatchMode(nullptr, 3);
    drawList->shaderMode = 0;
  }
  if (drawList->depthPreset != 3) {
    device->SetDepthFunc(DepthPresetCompare(3));
    drawList->depthPreset = 3;
  }
}
