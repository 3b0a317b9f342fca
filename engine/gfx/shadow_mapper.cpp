// hxgl::CShadowMapper
//
//   1. Format classes and creation
//   2. Targets
//   3. Fitting: reset, visitors, compute, finalize
//   4. The pass
//   5. Receiver parameters

#include "engine/gfx/shadow_mapper.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/threads/shadow_cascade_set.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_render_state_set.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/shader_state_manager.h"
#include "engine/gfx/shadow_geometry.h"

namespace hxgl {

namespace {

const S_SHADER_REG_NAME kBiasName[1] = {{"sbias", kShaderStagePixel, SHADER_REG_FLOAT4, 0}};
const S_SHADER_REG_NAME_NODE kBiasChain{nullptr, 0, 1, kBiasName};
// BeginPass reads these as half the slope-scaled depth bias, the constant depth bias and, in the
// last, the alpha reference over 255: slope 1, constant 0 and reference 204. The third is just
// carried along here.
const float kInitialBias[4] = {0.5f, 0.0f, 1.0f, 0.8f};
constexpr float kFitEpsilon = 0.00001f;

// The zero count is what marks the box as empty; the bounds alone are inverted and must not be
// used until something is added.
void ResetFitBounds(S_SHADOW_FIT_BOUNDS* b) {
  ResetBounds(&b->lo, &b->hi);
  b->epsilon = kFitEpsilon;
  b->count = 0;
}

void AddBox(S_SHADOW_FIT_BOUNDS* b, const S_MATRIX44& object, const S_MATRIX44& view) {
  S_MATRIX44 m;
  // Object first, then view, as row vectors multiply from the left. The count goes up once a box,
  // not once a corner.
  MatrixMultiply4x4(&m, &object, &view);
  S_VECTOR4 corners[8];
  UnitBoxCorners(m, corners);
  for (const S_VECTOR4& c : corners) GrowBounds(&b->lo, &b->hi, c);
  ++b->count;
}

template <typename T>
void Take(T** slot, T* value) {
  // The new object is referenced before the old is released, so putting the same object back in
  // its slot cannot destroy it in between.
  if (value != nullptr) value->AddRef();
  if (*slot != nullptr) (*slot)->Release();
  *slot = value;
}

// Whether the unit box under `object` reaches the light's clip volume.
bool BoxInClipVolume(const S_MATRIX44& object, const S_MATRIX44& lightViewProjection) {
  S_MATRIX44 m;
  MatrixMultiply4x4(&m, &object, &lightViewProjection);
  S_VECTOR4 corners[8];
  UnitBoxCorners(m, corners);
  S_VECTOR4 lo, hi;
  ResetBounds(&lo, &hi);
  for (S_VECTOR4 c : corners) {
    // Corners with w at or below 0 lie level with or behind a perspective light, where dividing
    // would mirror them; they enter the bounds undivided.
    if (c.w > 0.0f && c.w != 1.0f) c = {c.x / c.w, c.y / c.w, c.z / c.w, 1.0f};
    GrowBounds(&lo, &hi, c);
  }
  // The near side is not tested: a box between the light and the near plane can still throw a
  // shadow into the volume, so it counts as reached.
  return hi.x >= -1.0f && lo.x <= 1.0f && hi.y >= -1.0f && lo.y <= 1.0f && lo.z <= 1.0f;
}

// Adds to the bounds of the mapper's present mode. The receiver flag matters in mode 2, which
// keeps two boxes; modes 1 and 3 put casters and receivers into the same one.
void CollectVisitor(CShadowMapper* mapper, const S_MATRIX44* object, bool receiver) {
  if (mapper == nullptr || object == nullptr) return;
  switch (mapper->mode) {
    case 1: AddBox(&mapper->mode1.casters, *object, mapper->lightView); break;
    case 2: AddBox(receiver ? &mapper->mode2.receivers : &mapper->mode2.casters, *object, mapper->lightView); break;
    case 3: AddBox(&mapper->mode3.box, *object, mapper->lightView); break;
    default: break;
  }
}

// Tests against the matrix that Finalize writes, so its answer for this frame's light is valid
// after Finalize and not during collection.
uint32_t FitVisitor(CShadowMapper* mapper, const S_MATRIX44* object) {
  if (mapper == nullptr || object == nullptr) return 0;
  return BoxInClipVolume(*object, mapper->lightViewProjection) ? 1u : 0u;
}

}  // namespace

// --- 1. Format classes and creation ---

int32_t ShadowFormatClass(uint32_t formatCode) {
  // Just the low byte picks the class, so 0x105 and 5 both give kShadowFormatDepth.
  switch (formatCode & 0xFFu) {
    case 0: case 1: case 9: case 10: case 33: case 34:
      return 0;
    case 25: case 28: case 52: case 59:
      return 1;
    case 26: case 29: case 53: case 60:
      return 2;
    case 2: case 3: case 4: case 11: case 12: case 13: case 14: case 22: case 23: case 35: case 36: case 42:
    case 70: case 76: case 77:
      return 3;
    case 5: case 19: case 20: case 21: case 31: case 32: case 78: case 79:
      return kShadowFormatDepth;
    default:
      return kShadowFormatNone;
  }
}

// One pointer shared by the whole program: BeginPass stores the drawing mapper, EndPass and the
// destructor clear it, and the shadow-map shaders read it. It holds no reference.
CShadowMapper** CurrentShadowMapperCell() {
  static CShadowMapper* cell = nullptr;
  return &cell;
}

// The count starts at 1, which belongs to the creator. The register entries have to be set up
// before the first bias can be stored in slot 0.
CShadowMapper::CShadowMapper(IMemoryAllocator* from) : allocator(from) {
  refCount_ = 1;
  ShaderRegisterBlock* block = ParameterBlock();
  InitRegisterEntries(block, &kBiasChain);
  SetCachedVec4(block, 0, kInitialBias);
  ResetFitBounds(&mode1.casters);
  ResetFitBounds(&mode2.casters);
  ResetFitBounds(&mode2.receivers);
  ResetFitBounds(&mode3.box);
  currentCell = CurrentShadowMapperCell();
}

// `from` is read and written: a null allocator is replaced by the system one, so the caller can
// hand the mapper the allocator that really holds its memory.
void* CShadowMapper::AllocateMapper(IMemoryAllocator** from, uint32_t bytes) {
  if (*from == nullptr) *from = GetSystemAllocator();
  if (*from == nullptr) return nullptr;
  return (*from)->AllocAlignedZeroed(bytes, 16, MakeAllocTag(ALLOC_KIND_SHADER));
}

CShadowMapper* CShadowMapper::Create(IMemoryAllocator* from) {
  void* memory = AllocateMapper(&from, sizeof(CShadowMapper));
  return memory != nullptr ? new (memory) CShadowMapper(from) : nullptr;
}

CShadowMapper::~CShadowMapper() {
  ReleaseAndClear(&shadowTexture);
  ReleaseAndClear(&secondTexture);
  ReleaseAndClear(&companion);
  ReleaseAndClear(&secondCompanion);
  for (CDX9Texture*& t : colourTargets) ReleaseAndClear(&t);
  // Without this a shader applied later would follow the cell to a destroyed mapper.
  if (currentCell != nullptr && *currentCell == this) *currentCell = nullptr;
}

void CShadowMapper::Destroy() {
  // Copied out first, because the field may not be read once the destructor has run.
  IMemoryAllocator* from = allocator;
  this->~CShadowMapper();
  if (from != nullptr) from->Free(this);
}

// Points straight into the parameter block, so the values change under the caller with the next
// SetCachedVec4; copy them before storing.
const float* CShadowMapper::ShadowBias() const {
  return reinterpret_cast<const float*>(
      reinterpret_cast<const ShaderRegisterBlock*>(blockStorage_)->Entries()[0].value);
}

// --- 2. Targets ---

void CShadowMapper::TakeTargets(CDX9Texture* texture, CDX9Surface* surface, bool keepMasks) {
  // A null texture or an unknown format is accepted here and leaves kShadowFormatNone, whereas
  // SetShadowTargets refuses both.
  formatClass = texture != nullptr ? ShadowFormatClass(texture->slot.FormatCode()) : kShadowFormatNone;
  depthTexture = formatClass == kShadowFormatDepth ? 1 : 0;
  Take(&shadowTexture, texture);
  Take(&companion, surface);
  if (!keepMasks) {
    // One bit for each cascade: three cascades give 7. A set bit means that the next pass of that
    // cascade clears its target. The active bits wait for Finalize.
    clearMask = (1u << cascadeCount) - 1u;
    activeMask = 0;
  }
  mode1.width = texture != nullptr ? texture->slot.width : 0;
  mode1.height = texture != nullptr ? texture->slot.height : 0;
}

bool CShadowMapper::SetShadowTarget(CDX9Texture* texture, CDX9Surface* surface) {
  TakeTargets(texture, surface, false);
  return true;
}

bool CShadowMapper::SetShadowTargetKeepMasks(CDX9Texture* texture, CDX9Surface* surface) {
  TakeTargets(texture, surface, true);
  return true;
}

// The values are held back until the next successful SetShadowTargets writes them to the parameter
// block; the other target setters do not apply them.
void CShadowMapper::SetBiasSettings(float slope, float constant) {
  slopeBias = slope;
  constantBias = constant;
  biasChanged = 1;
}

bool CShadowMapper::SetShadowTargets(CDX9Texture* first, CDX9Texture* second, CDX9Surface* firstCompanion,
                                     CDX9Surface* secondCompanionSurface) {
  // All checks come before the first change, so a false return leaves the mapper as it was. Both
  // textures must share a format class, since the mapper stores one class for the two.
  if (first == nullptr) return false;
  const int32_t cls = ShadowFormatClass(first->slot.FormatCode());
  if (cls == kShadowFormatNone) return false;
  if (second != nullptr && ShadowFormatClass(second->slot.FormatCode()) != cls) return false;
  formatClass = cls;
  depthTexture = cls == kShadowFormatDepth ? 1 : 0;
  if (biasChanged != 0) {
    const float* old = ShadowBias();
    // Stored at half because BeginPass doubles it: a slope of 3 is kept as 1.5 and set as 3. The
    // other two values are copied here before the block they point into is rewritten.
    const float bias[4] = {slopeBias * 0.5f, constantBias, old[2], old[3]};
    SetCachedVec4(ParameterBlock(), 0, bias);
    biasChanged = 0;
  }
  Take(&shadowTexture, first);
  Take(&secondTexture, second);
  Take(&companion, firstCompanion);
  Take(&secondCompanion, secondCompanionSurface);
  clearMask = (1u << cascadeCount) - 1u;
  activeMask = 0;
  mode1.width = first->slot.width;
  mode1.height = first->slot.height;
  preparedForDepth = depthTexture;
  return true;
}

// --- 3. Fitting ---

bool CShadowMapper::Reset() {
  switch (mode) {
    case 1: {
      ResetFitBounds(&mode1.casters);
      // The light looks along its direction from the camera's eye; only the
      // direction matters to the orthographic fit.
      LookAtRH(&lightView, camera.eye, camera.lightDirection, LightUpVector(camera.lightDirection));
      return true;
    }
    case 2:
      ResetFitBounds(&mode2.casters);
      ResetFitBounds(&mode2.receivers);
      return true;
    case 3:
      ResetFitBounds(&mode3.box);
      return true;
    default:
      return false;
  }
}

ShadowCollectVisitor CShadowMapper::GetCollectVisitor(uint32_t m) {
  // One visitor serves the three modes and looks at the mapper's own `mode` when it runs, so `m`
  // should equal it.
  return m >= 1 && m <= 3 ? &CollectVisitor : nullptr;
}

// Null when nothing was collected for the mode, which tells the caller that there is no fit to
// test against. In mode 2 casters or receivers alone are enough.
ShadowFitVisitor CShadowMapper::GetFitVisitor(uint32_t m) {
  uint32_t held = 0;
  switch (m) {
    case 1: held = mode1.casters.count; break;
    case 2: held = mode2.casters.count + mode2.receivers.count; break;
    case 3: held = mode3.box.count; break;
    default: return nullptr;
  }
  return held != 0 ? &FitVisitor : nullptr;
}

void CShadowMapper::Compute(const void*) {
  // Without a caster there is nothing to draw, so the view frustum is not added; the count stays 0
  // and Finalize then switches the pass off.
  if (mode != 1 || mode1.casters.count == 0) return;
  // The receivers are whatever the camera sees.
  S_SHADOW_FRUSTUM frustum;
  BuildCameraFrustum(&frustum, camera.eye, camera.target, camera.fov, camera.aspect, camera.nearDistance,
                     camera.farDistance);
  // Widens the caster box by the view's corners without raising the count, which goes on telling
  // casters alone.
  GrowBoundsTransformed(&mode1.casters.lo, &mode1.casters.hi, lightView, frustum.corners, 8);
}

// Turns the collected bounds into the light matrix and the active mask, so it runs after
// collection and Compute. The raised flag makes the next tree receiver rebuild its rows. In modes
// other than 1 to 3 the matrix and the mask are left alone.
void CShadowMapper::Finalize() {
  lightChanged = 1;
  const S_MATRIX44 empty{{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}}};
  if (mode == 1) {
    // The view looks down -z: the crop takes depth as distance.
    const S_VECTOR4 lo{mode1.casters.lo.x, mode1.casters.lo.y, -mode1.casters.hi.z, 1};
    // Negating z swaps the ends: view z from -30 to -10 becomes depth 10 to 30, so each new end
    // comes from the opposite old one.
    const S_VECTOR4 hi{mode1.casters.hi.x, mode1.casters.hi.y, -mode1.casters.lo.z, 1};
    S_MATRIX44 crop;
    // The count is tested first, because the crop would accept the inverted bounds of an empty
    // box. A box with no width or height ends here too.
    if (mode1.casters.count == 0 || !OrthographicCrop(&crop, lo, hi)) {
      lightViewProjection = empty;
      activeMask = 0;
      return;
    }
    const S_MATRIX44 flip{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}}};
    S_MATRIX44 view;
    // The flip goes between view and crop, so that points reach the crop with the same positive
    // depth the box was given above.
    MatrixMultiply4x4(&view, &lightView, &flip);
    MatrixMultiply4x4(&lightViewProjection, &view, &crop);
    activeMask = 1;
    return;
  }
  if (mode == 2 || mode == 3) {
    // A copy, so that joining in the receivers leaves the collected caster box as it was and
    // Finalize can run again on the same bounds.
    S_SHADOW_FIT_BOUNDS box = mode == 3 ? mode3.box : mode2.casters;
    const float minimumNear = mode == 3 ? mode3.minimumNear : mode2.minimumNear;
    if (mode == 2 && mode2.receivers.count != 0) {
      // When there are no casters their box is still inverted, and the minimum and maximum simply
      // yield the receivers' box.
      Vec3Min(&box.lo, &box.lo, &mode2.receivers.lo);
      Vec3Max(&box.hi, &box.hi, &mode2.receivers.hi);
      box.count += mode2.receivers.count;
    }
    if (box.count == 0) {
      lightViewProjection = empty;
      activeMask = 0;
      return;
    }
    // The light view looks down -z: distances are -z.
    const float n = std::max(std::max(-box.hi.z, minimumNear), kFitEpsilon);
    // Keeps far beyond near for a flat box. View z from -20 to -2 with a minimum near of 0.5 gives
    // near 2 and far 20.
    const float f = std::max(-box.lo.z, n + kFitEpsilon);
    // The larger side at the near distance sets a symmetric half-tangent: x from -3 to 4 at near 2
    // gives 2. Whatever lies farther off needs a smaller one, so it fits as well.
    const S_VECTOR4 extent{std::max(std::fabs(box.lo.x), std::fabs(box.hi.x)) / n,
                           std::max(std::fabs(box.lo.y), std::fabs(box.hi.y)) / n, n, f};
    S_MATRIX44 projection;
    PerspectiveFromExtent(&projection, extent);
    MatrixMultiply4x4(&lightViewProjection, &lightView, &projection);
    // The last two values turn depth back into distance: the seventh times depth plus the eighth
    // is 1 / distance. Near 2 and far 20 give -0.45 and 0.5, so depth 1 yields 0.05, or 1 / 20.
    const float record[8] = {0, 0, 0, -1, 0, 0, (n - f) / (f * n), 1.0f / n};
    std::memcpy(depthRecord, record, sizeof record);
    activeMask = 1;
  }
}

