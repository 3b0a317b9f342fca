/*
 * Turns a parameter block into the form a receiving element stores. Each reader first offers the
 * read to the block's callback, which then fills the destination itself. Without one, the numeric
 * readers decode Value by the sender's type word, where zero means an integer and anything else
 * float bits. The word, vector and matrix readers ignore that word and take Value as raw bits or
 * as an address.
 */
#include "engine/effect/param_block.h"

#include <cmath>
#include <cstring>

namespace hxgl {

namespace {

// True when the callback took the read: it was given the form first.
bool ByCallback(ParamBlock* block, void* out, uint16_t size, uint16_t code) {
  // The callback learns the wanted form from size and type, so both are set before the call. This
  // overwrites the sender's type.
  if (block->callback == nullptr) return false;
  block->size = size;
  block->type = code;
  block->callback(block, out);
  return true;
}

float FloatValue(const ParamBlock* block) {
  const uint32_t bits = static_cast<uint32_t>(block->Value);
  float value;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

uint32_t IntegerOrTruncated(const ParamBlock* block) {
  // Keeps the low 32 bits; the byte and 16-bit readers narrow further, so integer 300 read as a
  // byte gives 44.
  if (block->type == 0) return static_cast<uint32_t>(block->Value);
  return static_cast<uint32_t>(SaturateToInt(FloatValue(block)));
}

}  // namespace

void ReadParamByte(ParamBlock* block, uint8_t* out) {
  if (ByCallback(block, out, 1, PARAM_FORM_BYTE)) return;
  *out = static_cast<uint8_t>(IntegerOrTruncated(block));
}

void ReadParamU16(ParamBlock* block, uint16_t* out) {
  if (ByCallback(block, out, 2, PARAM_FORM_U16)) return;
  *out = static_cast<uint16_t>(IntegerOrTruncated(block));
}

void ReadParamInt(ParamBlock* block, int32_t* out) {
  if (ByCallback(block, out, 4, PARAM_FORM_INT)) return;
  *out = static_cast<int32_t>(IntegerOrTruncated(block));
}

void ReadParamFloat(ParamBlock* block, float* out) {
  // The cast through int32_t keeps the sign: an integer 0xFFFFFFFF reads as -1.
  if (ByCallback(block, out, 4, PARAM_FORM_FLOAT)) return;
  *out = block->type == 0 ? static_cast<float>(static_cast<int32_t>(block->Value)) : FloatValue(block);
}

void ReadParamChannel(ParamBlock* block, uint8_t* out) {
  if (ByCallback(block, out, 1, PARAM_FORM_BYTE)) return;
  // An integer is stored unscaled, while a float is a fraction of 255: integer 1 gives 1, float
  // 1.0 gives 255.
  if (block->type == 0) {
    *out = static_cast<uint8_t>(block->Value);
    return;
  }
  *out = static_cast<uint8_t>(SaturateToInt(FloatValue(block) * 255.0f + 0.5f));
}

void ReadParamWord(ParamBlock* block, uint32_t* out) {
  if (ByCallback(block, out, 4, PARAM_FORM_WORD)) return;
  *out = static_cast<uint32_t>(block->Value);
}

void ReadParamVector(ParamBlock* block, float* out) {
  if (ByCallback(block, out, 16, PARAM_FORM_VECTOR)) return;
  std::memcpy(out, reinterpret_cast<const void*>(static_cast<uintptr_t>(block->Value)), 4 * sizeof(float));
}

void ReadParamMatrix(ParamBlock* block, float* out) {
  if (ByCallback(block, out, 64, PARAM_FORM_MATRIX)) return;
  std::memcpy(out, reinterpret_cast<const void*>(static_cast<uintptr_t>(block->Value)), 16 * sizeof(float));
}

}  // namespace hxgl
