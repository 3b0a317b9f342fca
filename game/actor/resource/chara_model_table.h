#pragma once
// The character model table of the actor resource set as the motion
// modules read it: the height percentage of a body entry. Until the
// resource set is built there is no table and no entry answers.

#include <cstdint>

// The height percentage of body entry `index` (the entries of the table
// from its first body entry on); false, out untouched, without one.
bool CharaModelHeightPercent(int32_t index, int16_t* out);
