// LU decomposition, back substitution and successive over-relaxation.

#include "engine/physics/ik/ik_lu_factors.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/memory/dx9_system.h"

namespace hxgl {
namespace {

constexpr float kTinyPivot = 1.0e-20f;
constexpr float kRelaxation = 1.5f;
// The sweep count is fixed and no residual is tested, so a true result from IkSor::Solve means the
// sweeps ran, not that they converged.
constexpr int32_t kSorSweeps = 10;

// Element i of column 0. The step is the matrix's own column count, so a right-hand side may have
// more than one column.
float& First(IkMatrix* m, int32_t i) { return m->data[static_cast<size_t>(i) * m->cols]; }
float First(const IkMatrix* m, int32_t i) { return m->data[static_cast<size_t>(i) * m->cols]; }

}  // namespace

bool IkLuFactors::Decompose(IkLuFactors* lu, const IkMatrix* a) {
  if (lu == nullptr) return false;
  // Cleared before anything can fail: Solve takes a null source as "nothing decomposed", so every
  // early return below leaves the record refused.
  lu->source = nullptr;
  lu->n = 0;
  if (a == nullptr || a->rows != a->cols) return false;
  const int32_t n = a->rows;
  IMemoryAllocator* system = GetSystemAllocator();
  if (system == nullptr) return false;
  if (lu->pivotRows == nullptr || lu->pivotCapacity < n) {
    // The new block is obtained before the old one is freed, so a refused allocation leaves the
    // old pivot rows and their capacity valid.
    auto* grown = static_cast<int32_t*>(
        system->Alloc(static_cast<uint32_t>(std::max(n, 1)) * sizeof(int32_t), kIkTag));
    if (grown == nullptr) return false;
    if (lu->pivotRows != nullptr) system->Free(lu->pivotRows);
    lu->pivotRows = grown;
    lu->pivotCapacity = std::max(n, 1);
  }
  lu->scales.allocator = lu->factors.allocator;
  if (!IkMatrix::Copy(&lu->factors, a) || !IkMatrix::Resize(&lu->scales, n, 1)) return false;
  int32_t* const pivots = lu->pivotRows;
  lu->sign = 1.0f;

  // Plain pointers: with strict aliasing off, every float store through
  // the record would make the compiler reload its fields.
  float* const f = lu->factors.data;
  float* const scales = lu->scales.data;
  const size_t stride = static_cast<size_t>(n);
  for (int32_t i = 0; i < n; ++i) {
    const float* row = f + i * stride;
    float big = 0.0f;
    for (int32_t j = 0; j < n; ++j) big = std::max(big, std::fabs(row[j]));
    // Singular: nothing is decomposed, so a later Solve refuses.
    if (big == 0.0f) return false;
    scales[i] = 1.0f / big;
  }
  for (int32_t k = 0; k < n; ++k) {
    float* const rowK = f + k * stride;
    int32_t p = k;
    // Candidates are compared relative to the largest value of their row. With rows (1, 1000) and
    // (1, 1) the scaled candidates are 0.001 and 1, so the second row becomes the pivot although
    // the entries are equal.
    float best = std::fabs(rowK[k]) * scales[k];
    for (int32_t i = k + 1; i < n; ++i) {
      const float candidate = std::fabs(f[i * stride + k]) * scales[i];
      if (candidate > best) {  // strictly: the first of equal candidates stays
        best = candidate;
        p = i;
      }
    }
    if (p != k) {
      float* const rowP = f + p * stride;
      // Whole rows are exchanged, including the multipliers already stored left of column k, so
      // that L stays in step with the row order.
      for (int32_t j = 0; j < n; ++j) std::swap(rowP[j], rowK[j]);
      lu->sign = -lu->sign;
      // Row k's old scale moves with it to p. The entry at k is not read again, because later
      // searches look only at rows after k.
      scales[p] = scales[k];
    }
    // Records the exchange made at step k, not a finished permutation; Solve must replay the
    // exchanges in the same order.
    pivots[k] = p;
    if (rowK[k] == 0.0f) rowK[k] = kTinyPivot;
    const float pivot = rowK[k];
    for (int32_t i = k + 1; i < n; ++i) {
      float* const rowI = f + i * stride;
      const float factor = rowI[k] / pivot;
      // The multiplier takes the place of the entry it eliminates. For rows (2, 1) and (4, 4) the
      // scaled candidates tie, row 0 stays, the factor is 2 and the second row becomes (2, 2).
      rowI[k] = factor;
      for (int32_t j = k + 1; j < n; ++j) rowI[j] -= factor * rowK[j];
    }
  }
  lu->n = n;
  // Set last, once the factors are complete. Solve only tests this pointer for null and works from
  // the copy in `factors`.
  lu->source = a;
  return true;
}

bool IkLuFactors::Solve(const IkMatrix* b, const IkLuFactors* lu, IkMatrix* x) {
  if (b == nullptr || lu == nullptr || x == nullptr || lu->source == nullptr) return false;
  const int32_t n = lu->n;
  if (b->rows != n || x->rows != n) return false;
  // The work is done in x, so b stays intact unless the caller passes the same matrix for both,
  // which Copy accepts. x takes b's column count, and columns after the first are left as copied.
  if (!IkMatrix::Copy(x, b)) return false;
  const IkMatrix* f = &lu->factors;
  // Forward pass; the leading zeros of the right-hand side contribute
  // nothing, so the sums start at its first nonzero entry.
  int32_t first = -1;
  for (int32_t j = 0; j < n; ++j) {
    const int32_t p = lu->pivotRows[j];
    // Replays exchange j on the right-hand side: entry p is taken out for this row and entry j
    // moves into its place.
    float sum = First(x, p);
    First(x, p) = First(x, j);
    if (first >= 0) {
      for (int32_t k = first; k < j; ++k) sum -= f->At(j, k) * First(x, k);
    } else if (sum != 0.0f) {
      first = j;
    }
    First(x, j) = sum;
  }
  // Back substitution; the diagonal holds no zero because Decompose replaced them. With the
  // factors (2, 1), (2, 2) and b = (3, 8), the forward pass gives (3, 2), then x1 = 2 / 2 = 1 and
  // x0 = (3 - 1) / 2 = 1.
  for (int32_t i = n - 1; i >= 0; --i) {
    float sum = First(x, i);
    for (int32_t k = i + 1; k < n; ++k) sum -= f->At(i, k) * First(x, k);
    First(x, i) = sum / f->At(i, i);
  }
  return true;
}

void IkLuFactors::Release(IkLuFactors* lu) {
  if (lu == nullptr) return;
  if (lu->pivotRows != nullptr) {
    IMemoryAllocator* system = GetSystemAllocator();
    if (system != nullptr) system->Free(lu->pivotRows);
    lu->pivotRows = nullptr;
  }
  // With capacity 0 and no pivot rows, the record can go straight back into Decompose.
  lu->pivotCapacity = 0;
  IkMatrix::Free(&lu->factors);
  IkMatrix::Free(&lu->scales);
  lu->n = 0;
  lu->sign = 1.0f;
  lu->source = nullptr;
}

bool IkSor::Solve(const IkMatrix* a, const IkMatrix* b, IkMatrix* x) {
  if (x == nullptr) return false;
  IkMatrix padded;
  IkMatrix guess;
  padded.allocator = guess.allocator = x->allocator;
  const bool ok = Solve(a, b, x, &padded, &guess);
  IkMatrix::Free(&padded);
  IkMatrix::Free(&guess);
  return ok;
}

bool IkSor::Solve(const IkMatrix* a, const IkMatrix* b, IkMatrix* x, IkMatrix* padded,
                  IkMatrix* guess) {
  if (a == nullptr || b == nullptr || x == nullptr || padded == nullptr || guess == nullptr) {
    return false;
  }
  const int32_t n = a->rows;
  if (a->cols != n || b->rows != n || x->rows != n) return false;
  // The whole diagonal is checked before any work, since each sweep divides by it.
  for (int32_t i = 0; i < n; ++i) {
    if (a->At(i, i) == 0.0f) {
      for (int32_t k = 0; k < n; ++k) First(x, k) = 0.0f;
      return false;
    }
  }
  const int32_t stride = IkPaddedLength(n);
  if (!IkMatrix::PadColumns(a, padded) || !IkMatrix::Resize(guess, stride, 1)) return false;
  // The guess is padded with zeros to the row stride, so the padding adds nothing to the dot
  // products.
  for (int32_t i = 0; i < stride; ++i) guess->data[i] = i < n ? First(x, i) : 0.0f;
  for (int32_t sweep = 0; sweep < kSorSweeps; ++sweep) {
    for (int32_t i = 0; i < n; ++i) {
      const float* row = padded->data + static_cast<size_t>(i) * stride;
      // The product includes the diagonal term and the entries already updated in this sweep, so r
      // is the row's current residual. For a row (4, 1), a zero guess and b = 8, r is 8 and the
      // entry becomes 1.5 * 8 / 4 = 3.
      const float r = First(b, i) - IkDotPadded(row, guess->data, stride);
      guess->data[i] = guess->data[i] + kRelaxation * r / row[i];
    }
  }
  for (int32_t i = 0; i < n; ++i) First(x, i) = guess->data[i];
  return true;
}

}  // namespace hxgl
