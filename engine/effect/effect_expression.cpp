/*
 * Runs and checks effect programs: streams of 32-bit words in which an operation number is
 * followed by its operands, often programs themselves. An evaluator reads the number, picks the
 * handler from its type's table, and the handler calls the evaluators again for nested operands,
 * all moving one shared position forward. Variables are byte offsets into a context block that
 * some operations replace for a nested program. Statements leave values in thread-local registers
 * that later operations read. The evaluators test neither operation numbers nor offsets, so
 * ValidateExprProgram has to accept a program first, and its layout strings must match the
 * handlers word for word.
 */
#include "engine/effect/effect_expression.h"

// Sections: 1. stream and context reads; 2. scalar operations; 3. vector
// operations; 4. matrix operations; 5. angle pairs, statements,
// references; 6. tables and entries; 7. the load-time check.

#include <cmath>
#include <cstring>

#include "engine/core/math/fast_trig.h"
#include "engine/core/math/math_constants.h"
#include "engine/core/math/matrix_product.h"
#include "engine/effect/axis_angle_matrix.h"
#include "engine/effect/effect_random.h"
#include "engine/effect/effect_vector_math.h"
#include "engine/effect/emitter_shape.h"
#include "engine/gfx/figure_geometry.h"

namespace hxgl {

namespace {

// --- 1. Stream and context reads ---

alignas(16) thread_local float tExprRegisters[kExprRegisterCount * 4];

// Reading always moves the position by one word, so the order of reads in a handler is the order
// of the operands in the program. Swapping two reads changes the meaning of stored programs.
uint32_t ReadWord(ExprPosition* pos) {
  uint32_t w;
  std::memcpy(&w, *pos, sizeof w);
  ++*pos;
  return w;
}
float ReadF32(ExprPosition* pos) {
  float f;
  std::memcpy(&f, *pos, sizeof f);
  ++*pos;
  return f;
}
int32_t ReadS32(ExprPosition* pos) { return static_cast<int32_t>(ReadWord(pos)); }

// The copy through memcpy puts no alignment demand on the offset, which is a plain byte count into
// the context.
float LoadF32(const uint8_t* p) {
  float f;
  std::memcpy(&f, p, sizeof f);
  return f;
}
int32_t LoadS32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
// Reads a full native pointer, so the field takes 8 bytes in a 64-bit build, unlike the 4-byte
// distance that LinkedBlock reads.
uint8_t* LoadAddress(const uint8_t* p) {
  uint8_t* a;
  std::memcpy(&a, p, sizeof a);
  return a;
}
// The block a link at context + o designates.
uint8_t* LinkedBlock(uint8_t* context, int32_t o) { return context + o + LoadS32(context + o); }

void StoreVector(float* out, const S_VECTOR4& v) { std::memcpy(out, &v, sizeof v); }
void StoreMatrix(float* out, const S_MATRIX44& m) { std::memcpy(out, &m, sizeof m); }

// The value is copied out at once because the evaluator may return an address in a literal, the
// context or a register. A later operand can run a statement that overwrites that register, and
// the first operand must not change with it. The zeroed buffer gives a defined value where a
// handler writes nothing.
S_VECTOR4 EvalVectorValue(ExprPosition* pos, uint8_t* context) {
  float buffer[4] = {};
  return ExprLoadVector(ExprEvalVector(pos, context, buffer));
}
S_MATRIX44 EvalMatrixValue(ExprPosition* pos, uint8_t* context) {
  float buffer[16] = {};
  return ExprLoadMatrix(ExprEvalMatrix(pos, context, buffer));
}

// Scalar operation 28 (29 with `byPrograms`) and its vector and matrix
// twins: x, n, len, then len words of n (threshold, len_k, branch) entries
// and a default branch. Only the chosen branch runs; the position ends
// len words behind the len word.
template <typename Branch>
auto Select(ExprPosition* pos, uint8_t* context, bool byPrograms, Branch&& branch) {
  // The tested value is evaluated once, before the counts, and is then compared with every
  // threshold until one is chosen.
  const float x = ExprEvalScalar(pos, context);
  const uint32_t n = ReadWord(pos);
  const uint32_t len = ReadWord(pos);
  // Fixed before any entry is read, so the position can jump behind the whole construct whichever
  // branch ran.
  const ExprPosition end = *pos + len;
  for (uint32_t k = 0; k < n; ++k) {
    const float threshold = byPrograms ? ExprEvalScalar(pos, context) : ReadF32(pos);
    const uint32_t branchLen = ReadWord(pos);
    // The first threshold above x wins, so thresholds are meant to ascend. With thresholds 1 and
    // 2, x = 0.5 takes the first branch, x = 1 and x = 1.5 the second, and x = 2 the default. A
    // NaN is below no threshold and also ends at the default.
    if (threshold > x) {
      auto result = branch(pos);
      *pos = end;
      return result;
    }
    *pos += branchLen;
  }
  // Reached with the position just behind the last entry, which is where the default branch
  // starts; it has no length word of its own.
  auto result = branch(pos);
  *pos = end;
  return result;
}

// --- 2. Scalar operations ---

float ScalarConstant(ExprPosition* pos, uint8_t*) { return ReadF32(pos); }
// The offset counts bytes, not floats: the second float of a block is at offset 4.
float ScalarVariable(ExprPosition* pos, uint8_t* c) { return LoadF32(c + ReadS32(pos)); }
float ScalarRandomRange(ExprPosition* pos, uint8_t*) {
  const float f0 = ReadF32(pos);
  const float f1 = ReadF32(pos);
  // Every evaluation draws anew, so a program that is evaluated twice gives two different values
  // as a rule.
  return f0 + f1 * EffectRandomSigned();
}
float ScalarNoiseSum(ExprPosition* pos, uint8_t* c) {
  const float x = ExprEvalScalar(pos, c);
  const float scale = ReadF32(pos);
  const int32_t octaves = ReadS32(pos);
  // Has to come before the noise call, which works on the table.
  EnsureNoiseTable();
  return FractalNoise(octaves, x * scale);
}
float ScalarSignedNoiseSum(ExprPosition* pos, uint8_t* c) {
  const float x = ExprEvalScalar(pos, c);
  const float scale = ReadF32(pos);
  const int32_t octaves = ReadS32(pos);
  EnsureNoiseTable();
  return SignedFractalNoise(octaves, x * scale);
}
float ScalarWith(ExprPosition* pos, uint8_t* c) {
  // The value becomes the whole context of the second program, which reads it as the variable at
  // offset 0. The outer context is out of its reach.
  float x = ExprEvalScalar(pos, c);
  return ExprEvalScalar(pos, reinterpret_cast<uint8_t*>(&x));
}
float ScalarWithSeveral(ExprPosition* pos, uint8_t* c) {
  const uint32_t n = ReadWord(pos);
  float block[kExprWithSeveralMax] = {};
  for (uint32_t i = 0; i < n; ++i) {
    const float v = ExprEvalScalar(pos, c);
    if (i < kExprWithSeveralMax) block[i] = v;  // the load check refuses n > 8
  }
  // The values lie 4 bytes apart, so the third one is the variable at offset 8. Entries beyond n
  // were zeroed and read as 0.
  return ExprEvalScalar(pos, reinterpret_cast<uint8_t*>(block));
}
float ScalarNegate(ExprPosition* pos, uint8_t* c) { return -ExprEvalScalar(pos, c); }
float ScalarWrap(ExprPosition* pos, uint8_t* c) {
  const float x = ExprEvalScalar(pos, c);
  const float y = ExprEvalScalar(pos, c);
  return ExprWrap(x, std::fabs(y));
}
float ScalarWrapConstant(ExprPosition* pos, uint8_t* c) {
  const float x = ExprEvalScalar(pos, c);
  return ExprWrap(x, ReadF32(pos));
}
float ScalarAdd(ExprPosition* pos, uint8_t* c) {
  // The first operand goes into a local because C++ does not fix which side of an operator is
  // evaluated first, and both sides move the same position. The other two-operand handlers do the
  // same.
  const float x = ExprEvalScalar(pos, c);
  return x + ExprEvalScalar(pos, c);
}
float ScalarAddConstant(ExprPosition* pos, uint8_t* c) {
  const float x = ExprEvalScalar(pos, c);
  return x + ReadF32(pos);
}
float ScalarSubtract(ExprPosition* pos, uint8_t* c) {
  const float x = ExprEvalScalar(pos, c);
  return x - ExprEvalScalar(pos, c);
}
float ScalarMultiply(ExprPosition* pos, uint8_t* c) {
  const float x = ExprEvalScalar(pos, c);
  return x * ExprEvalScalar(pos, c);
}
float ScalarMultiplyConstant(ExprPosition* pos, uint8_t* c) {
  const float x = ExprEvalScalar(pos, c);
  return x * ReadF32(pos);
}
float ScalarDivide(ExprPosition* pos, uint8_t* c) {
  const float x = ExprEvalScalar(pos, c);
  float y = ExprEvalScalar(pos, c);
  // The smallest normal float stands in for a zero divisor, negative zero included. So 0 / 0 gives
  // 0 and 1 / 0 gives about 8.5e37, while a numerator of magnitude 4 or more still overflows to
  // infinity.
  if (y == 0.0f) y = 1.1754944e-38f;
  return x / y;
}
float ScalarSum(ExprPosition* pos, uint8_t* c) {
  // The first term is evaluated outside the loop, so a count of 0 still consumes and returns one
  // term, the same as a count of 1.
  const uint32_t n = ReadWord(pos);
  float r = ExprEvalScalar(pos, c);
  for (uint32_t i = 1; i < n; ++i) r = r + ExprEvalScalar(pos, c);
  return r;
}
float ScalarProduct(ExprPosition* pos, uint8_t* c) {
  const uint32_t n = ReadWord(pos);
  float r = ExprEvalScalar(pos, c);
  for (uint32_t i = 1; i < n; ++i) r = r * ExprEvalScalar(pos, c);
  return r;
}
float ScalarSquare(ExprPosition* pos, uint8_t* c) {
  const float x = ExprEvalScalar(pos, c);
  return x * x;
}
float ScalarCube(ExprPosition* pos, uint8_t* c) {
  const float x = ExprEvalScalar(pos, c);
  return x * (x * x);
}
// f0 is always stored, so n = 0 takes one coefficient word like n = 1.
float ScalarPolynomial(ExprPosition* pos, uint8_t* c) {
  const uint32_t n = ReadWord(pos);
  // The argument program stands between the count and the coefficients, so it has to be evaluated
  // before the first coefficient is read.
  const float x = ExprEvalScalar(pos, c);
  float r = ReadF32(pos);
  float power = 1.0f;
  for (uint32_t i = 1; i < n; ++i) {
    // The power is built up by one factor per coefficient, lowest first: with coefficients 1, 2, 3
    // and x = 2 the result is 1 + 2 * 2 + 3 * 4 = 17.
    power = power * x;
    r = r + ReadF32(pos) * power;
  }
  return r;
}
// The argument goes to the library function as it is: a negative one gives NaN here and in
// ScalarLog, where 0 gives minus infinity.
float ScalarSqrt(ExprPosition* pos, uint8_t* c) { return std::sqrt(ExprEvalScalar(pos, c)); }
float ScalarSin(ExprPosition* pos, uint8_t* c) { return FastSin(ExprEvalScalar(pos, c)); }
float ScalarCos(ExprPosition* pos, uint8_t* c) { return FastCos(ExprEvalScalar(pos, c)); }
float ScalarTan(ExprPosition* pos, uint8_t* c) { return std::tan(ExprEvalScalar(pos, c)); }
float ScalarExp(ExprPosition* pos, uint8_t* c) { return std::exp(ExprEvalScalar(pos, c)); }
float ScalarLog(ExprPosition* pos, uint8_t* c) { return std::log(ExprEvalScalar(pos, c)); }
float ScalarIfNotNegative(ExprPosition* pos, uint8_t* c) {
  const float x = ExprEvalScalar(pos, c);
  const uint32_t len = ReadWord(pos);
  const ExprPosition end = *pos + len;
  float r = 0.0f;
  // Written as a negation so that a NaN also runs the nested program. For a negative x the program
  // is skipped unread, with no random draw or register write from it, and the result is 0.
  if (!(x < 0.0f)) r = ExprEvalScalar(pos, c);
  *pos = end;
  return r;
}
float ScalarSelectByConstants(ExprPosition* pos, uint8_t* c) {
  return Select(pos, c, false, [c](ExprPosition* p) { return ExprEvalScalar(p, c); });
}
float ScalarSelectByPrograms(ExprPosition* pos, uint8_t* c) {
  return Select(pos, c, true, [c](ExprPosition* p) { return ExprEvalScalar(p, c); });
}
float ScalarKeyframes(ExprPosition* pos, uint8_t* c) {
  const float x = ExprEvalScalar(pos, c);
  const uint32_t n = ReadWord(pos);
  // The pairs are searched with a cursor of their own, so the position can be moved behind all of
  // them first and every return below leaves it right. The 64-bit product keeps a large count from
  // wrapping.
  const ExprPosition pairs = *pos;
  *pos += 2 * static_cast<uint64_t>(n);
  if (n == 0) return 0.0f;
  ExprPosition p = pairs;
  float key = ReadF32(&p);
  float value = ReadF32(&p);
  // Before the first key the curve is held at the first value; the return at the end holds the
  // last value behind the last key.
  if (x < key) return value;
  for (uint32_t i = 1; i < n; ++i) {
    const float nextKey = ReadF32(&p);
    const float nextValue = ReadF32(&p);
    // Reached only with key <= x < nextKey, so the divisor is above zero even when keys repeat;
    // two equal keys make a step to the later value. With pairs (0, 10) and (2, 20), x = 0.5 gives
    // 10 + 10 * 0.25 = 12.5.
    if (x < nextKey) return value + (nextValue - value) * ((x - key) / (nextKey - key));
    key = nextKey;
    value = nextValue;
  }
  return value;
}
float ScalarCubicSegments(ExprPosition* pos, uint8_t* c) {
  const float x = ExprEvalScalar(pos, c);
  const uint32_t n = ReadWord(pos);
  // The operands are the start key, then five words per segment (its end key and four
  // coefficients), then the value used behind the last segment.
  float start = ReadF32(pos);
  const ExprPosition segments = *pos;
  *pos += 5 * static_cast<uint64_t>(n);
  const float final = ReadF32(pos);
  if (n == 0) return final;
  ExprPosition p = segments;
  if (x < start) {
    // Skips the first segment's end key and returns its constant coefficient, which is the curve's
    // value at the start key, so the curve is held there for smaller x.
    ++p;
    return ReadF32(&p);
  }
  for (uint32_t i = 0; i < n; ++i) {
    const float endKey = ReadF32(&p);
    const float c0 = ReadF32(&p);
    const float c1 = ReadF32(&p);
    const float c2 = ReadF32(&p);
    const float c3 = ReadF32(&p);
    if (x < endKey) {
      // The coefficients are relative to the segment's own start, not to zero. A segment from 2 to
      // 4 with coefficients 1, 3, 0, 0 gives 1 + 3 * 0.5 = 2.5 at x = 2.5.
      const float d = x - start;
      const float d2 = d * d;
      return ((c1 * d + c0) + c2 * d2) + c3 * d2 * d;
    }
    // Each segment begins where the previous one ended, which is why only end keys are stored.
    start = endKey;
  }
  return final;
}
// The offsets of the numerator factors come first, then those of the denominator. With 3 and 2
// factors, five offsets a, b, c, d, e give (a * b * c) / (d * e). Unlike ScalarDivide, a zero
// denominator is divided by as it is.
float ScalarRatio(ExprPosition* pos, const uint8_t* c, int numerators, int denominators) {
  float num = LoadF32(c + ReadS32(pos));
  for (int i = 1; i < numerators; ++i) num = num * LoadF32(c + ReadS32(pos));
  float den = LoadF32(c + ReadS32(pos));
  for (int i = 1; i < denominators; ++i) den = den * LoadF32(c + ReadS32(pos));
  return num / den;
}
float ScalarRatio3(ExprPosition* pos, uint8_t* c) { return ScalarRatio(pos, c, 2, 1); }
float ScalarRatio5(ExprPosition* pos, uint8_t* c) { return ScalarRatio(pos, c, 3, 2); }
float ScalarRatio7(ExprPosition* pos, uint8_t* c) { return ScalarRatio(pos, c, 4, 3); }
float ScalarMax(ExprPosition* pos, uint8_t* c) {
  const float x = ExprEvalScalar(pos, c);
  const float y = ExprEvalScalar(pos, c);
  // The comparison decides what a NaN does: if either operand is NaN it fails, so this returns x,
  // while ScalarMin returns y.
  return y > x ? y : x;
}
float ScalarMaxConstant(ExprPosition* pos, uint8_t* c) {
  const float x = ExprEvalScalar(pos, c);
  const float f = ReadF32(pos);
  return f > x ? f : x;
}
float ScalarMin(ExprPosition* pos, uint8_t* c) {
  const float x = ExprEvalScalar(pos, c);
  const float y = ExprEvalScalar(pos, c);
  return y > x ? x : y;
}
float ScalarMinConstant(ExprPosition* pos, uint8_t* c) {
  const float x = ExprEvalScalar(pos, c);
  const float f = ReadF32(pos);
  return f > x ? x : f;
}
float ScalarLength(ExprPosition* pos, uint8_t* c) {
  const S_VECTOR4 v = EvalVectorValue(pos, c);
  return std::sqrt(Dot3(v, v));
}
float ScalarSquaredLength(ExprPosition* pos, uint8_t* c) {
  const S_VECTOR4 v = EvalVectorValue(pos, c);
  return Dot3(v, v);
}
float ScalarDot(ExprPosition* pos, uint8_t* c) {
  const S_VECTOR4 v = EvalVectorValue(pos, c);
  const S_VECTOR4 w = EvalVectorValue(pos, c);
  return Dot3(v, w);
}
float ScalarDistance(ExprPosition* pos, uint8_t* c) {
  const S_VECTOR4 v = EvalVectorValue(pos, c);
  const S_VECTOR4 d = Sub4(v, EvalVectorValue(pos, c));
  return std::sqrt(Dot3(d, d));
}
float ScalarSquaredDistance(ExprPosition* pos, uint8_t* c) {
  const S_VECTOR4 v = EvalVectorValue(pos, c);
  const S_VECTOR4 d = Sub4(v, EvalVectorValue(pos, c));
  return Dot3(d, d);
}
float ScalarDo(ExprPosition* pos, uint8_t* c) {
  // The statement runs first because its purpose is to fill a register that the following program
  // can read.
  ExprEvalStatement(pos, c);
  return ExprEvalScalar(pos, c);
}
float ScalarInLinkedBlock(ExprPosition* pos, uint8_t* c) {
  const int32_t o = ReadS32(pos);
  // Only the context changes; the nested program is still read from the same stream. With o = 16
  // and a stored distance of 48, the block starts at context + 64, because the distance counts
  // from the link field itself.
  return ExprEvalScalar(pos, LinkedBlock(c, o));
}
// n = 0 is taken as 1: the first term is always computed.
float ScalarOctaveWave(ExprPosition* pos, uint8_t* c) {
  const float x = ExprEvalScalar(pos, c);
  const float freq = ReadF32(pos);
  const uint32_t n = ReadWord(pos);
  const float a = ReadF32(pos);
  const float b = ReadF32(pos);
  float s;
  float co;
  // SinCos delivers the sine first, whereas the angle-pair functions in this file put the cosine
  // first; mixing them up compiles without a warning.
  SinCos(freq * x, &s, &co);
  float sum = 0.0f;
  float weight = 1.0f;
  const int32_t octaves = n == 0 ? 1 : ClampOctaves(n);
  for (int32_t k = 0; k < octaves; ++k) {
    sum = sum + weight * (a * s + b * co);
    // The next octave has twice the angle, found with the double-angle formulas instead of another
    // SinCos call. The new sine goes through a temporary because the cosine still has its old
    // value at this point and both are needed. With a = 1 and b = 0 the sum is sin t + sin 2t / 2
    // + sin 4t / 4 and so on.
    const float s2 = 2.0f * s * co;
    co = 2.0f * co * co - 1.0f;
    s = s2;
    weight = weight * 0.5f;
  }
  return sum;
}
float ScalarInPointedBlock(ExprPosition* pos, uint8_t* c) {
  const int32_t o = ReadS32(pos);
  // The context field holds an address, which becomes the nested program's context without a null
  // test; it has to point to a live block whenever that program reads variables.
  return ExprEvalScalar(pos, LoadAddress(c + o));
}

// --- 3. Vector operations ---

// Copy, literal and variable are alike for vectors (4 floats) and
// matrices (16): a copy writes the buffer, the others return where the
// value lies.
template <uint32_t kFloats, const float* (*kEval)(ExprPosition*, uint8_t*, float*)>
const float* CopyOf(ExprPosition* pos, uint8_t* c, float* out) {
  const float* v = kEval(pos, c, out);
  // The nested program may already have written into the buffer, and then there is nothing to
  // copy. Otherwise the value is in a literal, the context or a register; memmove also covers a
  // register source that overlaps the target.
  if (v != out) std::memmove(out, v, kFloats * sizeof(float));
  return out;
}
const float* LiteralAt(ExprPosition* pos, uint8_t*, float*) {
  // Taken before the offset is read, because a literal's distance counts from its own offset word
  // and not from the word behind it. ExprChecker::Literal measures from the same place.
  const uint8_t* at = reinterpret_cast<const uint8_t*>(*pos);
  return reinterpret_cast<const float*>(at + ReadS32(pos));
}
const float* VariableAt(ExprPosition* pos, uint8_t* c, float*) {
  // The result points into the context itself, so it changes with the context and must not be kept
  // beyond it.
  return reinterpret_cast<const float*>(c + ReadS32(pos));
}
const float* VectorNormalise(ExprPosition* pos, uint8_t* c, float* out) {
  const S_VECTOR4 v = EvalVectorValue(pos, c);
  S_VECTOR4 r;
  Vec3NormalizeW(&r, &v);
  StoreVector(out, r);
  return out;
}
const float* VectorAdd(ExprPosition* pos, uint8_t* c, float* out) {
  const S_VECTOR4 v = EvalVectorValue(pos, c);
  const S_VECTOR4 w = EvalVectorValue(pos, c);
  StoreVector(out, {v.x + w.x, v.y + w.y, v.z + w.z, v.w + w.w});
  return out;
}
const float* VectorSubtract(ExprPosition* pos, uint8_t* c, float* out) {
  const S_VECTOR4 v = EvalVectorValue(pos, c);
  StoreVector(out, Sub4(v, EvalVectorValue(pos, c)));
  return out;
}
template <bool kByPrograms>
const float* VectorWeightedSum(ExprPosition* pos, uint8_t* c, float* out) {
  const uint32_t n = ReadWord(pos);
  S_VECTOR4 sum = {0.0f, 0.0f, 0.0f, 0.0f};
  // A count of 0 or 1 both evaluate one term, which the check's Counted mirrors; the two have to
  // stay in step or the position would end in different places.
  for (uint32_t i = 0; i < (n < 2 ? 1u : n); ++i) {
    const S_VECTOR4 v = EvalVectorValue(pos, c);
    // The weight follows its vector directly, either as a literal word or as a scalar program, so
    // vectors and weights alternate in the stream.
    const float g = kByPrograms ? ExprEvalScalar(pos, c) : ReadF32(pos);
    const S_VECTOR4 term = Scale4(v, g);
    sum = i == 0 ? term : S_VECTOR4{sum.x + term.x, sum.y + term.y, sum.z + term.z, sum.w + term.w};
  }
  StoreVector(out, sum);
  return out;
}
const float* VectorScale(ExprPosition* pos, uint8_t* c, float* out) {
  const S_VECTOR4 v = EvalVectorValue(pos, c);
  StoreVector(out, Scale4(v, ExprEvalScalar(pos, c)));
  return out;
}
const float* VectorScaleConstant(ExprPosition* pos, uint8_t* c, float* out) {
  const S_VECTOR4 v = EvalVectorValue(pos, c);
  StoreVector(out, Scale4(v, ReadF32(pos)));
  return out;
}
const float* VectorCross(ExprPosition* pos, uint8_t* c, float* out) {
  const S_VECTOR4 v = EvalVectorValue(pos, c);
  StoreVector(out, Cross3(v, EvalVectorValue(pos, c)));
  return out;
}
const float* VectorTransform(ExprPosition* pos, uint8_t* c, float* out) {
  const S_VECTOR4 v = EvalVectorValue(pos, c);
  const S_MATRIX44 m = EvalMatrixValue(pos, c);
  S_VECTOR4 r;
  Vec4Transform(&r, &m, &v);
  StoreVector(out, r);
  return out;
}
const float* VectorProjectOnDirection(ExprPosition* pos, uint8_t* c, float* out) {
  const S_VECTOR4 v = EvalVectorValue(pos, c);
  const S_VECTOR4 w = EvalVectorValue(pos, c);
  // The direction has to be of unit length for this to be a projection, since nothing divides by
  // its squared length. For v = (3, 4, 0) and w = (1, 0, 0), k is 3 and the result (3, 0, 0).
  const float k = Dot3(w, v);
  StoreVector(out, {w.x * k, w.y * k, w.z * k, v.w});
  return out;
}
const float* VectorProjectOnLine(ExprPosition* pos, uint8_t* c, float* out) {
  const S_VECTOR4 v = EvalVectorValue(pos, c);
  const S_VECTOR4 w = EvalVectorValue(pos, c);
  const S_VECTOR4 u = EvalVectorValue(pos, c);
  // The line passes through u along the unit vector w. For v = (3, 4, 0), w = (1, 0, 0) and u =
  // (0, 1, 0), k is 3 and the result (3, 1, 0).
  const float k = Dot3(w, Sub4(v, u));
  StoreVector(out, {u.x + w.x * k, u.y + w.y * k, u.z + w.z * k, v.w});
  return out;
}
const float* VectorRemoveNormal(ExprPosition* pos, uint8_t* c, float* out) {
  const S_VECTOR4 v = EvalVectorValue(pos, c);
  const S_VECTOR4 w = EvalVectorValue(pos, c);
  S_VECTOR4 r;
  Vec3ProjectOntoPlane(&r, &w, &v);
  StoreVector(out, r);
  return out;
}
const float* VectorProjectOnPlane(ExprPosition* pos, uint8_t* c, float* out) {
  const S_VECTOR4 v = EvalVectorValue(pos, c);
  const S_VECTOR4 w = EvalVectorValue(pos, c);
  const S_VECTOR4 u = EvalVectorValue(pos, c);
  // The plane passes through u, so the point is taken relative to u, projected, and moved back by
  // u afterwards.
  const S_VECTOR4 d = Sub4(v, u);
  S_VECTOR4 r;
  Vec3ProjectOntoPlane(&r, &w, &d);
  StoreVector(out, {u.x + r.x, u.y + r.y, u.z + r.z, u.w + r.w});
  return out;
}
const float* VectorComponentProduct(ExprPosition* pos, uint8_t* c, float* out) {
  const S_VECTOR4 v = EvalVectorValue(pos, c);
  const S_VECTOR4 w = EvalVectorValue(pos, c);
  StoreVector(out, {v.x * w.x, v.y * w.y, v.z * w.z, v.w * w.w});
  return out;
}
// c·v + (1 − c)(w·v)·w + s·(w × v) on x, y, z; w of v kept.
S_VECTOR4 RotateAbout(const S_VECTOR4& v, const S_VECTOR4& axis, float co, float s) {
  // The formula holds for a unit axis only, as the length is not divided out. Turning (1, 0, 0)
  // about (0, 0, 1) with cosine 0 and sine 1 gives k = 0 and leaves the cross product (0, 1, 0).
  const float k = (1.0f - co) * Dot3(axis, v);
  const S_VECTOR4 x = Cross3(axis, v);
  return {co * v.x + k * axis.x + s * x.x, co * v.y + k * axis.y + s * x.y, co * v.z + k * axis.z + s * x.z, v.w};
}
const float* VectorRotate(ExprPosition* pos, uint8_t* c, float* out) {
  const S_VECTOR4 v = EvalVectorValue(pos, c);
  const S_VECTOR4 w = EvalVectorValue(pos, c);
  float co;
  float s;
  // The angle is an operand type of its own that delivers cosine and sine together, so a fixed
  // angle can be stored as two literal words and needs no trigonometry here.
  ExprEvalAnglePair(pos, c, &co, &s);
  StoreVector(out, RotateAbout(v, w, co, s));
  return out;
}
const float* VectorRotateAboutPoint(ExprPosition* pos, uint8_t* c, float* out) {
  const S_VECTOR4 v = EvalVectorValue(pos, c);
  const S_VECTOR4 w = EvalVectorValue(pos, c);
  const S_VECTOR4 u = EvalVectorValue(pos, c);
  float co;
  float s;
  ExprEvalAnglePair(pos, c, &co, &s);
  // The centre is subtracted before the turn and added after it; rotating v directly would turn it
  // about the origin.
  const S_VECTOR4 r = RotateAbout(Sub4(v, u), w, co, s);
  StoreVector(out, {u.x + r.x, u.y + r.y, u.z + r.z, u.w + r.w});
  return out;
}
const float* VectorCompose(ExprPosition* pos, uint8_t* c, float* out) {
  const float x = ExprEvalScalar(pos, c);
  const float y = ExprEvalScalar(pos, c);
  const float z = ExprEvalScalar(pos, c);
  // The fourth component is a literal word, not a program, and comes last in the stream, so it is
  // read after the three components.
  StoreVector(out, {x, y, z, ReadF32(pos)});
  return out;
}
const float* VectorSpherical(ExprPosition* pos, uint8_t* c, float* out) {
  float cosTheta;
  float sinTheta;
  float cosPhi;
  float sinPhi;
  ExprEvalAnglePair(pos, c, &cosTheta, &sinTheta);
  ExprEvalAnglePair(pos, c, &cosPhi, &sinPhi);
  const float r = ExprEvalScalar(pos, c);
  const float f = ReadF32(pos);
  // The second angle is measured from the +y axis and the first one turns about it, starting at
  // +z. A second angle of 0 gives (0, r, 0); a first angle of 0 with a second of 90 degrees gives
  // (0, 0, r).
  StoreVector(out, {r * sinTheta * sinPhi, r * cosPhi, r * cosTheta * sinPhi, f});
  return out;
}
const float* VectorCylindrical(ExprPosition* pos, uint8_t* c, float* out) {
  float cosTheta;
  float sinTheta;
  ExprEvalAnglePair(pos, c, &cosTheta, &sinTheta);
  const float y = ExprEvalScalar(pos, c);
  const float r = ExprEvalScalar(pos, c);
  // The operands come as angle, height, radius, so the height is read before the radius although
  // it is the middle component. An angle of 90 degrees gives (r, y, 0).
  StoreVector(out, {r * sinTheta, y, r * cosTheta, ReadF32(pos)});
  return out;
}
const float* VectorFromNode(ExprPosition* pos, uint8_t* c, float* out) {
  uint8_t* node = ExprEvalReference(pos, c);
  S_VECTOR4 r = {0.0f, 0.0f, 0.0f, 0.0f};
  // A null reference leaves the zero vector. Any other address is taken for an EmitterShape
  // without a test, so the reference program has to lead to one.
  if (node != nullptr) EmitterShapeRandomPointOf(reinterpret_cast<EmitterShape*>(node), &r);
  StoreVector(out, r);
  return out;
}

// --- 4. Matrix operations ---

const float* MatrixIdentity(ExprPosition*, uint8_t*, float* out) {
  StoreMatrix(out, kEffectIdentity);
  return out;
}
const float* MatrixMultiply(ExprPosition* pos, uint8_t* c, float* out) {
  const S_MATRIX44 a = EvalMatrixValue(pos, c);
  const S_MATRIX44 b = EvalMatrixValue(pos, c);
  S_MATRIX44 r;
  MatrixProduct(&r, &a, &b);
  StoreMatrix(out, r);
  return out;
}
const float* MatrixScaleAfter(ExprPosition* pos, uint8_t* c, float* out) {
  S_MATRIX44 m = EvalMatrixValue(pos, c);
  const S_VECTOR4 v = EvalVectorValue(pos, c);
  const float k[4] = {v.x, v.y, v.z, v.w};
  for (int i = 0; i < 4; ++i) {
    // Every column is scaled by its own component, which equals multiplying by a diagonal matrix
    // on the right. A last row of (10, 0, 0, 1) scaled by (2, 1, 1, 1) becomes (20, 0, 0, 1). The
    // vector's w scales the fourth column, so it has to be 1 to leave that column alone.
    for (int j = 0; j < 4; ++j) m.m[i][j] = m.m[i][j] * k[j];
  }
  StoreMatrix(out, m);
  return out;
}
S_MATRIX44 EvalRotation(ExprPosition* pos, uint8_t* c) {
  const S_VECTOR4 w = EvalVectorValue(pos, c);
  float co;
  float s;
  ExprEvalAnglePair(pos, c, &co, &s);
  S_MATRIX44 r;
  // AxisAngleMatrix takes the sine before the cosine, the reverse of the angle pair's order.
  AxisAngleMatrix(&r, &w, s, co);
  return r;
}
const float* MatrixRotateAfter(ExprPosition* pos, uint8_t* c, float* out) {
  const S_MATRIX44 m = EvalMatrixValue(pos, c);
  const S_MATRIX44 r = EvalRotation(pos, c);
  S_MATRIX44 p;
  MatrixProduct(&p, &m, &r);
  StoreMatrix(out, p);
  return out;
}
const float* MatrixTranslateAfter(ExprPosition* pos, uint8_t* c, float* out) {
  const S_MATRIX44 m = EvalMatrixValue(pos, c);
  const S_VECTOR4 v = EvalVectorValue(pos, c);
  S_MATRIX44 r;
  MatrixMulTranslation(&r, &v, &m);
  StoreMatrix(out, r);
  return out;
}
const float* MatrixScale(ExprPosition* pos, uint8_t* c, float* out) {
  const S_VECTOR4 v = EvalVectorValue(pos, c);
  // The vector's w is ignored and the corner stays 1, unlike MatrixScaleAfter, which uses all four
  // components.
  StoreMatrix(out, {{{v.x, 0, 0, 0}, {0, v.y, 0, 0}, {0, 0, v.z, 0}, {0, 0, 0, 1}}});
  return out;
}
const float* MatrixRotation(ExprPosition* pos, uint8_t* c, float* out) {
  StoreMatrix(out, EvalRotation(pos, c));
  return out;
}
const float* MatrixInverse(ExprPosition* pos, uint8_t* c, float* out) {
  const S_MATRIX44 m = EvalMatrixValue(pos, c);
  S_MATRIX44 r;
  // Without an inverse nothing is written, so the buffer keeps what it held: zeros when the call
  // came through EvalMatrixValue, the register's earlier content when it came from a register
  // statement.
  if (MatrixInverseAffine(&m, &r) != nullptr) StoreMatrix(out, r);
  return out;
}
const float* MatrixTransposed(ExprPosition* pos, uint8_t* c, float* out) {
  const S_MATRIX44 m = EvalMatrixValue(pos, c);
  S_MATRIX44 r;
  MatrixTranspose(&r, &m);
  StoreMatrix(out, r);
  return out;
}
// Each row program gets its row of the buffer; rows given by literals,
// variables or registers are not written (wrap them in vector copy).
const float* MatrixFromRows(ExprPosition* pos, uint8_t* c, float* out) {
  // The returned addresses are dropped, so only what a row program writes into its own four floats
  // counts; a row that is not written keeps the buffer's earlier content.
  for (int i = 0; i < 4; ++i) ExprEvalVector(pos, c, out + 4 * i);
  return out;
}
// Select, register, do and the linked and pointed blocks are alike for
// vectors and matrices but for the evaluator of their nested programs and
// the register width.
using ExprBufferEval = const float* (*)(ExprPosition*, uint8_t*, float*);
template <bool kByPrograms, ExprBufferEval kEval>
const float* SelectOf(ExprPosition* pos, uint8_t* c, float* out) {
  // The chosen branch gets the caller's buffer, but the address it returns is passed on as it is
  // and may lie elsewhere, for example for a literal.
  return Select(pos, c, kByPrograms, [c, out](ExprPosition* p) { return kEval(p, c, out); });
}
template <uint32_t kFloats, uint32_t kRegister>
const float* RegisterOf(ExprPosition*, uint8_t*, float*) {
  // Returns the register's place, not a copy; the content is what the last statement on this
  // thread left there, and nothing clears it between programs.
  return tExprRegisters + kFloats * kRegister;
}
template <ExprBufferEval kEval>
const float* DoOf(ExprPosition* pos, uint8_t* c, float* out) {
  ExprEvalStatement(pos, c);
  return kEval(pos, c, out);
}
template <ExprBufferEval kEval>
const float* InLinkedBlockOf(ExprPosition* pos, uint8_t* c, float* out) {
  const int32_t o = ReadS32(pos);
  // The buffer stays the caller's; only the block that variables are read from is exchanged.
  return kEval(pos, LinkedBlock(c, o), out);
}
template <ExprBufferEval kEval>
const float* InPointedBlockOf(ExprPosition* pos, uint8_t* c, float* out) {
  const int32_t o = ReadS32(pos);
  return kEval(pos, LoadAddress(c + o), out);
}

// --- 5. Angle pairs, statements, references ---

void AngleLiteral(ExprPosition* pos, uint8_t*, float* co, float* s) {
  *co = ReadF32(pos);
  *s = ReadF32(pos);
}
void AngleOf(ExprPosition* pos, uint8_t* c, float* co, float* s) {
  float x = ExprEvalScalar(pos, c);
  // Larger angles are reduced by whole turns first, and fmod keeps the sign: 7 becomes about 0.717
  // and -7 about -0.717.
  if (std::fabs(x) > kTwoPi) x = std::fmod(x, kTwoPi);
  SinCos(x, s, co);
}
void AngleBetween(ExprPosition* pos, uint8_t* c, float* co, float* s) {
  const S_VECTOR4 v = EvalVectorValue(pos, c);
  const S_VECTOR4 w = EvalVectorValue(pos, c);
  // The dot product is divided by both lengths, so the vectors need not be normalised. For (1, 0,
  // 0) and (1, 1, 0) the cosine is 1 / sqrt(2), about 0.707. The sine is taken from it as a
  // positive root, so the pair always describes an angle between 0 and 180 degrees without a
  // direction of turn.
  const float k = Dot3(v, w) / std::sqrt(Dot3(v, v) * Dot3(w, w));
  *co = k;
  *s = std::sqrt(1.0f - k * k);
}
void AngleBetweenUnit(ExprPosition* pos, uint8_t* c, float* co, float* s) {
  const S_VECTOR4 v = EvalVectorValue(pos, c);
  const S_VECTOR4 w = EvalVectorValue(pos, c);
  // Leaves out the division that AngleBetween does, so both vectors have to be of unit length
  // already.
  const float k = Dot3(v, w);
  *co = k;
  *s = std::sqrt(1.0f - k * k);
}

template <uint32_t kRegister>
void StoreVectorRegister(ExprPosition* pos, uint8_t* c) {
  // The register serves as the output buffer and the returned address is ignored. An operation
  // that only returns an address, such as a literal, a variable or another register, therefore
  // stores nothing; it has to be wrapped in the copy operation.
  ExprEvalVector(pos, c, tExprRegisters + 4 * kRegister);
}
template <uint32_t kRegister>
void StoreMatrixRegister(ExprPosition* pos, uint8_t* c) {
  // Matrix register 0 covers the floats of vector registers 0 to 3 and matrix register 1 those of
  // 4 to 7, so storing a matrix replaces what those vector reads return.
  ExprEvalMatrix(pos, c, tExprRegisters + 16 * kRegister);
}

uint8_t* ReferenceStoredAddress(ExprPosition* pos, uint8_t* c) { return LoadAddress(c + ReadS32(pos)); }
// Gives the address of the field itself, while ReferenceStoredAddress gives the address stored in
// it and ReferenceLinkedAddress follows a relative link.
uint8_t* ReferenceField(ExprPosition* pos, uint8_t* c) { return c + ReadS32(pos); }
uint8_t* ReferenceInLinkedBlock(ExprPosition* pos, uint8_t* c) {
  const int32_t o = ReadS32(pos);
  // The link only moves the context; the nested reference program decides what is finally
  // returned, so links can be chained.
  return ExprEvalReference(pos, LinkedBlock(c, o));
}
uint8_t* ReferenceInPointedBlock(ExprPosition* pos, uint8_t* c) {
  const int32_t o = ReadS32(pos);
  return ExprEvalReference(pos, LoadAddress(c + o));
}
uint8_t* ReferenceLinkedAddress(ExprPosition* pos, uint8_t* c) { return LinkedBlock(c, ReadS32(pos)); }

}  // namespace

// --- 6. Tables and entries ---

const ExprScalarOp ExprScalarOps[48] = {
    ScalarConstant,      ScalarVariable,         ScalarRandomRange,     ScalarNoiseSum,
    ScalarSignedNoiseSum, ScalarWith,            ScalarWithSeveral,     ScalarNegate,
    ScalarWrap,          ScalarWrapConstant,     ScalarAdd,             ScalarAddConstant,
    ScalarSubtract,      ScalarMultiply,         ScalarMultiplyConstant, ScalarDivide,
    ScalarSum,           ScalarProduct,          ScalarSquare,          ScalarCube,
    ScalarPolynomial,    ScalarSqrt,             ScalarSin,             ScalarCos,
    ScalarTan,           ScalarExp,              ScalarLog,             ScalarIfNotNegative,
    ScalarSelectByConstants, ScalarSelectByPrograms, ScalarKeyframes,   ScalarCubicSegments,
    ScalarRatio3,        ScalarRatio5,           ScalarRatio7,          ScalarMax,
    ScalarMaxConstant,   ScalarMin,              ScalarMinConstant,     ScalarLength,
    ScalarSquaredLength, ScalarDot,              ScalarDistance,        ScalarSquaredDistance,
    ScalarDo,            ScalarInLinkedBlock,    ScalarOctaveWave,      ScalarInPointedBlock,
};

// The index is the operation number found in stored programs, so entries can be neither reordered
// nor removed. Operations 24 to 27 read vector registers 8 to 11, which statements can fill
// directly. Operations 28 to 35 read registers 0 to 7, which are the rows of the two matrix
// registers.
const ExprVectorOp ExprVectorOps[40] = {
    CopyOf<4, ExprEvalVector>, LiteralAt,            VariableAt,            VectorNormalise,
    VectorAdd,           VectorSubtract,         VectorWeightedSum<false>, VectorWeightedSum<true>,
    VectorScale,         VectorScaleConstant,    VectorCross,           VectorTransform,
    VectorProjectOnDirection, VectorProjectOnLine, VectorRemoveNormal,  VectorProjectOnPlane,
    VectorComponentProduct, VectorRotate,        VectorRotateAboutPoint, VectorCompose,
    VectorSpherical,     VectorCylindrical,
    SelectOf<false, ExprEvalVector>, SelectOf<true, ExprEvalVector>,
    RegisterOf<4, 8>,    RegisterOf<4, 9>,       RegisterOf<4, 10>,     RegisterOf<4, 11>,
    RegisterOf<4, 0>,    RegisterOf<4, 1>,       RegisterOf<4, 2>,      RegisterOf<4, 3>,
    RegisterOf<4, 4>,    RegisterOf<4, 5>,       RegisterOf<4, 6>,      RegisterOf<4, 7>,
    DoOf<ExprEvalVector>, InLinkedBlockOf<ExprEvalVector>, VectorFromNode, InPointedBlockOf<ExprEvalVector>,
};

const ExprMatrixOp ExprMatrixOps[20] = {
    CopyOf<16, ExprEvalMatrix>, LiteralAt,           VariableAt,            MatrixIdentity,
    MatrixMultiply,      MatrixScaleAfter,       MatrixRotateAfter,     MatrixTranslateAfter,
    MatrixScale,         MatrixRotation,         MatrixInverse,         MatrixTransposed,
    MatrixFromRows,      SelectOf<false, ExprEvalMatrix>, SelectOf<true, ExprEvalMatrix>, RegisterOf<16, 0>,
    RegisterOf<16, 1>,   DoOf<ExprEvalMatrix>,   InLinkedBlockOf<ExprEvalMatrix>, InPointedBlockOf<ExprEvalMatrix>,
};

const ExprAnglePairOp ExprAnglePairOps[4] = {AngleLiteral, AngleOf, AngleBetween, AngleBetweenUnit};

// Statements 0 to 3 write vector registers 8 to 11, clear of the 32 floats that the two matrix
// registers of statements 4 and 5 take up.
const ExprStatementOp ExprStatementOps[6] = {
    StoreVectorRegister<8>,  StoreVectorRegister<9>,  StoreVectorRegister<10>,
    StoreVectorRegister<11>, StoreMatrixRegister<0>, StoreMatrixRegister<1>,
};

const ExprReferenceOp ExprReferenceOps[5] = {
    ReferenceStoredAddress, ReferenceField, ReferenceInLinkedBlock, ReferenceInPointedBlock,
    ReferenceLinkedAddress,
};

float ExprEvalScalar(ExprPosition* pos, uint8_t* context) {
  // The operation number is used as an index without a range test, here and in the other five
  // evaluators; ExprChecker::Program tests it when the program is loaded.
  return ExprScalarOps[ReadWord(pos)](pos, context);
}
const float* ExprEvalVector(ExprPosition* pos, uint8_t* context, float* out) {
  // The value lies at the returned address, which need not be the buffer passed in; callers that
  // want it in the buffer have to copy it, as CopyOf does.
  return ExprVectorOps[ReadWord(pos)](pos, context, out);
}
const float* ExprEvalMatrix(ExprPosition* pos, uint8_t* context, float* out) {
  return ExprMatrixOps[ReadWord(pos)](pos, context, out);
}
void ExprEvalAnglePair(ExprPosition* pos, uint8_t* context, float* cosOut, float* sinOut) {
  ExprAnglePairOps[ReadWord(pos)](pos, context, cosOut, sinOut);
}
void ExprEvalStatement(ExprPosition* pos, uint8_t* context) { ExprStatementOps[ReadWord(pos)](pos, context); }
uint8_t* ExprEvalReference(ExprPosition* pos, uint8_t* context) {
  return ExprReferenceOps[ReadWord(pos)](pos, context);
}

namespace {
ExprPosition BlockProgram(const void* block) {
  // A block begins with a header that is no part of the program, so evaluation starts behind it.
  // The entries whose names end in Program take the address of the first word instead.
  return reinterpret_cast<ExprPosition>(static_cast<const uint8_t*>(block) + kExprBlockHeaderBytes);
}
}  // namespace

float ExprEvalScalarBlock(const void* block, void* context) {
  // The position is a local copy, so a block is never changed by running it and can be evaluated
  // any number of times.
  ExprPosition pos = BlockProgram(block);
  return ExprEvalScalar(&pos, static_cast<uint8_t*>(context));
}
S_VECTOR4 ExprEvalVectorBlock(const void* block, void* context) {
  ExprPosition pos = BlockProgram(block);
  return EvalVectorValue(&pos, static_cast<uint8_t*>(context));
}
S_MATRIX44 ExprEvalMatrixBlock(const void* block, void* context) {
  ExprPosition pos = BlockProgram(block);
  return EvalMatrixValue(&pos, static_cast<uint8_t*>(context));
}

float ExprEvalScalarProgram(const uint8_t* program, uint8_t* context) {
  ExprPosition pos = reinterpret_cast<ExprPosition>(program);
  return ExprEvalScalar(&pos, context);
}
S_VECTOR4 ExprEvalVectorProgram(const uint8_t* program, uint8_t* context) {
  // EvalVectorValue returns the vector by value, so the result stays valid when a later program
  // overwrites the registers.
  ExprPosition pos = reinterpret_cast<ExprPosition>(program);
  return EvalVectorValue(&pos, context);
}
S_MATRIX44 ExprEvalMatrixProgram(const uint8_t* program, uint8_t* context) {
  ExprPosition pos = reinterpret_cast<ExprPosition>(program);
  return EvalMatrixValue(&pos, context);
}

S_VECTOR4 ExprLoadVector(const float* p) {
  S_VECTOR4 v;
  // Copied as bytes, so the address need not have the alignment that S_VECTOR4 may ask for.
  std::memcpy(&v, p, sizeof v);
  return v;
}
S_MATRIX44 ExprLoadMatrix(const float* p) {
  S_MATRIX44 m;
  std::memcpy(&m, p, sizeof m);
  return m;
}

float ExprWrap(float v, float m) {
  // The sign of the period does not matter; the result lies from 0 up to but not including the
  // period. Wrapping 7.5 by 3 gives 1.5, and -1 by 3 gives 2.
  m = std::fabs(m);
  // A period of zero or NaN leaves the value alone; with zero the loops below would never end.
  if (!(m > 0.0f)) return v;
  // Past a few periods adding m may no longer change v; fmod gives the
  // same class without the loop.
  if (!(std::fabs(v) < 4.0f * m)) v = std::fmod(v, m);
  while (v < 0.0f) v = v + m;
  while (v >= m) v = v - m;
  // The adding loop has to come before the subtracting one: a tiny negative value plus m can round
  // to exactly m, and the second loop then brings it to 0. For v = -20 and m = 3, fmod leaves -2
  // and one addition gives 1.
  return v;
}

// Gives the calling thread's registers, so the address is of no use for seeing what another thread
// has stored.
float* ExprRegisters() { return tExprRegisters; }

// --- 7. The load-time check ---

namespace {

// Checking and evaluating both recurse once per nested operation, so this limit also bounds the
// stack that an accepted program uses when it runs.
constexpr int kExprMaxDepth = 64;

// Operand layouts by operation; the operations with counted or length-
// prefixed operands are spelled out in ExprChecker::Operation.
//   f o n  inline words;  V M  literal vector / matrix (byte offset)
//   e v m a s r  nested scalar, vector, matrix, angle-pair, statement,
//   reference programs;  '*'  laid out by hand.
const char* const kScalarLayouts[48] = {
    "f", "o", "ff", "efn", "efn", "ee", "*", "e", "ee", "ef", "ee", "ef", "ee", "ee", "ef", "ee",
    "*", "*", "e", "e", "*", "e", "e", "e", "e", "e", "e", "*", "*", "*", "*", "*",
    "ooo", "ooooo", "ooooooo", "ee", "ef", "ee", "ef", "v", "v", "vv", "vv", "vv", "se", "oe", "efnff", "oe"};
// The position in the array is the operation number, as in ExprVectorOps. A handler that reads its
// operands in another order or number needs its string changed with it, or the check would accept
// words that the handler takes for something else.
const char* const kVectorLayouts[40] = {
    "v", "V", "o", "v", "vv", "vv", "*", "*", "ve", "vf", "vv", "vm", "vv", "vvv", "vv", "vvv",
    "vv", "vva", "vvva", "eeef", "aaef", "aeef", "*", "*", "", "", "", "", "", "", "", "",
    "", "", "", "", "sv", "ov", "r", "ov"};
// The empty strings at 3, 15 and 16 belong to the identity and the two register reads, which
// consume no words behind the operation number.
const char* const kMatrixLayouts[20] = {"m", "M",  "o",  "",   "mm", "mv", "mva", "mv", "v",  "va",
                                        "m", "m", "vvvv", "*", "*",  "",   "",    "sm", "om", "om"};
const char* const kAngleLayouts[4] = {"ff", "e", "vv", "vv"};
const char* const kStatementLayouts[6] = {"v", "v", "v", "v", "m", "m"};
const char* const kReferenceLayouts[5] = {"o", "o", "or", "or", "o"};

// The bytes a variable operand reads at context + o, by table and
// operation; 0 where `o` leaves the context (links and stored addresses),
// which a checked context refuses.
uint32_t VariableWidth(EFFECT_PROGRAM_TABLE_ID type, uint32_t op) {
  switch (type) {
    // Operation 1 reads one float and operations 32 to 34 read one float for each of their 3, 5 or
    // 7 offsets, so 4 bytes apply to every offset in those layouts.
    case EFFECT_PROGRAM_SCALAR: return op == 1 || (op >= 32 && op <= 34) ? 4 : 0;
    case EFFECT_PROGRAM_VECTOR: return op == 2 ? 16 : 0;
    case EFFECT_PROGRAM_MATRIX: return op == 2 ? 64 : 0;
    case EFFECT_PROGRAM_REFERENCE: return op == 1 ? 4 : 0;
    default: return 0;
  }
}

// Walks a program the way the evaluators would, but without computing anything, and proves that
// each word it needs lies before the limit. Every method moves the caller's cursor forward and
// returns false at the first violation; the cursor is then of no further use. A nested section is
// checked by a copy of the checker with a smaller limit or another context size.
struct ExprChecker {
  const uint8_t* blockBegin;
  const uint8_t* blockEnd;  // literals lie inside [blockBegin, blockEnd)
  const uint8_t* limit;     // program words lie before this
  uint32_t contextBytes;    // variables lie inside; 0: not checked