// --- 4. The pass ---

const S_MATRIX44* CShadowMapper::PassMatrix(uint32_t) const { return &lightViewProjection; }

CDX9Texture* CShadowMapper::PassTexture(uint32_t) const { return shadowTexture; }

// Reading the bit also clears it, so a cascade is cleared by its first pass and later passes add
// to the map. A mask of 5 asked for cascade 2 returns true and leaves 1.
bool CShadowMapper::TakeClear(uint32_t cascade) {
  const uint32_t bit = 1u << cascade;
  const bool clear = (clearMask & bit) != 0;
  clearMask &= ~bit;
  return clear;
}

void CShadowMapper::PassRect(uint32_t cascade, int32_t rect[4]) const {
  const CDX9Texture* t = PassTexture(cascade);
  const int32_t w = t != nullptr ? t->slot.width : static_cast<int32_t>(defaultWidth);
  const int32_t h = t != nullptr ? t->slot.height : static_cast<int32_t>(defaultHeight);
  // Leaves a rim of one texel undrawn at each edge: a side of 1024 gives 1 and 1022.
  rect[0] = 1;
  rect[1] = 1;
  rect[2] = w - 2;
  rect[3] = h - 2;
}

// Does nothing when a pass is already open or the map has no surface, and gives no sign of it;
// EndPass checks passOpen_, so the two can be called as a pair regardless.
void CShadowMapper::BeginPass(CDX9GraphicsDevice* device, uint32_t cascade) {
  CShaderStateManager* manager = CShaderStateManager::Current();
  CDX9Texture* texture = cascade < cascadeCount ? PassTexture(cascade) : nullptr;
  CDX9Surface* surface = texture != nullptr ? texture->LevelSurface(0) : nullptr;
  if (device == nullptr || manager == nullptr || surface == nullptr || passOpen_ != 0) return;
  const uint32_t bit = 1u << cascade;
  // A cascade with nothing fitted still opens once while its clear bit is set, so that an old map
  // does not linger.
  if (((clearMask | activeMask) & bit) == 0) return;

  // The map may still be bound as a texture from the receivers' drawing, and Direct3D 9 does not
  // allow sampling from a surface that is being rendered to.
  device->UnbindTextures();
  CDX9Surface* colours[4] = {};
  uint32_t count = 0;
  CDX9Surface* depth = nullptr;
  // A depth-format map is itself the depth target and the companion an optional colour target; for
  // a colour map the roles are swapped.
  if (depthTexture != 0) {
    if (companion != nullptr) colours[count++] = companion;
    depth = surface;
  } else {
    colours[count++] = surface;
    depth = companion;
  }
  // Empty slots are skipped and the rest packed together, up to four colour targets including the
  // one chosen above.
  for (uint32_t k = 0; k < extraTargetCount && k < 4 && count < 4; ++k) {
    CDX9Surface* extra = colourTargets[k] != nullptr ? colourTargets[k]->LevelSurface(0) : nullptr;
    if (extra != nullptr) colours[count++] = extra;
  }
  const S_DX9_GD_COLOR white{0xFF, 0xFF, 0xFF, 0x00};
  // TakeClear has used up the bit by the time the targets are set; if that fails the mask is put
  // back, so the next try still clears.
  const uint32_t keep = clearMask;
  const bool clear = TakeClear(cascade);
  if (!device->SetRenderTargets(count != 0 ? colours : nullptr, depth, count, clear ? clearFlags : 0, white, 1.0f,
                                0)) {
    clearMask = keep;
    return;
  }
  passOpen_ = 1;

  float bias[4];
  std::memcpy(bias, ShadowBias(), sizeof bias);
  const float e = depthRecord[2];
  if (biasScale > 0.0f && std::fabs(e) > kShadowEpsilon) {
    // The bias grows as the depth term shrinks: scale 0.001 and a term of -0.5 give 0.002.
    // `minimumBias` is the floor, and it also catches a positive term, whose quotient is negative.
    bias[1] = std::max(biasScale / -e, minimumBias);
    SetCachedVec4(ParameterBlock(), 0, bias);
  }

  // Everything changed below is recorded first, because EndPass restores from these values alone.
  S_DX9_GD_RENDER_STATE_SET states;
  device->GetRenderStateSet(&states);
  bool biasOn = false;
  device->GetDepthBias(&saved_.slopeScaleBias, &saved_.depthBias, &biasOn);
  saved_.depthBiasOn = biasOn ? 1 : 0;
  saved_.alphaFunc = states.alphaFunc;
  saved_.alphaRef = states.alphaRef;
  saved_.scissorEnable = states.scissorEnable;
  std::memcpy(saved_.colorWrite, states.colorWrite, 4);
  std::memcpy(saved_.alphaWrite, states.alphaWrite, 4);

  device->SetDepthBiasValues(2.0f * bias[0], bias[1]);
  device->SetDepthBias(true);
  // The caller's compare function stays and the reference alone is replaced; 0.8 becomes 204.
  device->SetAlphaFunc(states.alphaFunc, static_cast<uint32_t>(bias[3] * 255.0f));
  if (depthTexture != 0) {
    for (uint32_t k = 0; k < 4; ++k) device->SetColorWriteEnable(k, false, false);
  }

  int32_t rect[4];
  PassRect(cascade, rect);
  device->SetViewportRect(rect[0], rect[1], rect[2], rect[3], 0.0f, 1.0f);
  device->SetScissorRect(rect[0], rect[1], rect[2], rect[3]);
  device->SetScissorEnable(true);

  std::memcpy(&savedViewProjection_, manager->WorldToProjection(), 64);
  const S_MATRIX44* matrix = PassMatrix(cascade);
  // The matrix is swapped only when it differs, and the flag tells EndPass whether there is
  // anything to put back.
  viewProjectionSwapped_ = IsEqualMatrix(&matrix->m[0][0], &savedViewProjection_.m[0][0]) ? 0 : 1;
  if (viewProjectionSwapped_ != 0) manager->SetWorldToProjection(&matrix->m[0][0]);
  // From here on the shadow-map shaders find this mapper and take its format class and bias block.
  if (currentCell != nullptr) *currentCell = this;
}

