// Drawing a blend-map terrain's display list: the base pass (every strip
// range of a patch's class), the secondary pass (the first strip of every
// patch with the secondary shader) and the overlay pass (the first strip
// opaque with its depth pushed back, the following ones blended over it).
//
// Sections:
//   1. Strip ranges
//   2. Pass states, patch constants, strip bindings
//   3. The passes

#include <cstring>

#include "engine/core/math/matrix44.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/shader_register_table.h"
#include "engine/gfx/shader_state_manager.h"
#include "engine/scene/terrain/blend_map_terrain.h"
#include "engine/scene/terrain/blend_map_terrain_shader.h"
#include "engine/scene/terrain/terrain_display_list.h"

namespace hxgl {

namespace {

// Shader libraries older than "1000" take the height scale and offset in
// the world matrix.
constexpr uint32_t kLibraryVersion1000 = 0x30303031;

// A negative index stands for "no texture" and gives null, as does a missing container, so callers
// can pass file values on unchecked.
S_DX9_GD_TEX_SLOT* TextureOf(const CDX9TexContext* context, int32_t index) {
  return context != nullptr && index >= 0 ? context->GetSlot(static_cast<uint32_t>(index)) : nullptr;
}

}  // namespace

// --- 1. Strip ranges ---

S_TERRAIN_STRIP_RANGE TerrainStripRange(const S_TERRAIN_PATCH& p, int32_t passKind, int32_t k) {
  // The marks are offsets from the patch's first strip. With firstStrip 10, markA 3, markB 5,
  // markC 8 and stripCount 12, the overlay range is 11 to 13, and the base ranges are cut from 13
  // to 22.
  const uint32_t f0 = p.firstStrip;
  switch (passKind) {
    case TERRAIN_PASS_BASE:
      // With just one of the two bits set the class is ignored: in the example above, 2 gives
      // strips 13 to 18 and 4 gives 18 to 22.
      switch (p.flags & 6) {
        case 2:
          return {f0 + p.markA, f0 + p.markC};
        case 4:
          return {f0 + p.markC, f0 + p.stripCount};
        case 6:
          // With both bits set the class picks a third: 13 to 15, 15 to 18 or 18 to 22 in the same
          // example. Class 0, as passed when morphing is off, draws nothing.
          if (k == 1) return {f0 + p.markA, f0 + p.markB};
          if (k == 2) return {f0 + p.markB, f0 + p.markC};
          if (k == 3) return {f0 + p.markC, f0 + p.stripCount};
          return {0, 0};
        default:
          return {0, 0};
      }
    case TERRAIN_PASS_OVERLAY:
      // Bit 0 of the flags must be set for a patch to have an overlay. A markA of 1 gives an empty
      // range, since first and end then coincide.
      return (p.flags & 1) != 0 ? S_TERRAIN_STRIP_RANGE{f0 + 1, f0 + p.markA} : S_TERRAIN_STRIP_RANGE{0, 0};
    default:
      return {f0, f0 + 1};
  }
}

// --- 2. Pass states, patch constants, strip bindings ---

class CTerrainDrawer {
 public:
  // Lives for one Run. The cast leaves ts_ null for a shader of another class, and the
  // terrain-specific steps are then skipped while the geometry is still drawn.
  CTerrainDrawer(CBlendMapTerrain& terrain, CDX9GraphicsDevice* device, const CTerrainDisplayList& list,
                 CShader* shader, int32_t passKind)
      : t_(terrain),
        device_(device),
        list_(list),
        shader_(shader),
        ts_(dynamic_cast<CBlendMapTerrainShader*>(shader)),
        kind_(passKind) {}

  void Run() {
    // Leaves before anything has been set up, so no clean-up is owed. Once the render states have
    // been applied, the code below always reaches ReleaseRenderStates.
    if (list_.count == 0 || shader_ == nullptr || !shader_->ApplyRenderStates()) return;
    const bool morph = t_.UsesDistanceMorphing();
    const bool main = kind_ != TERRAIN_PASS_SECONDARY;
    // Marks the matrices cached in the shader as stale, because they belong to the world matrix of
    // an earlier list.
    if (main && ts_ != nullptr) ts_->inverseWorldComputed = ts_->viewToTerrainComputed = 0;
    const uint32_t passes = shader_->Begin();
    for (uint32_t pass = 0; pass < passes; ++pass) {
      // Only leaves the loop, so the states and the borrowed textures are still given back below.
      if (!shader_->BeginPass(static_cast<int32_t>(pass))) break;
      if (main) BeginMainPass();
      for (uint32_t i = 0; i < list_.count; ++i) DrawEntry(i, morph);
      shader_->EndPass();
    }
    shader_->ReleaseRenderStates();
    if (main && ts_ != nullptr) {
      // Undoes BeginMainPass. The layers pointer is a plain pointer into the terrain's block and
      // must not stay in the shader, which can outlive the terrain.
      HoldTexContext(&ts_->layerTextures, nullptr);
      ts_->layers = nullptr;
    }
  }

