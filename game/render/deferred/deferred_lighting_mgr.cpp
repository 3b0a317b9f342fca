// The deferred lighting manager: its tables, targets, figures, shaders
// and the device-loss pair.
//
// Sections: 1. tables  2. the base  3. the manager  4. entry points

#include "game/render/deferred/deferred_lighting_mgr.h"

#include <cstring>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/memory/resource.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/figure.h"
#include "engine/gfx/gbuffer_acc_options.h"
#include "engine/gfx/material_accessories.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/shader_family.h"
#include "engine/gfx/tone_map_accessory.h"
#include "engine/scene/nature/grass_shader.h"
#include "engine/scene/nature/ocean_shader.h"
#include "engine/scene/nature/tree_shader.h"
#include "game/actor/core/actor_shaders.h"
#include "game/data/archive/whole_link_data_file.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/render/accessory/lighting_accessories.h"
#include "game/render/deferred/light_pass_shaders.h"
#include "game/render/figure/figure_spot.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/frame/shader_from_bytes.h"
#include "game/ui/screen_render_textures.h"

namespace {

// The no-shader mark cut down to a byte for the table below. The cut value must still be at or
// above kDeferredShaderCount, because GeometryShadersOfMaterials drops such entries by that range
// test alone.
constexpr uint8_t N = static_cast<uint8_t>(kDeferredNoShader);

// --------------------------------------------------------------- 1. tables ---

constexpr DeferredMaterialEntry kMaterialTable[kDeferredMaterialKinds] = {
    {0, 47}, {0, 47}, {1, 48}, {0, 49}, {2, 50}, {2, 50}, {3, 51}, {2, 52},
    {2, 53}, {4, 47}, {0, 47}, {5, 48}, {4, 49}, {6, 50}, {2, 50}, {7, 51},
    {6, 52}, {6, 53}, {4, 47}, {0, 47}, {5, 48}, {4, 49}, {10, 50}, {2, 50},
    {7, 51}, {10, 52}, {10, 53}, {12, 47}, {0, 47}, {13, 48}, {12, 49}, {14, 50},
    {2, 50}, {15, 51}, {14, 52}, {14, 53}, {17, 54}, {17, 54}, {18, 55}, {17, 56},
    {19, 57}, {19, 57}, {20, 58}, {19, 59}, {19, 60}, {4, 69}, {0, 47}, {0, 70},
    {4, 71}, {6, 72}, {2, 50}, {7, 73}, {6, 74}, {6, 75}, {25, 76}, {0, 76},
    {26, 77}, {25, 78}, {27, 79}, {27, 79}, {28, 80}, {27, 81}, {27, 82}, {21, 61},
    {16, 61}, {22, 62}, {21, 63}, {19, 64}, {19, 64}, {24, 65}, {23, 66}, {23, 67},
    {29, 76}, {29, 76}, {30, 77}, {29, 78}, {31, 79}, {31, 79}, {32, 80}, {31, 81},
    {31, 82}, {33, 83}, {33, 83}, {34, 84}, {33, 85}, {35, 86}, {35, 86}, {36, 87},
    {35, 88}, {35, 89}, {0, 47}, {0, 47}, {1, 48}, {0, 49}, {2, 98}, {2, 50},
    {3, 97}, {2, 99}, {2, 98}, {N, N}, {N, N}, {N, N}, {N, N}, {N, N},
    {4, 47}, {0, 47}, {0, 69}, {0, 47}, {0, 91}, {0, 91}, {4, 91}, {0, 91},
    {0, 47}, {0, 47}, {16, 54}, {16, 54}, {38, 93}, {37, 93}, {40, 94}, {39, 94},
    {41, 68}, {41, 68}, {42, 68}, {41, 68}, {41, 90}, {41, 68}, {42, 90}, {41, 68},
    {41, 92}, {41, 92}, {42, 92}, {41, 92}, {44, 95}, {43, 95}, {46, 96}, {45, 96},
    {N, N}, {N, N}, {N, N},
};

// The one manager, null before creation and after destruction. The forwarding functions of section
// 4 test it, so they may be called at either time and then do nothing or return a default.
CDeferredLightingMgr* g_manager = nullptr;

// A target the manager takes has its address modes cleared (clamping is
// the shaders' own).
hxgl::CDX9Texture* TakeTarget(hxgl::CDX9Texture* texture) {
  // Only bits 12 to 15 of the address word survive: 0x3123 would become 0x3000. A null texture
  // passes through, so CreateTargets can wrap each call and test the results at the end.
  if (texture != nullptr) texture->slot.sampler.address &= 0xF000u;
  return texture;
}

// Binds a texture's slot together with the texture itself, or clears the id when the texture is
// null; the Unbind methods rely on that second use. A null shader is ignored, so entries of the
// shader table can be passed before anything is loaded.
void BindById(hxgl::CShader* shader, uint32_t id, hxgl::CDX9Texture* texture) {
  if (shader == nullptr) return;
  if (texture != nullptr) {
    shader->SetResource(id, &texture->slot, texture);
  } else {
    shader->SetResource(id, nullptr, nullptr);
  }
}

}  // namespace