void CShadowMapper::EndPass(CDX9GraphicsDevice* device) {
  // Only what this mapper's BeginPass set and pushed is undone: a pass that
  // did nothing leaves the frame's own targets on the stack.
  if (passOpen_ == 0 || device == nullptr) return;
  // Closed before the restoring starts, so a second call returns at the test above and does not
  // pop the targets twice.
  passOpen_ = 0;
  CShaderStateManager* manager = CShaderStateManager::Current();
  if (manager != nullptr && viewProjectionSwapped_ != 0) {
    manager->SetWorldToProjection(&savedViewProjection_.m[0][0]);
  }
  viewProjectionSwapped_ = 0;
  // Restored for colour maps too, where BeginPass left the masks alone; writing back the saved
  // values is harmless there.
  for (uint32_t k = 0; k < 4; ++k) {
    device->SetColorWriteEnable(k, saved_.colorWrite[k] != 0, saved_.alphaWrite[k] != 0);
  }
  device->SetDepthBiasValues(saved_.slopeScaleBias, saved_.depthBias);
  device->SetDepthBias(saved_.depthBiasOn != 0);
  device->SetAlphaFunc(saved_.alphaFunc, saved_.alphaRef);
  device->SetScissorEnable(saved_.scissorEnable != 0);
  device->PopRenderTargets();
  // Cleared just when the cell still names this mapper, so another mapper's entry is left in
  // place.
  if (currentCell != nullptr && *currentCell == this) *currentCell = nullptr;
}

