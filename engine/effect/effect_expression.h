#pragma once
// The effect expression evaluator: small stored programs in effect data
// that compute a scalar, a vector, a matrix, an angle pair, a statement (a
// store into the registers) or a reference (an address in the context).
//
//   1. Stream words and calling scheme.
//   2. The six operation tables.
//   3. Top-level entries.
//   4. Registers.
//   5. Load-time check of a program.
//
// A program is a prefix word stream, used in place: an operation word (an
// index into the table of the type expected there), then its operands,
// each an inline word or a nested program. Evaluation walks it once; every
// operation moves the reading position past exactly its own operands,
// whichever branch it takes. Variables are byte offsets from the context,
// the data block the program runs against.
//
// Vector and matrix operations return the address of their result: those
// that compute write the caller's buffer and return it, literals, variables
// and registers return where the value lies. Results are float pointers
// without alignment promise (literals and variables may sit anywhere on a
// word boundary); read them through ExprLoadVector.
//
// Evaluation trusts its program: ValidateExprProgram is run on every
// program when the effect file is loaded.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "engine/effect/effect_node.h"

namespace hxgl {

// --- 1. Calling scheme ---

// The next unread word; operations advance it through the pointer.
using ExprPosition = const uint32_t*;

using ExprScalarOp = float (*)(ExprPosition* pos, uint8_t* context);
// `out` is four floats (sixteen for matrices).
using ExprVectorOp = const float* (*)(ExprPosition* pos, uint8_t* context, float* out);
using ExprMatrixOp = const float* (*)(ExprPosition* pos, uint8_t* context, float* out);
using ExprAnglePairOp = void (*)(ExprPosition* pos, uint8_t* context, float* cosOut, float* sinOut);
using ExprStatementOp = void (*)(ExprPosition* pos, uint8_t* context);
using ExprReferenceOp = uint8_t* (*)(ExprPosition* pos, uint8_t* context);

// --- 2. Tables (indices are written into effect files) ---

extern const ExprScalarOp ExprScalarOps[48];
extern const ExprVectorOp ExprVectorOps[40];
extern const ExprMatrixOp ExprMatrixOps[20];
extern const ExprAnglePairOp ExprAnglePairOps[4];
extern const ExprStatementOp ExprStatementOps[6];
extern const ExprReferenceOp ExprReferenceOps[5];

// The largest n scalar operation 6 ("with several") takes.
inline constexpr uint32_t kExprWithSeveralMax = 8;
// The three words of a program block ahead of its program.
inline constexpr uint32_t kExprBlockHeaderBytes = 12;

// --- 3. Top-level entries ---
// Each reads the operation word at *pos, then runs the operation.

float ExprEvalScalar(ExprPosition* pos, uint8_t* context);
const float* ExprEvalVector(ExprPosition* pos, uint8_t* context, float* out);
const float* ExprEvalMatrix(ExprPosition* pos, uint8_t* context, float* out);
void ExprEvalAnglePair(ExprPosition* pos, uint8_t* context, float* cosOut, float* sinOut);
void ExprEvalStatement(ExprPosition* pos, uint8_t* context);
uint8_t* ExprEvalReference(ExprPosition* pos, uint8_t* context);

// The same on a program block (the program starts 12 bytes into it).
float ExprEvalScalarBlock(const void* block, void* context);
S_VECTOR4 ExprEvalVectorBlock(const void* block, void* context);
S_MATRIX44 ExprEvalMatrixBlock(const void* block, void* context);

// The same on a bare program (its first word the operation index), as
// effect nodes embed them. The value is read where the program's result
// lies, so a program ending in a literal, a variable or a register gives
// its value too, not an unwritten buffer.
float ExprEvalScalarProgram(const uint8_t* program, uint8_t* context);
S_VECTOR4 ExprEvalVectorProgram(const uint8_t* program, uint8_t* context);
S_MATRIX44 ExprEvalMatrixProgram(const uint8_t* program, uint8_t* context);

// Four (sixteen) floats at any word-aligned address.
S_VECTOR4 ExprLoadVector(const float* p);
S_MATRIX44 ExprLoadMatrix(const float* p);

// The wrap of scalar operations 8 and 9: v brought into [0, m) by whole
// periods. m = 0 (or not a number) leaves v unchanged; a negative m wraps
// by its size; values many periods out are first reduced by fmod so the
// loop always ends.
float ExprWrap(float v, float m);

// --- 4. Registers ---

inline constexpr uint32_t kExprRegisterCount = 12;
// This thread's registers R0..R11 (48 floats, zero at thread start); matrix
// register 0 is R0..R3, matrix register 1 is R4..R7. Each thread has its
// own, so the work channels evaluate programs at the same time.
float* ExprRegisters();

// --- 5. Load-time check ---

// Whether the program of type `type` starting at `program` is sound: every
// word inside [program, blockEnd), operation words inside their tables,
// length words that match their nested programs, literal vectors and
// matrices inside [blockBegin, blockEnd), scalar operation 6 with n <= 8,
// nesting no deeper than a fixed limit. With `contextBytes` not 0, every
// variable must also lie inside a context of that size and operations that
// leave the context (links, stored addresses, nodes) are refused. On
// success *end is the word behind the program.
bool ValidateExprProgram(EFFECT_PROGRAM_TABLE_ID type, const uint8_t* blockBegin, const uint8_t* blockEnd,
                         const uint8_t* program, const uint8_t** end, uint32_t contextBytes = 0);

}  // namespace hxgl