// A kind past the table gets a static entry with no shaders, so the returned reference is valid
// for any input and callers test the entry, not the kind.
const DeferredMaterialEntry& DeferredMaterialTable(uint32_t kind) {
  static constexpr DeferredMaterialEntry kNone{N, N};
  return kind < kDeferredMaterialKinds ? kMaterialTable[kind] : kNone;
}

// The tests run in order and a later match overwrites an earlier one; an index that matches none
// stays plain decorated. The two flags are worked out apart from the kind: 38 is a tree shader
// that also has the pattern flag, and 75 is DECORATED_C with the stage texture flag. A change to
// the layout of the shader file has to be matched here, since these numbers are positions in its
// index.
DeferredShaderKind DeferredShaderKindOf(uint32_t i) {
  uint32_t kind = DEFERRED_KIND_DECORATED;
  if (i == 53 || i == 60 || i == 67 || i == 75 || i == 82 || i == 89) kind = DEFERRED_KIND_DECORATED_C;
  if ((i >= 37 && i <= 40) || (i >= 43 && i <= 46) || (i >= 93 && i <= 96)) kind = DEFERRED_KIND_TREE;
  if (i == 101 || i == 102) kind = DEFERRED_KIND_GRASS;
  if (i >= 97 && i <= 99) kind = DEFERRED_KIND_DECORATED_B;
  if (i == kDeferredLightPassShader) kind = DEFERRED_KIND_LIGHT_PASS;
  if (i == kDeferredRainShader) kind = DEFERRED_KIND_RAIN;
  if (i == 104 || i == 105) kind = DEFERRED_KIND_WRITE_DEPTH;
  if (i == 106) kind = DEFERRED_KIND_OCEAN;
  const bool pattern = i <= 40;
  const bool stageTexture = (i >= 69 && i <= 75) || i == 90 || i == kDeferredRainShader;
  return {kind, pattern, stageTexture};
}

// An unknown kind gives null, the same as a creator that fails, and LoadShadersFromFile gives up
// the whole file on either.
hxgl::CShader* CreateDeferredShader(uint32_t kind, const void* bytes, uint32_t size) {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  switch (kind) {
    case DEFERRED_KIND_DECORATED:
    case DEFERRED_KIND_DECORATED_9:
    case DEFERRED_KIND_DECORATED_10:
      return CreateDecoratedShaderFromBytes(bytes, size, false);
    case DEFERRED_KIND_DECORATED_C:
      return CreateDecoratedShaderFromBytesC(bytes, size, false);
    case DEFERRED_KIND_DECORATED_B:
      return CreateDecoratedShaderFromBytesB(bytes, size, false);
    case DEFERRED_KIND_TREE:
      return hxgl::CreateTreeShader(bytes, size, device, false);
    case DEFERRED_KIND_GRASS:
      return hxgl::CreateGrassShader(bytes, size, device, false);
    case DEFERRED_KIND_PB_STANDARD:
      return CreatePbStandardShaderFromBytes(bytes, size, false);
    case DEFERRED_KIND_PB_ANISOTROPIC:
      return CreatePbAnisotropicShaderFromBytes(bytes, size, false);
    case DEFERRED_KIND_PB_TREE:
      return hxgl::CreatePhysicallyBasedTreeShader(bytes, size, device, false);
    case DEFERRED_KIND_PB_GRASS:
      return hxgl::CreatePhysicallyBasedGrassShader(bytes, size, device, false);
    case DEFERRED_KIND_WRITE_DEPTH:
      return hxgl::CreateWriteDepthShader(bytes, size, device, false);
    case DEFERRED_KIND_OCEAN:
      return hxgl::CreateOceanShader(bytes, size, device, false);
    case DEFERRED_KIND_LIGHT_PASS:
      return CreateLightPassShader(bytes, size, false);
    case DEFERRED_KIND_RAIN:
      return CreateRainShader(bytes, size, false);
    default:
      return nullptr;
  }
}