// --- 5. Receiver parameters ---

void CShadowMapper::TextureBias(S_MATRIX44* out, float width, float height) {
  // Half a texel is added because Direct3D 9 puts texel centres at half positions; 0.5 / 1000 is
  // 0.0005. Clip x from -1 to 1 goes to 0 to 1, and y is turned over because texture rows run
  // downwards.
  const float hx = width > 0.0f ? 0.5f / width : 0.0f;
  const float hy = height > 0.0f ? 0.5f / height : 0.0f;
  *out = S_MATRIX44{{{0.5f, 0, 0, 0}, {0, -0.5f, 0, 0}, {0, 0, 1, 0}, {0.5f + hx, 0.5f + hy, 0, 1}}};
}

void CShadowMapper::BuildTreeRows(const S_MATRIX44& texture, float rows[8]) const {
  const S_VECTOR4 eye{camera.eye.x, camera.eye.y + 1000.0f, camera.eye.z, 1.0f};
  S_MATRIX44 look, inverse, m;
  LookAtRH(&look, eye, camera.lightDirection, LightUpVector(camera.lightDirection));
  // With the empty matrix that Finalize leaves when nothing was fitted there is no inverse, and
  // the rows are set to zero instead of keeping stale values.
  if (!MatrixInverseFull(&inverse, texture)) {
    std::memset(rows, 0, 8 * sizeof(float));
    return;
  }
  // Leads from shadow texture space back to the world and on into a light view whose eye is 1000
  // higher. Columns 1 and 2 are laid out as rows, so a dot product with each gives that view's y
  // and z.
  MatrixMultiply4x4(&m, &inverse, &look);
  for (int r = 0; r < 4; ++r) {
    rows[r] = m.m[r][1];
    rows[4 + r] = m.m[r][2];
  }
}