 private:
  void BeginMainPass() {
    if (ts_ != nullptr) PassStates();
    // The terrain's render-state word, the default material without
    // textures, no skinning.
    const float noColours[16] = {};
    shader_->ConfigureColourSources(t_.parameters.renderStateWord, noColours);
    // 50 words, all 0 but word 1: no specular map.
    S_SHADER_MATERIAL_TEXTURES material{};
    material.specular = -1;
    shader_->SetMaterialDesc(&material, nullptr, 0);
    shader_->ConfigureSkinning(0, 0, 0, 0);
    if (ts_ != nullptr) {
      ts_->physicallyBased = t_.parameters.physicallyBased != 0 ? 1 : 0;
      // BindStrip takes the layer textures from the shader, not from the terrain, so they have to
      // be in place before the first entry is drawn.
      HoldTexContext(&ts_->layerTextures, t_.layerTextures);
      ts_->layers = t_.layers;
    }
  }

  void PassStates() {
    ts_->passKind = kind_;
    // The techniques of a pass kind share one register layout: with it
    // installed, changing technique from strip to strip re-binds nothing.
    CShaderRegisterTable* table = ts_->registerTables[kind_ == TERRAIN_PASS_BASE ? 0 : 1];
    // Looks for the default technique, selects it if needed and installs the table while it is
    // current. Without a table the search is skipped altogether.
    for (uint32_t t = 0; table != nullptr && t < ShaderTechniqueCount(ts_); ++t) {
      if (ShaderTechniqueId(ts_, t) != kTerrainDefaultTechniqueId) continue;
      if (t != ts_->optionIndices[6]) ts_->SetVariant(t);
      if (ts_->manager != nullptr) ts_->manager->SetPassLayout(table);
      break;
    }
    if (kind_ == TERRAIN_PASS_BASE) {
      S_DX9_GD_TARGET_SET* top = device_ != nullptr ? device_->GetTopTargets() : nullptr;
      CDX9Surface* target = top != nullptr && top->colorCount > 0 ? top->Color(0) : nullptr;
      if (target != nullptr && target->width > 0 && target->height > 0) {
        // Half a texel of the current target is added to both offsets: a target of 1280 by 720
        // gives 0.5, 0.500391, -0.5 and 0.500694. Without a target of known size the parameter
        // keeps its previous value.
        const float slot5[4] = {0.5f, 0.5f + 0.5f / static_cast<float>(target->width), -0.5f,
                                0.5f + 0.5f / static_cast<float>(target->height)};
        ts_->SetParameter(TERRAIN_PARAM_TEXEL, slot5);
      }
      if (device_ != nullptr) device_->SetAlphaTestCached(false);
    } else if (device_ != nullptr) {
      // Reached for the overlay only, since the secondary pass never calls PassStates.
      // OverlayStripStates then switches blending and alpha test again for each strip.
      device_->SetAlphaBlendEnable(0, true);
      if (ts_->rtt2 != 0) device_->SetAlphaBlendEnable(1, true);
      device_->SetAlphaTestCached(true);
      device_->SetBlendState(0x111100);
      device_->SetAlphaFunc(4, 0);
    }
  }

