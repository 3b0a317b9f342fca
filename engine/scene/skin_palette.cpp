// Skinning palettes.
//
//   1. Matrix helpers.
//   2. Resolving an entry to its palette matrix.
//   3. The entry writers and the walk over mesh parts.
//   4. The builders and the dispatch by skinning form.

#include "engine/scene/skin_palette.h"

#include <cmath>
#include <cstring>

#include "engine/core/math/matrix_product.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/vector4.h"
#include "pf/dx.h"

namespace hxgl {
namespace {

constexpr uint32_t kParentBit = 0x80000000u;

// --- 1. Matrix helpers ---

S_VECTOR4 RotationOf(const S_MATRIX44& m) {
  pf::dx::Matrix d;
  std::memcpy(&d, &m, sizeof(d));
  pf::dx::Quaternion q;
  pf::dx::QuaternionRotationMatrix(&q, &d);
  return {q.x, q.y, q.z, q.w};
}

// Rows 0..2 scaled to unit length; their lengths in `lengths` (w 1).
S_MATRIX44 UnitRows(const S_MATRIX44& m, S_VECTOR4* lengths) {
  S_MATRIX44 out = m;
  float l[3];
  for (int r = 0; r < 3; ++r) {
    const S_VECTOR4 row = {m.m[r][0], m.m[r][1], m.m[r][2], 0.0f};
    l[r] = Vec3Length(&row);
    for (int c = 0; c < 3; ++c) out.m[r][c] = m.m[r][c] / l[r];
  }
  *lengths = {l[0], l[1], l[2], 1.0f};
  return out;
}

S_MATRIX44 Diagonal(const S_VECTOR4& s) {
  return {{{s.x, 0, 0, 0}, {0, s.y, 0, 0}, {0, 0, s.z, 0}, {0, 0, 0, 1}}};
}

// --- 2. Resolving an entry to its palette matrix ---

// Node indices with bit 31 address the parent object's bones; an index
// outside the skeleton is bone -1, the root matrix before bone 0.
const S_MATRIX44* NodeMatrix(const CModelObject& object, uint32_t node) {
  const CModelObject* owner = &object;
  if ((node & kParentBit) != 0) owner = object.GetParent();
  if (owner == nullptr || owner->GetRootMatrix() == nullptr) return nullptr;
  const uint32_t index = node & ~kParentBit;
  if (index >= static_cast<uint32_t>(owner->GetBoneCount())) return owner->GetRootMatrix();
  return owner->GetBoneMatrices() + index;
}

const S_MATRIX44* BindMatrix(const CModelObject& object, int32_t bindIndex) {
  const uint32_t word = static_cast<uint32_t>(bindIndex);
  const std::span<const S_MATRIX44> table =
      (word & kParentBit) != 0 ? object.GetBaseBindMatrices() : object.GetBindMatrices();
  const uint32_t index = word & ~kParentBit;
  if (index >= table.size()) return nullptr;
  return &table[index];
}

// --- 3. The entry writers and the walk over mesh parts ---

void PutVector(float* out, const S_VECTOR4& v) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
  out[3] = v.w;
}

// Rows 0..2 of the transpose: the columns of m.
void PutTransposedRows(float* out, const S_MATRIX44& m) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) out[4 * r + c] = m.m[c][r];
  }
}

// Rotation quaternion and dual part (0.5 translation times the rotation).
void PutDualQuat(float* out, const S_MATRIX44& rigid) {
  const S_VECTOR4 q = RotationOf(rigid);
  const S_VECTOR4 t = {0.5f * rigid.m[3][0], 0.5f * rigid.m[3][1], 0.5f * rigid.m[3][2], 0.0f};
  S_VECTOR4 dual;
  QuatMul(&dual, &t, &q);
  PutVector(out, q);
  PutVector(out + 4, dual);
}

S_VECTOR4 Row3(const S_MATRIX44& m) { return {m.m[3][0], m.m[3][1], m.m[3][2], m.m[3][3]}; }

enum class Form { kMatrices, kDualQuat, kDualQuatScaled };