// Begins with the value the object block holds now, so parts not set below carry over: with bit 4
// in `kind`, z stays as it was. A jitter scale of 16 gives 0.5 in x and y.
S_VECTOR4 CShadowMapper::ReceiverJitter(uint32_t kind, const S_MATRIX44& t, ShaderRegisterBlock* object) const {
  S_VECTOR4 jitter{0, 0, 0, 0};
  const S_SHADER_REG_ENTRY* entry = object != nullptr ? object->Entry(SHADER_jitter) : nullptr;
  if (entry != nullptr) std::memcpy(&jitter, entry->value, 16);
  if ((kind & 4u) != 0) {
    jitter.x = jitter.y = jitterScale / 32.0f;
    jitter.w = 1.0f;
  } else if (kind == 8) {
    // Kind 8 lacks bit 4, so it arrives here; besides returning the jitter, this branch writes the
    // loop count to the object block.
    SetCachedInt(object, SHADER_nSSLoop, static_cast<int32_t>(jitterCount));
    Vec4Transform(&jitter, &t, &lightPlanes[2]);
  }
  return jitter;
}

void CShadowMapper::SetReceiverParameters(CShader* shader) {
  CShaderStateManager* manager = CShaderStateManager::Current();
  if (manager == nullptr || shadowTexture == nullptr) return;
  ShaderRegisterBlock* object = manager->Block(SHADER_BLOCK_OBJECT);
  const float w = shadowTexture->slot.width, h = shadowTexture->slot.height;
  if (w <= 0.0f || h <= 0.0f) return;
  // For a map 1000 texels wide the x parts are 0.001 here, and -0.0015 and 0.002 in the second
  // set.
  const float size[4] = {1.0f / w, 1.0f / h, w, h};
  const float size2[4] = {-1.5f / w, -1.5f / h, 2.0f / w, 2.0f / h};
  SetCachedVec4(object, SHADER_scSM, size);
  SetCachedVec4(object, SHADER_scSM2, size2);
  S_MATRIX44 bias, t;
  TextureBias(&bias, w, h);
  // World to light clip space, then to texture coordinates. The sizes and this matrix are set even
  // for a null shader; the rest depends on the shader's options.
  MatrixMultiply4x4(&t, &lightViewProjection, &bias);
  manager->SetShadowMatrices(&t.m[0][0], 1);
  if (shader == nullptr || (shader->optionPresence & 1u) == 0) return;
  const uint32_t kind = shader->ShadowMode();
  if (kind == 9) {
    // The rows need a matrix inverse, so they are kept and rebuilt after Finalize has raised the
    // flag, then shared by the tree receivers that follow.
    if (lightChanged != 0) {
      BuildTreeRows(t, &treeRows[0][0]);
      lightChanged = 0;
    }
    SetShaderRegVec4Array(&treeRows[0][0], object, SHADER_vS2LZ, 2);
    SetCachedFloat(object, SHADER_fLSize, lightSize * 0.003f);
    return;
  }
  if (kind <= 3) return;
  S_VECTOR4 planes[3];
  Vec4Transform(&planes[0], &t, &lightPlanes[0]);
  Vec4Transform(&planes[1], &t, &lightPlanes[1]);
  uint32_t rows = 2;
  const S_VECTOR4 jitter = ReceiverJitter(kind, t, object);
  if (kind == 8) {
    S_MATRIX44 inverse, transposed;
    // The third plane goes through the inverse transpose, the rule for carrying a plane along with
    // its points. Without an inverse two rows are sent, so the unset third is not read.
    if (MatrixInverseFull(&inverse, t)) {
      MatrixTranspose(&transposed, &inverse);
      Vec4Transform(&planes[2], &transposed, &lightPlanes[2]);
      rows = 3;
    }
  }
  SetShaderRegVec4Array(&planes[0].x, object, SHADER_vLPlane, rows);
  SetCachedVec4(object, SHADER_jitter, &jitter.x);
}

}  // namespace hxgl
