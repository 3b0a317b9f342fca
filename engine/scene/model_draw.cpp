/*
 * Draws one named mesh of a model object, part by part: skinning options, bone palette, colour
 * sources, material and parameters go to the shader, are committed, and then the device draws are
 * issued. The public mesh functions check their input and end in DrawParts, differing in who
 * supplies the palette and in the second skinning value. The last* fields of the primitive set are
 * the shared state that lets a repeated upload be skipped. Palettes come either from a prebuilt
 * buffer, read through a cursor that moves on part by part, or are computed from the draw state's
 * bone matrices into the state manager's rows.
 */
#include "engine/scene/model_draw.h"

#include <algorithm>
#include <cstring>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "engine/gfx/motion_blur_shader.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/shader_state_manager.h"
#include "engine/core/math/matrix_product.h"
#include "engine/scene/model_instance_context.h"
#include "engine/scene/model_object.h"

namespace hxgl {

void DrawMeshPart(CDX9GraphicsDevice* device, const S_SG_PRIMSET* set, const S_MODEL_MESH_PART* part,
                  const CModelData* own) {
  const S_MODEL_VERTEX_LAYOUT* layout = own->layouts->Get(part->words[MESH_PART_LAYOUT]);
  const S_MODEL_INDEX_BUFFER* indices = own->indexBuffers->Get(part->words[MESH_PART_INDEX_BUFFER]);
  // Checked before the first device call, so a part with a bad layout or index buffer number
  // leaves the device's bindings as they were.
  if (layout == nullptr || indices == nullptr) return;
  device->SetVertexDeclaration(layout->declaration);
  device->SetIndices(indices->stream);
  // The stream slot is the position within the layout, not the buffer's number in the model:
  // bufferIndices {4, 7} puts buffer 4 on slot 0 and buffer 7 on slot 1.
  for (uint32_t i = 0; i < layout->bufferCount; ++i) {
    const S_MODEL_VERTEX_BUFFER* vb = own->vertexBuffers->Get(layout->bufferIndices[i]);
    if (vb != nullptr) device->SetStreamSource(i, vb->stream, vb->stride, vb->offset);
  }
  const bool instanced = set->object != nullptr && set->object->instanceContext != nullptr;
  const uint32_t instances = set->drawState == nullptr ? 0 : set->drawState->ranges[set->pass & 1].count;
  for (uint32_t d = 0; d < part->words[MESH_PART_DRAW_COUNT]; ++d) {
    const S_MODEL_DRAW_RECORD& r = part->draws[d];
    if (instanced) {
      device->DrawIndexedInstanced(r.primitiveKind, instances);
    } else {
      // The index buffer's offset counts indices here, not bytes, since it is added to the
      // record's first index: offset 300 and firstIndex 12 start the draw at index 312.
      device->DrawIndexedPrimitive(r.primitiveKind, r.indexCount, r.firstVertex, r.vertexCount,
                                   r.firstIndex + indices->offset);
    }
  }
}

void BindInstanceStreams(const S_SG_PRIMSET* set, CDX9GraphicsDevice* device) {
  const CModelInstanceContext* context = set->object == nullptr ? nullptr : set->object->instanceContext;
  if (context == nullptr || set->drawState == nullptr) return;
  const uint32_t first = set->drawState->ranges[set->pass & 1].first;
  for (uint32_t i = 0; i < context->streamCount; ++i) {
    CDX9VertexStream* stream = context->Stream(context->drawFrame, i);
    if (stream == nullptr) continue;
    // The offset is in bytes, so the pass's first instance is scaled by the stride: first 5 with a
    // 48-byte stride starts at byte 240. The slot comes from the context, which keeps instance
    // streams apart from the layout's own slots.
    device->SetStreamSource(context->slots[i], stream, stream->stride, first * stream->stride);
  }
}

namespace {

// Sections a model file lacks leave their list pointer null, and Get checks the range but not the
// list itself. This covers both cases, so a missing list and a bad index give the same null.
template <typename T>
const T* ListAt(const S_MODEL_LIST<T>* list, uint32_t i) {
  return list == nullptr ? nullptr : list->Get(i);
}

// The bone rows of the state manager hold 128 entries of three rows.
constexpr uint32_t kPaletteSlots = 128;
constexpr uint32_t kPaletteEntryBytes = 48;

// Skinning codes of the group-2 option match.
constexpr uint32_t kSkinCodeMatrices = 32;
constexpr uint32_t kSkinCodeDualQuat = 96;
constexpr uint32_t kSkinCodeDualQuatScaled = 160;
constexpr uint32_t kTwoPartPaletteFlag = 0x80;

// A palette node's world matrix from the draw state's arrays (bit 31: the
// parent's). An index past the owner's bones reads the root matrix kept
// just before bone 0.
const S_MATRIX44* PaletteNodeMatrix(const S_SG_PRIMSET* set, uint32_t node) {
  // Node 0x80000005 means bone 5 of the parent's array, node 5 the object's own bone 5. The bone
  // count must come from the same owner as the array, or the range test below would use the wrong
  // limit.
  const bool parent = (node & kModelBaseBit) != 0;
  const S_MATRIX44* bones = set->drawState->boneMatrices[parent ? 1 : 0];
  const CModelObject* owner = parent ? set->object->GetParent() : set->object;
  if (bones == nullptr || owner == nullptr) return nullptr;
  const uint32_t index = node & ~kModelBaseBit;
  const int32_t count = owner->GetBoneCount();
  // A negative bone count is clamped to 0 before the cast, as it would otherwise turn into a huge
  // unsigned limit. With 0 bones each index reads the matrix before bone 0, so the array must have
  // one there.
  return index < static_cast<uint32_t>(std::max(count, 0)) ? bones + index : bones - 1;
}

// Computes the palette into the manager's bone rows and binds them. An
// entry whose matrices cannot be found (a base reference without a base
// model, an index outside the bind table) keeps its previous rows.
void ComputePalette(const CModelData* own, const CModelData* base, const S_SG_PRIMSET* set,
                    const S_MODEL_BONE_PALETTE* palette, CShader* shader) {
  CShaderStateManager* manager = shader->manager;
  if (manager == nullptr || set->drawState == nullptr || set->object == nullptr) return;
  float* rows = manager->BoneRows();
  // A two-part palette binds twice the entries; both halves must lie in
  // the bone rows.
  const uint32_t slots = (shader->group2[0] & kTwoPartPaletteFlag) != 0 ? kPaletteSlots / 2 : kPaletteSlots;
  // For a two-part shader the limit is 64 entries: a palette of 80 is cut to 64, which
  // BindPaletteBuffer doubles to 128, exactly the room in the bone rows.
  const uint32_t m = std::min(palette->entryCount, slots);
  for (uint32_t k = 0; k < m; ++k) {
    const S_BONE_PALETTE_ENTRY& e = palette->entries[k];
    const S_MATRIX44* worldB = PaletteNodeMatrix(set, e.nodeB);
    if (worldB == nullptr) continue;
    // Equal nodes mean the world matrix is used unchanged and the bind index is ignored. In the
    // other case nodeA plays no further part; the bind matrix is combined with nodeB's world
    // matrix.
    if (e.nodeA == e.nodeB) {
      PutPaletteRows(rows + 12 * k, &worldB->m[0][0]);
      continue;
    }
    const uint32_t bindWord = static_cast<uint32_t>(e.bindIndex);
    const CModelData* bindModel = (bindWord & kModelBaseBit) != 0 ? base : own;
    const S_MATRIX44* bind =
        bindModel == nullptr ? nullptr : ListAt(bindModel->bindMatrices, bindWord & ~kModelBaseBit);
    if (bind == nullptr) continue;
    S_MATRIX44 product;
    // The bind matrix is the first operand and the world matrix the second. Matrix products do not
    // commute, so the order must stay.
    MatrixProduct(&product, bind, worldB);
    // An entry takes three rows of four floats, hence 12 per entry: entry 5 starts at float 60.
    PutPaletteRows(rows + 12 * k, &product.m[0][0]);
  }
  BindPaletteBuffer(shader, rows, m);
}

// Matches the shader's skinning options to the part's palette (its entry
// count unless the part uses none, the skinning code of the draw state's
// mode and rows); the palette, null when the part names none.
const S_MODEL_BONE_PALETTE* ConfigurePartSkinning(const CModelData* own, const S_SG_PRIMSET* set,
                                                  const S_MODEL_MESH_PART* part, CShader* shader,
                                                  uint32_t secondValue) {
  const S_SG_PRIMSET_DRAW_STATE* state = set->drawState;
  const S_MODEL_BONE_PALETTE* palette = ListAt(own->palettes, part->words[MESH_PART_PALETTE]);
  const uint32_t m = palette == nullptr ? 0 : palette->entryCount;
  const uint32_t rows = state == nullptr ? 3 : state->paletteRows;
  uint32_t code = kSkinCodeMatrices;
  if (state != nullptr && state->skinningMode == SKINNING_MODE_DUAL_QUATERNIONS) {
    // The row count matters in dual quaternion mode alone; matrix skinning keeps its code for
    // either row count.
    code = rows == 3 ? kSkinCodeDualQuat : kSkinCodeDualQuatScaled;
  }
  const bool noPalette = (part->words[MESH_PART_FLAGS] & kMeshPartNoPalette) != 0;
  // The no-palette flag zeroes just the count told to the shader. The palette is still returned,
  // so a caller that uploads goes by the palette's own entry count.
  shader->ConfigureSkinning(noPalette ? 0 : m, secondValue, part->words[MESH_PART_OPTION], code);
  return palette;
}

}  // namespace

void BindPaletteBuffer(CShader* shader, const float* buffer, uint32_t m) {
  if (shader == nullptr || shader->manager == nullptr || buffer == nullptr) return;
  // Doubling m here makes both the byte size and the dirty range below follow: 20 entries become
  // 40 for a two-part shader, which is 1920 bytes and 120 rows. The buffer must hold that much.
  if ((shader->group2[0] & kTwoPartPaletteFlag) != 0) m *= 2;
  ShaderRegisterBlock* block = shader->manager->Block(SHADER_BLOCK_TRANSFORM);
  // The register entry only reads the rows; it takes a mutable pointer
  // because other entries are written through.
  if (!BindRegisterBufferAlt(SHADER_mL2W, block, const_cast<float*>(buffer), m * kPaletteEntryBytes)) return;
  MarkRegisterRangeDirty(block, SHADER_mL2W, 0, 3 * m);
}

void UploadBonePaletteMotionBlur(const CModelData* own, const CModelData* base, S_SG_PRIMSET* set,
                                 const S_MODEL_MESH_PART* part, CShader* shader, const float** cursor,
                                 uint32_t secondValue) {
  const S_SG_PRIMSET_DRAW_STATE* state = set->drawState;
  // Runs before the repeat test because the part's option word can differ even when the palette
  // does not, and before the upload because that reads the shader's group2 word for the two-part
  // flag.
  const S_MODEL_BONE_PALETTE* palette = ConfigurePartSkinning(own, set, part, shader, secondValue);
  const uint32_t m = palette == nullptr ? 0 : palette->entryCount;
  const uint32_t rows = state == nullptr ? 3 : state->paletteRows;
  if (m == 0) return;
  // A skipped part does not move the cursor, so neighbouring parts that share a palette take up
  // its space in the built buffer once.
  if (set->lastDrawState == state && set->lastPalette == palette && set->lastShader == shader) return;

  if (state == nullptr || cursor == nullptr || *cursor == nullptr) {
    ComputePalette(own, base, set, palette, shader);
  } else {
    BindPaletteBuffer(shader, *cursor, m);
    if (state->motionBlur != 0) {
      if (auto* blur = dynamic_cast<CMotionBlurShader*>(shader)) {
        const float* previous = *cursor;
        // The previous frame's palette lies entriesPerFrame entries further on: 3 rows and 200
        // entries give 2400 floats. When previousPalette is 0 the current palette is passed as the
        // previous one, so the bones add no motion.
        if (state->previousPalette != 0) previous += size_t{rows} * state->entriesPerFrame * 4;
        SetMotionBlurMatrices(blur, m, previous);
      }
    }
    *cursor += size_t{rows} * m * 4;
  }
  // lastShader is left alone here; DrawParts sets it once the part is drawn, since the state
  // record and material tests still need the previous value.
  set->lastDrawState = state;
  set->lastPalette = palette;
}

void UploadBonePalette(const CModelData* own, const CModelData* base, S_SG_PRIMSET* set,
                       const S_MODEL_MESH_PART* part, CShader* shader, const float** cursor) {
  UploadBonePaletteMotionBlur(own, base, set, part, shader, cursor, 0);
}

void ApplyShaderParameters(const S_SG_PRIMSET* set, CShader* shader, const S_MODEL_PARAM_SET* params) {
  if (shader == nullptr || params == nullptr) return;
  const float* overrides = set != nullptr && set->drawState != nullptr ? set->drawState->overrides : nullptr;
  for (uint32_t i = 0; i < params->count; ++i) {
    const S_MODEL_SHADER_PARAM& p = params->params[i];
    // A binding of 0x00120002 splits into handle 18 and kind 2; a type word of 0x00040003 into
    // value type 3 and 4 elements.
    const uint32_t handle = p.binding >> 16;
    if (handle == kModelParamUnbound) continue;
    const float* values = reinterpret_cast<const float*>(p.values);
    switch (p.binding & 0xFFFF) {
      case MODEL_PARAM_OVERRIDABLE:
        // Overridable parameters of a set all read from the start of the same override array, with
        // no offset per parameter, so it must be long enough for the largest of them.
        if (overrides != nullptr) values = overrides;
        [[fallthrough]];
      case MODEL_PARAM_CONSTANTS:
        shader->SetParameterFloats(handle, p.type & 0xFFFF, p.type >> 16, values, p.name);
        break;
      case MODEL_PARAM_SHADER_SPECIFIC:
        // The handle travels as a number inside a pointer argument; it is not an address and must
        // not be dereferenced.
        shader->ClassHook(reinterpret_cast<void*>(uintptr_t{handle}), p.values,
                          const_cast<char*>(p.name));
        break;
      default:
        break;
    }
  }
}

namespace {

// Relies on Drawable having passed: mesh, object and model data are used unchecked, while the draw
// state and the parent may be null. With paletteBound set, the cursor is not used and the caller's
// palette stays in place.
void DrawParts(S_SG_PRIMSET* set, CDX9GraphicsDevice* device, CShader* shader, uint32_t secondValue,
               bool paletteBound) {
  const S_SG_PRIMSET_DRAW_STATE* state = set->drawState;
  const CModelObject* object = set->object;
  const CModelData* own = object->modelData;
  const CModelObject* parent = object->GetParent();
  const CModelData* base = parent == nullptr ? nullptr : parent->modelData;
  // A count in either range marks the set as instanced. With counts 0 and 8, pass 0 returns here
  // and pass 1 goes on to draw 8 instances.
  if (state != nullptr && (state->ranges[0].count != 0 || state->ranges[1].count != 0)) {
    if (state->ranges[set->pass & 1].count == 0) return;
    BindInstanceStreams(set, device);
  }
  const float* cursor = nullptr;
  if (state != nullptr && state->paletteBuffer != nullptr) {
    // paletteOffset counts entries from the start of the buffer: offset 10 with 3 rows starts at
    // float 120. Later parts continue from where the upload left the cursor.
    cursor = state->paletteBuffer + size_t{state->paletteRows} * set->mesh->paletteOffset * 4;
  }
  for (uint32_t i = 0; i < set->mesh->partCount; ++i) {
    const S_MODEL_MESH_PART* part = ListAt(own->meshParts, set->mesh->parts[i]);
    if (part == nullptr) continue;
    if (paletteBound) {
      ConfigurePartSkinning(own, set, part, shader, secondValue);
      // The bone rows now hold the caller's palette, not the last uploaded
      // one: the next plain draw of this record must upload again.
      set->lastPalette = nullptr;
    } else {
      UploadBonePaletteMotionBlur(own, base, set, part, shader, &cursor, secondValue);
    }

    // Without the own-record flag the record number refers to the parent's model. If there is no
    // parent, the record is null and the shader keeps its current colour sources.
    const CModelData* stateModel = (part->words[MESH_PART_FLAGS] & kMeshPartOwnStateRecord) != 0 ? own : base;
    const S_MODEL_RECORD64* record =
        stateModel == nullptr ? nullptr : ListAt(stateModel->stateRecords, part->words[MESH_PART_STATE_RECORD]);
    if (record != nullptr && (record != set->lastStateRecord || shader != set->lastShader)) {
      // Copied as raw bits because the record holds unsigned words and the shader wants floats;
      // word 7 is also passed on its own, as an integer.
      float colours[16];
      std::memcpy(colours, record->words, sizeof colours);
      shader->ConfigureColourSources(record->words[7], colours);
      set->lastStateRecord = record;
    }

    const S_MODEL_MATERIAL* material = ListAt(own->materials, part->words[MESH_PART_MATERIAL]);
    // Like the state record, the material goes again to a shader that has
    // not had it: a new shader would otherwise draw with another material.
    if (material != nullptr && (material != set->lastMaterial || shader != set->lastShader ||
                                object->textureSet != set->lastTextureSet ||
                                object->textureIndexOffset != set->lastTextureOffset)) {
      // The copy below relies on both structs having the same layout. This catches a change in
      // size but not reordered fields, so edit the two together.
      static_assert(sizeof(S_MODEL_MATERIAL) == sizeof(S_SHADER_MATERIAL_TEXTURES));
      S_SHADER_MATERIAL_TEXTURES desc;
      std::memcpy(&desc, material, sizeof desc);
      // The material holds texture indices, which depend on the object's texture set and index
      // offset. That is why both belong to the repeat test: the same material can stand for other
      // textures.
      shader->SetMaterialDesc(&desc, object->textureSet, object->textureIndexOffset);
      set->lastMaterial = material;
      set->lastTextureSet = object->textureSet;
      set->lastTextureOffset = object->textureIndexOffset;
    }

    // Parameters have no last-sent record, so they are handed over for each part, and before
    // CommitChanges so that the draw sees them.
    ApplyShaderParameters(set, shader, ListAt(own->paramSets, part->words[MESH_PART_PARAM_SET]));
    shader->CommitChanges();
    DrawMeshPart(device, set, part, own);
    // Set last on purpose: the palette, state record and material tests above compare with the
    // previous part's shader, and an earlier update would make a new shader look already supplied.
    set->lastShader = shader;
  }
}

bool Drawable(const S_SG_PRIMSET* set, const CDX9GraphicsDevice* device, const CShader* shader) {
  return set != nullptr && set->mesh != nullptr && set->object != nullptr && set->object->modelData != nullptr &&
         device != nullptr && shader != nullptr;
}

}  // namespace

void DrawModelMeshes(S_SG_PRIMSET* set, CDX9GraphicsDevice* device, CShader* shader) {
  if (Drawable(set, device, shader)) DrawParts(set, device, shader, 0, false);
}

void DrawSkinnedModelMeshes(S_SG_PRIMSET* set, CDX9GraphicsDevice* device, CShader* shader) {
  if (Drawable(set, device, shader)) DrawParts(set, device, shader, 0, true);
}

void DrawClothModelMeshes(S_SG_PRIMSET* set, CDX9GraphicsDevice* device, CShader* shader) {
  if (!Drawable(set, device, shader)) return;
  const uint16_t ref = set->mesh->clothRef;
  const CModelData* holder = set->object->modelData;
  if ((ref & kClothRefFromBase) != 0) {
    const CModelObject* parent = set->object->GetParent();
    holder = parent == nullptr ? nullptr : parent->modelData;
  }
  if (holder == nullptr) return;
  // Bit 15 picks the model, the rest picks the block: 0x8003 is cloth 3 of the parent, 10002 is
  // verlet cloth 2 of the object's own model, and 0xA712 is verlet cloth 2 of the parent.
  const uint32_t index = ref & ~uint32_t{kClothRefFromBase};
  const uint32_t* words = nullptr;
  if (index < kClothRefVerletFirst) {
    if (const S_MODEL_CLOTH_RECORD* cloth = ListAt(holder->cloths, index)) words = cloth->words;
  } else if (const S_MODEL_VERLET_RECORD* verlet = ListAt(holder->verletCloths, index - kClothRefVerletFirst)) {
    words = verlet->words;
  }
  if (words != nullptr) DrawParts(set, device, shader, words[1], false);
}

}  // namespace hxgl
