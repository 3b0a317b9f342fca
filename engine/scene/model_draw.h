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

}  // namespace hxgl