// Reads one offset and size pair per shader, starting at byte 4; the pair of shader 2 is at 4 + 2
// x 8 = 20. Offsets count from the start of the file. On false the entries before the bad one are
// already written to out, so the caller must not use any of them.
bool ReadDeferredShaderIndex(const uint8_t* file, uint32_t size, DeferredShaderBlob out[kDeferredShaderCount]) {
  constexpr uint32_t kTableStart = 4;
  constexpr uint32_t kTableBytes = kDeferredShaderCount * 8;
  if (file == nullptr || size < kTableStart + kTableBytes) return false;
  for (uint32_t i = 0; i < kDeferredShaderCount; ++i) {
    uint32_t pair[2];
    // Copied rather than read through a cast pointer, since the file bytes need not be aligned for
    // 32-bit reads.
    std::memcpy(pair, file + kTableStart + i * 8, sizeof(pair));
    // The size is compared with what is left after the offset, because offset + size could wrap.
    // In a file of 1000 bytes, offset 900 with size 0xFFFFFFF0 adds up to 884 and would pass;
    // against the 100 bytes left it is refused. The first test keeps the subtraction from
    // wrapping.
    if (pair[0] > size || pair[1] > size - pair[0]) return false;
    out[i] = {pair[0], pair[1]};
  }
  return true;
}

// Picks between the two write-depth shaders, 104 and 105. The two groups of ranges do not overlap,
// so the order of the tests does not matter. Values in neither group, such as 27 to 35 or 99 to
// 105, get kDeferredNoShader, which the caller must test before indexing the shader table.
uint32_t DeferredDepthPassShader(uint32_t k) {
  if (k <= 26 || (k >= 45 && k <= 62) || (k >= 72 && k <= 98) || (k >= 106 && k <= 111) ||
      (k >= 120 && k <= 131) || k == 136) {
    return 104;
  }
  if ((k >= 36 && k <= 44) || (k >= 63 && k <= 71) || k == 114 || k == 115) return 105;
  return kDeferredNoShader;
}

// ----------------------------------------------------------------- 2. the base ---

CDeferredRenderingBase::CDeferredRenderingBase() = default;

// By now the derived part is gone, so the ReleaseShaders call inside Release runs the base
// version, which frees only the effect textures. That is why the manager's own destructor has to
// release the shader table.
CDeferredRenderingBase::~CDeferredRenderingBase() {
  // The manager's destructor has run its own release; what is left is the
  // base's.
  CDeferredRenderingBase::Release();
}

// Builds the figures, the targets and the G-buffer options, and may be called again because it
// releases first. Every step after the device test runs even if an earlier one failed, and the
// result is true only if all succeeded. What was made stays in place on failure, until the next
// Release. Shaders are not loaded here; LoadShaders does that.
bool CDeferredRenderingBase::Setup() {
  Release();
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr) return false;
  {
    // The lock covers the figures only and ends with this block; CreateTargets takes its own.
    hxgl::CDX9DeviceLockScope lock(hxgl::GetGraphicsDevice());
    // The figure sizes are part of the contract with the light volumes' world matrices. With a
    // radius of 1 the sphere's scale is the drawn radius itself: a point light with a squared
    // reach of 400 needs 20 + 30 = 50. Changing a size here means changing the matrices too.
    plane = hxgl::CFigurePlane::Create(nullptr, device, 0xFF000000u, 2.0f, 2.0f);
    sphere = hxgl::CFigureSphere::Create(nullptr, device, 1.0f);
    cone = CFigureSpot::Create(device, 1.0f, 1.0f);
    box = hxgl::CFigureBox::Create(nullptr, device, 2.0f, 2.0f, 2.0f);
  }
  int32_t width = 0, height = 0;
  GetRenderFrameServices().renderSize(&width, &height);
  const bool targets = CreateTargets(width, height);
  // The G-buffer options of the deferred shader types.
  hxgl::CGBufferAccOptions& options = hxgl::CGBufferAccOptions::Instance();
  options.Destroy();
  const bool reserved = options.Init(kDeferredGBufferShaderTypes);
  return targets && reserved && plane != nullptr && sphere != nullptr && cone != nullptr && box != nullptr;
}

// Shaders go before the targets they sample. The pointers are cleared as they are released, so a
// second call finds nothing left to free; Setup and the destructor both depend on that.
void CDeferredRenderingBase::Release() {
  ReleaseShaders();
  hxgl::CGBufferAccOptions::Instance().Destroy();
  ReleaseAndClear(&plane);
  ReleaseAndClear(&sphere);
  ReleaseAndClear(&cone);
  ReleaseAndClear(&box);
  DropTargets();
}

// The base's share is the effect textures alone; the manager's override of the name adds the
// shader file. A missing file leaves the current textures in place, but once the file is open the
// old context is destroyed before the new one is read.
bool CDeferredRenderingBase::LoadShaders() {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr) return false;
  WholeLinkDataFile file(kDeferredEffectTextureFile);
  if (file.data() == nullptr) return false;
  hxgl::CByteArrayInputStream stream;
  stream.Open(file.data(), file.size());
  if (effectTextures != nullptr) device->DestroyTexContext(effectTextures);
  effectTextures = device->LoadTexContext(&stream, 0);
  return effectTextures != nullptr;
}

