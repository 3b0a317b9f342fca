#include "game/ui/draw_list_2d.h"

// Sections: the list, queuing, flushing, the state cache, the 2D shaders,
// the transform stack.

#include <cmath>
#include <cstring>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/math/matrix_product.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_hl_shader.h"
#include "engine/gfx/dx9_render_state_set.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/scene/camera.h"
#include "game/data/archive/whole_link_data_file.h"
#include "game/render/frame/render_queue.h"
#include "game/ui/prim.h"
#include "game/ui/ui_services.h"
#include "pf/dx.h"
#include "pf/os/system.h"

namespace {

DrawList g_list;
// Where this thread's flushes draw from (see Set2DFlushSource).
thread_local Flush2DSource t_flushSource = Flush2DSource::kLiveList;
Transform3DTuning g_tuning;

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
  // A transform left pushed must not reach whatever draws after the pass.
  Unwind2DTransforms(device, &g_list);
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
  ResetDrawList(&g_list);
  g_list.created = true;
  return true;
}

void DestroyDrawList() {
  ResetDrawList(&g_list);
  ReleaseDrawListShaders();
  g_list.created = false;
}

bool Is2DDrawListCreated() { return g_list.created; }

bool CreateDrawList() {
  if (g_list.created) return true;
  Create2DDrawList();
  if (!LoadDrawListShaders()) {
    pf::os::DebugOutput(
        "2D shader file (archive file 8) missing or damaged: window transforms draw untransformed and the "
        "custom 2D shader modes use the fixed-function stage\n");
  }
  g_list.transforms[0] = TransformEntry2D{};
  return true;
}

// ------------------------------------------------------------------ queuing ---

bool PushDrawEntry(const void* first, const void* end, int32_t layer) { return Append(first, end, layer, false); }

bool PushDrawEntry(const CPrim* first, const void* end, int32_t layer) { return Append(first, end, layer, true); }

void ResetDrawList(DrawList* drawList) {
  drawList->Empty();
  ResetDrawStateCache(drawList);
  drawList->nativeCoordinates = false;
  drawList->transformDepth = 0;
  drawList->transformOverflow = 0;
}

void Reset2DDrawList() { ResetDrawList(&g_list); }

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

Flush2DSource Set2DFlushSource(Flush2DSource source) {
  const Flush2DSource previous = t_flushSource;
  t_flushSource = source;
  return previous;
}

Flush2DSource Get2DFlushSource() { return t_flushSource; }

