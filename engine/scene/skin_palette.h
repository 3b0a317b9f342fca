#pragma once
// Skinning palettes: the shader-ready form of a model object's world bone
// matrices, one entry per palette entry of every mesh part.
//
// The buffer is filled from its start in part order; a part whose palette is
// the same as the previous part's (across meshes too) writes nothing, since
// the drawing code reads the entries with one cursor and reuses them.
// Entries, in floats:
//   matrices                12: the palette matrix transposed, rows 0..2;
//   dual quaternions        12: rotation, dual part (0.5 t * rotation),
//                               the matrix's fourth row;
//   scaled dual quaternions 24: rotation, dual part, the bind-space scale
//                               matrix transposed (rows 0..2), the rigid
//                               matrix's fourth row.
// The palette matrix of {bind i, node A, node B} is node A's world matrix
// when A equals B, else bind matrix i times node B's world matrix.
//
// Every builder returns false, having written the entries before the bad
// one, when an entry names a bind matrix outside its table, a parent node
// on an object without a parent, or when the buffer is too small. A node
// index outside the skeleton is bone -1, the root matrix.

#include <cstdint>

#include "engine/scene/model_object.h"

namespace hxgl {

inline constexpr uint32_t kPaletteMatrixFloats = 12;
inline constexpr uint32_t kPaletteDualQuatFloats = 12;
inline constexpr uint32_t kPaletteDualQuatScaledFloats = 24;

bool BuildSkinPaletteMatrices(CModelObject* object);
bool BuildSkinPaletteDualQuat(CModelObject* object);
bool BuildSkinPaletteDualQuatScaled(CModelObject* object);

// Builds the palette in the object's skinning form: mode 0 matrices, mode 1
// dual quaternions (with scale when the scale flag is set). Any other mode
// builds nothing and returns true. False for a null object or a builder's
// failure.
bool BuildSkinPalette(CModelObject* object);

}  // namespace hxgl