// Writes 0.7 into the shader's own parameter block. Shaders without the accessory, or with it but
// without the scaler flag, are left alone, so LoadShadersFromFile can run this over the whole
// table.
void CDeferredRenderingBase::SetOcclusionScale(hxgl::CShader* shader) {
  if (shader == nullptr) return;
  auto* occlusion = static_cast<hxgl::CAmbientOcclusionAccessory*>(shader->FindAccessory("AmbientOcc"));
  if (occlusion == nullptr || (occlusion->flags & hxgl::CAmbientOcclusionAccessory::kOcclusionScaler) == 0) return;
  hxgl::SetCachedFloat(shader->ownBlock, occlusion->Index(0), 0.7f);
}

// The pattern flag is tested first, so the lookup by name runs for indices 0 to 40 at most. The
// frame is kept in each shader's block, so newly loaded shaders do not have it until the next
// call.
void CDeferredRenderingBase::SetPatternFrame(float frame) {
  for (uint32_t i = 0; i < kDeferredShaderCount; ++i) {
    if (shaders[i] == nullptr || !DeferredShaderKindOf(i).pattern) continue;
    auto* pattern = static_cast<hxgl::CPatternMapAccessory*>(shaders[i]->FindAccessory("PatternMap"));
    if (pattern != nullptr) hxgl::SetCachedFloat(shaders[i]->ownBlock, pattern->Index(hxgl::CPatternMapAccessory::fPtn), frame);
  }
}

void CDeferredRenderingBase::ReleaseShaders() {
  if (effectTextures == nullptr) return;
  if (hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice()) device->DestroyTexContext(effectTextures);
  effectTextures = nullptr;
}

// The old targets are dropped before any test, so a failed call leaves no targets rather than the
// old ones. The geometry and light targets are made and owned here; the other three come from the
// screen texture table.
bool CDeferredRenderingBase::CreateTargets(int32_t width, int32_t height) {
  DropTargets();
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr || width < 1 || height < 1) return false;
  const auto w = static_cast<uint32_t>(width);
  const auto h = static_cast<uint32_t>(height);
  {
    hxgl::CDX9DeviceLockScope lock(device);
    const uint32_t geometryFormat = UseFloatGeometryTarget() ? kDeferredFormatFloat16 : kDeferredFormat8Bit;
    geometryTarget = TakeTarget(device->CreateSurfaceTexture(w, h, 1, geometryFormat, 0, GetGeometryTargetFlag() ? 1 : 0));
    lightTarget = TakeTarget(device->CreateSurfaceTexture(w, h, 1, kDeferredFormatFloat16, 0, 0));
  }
  overlayTarget = TakeTarget(GetScreenRenderTexture(kDeferredOverlayTableEntry));
  depthTarget = TakeTarget(GetScreenRenderTexture(kDeferredDepthTableEntry));
  spareTarget = TakeTarget(GetScreenRenderTexture(kDeferredSpareTableEntry));
  // Only the two owned targets decide the result. A missing depth target shows up later, when
  // BeginGeometryPass returns false.
  return geometryTarget != nullptr && lightTarget != nullptr;
}

// The first three are borrowed from the screen texture table, so they are only forgotten; the last
// two are owned and released. Shaders should be unbound first, as ReleaseTargets does.
void CDeferredRenderingBase::DropTargets() {
  overlayTarget = nullptr;
  depthTarget = nullptr;
  spareTarget = nullptr;
  ReleaseAndClear(&lightTarget);
  ReleaseAndClear(&geometryTarget);
}

// ------------------------------------------------------------------ 3. the manager ---

CDeferredLightingMgr::~CDeferredLightingMgr() { CDeferredLightingMgr::ReleaseShaders(); }

// Unbinding comes first because it works through the shader table, which the loop then empties.
// The effect textures go last, after the rain shader has been told to let go of its textures. Null
// entries are skipped throughout, so calling this again from the destructor is harmless.
void CDeferredLightingMgr::ReleaseShaders() {
  UnbindStageMaterials();
  UnbindTargetInputs();
  for (hxgl::CShader*& shader : shaders) ReleaseAndClear(&shader);
  CDeferredRenderingBase::ReleaseShaders();
}

// Effect textures first, then the shader file that matches the target format. The new rain shader
// gets no stage inputs here, so BindStageMaterials has to follow a successful load.
bool CDeferredLightingMgr::LoadShaders() {
  if (!CDeferredRenderingBase::LoadShaders()) return false;
  const bool float16 = GetRenderFrameServices().float16Targets();
  WholeLinkDataFile file(float16 ? kDeferredShaderFileFloat : kDeferredShaderFile8Bit);
  if (file.data() == nullptr) return false;
  return LoadShadersFromFile(file.data(), file.size());
}

