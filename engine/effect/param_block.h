#pragma once
// ParamBlock: the parameter block an event argument points at when the game
// changes a running effect's parameter, and the eight readers through which
// the receiving element takes the value in the form it stores.
//
// A block carries either a value (an integer, float bits or the address of
// a vector or matrix) or a callback; with a callback the reader writes its
// form's size and code into the block and lets the callback write the
// destination, and the value is never read.
//
// The block has the layout of the four-word event block of the emitter
// groups (EffectEventBlock): its words are 64 bits wide so that the value
// and the callback can hold addresses.

#include <cstddef>
#include <cstdint>

#include "engine/core/math/scalar_math.h"
#include "engine/effect/effect.h"

namespace hxgl {

struct ParamBlock;
using ParamCallback = void (*)(ParamBlock* block, void* destination);

struct ParamBlock {
  uint32_t id;  // the parameter id, or a plain value
  uint32_t idHigh;
  uint16_t size;  // the requested form's byte size, set before a callback
  uint16_t type;  // sender: 0 integer, else float; reader: its form's code
  uint32_t typeHigh;
  uint64_t Value;  // integer, float bits or an address
  ParamCallback callback;
};
static_assert(sizeof(ParamBlock) == sizeof(EffectEventBlock));
static_assert(offsetof(ParamBlock, size) == offsetof(EffectEventBlock, type));
static_assert(offsetof(ParamBlock, Value) == offsetof(EffectEventBlock, value));
static_assert(offsetof(ParamBlock, callback) == offsetof(EffectEventBlock, extra));

// Codes written into `type` before a callback.
enum PARAM_FORM_ID : uint16_t {
  PARAM_FORM_INT = 0,
  PARAM_FORM_FLOAT = 1,
  PARAM_FORM_WORD = 2,
  PARAM_FORM_VECTOR = 3,
  PARAM_FORM_MATRIX = 4,
  PARAM_FORM_BYTE = 5,
  PARAM_FORM_U16 = 7,
};

void ReadParamByte(ParamBlock* block, uint8_t* out);
void ReadParamU16(ParamBlock* block, uint16_t* out);
void ReadParamInt(ParamBlock* block, int32_t* out);
void ReadParamFloat(ParamBlock* block, float* out);
// A colour channel: a float value v gives (v x 255 + 0.5) truncated, low
// byte kept, without clamping (1.2 gives 50).
void ReadParamChannel(ParamBlock* block, uint8_t* out);
void ReadParamWord(ParamBlock* block, uint32_t* out);
// Four floats from the address in Value.
void ReadParamVector(ParamBlock* block, float* out);
// Sixteen floats from the address in Value.
void ReadParamMatrix(ParamBlock* block, float* out);

}  // namespace hxgl