  void DrawEntry(uint32_t i, bool morph) {
    const S_TERRAIN_LIST_ENTRY& entry = list_.entries[i];
    const S_TERRAIN_PATCH& patch = *entry.patch;
    // Indexed without a test because loading has refused patches with a material number out of
    // range.
    const S_TERRAIN_MATERIAL& material = t_.materials[patch.material];
    const bool main = kind_ != TERRAIN_PASS_SECONDARY;
    int32_t k = 0;
    if (morph) {
      S_VECTOR4 plane;
      // Supplies both the class that selects the strips and the four floats the shader needs for
      // morphing, so it must come before TerrainStripRange.
      k = CTerrainDisplayList::ClassifyPatch(patch.level, &list_, &plane, i);
      if (ts_ != nullptr) {
        ts_->SetParameter(TERRAIN_PARAM_MORPH, &plane.x);
        if (main) ts_->patchLevel = patch.level;
      }
    }
    S_TERRAIN_STRIP_RANGE range = TerrainStripRange(patch, kind_, k);
    // Strips past the patch's own or the terrain's are not drawn.
    const uint32_t end = patch.firstStrip + patch.stripCount;
    // The marks are used as the file gave them, while the patch's own strip range was checked on
    // loading. Cutting here keeps the loop inside the strip table.
    if (range.end > end) range.end = end;
    // Leaves before any constant or stream is set, so a patch without strips in this pass costs no
    // device calls.
    if (range.first >= range.end) return;
    PatchConstants(material);
    if (device_ != nullptr) {
      device_->SetVertexDeclaration(t_.declaration);
      // All patches share one vertex stream, and the offset moves its start to this patch; strip
      // indices therefore count from the patch's first vertex.
      device_->SetStreamSource(0, t_.vertices, t_.vertexStride, patch.vertexOffset);
      device_->SetIndices(t_.indices);
    }
    for (uint32_t s = range.first; s < range.end; ++s) {
      const S_TERRAIN_STRIP& strip = t_.strips[s];
      // The position within the range, not the strip number, decides which strip is the opaque
      // one.
      if (kind_ == TERRAIN_PASS_OVERLAY && ts_ != nullptr) OverlayStripStates(s - range.first);
      if (main && ts_ != nullptr) BindStrip(strip, material);
      // Has to follow all texture and parameter changes for the strip and precede its draw call.
      shader_->CommitChanges();
      // A triangle strip of n indices makes n - 2 triangles, so fewer than three draw nothing.
      if (device_ != nullptr && strip.indexCount >= 3) {
        // The start is the sum of two index numbers: a patch starting at 300 and a strip starting
        // at 24 inside it give 324.
        device_->DrawIndexedPrimitive(kPrimTriangleStrip, strip.indexCount, strip.minIndex, strip.vertexCount,
                                      patch.startIndex + strip.startIndex);
      }
    }
  }

  void PatchConstants(const S_TERRAIN_MATERIAL& material) {
    if (ts_ == nullptr) return;
    const bool main = kind_ != TERRAIN_PASS_SECONDARY;
    // Computed for the first patch that really draws and then reused, as all entries of a list
    // share one world matrix.
    if (main && ts_->inverseWorldComputed == 0) {
      MatrixInverseAffine(&list_.world, &ts_->inverseWorld);
      ts_->inverseWorldComputed = 1;
    }
    // A copy, because the height values below differ from material to material and must not pile
    // up in the list's matrix.
    S_MATRIX44 world = list_.world;
    const S_LHSQ_HEADER* header = ts_->library != nullptr ? &ts_->library->Header() : nullptr;
    // A shader without a library keeps version 0 and is treated as an old one.
    uint32_t version = 0;
    if (header != nullptr) std::memcpy(&version, header->version, 4);
    if (version < kLibraryVersion1000) {
      // Row 1 scales the local height and row 3 holds the translation. With an identity world,
      // scale 2 and offset 5, a height of 3 ends up at 3 * 2 + 5 = 11.
      for (float& v : world.m[1]) v *= material.heightScale;
      world.m[3][1] += material.heightOffset;
    }
    // Matrix 0 of the palette: the world matrix as three rows.
    if (CShaderStateManager* manager = ts_->manager) manager->SetLocalToWorld(world);
    // Sent for every library version, including those that already have the height in the matrix.
    const float slot0[4] = {t_.parameters.horizontalScale, material.heightScale, t_.parameters.horizontalScale,
                            material.heightOffset};
    ts_->SetParameter(TERRAIN_PARAM_PATCH, slot0);
    if (main) {
      ts_->SetParameter(TERRAIN_PARAM_MATERIAL_B, material.vector2);
      ts_->SetParameter(TERRAIN_PARAM_MATERIAL_A, material.vector1);
    }
  }