bool CDeferredLightingMgr::LoadShadersFromFile(const uint8_t* file, uint32_t size) {
  DeferredShaderBlob blobs[kDeferredShaderCount];
  if (!ReadDeferredShaderIndex(file, size, blobs)) return false;
  // Made whole before it replaces the current set: a file failing part-way
  // must not leave a mix of two files' shaders.
  hxgl::CShader* made[kDeferredShaderCount] = {};
  for (uint32_t i = 0; i < kDeferredShaderCount; ++i) {
    const DeferredShaderKind kind = DeferredShaderKindOf(i);
    made[i] = CreateDeferredShader(kind.kind, file + blobs[i].offset, blobs[i].size);
    // One failed shader rejects the file. The shaders made so far are released and the current set
    // stays in use with its bindings untouched.
    if (made[i] != nullptr) continue;
    for (hxgl::CShader*& shader : made) ReleaseAndClear(&shader);
    return false;
  }
  // Must run while the table still holds the old shaders, so that they let go of the targets
  // before being released.
  UnbindTargetInputs();
  for (uint32_t i = 0; i < kDeferredShaderCount; ++i) {
    ReleaseAndClear(&shaders[i]);
    shaders[i] = made[i];
  }
  // Reads the table, so it can only run once every new shader is in place.
  BindTargetInputs();
  for (hxgl::CShader* shader : shaders) SetOcclusionScale(shader);
  return true;
}

// The settings are one shared block, not one per shader, so finding a single shader that uses them
// is enough and the loop stops after one copy. Without such a shader the settings are left as they
// were. The block must hold at least sizeof(S_SNOW_COVER_SETTINGS) bytes.
void CDeferredLightingMgr::SetSnowCoverParams(const void* block) {
  if (block == nullptr) return;
  for (hxgl::CShader* shader : shaders) {
    if (shader == nullptr || shader->FindAccessory("SnowCover") == nullptr) continue;
    std::memcpy(&hxgl::GetSnowCoverSettings(), block, sizeof(hxgl::S_SNOW_COVER_SETTINGS));
    return;
  }
}

// The values live in the rain shader object itself, so they are lost when the shaders are reloaded
// and have to be set again. Before the first load the call does nothing.
void CDeferredLightingMgr::SetOverlayParams(const float values[4], uint32_t firstWord, uint32_t secondWord) {
  CRainShader* rain = GetRainShader();
  if (rain == nullptr || values == nullptr) return;
  std::memcpy(rain->colour, values, sizeof rain->colour);
  rain->firstWord = firstWord;
  rain->secondWord = secondWord;
}

void CDeferredLightingMgr::SetType1ShaderParams(hxgl::CShader* shader, const float values[4],
                                                const void* tileTexture, const void* maskTexture) {
  if (shader == nullptr || values == nullptr) return;
  // Only these three of the set's six dirt shaders take the values; the
  // other three keep theirs.
  if (shader != shaders[53] && shader != shaders[60] && shader != shaders[75]) return;
  shader->SetParameterFloats(0xFFFFFFFFu, hxgl::SHADER_REG_FLOAT4, 1, values, "dirtRate");
  // The pointer test above is what allows this cast: slots 53, 60 and 75 are all made by the
  // DECORATED_C creator. Both texture arguments must point at texture slots, not at textures, as
  // the casts from void cannot check it.
  auto* dirt = static_cast<CActDirtShader*>(shader);
  dirt->dirtTileTexture = static_cast<const hxgl::S_DX9_GD_TEX_SLOT*>(tileTexture);
  dirt->dirtMaskTexture = static_cast<const hxgl::S_DX9_GD_TEX_SLOT*>(maskTexture);
}

// Shaders without a rim accessory are skipped, so BeginGeometryPass can pass any geometry shader.
// The colour must have four floats.
void CDeferredLightingMgr::SetRimColour(hxgl::CShader* shader, const float* colour) {
  if (shader == nullptr || colour == nullptr) return;
  auto* rim = static_cast<hxgl::CRimLightingAccessory*>(shader->FindAccessory("Rim"));
  if (rim != nullptr) hxgl::SetCachedVec4(shader->ownBlock, rim->Index(hxgl::CRimLightingAccessory::cRim), colour);
}

// A null target leaves the id as it is instead of clearing it; clearing is the job of
// UnbindTargetInputs.
void CDeferredLightingMgr::BindLightInputs(hxgl::CShader* shader) {
  if (shader == nullptr) return;
  if (lightTarget != nullptr) BindById(shader, kPreLightLightId, lightTarget);
  // In a game mode with the no-overlay flag the overlay id is not bound, while the light target
  // still is.
  if (!TestGameModeFlags(kGameModeFlagNoOverlay, 0) && overlayTarget != nullptr) {
    BindById(shader, kPreLightOverlayId, overlayTarget);
  }
}