  bool Word(const uint8_t** p, uint32_t* w) const {
    // The remaining bytes are compared, not a cursor moved past the end, so a word cut off by the
    // limit is refused as well.
    if (*p < blockBegin || limit - *p < 4) return false;
    std::memcpy(w, *p, 4);
    *p += 4;
    return true;
  }
  bool Skip(const uint8_t** p, uint64_t words) const {
    // The remaining bytes are divided instead of the count being multiplied, so a huge count
    // cannot wrap into a small one that passes.
    if (static_cast<uint64_t>(limit - *p) / 4 < words) return false;
    *p += 4 * words;
    return true;
  }
  bool Literal(const uint8_t** p, uint32_t bytes) const {
    const uint8_t* at = *p;
    uint32_t w;
    if (!Word(p, &w)) return false;
    const int64_t offset = static_cast<int32_t>(w);
    // Measured from the offset word itself, as in LiteralAt. With the word at byte 40 and an
    // offset of 24 the literal begins at byte 64, and a vector then needs a block of at least 80
    // bytes.
    const int64_t from = (at - blockBegin) + offset;
    // Compared with the end of the block and not with the limit, because a literal may lie outside
    // the nested section that refers to it. Negative offsets are allowed as long as they stay in
    // the block.
    return offset % 4 == 0 && from >= 0 && from + bytes <= blockEnd - blockBegin;
  }
  // A program of `len` words exactly.
  bool Exactly(const uint8_t** p, EFFECT_PROGRAM_TABLE_ID type, uint32_t len, int depth) const {
    const uint8_t* start = *p;
    if (!Skip(p, len)) return false;
    // The smaller limit keeps the nested program from running into the words that follow its
    // section.
    const ExprChecker inner{blockBegin, blockEnd, *p, contextBytes};
    const uint8_t* q = start;
    // Ending early is refused too: the evaluators jump by the stored length, so length and program
    // must agree, or running a branch and skipping it would disagree.
    return inner.Program(&q, type, depth) && q == *p;
  }
  bool Select(const uint8_t** p, EFFECT_PROGRAM_TABLE_ID branches, bool byPrograms, int depth) const {
    uint32_t n;
    uint32_t len;
    // Reads the same three leading operands as the evaluator's Select: the tested value, the entry
    // count and the total length.
    if (!Program(p, EFFECT_PROGRAM_SCALAR, depth) || !Word(p, &n) || !Word(p, &len)) return false;
    const uint8_t* start = *p;
    if (!Skip(p, len)) return false;
    const uint8_t* end = *p;
    const ExprChecker inner{blockBegin, blockEnd, end, contextBytes};
    const uint8_t* q = start;
    for (uint32_t k = 0; k < n; ++k) {
      uint32_t threshold;
      uint32_t branchLen;
      // A literal threshold is one word of any value; the order of the thresholds is not tested.
      if (byPrograms ? !inner.Program(&q, EFFECT_PROGRAM_SCALAR, depth) : !inner.Word(&q, &threshold)) return false;
      if (!inner.Word(&q, &branchLen) || !inner.Exactly(&q, branches, branchLen, depth)) return false;
    }
    // The entries and the default branch together have to fill the stated length exactly, since
    // the evaluator continues at that end whichever branch it ran.
    return inner.Program(&q, branches, depth) && q == end;
  }
  bool Layout(const uint8_t** p, const char* layout, int depth, uint32_t width = 0) const {
    for (const char* k = layout; *k != '\0'; ++k) {
      uint32_t w;
      bool ok = true;
      switch (*k) {
        case 'o':
          ok = Word(p, &w);
          if (ok && contextBytes != 0) {
            const int64_t o = static_cast<int32_t>(w);
            // The addition is done in 64 bits so a large offset cannot wrap. In a context of 16
            // bytes a float may start at 12 at most and a vector only at 0. A width of 0 marks an
            // offset that leads out of the context, which is refused whenever the context is
            // checked.
            ok = width != 0 && o >= 0 && o + width <= contextBytes;
          }
          break;
        case 'f':
        case 'n': ok = Word(p, &w); break;
        case 'V': ok = Literal(p, 16); break;
        case 'M': ok = Literal(p, 64); break;
        case 'e': ok = Program(p, EFFECT_PROGRAM_SCALAR, depth); break;
        case 'v': ok = Program(p, EFFECT_PROGRAM_VECTOR, depth); break;
        case 'm': ok = Program(p, EFFECT_PROGRAM_MATRIX, depth); break;
        case 'a': ok = Program(p, EFFECT_PROGRAM_ANGLE_PAIR, depth); break;
        case 's': ok = Program(p, EFFECT_PROGRAM_STATEMENT, depth); break;
        case 'r': ok = Program(p, EFFECT_PROGRAM_REFERENCE, depth); break;
        default: ok = false; break;
      }
      if (!ok) return false;
    }
    return true;
  }
  // Repeats `layout` max(n, 1) times after the count word n.
  bool Counted(const uint8_t** p, const char* before, const char* layout, const char* after, int depth) const {
    uint32_t n;
    if (!Word(p, &n) || !Layout(p, before, depth)) return false;
    // A count of 0 is checked as one repetition because the evaluators consume one in that case.
    for (uint32_t i = 0; i < (n == 0 ? 1u : n); ++i) {
      // Each round has to find words before the limit, so an absurd count ends as soon as the
      // block does and not after billions of rounds.
      if (*p >= limit || !Layout(p, layout, depth)) return false;
    }
    return Layout(p, after, depth);
  }
  bool Special(const uint8_t** p, EFFECT_PROGRAM_TABLE_ID type, uint32_t op, int depth) const {
    uint32_t n;
    uint32_t len;
    if (type == EFFECT_PROGRAM_SCALAR) {
      switch (op) {
        case 6: {
          // Refuses more values than the evaluator's fixed block holds; it would drop the surplus,
          // and their offsets would have nothing behind them.
          if (!Word(p, &n) || n > kExprWithSeveralMax) return false;
          for (uint32_t i = 0; i < n; ++i) {
            if (!Program(p, EFFECT_PROGRAM_SCALAR, depth)) return false;
          }
          // The last program runs against the n values.
          const ExprChecker inner{blockBegin, blockEnd, limit, contextBytes != 0 ? 4 * (n == 0 ? 1 : n) : 0};
          // With three values the context is 12 bytes, so offsets 0, 4 and 8 pass for a scalar and
          // 12 fails. A count of 0 is given 4 bytes because 0 would switch the check off; the
          // evaluator's block is zero-filled, so offset 0 is still readable.
          return inner.Program(p, EFFECT_PROGRAM_SCALAR, depth);
        }
        case 16:
        case 17: return Counted(p, "", "x", "", depth);
        case 20: return Counted(p, "x", "f", "", depth);
        case 27:
          // The stored length has to match the nested program, because for a negative value the
          // evaluator skips it by that length alone.
          return Program(p, EFFECT_PROGRAM_SCALAR, depth) && Word(p, &len) &&
                 Exactly(p, EFFECT_PROGRAM_SCALAR, len, depth);
        case 28:
        case 29: return Select(p, EFFECT_PROGRAM_SCALAR, op == 29, depth);
        // Two words per pair of key and value; they are plain floats, so only their presence is
        // checked, not their order.
        case 30: return Program(p, EFFECT_PROGRAM_SCALAR, depth) && Word(p, &n) && Skip(p, 2ull * n);
        // Five words per segment plus the start key before them and the final value behind them.
        case 31: return Program(p, EFFECT_PROGRAM_SCALAR, depth) && Word(p, &n) && Skip(p, 5ull * n + 2);
        default: return false;
      }
    }
    if (type == EFFECT_PROGRAM_VECTOR) {
      switch (op) {
        case 6: return Counted(p, "", "vf", "", depth);
        case 7: return Counted(p, "", "vx", "", depth);
        case 22:
        case 23: return Select(p, EFFECT_PROGRAM_VECTOR, op == 23, depth);
        default: return false;
      }
    }
    if (type == EFFECT_PROGRAM_MATRIX && (op == 13 || op == 14)) {
      return Select(p, EFFECT_PROGRAM_MATRIX, op == 14, depth);
    }
    return false;
  }
  bool Program(const uint8_t** p, EFFECT_PROGRAM_TABLE_ID type, int depth) const {
    static const char* const* const kLayouts[EFFECT_PROGRAM_TABLE_COUNT] = {
        kScalarLayouts, kVectorLayouts, kMatrixLayouts, kAngleLayouts, kStatementLayouts, kReferenceLayouts};
    uint32_t op;
    // The order of the tests matters: the type is tested before it serves as an index, and the
    // operation number is read before it is compared. Depth counts from 0, so 64 nested operations
    // pass and the next one fails.
    if (depth >= kExprMaxDepth || type >= EFFECT_PROGRAM_TABLE_COUNT || !Word(p, &op) ||
        op >= kEffectProgramOperations[type]) {
      return false;
    }
    // A node reached from a checked context cannot be checked.
    if (contextBytes != 0 && type == EFFECT_PROGRAM_VECTOR && op == 38) return false;
    const char* layout = kLayouts[type][op];
    // Every step into operands raises the depth by one, here and below, so no kind of nesting
    // escapes the limit.
    if (layout[0] == '*') return Special(p, type, op, depth + 1);
    if (type == EFFECT_PROGRAM_SCALAR && op == 5) {
      // The second program runs against the one value of the first.
      const ExprChecker inner{blockBegin, blockEnd, limit, contextBytes != 0 ? 4u : 0u};
      // The first program still sees the outer context. With 4 bytes for the second, the scalar
      // variable at offset 0 is the only one that passes; an unchecked outer context stays
      // unchecked.
      return Program(p, EFFECT_PROGRAM_SCALAR, depth + 1) && inner.Program(p, EFFECT_PROGRAM_SCALAR, depth + 1);
    }
    // The width matters only for layouts with an offset and only while the context is checked.
    return Layout(p, layout, depth + 1, VariableWidth(type, op));
  }
};

}  // namespace

bool ValidateExprProgram(EFFECT_PROGRAM_TABLE_ID type, const uint8_t* blockBegin, const uint8_t* blockEnd,
                         const uint8_t* program, const uint8_t** end, uint32_t contextBytes) {
  // A program that starts exactly at the block's end passes this test but fails at its first word,
  // so an empty program is refused.
  if (program < blockBegin || program > blockEnd) return false;
  // At the outermost level the limit is the end of the block; words behind the program are
  // allowed, and a caller who minds them can compare the returned end.
  const ExprChecker checker{blockBegin, blockEnd, blockEnd, contextBytes};
  const uint8_t* p = program;
  if (!checker.Program(&p, type, 0)) return false;
  // Set only on success, so after a refusal the caller's variable still holds its old value.
  if (end != nullptr) *end = p;
  return true;
}

}  // namespace hxgl
