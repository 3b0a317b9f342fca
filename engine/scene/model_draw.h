#pragma once
// Drawing one named mesh of a model object: the primitive set with its
// draw state and the caches that let consecutive sets skip repeated
// uploads, and the device-side steps of a mesh part.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/scene/model_data.h"

namespace hxgl {

class CDX9GraphicsDevice;
class CDX9TexContext;
class CModelObject;
class CShader;

struct S_SG_INSTANCE_RANGE {
  uint16_t count;
  uint16_t first;
};

struct S_SG_PRIMSET_DRAW_STATE {
  // The object's and its parent's world matrices, chosen by bit 31 of a
  // palette node index.
  S_MATRIX44* boneMatrices[2];
  const float* paletteBuffer;     // built palettes, or null: computed while drawing
  const float* overrides;         // values for overridable parameters, or null
  S_SG_INSTANCE_RANGE ranges[2];  // one per pass
  uint8_t paletteRows;            // 16-byte rows per palette entry: 3 or 6
  uint8_t skinningMode;           // 1 dual quaternions, else matrices
  uint8_t motionBlur;
  uint8_t previousPalette;
  uint32_t entriesPerFrame;       // distance to the previous frame's palette
};

struct S_SG_PRIMSET {
  const S_NAMED_MESH* mesh;
  CModelObject* object;
  const S_SG_PRIMSET_DRAW_STATE* drawState;
  const S_SG_PRIMSET_DRAW_STATE* lastDrawState;
  const S_MODEL_BONE_PALETTE* lastPalette;
  const S_MODEL_RECORD64* lastStateRecord;
  const S_MODEL_MATERIAL* lastMaterial;
  const CDX9TexContext* lastTextureSet;
  const CShader* lastShader;
  uint32_t lastTextureOffset;
  uint32_t pass;  // 0 or 1: which instance range is drawn
};

// Binds the part's layout, index buffer and vertex buffers through the
// device's cached setters, then issues one draw per draw record: instanced
// (the count of the set's pass) when the object has an instance context.
void DrawMeshPart(CDX9GraphicsDevice* device, const S_SG_PRIMSET* set, const S_MODEL_MESH_PART* part,
                  const CModelData* own);
// Binds the instance context's draw-frame streams at the first instance of
// the set's pass.
void BindInstanceStreams(const S_SG_PRIMSET* set, CDX9GraphicsDevice* device);

// Draws every mesh part of the set's mesh with `shader`, skipping the
// palette, state record and material uploads that repeat the set's last
// ones. An instanced set whose pass has no instances draws nothing.
void DrawModelMeshes(S_SG_PRIMSET* set, CDX9GraphicsDevice* device, CShader* shader);
// The same for a skinned mesh whose palette the caller has uploaded to the
// shader (CShader::SetSkinMatrices): the shader's skinning options follow
// each part's palette, but no palette is uploaded.
void DrawSkinnedModelMeshes(S_SG_PRIMSET* set, CDX9GraphicsDevice* device, CShader* shader);
// The same for a cloth mesh: the cloth block its reference names gives the
// second skinning option value. A reference naming no block draws nothing.
void DrawClothModelMeshes(S_SG_PRIMSET* set, CDX9GraphicsDevice* device, CShader* shader);

// Matches the shader's skinning options to the part's palette, then uploads
// the palette unless the set's last draw state, palette and shader are the
// current ones. A built palette buffer is bound at *cursor (then advanced
// past the palette); without one the palette is computed from the draw
// state's bone matrices into the state manager's bone rows.
void UploadBonePalette(const CModelData* own, const CModelData* base, S_SG_PRIMSET* set,
                       const S_MODEL_MESH_PART* part, CShader* shader, const float** cursor);
// The full form: `secondValue` is the second skinning option value (a
// cloth block's word 1), and a motion-blur shader of a motion-blurred draw
// state also gets the previous frame's palette.
void UploadBonePaletteMotionBlur(const CModelData* own, const CModelData* base, S_SG_PRIMSET* set,
                                 const S_MODEL_MESH_PART* part, CShader* shader, const float** cursor,
                                 uint32_t secondValue);
// Binds m palette entries of 48 bytes (twice as many for a shader whose
// skinning entry takes two-part palettes) as the bone rows of the state
// manager's transform block and marks their rows dirty.
void BindPaletteBuffer(CShader* shader, const float* buffer, uint32_t m);
// Hands a parameter set to the shader: kind 0 as floats by handle, kind 1
// to the shader's class hook, kind 2 as kind 0 but with the draw state's
// override values when it has them. Unbound handles and other kinds are
// skipped.
void ApplyShaderParameters(const S_SG_PRIMSET* set, CShader* shader, const S_MODEL_PARAM_SET* params);

}  // namespace hxgl
