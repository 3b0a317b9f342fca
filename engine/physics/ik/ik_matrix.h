#pragma once
// IkMatrix: the dense float matrix of the full-body IK solver (Jacobians,
// error and weight vectors, normal matrices, the KKT system).
//
//   1. The record.
//   2. Shape and storage.
//   3. Copies, transposes and padding.
//   4. Products and measures.
//
// Row-major: element (i, j) at data[i * cols + j]; a vector is a matrix
// with one column. An all-zero record is a valid empty matrix. Buffers are
// 16-byte aligned and tagged as IK memory. Failures are false results that
// leave the destination as it was.
//
// Products go through rows padded with zeros to a multiple of 8 floats, and
// every dot product sums 8 lanes and folds them in one fixed order, so the
// vector and the scalar builds give the same bits.

#include <cstdint>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/i_memory_allocator.h"

namespace hxgl {

inline constexpr AllocTag kIkTag = MakeAllocTag(ALLOC_KIND_IK);

// --- 1. The record ---

struct IkMatrix {
  float* data = nullptr;
  int32_t rows = 0;
  int32_t cols = 0;
  int32_t capacity = 0;  // floats the buffer holds
  // Where the buffer comes from; null until the first buffer, which takes
  // the IK library's registered allocator (else the system allocator) and
  // records it here. Temporaries of an operation use the destination's.
  IMemoryAllocator* allocator = nullptr;

  float& At(int32_t i, int32_t j) { return data[i * cols + j]; }
  float At(int32_t i, int32_t j) const { return data[i * cols + j]; }

  // --- 2. Shape and storage ---

  // A new zero-filled buffer of max(rows x cols, max(4, hint)) floats
  // replaces the old one.
  static bool Allocate(IkMatrix* m, int32_t rows, int32_t cols, int32_t hint);
  // Keeps the values of the part both shapes share and zero-fills the
  // rest. Keeping the column count and staying within the capacity keeps
  // the buffer, so repeated row appends reuse it.
  static bool Resize(IkMatrix* m, int32_t rows, int32_t cols);
  // Returns the buffer; the record becomes empty (its allocator is kept).
  static void Free(IkMatrix* m);

  // --- 3. Copies, transposes and padding ---
  // Destinations may be the source itself.

  static bool Copy(IkMatrix* dst, const IkMatrix* src);
  static bool Transpose(IkMatrix* dst, const IkMatrix* src);
  // dst = src^T with its rows padded by zero columns to a multiple of 8.
  static bool TransposePadded(const IkMatrix* src, IkMatrix* dst);
  // dst = src with its rows padded by zero columns to a multiple of 8.
  static bool PadColumns(const IkMatrix* src, IkMatrix* dst);

  // --- 4. Products and measures ---

  // Row i of m times 1 / v[i]; false when the row counts differ.
  static bool DivideRows(IkMatrix* m, const IkMatrix* v);
  // c = b a; false when b's column count is not a's row count. c may be
  // a or b.
  static bool Multiply(const IkMatrix* a, IkMatrix* c, const IkMatrix* b);
  // Euclidean length of the first column.
  static float Norm(const IkMatrix* v);
};

// Rounds a column count up to the padded row length of the products.
constexpr int32_t IkPaddedLength(int32_t n) { return (n + 7) & ~7; }

// The dot product of two 16-byte-aligned rows of n floats, n a multiple
// of 8: eight lane sums, folded as (0+4, 1+5, 2+6, 3+7), then pairwise.
float IkDotPadded(const float* a, const float* b, int32_t n);

// The allocator a matrix's buffers come from.
IMemoryAllocator* IkAllocatorOf(const IkMatrix* m);

}  // namespace hxgl