// Wires the passes together: the light pass reads the depth and geometry targets, and the material
// shaders read the light target and the overlay. It has to run again whenever the shaders or the
// targets are replaced, as LoadShadersFromFile and RecreateTargets do.
void CDeferredLightingMgr::BindTargetInputs() {
  if (CLightPassShader* light = GetLightPassShader()) {
    light->BindStageTexture(depthTarget, kDeferredStageSamplerNumber);
    BindById(light, kDeferredIdGeometry, geometryTarget);
  }
  for (uint32_t i = 0; i < kDeferredShaderCount; ++i) {
    if (IsDeferredMaterialShader(i)) BindLightInputs(shaders[i]);
  }
}

void CDeferredLightingMgr::UnbindTargetInputs() {
  if (hxgl::CShader* light = shaders[kDeferredLightPassShader]) {
    BindById(light, kDeferredIdDepth, nullptr);
    BindById(light, kDeferredIdGeometry, nullptr);
  }
  for (uint32_t i = 0; i < kDeferredShaderCount; ++i) {
    if (!IsDeferredMaterialShader(i) || shaders[i] == nullptr) continue;
    // Cleared without asking for the game mode flag, which may have changed since the overlay was
    // bound.
    BindById(shaders[i], kPreLightOverlayId, nullptr);
    BindById(shaders[i], kPreLightLightId, nullptr);
  }
}

CLightPassShader* CDeferredLightingMgr::GetLightPassShader() const {
  // Only the light-pass creator fills this slot.
  return static_cast<CLightPassShader*>(shaders[kDeferredLightPassShader]);
}

// The cast holds because DeferredShaderKindOf gives this slot the rain kind. Null until the
// shaders are loaded.
CRainShader* CDeferredLightingMgr::GetRainShader() const {
  return static_cast<CRainShader*>(shaders[kDeferredRainShader]);
}

// Gives the rain shader the depth and geometry targets and the effect textures. BindTargetInputs
// does not do this for the light-pass inputs of the rain shader, so both calls are needed after a
// change of targets.
void CDeferredLightingMgr::BindStageMaterials() {
  CRainShader* rain = GetRainShader();
  if (rain == nullptr) return;
  rain->BindStageTexture(depthTarget, kDeferredStageSamplerNumber);
  BindById(rain, kDeferredIdGeometry, geometryTarget);
  rain->SetAnimatedTextures(effectTextures);
}

// Clears a whole run of texture ids, not just the ones BindStageMaterials sets, and then lets the
// shader drop its own texture references.
void CDeferredLightingMgr::UnbindStageMaterials() {
  CRainShader* rain = GetRainShader();
  if (rain == nullptr) return;
  for (uint32_t id = kLightShaderFirstId; id < kLightShaderFirstId + kRainTextureSlots; ++id) {
    BindById(rain, id, nullptr);
  }
  rain->UnbindTextures();
}

// The first half of the device-loss pair. A Direct3D 9 reset fails while default-pool resources
// are alive, so the shaders are unbound before the targets are dropped. Shaders, figures and
// effect textures stay.
void CDeferredLightingMgr::ReleaseTargets() {
  // The overlay shader must not keep the default-pool targets alive across
  // the reset either.
  UnbindStageMaterials();
  UnbindTargetInputs();
  DropTargets();
}

// The second half of the pair. The bindings are redone even if the targets could not be made: a
// null geometry target then just clears its id, and the material shaders skip null targets.
bool CDeferredLightingMgr::RecreateTargets() {
  int32_t width = 0, height = 0;
  GetRenderFrameServices().renderSize(&width, &height);
  const bool made = CreateTargets(width, height);
  BindTargetInputs();
  BindStageMaterials();
  return made;
}

namespace {

// The geometry shaders the material kinds name, each once, in the order
// the kinds first name them (a fixed table: made on first use).
struct GeometryShaderList {
  // Sized for the worst case, since each material kind adds at most one entry.
  uint32_t indices[kDeferredMaterialKinds];
  uint32_t count;
  const uint32_t* begin() const { return indices; }
  const uint32_t* end() const { return indices + count; }
};

// Built by the first call and then kept; the material table is constant, so the list cannot go out
// of date.
const GeometryShaderList& GeometryShadersOfMaterials() {
  static const GeometryShaderList list = [] {
    GeometryShaderList made{};
    bool seen[kDeferredShaderCount] = {};
    for (uint32_t kind = 0; kind < kDeferredMaterialKinds; ++kind) {
      const uint32_t g = DeferredMaterialTable(kind).geometry;
      // The range test also drops kinds without shaders, and must come first because seen has only
      // kDeferredShaderCount entries.
      if (g >= kDeferredShaderCount || seen[g]) continue;
      seen[g] = true;
      made.indices[made.count++] = g;
    }
    return made;
  }();
  return list;
}

}  // namespace

