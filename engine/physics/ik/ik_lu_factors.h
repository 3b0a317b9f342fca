#pragma once
// IkLuFactors: LU decomposition of a square IkMatrix (Crout form, scaled
// partial pivoting) and the solve that uses it.
//
// The combined factors live in one n x n matrix (L below the diagonal with
// an implicit unit diagonal, U on and above it). The pivot rows come from
// the system allocator, the factor and scale buffers from the factors
// matrix's own.

#include <cstdint>

#include "engine/physics/ik/ik_matrix.h"

namespace hxgl {

struct IkLuFactors {
  int32_t n = 0;
  IkMatrix factors;
  int32_t* pivotRows = nullptr;
  float sign = 1.0f;  // parity of the row exchanges
  // The matrix last decomposed; null when nothing is (a failed Decompose).
  const IkMatrix* source = nullptr;
  // Kept between decompositions, so that repeated solves of one size
  // allocate nothing.
  int32_t pivotCapacity = 0;
  IkMatrix scales;

  // False for a matrix that is not square, has an all-zero row, or when
  // an allocation is refused; nothing is left decomposed then. A zero
  // pivot not caused by a zero row is replaced by 1.0e-20 so that the
  // solve stays finite.
  static bool Decompose(IkLuFactors* lu, const IkMatrix* a);
  // x solves A x = b for the decomposed A (first columns of b and x);
  // false when nothing is decomposed or b or x does not have n rows.
  static bool Solve(const IkMatrix* b, const IkLuFactors* lu, IkMatrix* x);
  // Returns the pivot rows and the factor buffer.
  static void Release(IkLuFactors* lu);
};

// Successive over-relaxation (factor 1.5, ten sweeps in row order).
struct IkSor {
  // x is the start value and the result. A zero diagonal value makes the
  // system unsolvable this way: x becomes zero and the result is false.
  // False with x unchanged on a shape mismatch or a refused allocation.
  static bool Solve(const IkMatrix* a, const IkMatrix* b, IkMatrix* x);
  // The same with the caller's padded copy of A and guess vector, which
  // keep their buffers from one solve to the next.
  static bool Solve(const IkMatrix* a, const IkMatrix* b, IkMatrix* x, IkMatrix* padded,
                    IkMatrix* guess);
};

}  // namespace hxgl
