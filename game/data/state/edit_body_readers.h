#pragma once
// The officer editor's readers of the body tables: rows of the shape, size
// and plain tables as three-component vectors, and the left-right partner
// of each body part.
//
// A table index or row outside its table, or a null holder, reads as
// (0, 0, 0, 0) (0.0 for the trailer value) instead of reading past the
// holder.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/data/state/all_edit_body_shape_data.h"

// Triple 1, 2 or 3 of row `row` of shape table `table` (0..11), w = 1.
hxgl::S_VECTOR4 GetShapeTriple1(uint32_t table, uint32_t row, const CAllEditBodyShapeData* holder);
hxgl::S_VECTOR4 GetShapeTriple2(uint32_t table, uint32_t row, const CAllEditBodyShapeData* holder);
hxgl::S_VECTOR4 GetShapeTriple3(uint32_t table, uint32_t row, const CAllEditBodyShapeData* holder);

// Triple 1 or 2 of row `row` of size table `table` (0..3), w = 1.
hxgl::S_VECTOR4 GetSizeTriple1(uint32_t table, uint32_t row, const CAllEditBodyShapeData* holder);
hxgl::S_VECTOR4 GetSizeTriple2(uint32_t table, uint32_t row, const CAllEditBodyShapeData* holder);

// Row `row` of the plain table: selector 0 gives floats 0..2 with w = 0,
// 1 floats 3..5 with w = 1, 2 floats 6..8 with w = 0; any other selector
// gives (0, 0, 0, 0).
hxgl::S_VECTOR4 GetExtraTriple(int32_t selector, uint32_t row, const CAllEditBodyShapeData* holder);

// The fifth float of the last row (111) of shape table `table`.
float GetShapeTrailerValue(uint32_t table, const CAllEditBodyShapeData* holder);

// Body parts are 0..110. The part on the other side of the body, or -1
// for a part without a partner and for any value outside 0..110. Every
// partner's partner is the part itself.
int32_t GetMirrorBodyPart(int32_t part);