  // Fills the shader's texture slots and layer parameters for one strip; CommitChanges in
  // DrawEntry follows it. The technique is chosen first. Slots a strip does not need are left as
  // they were.
  void BindStrip(const S_TERRAIN_STRIP& strip, const S_TERRAIN_MATERIAL& material) {
    CBlendMapTerrainShader& s = *ts_;
    // The strip names its technique outright: a technique request still
    // pending from elsewhere is dropped rather than resolved over it.
    SetTechniqueChecked(&s, strip.technique);
    const uint32_t layerCount = strip.layerCount < 3 ? strip.layerCount : 3;
    // Entries past layerCount stay null, which is what the tests on l0 and l1 rely on. A third
    // layer gets its pair and its texture here but takes no part in the second textures further
    // down.
    const S_TERRAIN_LAYER* used[3] = {};
    for (uint32_t j = 0; j < layerCount; ++j) {
      const S_TERRAIN_LAYER& layer = t_.layers[strip.layers[j]];
      used[j] = &layer;
      s.layerPairs[j][0] = layer.parameterA;
      s.layerPairs[j][1] = layer.parameterB;
      s.textures[j] = TextureOf(s.layerTextures, layer.textureIndex);
    }
    if ((strip.flags & 0x4) != 0) {
      // The material gives the base and the strip its place after it: base 12 with offset 3
      // selects texture 15. This applies to the overlay too, which is why DrawOverlay also lends
      // container A.
      s.textures[TERRAIN_TEX_EXTRA_A] = TextureOf(s.extraTexturesA, material.textureBaseA + strip.textureOffset);
    }
    const S_TERRAIN_LAYER* l0 = used[0];
    const S_TERRAIN_LAYER* l1 = used[1];
    if (kind_ == TERRAIN_PASS_BASE) {
      if ((strip.flags & 0x2) != 0) {
        s.textures[TERRAIN_TEX_OBJECT_A] = ObjectTexture(s.objectA);
        if (s.rtt2 != 0) s.textures[TERRAIN_TEX_OBJECT_B] = ObjectTexture(s.objectB);
      }
      if ((strip.flags & 0x8) != 0) s.textures[TERRAIN_TEX_EXTRA_B] = TextureOf(s.extraTexturesB, material.textureIndexB);
      // The index is tested here as well, so that a material without such a texture leaves the
      // slot and the resource untouched.
      if (s.secondTextures != nullptr && material.textureIndexB >= 0) {
        S_DX9_GD_TEX_SLOT* texture = TextureOf(s.secondTextures, material.textureIndexB);
        s.textures[TERRAIN_TEX_SECOND_CONTAINER] = texture;
        s.SetResource(0x11, texture, s.secondTextures);
      }
      if (s.physicallyBased != 0) {
        // Here the slots are tied to the layers' positions, whatever the layers' flags say.
        if (l0 != nullptr) s.textures[TERRAIN_TEX_SECOND_LAYER0] = TextureOf(s.layerTextures, l0->secondTextureIndex);
        if (l1 != nullptr) s.textures[TERRAIN_TEX_SECOND_LAYER1] = TextureOf(s.layerTextures, l1->secondTextureIndex);
      } else {
        // Only blended layers count; the first counted goes to slot 3.
        const bool c0 = l0 != nullptr && (l0->flags & kTerrainLayerBlended) != 0;
        const bool c1 = l1 != nullptr && (l1->flags & kTerrainLayerBlended) != 0;
        if (c0) s.textures[TERRAIN_TEX_SECOND_LAYER0] = TextureOf(s.layerTextures, l0->secondTextureIndex);
        // If only the second layer is blended it moves up into the first slot; if both are, it
        // takes the second.
        if (c1) {
          s.textures[c0 ? TERRAIN_TEX_SECOND_LAYER1 : TERRAIN_TEX_SECOND_LAYER0] =
              TextureOf(s.layerTextures, l1->secondTextureIndex);
        }
      }
      // A layer without the flag leaves the parameter at its previous value.
      if (l0 != nullptr && (l0->flags & kTerrainLayerHasVector) != 0) s.SetParameter(TERRAIN_PARAM_LAYER0, l0->vector);
      if (l1 != nullptr && (l1->flags & kTerrainLayerHasVector) != 0) s.SetParameter(TERRAIN_PARAM_LAYER1, l1->vector);
    } else if (s.rtt2 != 0) {
      // In the overlay the second textures are bound only when rtt2 is set, and then regardless of
      // the blended flag.
      if (l0 != nullptr) s.textures[TERRAIN_TEX_SECOND_LAYER0] = TextureOf(s.layerTextures, l0->secondTextureIndex);
      if (l1 != nullptr) s.textures[TERRAIN_TEX_SECOND_LAYER1] = TextureOf(s.layerTextures, l1->secondTextureIndex);
    }
  }