int32_t Flush2DDrawList(int32_t layer, DrawEntryFunction draw) {
  // A stepping thread whose pictures another thread draws: the device is
  // not this thread's, and the list's entries wait for the capture.
  if (draw == nullptr && t_flushSource == Flush2DSource::kCapture) return 0;
  if (draw == nullptr && t_flushSource == Flush2DSource::kRenderQueue) {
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
    ResetDrawList(&g_list);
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

void SetDrawLayerOverride(DrawList* drawList, int32_t layer) { drawList->layerOverride = layer; }

void ClearDrawLayerOverride(DrawList* drawList) { drawList->layerOverride = kDrawLayerAll; }

void DropDrawLayer8(DrawList* drawList) {
  constexpr int32_t kEditLayer = 8;
  // As a flush: where the pictures pass through the render queue (drawn
  // from its copy, or stepped for its capture), the entries are not this
  // call's to drop.
  if (Get2DFlushSource() != Flush2DSource::kLiveList) return;
  int32_t kept = 0;
  for (int32_t i = 0; i < drawList->count; ++i) {
    if (drawList->entries[i].layer != kEditLayer) drawList->entries[kept++] = drawList->entries[i];
  }
  drawList->count = kept;
}

void ResetDrawListEntries(DrawList* drawList) { drawList->Empty(); }

int32_t FlushDefault2DLayer(int32_t layer) {
  if (GetUiServices().default2DLayerSuppressed()) return 0;
  return Flush2DDrawList(layer);
}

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

namespace {

// Blending on, stencil off, solid Gouraud fill, alpha test on, scissor off:
// what every 2D draw starts from.
void ApplyBaseDeviceStates(hxgl::CDX9GraphicsDevice* device, bool depthTest) {
  device->SetAlphaBlendEnable(0, true);
  device->SetAlphaFunc(hxgl::COMPARE_GREATER, 0);
  device->SetZWriteEnable(true);
  device->SetZEnable(depthTest);
  hxgl::S_DX9_GD_RENDER_STATE_SET states;
  device->GetRenderStateSet(&states);
  states.stencilEnable = 0;
  states.fill = kSolidFill;
  states.shade = kGouraudShade;
  device->ApplyRenderStateSet(&states);
  device->SetAlphaTestCached(true);
  device->SetScissorEnable(false);
}

}  // namespace

void Apply2DDeviceStates() {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr) return;
  ApplyBaseDeviceStates(device, true);
  device->SetCullMode(1);
}

void Apply2DBaseState(hxgl::CDX9GraphicsDevice* device, DrawList* drawList) {
  ApplyBaseDeviceStates(device, !drawList->transform3D.load(std::memory_order_relaxed));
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

// ------------------------------------------------------------- the 2D shaders ---

namespace {

uint32_t ReadWord(const uint8_t* p) {
  uint32_t v = 0;
  std::memcpy(&v, p, 4);
  return v;
}

template <typename T>
void ReleaseShader(T** shader) {
  if (*shader != nullptr) (*shader)->Release();
  *shader = nullptr;
}

}  // namespace

bool ParseUiShaderFile(const uint8_t* data, uint32_t size, UiShaderFileView* view) {
  constexpr uint32_t kTableBytes = kUiShaderFileEntries * 8;
  if (data == nullptr || size < kTableBytes) return false;
  uint32_t offsets[kUiShaderFileEntries];
  for (uint32_t i = 0; i < kUiShaderFileEntries; ++i) {
    offsets[i] = ReadWord(data + i * 8 + 4);
    if (offsets[i] < kTableBytes || offsets[i] >= size) return false;
  }
  for (uint32_t i = 0; i < kUiShaderFileEntries; ++i) {
    // A shader ends where the next one in the file begins.
    uint32_t end = size;
    for (uint32_t j = 0; j < kUiShaderFileEntries; ++j) {
      if (offsets[j] > offsets[i] && offsets[j] < end) end = offsets[j];
    }
    if (end - offsets[i] < 4) return false;
    view->shaders[i] = data + offsets[i];
    view->sizes[i] = end - offsets[i];
  }
  return true;
}

void ReleaseDrawListShaders() {
  ReleaseShader(&g_list.vertexShader2D);
  ReleaseShader(&g_list.vertexShader3D);
  for (hxgl::CDX9HLPixelShader*& shader : g_list.customPixelShaders) ReleaseShader(&shader);
  g_list.matHandle2D = nullptr;
  g_list.screenSizeHandle2D = nullptr;
  g_list.matHandle3D = nullptr;
  g_list.vecParamHandle3D = nullptr;
}

bool LoadDrawListShadersFromBytes(const uint8_t* data, uint32_t size) {
  ReleaseDrawListShaders();
  UiShaderFileView view;
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr || !ParseUiShaderFile(data, size, &view)) return false;
  g_list.vertexShader2D = device->CreateHLVertexShader(view.shaders[0], view.sizes[0]);
  g_list.vertexShader3D = device->CreateHLVertexShader(view.shaders[1], view.sizes[1]);
  bool ok = g_list.vertexShader2D != nullptr && g_list.vertexShader3D != nullptr &&
            g_list.vertexShader2D->constants != nullptr && g_list.vertexShader3D->constants != nullptr;
  for (uint32_t i = 0; i < kDrawListCustomShaders && ok; ++i) {
    g_list.customPixelShaders[i] = device->CreateHLPixelShader(view.shaders[2 + i], view.sizes[2 + i]);
    ok = g_list.customPixelShaders[i] != nullptr;
  }
  if (ok) {
    g_list.matHandle2D = g_list.vertexShader2D->constants->GetConstantByName(nullptr, "mat");
    g_list.screenSizeHandle2D = g_list.vertexShader2D->constants->GetConstantByName(nullptr, "ScreenSize");
    g_list.matHandle3D = g_list.vertexShader3D->constants->GetConstantByName(nullptr, "mat");
    g_list.vecParamHandle3D = g_list.vertexShader3D->constants->GetConstantByName(nullptr, "vecParam");
    ok = g_list.matHandle2D != nullptr && g_list.screenSizeHandle2D != nullptr && g_list.matHandle3D != nullptr &&
         g_list.vecParamHandle3D != nullptr;
  }
  // Half a set would transform some windows and not others: keep none.
  if (!ok) ReleaseDrawListShaders();
  return ok;
}

bool LoadDrawListShaders() {
  WholeLinkDataFile file(kUiShaderFileId);
  return LoadDrawListShadersFromBytes(file.data(), file.size());
}

bool HasDrawListShaders() { return g_list.vertexShader2D != nullptr; }

// ---------------------------------------------------------- the transform stack ---

namespace {

constexpr float kLayoutCentreX = 640.0f;
constexpr float kLayoutCentreY = 360.0f;

void SetMatrixConstant(hxgl::CDX9GraphicsDevice* device, pf::dx::CConstantTable* table, pf::dx::ConstantHandle handle,
                       const float m[16]) {
  pf::gfx::Matrix matrix{};
  std::memcpy(&matrix, m, sizeof matrix);
  (void)table->SetMatrix(device->GetD3DDevice(), handle, &matrix);
}

// The 2D entry on top: its shader, "ScreenSize" for the target drawn to and
// its matrix.
void Apply2DEntry(hxgl::CDX9GraphicsDevice* device, DrawList* list, const TransformEntry2D& entry) {
  list->transform3D.store(false, std::memory_order_relaxed);
  device->SetZEnable(true);
  if (list->vertexShader2D == nullptr) return;
  device->BindVertexShader(list->vertexShader2D);
  if (device->BatchPending()) device->FlushBatch();
  float width = 1280.0f;
  float height = 720.0f;
  hxgl::S_DX9_GD_TARGET_SET* top = device->GetTopTargets();
  if (const hxgl::CDX9Surface* surface = top != nullptr && top->colorCount > 0 ? top->Color(0) : nullptr) {
    if (surface->width > 0 && surface->height > 0) {
      width = static_cast<float>(surface->width);
      height = static_cast<float>(surface->height);
    }
  }
  pf::dx::CConstantTable* table = list->vertexShader2D->constants;
  const pf::dx::Vector4 screen{2.0f / width, -2.0f / height, -1.0f, 1.0f};
  (void)table->SetVector(device->GetD3DDevice(), list->screenSizeHandle2D, &screen);
  SetMatrixConstant(device, table, list->matHandle2D, entry.matrix);
}

void Apply3DEntry(hxgl::CDX9GraphicsDevice* device, DrawList* list, const TransformEntry2D& entry) {
  list->transform3D.store(true, std::memory_order_relaxed);
  device->SetZEnable(false);
  if (list->vertexShader3D == nullptr) return;
  device->BindVertexShader(list->vertexShader3D);
  if (device->BatchPending()) device->FlushBatch();
  pf::dx::CConstantTable* table = list->vertexShader3D->constants;
  SetMatrixConstant(device, table, list->matHandle3D, entry.matrix);
  const pf::dx::Vector4 vector{entry.vector[0], entry.vector[1], entry.vector[2], entry.vector[3]};
  (void)table->SetVector(device->GetD3DDevice(), list->vecParamHandle3D, &vector);
}

// The next entry from the one on top, or null when the stack is full (the
// push is then only counted).
TransformEntry2D* PushEntry(DrawList* list) {
  if (list->transformDepth >= kTransformStackEntries - 1 || list->transformDepth < 0) {
    ++list->transformOverflow;
    return nullptr;
  }
  const TransformEntry2D& below = list->transforms[list->transformDepth];
  TransformEntry2D* entry = &list->transforms[++list->transformDepth];
  *entry = below;
  return entry;
}

void PopTransform(hxgl::CDX9GraphicsDevice* device, DrawList* list) {
  if (list->transformOverflow > 0) {
    // The push it matches changed nothing.
    --list->transformOverflow;
    return;
  }
  if (list->transformDepth >= 1 && list->transformDepth <= kTransformStackEntries - 1) --list->transformDepth;
  if (list->transformDepth <= 0) {
    list->transformDepth = 0;
    list->transform3D.store(false, std::memory_order_relaxed);
    device->SetZEnable(true);
    device->BindVertexShader(nullptr);
    return;
  }
  const TransformEntry2D& top = list->transforms[list->transformDepth];
  if (top.is3D) {
    Apply3DEntry(device, list, top);
  } else {
    Apply2DEntry(device, list, top);
  }
}

}  // namespace

Transform3DTuning* Get3DTransformTuning() { return &g_tuning; }

void Push2DTransform(hxgl::CDX9GraphicsDevice* device, DrawList* drawList, float fade, float scale, float offsetX,
                     float offsetY) {
  TransformEntry2D* entry = PushEntry(drawList);
  if (entry == nullptr) return;
  device->BindVertexShader(nullptr);
  entry->fade *= fade;
  entry->scale *= scale;
  entry->offsetX += offsetX;
  entry->offsetY += offsetY;
  entry->is3D = false;
  const float s = entry->scale;
  const float m[16] = {s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1, 0,
                       entry->offsetX * s - (s - 1.0f) * kLayoutCentreX,
                       entry->offsetY * s - (s - 1.0f) * kLayoutCentreY,
                       0,
                       entry->fade};
  std::memcpy(entry->matrix, m, sizeof m);
  Apply2DEntry(device, drawList, *entry);
}

void Push3DTransform(hxgl::CDX9GraphicsDevice* device, DrawList* drawList, const Transform3DParams& p) {
  TransformEntry2D* entry = PushEntry(drawList);
  if (entry == nullptr) return;
  device->BindVertexShader(nullptr);
  entry->fade *= p.fade;
  entry->scale *= p.scale;
  entry->offsetX += p.offsetX;
  entry->offsetY += p.offsetY;
  entry->depthOffset += p.depthOffset;
  entry->angleA += p.alignX == 2 ? -p.angleA : p.angleA;
  entry->angleB += p.angleB;
  entry->angleC += p.angleC;
  entry->eyeHeight = p.eyeHeight;
  entry->is3D = true;
  const Transform3DTuning& tuning = g_tuning;

  // The camera: at depth 0 the view spans the layout's 720 units of height.
  const float fov = tuning.fieldOfViewDegrees * hxgl::kDegToRad;
  hxgl::CCamera camera;
  const hxgl::S_VECTOR4 eye{kLayoutCentreX, entry->eyeHeight, -720.0f / (2.0f * std::tan(fov / 2.0f)), 1.0f};
  const hxgl::S_VECTOR4 target{kLayoutCentreX, kLayoutCentreY, 0.0f, 1.0f};
  const hxgl::S_VECTOR4 up{0.0f, -1.0f, 0.0f, 0.0f};
  camera.Setup(eye, target, up, 0.0f, fov, 0.0f, 10000.0f, 1.7777778f, 0.0f);

  const auto pivotAlong = [](float origin, float size, int32_t align) {
    return align == 1 ? origin + size / 2.0f : (align == 2 ? origin + size : origin);
  };
  const float pivotX = pivotAlong(p.pivotX, p.pivotWidth, p.alignX);
  const float pivotY = pivotAlong(p.pivotY, p.pivotHeight, p.alignY);

  hxgl::S_MATRIX44 m, step;
  const hxgl::S_VECTOR4 offset{entry->offsetX + tuning.offset[0], entry->offsetY + tuning.offset[1],
                               entry->depthOffset + tuning.offset[2], 1.0f};
  hxgl::MatrixTranslation(&m, &offset);
  const hxgl::S_VECTOR4 toPivot{-pivotX, -pivotY, 0.0f, 1.0f};
  hxgl::MatrixTranslation(&step, &toPivot);
  hxgl::MatrixProduct(&m, &m, &step);
  const float sx = entry->scale + tuning.scaleOffset[0];
  const float sy = entry->scale + tuning.scaleOffset[1];
  const float sz = entry->scale + tuning.scaleOffset[2];
  const hxgl::S_MATRIX44 scale{{{sx, 0, 0, 0}, {0, sy, 0, 0}, {0, 0, sz, 0}, {0, 0, 0, 1}}};
  hxgl::MatrixProduct(&m, &m, &scale);
  const hxgl::S_VECTOR4 angles{entry->angleB + tuning.angleOffsetDegrees[0] * hxgl::kDegToRad,
                               entry->angleA + tuning.angleOffsetDegrees[1] * hxgl::kDegToRad,
                               entry->angleC + tuning.angleOffsetDegrees[2] * hxgl::kDegToRad, 0.0f};
  hxgl::S_MATRIX44 rotation;
  MakeEulerRotationMatrix(&rotation, &angles);
  hxgl::MatrixProduct(&m, &m, &rotation);
  const hxgl::S_VECTOR4 fromPivot{pivotX, pivotY, 0.0f, 1.0f};
  hxgl::MatrixTranslation(&step, &fromPivot);
  hxgl::MatrixProduct(&m, &m, &step);
  hxgl::MatrixProduct(&m, &m, &camera.params.viewProjection);
  static_assert(sizeof entry->matrix == sizeof m);
  std::memcpy(entry->matrix, &m, sizeof m);
  entry->vector[0] = entry->fade;
  entry->vector[1] = entry->vector[2] = entry->vector[3] = 0.0f;
  Apply3DEntry(device, drawList, *entry);
  // Without the perspective program nothing maps layout units to pixels
  // in the shader: the primitives keep scaling themselves.
  if (drawList->vertexShader3D != nullptr) drawList->nativeCoordinates = true;
}

void Pop2DTransform(hxgl::CDX9GraphicsDevice* device, DrawList* drawList) { PopTransform(device, drawList); }

void Pop3DTransform(hxgl::CDX9GraphicsDevice* device, DrawList* drawList) {
  PopTransform(device, drawList);
  if (drawList->vertexShader3D != nullptr) drawList->nativeCoordinates = false;
}

void Unwind2DTransforms(hxgl::CDX9GraphicsDevice* device, DrawList* drawList) {
  if (drawList->transformDepth == 0 && drawList->transformOverflow == 0) return;
  bool any3D = false;
  for (int32_t i = 1; i <= drawList->transformDepth && i < kTransformStackEntries; ++i) {
    any3D = any3D || drawList->transforms[i].is3D;
  }
  drawList->transformOverflow = 0;
  drawList->transformDepth = 1;
  PopTransform(device, drawList);
  // Only a perspective entry set native coordinates; a screen's own
  // setting stays.
  if (any3D && drawList->vertexShader3D != nullptr) drawList->nativeCoordinates = false;
}