// Sets the render states, clears the targets and leaves the geometry and depth targets pushed. On
// true the caller has to pop them when the pass is over. The states and rim colours are set before
// the scene test, so they change even when the call returns false.
bool CDeferredLightingMgr::BeginGeometryPass(uint32_t view) {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr) return false;
  device->SetColorWriteEnable(0, true, true);
  device->SetAlphaBlendEnable(0, false);
  // Blending and alpha test are off because the targets hold surface data, which must be written
  // as it is and not mixed with what is there.
  device->SetAlphaTestCached(false);
  device->SetZWriteEnable(true);
  device->SetZEnable(true);
  static constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  // Many material kinds share a geometry shader: each shader's rim
  // accessory is looked up once a view, not once per kind.
  for (const uint32_t g : GeometryShadersOfMaterials()) SetRimColour(shaders[g], kWhite);
  if (!device->InScene() || device->ResetFailed()) return false;
  hxgl::CDX9Surface* geometry = geometryTarget != nullptr ? geometryTarget->LevelSurface(0) : nullptr;
  hxgl::CDX9Surface* depth = depthTarget != nullptr ? depthTarget->LevelSurface(0) : nullptr;
  if (geometry == nullptr || depth == nullptr) return false;
  // A second view keeps the first view's surface data.
  // A refused push is settled, so the caller's next pop still reaches its
  // own targets.
  if (view == 0) {
    if (!device->SettleRefusedPush(device->PushColorTargets(1, &geometry, true))) return false;
    device->Clear(hxgl::kClearColorTargets, hxgl::S_DX9_GD_COLOR{}, 1.0f, 0);
    device->PopRenderTargets();
  }
  // The depth target is cleared for every view, and alone: a clear fills all bound colour targets
  // with one colour, and this one needs white while the geometry target gets the default colour.
  if (!device->SettleRefusedPush(device->PushColorTargets(1, &depth, true))) return false;
  device->Clear(hxgl::kClearColorTargets, hxgl::S_DX9_GD_COLOR{0xFF, 0xFF, 0xFF, 0xFF}, 1.0f, 0);
  device->PopRenderTargets();
  // The order fixes the outputs: geometry is colour target 0 and depth is colour target 1, and the
  // geometry shaders have to write them that way.
  hxgl::CDX9Surface* both[2] = {geometry, depth};
  if (!device->PushColorsOverDepth(2, both, true)) return false;
  // Depth and stencil are cleared only now, with both targets bound over the depth surface; the
  // colours were done above and must not be touched again.
  device->Clear(hxgl::kClearDepth | hxgl::kClearStencil, hxgl::S_DX9_GD_COLOR{}, 1.0f, 0);
  return true;
}

// Sets the states for drawing over depth that is already laid down: the depth test stays on but
// nothing writes depth. The target rectangle is refreshed too, and keeps its old value when it
// cannot be worked out.
void CDeferredLightingMgr::ResetPendingRenderStates() {
  if (hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice()) {
    device->SetAlphaTestCached(false);
    device->SetAlphaBlendEnable(0, false);
    device->SetZWriteEnable(false);
    device->SetZEnable(true);
  }
  float rect[4];
  if (GetTargetUVRect(rect, true)) SetPreLightTargetUVRect(rect);
}

// Expresses the current target's viewport as x, y, width and height in fractions of the geometry
// target. With a 1280 x 720 geometry target and a 640 x 720 viewport at (640, 0) the result is
// 0.5, 0, 0.5, 1. On false out is untouched.
bool CDeferredLightingMgr::GetTargetUVRect(float out[4], bool halfTexel) const {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr || geometryTarget == nullptr) return false;
  hxgl::S_DX9_GD_TARGET_SET* top = device->GetTopTargets();
  hxgl::CDX9Surface* current = top != nullptr ? top->FirstColorOrDepth() : nullptr;
  const hxgl::CDX9Surface* geometry = geometryTarget->LevelSurface(0);
  // The zero tests guard the divisions below.
  if (current == nullptr || geometry == nullptr || geometry->width == 0 || geometry->height == 0) return false;
  const auto w = static_cast<float>(geometry->width);
  const auto h = static_cast<float>(geometry->height);
  out[0] = static_cast<float>(current->viewport.x) / w;
  out[1] = static_cast<float>(current->viewport.y) / h;
  out[2] = static_cast<float>(current->viewport.width) / w;
  out[3] = static_cast<float>(current->viewport.height) / h;
  // Direct3D 9 puts pixel centres half a texel away from texel centres. Only the origin is
  // shifted, not the size: at 1280 wide, x grows by 0.5 / 1280 = 0.00039.
  if (halfTexel) {
    out[0] += 0.5f / w;
    out[1] += 0.5f / h;
  }
  return true;
}

// ------------------------------------------------------------------- 4. entry points ---

CDeferredLightingMgr* GetDeferredLightingMgr() { return g_manager; }