  // Objects A and B are the stage renderer's render targets, each holding
  // one texture: the caller hands the texture itself.
  static S_DX9_GD_TEX_SLOT* ObjectTexture(void* object) { return static_cast<S_DX9_GD_TEX_SLOT*>(object); }

  // The first strip is drawn opaque, writes depth and uses the biased matrix. The later ones are
  // blended and alpha-tested over it, leave depth alone and use the unbiased matrix.
  void OverlayStripStates(uint32_t q) {
    CBlendMapTerrainShader& s = *ts_;
    const bool first = q == 0;
    if (device_ != nullptr) {
      device_->SetAlphaTestCached(!first);
      device_->SetAlphaBlendEnable(0, !first);
      if (s.rtt2 != 0) device_->SetAlphaBlendEnable(1, !first);
      device_->SetZWriteEnable(first);
    }
    CShaderStateManager* manager = s.manager;
    // biasedActive remembers which matrix is installed, so it is sent only on a change. For three
    // strips, q = 0 installs the biased one, q = 1 the unbiased one and q = 2 sends nothing; the
    // next patch's first strip switches back.
    if (first && s.biasedActive == 0) {
      if (manager != nullptr) manager->SetWorldToProjection(&s.biasedViewProjection.m[0][0]);
      s.biasedActive = 1;
    } else if (!first && s.biasedActive != 0) {
      if (manager != nullptr) manager->SetWorldToProjection(&s.unbiasedViewProjection.m[0][0]);
      s.biasedActive = 0;
    }
  }

  CBlendMapTerrain& t_;
  CDX9GraphicsDevice* device_;
  // A reference, so the list must stay alive until Run returns.
  const CTerrainDisplayList& list_;
  CShader* shader_;
  // The same object as shader_ seen as its derived class, or null; it holds no reference of its
  // own.
  CBlendMapTerrainShader* ts_;
  int32_t kind_;
};

// --- 3. The passes ---

void CBlendMapTerrain::Draw(CDX9GraphicsDevice* device, const CTerrainDisplayList* list, void* objectA,
                            void* objectB) {
  if (list == nullptr) return;
  auto* s = dynamic_cast<CBlendMapTerrainShader*>(shader);
  // Lends the shader what only this terrain can supply for the pass. The layer textures are
  // missing here because Run lends them itself.
  if (s != nullptr) {
    HoldTexContext(&s->extraTexturesA, extraTexturesA);
    HoldTexContext(&s->extraTexturesB, extraTexturesB);
    HoldTexContext(&s->secondTextures, secondTextures);
    s->objectA = objectA;
    s->objectB = objectB;
  }
  // With no shader attached Run returns at once and nothing is drawn.
  CTerrainDrawer(*this, device, *list, shader, TERRAIN_PASS_BASE).Run();
  if (s != nullptr) {
    // Taken back after the pass, so that the shader neither keeps this terrain's textures alive
    // nor holds the caller's two objects.
    HoldTexContext(&s->extraTexturesA, nullptr);
    HoldTexContext(&s->extraTexturesB, nullptr);
    HoldTexContext(&s->secondTextures, nullptr);
    s->objectA = s->objectB = nullptr;
  }
}

void CBlendMapTerrain::DrawSecondary(CDX9GraphicsDevice* device, const CTerrainDisplayList* list) {
  // Needs only its own shader: this pass never binds strips, so no texture container is lent.
  if (list == nullptr || secondaryShader == nullptr) return;
  CTerrainDrawer(*this, device, *list, secondaryShader, TERRAIN_PASS_SECONDARY).Run();
}

void CBlendMapTerrain::DrawOverlay(CDX9GraphicsDevice* device, const CTerrainDisplayList* list) {
  if (list == nullptr) return;
  auto* s = dynamic_cast<CBlendMapTerrainShader*>(shader);
  if (s != nullptr) {
    // Container B and the second container are read in the base pass only, so A is enough here.
    HoldTexContext(&s->extraTexturesA, extraTexturesA);
    // Set ahead of Run, whose first strip of each patch is drawn with the shader's biased matrix.
    s->SetDepthBias((flags & kTerrainDepthBiasSet) != 0 ? depthBias : 0.0f);
  }
  CTerrainDrawer(*this, device, *list, shader, TERRAIN_PASS_OVERLAY).Run();
  if (s != nullptr) HoldTexContext(&s->extraTexturesA, nullptr);
}

}  // namespace hxgl