bool WriteEntry(const CModelObject& object, const S_BONE_PALETTE_ENTRY& entry, Form form,
                float* out) {
  const S_MATRIX44* worldA = NodeMatrix(object, entry.nodeA);
  const S_MATRIX44* worldB = NodeMatrix(object, entry.nodeB);
  const bool same = entry.nodeA == entry.nodeB;
  const S_MATRIX44* bind = same ? nullptr : BindMatrix(object, entry.bindIndex);
  if (worldA == nullptr || worldB == nullptr || (!same && bind == nullptr)) return false;

  if (form != Form::kDualQuatScaled) {
    const S_MATRIX44 palette = same ? *worldA : MatrixProductOf(*bind, *worldB);
    if (form == Form::kMatrices) {
      PutTransposedRows(out, palette);
    } else {
      PutDualQuat(out, palette);
      PutVector(out + 8, Row3(palette));
    }
    return true;
  }

  // Scale is split off so that the dual quaternion stays rigid; it travels
  // as its own matrix in bind space.
  S_VECTOR4 lengths;
  S_MATRIX44 rigid;
  S_MATRIX44 scaleMatrix;
  if (same) {
    rigid = UnitRows(*worldA, &lengths);
    scaleMatrix = Diagonal(lengths);
  } else {
    const S_MATRIX44 unit = UnitRows(*worldB, &lengths);
    S_MATRIX44 bindInverse;
    MatrixInverseOrthonormal(&bindInverse, bind);
    scaleMatrix = MatrixProductOf(MatrixProductOf(*bind, Diagonal(lengths)), bindInverse);
    S_VECTOR4 ignored;
    rigid = UnitRows(MatrixProductOf(*bind, unit), &ignored);
  }
  PutDualQuat(out, rigid);
  PutTransposedRows(out + 8, scaleMatrix);
  PutVector(out + 20, Row3(rigid));
  return true;
}

bool Build(CModelObject* object, Form form, uint32_t entryFloats) {
  if (object == nullptr) return false;
  const std::span<float> buffer = object->GetPaletteBuffer();
  const S_MESH_GROUP* group = object->GetMeshGroup();
  if (group == nullptr) return true;
  const CModelData& data = *object->modelData;
  size_t cursor = 0;
  const S_MODEL_BONE_PALETTE* previous = nullptr;
  for (uint32_t k = 0; k < group->c1 + group->c2; ++k) {
    const S_NAMED_MESH& mesh = group->meshes[k];
    for (uint32_t p = 0; p < mesh.partCount; ++p) {
      const S_MODEL_MESH_PART* part = data.meshParts->Get(mesh.parts[p]);
      const S_MODEL_BONE_PALETTE* palette =
          part == nullptr || data.palettes == nullptr ? nullptr : data.palettes->Get(part->words[MESH_PART_PALETTE]);
      if (palette == nullptr || palette == previous) continue;
      previous = palette;
      for (uint32_t e = 0; e < palette->entryCount; ++e) {
        if (buffer.size() - cursor < entryFloats) return false;
        if (!WriteEntry(*object, palette->entries[e], form, buffer.data() + cursor)) return false;
        cursor += entryFloats;
      }
    }
  }
  return true;
}

}  // namespace

// --- 4. The builders and the dispatch by skinning form ---

bool BuildSkinPaletteMatrices(CModelObject* object) {
  return Build(object, Form::kMatrices, kPaletteMatrixFloats);
}

bool BuildSkinPaletteDualQuat(CModelObject* object) {
  return Build(object, Form::kDualQuat, kPaletteDualQuatFloats);
}

bool BuildSkinPaletteDualQuatScaled(CModelObject* object) {
  return Build(object, Form::kDualQuatScaled, kPaletteDualQuatScaledFloats);
}

bool BuildSkinPalette(CModelObject* object) {
  if (object == nullptr) return false;
  switch (object->GetSkinningMode()) {
    case SKINNING_MODE_MATRICES:
      return BuildSkinPaletteMatrices(object);
    case SKINNING_MODE_DUAL_QUATERNIONS:
      return object->GetScaleFlag() == 0 ? BuildSkinPaletteDualQuat(object)
                                         : BuildSkinPaletteDualQuatScaled(object);
    default:
      return true;
  }
}

}  // namespace hxgl
