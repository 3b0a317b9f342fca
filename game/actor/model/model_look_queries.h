#pragma once
// The look queries the model modules and the adjusters ask: colours from
// the look tables, the character part colours of the edit records, whether
// an edit officer's colour has a variation, and which class of part model
// a look slot holds. They read through the actor services; with nothing
// installed every colour is white and every test false.

#include <cstdint>

#include "engine/core/math/vector4.h"

// Entry `index` of the look colour table as (r / 255, g / 255, b / 255, 1);
// white for an index the table does not hold.
hxgl::S_VECTOR4 GetLookColour(int32_t index);
// GetLookColour of the colour index of character row `row`; white for a
// row without one.
hxgl::S_VECTOR4 GetCharacterLookColour(int32_t row);
// The part colour of `character` of `source` (white when there is none)
// into `out`; nothing for null.
void FetchCharaPartColour(int32_t source, int32_t character, int32_t part, hxgl::S_VECTOR4* out);
// Whether edit officer `index` has a colour variation: its colour id
// counts (below 68 or from 200 up as it stands, except 66 and 67 on the
// first body row; 68..199 only while the add-on item 7,747 + id, or on the
// second body row, flag 0x2, 7,879 + id, is registered) and the look
// tables hold a usable colour entry for it.
bool HasColourVariation(int32_t index);
// Whether the model of a look slot of edit officer `index` is of part
// class `kind`: 1 (slot 16) a model id from 23,664 up; 2 (slot 17) an id
// in 23,664..23,770, or slot 18 holding one in 43,469..43,540; 3 (slot 18)
// an id from 23,771 up or in 43,541..43,590; 4 whether colour id 10 has a
// usable colour entry.
// False for another kind or no record.
bool IsPartModelClass(int32_t index, int32_t kind);