CDeferredLightingMgr* CreateDeferredLightingMgr() {
  // A second call keeps the manager there is rather than losing it.
  if (g_manager == nullptr) g_manager = NewOnProgramHeap<CDeferredLightingMgr>();
  return g_manager;
}

// Replaces any manager there is, so pointers kept from before are dead afterwards. The result of
// Setup is not passed on: a non-null return means that the manager exists, not that all its
// targets and figures do.
CDeferredLightingMgr* CreateAndSetupDeferredLightingMgr() {
  DestroyDeferredLightingMgr();
  if (CreateDeferredLightingMgr() != nullptr) g_manager->Setup();
  return g_manager;
}

// The global is cleared last, so the entry points see either a whole manager or none. A second
// call does nothing.
void DestroyDeferredLightingMgr() {
  if (g_manager == nullptr) return;
  g_manager->Release();
  DeleteOnProgramHeap(g_manager);
  g_manager = nullptr;
}

void ReleaseDeferredLightingTargets() {
  if (g_manager != nullptr) g_manager->ReleaseTargets();
}

// With no manager there is nothing to rebuild, which counts as success, so a device reset is not
// reported as failed because of it.
bool RecreateDeferredLightingTargets() { return g_manager == nullptr || g_manager->RecreateTargets(); }

bool GetDeferredTargetUVRect(float out[4], bool halfTexel) {
  return g_manager != nullptr && g_manager->GetTargetUVRect(out, halfTexel);
}

// A borrowed pointer that turns null in ReleaseTargets and may differ after RecreateTargets, so it
// should be fetched again rather than kept.
hxgl::CDX9Texture* GetDeferredDepthTarget() { return g_manager != nullptr ? g_manager->depthTarget : nullptr; }

bool DeferredLoadShaders() { return g_manager != nullptr && g_manager->LoadShaders(); }

// Frees the shader set and the effect textures but leaves the targets and figures, so
// DeferredLoadShaders can follow without a new Setup.
void DeferredReleaseShaders() {
  if (g_manager != nullptr) g_manager->ReleaseShaders();
}

void DeferredBindStageMaterials() {
  if (g_manager != nullptr) g_manager->BindStageMaterials();
}

void DeferredUnbindStageMaterials() {
  if (g_manager != nullptr) g_manager->UnbindStageMaterials();
}

void DeferredSetPatternFrame(float frame) {
  if (g_manager != nullptr) g_manager->SetPatternFrame(frame);
}

void DeferredSetSnowCoverParams(const void* block) {
  if (g_manager != nullptr) g_manager->SetSnowCoverParams(block);
}

void DeferredSetOverlayParams(const float values[4], uint32_t firstWord, uint32_t secondWord) {
  if (g_manager != nullptr) g_manager->SetOverlayParams(values, firstWord, secondWord);
}

// On true the targets are left pushed and the caller has to pop them.
bool DeferredBeginGeometryPass(uint32_t view) { return g_manager != nullptr && g_manager->BeginGeometryPass(view); }

hxgl::CDX9Texture* DeferredGetGeometryTarget() {
  return g_manager != nullptr ? g_manager->GetGeometryTarget() : nullptr;
}

void DeferredSetRimColour(hxgl::CShader* shader, const float* colour) {
  if (g_manager != nullptr) g_manager->SetRimColour(shader, colour);
}

void DeferredResetPendingRenderStates() {
  if (g_manager != nullptr) g_manager->ResetPendingRenderStates();
}

void DeferredBindLightInputs(hxgl::CShader* shader) {
  if (g_manager != nullptr) g_manager->BindLightInputs(shader);
}

void DeferredDrawDepthPass(uint32_t view) {
  if (g_manager != nullptr) g_manager->DrawDepthPass(view);
}

void DeferredSetType1ShaderParams(hxgl::CShader* shader, const float values[4], const void* tileTexture,
                                  const void* maskTexture) {
  if (g_manager != nullptr) g_manager->SetType1ShaderParams(shader, values, tileTexture, maskTexture);
}

// The slot numbers here and in the next two functions must agree with DeferredShaderKindOf: 106 is
// the ocean shader, 101 and 102 the grass pair. All are null until the shaders are loaded, and a
// reload replaces them.
hxgl::CShader* GetDeferredOceanShader() { return g_manager != nullptr ? g_manager->shaders[106] : nullptr; }
hxgl::CShader* GetDeferredGrassMaterialShader() { return g_manager != nullptr ? g_manager->shaders[102] : nullptr; }
hxgl::CShader* GetDeferredGrassGeometryShader() { return g_manager != nullptr ? g_manager->shaders[101] : nullptr; }

// The last step of ResetPendingRenderStates without its state changes. It reads the targets on top
// of the stack, so it has to run after the new targets and viewport are in place.
void UpdatePreLightTargetUVRect() {
  float rect[4];
  if (GetDeferredTargetUVRect(rect, true)) SetPreLightTargetUVRect(rect);
}
